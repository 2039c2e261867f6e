#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include "model/MoveRecord.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

// Points VARNHOLT_HOME, HOME and the XDG folders at a fresh temporary folder for the life of the
// object, and puts the previous values back afterwards.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Writes a file with the given contents, creating its folder; returns its path.
QString writeFile(const QString& path, const QByteArray& contents = {});
QByteArray readFile(const QString& path);
// Makes a symbolic link holding `text`; a named pipe.
void makeLink(const QString& path, const QByteArray& text);
void makeFifo(const QString& path);

// Waits until the file system's clock has moved on by a millisecond at least (on some it is
// coarser): a file written afterwards arrives measurably later than every file written before.
[[nodiscard]] bool waitForFileClockTick();

// The records of the moves log in the home folder, oldest first.
QList<MoveRecord> journalRecords();

// The folder where tests leave artefacts worth looking at (screenshots).
QString artefactFolder();

// Gives the application a dark palette, as a dark desktop theme does; QPalette() undoes it.
void useDarkPalette();
// The contrast ratio (1 to 21) between the strongest ink in `area` of a picture and the colour
// most of that area has, its background: how well a text drawn there reads.
double inkContrast(const QImage& picture, const QRect& area);

// Work a test runs in a process of its own, to kill it part-way: registered by name at start-up
// (`static const bool registered = registerChildWork("name", &work);`) and run instead of the
// tests when the test program starts with VARNHOLT_TEST_CHILD=name, in the environment the
// parent gave it. Returns the process's exit status.
bool registerChildWork(const char* name, int (*work)());
std::optional<int> runChildWork(); // none when this process is no child
// Runs the child work `name` with `settings` added to this process's environment, and tells whether
// it ended killed, as such work means to; else its error output says what happened instead.
::testing::AssertionResult childKilled(
    const char* name, const QHash<QString, QString>& settings = {}, int budget = 60000);

#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

int waitBudget(int milliseconds);
// As long as eventWait, below: enough for any task a test runs, on a loaded two-core machine too.
constexpr int awaitTaskWait = 20'000;

// Runs a task to its end in a nested event loop and returns its result, or throws its error.
// (QCoro::waitFor never returns when the task throws.) A task still running after
// waitBudget(milliseconds) fails the test with an error saying so, and is left to end on its own.
template<typename T> T awaitTask(QCoro::Task<T>&& task, int milliseconds = awaitTaskWait)
{
    // Shared with the task, which may outlive this call.
    struct Awaited
    {
        QEventLoop loop;
        bool done = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result {};
    };
    const auto awaited = std::make_shared<Awaited>();
    // The coroutine's parameters live in its frame, so nothing it uses goes with this call.
    const auto runner = [](std::shared_ptr<Awaited> state, QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(running);
            else
                state->result = co_await std::move(running);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        state->loop.quit();
    };
    auto running = runner(awaited, std::move(task));
    if (!awaited->done) {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &awaited->loop, &QEventLoop::quit);
        deadline.start(waitBudget(milliseconds));
        awaited->loop.exec();
    }
    if (!awaited->done) {
        throw std::runtime_error("awaitTask: the task was still running after "
            + std::to_string(waitBudget(milliseconds) / 1000) + " s");
    }
    if (awaited->error)
        std::rethrow_exception(awaited->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*awaited->result);
}

// How many times longer than on a quiet machine real work may take here: several times in the
// sanitizer build, longer again on fewer than four cores, and VARNHOLT_TEST_TIME_SCALE times that
// where the machine is loaded.
double timeScale();

// How long to wait for what takes real time: a child process, a worker thread, the scene graph, an
// X server round trip, a time budget of the program's own. A test that passes never waits it out.
int waitBudget(int milliseconds);

#include <chrono>

// The preview helpers' budget for a request in tests: the program's own, or longer where waits
// stretch further on this machine.
std::chrono::milliseconds testPreviewBudget();

// Enough for anything a test waits for (a signal, a file, a model state) to happen, on a loaded
// two-core machine too.
constexpr int eventWait = 20'000;

// The processor time this thread has used, in milliseconds. Unlike the wall clock it counts only
// the thread's own work, however busy the machine.
double threadCpuMilliseconds();

#include <QTest>

// Runs the event loop until `condition` holds; false when it still does not after
// waitBudget(milliseconds). For waits on what happens, never on how long something takes.
template<typename Condition> [[nodiscard]] bool waitUntil(Condition condition, int milliseconds = eventWait)
{
    return QTest::qWaitFor(condition, waitBudget(milliseconds));
}

// Waits until the global thread pool is idle and what its work handed back to this thread has been
// handled, again while that starts more: the end of everything started in the background.
[[nodiscard]] bool waitForBackgroundWork();

#include <QSemaphore>

#include <functional>

// The global pool with one thread, so background work runs in the order it was queued, and jobs
// that hold it until the test lets them go: work queued behind a held job waits for the test,
// however fast the machine.
class SerialPool
{
public:
    SerialPool();
    ~SerialPool();
    SerialPool(const SerialPool&) = delete;
    SerialPool& operator=(const SerialPool&) = delete;

    // Queues a job that waits for the next `release`, then runs `then`.
    void hold(std::function<void()> then = {});
    void release() { m_gate.release(); }

    // Lets every held job go and waits for the end of all background work (waitForBackgroundWork).
    [[nodiscard]] bool drain();

private:
    int m_threads;
    QSemaphore m_gate;
};

#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
