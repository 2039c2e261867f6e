#include "platform/MountEvents.h"

#include "platform/NativePath.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

MountEvents::MountEvents(const QString& mountInfoPath, QObject* parent)
    : QObject(parent)
{
    m_descriptor = ::open(nativePath(mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    // Polling the file itself clears the flag, so nothing needs to be read from this descriptor.
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountEvents::changed);
}

MountEvents::~MountEvents()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}
