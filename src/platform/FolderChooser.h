#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <QWindow>

// The desktop's own folder chooser, asked through the file chooser portal on the session bus.
// Where the desktop has none (no portal answers, or one too old to choose folders) `unavailable`
// is emitted and the caller shows the program's own chooser. Nothing here waits: the portal is
// asked and answers over the bus.
class DesktopFolderChooser : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DesktopFolderChooser(QObject* parent = nullptr);
    // Over a given bus (tests use a private one).
    DesktopFolderChooser(const QDBusConnection& bus, QObject* parent = nullptr);

    // Shows the chooser for one folder, starting in `startFolder`, over `parent` when given.
    Q_INVOKABLE void open(const QString& title, const QString& acceptLabel, const QUrl& startFolder,
        QWindow* parent = nullptr);

signals:
    void chosen(const QUrl& folder);
    void cancelled();
    void unavailable();

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    void ask(const QString& title, const QString& acceptLabel, const QUrl& startFolder, const QString& window);
    void listen(const QString& requestPath);

    QDBusConnection m_bus;
    QString m_requestPath;
    int m_requests = 0;
};

// Makes the folders the program's own chooser is asked for, off the main thread.
class FolderMaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The folder at `path` (a typed path: "~/" is the home folder, a relative one lies in
    // `base`), made with any missing parents; an existing folder is made no more. Answers with
    // `made` or `failed`.
    Q_INVOKABLE void make(const QString& path, const QUrl& base = {});
    QCoro::Task<> makeFolder(QString path, QUrl base);

    // The nearest folder that exists at or above `folder` (the home folder when none does), where
    // the chooser opens; answers with `startFound`.
    Q_INVOKABLE void findStart(const QUrl& folder);
    QCoro::Task<> findStartFolder(QUrl folder);

    // The path of a folder's URL, as the chooser's path field shows it.
    Q_INVOKABLE QString pathText(const QUrl& folder) const;

    // The path `make` works on, as text only.
    static QString resolvedPath(const QString& typed, const QString& base);

signals:
    void startFound(const QUrl& folder);
    void made(const QUrl& folder);
    void failed(const QString& message);
};
