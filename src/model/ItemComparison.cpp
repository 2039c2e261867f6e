/*
 * Decides whether two items are identical and computes SHA-256 digests of contents. The type of
 * the items picks the comparison: link text for links, entry names and then each entry in turn for
 * folders, size and then digest for regular files. The public functions turn their paths into
 * native bytes and hand them to the helpers above. An item that can't be read makes the comparison
 * throw, so an unreadable item isn't mistaken for a different one.
 */
#include "model/ItemComparison.h"

#include "model/FileItem.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QList>
#include <QSet>

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t chunkSize = 4 * 1024 * 1024;

// Paths stay bytes inside the comparison; only a message shows a name as text.
QString nameOf(const QByteArray& path)
{
    return displayText(lastPathComponent(pathFromNative(path)));
}

[[noreturn]] void fail(const char* action, const QByteArray& path)
{
    // Taken before anything else, since building the message may itself change errno.
    const int error = errno;
    throw SystemError::fromErrno(QString::fromLatin1(action).arg(nameOf(path)), error);
}

struct stat statOf(const QByteArray& path)
{
    struct stat info
    {
    };
    // Looks at a link itself rather than its target, so a link never matches the file it leads to.
    if (::lstat(path.constData(), &info) != 0)
        fail("read the attributes of %1", path);
    return info;
}

QByteArray linkText(const QByteArray& path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            fail("read the link %1", path);
        // readlink cuts a long text without saying so. A completely filled buffer may therefore
        // hold only part of it, and the link is read again with twice the room: 4096 bytes, then
        // 8192.
        if (length < buffer.size())
            return buffer.left(length);
        buffer.resize(buffer.size() * 2);
    }
}

QByteArray digestOf(const QByteArray& path)
{
    // Non-blocking, so that a named pipe can't hold the worker forever; it is refused below.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        fail("read %1", path);
    // Closes the descriptor on every way out, including the throws below.
    const struct Closer
    {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer {descriptor};
    struct stat info
    {
    };
    if (::fstat(descriptor, &info) != 0)
        fail("read %1", path);
    // Asked of the open descriptor, so the item checked is the one that is read, even if the name
    // has since passed to another.
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        throw SystemError(QStringLiteral("Couldn't read %1: it isn't a file.").arg(nameOf(path)));
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);

    Sha256 hash;
    const std::unique_ptr<char[]> buffer(new char[chunkSize]);
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer.get(), chunkSize);
        if (length < 0) {
            // A signal cut the read short before any data came, so it is simply tried again.
            if (errno == EINTR)
                continue;
            fail("read %1", path);
        }
        // Only zero means the end of the file. A read may give less than a full chunk, and just
        // that many bytes are hashed.
        if (length == 0)
            break;
        hash.add(buffer.get(), size_t(length));
    }
    return hash.finish();
}

bool filesMatchAt(const QByteArray& a, const QByteArray& b)
{
    const off_t sizeA = statOf(a).st_size;
    // Different sizes settle it without reading either file.
    if (sizeA != statOf(b).st_size)
        return false;
    return digestOf(a) == digestOf(b);
}

bool itemsMatchAt(const QByteArray& a, const QByteArray& b)
{
    const mode_t typeA = statOf(a).st_mode & S_IFMT;
    const mode_t typeB = statOf(b).st_mode & S_IFMT;
    if (typeA != typeB)
        return false;
    switch (typeA) {
    case S_IFLNK:
        return linkText(a) == linkText(b);
    case S_IFDIR: {
        const QList<QByteArray> namesA = folderEntryNames(a);
        const QList<QByteArray> namesB = folderEntryNames(b);
        // Folders list their entries in no fixed order, so the names are compared as sets.
        if (namesA.size() != namesB.size()
            || QSet<QByteArray>(namesA.begin(), namesA.end())
                != QSet<QByteArray>(namesB.begin(), namesB.end()))
            return false;
        // Both folders hold the same names here, so one list serves for both paths. The first
        // difference ends the walk.
        for (const QByteArray& name : namesA) {
            if (!itemsMatchAt(a + '/' + name, b + '/' + name))
                return false;
        }
        return true;
    }
    case S_IFREG:
        return filesMatchAt(a, b);
    default:
        return false; // sockets, devices and pipes never match, not even themselves
    }
}

} // namespace

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::add(const char* data, size_t size)
{
    EVP_DigestUpdate(m_context, data, size);
}

QByteArray Sha256::finish()
{
    // Room for the longest digest OpenSSL makes, cut below to the 32 bytes written. The context
    // takes no more data afterwards, so this is called once, after the last add().
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char*>(digest.data()), &length);
    digest.resize(length);
    return digest;
}

QByteArray fileDigest(const QString& path)
{
    return digestOf(nativePath(path));
}

QByteArray linkTextOf(const QString& path)
{
    return linkText(nativePath(path));
}

bool filesMatch(const QString& a, const QString& b)
{
    return filesMatchAt(nativePath(a), nativePath(b));
}

bool itemsMatch(const QString& a, const QString& b)
{
    return itemsMatchAt(nativePath(a), nativePath(b));
}
