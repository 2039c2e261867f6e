#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "model/MoveRecord.h"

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

// The records of the moves log in the home folder, oldest first.
QList<MoveRecord> journalRecords();

// The folder where tests leave artefacts worth looking at (screenshots).
QString artefactFolder();

// Work a test runs in a process of its own, to kill it part-way: registered by name at start-up
// (`static const bool registered = registerChildWork("name", &work);`) and run instead of the
// tests when the test program starts with VARNHOLT_TEST_CHILD=name, in the environment the
// parent gave it. Returns the process's exit status.
bool registerChildWork(const char* name, int (*work)());
std::optional<int> runChildWork(); // none when this process is no child

#include <QEventLoop>
#include <qcoro/qcorotask.h>

#include <exception>

// Runs a task to its end in a nested event loop and returns its result, or throws its error.
// (QCoro::waitFor never returns when the task throws.)
template<typename T> T awaitTask(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result {};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// How long to wait for what a child process or the scene graph does in real time. The sanitizer
// build runs several times slower, so its waits are longer; a test that passes is never slowed.
constexpr int waitBudget(int milliseconds)
{
#ifdef VARNHOLT_SANITIZE
    return milliseconds * 5;
#else
    return milliseconds;
#endif
}

#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
