/*
 * Checks the two halves of choosing a folder: asking the desktop's portal over D-Bus, and making
 * or finding folders from a typed path or a start location. FakePortal plays the portal on a
 * private bus and answers from its public fields, which the test changes between calls to get a
 * choice, a cancellation or a portal that is too old. Both classes under test report through
 * signals, so each step waits on a signal spy before it checks anything.
 */
#include "platform/FolderChooser.h"
#include "PrivateBus.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The desktop's file chooser portal, answering each request as told.
class FakePortal : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // The only property served is the version, so any Get is answered with it. The Properties
        // interface returns its value inside a variant, hence the extra QDBusVariant.
        if (message.member() == "Get") {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
            return true;
        }
        if (message.interface() != "org.freedesktop.portal.FileChooser" || message.member() != "OpenFile")
            return false;
        title = message.arguments().value(1).toString();
        // A nested map arrives still packed as a QDBusArgument, and qdbus_cast unpacks it.
        options = qdbus_cast<QVariantMap>(message.arguments().value(2));
        // The request's path is built from the caller's unique name and its token, so the caller
        // can work it out in advance and listen there before it asks. A sender of :1.42 becomes
        // 1_42 in the path.
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString handle = "/org/freedesktop/portal/desktop/request/" + sender + "/"
            + options.value("handle_token").toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        // The choice does not travel in the method's reply, which carries only the request's path.
        // It follows as a signal on that path.
        QDBusMessage response = QDBusMessage::createSignal(handle, "org.freedesktop.portal.Request", "Response");
        response << answer << QVariantMap {{"uris", uris}};
        connection.send(response);
        return true;
    }

    uint version = 4;
    // Sent as the response code: 0 means the user chose, 1 that they cancelled.
    uint answer = 0;
    QStringList uris;
    QString title;
    QVariantMap options;
};

} // namespace

// The portal is asked for one folder from the given start; its answer is the chooser's, and
// without a portal that can choose folders the program's own chooser is called for.
TEST(DesktopFolderChooser, AsksThePortalForAFolderWhereThereIsOne)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available to run a private bus";
    QDBusConnection portalBus = bus.connect("portal");
    DesktopFolderChooser chooser(bus.connect("program"));
    QSignalSpy chosen(&chooser, &DesktopFolderChooser::chosen);
    QSignalSpy cancelled(&chooser, &DesktopFolderChooser::cancelled);
    QSignalSpy unavailable(&chooser, &DesktopFolderChooser::unavailable);
    const QUrl start = QUrl::fromLocalFile("/media/me/Drive/Projects");

    chooser.open("Choose", "Use This Folder", start);
    // Nobody owns the portal's name yet, so the chooser has to report that there is none.
    ASSERT_TRUE(waitUntil([&] { return unavailable.size() == 1; })) << "no portal on the bus";

    FakePortal portal;
    ASSERT_TRUE(portalBus.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));
    portal.uris = QStringList {"file:///home/me/New%20Folder"};
    chooser.open("Choose", "Use This Folder", start);
    ASSERT_TRUE(waitUntil([&] { return chosen.size() == 1; }));
    // The %20 in the portal's URI is decoded once, to a space in the folder's name.
    EXPECT_EQ(chosen.first().first().toUrl(), QUrl::fromLocalFile("/home/me/New Folder"));
    EXPECT_EQ(portal.title, "Choose");
    EXPECT_EQ(portal.options.value("directory"), true);
    EXPECT_EQ(portal.options.value("multiple"), false);
    EXPECT_EQ(portal.options.value("accept_label"), "Use This Folder");
    // The path has 24 characters, and the portal expects a closing zero byte, which makes 25. The
    // length is given so that the zero takes part in the comparison.
    EXPECT_EQ(portal.options.value("current_folder").toByteArray(), QByteArray("/media/me/Drive/Projects\0", 25));

    // The URI is still sent along with this answer, so the chooser has to go by the code. The
    // count of chosen signals, checked at the end, stays at 1.
    portal.answer = 1;
    chooser.open("Choose", "Use This Folder", start);
    ASSERT_TRUE(waitUntil([&] { return cancelled.size() == 1; }));

    portal.version = 2; // a chooser of files only
    // The same chooser met version 4 before, so it has to notice the new version on this call. The
    // count of unavailable signals goes from 1 to 2.
    chooser.open("Choose", "Use This Folder", start);
    ASSERT_TRUE(waitUntil([&] { return unavailable.size() == 2; }));
    EXPECT_EQ(chosen.size(), 1);
    portalBus.unregisterService("org.freedesktop.portal.Desktop");
}

// A typed path is made with its parents, an existing folder is taken as it is, and a path
// through a file fails with a sentence; none of it on the main thread.
TEST(FolderMaker, MakesTypedFoldersOrSaysWhyNot)
{
    TestEnvironment environment;
    const QString home = QDir::homePath();
    writeFile(home + "/notes.txt", "notes");
    QDir().mkpath(home + "/Work");
    const struct
    {
        QString typed;
        QString base;
        QString made; // empty: fails
    } cases[] = {
        {"~/Projects/Brand", "", home + "/Projects/Brand"},
        {"Client/Logo ", home + "/Work", home + "/Work/Client/Logo"},
        {"../Work", home + "/Projects", home + "/Work"},
        {home + "/Work", "/", home + "/Work"},
        {"~/notes.txt/Brand", "", ""},
    };
    for (const auto& c : cases) {
        FolderMaker maker;
        QSignalSpy made(&maker, &FolderMaker::made);
        QSignalSpy failed(&maker, &FolderMaker::failed);
        // An empty base is passed as an empty QUrl, which stands for no base folder at all.
        maker.make(c.typed, c.base.isEmpty() ? QUrl() : QUrl::fromLocalFile(c.base));
        // Adding up both spies ends the wait on either outcome, so a wrong one fails at once below
        // instead of timing out.
        ASSERT_TRUE(waitUntil([&] { return made.size() + failed.size() == 1; })) << c.typed.toStdString();
        if (c.made.isEmpty()) {
            ASSERT_EQ(failed.size(), 1) << c.typed.toStdString();
            EXPECT_TRUE(failed.first().first().toString().contains("notes.txt")) << c.typed.toStdString();
            continue;
        }
        ASSERT_EQ(made.size(), 1) << c.typed.toStdString();
        EXPECT_EQ(made.first().first().toUrl(), QUrl::fromLocalFile(c.made)) << c.typed.toStdString();
        EXPECT_TRUE(QFileInfo(c.made).isDir()) << c.typed.toStdString();
    }

    // The chooser starts in the nearest folder that exists.
    FolderMaker maker;
    QSignalSpy found(&maker, &FolderMaker::startFound);
    // Neither Deeper nor Gone exists, so the search climbs two levels and ends at Work.
    maker.findStart(QUrl::fromLocalFile(home + "/Work/Gone/Deeper"));
    ASSERT_TRUE(waitUntil([&] { return found.size() == 1; }));
    EXPECT_EQ(found.first().first().toUrl(), QUrl::fromLocalFile(home + "/Work"));
}
