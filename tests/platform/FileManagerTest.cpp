/*
 * Checks how files are shown to the user: by a file manager on D-Bus if one answers, otherwise by
 * opening the containing folders through the desktop's URL handler. OpenedUrls catches the folders
 * opened that way, and FakeFileManager records the calls made over the bus. The bus tests use a
 * private bus with separate connections for the program and the file manager, so both sides run in
 * this process and depend on the event loop being run while they wait.
 */
#include "platform/FileManager.h"
#include "PrivateBus.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's opener of file URLs.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // The handler is registered for the whole process and finds its slot by name. The destructor
    // has to take it away again, or Qt would keep calling into a dead object.
    OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }

    QStringList paths;

public slots:
    void open(const QUrl& url) { paths.append(url.toLocalFile()); }
};

// A file manager on a bus, recording what it was asked to show.
class FakeFileManager : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the call unhandled, and Qt then answers it with a D-Bus error.
        if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems")
            return false;
        shown.append(message.arguments().value(0).toStringList());
        startupIDs.append(message.arguments().value(1).toString());
        // The caller learns from this reply that the items were shown. Without it, the call would
        // stay open until it timed out.
        connection.send(message.createReply());
        return true;
    }

    QList<QStringList> shown;
    QStringList startupIDs;
};

} // namespace

TEST(FileManager, ContainingFoldersOnceEach)
{
    // Three of the paths lie in Downloads, one of them only once sub/.. is resolved, and Downloads
    // is listed once, where it first appeared. The slash after c does not make c its own
    // container: its folder is still Desktop.
    EXPECT_EQ(containingFolders({"/home/me/Downloads/a.pdf", "/home/me/Downloads/b.pdf",
                  "/home/me/Desktop/c/", "/home/me/Downloads/sub/../d.pdf"}),
        (QStringList {"/home/me/Downloads", "/home/me/Desktop"}));
}

TEST(FileManager, WithoutABusTheFoldersOpenNeverTheFiles)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("Downloads/report.pdf"), "pages");
    const QString folder = dir.filePath("Downloads/Photos");
    QDir().mkpath(folder);
    OpenedUrls opened;

    // Nothing listens at this socket path, so the connection is never made. The file and the
    // folder share Downloads, which is opened once, and the folder of gone/x.pdf does not exist,
    // so it is left out. The paths are checked without waiting, so the folders have to be opened
    // before the call returns.
    revealInFileManager({file, folder, dir.filePath("gone/x.pdf")},
        QDBusConnection::connectToBus(QStringLiteral("unix:path=%1").arg(dir.filePath("no-bus")), "none"));
    EXPECT_EQ(opened.paths, (QStringList {dir.filePath("Downloads")})) << "only existing folders are opened";
    QDBusConnection::disconnectFromBus("none");
}

TEST(FileManager, AFileManagerOnTheBusShowsTheItems)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to run a private bus";
    QDBusConnection fileManager = bus.connect("file manager");
    ASSERT_TRUE(fileManager.isConnected());
    QTemporaryDir dir;
    // The space and the # have to be escaped in the URI, as %20 and %23. A bare # would start a
    // fragment and cut the name short.
    const QString file = writeFile(dir.filePath("Downloads/a b#.pdf"), "pages");
    OpenedUrls opened;
    QDBusConnection program = bus.connect("program");

    // Nobody answers yet: the folder opens instead.
    revealInFileManager({file}, program);
    // With a live bus the failure arrives as a reply, so the folder opens only after the event
    // loop has run.
    ASSERT_TRUE(waitUntil([&] { return !opened.paths.isEmpty(); }));
    EXPECT_EQ(opened.paths, (QStringList {dir.filePath("Downloads")}));

    FakeFileManager manager;
    // The object is registered before the service name, so a caller that finds the name finds the
    // object too.
    ASSERT_TRUE(fileManager.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
    ASSERT_TRUE(fileManager.registerService("org.freedesktop.FileManager1"));
    opened.paths.clear();
    revealInFileManager({file, dir.filePath("Downloads")}, program);
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown.first(),
        (QStringList {QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded),
            QUrl::fromLocalFile(dir.filePath("Downloads")).toString(QUrl::FullyEncoded)}));
    EXPECT_EQ(manager.startupIDs.first(), "");
    // The file manager answers in order: once a later call of ours is answered, the program has
    // had its answer too, and opened no folder.
    QDBusMessage later = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems");
    later << QStringList() << QString();
    QDBusPendingCallWatcher answer(program.asyncCall(later));
    bool answered = false;
    QObject::connect(&answer, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_TRUE(opened.paths.isEmpty());
}

#include "FileManagerTest.moc"
