// Hashing and moving large files: SHA-256 of 1 GiB against `openssl dgst -sha256`, and a verified
// move of 1 GiB from memory (tmpfs) to the disk against `cp` + `sync` + `sha256sum` of both files.
#include "BenchSupport.h"
#include "model/FileOperations.h"
#include "model/ItemComparison.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr qint64 fileSize = qint64(1) << 30;
constexpr int runs = 3;

// Tells whether two folders share a volume. The path must exist, as stat fills `info` only when it
// succeeds.
dev_t deviceOf(const QString& path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_dev;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

namespace {

// The 1 GiB files live in temporary folders, removed on every way out.
int run()
{
    QTemporaryDir memory(QStringLiteral("/dev/shm/varnholt-bench-XXXXXX"));
    // The system's temporary folder can itself be in memory, so the disk's side sits beside the
    // program's own folder.
    QTemporaryDir disk(QCoreApplication::applicationDirPath() + QStringLiteral("/../fileops-bench-XXXXXX"));
    if (!memory.isValid() || !disk.isValid()) {
        std::fprintf(stderr, "FileOpsBench: no folder in /dev/shm or in the build folder\n");
        return 1;
    }
    const QString original = memory.filePath(QStringLiteral("original.bin"));
    if (!writeNoise(original, fileSize)) {
        std::fprintf(stderr, "FileOpsBench: couldn't write the 1 GiB test file\n");
        return 1;
    }

    // One untimed digest keeps first-call costs out of the timed runs.
    fileDigest(original); // warm up
    const double digest = medianMilliseconds(runs, [&] { fileDigest(original); });
    std::vector<double> openssl;
    for (int round = 0; round < runs; ++round)
        openssl.push_back(commandMilliseconds(QStringLiteral("openssl"), {"dgst", "-sha256", original}));
    // One failed run drops the whole comparison, because its -1 would sort first and shift the
    // median: {-1, 900, 950} would give 900.
    if (std::find_if(openssl.begin(), openssl.end(), [](double time) { return time < 0; }) != openssl.end())
        printBenchSkipped(QStringLiteral("sha256"), QStringLiteral("openssl dgst failed"));
    else
        printBench(QStringLiteral("sha256"), digest, median(openssl), QStringLiteral("ms"));

    // Within one volume a move can be a mere rename with nothing copied, so there would be nothing
    // to compare. That counts as skipped, not failed.
    if (deviceOf(memory.path()) == deviceOf(disk.path())) {
        printBenchSkipped(QStringLiteral("move-across-volumes"),
            QStringLiteral("/dev/shm and the build folder are one volume here"));
        return 0;
    }
    const QString source = memory.filePath(QStringLiteral("source.bin"));
    const QString target = disk.filePath(QStringLiteral("target.bin"));
    std::vector<double> ours;
    std::vector<double> reference;
    for (int round = 0; round < runs; ++round) {
        // The move takes its source away, so each round needs a new copy. The sync writes out
        // pending data first, so that it doesn't weigh on the timed move.
        QFile::copy(original, source);
        commandMilliseconds(QStringLiteral("sync"), {});
        // With a single run the median is simply that run's time.
        ours.push_back(medianMilliseconds(1, [&] { moveOrCopy(source, target); }));
        QFile::remove(target);

        QFile::copy(original, source);
        commandMilliseconds(QStringLiteral("sync"), {});
        reference.push_back(commandMilliseconds(QStringLiteral("cp"), {source, target})
            + commandMilliseconds(QStringLiteral("sync"), {})
            + commandMilliseconds(QStringLiteral("sha256sum"), {source, target}));
        // cp leaves its source behind, unlike the move, and QFile::copy won't overwrite a file, so
        // without this the next round's copy would fail.
        QFile::remove(source);
        QFile::remove(target);
    }
    printBench(QStringLiteral("move-across-volumes"), median(ours), median(reference), QStringLiteral("ms"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Catching here makes the stack unwind through run(), which lets its temporary folders delete
    // themselves; an uncaught exception might end the program without that.
    try {
        return run();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "FileOpsBench: %s\n", failure.what());
        return 1;
    }
}
