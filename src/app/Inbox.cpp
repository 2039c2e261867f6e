#include "app/Inbox.h"

#include "app/AppModel.h"
#include "engine/CardListModel.h"
#include "engine/TriageModel.h"
#include "model/AppState.h"
#include "model/InterruptedSave.h"
#include "model/LatestWriter.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The seen file is small beside the folders it describes; anything far larger is not ours.
constexpr qint64 largestSeenFile = 64 * 1024 * 1024;

std::optional<FileIdentity> identityAt(int folder, const char* name)
{
    struct statx status
    {
    };
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_INO | STATX_BTIME, &status)
        != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = (quint64(status.stx_dev_major) << 32) | status.stx_dev_minor;
    identity.inode = status.stx_ino;
    if (status.stx_mask & STATX_BTIME)
        identity.birth = qint64(status.stx_btime.tv_sec) * 1'000'000'000 + status.stx_btime.tv_nsec;
    return identity;
}

// Exact in text: JSON numbers lose the low bits of large inode numbers and of nanosecond times.
QString identityText(const FileIdentity& identity)
{
    return QStringLiteral("%1:%2:%3")
        .arg(identity.device, 0, 16)
        .arg(identity.inode, 0, 16)
        .arg(identity.birth, 0, 16);
}

std::optional<FileIdentity> identityFromText(const QString& text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return std::nullopt;
    bool ok[3] = {};
    const FileIdentity identity {
        parts[0].toULongLong(&ok[0], 16), parts[1].toULongLong(&ok[1], 16), parts[2].toLongLong(&ok[2], 16)};
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return identity;
}

using SeenRecords = QHash<QUuid, std::pair<qint64, QSet<FileIdentity>>>;

QByteArray encodeSeen(const SeenRecords& records)
{
    QJsonObject sources;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        QJsonArray files;
        for (const FileIdentity& identity : it->second)
            files.append(identityText(identity));
        QJsonObject record;
        record.insert(QStringLiteral("lastSeen"), QString::number(it->first));
        record.insert(QStringLiteral("files"), files);
        sources.insert(it.key().toString(QUuid::WithoutBraces), record);
    }
    QJsonObject root;
    root.insert(QStringLiteral("sources"), sources);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Whatever cannot be read is left out: the dates stand in for a missing record.
SeenRecords decodeSeen(const QByteArray& data)
{
    SeenRecords records;
    const QJsonObject sources
        = QJsonDocument::fromJson(data).object().value(QStringLiteral("sources")).toObject();
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        const QUuid id = QUuid::fromString(it.key());
        const QJsonObject record = it.value().toObject();
        bool ok = false;
        const qint64 lastSeen = record.value(QStringLiteral("lastSeen")).toString().toLongLong(&ok);
        if (id.isNull() || !ok)
            continue;
        QSet<FileIdentity> files;
        for (const QJsonValue& file : record.value(QStringLiteral("files")).toArray()) {
            if (const auto identity = identityFromText(file.toString()))
                files.insert(*identity);
        }
        records.insert(id, {lastSeen, files});
    }
    return records;
}

struct SeenReading
{
    SeenRecords records;
    std::optional<QString> problem;
    std::optional<QString> interruptedSave; // what a save cut short left, and what became of it
};

// Only a regular file: a link is not followed, a pipe is not waited on. None is no problem.
SeenReading readSeenFile(const QString& path)
{
    const std::optional<QString> interrupted
        = settleInterruptedSave(path, largestSeenFile, [](const QByteArray& bytes) {
              QJsonParseError parseError;
              return QJsonDocument::fromJson(bytes, &parseError).isObject()
                  && parseError.error == QJsonParseError::NoError;
          });
    try {
        return {decodeSeen(readRegularFile(path, largestSeenFile)), std::nullopt, interrupted};
    } catch (const SystemError& failure) {
        if (failure.code() == ENOENT)
            return {{}, std::nullopt, interrupted};
        return {{},
            failure.message()
                + QStringLiteral(" Until it is saved again, new files are told by their dates."),
            interrupted};
    }
}

