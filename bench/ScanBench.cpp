// Scanning runs on every change of a source folder. The fast pass over a 20,000-file folder is
// compared with a plain `find` listing of the same folder, which reads the same metadata; the
// content pass over a folder with 200 copies is compared with hashing those pairs with OpenSSL.
#include "BenchSupport.h"
#include "engine/SourceScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

void makeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("couldn't write %s", qPrintable(path));
}

void setOrigin(const QString& path, const QByteArray& address)
{
    ::setxattr(QFile::encodeName(path).constData(), "user.xdg.origin.url", address.constData(),
        size_t(address.size()), 0);
}

// A Downloads-like mix of names: documents, screenshots, camera shots, archives, music, folders,
// one in ten files with a recorded origin.
void fillLargeFolder(const QString& folder, int count)
{
    const char* patterns[] = {"Invoice %1.pdf", "Screenshot 2024-05-01 at 10.%1.png", "IMG_%1.JPG",
        "setup-%1.tar.gz", "track %1.mp3", "notes_%1.txt", "poster_%1.psd", "data %1.csv"};
    for (int index = 0; index < count; ++index) {
        const QString name = QString::fromLatin1(patterns[index % 8]).arg(index, 5, 10, QLatin1Char('0'));
        const QString path = folder + u'/' + name;
        if (index % 100 == 99) {
            QDir().mkdir(path + QStringLiteral(" folder"));
            continue;
        }
        makeFile(path, QByteArray(index % 7, 'x'));
        if (index % 10 == 0)
            setOrigin(path,
                QByteArrayLiteral("https://www.example%1.com/files/download?id=1")
                    .replace("%1", QByteArray::number(index % 13)));
    }
}

void bumpModificationTimes(const QStringList& paths, long seconds)
{
    for (const QString& path : paths) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);

    QTemporaryDir large;
    fillLargeFolder(large.path(), 20000);
    ::sync(); // neither measurement should meet the write-back of the new files
    const auto fastPass = [&] { SourceScanner::scan(large.path(), true, Batching::sitting, false); };
    fastPass();
    const double scanTime = medianMilliseconds(9, fastPass);
    QList<double> findTimes;
    for (int run = 0; run < 9; ++run)
        findTimes.append(commandMilliseconds(QStringLiteral("find"),
            {large.path(), QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-printf"),
                QStringLiteral("%s %T@ %f\\n")}));
    std::sort(findTimes.begin(), findTimes.end());
    printBench(QStringLiteral("scan-20k"), scanTime, findTimes[findTimes.size() / 2], QStringLiteral("ms"));
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL")) {
        const QList<FolderEntry> entries = listFolder(large.path());
        QList<FileItem> items = SourceScanner::cards(entries, false, Batching::off, false).items;
        std::printf("listing %.3fms\n", medianMilliseconds(9, [&] { listFolder(large.path()); }));
        std::printf("cards without stages %.3fms\n", medianMilliseconds(9, [&] {
            QList<FileItem> plain = SourceScanner::cards(entries, false, Batching::off, false).items;
        }));
        std::printf("cards with stages %.3fms\n", medianMilliseconds(9, [&] {
            QList<FileItem> all = SourceScanner::cards(entries, true, Batching::sitting, false).items;
        }));
        std::printf("duplicates %.3fms\n", medianMilliseconds(9, [&] {
            QList<FileItem> copy = items;
            SourceScanner::markDuplicates(copy, false);
        }));
        std::printf("grouping %.3fms\n", medianMilliseconds(9, [&] { SourceScanner::groupRelated(items); }));
        std::printf("batching %.3fms\n",
            medianMilliseconds(9, [&] { SourceScanner::batch(items, Batching::sitting); }));
    }

    // 1,800 distinct files and 200 copies of 200 of them, a mix of sizes up to 4 MiB.
    QTemporaryDir dupes;
    QStringList pairs;
    for (int index = 0; index < 1800; ++index) {
        const QByteArray contents(index < 200 ? (index % 8 + 1) * 256 * 1024 : 4096, char('a' + index % 26));
        const QString original = dupes.path() + QStringLiteral("/Report %1.pdf").arg(index);
        makeFile(original, contents);
        if (index < 200) {
            const QString copy = dupes.path() + QStringLiteral("/Report %1 (1).pdf").arg(index);
            makeFile(copy, contents);
            pairs << copy << original;
        }
    }
    long stamp = 1700000000;
    // Each run sees new modification times, so no verdict of an earlier run is reused.
    const auto contentPass = [&] {
        bumpModificationTimes(pairs, ++stamp);
        SourceScanner::scan(dupes.path(), true, Batching::sitting, true);
    };
    contentPass();
    const double dupesTime = medianMilliseconds(7, contentPass);
    // The floor is hashing the same files with the same implementation of SHA-256.
    const auto hashTime = [&](const QString& program, QStringList arguments) {
        arguments.append(pairs);
        QList<double> times;
        for (int run = 0; run < 7; ++run)
            times.append(commandMilliseconds(program, arguments));
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    printBench(QStringLiteral("scan-dupes"), dupesTime,
        hashTime(QStringLiteral("openssl"), {"dgst", "-sha256"}), QStringLiteral("ms"));
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL"))
        std::printf("sha256sum %.3fms\n", hashTime(QStringLiteral("sha256sum"), {}));
    return 0;
}
