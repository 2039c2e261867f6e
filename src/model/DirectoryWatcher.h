#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

// What a watched folder reported since the last report.
struct DirectoryChanges
{
    // The names of the entries that were added, removed, renamed, finished writing or had their
    // attributes changed: bytes as the system gives them, each once, in the order first reported.
    QList<QByteArray> names;
    // The names can't tell what changed: events were lost (the queue overflowed), or the folder
    // itself was moved, deleted, unmounted or had its attributes changed. The folder must be read
    // again as a whole.
    bool needsRescan = false;
};

// Says that a folder changed and which of its entries did. Nothing below its subfolders is
// watched.
class DirectoryWatcher
{
public:
    // Create on the main thread: `onChange` runs there, after the events that caused it. None when
    // the folder cannot be watched (missing, not a folder, no permission, no inotify instance left).
    static std::unique_ptr<DirectoryWatcher> create(
        const QString& folder, std::function<void(const DirectoryChanges&)> onChange);

    // Stops watching and closes the descriptor; no callback arrives afterwards.
    ~DirectoryWatcher();

    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

private:
    DirectoryWatcher(int descriptor, std::function<void(const DirectoryChanges&)> onChange);
    void drain();

    int m_descriptor;
    std::function<void(const DirectoryChanges&)> m_onChange;
    // Callbacks are posted to this object, so the ones still queued go with the watcher.
    QObject m_context;
    QSocketNotifier* m_notifier;
};
