/*
 * Asks the desktop's portal for a folder over D-Bus, and finds or makes folders for the chooser
 * the program draws itself. A portal request runs through open, ask and onResponse, the later
 * steps started by a reply or a signal, so the caller is never kept waiting. m_requestPath names
 * the one request being listened to, and listen is where it changes. FolderMaker turns typed text
 * and URLs into paths, does the file system work through inBackground and answers with signals.
 */
#include "platform/FolderChooser.h"

#include "platform/Background.h"
#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString chooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
// The first version of the chooser that can be asked for a folder.
constexpr uint folderChooserVersion = 3;
// How long a portal that is still starting may take to say whether it is there.
constexpr int versionTimeoutMs = 5000;

// A URL that is no local file gives an empty string: ask then leaves the start folder out, and
// resolvedPath falls back to the home folder.
QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? pathFromFileUrl(url.toEncoded()) : QString();
}

} // namespace

DesktopFolderChooser::DesktopFolderChooser(QObject* parent)
    : DesktopFolderChooser(QDBusConnection::sessionBus(), parent)
{ }

DesktopFolderChooser::DesktopFolderChooser(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
{ }

void DesktopFolderChooser::open(
    const QString& title, const QString& acceptLabel, const QUrl& startFolder, QWindow* parent)
{
    // Here the signal comes before open returns, unlike the other outcomes, so the caller's
    // handlers must be connected beforehand.
    if (!m_bus.isConnected()) {
        emit unavailable();
        return;
    }
    // The portal's way to name a parent window: window id 41943047 becomes "x11:2800007", in
    // hexadecimal. Left empty, the chooser has no parent.
    QString window;
    if (parent && QGuiApplication::platformName() == QLatin1StringView("xcb"))
        window = QStringLiteral("x11:%1").arg(parent->winId(), 0, 16);
    // The version tells whether the chooser is there at all and whether it can choose folders.
    QDBusMessage version = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    version << chooserInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(version, versionTimeoutMs), this);
    // Everything is captured by value, as open has long returned when the reply comes. The window
    // travels as text, so `parent` may be gone by then.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, watcher, title, acceptLabel, startFolder, window] {
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            // A missing or unexpected argument turns into an invalid variant here and so into
            // version 0, which fails the check below like any version that is too old.
            const QVariant answer = reply.arguments().value(0).value<QDBusVariant>().variant();
            if (reply.type() != QDBusMessage::ReplyMessage || answer.toUInt() < folderChooserVersion) {
                emit unavailable();
                return;
            }
            ask(title, acceptLabel, startFolder, window);
        });
}

void DesktopFolderChooser::ask(
    const QString& title, const QString& acceptLabel, const QUrl& startFolder, const QString& window)
{
    // The answer comes as a signal of a request object whose path the token decides: listened
    // for before asking, so an answer at once is not missed.
    const QString token = QStringLiteral("varnholt%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_requests);
    // The portal builds the request's path from the caller's bus name without its colon and with
    // dots as underscores: ":1.42" becomes "1_42", so process 900 listens first on
    // ".../request/1_42/varnholt900_1".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    listen(portalPath + QStringLiteral("/request/") + sender + u'/' + token);

    QVariantMap options {
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("modal"), true},
        {QStringLiteral("multiple"), false},
        {QStringLiteral("directory"), true},
    };
    if (!acceptLabel.isEmpty())
        options.insert(QStringLiteral("accept_label"), acceptLabel);
    const QString start = localPath(startFolder);
    // The portal takes this option as bytes ending in a zero byte, not as a D-Bus string, which
    // would have to be valid UTF-8.
    if (!start.isEmpty())
        options.insert(QStringLiteral("current_folder"), QByteArray(nativePath(start)).append('\0'));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, chooserInterface, QStringLiteral("OpenFile"));
    call << window << title << options;
    // This reply carries only the request's handle. The choice itself arrives in onResponse, so
    // the call's timeout puts no limit on how long the user may take.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            listen({});
            emit unavailable();
            return;
        }
        // A portal older than handle tokens answers on a path of its own.
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != m_requestPath)
            listen(handle);
    });
}

