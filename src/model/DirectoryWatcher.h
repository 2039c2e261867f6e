#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

// Says that a folder changed: entries added, removed or renamed, a file finished writing, or
// attributes changed, of the folder or of an entry. Nothing below its subfolders is watched.
class DirectoryWatcher {
public:
    // Create on the main thread: `onChange` runs there, after the event that caused it. None when
    // the folder cannot be watched (missing, not a folder, no permission, no inotify instance left).
    static std::unique_ptr<DirectoryWatcher> create(const QString& folder, std::function<void()> onChange);

    // Stops watching and closes the descriptor; no callback arrives afterwards.
    ~DirectoryWatcher();

    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

private:
    DirectoryWatcher(int descriptor, std::function<void()> onChange);
    void drain();

    int m_descriptor;
    std::function<void()> m_onChange;
    // Callbacks are posted to this object, so the ones still queued go with the watcher.
    QObject m_context;
    QSocketNotifier* m_notifier;
};
