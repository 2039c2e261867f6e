#include "offload/OffloadEngine.h"

#include "cards/CardText.h"
#include "model/FileItem.h"
#include "model/FileOpsError.h"
#include "model/ItemComparison.h"
#include "model/PartialCopies.h"
#include "offload/FolderWalk.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"
#include "platform/OpenWriters.h"
#include "platform/Trash.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

// Named, not anonymous: the build puts several files into one unit, and their helpers must not meet.
namespace offloadEngine {

OffloadEngineHooks engineHooks;

constexpr int copyWorkers = 4;
// Files smaller than this are copied in batches of each worker: written, the drive synced once
// (syncfs) for the whole batch, then each read back from the device and given its name. A batch
// holds two descriptors per file until then.
constexpr qint64 batchedFileSize = qint64(8) << 20;
constexpr int batchFiles = 32;
constexpr qint64 batchBytes = qint64(64) << 20;
// Freed originals are written to the moves log a batch at a time, one line and one sync each: the
// first alone, then twice as many each time up to this.
constexpr int freedPerLine = 256;
constexpr qint64 fatFileLimit = (qint64(1) << 32) - 1;
constexpr int namesShown = 5;
// While originals are freed, other programs are looked for among their writers again this often.
constexpr std::chrono::milliseconds writersTrusted {500};

QString inside(const QString& folder, const QString& relative)
{
    if (relative.isEmpty())
        return folder;
    return folder == QLatin1StringView("/") ? u'/' + relative : folder + u'/' + relative;
}

QString shownName(const QString& path)
{
    return displayText(lastPathComponent(path));
}

// Why an original (or an emptied folder, `isFolder`) that was checked unchanged couldn't be removed,
// by `code`: gone or refilled meanwhile is a change; anything else is the file system's own refusal
// (an immutable or read-only folder, say), said as it is. Named by `shownAs`, its place in the project.
std::shared_ptr<const Failure> removalRefused(
    const QString& path, const QString& shownAs, int code, bool isFolder)
{
    const bool changed
        = code == ENOENT || code == ENOTDIR || (isFolder && (code == ENOTEMPTY || code == EEXIST));
    if (changed)
        return std::make_shared<FileOpsError>(FileOpsError::sourceChanged(path, shownAs));
    if (isFolder)
        return SystemError::fromErrno(QStringLiteral("remove the folder ") + displayText(shownAs), code)
            .clone();
    return std::make_shared<SystemError>(
        SystemError::fromErrno(QStringLiteral("remove ") + displayText(shownAs), code).message()
            + QStringLiteral(" Remaining originals were kept on this computer."),
        code);
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Any write, rename onto, or change of attributes since moves ctime, which no program can set back.
bool unchanged(const struct stat& before, const struct stat& now)
{
    return isSameItem(before, now) && (before.st_mode & S_IFMT) == (now.st_mode & S_IFMT)
        && before.st_size == now.st_size && sameTime(before.st_mtim, now.st_mtim)
        && sameTime(before.st_ctim, now.st_ctim);
}

struct ProjectFile
{
    QString relative;
    qint64 size = 0; // 0 for a link, and for a further name of a file the drive gets as one
    // A further name of a hard-linked file: the index of its first name, whose copy this name is
    // linked to on the drive.
    std::optional<qsizetype> sameAs;
};

// A file's verified copy: the original and the copy as they were when their contents matched, and
// what the copy was verified to be.
struct VerifiedCopy
{
    QString copy;
    struct stat original {};
    struct stat copied {};
    CopyCheck check;
};

// A small file's copy written and waiting for its batch's sync.
struct StagedFile
{
    qsizetype index = 0;
    QString destination;
    struct stat original {};
    std::unique_ptr<StagedCopy> copy;
};

// The drive as the run found it mounted: the mount point and the device behind it.
struct DriveRoot
{
    QString mountPoint;
    dev_t device = 0;
    QString fileSystem;
};

QString notConnected(const OffloadDestination& destination)
{
    return destination.volumeName + QStringLiteral(" isn't connected. Plug it in to offload this project.");
}

// The drive's whole file system mounted now, and its mount point really that file system (not a
// folder left behind by an unmount, nor another file system mounted over it).
std::optional<DriveRoot> mountedDrive(const OffloadDestination& destination)
{
    const QList<Mount> table = Mounts::current()->read();
    std::optional<Mount> found;
    for (const Mount& mount : table) {
        if (mount.root == QLatin1StringView("/") && mount.uuid.value_or(mount.mountPoint) == destination.volumeID)
            found = mount;
    }
    if (!found)
        return std::nullopt;
    const std::optional<Mount> holding = Mounts::mountHolding(found->mountPoint, table);
    if (!holding || holding->mountPoint != found->mountPoint || holding->major != found->major
        || holding->minor != found->minor)
        return std::nullopt;
    const std::optional<struct stat> root = targetAttributes(found->mountPoint);
    if (!root || !S_ISDIR(root->st_mode) || root->st_dev != makedev(found->major, found->minor))
        return std::nullopt;
    // By what the device holds: an exFAT drive mounted through FUSE is "fuseblk" to the kernel.
    QString fileSystem = found->contentFileSystem();
    if (engineHooks.fileSystem)
        fileSystem = engineHooks.fileSystem(fileSystem);
    return DriveRoot {found->mountPoint, root->st_dev, fileSystem};
}

DriveRoot requireMountedDrive(const OffloadDestination& destination, const std::optional<DriveRoot>& expected = {})
{
    const std::optional<DriveRoot> drive = mountedDrive(destination);
    if (!drive || (expected && (drive->mountPoint != expected->mountPoint || drive->device != expected->device)))
        throw OffloadRefused(notConnected(destination));
    return *drive;
}

// Every name created or changed on the drive is on the device, not only in memory.
void syncDrive(const DriveRoot& drive, const OffloadDestination& destination)
{
    const QByteArray path = nativePath(drive.mountPoint);
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw SystemError::fromErrno(QStringLiteral("save the files on %1").arg(shownName(drive.mountPoint)), errno);
    struct stat info
    {
    };
    const bool same = ::fstat(descriptor, &info) == 0 && info.st_dev == drive.device;
    const int result = same ? ::syncfs(descriptor) : 0;
    const int error = errno;
    ::close(descriptor);
    if (!same)
        throw OffloadRefused(notConnected(destination));
    if (result != 0)
        throw SystemError::fromErrno(QStringLiteral("save the files on %1").arg(shownName(drive.mountPoint)), error);
}

class ProjectOffload
{
public:
    explicit ProjectOffload(const OffloadRequest& request)
        : m_request(request)
    { }

    OffloadResult run();

private:
    void report(OffloadProgress::Phase phase, qint64 copied, std::optional<QString> file = std::nullopt);
    void checkStop() const;
    void refuseBeforeCopying();
    void listProject();
    void checkDriveCanHold() const;
    void checkRoom() const;
    void makeFolder(const QString& folder) const;
    void requireOnDrive(const QString& folder, const QString& within) const;
    void copyStage();
    void copyFile(qsizetype index, std::vector<StagedFile>& batch);
    void finishBatch(std::vector<StagedFile>& batch, qsizetype& copying);
    std::shared_ptr<const Failure> copyFailure(const Failure& failure, qsizetype copying) const;
    void linkStage();
    void linkName(qsizetype index);
    VerifiedCopy linkedCopy(const VerifiedCopy& first, const QString& source, const QString& destination,
        const struct stat& original);
    VerifiedCopy relinkedCopy(const VerifiedCopy& first, const QString& source, const QString& destination,
        const struct stat& original, const struct stat& replaced);
    void acceptNewCopyAttributes(const struct stat& copy);
    bool reuseExisting(const QString& source, const QString& copy, VerifiedCopy& verified,
        std::optional<struct stat>& ownOlder) const;
    void verifyStage();
    QSet<DeviceInode> writersAmong(qsizetype from) const;
    void refuseOpenWriters();
    QStringList folderRemovalOrder() const;
    void intendFreeing() const;
    void freeOriginals();
    void acceptNewLinkCount(qsizetype freed);
    void removeFolders();
    void freed(const MoveStep& step);
    void recordFreed();
    [[noreturn]] void failFreeing(const Failure& failure);
    QSet<QString> listing() const;

    const OffloadRequest& m_request;
    QString m_project;
    QString m_target;
    DriveRoot m_drive;
    QStringList m_folders;
    QList<ProjectFile> m_files;
    qint64 m_total = 0;
    QString m_runID;
    QList<std::optional<VerifiedCopy>> m_copies;
    QList<MoveStep> m_steps;
    qint64 m_freed = 0;
    // Steps done and not yet in the moves log, and how many the next line takes.
    QList<MoveStep> m_unrecorded;
    int m_lineSize = 1;
    // Originals other programs held open for writing when last looked, and when that was.
    QSet<DeviceInode> m_writers;
    std::chrono::steady_clock::time_point m_writersSeen;

    // Shared by the copy workers.
    std::mutex m_lock;
    qint64 m_copied = 0;
    int m_conflicts = 0;
    std::atomic_bool m_abandon {false};
    std::shared_ptr<const Failure> m_failure;
};

void ProjectOffload::report(OffloadProgress::Phase phase, qint64 copied, std::optional<QString> file)
{
    if (m_request.report)
        m_request.report(OffloadProgress {phase, copied, phase == OffloadProgress::Phase::preparing ? 0 : m_total,
            std::move(file)});
}

void ProjectOffload::checkStop() const
{
    if (m_request.stop && m_request.stop->load())
        throw OffloadStopped();
}

void ProjectOffload::refuseBeforeCopying()
{
    // "Work/" names the folder Work, never the destination itself.
    m_project = cleanPath(m_request.projectFolder);
    const QString name = lastPathComponent(m_project);
    if (m_request.projectFolder.isEmpty() || m_project == QLatin1StringView("/") || name.isEmpty()
        || name == QLatin1StringView(".") || name == QLatin1StringView(".."))
        throw OffloadRefused(m_request.projectName + QStringLiteral(" has no folder of its own to offload."));
    const std::optional<struct stat> project = itemAttributes(m_project);
    if (!project)
        throw FileOpsError::missing(m_project);
    if (!S_ISDIR(project->st_mode))
        throw OffloadRefused(m_request.projectName + QStringLiteral(" isn't a folder, so it can't be offloaded."));

    m_drive = requireMountedDrive(m_request.destination);
    const QString folder = cleanPath(m_request.destination.folder);
    if (folder.startsWith(QLatin1StringView("..")) || folder.startsWith(u'/'))
        throw FileOpsError::invalidDestination(m_request.destination.folder);
    const QString destination = folder.isEmpty() || folder == QLatin1StringView(".")
        ? m_drive.mountPoint
        : inside(m_drive.mountPoint, folder);
    m_target = inside(destination, name);

    // Copying onto the project's own disk would free nothing.
    if (project->st_dev == m_drive.device)
        throw OffloadRefused(m_request.projectName + QStringLiteral(" is already on ") + m_request.destination.volumeName);
    const QString projectPlace = resolvedPath(m_project);
    const QString targetPlace = resolvedPath(m_target);
    if (isPathWithin(targetPlace, projectPlace) || isPathWithin(projectPlace, targetPlace))
        throw FileOpsError::invalidDestination(m_target);
}

// Names of one hard-linked file stay one file on the drive, except where the drive can't link (FAT):
// there each name is a file of its own and counts its whole size.
void ProjectOffload::listProject()
{
    const bool keepLinks = !isFatFileSystem(m_drive.fileSystem);
    QHash<QPair<dev_t, ino_t>, qsizetype> firstNames;
    walkFolder(m_project, [&](const QString& relative, const struct stat& item) {
        if (S_ISDIR(item.st_mode)) {
            m_folders.append(relative);
            return true;
        }
        ProjectFile file {relative, S_ISLNK(item.st_mode) ? 0 : qint64(item.st_size), std::nullopt};
        if (keepLinks && S_ISREG(item.st_mode) && item.st_nlink > 1) {
            const QPair<dev_t, ino_t> identity {item.st_dev, item.st_ino};
            if (const auto first = firstNames.constFind(identity); first != firstNames.cend()) {
                file.sameAs = *first;
                file.size = 0;
            } else {
                firstNames.insert(identity, m_files.size());
            }
        }
        m_files.append(file);
        m_total += file.size;
        return false;
    });
}

QSet<QString> ProjectOffload::listing() const
{
    QSet<QString> entries;
    walkFolder(m_project, [&](const QString& relative, const struct stat&) {
        entries.insert(relative);
        return true;
    });
    return entries;
}

void ProjectOffload::checkDriveCanHold() const
{
    if (!isFatFileSystem(m_drive.fileSystem))
        return;
    QStringList problems;
    int count = 0;
    const auto check = [&](const QString& shown, const QString& name, const struct stat& item) {
        if (const auto problem = fatProblem(name, item, m_drive.fileSystem)) {
            if (++count <= namesShown)
                problems.append(displayText(shown) + QStringLiteral(" (") + *problem + u')');
        }
    };
    // The project's own folder gets its name on the drive too.
    if (const std::optional<struct stat> project = itemAttributes(m_project))
        check(lastPathComponent(m_project), lastPathComponent(m_project), *project);
    walkFolder(m_project, [&](const QString& relative, const struct stat& item) {
        check(relative, lastPathComponent(relative), item);
        return true;
    });
    if (count == 0)
        return;
    QString list = problems.join(QStringLiteral(", "));
    if (count > namesShown)
        list += QStringLiteral(" and %1 more").arg(count - namesShown);
    throw OffloadRefused(m_request.destination.volumeName + QStringLiteral(" can’t store these items of ")
        + m_request.projectName + QStringLiteral(": ") + list + u'.');
}

// Counts what still has to be written: a file whose copy is there already (same size) adds nothing.
void ProjectOffload::checkRoom() const
{
    qint64 needed = 0;
    for (const ProjectFile& file : m_files) {
        const std::optional<struct stat> existing = itemAttributes(inside(m_target, file.relative));
        if (!existing || qint64(existing->st_size) != file.size)
            needed += file.size;
    }
    struct statvfs room
    {
    };
    if (::statvfs(nativePath(m_drive.mountPoint).constData(), &room) != 0)
        return;
    const qint64 available = qint64(room.f_bavail) * qint64(room.f_frsize);
    if (needed > available)
        throw OffloadRefused(m_request.destination.volumeName + QStringLiteral(" has only ")
            + cardText::byteCount(available) + QStringLiteral(" free, and ") + m_request.projectName
            + QStringLiteral(" needs ") + cardText::byteCount(needed) + u'.');
}

// A folder of the copy, and every folder on the way to it, must be a folder on the drive below
// `within`: never one reached through a link leading elsewhere, never one on the disk under an
// empty mount point.
void ProjectOffload::requireOnDrive(const QString& folder, const QString& within) const
{
    const std::optional<struct stat> info = targetAttributes(folder);
    if (!info || !S_ISDIR(info->st_mode) || info->st_dev != m_drive.device
        || !isPathWithin(resolvedPath(folder), resolvedPath(within)))
        throw FileOpsError::invalidDestination(folder);
}

// Made one level at a time from the drive's root, each level checked before the next is made in it.
void ProjectOffload::makeFolder(const QString& folder) const
{
    const QString root = m_drive.mountPoint;
    if (!isPathWithin(folder, root))
        throw FileOpsError::invalidDestination(folder);
    const QString relative = folder == root ? QString() : folder.mid(root == QLatin1StringView("/") ? 1 : root.size() + 1);
    QString current = root;
    requireOnDrive(current, root);
    for (const QString& piece : relative.split(u'/', Qt::SkipEmptyParts)) {
        current = inside(current, piece);
        if (::mkdir(nativePath(current).constData(), 0777) != 0 && errno != EEXIST)
            throw SystemError::fromErrno(QStringLiteral("create the folder %1").arg(shownName(current)), errno);
        requireOnDrive(current, isPathWithin(current, m_target) ? m_target : root);
    }
}

// An item at a file's place that an earlier offload made there and marked, and that nobody changed
// since (it still holds what its mark says), may be replaced by a newer copy; none for any other.
std::optional<struct stat> olderOwnCopy(
    const QString& copy, const struct stat& existing, const std::optional<CopyCheck>& contents)
{
    const std::optional<CopyCheck> mark = ownCopyMark(copy);
    if (!mark || mark->size != qint64(existing.st_size))
        return std::nullopt;
    const std::optional<CopyCheck> now = contents ? contents : checkOf(copy);
    const std::optional<struct stat> after = itemAttributes(copy);
    if (now != mark || !after || !unchanged(existing, *after))
        return std::nullopt;
    return existing;
}

bool ProjectOffload::reuseExisting(const QString& source, const QString& copy, VerifiedCopy& verified,
    std::optional<struct stat>& ownOlder) const
{
    ownOlder.reset();
    const std::optional<struct stat> original = itemAttributes(source);
    const std::optional<struct stat> existing = itemAttributes(copy);
    if (!original)
        throw FileOpsError::sourceChanged(source);
    if (!existing)
        return false;
    // Names of one file on the drive come back as names of one file: a file with a single name here
    // never takes a copy that has others there.
    if ((original->st_mode & S_IFMT) != (existing->st_mode & S_IFMT)
        || (S_ISREG(existing->st_mode) && existing->st_nlink > 1 && original->st_nlink == 1)
        || (S_ISREG(existing->st_mode) && existing->st_size != original->st_size)) {
        ownOlder = olderOwnCopy(copy, *existing, std::nullopt);
        return false;
    }
    if (S_ISREG(existing->st_mode)) {
        // A copy another program made a moment ago may still be only in memory: put it on the
        // device and read it back from there.
        const int descriptor = ::open(nativePath(copy).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            throw SystemError::fromErrno(QStringLiteral("read %1").arg(shownName(copy)), errno);
        const int synced = ::fsync(descriptor);
        const int error = errno;
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
        ::close(descriptor);
        if (synced != 0)
            throw SystemError::fromErrno(QStringLiteral("read %1").arg(shownName(copy)), error);
        syncFolder(parentFolder(copy));
    }
    const std::optional<CopyCheck> wanted = checkOf(source);
    const std::optional<CopyCheck> found = checkOf(copy);
    if (!wanted || wanted != found) {
        ownOlder = olderOwnCopy(copy, *existing, found);
        return false;
    }
    const std::optional<struct stat> originalAfter = itemAttributes(source);
    const std::optional<struct stat> existingAfter = itemAttributes(copy);
    if (!originalAfter || !unchanged(*original, *originalAfter))
        throw FileOpsError::sourceChanged(source);
    if (!existingAfter || !unchanged(*existing, *existingAfter))
        return false;
    verified = {copy, *original, *existing, *wanted};
    return true;
}

void ProjectOffload::copyFile(qsizetype index, std::vector<StagedFile>& batch)
{
    const ProjectFile& file = m_files[index];
    checkStop();
    const QString source = inside(m_project, file.relative);
    QString destination = inside(m_target, file.relative);
    requireOnDrive(parentFolder(destination), m_target);
    {
        const std::lock_guard guard(m_lock);
        report(OffloadProgress::Phase::copying, m_copied, lastPathComponent(source));
    }
    VerifiedCopy verified;
    std::optional<struct stat> ownOlder;
    if (itemExists(destination)) {
        if (reuseExisting(source, destination, verified, ownOlder)) {
            m_copies[index] = verified;
            const std::lock_guard guard(m_lock);
            m_copied += file.size;
            return;
        }
        if (!ownOlder) {
            destination = inside(m_target, QStringLiteral("_conflicts/") + m_runID + u'/' + file.relative);
            makeFolder(parentFolder(destination));
            const std::lock_guard guard(m_lock);
            ++m_conflicts;
        }
    }
    const std::optional<struct stat> original = itemAttributes(source);
    if (!original)
        throw FileOpsError::sourceChanged(source);
    const CopyOptions options {
        .whileCopying =
            [this] {
                if (m_abandon.load())
                    throw OffloadStopped();
                checkStop();
            },
        .markAsOwn = true,
        .replacing = ownOlder,
    };
    if (S_ISREG(original->st_mode) && original->st_size < batchedFileSize) {
        batch.push_back({index, destination, *original, std::make_unique<StagedCopy>(source, destination, options)});
        return;
    }
    const std::optional<CopyCheck> made = copyVerified(source, destination, options);
    const std::optional<struct stat> copied = itemAttributes(destination);
    if (!copied || !made)
        throw FileOpsError::verificationFailed(source);
    m_copies[index] = VerifiedCopy {destination, *original, *copied, *made};
    const std::lock_guard guard(m_lock);
    m_copied += file.size;
}

// The batch's copies put on the device with one sync of the drive, then each read back from there,
// compared, and given its name.
void ProjectOffload::finishBatch(std::vector<StagedFile>& batch, qsizetype& copying)
{
    if (batch.empty())
        return;
    copying = batch.front().index;
    syncDrive(m_drive, m_request.destination);
    qint64 bytes = 0;
    for (StagedFile& staged : batch) {
        copying = staged.index;
        const CopyCheck made = staged.copy->finish();
        const std::optional<struct stat> copied = itemAttributes(staged.destination);
        if (!copied)
            throw FileOpsError::verificationFailed(inside(m_project, m_files[staged.index].relative));
        m_copies[staged.index] = VerifiedCopy {staged.destination, staged.original, *copied, made};
        bytes += m_files[staged.index].size;
    }
    batch.clear();
    const std::lock_guard guard(m_lock);
    m_copied += bytes;
}

void ProjectOffload::copyStage()
{
    m_copies.fill(std::nullopt, m_files.size());
    std::atomic<qsizetype> next {0};
    const auto work = [&] {
        // Dropped unfinished when the run stops or fails: the partials go with it.
        std::vector<StagedFile> batch;
        qsizetype copying = -1;
        try {
            for (;;) {
                if (m_abandon.load())
                    return;
                const qsizetype index = next++;
                if (index >= m_files.size())
                    break;
                if (m_files[index].sameAs)
                    continue; // linked once its first name is copied
                copying = index;
                copyFile(index, batch);
                qint64 staged = 0;
                for (const StagedFile& file : batch)
                    staged += m_files[file.index].size;
                if (qsizetype(batch.size()) >= batchFiles || staged >= batchBytes)
                    finishBatch(batch, copying);
            }
            finishBatch(batch, copying);
        } catch (const Failure& failure) {
            std::shared_ptr<const Failure> reported = copyFailure(failure, copying);
            const std::lock_guard guard(m_lock);
            if (!m_failure)
                m_failure = std::move(reported);
            m_abandon = true;
        }
    };
    const int helpers = int(std::min<qsizetype>(copyWorkers, m_files.size())) - 1;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    if (m_failure)
        m_failure->raise();
}

// What a copy that failed says: when the drive went away meanwhile, that it did, with the file it
// was copying, not what the system made of the vanished folder (no such file, an I/O error).
std::shared_ptr<const Failure> ProjectOffload::copyFailure(const Failure& failure, qsizetype copying) const
{
    const bool stopped = dynamic_cast<const OffloadStopped*>(&failure) != nullptr;
    if (stopped || copying < 0)
        return failure.clone();
    const std::optional<DriveRoot> drive = mountedDrive(m_request.destination);
    if (drive && drive->mountPoint == m_drive.mountPoint && drive->device == m_drive.device)
        return failure.clone();
    return FileOpsError::driveLost(m_request.destination.volumeName, m_files[copying].relative).clone();
}

// The further names of hard-linked files, each linked on the drive to its first name's verified copy.
void ProjectOffload::linkStage()
{
    for (qsizetype index = 0; index < m_files.size(); ++index) {
        if (!m_files[index].sameAs)
            continue;
        try {
            linkName(index);
        } catch (const Failure& failure) {
            copyFailure(failure, index)->raise();
        }
    }
}

void ProjectOffload::linkName(qsizetype index)
{
    const ProjectFile& file = m_files[index];
    const VerifiedCopy first = *m_copies[*file.sameAs];
    checkStop();
    const QString source = inside(m_project, file.relative);
    QString destination = inside(m_target, file.relative);
    requireOnDrive(parentFolder(destination), m_target);
    report(OffloadProgress::Phase::copying, m_copied, lastPathComponent(source));
    // Still a name of the very file copied under its first name, unchanged since.
    const std::optional<struct stat> original = itemAttributes(source);
    if (!original || !unchanged(first.original, *original))
        throw FileOpsError::sourceChanged(source);
    if (const std::optional<struct stat> existing = itemAttributes(destination)) {
        // Linked by an earlier run that was stopped.
        if (isSameItem(*existing, first.copied)) {
            m_copies[index] = VerifiedCopy {destination, *original, *existing, first.check};
            return;
        }
        VerifiedCopy verified;
        std::optional<struct stat> ownOlder;
        if (reuseExisting(source, destination, verified, ownOlder)) {
            m_copies[index] = verified;
            return;
        }
        if (ownOlder) {
            m_copies[index] = relinkedCopy(first, source, destination, *original, *ownOlder);
            return;
        }
        destination = inside(m_target, QStringLiteral("_conflicts/") + m_runID + u'/' + file.relative);
        makeFolder(parentFolder(destination));
        ++m_conflicts;
    }
    m_copies[index] = linkedCopy(first, source, destination, *original);
}

// An older copy of ours at a further name gives way to the first name's new copy: linked beside it
// under a partial name, then the two swap, so the name always holds one of them.
VerifiedCopy ProjectOffload::relinkedCopy(const VerifiedCopy& first, const QString& source,
    const QString& destination, const struct stat& original, const struct stat& replaced)
{
    PartialCopy beside(parentFolder(destination));
    const VerifiedCopy linked = linkedCopy(first, source, beside.path(), original);
    try {
        // Locked like any partial copy, so that no sweep takes it meanwhile.
        const int descriptor
            = ::open(nativePath(beside.path()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            throw SystemError::fromErrno(QStringLiteral("copy %1").arg(shownName(source)), errno);
        beside.lock(descriptor);
        ::close(descriptor);
        const std::optional<struct stat> now = itemAttributes(destination);
        if (!now || !unchanged(replaced, *now))
            throw FileOpsError::conflict(destination);
        int error = exchangeItems(beside.path(), destination);
        if (error == EINVAL || error == ENOTSUP) {
            // No swap here: the older copy goes first. The original stays on this computer until
            // the new name is verified, so nothing is lost if the run ends in between.
            removeItem(destination, true);
            error = renameWithoutReplacing(beside.path(), destination);
        } else if (error == 0) {
            removeItem(beside.path(), true);
        }
        if (error != 0)
            throw SystemError::fromErrno(QStringLiteral("copy %1").arg(shownName(source)), error);
        beside.renamed();
        syncFolder(parentFolder(destination));
    } catch (...) {
        if (itemExists(beside.path()))
            ::unlink(nativePath(beside.path()).constData());
        throw;
    }
    const std::optional<struct stat> placed = itemAttributes(destination);
    if (!placed || !isSameItem(*placed, linked.copied))
        throw FileOpsError::verificationFailed(source);
    acceptNewCopyAttributes(*placed);
    return VerifiedCopy {destination, linked.original, *placed, linked.check};
}

VerifiedCopy ProjectOffload::linkedCopy(
    const VerifiedCopy& first, const QString& source, const QString& destination, const struct stat& original)
{
    const std::optional<struct stat> before = itemAttributes(first.copy);
    if (!before || !unchanged(first.copied, *before))
        throw FileOpsError::verificationFailed(source);
    if (::link(nativePath(first.copy).constData(), nativePath(destination).constData()) != 0) {
        const int error = errno;
        if (error != EPERM && error != EOPNOTSUPP && error != EMLINK)
            throw SystemError::fromErrno(QStringLiteral("copy %1").arg(shownName(source)), error);
        // A file system that can't link here, or not once more: a copy of its own.
        const std::optional<CopyCheck> made
            = copyVerified(source, destination, {.whileCopying = [this] { checkStop(); }, .markAsOwn = true});
        const std::optional<struct stat> copied = itemAttributes(destination);
        if (!copied || !made)
            throw FileOpsError::verificationFailed(source);
        return VerifiedCopy {destination, original, *copied, *made};
    }
    const std::optional<struct stat> linked = itemAttributes(destination);
    if (!linked || !isSameItem(*linked, *before) || linked->st_size != before->st_size
        || !sameTime(linked->st_mtim, before->st_mtim))
        throw FileOpsError::verificationFailed(source);
    acceptNewCopyAttributes(*linked);
    return VerifiedCopy {destination, original, *linked, first.check};
}

// A new name of a copy changed the file's link count and change time, and nothing else: every name
// of it copied so far takes the new attributes.
void ProjectOffload::acceptNewCopyAttributes(const struct stat& copy)
{
    for (std::optional<VerifiedCopy>& each : m_copies) {
        if (each && isSameItem(each->copied, copy))
            each->copied = copy;
    }
}

void ProjectOffload::verifyStage()
{
    report(OffloadProgress::Phase::cleaningUp, m_copied);
    checkStop();
    if (engineHooks.afterCopying)
        engineHooks.afterCopying();
    QSet<QString> first(m_folders.cbegin(), m_folders.cend());
    for (const ProjectFile& file : std::as_const(m_files))
        first.insert(file.relative);
    if (listing() != first)
        throw FileOpsError::sourceChanged(m_project);

    requireMountedDrive(m_request.destination, m_drive);
    syncDrive(m_drive, m_request.destination);
    // Copies that are one file on the drive must stand for one file here (see reuseExisting).
    QHash<QPair<dev_t, ino_t>, QPair<dev_t, ino_t>> originalOfCopy;
    for (qsizetype index = 0; index < m_files.size(); ++index) {
        const std::optional<VerifiedCopy>& verified = m_copies[index];
        if (!verified || !S_ISREG(verified->copied.st_mode))
            continue;
        const QPair<dev_t, ino_t> original {verified->original.st_dev, verified->original.st_ino};
        const auto known = originalOfCopy.constFind({verified->copied.st_dev, verified->copied.st_ino});
        if (known == originalOfCopy.cend())
            originalOfCopy.insert({verified->copied.st_dev, verified->copied.st_ino}, original);
        else if (*known != original)
            throw FileOpsError::verificationFailed(inside(m_project, m_files[index].relative));
    }
    for (qsizetype index = 0; index < m_files.size(); ++index) {
        const QString& relative = m_files[index].relative;
        const QString source = inside(m_project, relative);
        const std::optional<VerifiedCopy>& verified = m_copies[index];
        if (!verified)
            throw FileOpsError::sourceChanged(source, relative);
        const std::optional<struct stat> copy = itemAttributes(verified->copy);
        if (!copy || copy->st_dev != m_drive.device || !unchanged(verified->copied, *copy)) {
            requireMountedDrive(m_request.destination, m_drive);
            throw FileOpsError::sourceChanged(source, relative);
        }
        const std::optional<struct stat> original = itemAttributes(source);
        if (!original || !unchanged(verified->original, *original))
            throw FileOpsError::sourceChanged(source, relative);
    }
    checkStop();
}

// The originals from `from` on that another program holds open for writing.
QSet<DeviceInode> ProjectOffload::writersAmong(qsizetype from) const
{
    QSet<DeviceInode> files;
    for (qsizetype index = from; index < m_files.size(); ++index) {
        const struct stat& original = m_copies[index]->original;
        if (S_ISREG(original.st_mode))
            files.insert({quint64(original.st_dev), quint64(original.st_ino)});
    }
    return filesOpenForWriting(files);
}

// A file still open for writing would lose whatever its writer writes after it is freed, though
// nothing about it has changed yet.
void ProjectOffload::refuseOpenWriters()
{
    const QSet<DeviceInode> writing = writersAmong(0);
    m_writersSeen = std::chrono::steady_clock::now();
    if (writing.isEmpty())
        return;
    QStringList names;
    for (qsizetype index = 0; index < m_files.size(); ++index) {
        const struct stat& original = m_copies[index]->original;
        if (writing.contains({quint64(original.st_dev), quint64(original.st_ino)}))
            names.append(displayText(m_files[index].relative));
    }
    throw OpenForWriting(names);
}

// Deepest first, the project's own folder last, so that no folder is removed before those inside it.
QStringList ProjectOffload::folderRemovalOrder() const
{
    QStringList order = m_folders;
    std::stable_sort(
        order.begin(), order.end(), [](const QString& a, const QString& b) { return isDeeperPath(a, b); });
    QStringList places;
    for (const QString& folder : std::as_const(order))
        places.append(inside(m_project, folder));
    places.append(m_project);
    return places;
}

void ProjectOffload::intendFreeing() const
{
    if (!m_request.intend)
        return;
    FreeingPlan plan {m_target, m_request.originals, {}};
    for (qsizetype index = 0; index < m_files.size(); ++index) {
        const VerifiedCopy& verified = *m_copies[index];
        plan.steps.append(
            {MoveStep::offloaded(inside(m_project, m_files[index].relative), verified.copy, verified.check),
                quint64(verified.original.st_dev), quint64(verified.original.st_ino)});
    }
    if (!m_request.keepSkeleton) {
        for (const QString& folder : folderRemovalOrder())
            plan.steps.append({MoveStep::removedDirectory(folder), 0, 0});
    }
    m_request.intend(plan);
}

void ProjectOffload::freeOriginals()
{
    // The drive is checked once more here: freeing is the one step that can lose files.
    try {
        requireMountedDrive(m_request.destination, m_drive);
    } catch (const Failure& failure) {
        throw FileOperationFailure(failure.clone(), {});
    }
    for (qsizetype index = 0; index < m_files.size(); ++index) {
        const QString& relative = m_files[index].relative;
        const QString source = inside(m_project, relative);
        const VerifiedCopy& verified = *m_copies[index];
        report(OffloadProgress::Phase::cleaningUp, m_copied, lastPathComponent(source));
        try {
            if (engineHooks.beforeFreeing)
                engineHooks.beforeFreeing(source);
            // Writers are looked for again now and then, for all the files still to go at once.
            if (std::chrono::steady_clock::now() - m_writersSeen
                >= engineHooks.writersTrusted.value_or(writersTrusted)) {
                m_writers = writersAmong(index);
                m_writersSeen = std::chrono::steady_clock::now();
            }
            if (m_writers.contains({quint64(verified.original.st_dev), quint64(verified.original.st_ino)}))
                throw OpenForWriting({displayText(relative)});
            const std::optional<struct stat> copy = itemAttributes(verified.copy);
            if (!copy || copy->st_dev != m_drive.device || !unchanged(verified.copied, *copy)) {
                requireMountedDrive(m_request.destination, m_drive);
                throw FileOpsError::sourceChanged(source, relative);
            }
            const std::optional<struct stat> original = itemAttributes(source);
            if (!original || !unchanged(verified.original, *original))
                throw FileOpsError::sourceChanged(source, relative);
            MoveStep step;
            if (m_request.originals == OriginalsPolicy::trash) {
                step = MoveStep::trashed(source, moveItemToTrash(source));
            } else {
                if (::unlink(nativePath(source).constData()) != 0)
                    removalRefused(source, relative, errno, false)->raise();
                step = MoveStep::offloaded(source, verified.copy, verified.check);
                m_freed += m_files[index].size;
            }
            freed(step);
            if (verified.original.st_nlink > 1)
                acceptNewLinkCount(index);
        } catch (const Failure& failure) {
            failFreeing(failure);
        }
    }
}

// Freeing stops at `failure`: what was freed goes into the moves log first, and the failure comes
// with every step done (the log's own failure when it can't take them).
void ProjectOffload::failFreeing(const Failure& failure)
{
    try {
        recordFreed();
    } catch (const Failure& unrecorded) {
        throw FileOperationFailure(unrecorded.clone(), m_steps);
    }
    if (const auto* partway = dynamic_cast<const FileOperationFailure*>(&failure))
        throw *partway;
    throw FileOperationFailure(failure.clone(), m_steps);
}

// An original or emptied folder is gone. Its step is kept at once, so that a failure from here on
// comes back with it, and goes into the moves log with the others of its batch.
void ProjectOffload::freed(const MoveStep& step)
{
    if (engineHooks.afterFreeing)
        engineHooks.afterFreeing(step.first);
    m_steps.append(step);
    m_unrecorded.append(step);
    if (m_unrecorded.size() >= m_lineSize)
        recordFreed();
}

// The steps not yet in the moves log go there in one line. A failing log stops the run; a run
// killed before the line is written leaves the note of what freeing would do (see `intend`), from
// which the next start logs them.
void ProjectOffload::recordFreed()
{
    if (m_unrecorded.isEmpty())
        return;
    const QList<MoveStep> steps = std::exchange(m_unrecorded, {});
    m_lineSize = std::min(m_lineSize * 2, freedPerLine);
    if (m_request.record)
        m_request.record(steps);
}

// Freeing one name of a file with several (unlinked, or renamed into the Trash) changes the change
// time of the names still to come: their new attributes are accepted when their size, modification
// time and identity stayed.
void ProjectOffload::acceptNewLinkCount(qsizetype freed)
{
    const struct stat& gone = m_copies[freed]->original;
    for (qsizetype index = freed + 1; index < m_files.size(); ++index) {
        VerifiedCopy& later = *m_copies[index];
        if (!isSameItem(later.original, gone))
            continue;
        const std::optional<struct stat> now = itemAttributes(inside(m_project, m_files[index].relative));
        if (now && isSameItem(*now, later.original) && now->st_size == later.original.st_size
            && sameTime(now->st_mtim, later.original.st_mtim) && now->st_nlink <= later.original.st_nlink)
            later.original = *now;
    }
}

void ProjectOffload::removeFolders()
{
    if (m_request.keepSkeleton) {
        QSet<QString> remaining;
        try {
            recordFreed();
            remaining = listing();
        } catch (const Failure& failure) {
            failFreeing(failure);
        }
        if (remaining != QSet<QString>(m_folders.cbegin(), m_folders.cend()))
            throw FileOperationFailure(std::make_shared<FileOpsError>(FileOpsError::sourceChanged(m_project)), m_steps);
        return;
    }
    try {
        for (const QString& folder : folderRemovalOrder()) {
            if (::rmdir(nativePath(folder).constData()) != 0) {
                const int code = errno;
                const QString shownAs
                    = folder == m_project ? lastPathComponent(m_project) : folder.mid(m_project.size() + 1);
                removalRefused(folder, shownAs, code, true)->raise();
            }
            freed(MoveStep::removedDirectory(folder));
        }
        recordFreed();
    } catch (const Failure& failure) {
        failFreeing(failure);
    }
}

OffloadResult ProjectOffload::run()
{
    report(OffloadProgress::Phase::preparing, 0);
    refuseBeforeCopying();
    listProject();
    checkDriveCanHold();
    checkRoom();
    m_runID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    makeFolder(m_target);
    for (const QString& folder : std::as_const(m_folders))
        makeFolder(inside(m_target, folder));
    copyStage();
    linkStage();
    verifyStage();
    refuseOpenWriters();
    intendFreeing();
    freeOriginals();
    removeFolders();
    report(OffloadProgress::Phase::done, m_copied);
    return OffloadResult {int(m_files.size()), m_total, m_conflicts, m_target, m_steps, m_freed};
}

} // namespace offloadEngine

using namespace offloadEngine;

QString OpenForWriting::message() const
{
    return listedNames(m_names)
        + (m_names.size() == 1 ? QStringLiteral(" is still open for writing in another program.")
                               : QStringLiteral(" are still open for writing in other programs."))
        + QStringLiteral(" Remaining originals were kept on this computer.");
}

QString OffloadStopped::message() const
{
    return QStringLiteral("Stopped. Nothing was removed from this computer, and files already on the drive are "
                          "skipped next time.");
}

OffloadResult offloadProjectNow(const OffloadRequest& request)
{
    ProjectOffload offload(request);
    return offload.run();
}

QCoro::Task<OffloadResult> offloadProject(OffloadRequest request)
{
    const auto work = [request] { return offloadProjectNow(request); };
    co_return co_await inBackground(work);
}

bool isDeeperPath(const QString& a, const QString& b)
{
    return a.split(u'/', Qt::SkipEmptyParts).size() > b.split(u'/', Qt::SkipEmptyParts).size();
}

bool isFatFileSystem(const QString& fileSystem)
{
    static const QSet<QString> fat {QStringLiteral("vfat"), QStringLiteral("msdos"), QStringLiteral("fat"),
        QStringLiteral("exfat"), QStringLiteral("umsdos")};
    return fat.contains(fileSystem);
}

std::optional<QString> fatProblem(const QString& name, const struct stat& attributes, const QString& fileSystem)
{
    if (S_ISLNK(attributes.st_mode))
        return QStringLiteral("a symbolic link");
    // exFAT holds files of any size; FAT32 stops one byte short of 4 GiB.
    if (S_ISREG(attributes.st_mode) && fileSystem != QLatin1StringView("exfat") && attributes.st_size > fatFileLimit)
        return QStringLiteral("larger than 4 GB");
    static const QString forbidden = QStringLiteral(":*?\"<>|\\");
    const bool badCharacter = std::any_of(name.cbegin(), name.cend(),
        [](QChar c) { return forbidden.contains(c) || c.unicode() < 0x20; });
    // Names there are stored as Unicode: bytes that are not UTF-8 have no form on the drive.
    if (badCharacter || name.endsWith(u'.') || name.endsWith(u' ') || hasForeignBytes(name))
        return QStringLiteral("a name it can’t hold");
    return std::nullopt;
}

void setOffloadEngineHooks(OffloadEngineHooks hooks)
{
    engineHooks = std::move(hooks);
}
