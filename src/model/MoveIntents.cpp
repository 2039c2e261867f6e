#include "model/MoveIntents.h"

#include "model/AppState.h"
#include "model/ItemComparison.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/OpenWriters.h"
#include "platform/Trash.h"

#include <QHash>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using StepKey = std::pair<int, QString>;

// The step a line answers: the same kind from the same place.
StepKey announcedKey(const MoveStep& step)
{
    return {int(step.kind), step.first};
}

QString joinedName(const QString& folder, const QByteArray& name)
{
    return (folder.endsWith(u'/') ? folder : folder + u'/') + pathFromNative(name);
}

bool holdsItem(const QString& path, const ItemIdentity& item)
{
    const auto identity = itemIdentity(path);
    return identity && *identity == item;
}

// Whether the copy holds something that the original no longer has: its removal had begun.
bool originalLacksPartOf(const QString& original, const QString& copy)
{
    for (const QByteArray& name : folderEntryNames(nativePath(copy))) {
        const auto kept = itemAttributes(joinedName(original, name));
        if (!kept)
            return true;
        const auto copied = itemAttributes(joinedName(copy, name));
        if (copied && S_ISDIR(kept->st_mode) && S_ISDIR(copied->st_mode)
            && originalLacksPartOf(joinedName(original, name), joinedName(copy, name)))
            return true;
    }
    return false;
}

// Removes of the original what its copy holds unchanged; what differs from it, or isn't in it, stays.
void removeWhatTheCopyHolds(const QString& original, const QString& copy)
{
    for (const QByteArray& name : folderEntryNames(nativePath(original))) {
        const QString kept = joinedName(original, name);
        const QString copied = joinedName(copy, name);
        const auto keptInfo = itemAttributes(kept);
        const auto copiedInfo = itemAttributes(copied);
        if (!keptInfo || !copiedInfo)
            continue;
        if (S_ISDIR(keptInfo->st_mode) && S_ISDIR(copiedInfo->st_mode))
            removeWhatTheCopyHolds(kept, copied);
        else if (itemsMatch(kept, copied))
            removeItem(kept);
    }
    ::rmdir(nativePath(original).constData()); // stays when something is left in it
}

// A move across volumes that died once its verified copy had its final name, and before all of
// the original was gone: the original goes now, as far as it still matches the copy. Whether the
// item counts as moved.
bool finishMove(const QString& original, const QString& copy, const ItemIdentity& item)
{
    const bool folder = item.type == S_IFDIR;
    // What a program still writing the file writes next would be lost with it: both stay.
    if (item.type == S_IFREG && isOpenForWriting(original, {quint64(item.device), quint64(item.inode)}))
        return false;
    try {
        if (!itemsMatch(original, copy) && !(folder && originalLacksPartOf(original, copy)))
            return false; // changed since: both stay
        if (folder)
            removeWhatTheCopyHolds(original, copy);
        else
            removeItem(original);
        return true;
    } catch (const Failure&) {
        try {
            return folder && originalLacksPartOf(original, copy);
        } catch (const Failure&) {
            return false;
        }
    }
}

// The item with the identity among those in a Trash's files folder: a name taken meanwhile sent
// it to another name there.
std::optional<QString> trashedElsewhere(const QString& place, const ItemIdentity& item)
{
    const QString files = parentFolder(place);
    try {
        for (const QByteArray& name : folderEntryNames(nativePath(files))) {
            if (holdsItem(joinedName(files, name), item))
                return joinedName(files, name);
        }
    } catch (const Failure&) {
    }
    return std::nullopt;
}