// Kept in memory when it can't be written; after a restart the dates stand in for it.
std::optional<QString> writeSeenFile(const QString& path, const SeenRecords& records)
{
    try {
        createFolders(QFileInfo(path).absolutePath());
        replaceFile(path, encodeSeen(records));
    } catch (const Failure& failure) {
        return failure.message() + QStringLiteral(" Which files you’ve seen is kept until Varnholt quits.");
    }
    return std::nullopt;
}

// The identity of every entry of a folder, by the path the deck knows it by.
QHash<QString, FileIdentity> folderIdentities(const QString& folder)
{
    QHash<QString, FileIdentity> identities;
    const int descriptor = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return identities;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(descriptor), ::closedir);
    if (!directory) {
        ::close(descriptor);
        return identities;
    }
    while (const dirent* entry = ::readdir(directory.get())) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (const auto identity = identityAt(descriptor, entry->d_name))
            identities.insert(folderEntryPath(folder, name), *identity);
    }
    return identities;
}

} // namespace

size_t qHash(const FileIdentity& identity, size_t seed) noexcept
{
    return qHashMulti(seed, identity.device, identity.inode, identity.birth);
}

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    return identityAt(AT_FDCWD, nativePath(path).constData());
}

// The seen file is written on a thread of its own, in order, the last records asked for last.
struct SeenWriter : LatestWriter<SeenRecords>
{
    using LatestWriter::LatestWriter;
};

struct Inbox::Tracked
{
    Source source;
    QPointer<TriageModel> model;
    QList<QMetaObject::Connection> connections;
    // Whether `seen` is what the deck held when the source was last seen at `lastSeenMs`; until
    // then the dates decide.
    bool hasRecord = false;
    qint64 lastSeenMs = 0;
    QSet<FileIdentity> seen;
    QHash<QString, FileIdentity> fresh; // the deck's new files, by path
    // The cards holding a fresh file, by URL, with the files each carries: what is counted.
    QHash<QString, int> newCards;
    int newFiles = 0;
    struct Noted
    {
        std::optional<QDateTime> addedDate;
        int looks = 0; // `looks` when it was noted
    };
    QHash<QString, Noted> dirty; // files of changed cards, to be read
    QSet<QString> leaving; // files of cards taken off the deck: fresh ones it no longer holds go
    bool readsFolder = false; // the next read lists the folder (and prunes `seen`)
    bool lostCards = false; // the deck was replaced: fresh files it no longer holds go
    bool isReading = false;
    int looks = 0; // how often the user looked at the source

    ~Tracked()
    {
        for (const auto& connection : std::as_const(connections))
            QObject::disconnect(connection);
    }
};

QString Inbox::defaultSeenFile()
{
    return homeFolder() + QStringLiteral("/seen.json");
}

Inbox::Inbox(AppModel& app, QString seenFile, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_seenFile(std::move(seenFile))
{
    // The writer's thread hands each outcome back; the writer goes before this object does.
    if (!m_seenFile.isEmpty())
        m_writer = std::make_unique<SeenWriter>(
            [this, path = m_seenFile](const SeenRecords& records) {
                const std::optional<QString> problem = writeSeenFile(path, records);
                QMetaObject::invokeMethod(
                    this, [this, problem] { noteSaved(problem); }, Qt::QueuedConnection);
            },
            QStringLiteral("seen writer"));
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &Inbox::readDirty);
    connect(&m_app, &AppModel::stateChanged, this, &Inbox::followSources);
    if (m_seenFile.isEmpty()) {
        m_isLoaded = true;
        followSources();
    } else {
        load();
    }
}

Inbox::~Inbox()
{
    m_sources.clear();
    // The writer's thread finishes what it was given before it goes.
    m_writer.reset();
}

