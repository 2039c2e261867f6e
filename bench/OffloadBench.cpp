// Offloading a 1 GiB project of 8 files onto a loop-mounted ext4 image, verified and with the
// originals removed, against `cp -a` + `sync` + `sha256sum` of both sides in the same run.
#include "BenchSupport.h"
#include "offload/OffloadEngine.h"
#include "platform/Failure.h"
#include "platform/Mounts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int fileCount = 8;
constexpr qint64 fileSize = (qint64(1) << 30) / fileCount;

bool succeeds(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool makeProject(const QString& project)
{
    QDir().mkpath(project);
    for (int index = 0; index < fileCount; ++index) {
        if (!writeNoise(project + QStringLiteral("/take-%1.mov").arg(index), fileSize, 0x9E3779B97F4A7C15ull + index))
            return false;
    }
    return succeeds(QStringLiteral("sync"), {});
}

int run()
{
    if (::geteuid() != 0) {
        std::printf("OffloadBench: skipped offload-1g: loop-mounting the drive image needs root\n");
        return 0;
    }
    QTemporaryDir work(QCoreApplication::applicationDirPath() + QStringLiteral("/../offload-bench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "OffloadBench: no folder in the build folder\n");
        return 1;
    }
    const QString image = work.filePath(QStringLiteral("drive.img"));
    const QString drive = work.filePath(QStringLiteral("Drive"));
    QDir().mkpath(drive);
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(3) << 30)) {
        std::fprintf(stderr, "OffloadBench: couldn't make the drive image\n");
        return 1;
    }
    file.close();
    if (!succeeds(QStringLiteral("mkfs.ext4"), {"-q", "-F", "-L", "BenchDrive", image})
        || !succeeds(QStringLiteral("mount"), {"-o", "loop", image, drive})) {
        std::printf("OffloadBench: skipped offload-1g: couldn't loop-mount an ext4 image here\n");
        return 0;
    }
    const struct Unmount
    {
        QString point;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), point}); }
    } unmount {drive};
    QString volumeID;
    for (const Mount& mount : Mounts::current()->read()) {
        if (mount.mountPoint == drive)
            volumeID = mount.uuid.value_or(mount.mountPoint);
    }

    const QString project = work.filePath(QStringLiteral("Film"));
    if (!makeProject(project)) {
        std::fprintf(stderr, "OffloadBench: couldn't write the project\n");
        return 1;
    }
    QStringList files;
    for (const QString& name : QDir(project).entryList(QDir::Files))
        files << project + u'/' + name << drive + QStringLiteral("/Reference/Film/") + name;
    QDir().mkpath(drive + QStringLiteral("/Reference"));
    const double reference = commandMilliseconds(QStringLiteral("cp"), {"-a", project, drive + "/Reference"})
        + commandMilliseconds(QStringLiteral("sync"), {}) + commandMilliseconds(QStringLiteral("sha256sum"), files);
    QDir(drive + QStringLiteral("/Reference")).removeRecursively();
    succeeds(QStringLiteral("sync"), {});

    const OffloadRequest request {
        .projectFolder = project,
        .projectName = QStringLiteral("Film"),
        .destination = {volumeID, QStringLiteral("BenchDrive"), QStringLiteral("Projects")},
    };
    const double ours = medianMilliseconds(1, [&] { offloadProjectNow(request); });
    printBench(QStringLiteral("offload-1g"), ours, reference, QStringLiteral("ms"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    try {
        return run();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "OffloadBench: %s\n", failure.what());
        return 1;
    }
}
