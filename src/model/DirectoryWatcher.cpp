#include "model/DirectoryWatcher.h"

#include "platform/NativePath.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

std::unique_ptr<DirectoryWatcher> DirectoryWatcher::create(
    const QString& folder, std::function<void()> onChange)
{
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

DirectoryWatcher::DirectoryWatcher(int descriptor, std::function<void()> onChange)
    : m_descriptor(descriptor)
    , m_onChange(std::move(onChange))
    , m_notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, &m_context))
{
    QObject::connect(m_notifier, &QSocketNotifier::activated, &m_context, [this] { drain(); });
}

DirectoryWatcher::~DirectoryWatcher()
{
    m_notifier->setEnabled(false);
    delete m_notifier;
    ::close(m_descriptor);
}

void DirectoryWatcher::drain()
{
    // The events' details don't matter (a queue overflow is a change too): the folder is read again.
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const ssize_t count = ::read(m_descriptor, buffer, sizeof buffer);
        if (count > 0) {
            changed = true;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        break;
    }
    // Posted rather than called, so a callback that drops this watcher doesn't do so mid-drain.
    if (changed)
        QMetaObject::invokeMethod(&m_context, m_onChange, Qt::QueuedConnection);
}