QCoro::Task<> Inbox::load()
{
    QPointer self(this);
    const auto work = [path = m_seenFile] { return readSeenFile(path); };
    const SeenReading reading = co_await inBackground(work);
    if (!self)
        co_return;
    if (reading.interruptedSave)
        m_app.reportHomeProblem(*reading.interruptedSave);
    if (reading.problem)
        m_app.reportHomeProblem(*reading.problem);
    m_loaded = reading.records;
    m_isLoaded = true;
    followSources();
    if (isSettled())
        emit settled();
}

void Inbox::followSources()
{
    if (!m_isLoaded)
        return;
    const QList<Source>& sources = m_app.state().sources;
    QSet<QUuid> present;
    for (const Source& source : sources) {
        present.insert(source.id);
        auto& slot = m_sources[source.id];
        if (!slot) {
            slot = std::make_unique<Tracked>();
            slot->source = source;
            slot->lastSeenMs = m_app.sources().lastSeen(source.id).toMSecsSinceEpoch();
            // A record counts only for the last-seen date it was made at: another program, or a
            // save that never reached the disk, may have moved the date since.
            const auto record = m_loaded.constFind(source.id);
            if (record != m_loaded.constEnd() && record->first == slot->lastSeenMs) {
                slot->hasRecord = true;
                slot->seen = record->second;
            }
        }
        Tracked& tracked = *slot;
        tracked.source = source;
        if (!tracked.model)
            attach(tracked, m_app.sources().triageModel(source.id));
        const qint64 lastSeenMs = m_app.sources().lastSeen(source.id).toMSecsSinceEpoch();
        if (lastSeenMs != tracked.lastSeenMs)
            lookedAt(tracked, lastSeenMs);
    }
    m_loaded.clear();
    const auto before = m_sources.size();
    std::erase_if(m_sources, [&](const auto& entry) { return !present.contains(entry.first); });
    if (m_sources.size() != before)
        saveSeen();
    publish();
}

void Inbox::attach(Tracked& tracked, TriageModel* model)
{
    tracked.model = model;
    if (!model)
        return;
    const QUuid id = tracked.source.id;
    QAbstractItemModel* cards = model->queueModel();
    tracked.connections = {
        connect(cards, &QAbstractItemModel::rowsInserted, this,
            [this, id](const QModelIndex&, int first, int last) { noteRows(id, first, last); }),
        connect(cards, &QAbstractItemModel::dataChanged, this,
            [this, id](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(CardListModel::MembersRole))
                    noteRows(id, top.row(), bottom.row());
            }),
        connect(cards, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, id](const QModelIndex&, int first, int last) { noteLeaving(id, first, last); }),
        connect(cards, &QAbstractItemModel::modelReset, this, [this, id] { noteAll(id); }),
        connect(model, &TriageModel::scanErrorChanged, this, &Inbox::publish),
    };
    noteAll(id);
}

void Inbox::noteRows(const QUuid& sourceID, int first, int last)
{
    const auto found = m_sources.find(sourceID);
    if (found == m_sources.end() || !found->second->model)
        return;
    Tracked& tracked = *found->second;
    const QAbstractItemModel* cards = tracked.model->queueModel();
    const DeckIndex& deck = tracked.model->deck();
    // The rows are read from the list as it stands now; the deck may be further along already.
    for (int row = first; row <= last; ++row) {
        const QString url = cards->data(cards->index(row, 0), CardListModel::UrlRole).toString();
        const auto index = deck.indexOf(url);
        if (!index)
            continue;
        deck.cards()[*index].forEachMember([&](const FileItem& file) {
            tracked.dirty.insert(file.url, {file.addedDate, tracked.looks});
        });
    }
    schedule();
}

void Inbox::noteAll(const QUuid& sourceID)
{
    const auto found = m_sources.find(sourceID);
    if (found == m_sources.end() || !found->second->model)
        return;
    Tracked& tracked = *found->second;
    tracked.readsFolder = true;
    tracked.lostCards = true;
    for (const FileItem& card : tracked.model->queue()) {
        card.forEachMember([&](const FileItem& file) {
            tracked.dirty.insert(file.url, {file.addedDate, tracked.looks});
        });
    }
    schedule();
}

