/*
 * Shows items selected in their folders through an asynchronous D-Bus call, and opens the
 * containing folders as URLs when the bus is not connected or the call ends in an error. That
 * fallback may therefore run later, from the reply handler. The entry points that take no bus
 * first consult a shared replacement, which a scope object installs and its destructor puts back.
 */
#include "platform/FileManager.h"

#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace {

constexpr int callTimeoutMs = 5000;

std::optional<FileManagerCalls> replacement;

void openFolders(const QStringList& folders)
{
    for (const QString& folder : folders) {
        // Built from the bytes, so a folder whose name is not UTF-8 is still the one opened.
        if (isFolder(folder))
            QDesktopServices::openUrl(QUrl::fromEncoded(fileUrlFromPath(folder), QUrl::StrictMode));
    }
}

} // namespace

QStringList containingFolders(const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths) {
        const QString clean = cleanPath(path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path);
        const qsizetype slash = clean.lastIndexOf(u'/');
        // "/a/b/c.txt" gives "/a/b". In "/x" the slash is at 0, where cutting would leave an empty
        // string, so the root is named outright.
        const QString folder = slash <= 0 ? QStringLiteral("/") : clean.left(slash);
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

void revealInFileManager(const QStringList& paths)
{
    if (replacement)
        replacement->reveal(paths);
    else
        revealInFileManager(paths, QDBusConnection::sessionBus());
}

void revealInFileManager(const QStringList& paths, const QDBusConnection& bus)
{
    if (paths.isEmpty())
        return;
    const QStringList folders = containingFolders(paths);
    if (!bus.isConnected()) {
        openFolders(folders);
        return;
    }
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QString::fromLatin1(fileUrlFromPath(cleanPath(path))));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << uris << QString(); // no startup notification id
    // The watcher frees itself in the handler. The folders are captured by value because this
    // function has returned by then; a call that times out arrives as an error too.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [folders](QDBusPendingCallWatcher* done) {
            if (done->isError())
                openFolders(folders);
            done->deleteLater();
        });
}

void openFolderInFileManager(const QString& folder)
{
    if (replacement)
        replacement->openFolder(folder);
    else
        openFolders({folder});
}

// Each scope keeps the calls it displaced, so nested scopes must end in reverse order of creation.
ScopedFileManager::ScopedFileManager(FileManagerCalls calls)
    : m_previous(replacement)
{
    replacement = std::move(calls);
}

ScopedFileManager::~ScopedFileManager()
{
    replacement = m_previous;
}
