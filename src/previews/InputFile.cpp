/*
 * Hands out one open descriptor's data either as a stream, through a QFile on a duplicate, or as a
 * size-limited byte array read in one call.
 */
#include "previews/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace previews {

InputFile::InputFile(const QString& path)
    : m_path(path)
    , m_descriptor(previewProtocol::openRequestFile(path))
{ }

InputFile::InputFile(QString path, previewProtocol::FileDescriptor descriptor)
    : m_path(std::move(path))
    , m_descriptor(std::move(descriptor))
{ }

std::unique_ptr<QFile> InputFile::reader() const
{
    if (!isOpen())
        return nullptr;
    const int copy = ::fcntl(m_descriptor.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    // A duplicate shares its offset with the original, so an earlier reader may have left it
    // anywhere; hence the rewind. AutoCloseHandle makes the QFile close the copy, while
    // m_descriptor stays open for later calls.
    if (::lseek(copy, 0, SEEK_SET) != 0
        || !file->open(copy, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(copy);
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> InputFile::contents(qint64 cap) const
{
    struct stat info
    {
    };
    if (!isOpen() || ::fstat(m_descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > cap)
        return std::nullopt;
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Positioned reads leave the shared offset alone, so this does not disturb a reader in
        // use.
        const ssize_t length
            = ::pread(m_descriptor.get(), bytes.data() + done, size_t(bytes.size() - done), done);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return std::nullopt;
        if (length == 0)
            break;
        done += length;
    }
    // A file that shrank after fstat ends early: 100 bytes expected and 60 read gives 60, without
    // the uninitialised tail.
    bytes.truncate(done);
    return bytes;
}

} // namespace previews