// Only the cards that leave are looked at, so that taking one off a deck of any length costs the
// same. They are read from the list while it still holds them.
void Inbox::noteLeaving(const QUuid& sourceID, int first, int last)
{
    const auto found = m_sources.find(sourceID);
    if (found == m_sources.end() || !found->second->model)
        return;
    Tracked& tracked = *found->second;
    const auto* cards = qobject_cast<const CardListModel*>(tracked.model->queueModel());
    if (!cards) {
        tracked.lostCards = true;
        schedule();
        return;
    }
    for (int row = first; row <= last && row < cards->items().size(); ++row) {
        const FileItem& card = cards->items()[row];
        if (const auto counted = tracked.newCards.constFind(card.url);
            counted != tracked.newCards.constEnd()) {
            tracked.newFiles -= *counted;
            tracked.newCards.erase(counted);
            ++m_revision;
        }
        card.forEachMember([&](const FileItem& file) { tracked.leaving.insert(file.url); });
    }
    schedule();
}

void Inbox::recount(Tracked& tracked, qsizetype row)
{
    const FileItem& card = tracked.model->deck().cards()[row];
    bool isNew = false;
    card.forEachMember([&](const FileItem& file) { isNew = isNew || tracked.fresh.contains(file.url); });
    const auto counted = tracked.newCards.constFind(card.url);
    const int before = counted == tracked.newCards.constEnd() ? 0 : *counted;
    if (isNew == (counted != tracked.newCards.constEnd()) && before == int(card.memberCount()))
        return;
    if (isNew) {
        tracked.newFiles += int(card.memberCount()) - before;
        tracked.newCards.insert(card.url, int(card.memberCount()));
    } else {
        tracked.newFiles -= before;
        tracked.newCards.remove(card.url);
    }
    ++m_revision;
}

void Inbox::recountAll(Tracked& tracked)
{
    tracked.newCards.clear();
    tracked.newFiles = 0;
    ++m_revision;
    if (!tracked.model)
        return;
    const DeckIndex& deck = tracked.model->deck();
    for (auto file = tracked.fresh.constBegin(); file != tracked.fresh.constEnd(); ++file) {
        const auto row = deck.indexHolding(file.key());
        if (row && !tracked.newCards.contains(deck.cards()[*row].url))
            recount(tracked, *row);
    }
}

