#include "model/ItemComparison.h"

#include "model/FileItem.h"
#include "platform/Failure.h"

#include <QFile>
#include <QSet>

#include <openssl/evp.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t chunkSize = 4 * 1024 * 1024;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(encoded(path).constData(), &info) != 0)
        throw SystemError::fromErrno(
            QStringLiteral("read the attributes of %1").arg(lastPathComponent(path)), errno);
    return info;
}

QByteArray linkText(const QString& path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(encoded(path).constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            throw SystemError::fromErrno(
                QStringLiteral("read the link %1").arg(lastPathComponent(path)), errno);
        if (length < buffer.size())
            return buffer.left(length);
        buffer.resize(buffer.size() * 2);
    }
}

QSet<QByteArray> entryNames(const QString& path)
{
    DIR* directory = ::opendir(encoded(path).constData());
    if (!directory)
        throw SystemError::fromErrno(
            QStringLiteral("list the folder %1").arg(lastPathComponent(path)), errno);
    QSet<QByteArray> names;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.insert(name);
    }
    const int error = errno;
    ::closedir(directory);
    if (error != 0)
        throw SystemError::fromErrno(
            QStringLiteral("list the folder %1").arg(lastPathComponent(path)), error);
    return names;
}

} // namespace

QByteArray fileDigest(const QString& path)
{
    const int descriptor = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw SystemError::fromErrno(QStringLiteral("read %1").arg(lastPathComponent(path)), errno);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::unique_ptr<char[]> buffer(new char[chunkSize]);
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer.get(), chunkSize);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(descriptor);
            throw SystemError::fromErrno(QStringLiteral("read %1").arg(lastPathComponent(path)), error);
        }
        if (length == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.get(), size_t(length));
    }
    ::close(descriptor);

    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length);
    digest.resize(length);
    return digest;
}

bool filesMatch(const QString& a, const QString& b)
{
    if (statOf(a).st_size != statOf(b).st_size)
        return false;
    return fileDigest(a) == fileDigest(b);
}

bool itemsMatch(const QString& a, const QString& b)
{
    const mode_t typeA = statOf(a).st_mode & S_IFMT;
    const mode_t typeB = statOf(b).st_mode & S_IFMT;
    if (typeA != typeB)
        return false;
    switch (typeA) {
    case S_IFLNK:
        return linkText(a) == linkText(b);
    case S_IFDIR: {
        const QSet<QByteArray> namesA = entryNames(a);
        if (namesA != entryNames(b))
            return false;
        for (const QByteArray& name : namesA) {
            const QString entry = QFile::decodeName(name);
            if (!itemsMatch(a + u'/' + entry, b + u'/' + entry))
                return false;
        }
        return true;
    }
    case S_IFREG:
        return filesMatch(a, b);
    default:
        return false; // sockets, devices and pipes never match, not even themselves
    }
}
