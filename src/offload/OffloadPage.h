#pragma once

#include "engine/KeyedListModel.h"
#include "model/VolumeMonitor.h"
#include "offload/OffloadModel.h"
#include "platform/ViewOwned.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppModel;

// One mounted drive as its card shows it.
struct DriveCardRow
{
    Volume volume;
    bool isSelected = false;
    bool isBusy = false;
    double usedFraction = 0; // of the drive's capacity, 0 to 1
    double incomingFraction = 0; // what the selection would add, never past the end of the bar
    QString freeText; // "12 GB free of 500 GB"

    friend bool operator==(const DriveCardRow&, const DriveCardRow&) = default;
};

// A project still on this computer, as its row shows it.
struct CandidateRow
{
    QUuid id;
    QString name;
    QColor color;
    QString folder; // the project's folder, the home folder as "~"
    QString missingDrive; // the drive's name when it isn't connected
    QString sizeText; // "–", "…", "Empty" or a byte count
    bool isSelected = false;
    bool hasProgress = false;
    double fraction = 0; // of the bar, 0 to 1
    QString status;
    QString failure;

    friend bool operator==(const CandidateRow&, const CandidateRow&) = default;
};

// A project that lives on a drive now.
struct OffloadedRow
{
    QUuid id;
    QString name;
    QColor color;
    QString whereLine; // "On Backup since 3 Mar", empty without a note
    bool justFinished = false;

    friend bool operator==(const OffloadedRow&, const OffloadedRow&) = default;
};

// A project whose offload of this launch can be undone, or whose offload a killed run left half
// done, which can also be finished.
struct RestoreRow
{
    QUuid id;
    QString name;
    QString failure;
    bool isRestoring = false;
    QString interrupted; // what a half-done offload left where; empty for any other

    friend bool operator==(const RestoreRow&, const RestoreRow&) = default;
};

// Rows for a view: each role a name and how to read it from a row; rows are matched by `key`.
template<typename T> class RowList : public KeyedListModel<T>
{
public:
    using Field = std::pair<QByteArray, QVariant (*)(const T&)>;

    RowList(QString (*key)(const T&), QList<Field> fields)
        : m_key(key)
        , m_fields(std::move(fields))
    { }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const qsizetype field = role - Qt::UserRole;
        if (!index.isValid() || index.row() >= this->rowCount() || field < 0 || field >= m_fields.size())
            return {};
        return m_fields[field].second(this->items()[index.row()]);
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (qsizetype field = 0; field < m_fields.size(); ++field)
            names.insert(Qt::UserRole + int(field), m_fields[field].first);
        return names;
    }

protected:
    QString keyOf(const T& row) const override { return m_key(row); }

private:
    QString (*m_key)(const T&);
    QList<Field> m_fields;
};

// The status line under a project's bar while it is offloaded.
QString offloadStatusText(const OffloadProgress& progress);
// How full a project's bar is; it only moves on within one run.
double offloadFraction(const OffloadProgress& progress);
// The destination as the page shows it: the drive's mount point read as its name.
QString destinationLabel(const QString& destination, const Volume& drive);

