/*
 * Gives tests a private home folder, file helpers, waits stretched to the machine's speed, and
 * control of the global thread pool. Time limits pass through waitBudget, which multiplies by the
 * factor that timeScale works out once per process. TestEnvironment and SerialPool change state of
 * the whole process, the environment variables and the pool's thread count, and put it back in
 * their destructors, so nested objects must end in reverse order. Child works go into a shared
 * table at start-up, from which runChildWork picks one by the name in the environment.
 */
#include "TestSupport.h"

#include "cards/PreviewProcess.h"
#include "model/MoveRecord.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

TestEnvironment::TestEnvironment()
{
    const QString root = m_dir.path();
    const std::pair<const char*, QString> variables[] = {
        {"VARNHOLT_HOME", root + "/varnholt-home"},
        {"HOME", root + "/home"},
        {"XDG_DATA_HOME", root + "/home/.local/share"},
        {"XDG_CONFIG_HOME", root + "/home/.config"},
        {"XDG_CACHE_HOME", root + "/home/.cache"},
        {"XDG_RUNTIME_DIR", root + "/runtime"},
    };
    for (const auto& [name, value] : variables) {
        // Saved before it is overwritten, with unset kept apart from set but empty, so that the
        // destructor can unset the one and restore the other.
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv(name, QFile::encodeName(value));
    }
    QDir().mkpath(root + "/home/.config");
    QDir().mkpath(root + "/runtime");
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestEnvironment::~TestEnvironment()
{
    // QTemporaryDir can't remove names that are not UTF-8; this removes by the bytes.
    try {
        // Runs while the variables still point into the folder; they are restored afterwards. A
        // Failure is swallowed because an exception leaving a destructor would end the test
        // program.
        removeItem(m_dir.path(), true);
    } catch (const Failure&) { }
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

// By the path's bytes, so that tests can make and read names that are not UTF-8.
QString writeFile(const QString& path, const QByteArray& contents)
{
    const QByteArray bytes = nativePath(path);
    // Makes each parent in turn, starting past the leading slash: for /a/b/c.txt first /a, then
    // /a/b. The result of mkdir is ignored because most parents exist already; a folder that is
    // really lacking makes the open below fail.
    for (qsizetype slash = bytes.indexOf('/', 1); slash > 0; slash = bytes.indexOf('/', slash + 1))
        ::mkdir(bytes.left(slash).constData(), 0755);
    const int descriptor = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0
        || ::write(descriptor, contents.constData(), size_t(contents.size())) != contents.size())
        qFatal("couldn't write test file %s", qPrintable(path));
    ::close(descriptor);
    return path;
}

QByteArray readFile(const QString& path)
{
    const int descriptor = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that can't be opened reads as empty, so a caller can't tell it from an empty one.
    if (descriptor < 0)
        return {};
    QByteArray contents;
    char buffer[65536];
    ssize_t length;
    while ((length = ::read(descriptor, buffer, sizeof buffer)) > 0)
        contents.append(buffer, length);
    ::close(descriptor);
    return contents;
}

namespace {

QMap<QByteArray, int (*)()>& childWorks()
{
    // Created on first use, since works are registered by static initialisers of other source
    // files, whose order against this one is not fixed.
    static QMap<QByteArray, int (*)()> works;
    return works;
}

} // namespace

bool registerChildWork(const char* name, int (*work)())
{
    // A name registered twice keeps the later work. The result is always true, there only so that
    // a static variable can be initialised with the call.
    childWorks().insert(name, work);
    return true;
}

std::optional<int> runChildWork()
{
    const QByteArray name = qgetenv("VARNHOLT_TEST_CHILD");
    if (name.isEmpty())
        return std::nullopt;
    const auto work = childWorks().constFind(name);
    // An unknown name gives 127, the status a shell uses for a command not found, so a misspelt
    // work ends as a failure.
    return work == childWorks().cend() ? 127 : (*work)();
}

void makeLink(const QString& path, const QByteArray& text)
{
    // The text is stored as it stands and need not name anything that exists, so dangling links
    // can be made too.
    if (::symlink(text.constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("couldn't make test link %s", qPrintable(path));
}

void makeFifo(const QString& path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("couldn't make test pipe %s", qPrintable(path));
}

bool waitForFileClockTick()
{
    const QTemporaryDir probes;
    const QString probe = writeFile(probes.filePath(QStringLiteral("tick")));
    // To the millisecond, as the program reads arrivals.
    const auto changed = [&] {
        struct stat status {};
        ::stat(QFile::encodeName(probe).constData(), &status);
        // Whole milliseconds, the rest cut off: 12 s and 345,678,901 ns give 12345.
        return qint64(status.st_ctim.tv_sec) * 1000 + status.st_ctim.tv_nsec / 1'000'000;
    };
    const auto first = changed();
    return waitUntil([&] {
        // Each poll rewrites the probe, because its change time moves only when the file is
        // touched.
        writeFile(probe, "tick");
        return changed() > first;
    });
}

QString artefactFolder()
{
    const QString build = qEnvironmentVariable("VARNHOLT_BUILD_DIR", QDir::currentPath());
    const QString folder = build + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

void useDarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    QGuiApplication::setPalette(dark);
}

double inkContrast(const QImage& picture, const QRect& area)
{
    const auto luminance = [](QRgb rgb) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    // Alpha is forced to opaque, so pixels that differ only in alpha count as one colour.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000];
    if (counts.isEmpty())
        return 1;
    QRgb background = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    // Every colour found is compared with the commonest one, the lighter always on top of the
    // fraction, so the ratio never falls below 1. White on black gives (1 + 0.05) / (0 + 0.05) =
    // 21; an area of one colour gives 1.
    const double ground = luminance(background);
    double best = 1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        const double ink = luminance(it.key());
        best = std::max(best, (std::max(ink, ground) + 0.05) / (std::min(ink, ground) + 0.05));
    }
    return best;
}

QList<MoveRecord> journalRecords()
{
    QList<MoveRecord> records;
    for (const QByteArray& line : readFile(journalPath()).split('\n')) {
        if (!line.isEmpty())
            records.append(moveRecordFromJson(QJsonDocument::fromJson(line).object()));
    }
    return records;
}

double timeScale()
{
    // Worked out at the first call and kept, so a later change of VARNHOLT_TEST_TIME_SCALE has no
    // effect in this process.
    static const double scale = [] {
#ifdef VARNHOLT_SANITIZE
        double build = 5;
#else
        double build = 1;
#endif
        // Budgets are set for a machine of four cores or more; with fewer, the program under test,
        // its helpers and the other tests that ctest runs beside it share less, so everything waits longer.
        cpu_set_t cores;
        CPU_ZERO(&cores);
        // Counts the cores this process may run on, not those of the machine; if that can't be
        // read, four are assumed, which adds nothing.
        const int count = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 4;
        // Two cores double the factor and one makes it four; eight leave it alone. A sanitizer
        // build on two cores gets 5 × 2 = 10, and with VARNHOLT_TEST_TIME_SCALE at 1.5 it gets 15.
        build *= std::max(1.0, 4.0 / std::max(count, 1));
        bool valid = false;
        const double machine = qEnvironmentVariable("VARNHOLT_TEST_TIME_SCALE").toDouble(&valid);
        return valid && machine > 0 ? build * machine : build;
    }();
    return scale;
}

int waitBudget(int milliseconds)
{
    // Capped while still a double, since converting one beyond int's range is undefined. At a
    // factor of 10, 20,000 ms become 200,000.
    return int(std::min(milliseconds * timeScale(), double(std::numeric_limits<int>::max())));
}

double threadCpuMilliseconds()
{
    timespec used {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1000 + double(used.tv_nsec) / 1e6;
}

bool waitForBackgroundWork()
{
    // A worker posts what it hands back before the pool counts it idle.
    const auto idle = [] { return QThreadPool::globalInstance()->activeThreadCount() == 0; };
    return waitUntil([&] {
        if (!idle())
            return false;
        // What the workers handed back is handled here, and may start new work; hence the second
        // look at the pool, and another round if it is busy again.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return idle();
    });
}

std::chrono::milliseconds testPreviewBudget()
{
    return std::max(PreviewProcess::defaultBudget, std::chrono::milliseconds(waitBudget(eventWait)));
}

SerialPool::SerialPool()
    : m_threads(QThreadPool::globalInstance()->maxThreadCount())
{
    // Waits before the thread count is touched: if this throws, the destructor won't run, and the
    // pool is still as it was.
    if (!QThreadPool::globalInstance()->waitForDone(waitBudget(eventWait)))
        throw std::runtime_error("SerialPool: the background work of an earlier test never ended");
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

SerialPool::~SerialPool()
{
    // Held jobs must be let go first, or the wait below could not end. The number only has to be
    // at least that of the jobs held.
    m_gate.release(1000);
    // A job that waits for good would hold the tests up to ctest's limit: this ends them at once.
    if (!QThreadPool::globalInstance()->waitForDone(waitBudget(eventWait))) {
        std::fprintf(stderr, "SerialPool: a background job was still running after %d s\n",
            waitBudget(eventWait) / 1000);
        // Returning instead would leave the job using a gate that is destroyed with this object.
        std::abort();
    }
    QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
}

void SerialPool::hold(std::function<void()> then)
{
    QThreadPool::globalInstance()->start([this, then = std::move(then)] {
        // Blocks the pool's single thread, which is what keeps the jobs queued behind it waiting.
        m_gate.acquire();
        if (then)
            then();
    });
}

bool SerialPool::drain()
{
    // Permits that no job takes stay in the gate, so a job held after this runs without waiting.
    m_gate.release(1000);
    return waitForBackgroundWork();
}