void Inbox::schedule()
{
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

void Inbox::readDirty()
{
    for (auto& [id, tracked] : m_sources) {
        const QSet<QString> leaving = std::exchange(tracked->leaving, {});
        if (tracked->lostCards && tracked->model) {
            const DeckIndex& deck = tracked->model->deck();
            for (auto file = tracked->fresh.begin(); file != tracked->fresh.end();) {
                if (deck.indexHolding(file.key())) {
                    ++file;
                } else {
                    file = tracked->fresh.erase(file);
                }
            }
            tracked->lostCards = false;
            recountAll(*tracked);
        } else if (tracked->model) {
            const DeckIndex& deck = tracked->model->deck();
            for (const QString& file : leaving) {
                if (!deck.indexHolding(file))
                    tracked->fresh.remove(file);
            }
        }
        if (!tracked->isReading && (!tracked->dirty.isEmpty() || tracked->readsFolder))
            read(id);
    }
    // Cards that left are out of the tally already, whether or not their files went with them.
    publish();
    if (isSettled())
        emit settled();
}

QCoro::Task<> Inbox::read(QUuid sourceID)
{
    Tracked* tracked = m_sources.at(sourceID).get();
    if (!tracked->model)
        co_return;
    tracked->isReading = true;
    const QHash<QString, Tracked::Noted> batch = std::exchange(tracked->dirty, {});
    const bool readsFolder = std::exchange(tracked->readsFolder, false);
    const QString folder = tracked->source.path;
    const QStringList paths = batch.keys();
    const bool deckWasRead = !tracked->model->isLoading() && !tracked->model->scanError();

    struct Result
    {
        QHash<QString, FileIdentity> identities;
        std::optional<QSet<FileIdentity>> present; // every file of the folder, when it was listed
    };
    const auto work = [paths, folder, readsFolder] {
        Result result;
        if (readsFolder) {
            result.identities = folderIdentities(folder);
            const auto values = result.identities.values();
            result.present = QSet<FileIdentity>(values.cbegin(), values.cend());
        }
        for (const QString& path : paths) {
            if (result.identities.contains(path))
                continue;
            if (const auto identity = fileIdentity(path))
                result.identities.insert(path, *identity);
        }
        return result;
    };
    QPointer self(this);
    const Result result = co_await inBackground(work);
    if (!self)
        co_return;
    const auto found = m_sources.find(sourceID);
    if (found == m_sources.end() || found->second.get() != tracked)
        co_return; // the source went meanwhile
    tracked->isReading = false;
    if (!tracked->model) {
        schedule();
        co_return;
    }

    const DeckIndex& deck = tracked->model->deck();
    const qsizetype seenBefore = tracked->seen.size();
    bool seenChanged = false;
    if (result.present && tracked->hasRecord) {
        // Files that left the folder are forgotten, so a later file given the same number is new.
        tracked->seen.intersect(*result.present);
        seenChanged = tracked->seen.size() != seenBefore;
    }
    for (auto it = batch.constBegin(); it != batch.constEnd(); ++it) {
        const QString& path = it.key();
        const auto identity = result.identities.constFind(path);
        if (!deck.indexHolding(path) || identity == result.identities.constEnd()) {
            tracked->fresh.remove(path);
            continue;
        }
        bool isNew = false;
        if (it->looks != tracked->looks) {
            // The user looked at the source while the card was in the deck.
            isNew = false;
        } else if (tracked->hasRecord) {
            isNew = !tracked->seen.contains(*identity);
        } else {
            // No record of what was seen: the file's arrival date against the last look.
            isNew = it->addedDate && it->addedDate->toMSecsSinceEpoch() > tracked->lastSeenMs;
        }
        if (isNew) {
            tracked->fresh.insert(path, *identity);
        } else {
            tracked->fresh.remove(path);
            if (!tracked->hasRecord || it->looks != tracked->looks) {
                seenChanged |= !tracked->seen.contains(*identity);
                tracked->seen.insert(*identity);
            }
        }
    }
    QSet<QString> counted;
    for (auto it = batch.constBegin(); it != batch.constEnd(); ++it) {
        if (const auto row = deck.indexHolding(it.key())) {
            if (const QString& card = deck.cards()[*row].url; !counted.contains(card)) {
                counted.insert(card);
                recount(*tracked, *row);
            }
        }
    }
    // Once every card of a read deck has been looked at by its date, what was seen is known.
    if (!tracked->hasRecord && deckWasRead && tracked->dirty.isEmpty() && !tracked->readsFolder) {
        tracked->hasRecord = true;
        seenChanged = true;
    }
    if (seenChanged)
        saveSeen();
    publish();
    if (!tracked->dirty.isEmpty() || tracked->readsFolder)
        schedule();
    else if (isSettled())
        emit settled();
}

void Inbox::lookedAt(Tracked& tracked, qint64 lastSeenMs)
{
    tracked.lastSeenMs = lastSeenMs;
    ++tracked.looks;
    // Every card in the deck now was seen: those still being read count as seen when they are.
    // A deck not read yet is judged by the dates, against the new date.
    if (tracked.model && !tracked.model->isLoading())
        tracked.hasRecord = true;
    for (const FileIdentity& identity : std::as_const(tracked.fresh))
        tracked.seen.insert(identity);
    tracked.fresh.clear();
    recountAll(tracked);
    saveSeen();
}

void Inbox::noteSaved(const std::optional<QString>& problem)
{
    if (!problem) {
        m_saveFailing = false;
        return;
    }
    if (!std::exchange(m_saveFailing, true))
        m_app.reportHomeProblem(*problem);
}

void Inbox::saveSeen()
{
    if (!m_writer)
        return;
    SeenRecords records;
    for (const auto& [id, tracked] : m_sources) {
        if (tracked->hasRecord)
            records.insert(id, {tracked->lastSeenMs, tracked->seen});
    }
    m_writer->save(records);
}

QList<FileItem> Inbox::newCards(const QUuid& sourceID, qsizetype limit) const
{
    const auto found = m_sources.find(sourceID);
    if (found == m_sources.end() || !found->second->model || found->second->model->scanError())
        return {};
    const Tracked& tracked = *found->second;
    const DeckIndex& deck = tracked.model->deck();
    const qsizetype wanted = limit < 0 ? tracked.newCards.size() : std::min(limit, tracked.newCards.size());
    QList<FileItem> cards;
    cards.reserve(wanted);
    // The first few of many new cards are found by going through the front of the deck; else the
    // new cards are put in deck order.
    const qsizetype steps = wanted + 2 * tracked.newCards.size();
    if (wanted < tracked.newCards.size() && steps < deck.size()) {
        for (qsizetype row = 0; row < steps && cards.size() < wanted; ++row) {
            if (tracked.newCards.contains(deck.cards()[row].url))
                cards.append(deck.cards()[row]);
        }
        if (cards.size() == wanted)
            return cards;
        cards.clear();
    }
    QList<qsizetype> rows;
    rows.reserve(tracked.newCards.size());
    for (auto it = tracked.newCards.constBegin(); it != tracked.newCards.constEnd(); ++it) {
        if (const auto row = deck.indexOf(it.key()))
            rows.append(*row);
    }
    std::sort(rows.begin(), rows.end());
    for (qsizetype index = 0; index < std::min(wanted, rows.size()); ++index)
        cards.append(deck.cards()[rows[index]]);
    return cards;
}

qsizetype Inbox::newCardCount(const QUuid& sourceID) const
{
    const auto found = m_sources.find(sourceID);
    if (found == m_sources.end() || !found->second->model || found->second->model->scanError())
        return 0;
    return found->second->newCards.size();
}

QList<std::pair<Source, QList<FileItem>>> Inbox::arrivals(qsizetype cardsEach) const
{
    QList<std::pair<Source, QList<FileItem>>> arrivals;
    for (const QUuid& id : m_arrivalOrder) {
        const auto found = m_sources.find(id);
        if (found == m_sources.end())
            continue;
        QList<FileItem> cards = newCards(id, cardsEach);
        if (!cards.isEmpty())
            arrivals.append({found->second->source, std::move(cards)});
    }
    return arrivals;
}

QList<Source> Inbox::problemSources() const
{
    QList<Source> problems;
    for (const QUuid& id : m_problems) {
        if (const auto found = m_sources.find(id); found != m_sources.end())
            problems.append(found->second->source);
    }
    return problems;
}

bool Inbox::isSettled() const
{
    if (!m_isLoaded || m_coalesce.isActive())
        return false;
    return std::none_of(m_sources.cbegin(), m_sources.cend(), [](const auto& entry) {
        const Tracked& tracked = *entry.second;
        return tracked.isReading || !tracked.dirty.isEmpty() || tracked.readsFolder;
    });
}

void Inbox::publish()
{
    int count = 0;
    QList<QUuid> order;
    QList<QUuid> problems;
    for (const Source& source : m_app.state().sources) {
        const auto found = m_sources.find(source.id);
        if (found == m_sources.end() || !found->second->model)
            continue;
        if (found->second->model->scanError()) {
            problems.append(source.id);
            continue;
        }
        if (found->second->newCards.isEmpty())
            continue;
        order.append(source.id);
        count += found->second->newFiles;
    }
    if (count == m_count && order == m_arrivalOrder && problems == m_problems
        && m_revision == m_publishedRevision)
        return;
    m_count = count;
    m_arrivalOrder = order;
    m_problems = problems;
    m_publishedRevision = m_revision;
    emit changed();
}