// Moves the one Response subscription to `requestPath`; an empty path just ends it. The old match
// is dropped before m_requestPath changes, because disconnecting needs the same path that was
// connected.
void DesktopFolderChooser::listen(const QString& requestPath)
{
    const QString request = QStringLiteral("org.freedesktop.portal.Request");
    const QString response = QStringLiteral("Response");
    if (!m_requestPath.isEmpty())
        m_bus.disconnect(portalService, m_requestPath, request, response, this, SLOT(onResponse(uint, QVariantMap)));
    m_requestPath = requestPath;
    if (!m_requestPath.isEmpty())
        m_bus.connect(portalService, m_requestPath, request, response, this, SLOT(onResponse(uint, QVariantMap)));
}

void DesktopFolderChooser::onResponse(uint response, const QVariantMap& results)
{
    // A request sends a single Response, so its subscription goes first. The signals come last,
    // and no member is touched after them.
    listen({});
    // A missing entry gives an empty list, so a response of 0 without any URI ends as cancelled.
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    // 0 is a choice, 1 a cancel, anything else a chooser that ended without one.
    if (response == 0 && !uris.isEmpty())
        emit chosen(QUrl::fromEncoded(uris.first().toUtf8(), QUrl::StrictMode));
    else
        emit cancelled();
}

QString FolderMaker::resolvedPath(const QString& typed, const QString& base)
{
    // With the base "/data", "a/b" becomes "/data/a/b", and an empty text becomes the base itself.
    // "~/x" keeps its slash behind the home path, while "~x" counts as a relative name.
    QString path = typed.trimmed();
    if (path == u'~' || path.startsWith(QLatin1StringView("~/")))
        path = QDir::homePath() + path.mid(1);
    else if (!path.startsWith(u'/'))
        path = (base.isEmpty() ? QDir::homePath() : base) + u'/' + path;
    return cleanPath(path);
}

QString FolderMaker::pathText(const QUrl& folder) const
{
    return localPath(folder);
}

void FolderMaker::findStart(const QUrl& folder)
{
    // The returned task is dropped: the coroutine runs on without it, and its answer is the
    // signal.
    findStartFolder(folder);
}

// The URL is taken by value because the coroutine outlives the reference findStart was given.
QCoro::Task<> FolderMaker::findStartFolder(QUrl folder)
{
    const QString start = cleanPath(localPath(folder));
    // The object may be destroyed while the work runs, so `self` is checked before anything is
    // emitted.
    QPointer self(this);
    const auto work = [start] {
        // For "/data/a/b" this tries "/data/a/b", "/data/a", "/data" and "/" in turn. The break at
        // the root keeps the loop from running on there, and a start without a leading slash goes
        // straight to the home folder.
        for (QString path = start; path.startsWith(u'/'); path = parentFolder(path)) {
            if (isFolder(path))
                return path;
            if (path == u'/')
                break;
        }
        return QDir::homePath();
    };
    const QString found = co_await inBackground(work);
    if (self)
        emit self->startFound(QUrl::fromEncoded(fileUrlFromPath(found), QUrl::StrictMode));
}

void FolderMaker::make(const QString& path, const QUrl& base)
{
    makeFolder(path, base);
}

QCoro::Task<> FolderMaker::makeFolder(QString path, QUrl base)
{
    // Worked out before the coroutine first suspends, so the folder that is made and the one
    // `made` reports are the same path.
    const QString folder = resolvedPath(path, localPath(base));
    QPointer self(this);
    // Touches no member, as it runs off the object's thread. Failures are caught here and come
    // back as their message, with an empty string standing for success.
    const auto work = [folder]() -> QString {
        try {
            createFolders(folder);
            return {};
        } catch (const Failure& failure) {
            return failure.message();
        }
    };
    const QString problem = co_await inBackground(work);
    if (!self)
        co_return;
    if (problem.isEmpty())
        emit self->made(QUrl::fromEncoded(fileUrlFromPath(folder), QUrl::StrictMode));
    else
        emit self->failed(problem);
}
