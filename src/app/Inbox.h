#pragma once

#include "model/FileItem.h"
#include "model/Source.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <utility>

class AppModel;
class TriageModel;
struct SeenWriter;

// A file as its file system knows it, whatever its name: a renamed file stays the same one, a new
// file under an old name is another. The birth time tells a reused inode number apart where the
// file system keeps one (0 where it does not).
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birth = 0; // nanoseconds since the epoch

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

size_t qHash(const FileIdentity& identity, size_t seed = 0) noexcept;

// The file at `path` itself (a link is not followed); none when it is gone.
std::optional<FileIdentity> fileIdentity(const QString& path);

// What arrived in the sources since the user last looked at each: the tray's count and panel.
//
// A file is new when it was not in its source's deck the last time the user looked at that source
// (AppModel::markSeen). Which files were there is remembered by identity, not by date: changing a
// file's mode or extended attributes moves its status-change time but leaves it as old as it was,
// and the wall clock going back does not hide arrivals. What was seen is kept beside the state
// file, with the last-seen date it belongs to; a record whose date no longer matches the state
// file's (or none at all) is rebuilt from the dates the first time the source's deck is read.
//
// Lives on the main thread and follows the sources' decks as they change: only the cards a change
// touches are looked at, and their files' identities are read off the main thread. A source whose
// deck cannot be read is a problem source and has no arrivals.
class Inbox : public QObject
{
    Q_OBJECT

public:
    // `seenFile`: where what was seen is kept; empty keeps it in memory only.
    Inbox(AppModel& app, QString seenFile, QObject* parent = nullptr);
    ~Inbox() override;

    // The sources with new cards, in the order of the sources list, each with its new cards in
    // deck order, the first `cardsEach` of them. A card is new when any of its files is.
    QList<std::pair<Source, QList<FileItem>>> arrivals(qsizetype cardsEach = -1) const;
    // The new cards of one source, the first `limit` of them (all when negative).
    QList<FileItem> newCards(const QUuid& sourceID, qsizetype limit = -1) const;
    // How many cards of the source are new.
    qsizetype newCardCount(const QUuid& sourceID) const;
    // New files over all sources: a card counts every file it carries.
    int count() const { return m_count; }
    // The sources whose folder cannot be read, in the order of the sources list.
    QList<Source> problemSources() const;

    // True when no read of identities is waiting or under way (for tests).
    bool isSettled() const;

    static QString defaultSeenFile();

signals:
    // The arrivals, the count or the problem sources changed.
    void changed();
    void settled();

private:
    struct Tracked;

    void followSources();
    void attach(Tracked& tracked, TriageModel* model);
    void noteRows(const QUuid& sourceID, int first, int last);
    void noteAll(const QUuid& sourceID);
    void noteLeaving(const QUuid& sourceID, int first, int last);
    // Whether the card at the row holds a new file, kept in the tally of new cards.
    void recount(Tracked& tracked, qsizetype row);
    void recountAll(Tracked& tracked);
    void schedule();
    void readDirty();
    QCoro::Task<> read(QUuid sourceID);
    void lookedAt(Tracked& tracked, qint64 lastSeenMs);
    void publish();
    void saveSeen();
    // After each write of the seen file: a failure is told once, until a write succeeds again.
    void noteSaved(const std::optional<QString>& problem);
    QCoro::Task<> load();

    AppModel& m_app;
    QString m_seenFile;
    std::map<QUuid, std::unique_ptr<Tracked>> m_sources;
    // What the seen file held, until each source takes its record.
    QHash<QUuid, std::pair<qint64, QSet<FileIdentity>>> m_loaded;
    bool m_isLoaded = false;
    QTimer m_coalesce; // one look at the decks after a burst of changes
    int m_count = 0;
    QList<QUuid> m_arrivalOrder;
    QList<QUuid> m_problems;
    quint64 m_revision = 0; // raised by each change to a source's new cards
    quint64 m_publishedRevision = 0;
    bool m_saveFailing = false;
    std::unique_ptr<SeenWriter> m_writer;
};
