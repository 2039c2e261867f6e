/*
 * Watches one folder through inotify and reports which entries changed. create() opens the
 * descriptor and adds the watch; a socket notifier then calls drain() from the event loop when
 * events wait. drain() gathers them into one DirectoryChanges and posts it, so events waiting
 * together give one callback.
 */
#include "model/DirectoryWatcher.h"

#include "platform/NativePath.h"

#include <QSet>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::unique_ptr<DirectoryWatcher> DirectoryWatcher::create(
    const QString& folder, std::function<void(const DirectoryChanges&)> onChange)
{
    // Non-blocking, because drain() reads until nothing is left and would otherwise hang the main
    // thread on its last read.
    const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    constexpr uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
        | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(descriptor, nativePath(folder).constData(), events) < 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<DirectoryWatcher>(new DirectoryWatcher(descriptor, std::move(onChange)));
}

DirectoryWatcher::DirectoryWatcher(int descriptor, std::function<void(const DirectoryChanges&)> onChange)
    : m_descriptor(descriptor)
    , m_onChange(std::move(onChange))
    , m_notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, &m_context))
{
    QObject::connect(m_notifier, &QSocketNotifier::activated, &m_context, [this] { drain(); });
}

DirectoryWatcher::~DirectoryWatcher()
{
    // The notifier goes before the descriptor is closed, as it must not watch a closed or reused
    // number.
    m_notifier->setEnabled(false);
    delete m_notifier;
    ::close(m_descriptor);
}

void DirectoryWatcher::drain()
{
    // Aligned because events are read in place through a cast; inotify hands over whole events
    // only.
    alignas(inotify_event) char buffer[4096];
    DirectoryChanges changes;
    QSet<QByteArray> seen;
    bool changed = false;
    for (;;) {
        const ssize_t count = ::read(m_descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        changed = true;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // Lost events, and the folder itself moved, deleted, unmounted or with new
            // attributes (perhaps no longer readable).
            if (event->len == 0
                || event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                changes.needsRescan = true;
                continue;
            }
            // The length includes zero padding, so "a.txt" may fill 16 bytes; strnlen cuts it to
            // 5.
            const QByteArray name(event->name, qsizetype(::strnlen(event->name, event->len)));
            if (!seen.contains(name)) {
                seen.insert(name);
                changes.names.append(name);
            }
        }
    }
    // Posted rather than called, so a callback that drops this watcher doesn't do so mid-drain.
    if (changed) {
        // The lambda holds its own copy of the callback, which stays valid if the call destroys
        // the watcher.
        QMetaObject::invokeMethod(
            &m_context, [onChange = m_onChange, changes] { onChange(changes); }, Qt::QueuedConnection);
    }
}
