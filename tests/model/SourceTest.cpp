/*
 * Checks that different spellings of a source's path normalize to one, and that the default
 * sources are read from the desktop's user-dirs file and offered only if their folders exist.
 */
#include "model/Source.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(Source, NormalizedPath)
{
    const struct
    {
        const char* path;
        const char* normalized;
    } cases[] = {
        {"/Users/me/Downloads/", "/Users/me/Downloads"},
        {"/Users/me/./Work/../Downloads", "/Users/me/Downloads"},
        {"/", "/"},
        {"/a/b", "/a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Source::normalizedPath(c.path), c.normalized) << c.path;

    const Source a {QUuid::createUuid(), "D", "/x/Downloads", "s"};
    Source b = a;
    b.path = "/x/Downloads/";
    EXPECT_EQ(a.normalizedPath(), b.normalizedPath());
    // Equality compares the path as stored, so sources that may be the same folder must be
    // compared by normalizedPath.
    EXPECT_NE(a, b);
}

TEST(Source, DefaultsAreTheDownloadsAndDesktopFoldersThatExist)
{
    TestEnvironment environment;
    const QString home = qEnvironmentVariable("HOME");
    // Written into the test's own configuration folder, so the result doesn't depend on the user's
    // settings.
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs",
        "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");

    EXPECT_TRUE(Source::defaults().isEmpty()); // neither folder exists yet

    QDir().mkpath(home + "/Downloads");
    QDir().mkpath(home + "/Desktop");
    const QList<Source> sources = Source::defaults();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].name, "Downloads");
    EXPECT_EQ(sources[0].path, home + "/Downloads");
    EXPECT_EQ(sources[0].symbol, "arrow.down.circle");
    EXPECT_EQ(sources[1].name, "Desktop");
    EXPECT_EQ(sources[1].symbol, "menubar.dock.rectangle");
    // Each default needs an id of its own.
    EXPECT_NE(sources[0].id, sources[1].id);
}