// What the disk says of an announced step: the step as it happened, or none when it didn't.
std::optional<MoveStep> happened(const IntendedStep& intended)
{
    MoveStep step = intended.step;
    if (step.kind == MoveStep::Kind::removedDirectory) {
        const auto folder = itemAttributes(step.first);
        const bool there = folder && S_ISDIR(folder->st_mode);
        return there == intended.undo ? std::optional(step) : std::nullopt;
    }
    if (!intended.item)
        return std::nullopt;
    const ItemIdentity& item = *intended.item;
    const QString& from = intended.undo ? step.second : step.first;
    const QString& to = intended.undo ? step.first : step.second;
    if (intended.undo && step.kind == MoveStep::Kind::offloaded)
        return itemExists(to) ? std::optional(step) : std::nullopt; // copied back; the drive's copy stays

    if (holdsItem(to, item)) {
        // A rename done as a link and an unlink may have died between the two.
        if (item.type != S_IFDIR && holdsItem(from, item))
            ::unlink(nativePath(from).constData());
        if (intended.undo && step.kind == MoveStep::Kind::trashed)
            forgetTrashedItem(from);
        return step;
    }
    if (step.kind == MoveStep::Kind::trashed && !intended.undo) {
        if (const std::optional<QString> place = trashedElsewhere(to, item)) {
            step.second = *place;
            return step;
        }
        forgetUnusedTrashPlace(to);
        return std::nullopt;
    }
    // Within a volume the item keeps its identity; across volumes its copy takes the final name
    // before anything of the original goes.
    const std::optional<quint64> volume = volumeIdentifier(parentFolder(to));
    if (!volume || *volume == quint64(item.device) || !itemExists(to))
        return std::nullopt;
    if (!holdsItem(from, item))
        return step;
    if (step.kind == MoveStep::Kind::moved && finishMove(from, to, item))
        return step;
    return std::nullopt;
}

struct Announcement
{
    IntendedStep intended;
    QUuid id;
    QString summary;
    qint64 offset; // of its line
    qsizetype index; // in its line
};

struct CheckedLength
{
    quint64 inode = 0;
    qint64 length = 0;
};

std::optional<CheckedLength> readCheckedLength()
{
    try {
        const QList<QByteArray> fields = readRegularFile(checkedJournalPath(), 64).trimmed().split(' ');
        bool inodeValid = false;
        bool lengthValid = false;
        const CheckedLength checked {fields.value(0).toULongLong(&inodeValid), fields.value(1).toLongLong(&lengthValid)};
        if (fields.size() == 2 && inodeValid && lengthValid && checked.length >= 0)
            return checked;
    } catch (const Failure&) {
    }
    return std::nullopt;
}

// A hint only: when it is lost or torn, the next start reads the whole log.
void writeCheckedLength(const CheckedLength& checked)
{
    const int descriptor = ::open(nativePath(checkedJournalPath()).constData(),
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        const QByteArray text = QByteArray::number(checked.inode) + ' ' + QByteArray::number(checked.length) + '\n';
        [[maybe_unused]] const ssize_t written = ::write(descriptor, text.constData(), size_t(text.size()));
    }
    ::close(descriptor);
}

constexpr qint64 longestLine = 256 * 1024 * 1024;

// Calls `line` with each complete line from `start` on and its offset; returns the offset past
// the last complete line. A line longer than any the program writes is passed over.
qint64 readLines(int descriptor, qint64 start, const std::function<void(const QByteArray&, qint64)>& line)
{
    if (::lseek(descriptor, start, SEEK_SET) != start)
        return start;
    QByteArray pending; // the line read so far
    qint64 lineStart = start;
    qint64 position = start; // of the buffer's first byte
    bool tooLong = false;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer.data(), size_t(buffer.size()));
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return lineStart;
        for (qsizetype begin = 0; begin < length;) {
            const auto* found
                = static_cast<const char*>(std::memchr(buffer.constData() + begin, '\n', size_t(length - begin)));
            const qsizetype end = found ? found - buffer.constData() : length;
            if (!tooLong) {
                pending.append(buffer.constData() + begin, end - begin);
                if (pending.size() > longestLine) {
                    pending.clear();
                    tooLong = true;
                }
            }
            if (!found)
                break;
            if (!tooLong)
                line(pending, lineStart);
            pending.clear();
            tooLong = false;
            lineStart = position + end + 1;
            begin = end + 1;
        }
        position += length;
    }
}

} // namespace

