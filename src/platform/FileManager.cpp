#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr int callTimeoutMs = 5000;

void openFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QString fallbackFolder = QFileInfo(paths.first()).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(fallbackFolder);
        return;
    }
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    message << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, callTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, fallbackFolder] {
        if (watcher->isError())
            openFolder(fallbackFolder);
        watcher->deleteLater();
    });
}

std::optional<FileManagerCalls> replacement;

} // namespace

void revealInFileManager(const QStringList& paths)
{
    if (replacement)
        replacement->reveal(paths);
    else
        reveal(paths);
}

void openFolderInFileManager(const QString& folder)
{
    if (replacement)
        replacement->openFolder(folder);
    else
        openFolder(folder);
}

ScopedFileManager::ScopedFileManager(FileManagerCalls calls)
    : m_previous(replacement)
{
    replacement = std::move(calls);
}

ScopedFileManager::~ScopedFileManager()
{
    replacement = m_previous;
}
