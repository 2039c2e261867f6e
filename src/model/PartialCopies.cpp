#include "model/PartialCopies.h"

#include "model/AppState.h"
#include "model/StoredForm.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readNote(int descriptor)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0 || bytes.size() > 64 * 1024)
            return bytes;
        bytes.append(buffer, length);
    }
}

// One note: removes its partial when the writer has gone. True when the note can go.
bool sweepNote(int note, int& removed)
{
    const QString partial = pathFromNative(readNote(note));
    // A note that doesn't name a partial of ours is dropped without touching what it names.
    if (!partial.startsWith(u'/') || !isPartialCopyName(nativePath(partial.section(u'/', -1))))
        return true;
    if (itemAttributes(partial)) {
        const bool gone = removeStalePartial(partial);
        removed += gone ? 1 : 0;
        return gone;
    }
    // Gone, unless its whole folder is out of reach (a drive that is not mounted).
    return isFolder(parentFolder(partial));
}

} // namespace

QString partialCopyNotesFolder()
{
    return homeFolder() + QStringLiteral("/partial-copies");
}

PartialCopy::PartialCopy(const QString& folder)
{
    const QString name = stored::uuidText(QUuid::createUuid());
    m_path = (folder.endsWith(u'/') ? folder : folder + u'/') + u'.' + name
        + QStringLiteral(".varnholt-partial");
    // Without a note the copy still goes ahead; only a scan of its folder would then find it.
    const QString notes = partialCopyNotesFolder();
    if (!QDir().mkpath(notes))
        return;
    m_note = notes + u'/' + name;
    m_noteDescriptor
        = ::open(nativePath(m_note).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_noteDescriptor < 0 || ::flock(m_noteDescriptor, LOCK_EX | LOCK_NB) != 0
        || !writeAll(m_noteDescriptor, nativePath(m_path))) {
        if (m_noteDescriptor >= 0) {
            ::unlink(nativePath(m_note).constData());
            ::close(m_noteDescriptor);
        }
        m_noteDescriptor = -1;
        m_note.clear();
    }
}

PartialCopy::~PartialCopy()
{
    bool gone = m_renamed;
    if (!gone && m_lock >= 0) {
        // The descriptor still reaches the partial wherever it went: no links left means removed.
        struct stat info
        {
        };
        gone = ::fstat(m_lock, &info) == 0 && info.st_nlink == 0;
    } else if (!gone) {
        gone = !itemAttributes(m_path);
    }
    if (m_noteDescriptor >= 0) {
        if (gone)
            ::unlink(nativePath(m_note).constData());
        ::close(m_noteDescriptor);
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

void PartialCopy::lock(int descriptor)
{
    m_lock = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        throw SystemError::fromErrno(
            QStringLiteral("copy %1").arg(displayText(m_path.section(u'/', -1))), error);
    }
}

int sweepPartialCopies()
{
    const QString notes = partialCopyNotesFolder();
    QList<QByteArray> names;
    int removed = 0;
    try {
        names = folderEntryNames(nativePath(notes));
    } catch (const Failure&) {
        return removed; // no notes yet
    }
    for (const QByteArray& name : std::as_const(names)) {
        const QByteArray path = nativePath(notes) + '/' + name;
        const int note = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (note < 0)
            continue;
        struct stat info
        {
        };
        // A locked note belongs to a copy in progress, in this process or another.
        if (::fstat(note, &info) == 0 && S_ISREG(info.st_mode) && ::flock(note, LOCK_EX | LOCK_NB) == 0
            && sweepNote(note, removed))
            ::unlink(path.constData());
        ::close(note);
    }
    return removed;
}
