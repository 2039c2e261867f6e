// Offloading onto a loop-mounted ext4 image, verified and with the originals removed, against
// `cp -a` + `sync` + `sha256sum` of both sides (+ removal) in the same run:
// - offload-1g: a project of 8 files, 1 GiB;
// - offload-20k-small: 20,000 files of 1 to 64 KB in 200 folders and 3 large ones, about 2 GB,
//   with the moves log and the note of what freeing will do written as the offload page does;
//   three rounds, each beside its own reference, the medians compared.
#include "BenchSupport.h"
#include "OwnMounts.h"
#include "model/MoveRecord.h"
#include "offload/OffloadEngine.h"
#include "offload/PendingOffloads.h"
#include "platform/Failure.h"
#include "platform/Mounts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int fileCount = 8;
constexpr qint64 fileSize = (qint64(1) << 30) / fileCount;

constexpr int smallFiles = 20000;
constexpr int smallFolders = 200;
constexpr int largeFiles = 3;
// Three of these make 1,350 MiB; 20,000 small files averaging about 32.5 KiB add some 635 MiB,
// which gives the 2 GB of the whole project.
constexpr qint64 largeSize = qint64(450) << 20;
constexpr int rounds = 3;

// Waits as long as it takes. A program that can't be started fails the wait, and one that crashed
// is caught by the exit status, since its exit code then means nothing.
bool succeeds(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double shellMilliseconds(const QString& command)
{
    return commandMilliseconds(QStringLiteral("sh"), {QStringLiteral("-c"), command});
}

bool makeLargeProject(const QString& project)
{
    QDir().mkpath(project);
    for (int index = 0; index < fileCount; ++index) {
        if (!writeNoise(project + QStringLiteral("/take-%1.mov").arg(index), fileSize, 0x9E3779B97F4A7C15ull + index))
            return false;
    }
    // What was just written goes to the disk now, so that the timed commands don't pay for writing
    // it back.
    return succeeds(QStringLiteral("sync"), {});
}

bool makeSmallProject(const QString& project)
{
    for (int folder = 0; folder < smallFolders; ++folder)
        QDir().mkpath(project + QStringLiteral("/shots-%1").arg(folder));
    // The sizes grow from a fixed start, so each round gets the same ones. The start must not be
    // zero: shifting and combining zero gives zero again, and every file would have 1,024 bytes.
    quint64 state = 0x2545F4914F6CDD1Dull;
    for (int index = 0; index < smallFiles; ++index) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The remainder runs from 0 to 64,511, so a file has 1,024 to 65,535 bytes.
        const qint64 size = 1024 + qint64(state % (63 * 1024));
        // Neighbours in the count land in different folders: number 4321 goes to shots-121, and
        // each folder ends up with 100 files.
        const QString path
            = project + QStringLiteral("/shots-%1/frame-%2.dpx").arg(index % smallFolders).arg(index);
        if (!writeNoise(path, size, state))
            return false;
    }
    for (int index = 0; index < largeFiles; ++index) {
        if (!writeNoise(project + QStringLiteral("/master-%1.mov").arg(index), largeSize, 0xC0FFEEull + index))
            return false;
    }
    return succeeds(QStringLiteral("sync"), {});
}

struct Drive
{
    QString mountPoint;
    QString volumeID;
};

std::optional<Drive> mountDrive(const QTemporaryDir& work, qint64 size)
{
    const QString image = work.filePath(QStringLiteral("drive.img"));
    const QString drive = work.filePath(QStringLiteral("Drive"));
    QDir().mkpath(drive);
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return std::nullopt;
    file.close();
    if (!succeeds(QStringLiteral("mkfs.ext4"), {"-q", "-F", "-L", "BenchDrive", image})
        || !succeeds(QStringLiteral("mount"), {"-o", "loop", image, drive}))
        return std::nullopt;
    Drive mounted {drive, {}};
    // The mounts are read only after mounting, or the new drive wouldn't be listed. One without a
    // UUID is known by its mount point instead.
    for (const Mount& mount : Mounts::current()->read()) {
        if (mount.mountPoint == drive)
            mounted.volumeID = mount.uuid.value_or(mount.mountPoint);
    }
    return mounted;
}

// Takes the drive off again however run() is left once this exists, an exception included. The
// lazy option detaches it at once even when something still has a file open there.
struct Unmount
{
    QString point;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), point}); }
};

int offloadLarge(const QTemporaryDir& work, const Drive& drive)
{
    const QString project = work.filePath(QStringLiteral("Film"));
    if (!makeLargeProject(project)) {
        std::fprintf(stderr, "OffloadBench: couldn't write the project\n");
        return 1;
    }
    QStringList files;
    for (const QString& name : QDir(project).entryList(QDir::Files))
        files << project + u'/' + name << drive.mountPoint + QStringLiteral("/Reference/Film/") + name;
    // The folder has to be there first: cp then puts the project inside it as Reference/Film,
    // where the list above expects it. Without it, Reference itself would become the copy.
    QDir().mkpath(drive.mountPoint + QStringLiteral("/Reference"));
    const double reference = commandMilliseconds(QStringLiteral("cp"), {"-a", project, drive.mountPoint + "/Reference"})
        + commandMilliseconds(QStringLiteral("sync"), {}) + commandMilliseconds(QStringLiteral("sha256sum"), files);
    // The reference copy goes, and its removal is flushed, before the offload is timed, so that
    // neither its space nor its pending writes weigh on the offload.
    QDir(drive.mountPoint + QStringLiteral("/Reference")).removeRecursively();
    succeeds(QStringLiteral("sync"), {});

    const OffloadRequest request {
        .projectFolder = project,
        .projectName = QStringLiteral("Film"),
        .destination = {drive.volumeID, QStringLiteral("BenchDrive"), QStringLiteral("Projects")},
    };
    // One run only: the offload removes the originals, so a second would find no project. For the
    // same reason the reference has to be timed before it.
    const double ours = medianMilliseconds(1, [&] { offloadProjectNow(request); });
    printBench(QStringLiteral("offload-1g"), ours, reference, QStringLiteral("ms"));
    return 0;
}