QUuid currentRun()
{
    static const QUuid run = QUuid::createUuid();
    return run;
}

QString checkedJournalPath()
{
    return journalPath() + QStringLiteral(".checked");
}

AnnouncedSteps::AnnouncedSteps(const QUuid& id, const QString& summary, const QList<IntendedStep>& steps)
    : m_id(id)
    , m_summary(summary)
    , m_steps(steps)
    , m_done(std::make_shared<QSet<StepKey>>())
{
    if (!m_steps.isEmpty())
        writeToJournal({m_id, QDateTime::currentDateTimeUtc(), m_summary, {}, m_steps, currentRun()});
}

StepRecorder AnnouncedSteps::noting(StepRecorder record)
{
    return [done = m_done, record = std::move(record)](const MoveStep& step, bool undone) {
        done->insert(announcedKey(step));
        if (record)
            record(step, undone);
    };
}

void AnnouncedSteps::retractRest()
{
    QList<IntendedStep> rest;
    for (const IntendedStep& intended : std::as_const(m_steps)) {
        if (!m_done->contains(announcedKey(intended.step)))
            rest.append(intended);
    }
    m_done->clear();
    for (const IntendedStep& intended : std::as_const(rest))
        m_done->insert(announcedKey(intended.step));
    if (!rest.isEmpty())
        appendToJournal({m_id, QDateTime::currentDateTimeUtc(), m_summary, {}, {}, {}, rest});
}

void completeInterruptedSteps()
{
    const int descriptor
        = ::open(nativePath(journalPath()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat info
    {
    };
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return;
    }
    qint64 start = 0;
    if (const std::optional<CheckedLength> checked = readCheckedLength();
        checked && checked->inode == quint64(info.st_ino) && checked->length <= info.st_size) {
        char before = '\n';
        if (checked->length == 0 || ::pread(descriptor, &before, 1, checked->length - 1) == 1)
            start = before == '\n' ? checked->length : 0;
    }

    // Each announced step still waiting for its line, by the step it announces.
    QHash<StepKey, Announcement> waiting;
    std::optional<qint64> firstOwn;
    bool announcements = false;
    const qint64 end = readLines(descriptor, start, [&](const QByteArray& text, qint64 offset) {
        MoveRecord record;
        try {
            record = moveRecordFromJson(QJsonDocument::fromJson(text).object());
        } catch (const Failure&) {
            return; // not a line of ours
        }
        announcements = announcements || !record.intended.isEmpty();
        if (!record.intended.isEmpty() && record.run == currentRun()) {
            if (!firstOwn)
                firstOwn = offset;
            return; // steps this process is carrying out
        }
        for (qsizetype index = 0; index < record.intended.size(); ++index) {
            const IntendedStep& intended = record.intended[index];
            waiting.insert(announcedKey(intended.step), {intended, record.id, record.summary, offset, index});
        }
        for (const MoveStep& step : std::as_const(record.steps))
            waiting.remove(announcedKey(step));
        for (const IntendedStep& intended : std::as_const(record.notDone))
            waiting.remove(announcedKey(intended.step));
    });
    ::close(descriptor);

    QList<Announcement> left = waiting.values();
    std::sort(left.begin(), left.end(), [](const Announcement& a, const Announcement& b) {
        return std::pair(a.offset, a.index) < std::pair(b.offset, b.index);
    });
    qint64 settled = firstOwn ? std::min(*firstOwn, end) : end;
    for (const Announcement& announced : std::as_const(left)) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (const std::optional<MoveStep> step = happened(announced.intended))
            appendToJournal({announced.id, now, announced.summary, {*step}});
        else
            appendToJournal({announced.id, now, announced.summary, {}, {}, {}, {announced.intended}});
        // Looked at again next time, to see that its line got written.
        settled = std::min(settled, announced.offset);
    }
    // A log of lines all older than announcements is read again next time: reading it is all this
    // costs, and nothing is written for it.
    if (announcements)
        writeCheckedLength({quint64(info.st_ino), settled});
}