// What the offload page shows and does, over the application's offload model: the drives, the
// chosen drive and folder, the project lists and the sums of the run bar. It measures the
// projects' sizes in the background, one at a time, and again before a run starts, since
// projects grow while files are sorted into them.
class OffloadPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(OffloadModel* offloadModel READ offloadModel WRITE setOffloadModel NOTIFY offloadModelChanged)
    Q_PROPERTY(QAbstractItemModel* drives READ drives CONSTANT)
    Q_PROPERTY(QAbstractItemModel* candidates READ candidates CONSTANT)
    Q_PROPERTY(QAbstractItemModel* offloaded READ offloaded CONSTANT)
    Q_PROPERTY(QAbstractItemModel* restores READ restores CONSTANT)
    Q_PROPERTY(bool hasDrives READ hasDrives NOTIFY changed)
    Q_PROPERTY(bool hasChosenDrive READ hasChosenDrive NOTIFY changed)
    Q_PROPERTY(QString driveName READ driveName NOTIFY changed)
    Q_PROPERTY(QString destinationText READ destinationText NOTIFY changed)
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder NOTIFY changed)
    Q_PROPERTY(bool showsCreateHint READ showsCreateHint NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(QString shortageText READ shortageText NOTIFY changed)
    Q_PROPERTY(QString freedText READ freedText NOTIFY changed)
    Q_PROPERTY(bool isMeasuring READ isMeasuring NOTIFY changed)
    Q_PROPERTY(bool canOffload READ canOffload NOTIFY changed)
    Q_PROPERTY(bool hasRestores READ hasRestores NOTIFY changed)

public:
    explicit OffloadPage(QObject* parent = nullptr);

    OffloadModel* offloadModel() const { return m_model; }
    void setOffloadModel(OffloadModel* model);

    QAbstractItemModel* drives() { return m_drives.get(); }
    QAbstractItemModel* candidates() { return m_candidates.get(); }
    QAbstractItemModel* offloaded() { return m_offloaded.get(); }
    QAbstractItemModel* restores() { return m_restores.get(); }
    const QList<CandidateRow>& candidateRows() const { return m_candidates->items(); }
    const QList<DriveCardRow>& driveRows() const { return m_drives->items(); }

    bool hasDrives() const { return !m_drives->items().isEmpty(); }
    bool hasChosenDrive() const { return m_chosen.has_value(); }
    QString driveName() const { return m_chosen ? m_chosen->name : QString(); }
    QString destinationText() const;
    // Where the folder picker opens on the chosen drive: the folder holding the destination (which
    // stood there when it was picked), or the drive's root.
    QUrl pickerFolder() const;
    bool showsCreateHint() const;
    QString summaryText() const;
    QString shortageText() const;
    QString freedText() const;
    bool isMeasuring() const { return !m_pending.isEmpty() || m_measuring; }
    // The selection is known to fit on the chosen drive: every selected size measured, their sum
    // below the drive's free space.
    bool fits() const;
    bool canOffload() const;
    bool hasRestores() const { return !m_restores->items().isEmpty(); }

    // Keeps the chosen drive while it is mounted or a run uses it; else the first drive.
    Q_INVOKABLE void syncSelectedDrive();
    Q_INVOKABLE void selectDrive(const QString& volumeID);
    Q_INVOKABLE void toggleSelection(const QString& projectID);
    // A folder picked for the chosen drive: taken only when it lies on that drive.
    Q_INVOKABLE void chooseDestination(const QUrl& folder);
    // Measures the selection again, then starts when it still fits.
    Q_INVOKABLE void startOffload();
    Q_INVOKABLE void stopOffload();
    Q_INVOKABLE void undoOffload(const QString& projectID);
    Q_INVOKABLE void finishOffload(const QString& projectID);
    // Marks an offloaded project as back on this computer; asks first (askBack) when its folder
    // here is missing or empty.
    Q_INVOKABLE void requestBack(const QString& projectID);
    Q_INVOKABLE void confirmBack(const QString& projectID);
    // Measures every project on this computer again, as when the page is shown.
    Q_INVOKABLE void remeasure();

signals:
    void offloadModelChanged();
    void changed();
    void askBack(const QString& projectID, const QString& name);

private:
    AppModel* app() const;
    void refresh();
    void queueMeasuring(const QList<QUuid>& ids, bool again);
    QCoro::Task<> measureQueued();
    QCoro::Task<> takeDestination(Volume drive, QString path);
    QCoro::Task<> checkBack(QUuid projectID, QString folder, QString name);
    qint64 knownIncomingBytes() const;
    const CandidateRow* candidate(const QUuid& id) const;

    QPointer<OffloadModel> m_model;
    // The page is declared first in its view, so it goes before the lists showing these.
    ViewOwned<RowList<DriveCardRow>> m_drives;
    ViewOwned<RowList<CandidateRow>> m_candidates;
    ViewOwned<RowList<OffloadedRow>> m_offloaded;
    ViewOwned<RowList<RestoreRow>> m_restores;
    std::optional<Volume> m_chosen;
    QList<QUuid> m_pending; // projects to measure, in order
    bool m_measuring = false;
    bool m_startWhenMeasured = false;
    QHash<QUuid, double> m_shownFractions; // so a bar never moves back within a run
    QList<QMetaObject::Connection> m_connections;
};