int offloadSmall(const QTemporaryDir& work, const Drive& drive)
{
    qputenv("VARNHOLT_HOME", work.filePath(QStringLiteral("home")).toUtf8());
    std::vector<double> ours;
    std::vector<double> references;
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("Shoot-%1").arg(round);
        const QString project = work.filePath(name);
        const QString copy = drive.mountPoint + QStringLiteral("/Reference/") + name;
        if (!makeSmallProject(project)) {
            std::fprintf(stderr, "OffloadBench: couldn't write the project\n");
            return 1;
        }
        QDir().mkpath(drive.mountPoint + QStringLiteral("/Reference"));
        const auto quoted = [](const QString& path) { return u'\'' + path + u'\''; };
        // The removal of the copy counts here, as the offload has originals to remove too. find
        // passes on 40,006 names, 20,003 a side, and xargs shares them among as many sha256sum
        // runs as the argument limit calls for.
        const double reference
            = commandMilliseconds(QStringLiteral("cp"), {"-a", project, drive.mountPoint + "/Reference"})
            + commandMilliseconds(QStringLiteral("sync"), {})
            + shellMilliseconds(QStringLiteral("find %1 %2 -type f -print0 | xargs -0 sha256sum >/dev/null")
                                    .arg(quoted(project), quoted(copy)))
            + commandMilliseconds(QStringLiteral("rm"), {"-rf", copy}) + commandMilliseconds(QStringLiteral("sync"), {});

        // One identifier ties together the journal entry, the pending note and the call that drops
        // the note after the offload.
        const QUuid action = QUuid::createUuid();
        const QString summary = QStringLiteral("Offloaded ") + name;
        const OffloadRequest request {
            .projectFolder = project,
            .projectName = name,
            .destination = {drive.volumeID, QStringLiteral("BenchDrive"), QStringLiteral("Projects")},
            .record =
                [&](const QList<MoveStep>& steps) {
                    writeToJournal({action, QDateTime::currentDateTimeUtc(), summary, steps});
                },
            .intend =
                [&](const FreeingPlan& plan) {
                    notePendingOffload({action, summary, QUuid::createUuid(),
                        {QStringLiteral("BenchDrive"), drive.volumeID, plan.destination,
                            QDateTime::currentDateTimeUtc()},
                        QFileInfo(journalPath()).size(), plan});
                },
        };
        const double time = medianMilliseconds(1, [&] { offloadProjectNow(request); });
        dropPendingOffload(action);
        // With the originals left behind, the offload would have done less work than the
        // reference, which removes its copy, so the times couldn't be compared and the benchmark
        // ends.
        if (QFileInfo::exists(project)) {
            std::fprintf(stderr, "OffloadBench: the project's originals are still there\n");
            return 1;
        }
        // Three offloaded copies of about 1,985 MiB would come to 5,955 of the image's 6,144 MiB
        // before ext4 takes its share, so each goes before the next round.
        QDir(drive.mountPoint + QStringLiteral("/Projects/") + name).removeRecursively();
        succeeds(QStringLiteral("sync"), {});
        std::printf("offload-20k-small round %d: ours=%.0fms ref=%.0fms ratio=%.3f\n", round + 1, time, reference,
            time / reference);
        std::fflush(stdout);
        ours.push_back(time);
        references.push_back(reference);
    }
    // The two medians are taken apart, so they may come from different rounds, and their ratio may
    // match none of the printed ones.
    printBench(QStringLiteral("offload-20k-small"), medianOf(ours), medianOf(references), QStringLiteral("ms"));
    return 0;
}

int run()
{
    const auto skipped = [](const QString& why) {
        for (const char* name : {"offload-1g", "offload-20k-small"})
            printBenchSkipped(QString::fromLatin1(name), why);
        return 0;
    };
    if (::geteuid() != 0)
        return skipped(QStringLiteral("loop-mounting the drive image needs root"));
    QTemporaryDir work(QCoreApplication::applicationDirPath() + QStringLiteral("/../offload-bench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "OffloadBench: no folder in the build folder\n");
        return 1;
    }
    const std::optional<Drive> drive = mountDrive(work, qint64(6) << 30);
    if (!drive)
        return skipped(QStringLiteral("couldn't loop-mount an ext4 image here"));
    // Declared after the work folder, so destroyed before it: the drive is unmounted before the
    // folder and everything in it is deleted.
    const Unmount unmount {drive->mountPoint};
    const QStringList only = QCoreApplication::arguments().mid(1);
    if (only.isEmpty() || only.contains(QStringLiteral("offload-1g"))) {
        if (const int failed = offloadLarge(work, *drive))
            return failed;
    }
    if (only.isEmpty() || only.contains(QStringLiteral("offload-20k-small")))
        return offloadSmall(work, *drive);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The offloads see the benchmark's own drive image, never a drive plugged into this machine.
    useOwnMounts();
    // Catching here makes the stack unwind, so the drive is unmounted and the work folder removed;
    // an uncaught exception may end the program without either.
    try {
        return run();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "OffloadBench: %s\n", failure.what());
        return 1;
    }
}
