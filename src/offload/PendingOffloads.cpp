#include "offload/PendingOffloads.h"

#include "model/AppState.h"
#include "model/FileOperations.h"
#include "model/MoveRecord.h"
#include "model/StoredForm.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace offloadNotes {

// A note lists every file of one project: far below this even for a very large one.
constexpr qint64 largestNote = qint64(1) << 30;
// The moves log is read in pieces of this size from where a note says its run began.
constexpr qint64 journalPiece = 4 * 1024 * 1024;

QString notePath(const QUuid& id)
{
    return pendingOffloadsFolder() + u'/' + stored::uuidText(id) + QStringLiteral(".jsonl");
}

// First line: the offload; then one line per planned step.
QByteArray encodeNote(const PendingOffload& pending)
{
    const QJsonObject header {
        {"id", stored::uuidText(pending.id)},
        {"summary", pending.summary},
        {"project", stored::uuidText(pending.projectID)},
        {"volumeName", pending.note.volumeName},
        {"volumeUUID", pending.note.volumeUUID ? QJsonValue(*pending.note.volumeUUID) : QJsonValue()},
        {"path", QString::fromLatin1(fileUrlFromPath(pending.note.path))},
        {"date", pending.note.date.toUTC().toString(Qt::ISODateWithMs)},
        {"journalSize", pending.journalSize},
        {"destination", QString::fromLatin1(fileUrlFromPath(pending.plan.destination))},
        {"originals", originalsPolicyName(pending.plan.originals)},
    };
    QByteArray text = QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
    for (const PlannedStep& planned : pending.plan.steps) {
        // A step is written as the moves log writes it, inside a record of its own.
        const QJsonObject record = moveRecordToJson({pending.id, pending.note.date, {}, {planned.step}});
        const QJsonObject line {
            {"step", record.value(QLatin1StringView("steps")).toArray().first()},
            {"device", QString::number(planned.device)},
            {"inode", QString::number(planned.inode)},
        };
        text += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    return text;
}

QString pathFromUrl(const QJsonObject& object, QLatin1StringView key)
{
    const QString path = pathFromFileUrl(stored::requireString(object, key).toUtf8());
    if (path.isEmpty())
        throw DecodeError(QStringLiteral("The value of \"%1\" is not a file URL.").arg(key));
    return path;
}

quint64 numberFrom(const QJsonObject& object, QLatin1StringView key)
{
    bool isNumber = false;
    const quint64 value = stored::requireString(object, key).toULongLong(&isNumber);
    if (!isNumber)
        throw DecodeError(QStringLiteral("The value of \"%1\" is not a number.").arg(key));
    return value;
}

QJsonObject objectOf(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodeError(QStringLiteral("A line of an offload's note is not JSON."));
    return document.object();
}

PendingOffload decodeNote(const QByteArray& text)
{
    using namespace stored;
    QList<QByteArray> lines = text.split('\n');
    // Written whole before freeing began: a note cut short was never acted on.
    if (lines.size() < 2 || !lines.last().isEmpty())
        throw DecodeError(QStringLiteral("The offload's note is incomplete."));
    lines.removeLast();
    const QJsonObject header = objectOf(lines.first());
    PendingOffload pending;
    pending.id = requireUuid(header, QLatin1StringView("id"));
    pending.summary = requireString(header, QLatin1StringView("summary"));
    pending.projectID = requireUuid(header, QLatin1StringView("project"));
    pending.note.volumeName = requireString(header, QLatin1StringView("volumeName"));
    pending.note.volumeUUID = optionalString(header, QLatin1StringView("volumeUUID"));
    pending.note.path = pathFromUrl(header, QLatin1StringView("path"));
    pending.note.date
        = QDateTime::fromString(requireString(header, QLatin1StringView("date")), Qt::ISODateWithMs);
    if (!pending.note.date.isValid())
        throw DecodeError(QStringLiteral("The offload's date is not valid."));
    pending.journalSize = requireInteger(header, QLatin1StringView("journalSize"));
    pending.plan.destination = pathFromUrl(header, QLatin1StringView("destination"));
    const auto policy = originalsPolicyFromName(requireString(header, QLatin1StringView("originals")));
    if (!policy)
        throw DecodeError(QStringLiteral("The offload's policy is not known."));
    pending.plan.originals = *policy;
    for (qsizetype at = 1; at < lines.size(); ++at) {
        const QJsonObject line = objectOf(lines[at]);
        pending.plan.steps.append({moveStepFromJson(require(line, QLatin1StringView("step"))),
            numberFrom(line, QLatin1StringView("device")), numberFrom(line, QLatin1StringView("inode"))});
    }
    return pending;
}

// What the moves log says after the note was made.
struct LoggedSteps
{
    // Done under the note's record (not undone), by kind and item.
    QHash<std::pair<int, QString>, MoveStep> mine;
    // The items that records of other actions took away: a later offload of the project's
    // remaining files, say, whose removals are its own and not the note's.
    QSet<QString> others;
};

LoggedSteps loggedSteps(const PendingOffload& pending)
{
    LoggedSteps logged;
    const int descriptor
        = ::open(nativePath(journalPath()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return logged;
    struct stat info
    {
    };
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return logged;
    }
    // A log that is shorter now was replaced meanwhile: all of it is read.
    off_t offset = info.st_size >= pending.journalSize ? off_t(pending.journalSize) : 0;
    QByteArray rest;
    for (;;) {
        QByteArray piece(journalPiece, Qt::Uninitialized);
        const ssize_t length = ::pread(descriptor, piece.data(), size_t(piece.size()), offset);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        offset += length;
        piece.truncate(length);
        rest += piece;
        const qsizetype end = rest.lastIndexOf('\n');
        if (end < 0) {
            // No line of ours is that long.
            if (rest.size() > journalPiece)
                rest.clear();
            continue;
        }
        for (const QByteArray& line : rest.left(end).split('\n')) {
            const bool takesAway = line.contains("\"offloaded\"") || line.contains("\"trashed\"")
                || line.contains("\"removedDirectory\"");
            if (!takesAway)
                continue;
            try {
                const MoveRecord record = moveRecordFromJson(QJsonDocument::fromJson(line).object());
                if (record.id == pending.id && record.summary == pending.summary) {
                    for (const MoveStep& step : record.steps)
                        logged.mine.insert({int(step.kind), step.first}, step);
                } else if (record.id != pending.id
                    && !record.summary.startsWith(QLatin1StringView("Undo: "))) {
                    for (const MoveStep& step : record.steps)
                        logged.others.insert(step.first);
                }
            } catch (const DecodeError&) { }
        }
        rest = rest.mid(end + 1);
    }
    ::close(descriptor);
    return logged;
}

// The trashes an item of that device can have gone to.
QStringList trashFolders(quint64 device)
{
    QStringList folders {homeTrashFolder()};
    const QString uid = QString::number(::getuid());
    for (const Mount& mount : Mounts::current()->read()) {
        if (quint64(makedev(mount.major, mount.minor)) != device)
            continue;
        const QString top = mount.mountPoint == QLatin1StringView("/") ? QString() : mount.mountPoint;
        folders << top + QStringLiteral("/.Trash/") + uid << top + QStringLiteral("/.Trash-") + uid;
    }
    return folders;
}

// Where a trashed original lies now, found by its identity: trashing is a rename, so it is still
// the same item, under whatever name the Trash gave it.
std::optional<QString> trashedItem(const PlannedStep& planned)
{
    for (const QString& trash : trashFolders(planned.device)) {
        const QString files = trash + QStringLiteral("/files");
        QList<QByteArray> names;
        try {
            names = folderEntryNames(nativePath(files));
        } catch (const Failure&) {
            continue;
        }
        for (const QByteArray& name : std::as_const(names)) {
            const QString item = files + u'/' + pathFromNative(name);
            const std::optional<struct stat> info = itemAttributes(item);
            if (info && quint64(info->st_dev) == planned.device && quint64(info->st_ino) == planned.inode)
                return item;
        }
    }
    return std::nullopt;
}

} // namespace offloadNotes

using namespace offloadNotes;

QString pendingOffloadsFolder()
{
    return homeFolder() + QStringLiteral("/offload-notes");
}

void notePendingOffload(const PendingOffload& pending)
{
    const QString folder = pendingOffloadsFolder();
    if (!QDir().mkpath(folder))
        throw SystemError::fromErrno(QStringLiteral("record the offload"), errno ? errno : EIO);
    const QString path = notePath(pending.id);
    const int descriptor
        = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw SystemError::fromErrno(QStringLiteral("record the offload"), errno);
    try {
        if (!writeAll(descriptor, encodeNote(pending)))
            throw SystemError::fromErrno(QStringLiteral("record the offload"), errno ? errno : EIO);
        if (::fdatasync(descriptor) != 0)
            throw SystemError::fromErrno(QStringLiteral("record the offload"), errno);
        ::close(descriptor);
        syncFolder(folder);
    } catch (const Failure&) {
        ::close(descriptor);
        ::unlink(nativePath(path).constData());
        throw;
    }
}

void dropPendingOffload(const QUuid& id)
{
    if (::unlink(nativePath(notePath(id)).constData()) == 0) {
        try {
            syncFolder(pendingOffloadsFolder());
        } catch (const Failure&) {
            // The note may come back after a crash; completing it again changes nothing.
        }
    }
}

QList<PendingOffload> pendingOffloads()
{
    QList<PendingOffload> notes;
    QList<QByteArray> names;
    try {
        names = folderEntryNames(nativePath(pendingOffloadsFolder()));
    } catch (const Failure&) {
        return notes;
    }
    for (const QByteArray& name : std::as_const(names)) {
        const QString path = pendingOffloadsFolder() + u'/' + pathFromNative(name);
        try {
            notes.append(decodeNote(readRegularFile(path, largestNote)));
        } catch (const DecodeError&) {
            ::unlink(nativePath(path).constData());
        } catch (const Failure&) {
            // Unreadable now (not a file, say): left alone.
        }
    }
    std::sort(notes.begin(), notes.end(),
        [](const PendingOffload& a, const PendingOffload& b) { return a.note.date < b.note.date; });
    return notes;
}

CompletedOffloads completePendingOffloads(const QList<Project>& projects)
{
    CompletedOffloads completed;
    for (const PendingOffload& pending : pendingOffloads()) {
        const LoggedSteps logged = loggedSteps(pending);
        const bool trashed = pending.plan.originals == OriginalsPolicy::trash;
        QList<MoveStep> unlogged;
        QList<MoveStep> freed;
        bool allFreed = true;
        bool anyFreed = false;
        for (const PlannedStep& planned : pending.plan.steps) {
            const MoveStep& step = planned.step;
            const bool isFolder = step.kind == MoveStep::Kind::removedDirectory;
            if (itemExists(step.first)) {
                allFreed = allFreed && isFolder;
                continue;
            }
            MoveStep::Kind loggedAs = trashed ? MoveStep::Kind::trashed : MoveStep::Kind::offloaded;
            if (isFolder)
                loggedAs = step.kind;
            const auto done = logged.mine.constFind({int(loggedAs), step.first});
            if (done == logged.mine.cend() && logged.others.contains(step.first))
                continue;
            anyFreed = anyFreed || !isFolder;
            if (done != logged.mine.cend()) {
                freed.append(trashed && !isFolder ? *done : step);
                continue;
            }
            if (isFolder) {
                unlogged.append(step);
                freed.append(step);
                continue;
            }
            if (!trashed) {
                unlogged.append(step);
                freed.append(step);
            } else if (const std::optional<QString> place = trashedItem(planned)) {
                unlogged.append(MoveStep::trashed(step.first, *place));
                freed.append(unlogged.last());
            }
        }
        bool logComplete = true;
        if (!unlogged.isEmpty()) {
            appendToJournal({pending.id, QDateTime::currentDateTimeUtc(), pending.summary, unlogged});
            // Read back, as the log is written without a word to its writer when it fails.
            const LoggedSteps nowLogged = loggedSteps(pending);
            logComplete = std::all_of(unlogged.cbegin(), unlogged.cend(), [&](const MoveStep& step) {
                return nowLogged.mine.contains({int(step.kind), step.first});
            });
        }

        const auto project = std::find_if(projects.cbegin(), projects.cend(),
            [&](const Project& each) { return each.id == pending.projectID; });
        const bool waiting = project != projects.cend() && !project->offloaded;
        const bool toBeMarked = allFreed && waiting;
        const bool interrupted = !allFreed && anyFreed && waiting;
        if (toBeMarked)
            completed.toMark.append({pending.projectID, pending.note});
        if (interrupted)
            completed.interrupted.append({pending, freed});
        // Kept while the project is still to be marked (until a later start finds it marked), half
        // offloaded (until it is finished or undone), or the log is incomplete, and no longer: the
        // project's remaining files may be offloaded again, under another record, before the next
        // start.
        if (logComplete && !toBeMarked && !interrupted)
            dropPendingOffload(pending.id);
    }
    return completed;
}
