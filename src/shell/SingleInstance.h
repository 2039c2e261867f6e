#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>
#include <optional>

// One running program per home folder, so two processes never move files or write the state file
// together. The first claims a lock in the home folder and listens on a local socket; a later one
// asks it to show its window and ends. The socket accepts that one request and nothing else.
// On Wayland a program may raise its window only with an activation token from the compositor:
// the launcher gives one to the later process, which passes it on with its request.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString& homeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance. False when another one runs (it has been
    // asked to show itself, or could not be reached) or when the home folder can't be used
    // (homeProblem says why); either way this process should end.
    bool claim();

    // Why the home folder can't be made or written, after a claim that found so: the system's
    // description ("Read-only file system"). None when it can be used.
    const std::optional<QString>& homeProblem() const { return m_homeProblem; }

    // The socket the running instance listens on (for tests).
    QString serverName() const { return m_serverName; }

    // The one request the socket understands: "show", with the activation token when there is one.
    static QByteArray showRequest(const QByteArray& activationToken = {});
    // The token of a request, or none when it is not one.
    static std::optional<QByteArray> parseShowRequest(const QByteArray& request);

signals:
    // `activationToken` is empty when the request came without one.
    void showRequested(const QString& activationToken);

private:
    void accept();
    bool askRunningInstance() const;

    QString m_homeFolder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    std::optional<QString> m_homeProblem;
    std::unique_ptr<QLocalServer> m_server;
};
