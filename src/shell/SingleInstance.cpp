#include "shell/SingleInstance.h"

#include "platform/NativePath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int requestTimeoutMs = 1000;
constexpr int connectAttempts = 20;
constexpr int connectPauseMs = 100;
constexpr qsizetype longestToken = 512;

// A short name per user and home folder; socket paths are limited to about a hundred bytes, so
// the socket cannot live in a home folder with a long path.
QString serverNameFor(const QString& homeFolder)
{
    const QString canonical = QFileInfo(homeFolder).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(
        (canonical.isEmpty() ? homeFolder : canonical).toUtf8(), QCryptographicHash::Sha256);
    // QStandardPaths would warn on the console when the runtime folder is not set.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    return folder
        + QStringLiteral("/varnholt-%1-%2.sock")
              .arg(::getuid())
              .arg(QString::fromLatin1(digest.toHex().left(16)));
}

// 0 when the folder exists, or could be made with its parents, and can be written; else the
// errno of what failed.
int usableFolderError(const QString& folder)
{
    const QByteArray path = nativePath(folder);
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray prefix = end < 0 ? path : path.left(end);
        if (!prefix.isEmpty() && ::mkdir(prefix.constData(), 0755) != 0 && errno != EEXIST)
            return errno;
        if (end < 0)
            break;
    }
    return ::access(path.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

} // namespace

SingleInstance::SingleInstance(const QString& homeFolder, QObject* parent)
    : QObject(parent)
    , m_homeFolder(homeFolder)
    , m_serverName(serverNameFor(homeFolder))
{ }

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::claim()
{
    const QString lockPath = m_homeFolder + QStringLiteral("/varnholt.lock");
    // A folder that can't be made or written is no sign of another instance: say so instead.
    if (const int error = usableFolderError(m_homeFolder); error != 0) {
        m_homeProblem = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    m_lock = std::make_unique<QLockFile>(lockPath);
    // Held for the whole run: only a lock whose process has gone counts as stale.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error != QLockFile::LockFailedError) {
            m_homeProblem
                = QString::fromLocal8Bit(std::strerror(error == QLockFile::PermissionError ? EACCES : EIO));
            return false;
        }
        askRunningInstance();
        return false;
    }

    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a process that died; the lock says none is running.
    QLocalServer::removeServer(m_serverName);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    // Without the socket this process still runs alone; a later launch only cannot reach it.
    m_server->listen(m_serverName);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that says nothing, or too much, is dropped.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const qsizetype longest = showRequest(QByteArray(longestToken, 'x')).size();
            const QByteArray received = socket->peek(longest + 1);
            if (!received.contains('\n') && received.size() <= longest)
                return;
            if (const auto token = parseShowRequest(received))
                emit showRequested(QString::fromLatin1(*token));
            socket->abort();
        });
    }
}

QByteArray SingleInstance::showRequest(const QByteArray& activationToken)
{
    if (activationToken.isEmpty())
        return QByteArrayLiteral("show\n");
    return QByteArrayLiteral("show ") + activationToken + '\n';
}

std::optional<QByteArray> SingleInstance::parseShowRequest(const QByteArray& request)
{
    // One line and nothing after it.
    if (!request.endsWith('\n') || request.count('\n') != 1)
        return std::nullopt;
    if (request == "show\n")
        return QByteArray();
    if (!request.startsWith("show "))
        return std::nullopt;
    const QByteArray token = request.sliced(5, request.size() - 6);
    const bool plain = std::all_of(token.cbegin(), token.cend(), [](char c) { return c > ' ' && c < 0x7f; });
    if (token.isEmpty() || token.size() > longestToken || !plain)
        return std::nullopt;
    return token;
}

bool SingleInstance::askRunningInstance() const
{
    // The running instance may be starting and not listen yet.
    for (int attempt = 0; attempt < connectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(requestTimeoutMs)) {
            // The launcher's token for this launch: the running instance raises its window with it.
            socket.write(showRequest(qgetenv("XDG_ACTIVATION_TOKEN")));
            const bool sent = socket.waitForBytesWritten(requestTimeoutMs);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(requestTimeoutMs);
            return sent;
        }
        QThread::msleep(connectPauseMs);
    }
    return false;
}
