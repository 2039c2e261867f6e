#pragma once

#include "model/MoveRecord.h"
#include "model/VolumeMonitor.h"
#include "offload/OffloadEngine.h"
#include "offload/OffloadRecords.h"
#include "offload/PendingOffloads.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

class AppModel;
struct Project;

// The offload page's model: the chosen drive and folder, the selected projects and their sizes, the
// options, and each project's progress and outcome in the current run; it runs the offload engine
// one project at a time and keeps one undo record per offloaded project for this launch.
//
// Each application model has one, which it owns as a child: the offload sits above the
// application model and uses it, never the other way round.
class OffloadModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application model")
    Q_PROPERTY(QString volumeID READ volumeIDText WRITE setVolumeIDText NOTIFY volumeIDChanged)
    Q_PROPERTY(QString destination READ destinationText WRITE setDestinationText NOTIFY destinationChanged)
    Q_PROPERTY(bool keepSkeleton READ keepSkeleton WRITE setKeepSkeleton NOTIFY keepSkeletonChanged)
    Q_PROPERTY(QString originals READ originalsName WRITE setOriginalsName NOTIFY originalsChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(qint64 freedBytes READ freedBytes NOTIFY freedBytesChanged)
    Q_PROPERTY(int completedRuns READ completedRuns NOTIFY completedRunsChanged)
    Q_PROPERTY(QString restoring READ restoringText NOTIFY restoringChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedChanged)
    Q_PROPERTY(qint64 incomingBytes READ incomingBytes NOTIFY incomingBytesChanged)
    Q_PROPERTY(QString interruptedProject READ interruptedProject NOTIFY interruptedChanged)
    Q_PROPERTY(QString interruptedText READ interruptedText NOTIFY interruptedChanged)

public:
    // The offload model of `app`, made on first use.
    static OffloadModel& of(AppModel& app);

    const std::optional<QString>& volumeID() const { return m_volumeID; }
    void setVolumeID(const std::optional<QString>& volumeID);
    // A folder on the chosen drive (a path while the drive is mounted).
    const std::optional<QString>& destination() const { return m_destination; }
    void setDestination(const std::optional<QString>& destination);
    const QSet<QUuid>& selected() const { return m_selected; }
    void setSelected(const QSet<QUuid>& selected);
    const QHash<QUuid, qint64>& sizes() const { return m_sizes; }
    void setSizes(const QHash<QUuid, qint64>& sizes);
    bool keepSkeleton() const { return m_keepSkeleton; }
    void setKeepSkeleton(bool keep);
    OriginalsPolicy originals() const { return m_originals; }
    void setOriginals(OriginalsPolicy policy);

    bool isRunning() const { return m_isRunning; }
    const QHash<QUuid, OffloadProgress>& progress() const { return m_progress; }
    const QSet<QUuid>& finished() const { return m_finished; }
    const QHash<QUuid, QString>& failures() const { return m_failures; }
    // Bytes freed on this computer by the current run: originals really removed, none trashed.
    qint64 freedBytes() const { return m_freedBytes; }
    int completedRuns() const { return m_completedRuns; }
    const QHash<QUuid, MoveRecord>& undoRecords() const { return m_undoRecords; }
    const std::optional<QUuid>& restoring() const { return m_restoring; }
    // The known sizes of the selected projects.
    qint64 incomingBytes() const;
    int selectedCount() const { return int(m_selected.size()); }

    // Offloads the selected projects to the destination on `drive`; returns at once. Does nothing
    // while a run or an undo is going on; without a destination it tells the user to choose one.
    Q_INVOKABLE void start(const Volume& drive);
    // Stops the run before the current project's originals are touched; once freeing has begun,
    // that project is finished and the run ends after it.
    Q_INVOKABLE void stop();
    // Puts back what the project's offloads did to its originals; returns at once. An original
    // whose copy is gone from the drive or changed there stays out, and the project's message
    // names it.
    void undoOffload(const QUuid& projectID);
    // Completes the offloads that a run killed part-way left unfinished (see PendingOffloads.h);
    // called once at launch. Reads the disk in the background. A project left half offloaded gets
    // an undo record of what went, and waits for finishInterrupted or undoOffload.
    QCoro::Task<> completeInterruptedOffloads();
    // Projects left half offloaded by a killed run, with the drive they went to.
    const QHash<QUuid, InterruptedOffload>& interrupted() const { return m_interrupted; }
    // Finishes a half-done offload onto the drive and folder it went to: first checks that every
    // copy of an original already gone is still what was verified, then offloads the rest as a
    // run does. Returns at once; refused while a run or an undo is going on.
    void finishInterrupted(const QUuid& projectID);

    // The half-offloaded project the window asks about, and what it says of it; empty when none.
    QString interruptedProject() const;
    QString interruptedText() const;
    // What the project's row says while its offload waits to be finished or undone; empty when none.
    QString interruptedTextOf(const QUuid& projectID) const;
    // The window asks no more about the project in this launch; the offload page still offers both.
    Q_INVOKABLE void postponeInterrupted(const QString& projectID);
    // The window's answer: shows the offload page, where the outcome shows, and finishes the
    // offload or brings the files back.
    Q_INVOKABLE void answerInterrupted(const QString& projectID, bool finish);

    // For the page, by project identifier text.
    Q_INVOKABLE bool isSelected(const QString& projectID) const;
    Q_INVOKABLE void setProjectSelected(const QString& projectID, bool selected);
    Q_INVOKABLE qint64 sizeOf(const QString& projectID) const; // -1 until measured
    Q_INVOKABLE void setSize(const QString& projectID, qint64 bytes);
    Q_INVOKABLE bool hasProgress(const QString& projectID) const;
    Q_INVOKABLE OffloadProgress progressOf(const QString& projectID) const;
    Q_INVOKABLE QString failureOf(const QString& projectID) const;
    Q_INVOKABLE bool isFinished(const QString& projectID) const;
    Q_INVOKABLE bool hasUndoRecord(const QString& projectID) const;
    Q_INVOKABLE void undoOffloadOf(const QString& projectID);

    QString volumeIDText() const { return m_volumeID.value_or(QString()); }
    void setVolumeIDText(const QString& id);
    QString destinationText() const { return m_destination.value_or(QString()); }
    void setDestinationText(const QString& folder);
    QString originalsName() const { return originalsPolicyName(m_originals); }
    void setOriginalsName(const QString& name);
    QString restoringText() const;

signals:
    void volumeIDChanged();
    void destinationChanged();
    void selectedChanged();
    void sizesChanged();
    void keepSkeletonChanged();
    void originalsChanged();
    void isRunningChanged();
    void progressChanged();
    void finishedChanged();
    void failuresChanged();
    void freedBytesChanged();
    void completedRunsChanged();
    void undoRecordsChanged();
    void restoringChanged();
    void incomingBytesChanged();
    void interruptedChanged();

private:
    explicit OffloadModel(AppModel* app);

    AppModel& app() const;
    // What one run offloads, where, and how.
    struct RunPlan
    {
        QSet<QUuid> projects; // taken in the stored projects' order
        QString destination;
        std::optional<OriginalsPolicy> originals; // none: the option as each project starts
    };
    QCoro::Task<> run(Volume drive, std::shared_ptr<std::atomic_bool> stop, RunPlan plan);
    QCoro::Task<> finish(QUuid projectID, std::shared_ptr<std::atomic_bool> stop);
    void setInterrupted(const QUuid& projectID, const std::optional<InterruptedOffload>& interrupted);
    QCoro::Task<> undo(QUuid projectID);
    void reportProgress(const QUuid& runID, const QUuid& projectID, const OffloadProgress& report);
    void recordUndo(const QList<MoveStep>& steps, const Project& project, const MoveRecord& made,
        const OffloadDestination& drive);
    void dropNotes(const QUuid& projectID);
    void setRunning(bool running);
    void setFailure(const QUuid& projectID, const std::optional<QString>& failure);
    void setProgress(const QUuid& projectID, const std::optional<OffloadProgress>& progress);
    void setFreedBytes(qint64 bytes);
    void setRestoring(const std::optional<QUuid>& projectID);
    void forgetStaleEntries();

    std::optional<QString> m_volumeID;
    std::optional<QString> m_destination;
    QSet<QUuid> m_selected;
    QHash<QUuid, qint64> m_sizes;
    bool m_keepSkeleton = false;
    OriginalsPolicy m_originals = OriginalsPolicy::remove;
    bool m_isRunning = false;
    QHash<QUuid, OffloadProgress> m_progress;
    QSet<QUuid> m_finished;
    QHash<QUuid, QString> m_failures;
    qint64 m_freedBytes = 0;
    int m_completedRuns = 0;
    QHash<QUuid, MoveRecord> m_undoRecords;
    std::optional<QUuid> m_restoring;
    QHash<QUuid, bool> m_previousPins;
    QHash<QUuid, QList<OffloadDestination>> m_undoDrives; // the drives holding each undo record's copies
    // The notes of this launch's finished offloads, by project: kept until the state that records
    // the offload has surely been written (the next start), or the project comes back.
    QHash<QUuid, QList<QUuid>> m_notes;
    std::optional<QUuid> m_progressRun;
    std::shared_ptr<std::atomic_bool> m_stop; // the current run's
    QSet<QUuid> m_candidates; // projects still on this computer, as last seen
    QHash<QUuid, InterruptedOffload> m_interrupted; // half-offloaded projects, the newest note each
    QSet<QUuid> m_postponed; // the window asks no more about these
};
