#include "platform/NativePath.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

// Every byte string comes back exactly, and only bytes that are not UTF-8 show as U+FFFD.
TEST(NativePath, KeepsEveryByteAndShowsOnlyForeignOnesAsReplacements)
{
    const struct
    {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"/home/a/report.pdf", QStringLiteral("/home/a/report.pdf")},
        {"/tmp/caf\xc3\xa9.txt", QStringLiteral("/tmp/caf\u00e9.txt")},
        {"/tmp/caf\xe9.txt", QStringLiteral("/tmp/caf\ufffd.txt")}, // Latin-1
        {"/tmp/\x82\xa0.txt", QStringLiteral("/tmp/\ufffd\ufffd.txt")}, // Shift-JIS
        {"/tmp/\xc0\xaf", QStringLiteral("/tmp/\ufffd\ufffd")}, // overlong "/"
        {"/tmp/\xed\xb2\x80", QStringLiteral("/tmp/\ufffd\ufffd\ufffd")}, // an encoded surrogate
        {"/tmp/\xf0\x90\x92\x80", QString::fromUtf8("/tmp/\xf0\x90\x92\x80")}, // U+10480: ends in DC80
        {"/tmp/cut\xe2\x82", QStringLiteral("/tmp/cut\ufffd\ufffd")}, // truncated at the end
        {"/tmp/\xf4\x90\x80\x80", QStringLiteral("/tmp/\ufffd\ufffd\ufffd\ufffd")}, // past U+10FFFF
    };
    for (const auto& c : cases) {
        const QString path = pathFromNative(c.bytes);
        EXPECT_EQ(nativePath(path), c.bytes) << c.bytes.toHex().constData();
        EXPECT_EQ(displayText(path), c.shown) << c.bytes.toHex().constData();
        EXPECT_EQ(hasForeignBytes(path), c.shown.contains(QChar::ReplacementCharacter))
            << c.bytes.toHex().constData();
    }
}

TEST(NativePath, NamesThatLookAlikeStayApart)
{
    const QString latin1 = pathFromNative("/tmp/caf\xe9");
    const QString replacement = pathFromNative("/tmp/caf\xef\xbf\xbd"); // a real U+FFFD in the name
    EXPECT_NE(latin1, replacement);
    EXPECT_EQ(displayText(latin1), displayText(replacement));
}

TEST(NativePath, FileUrlsPercentEncodeTheBytes)
{
    const QByteArray bytes = "/tmp/a b/caf\xe9 #1%.txt";
    const QByteArray url = fileUrlFromPath(pathFromNative(bytes));
    EXPECT_EQ(url, QByteArray("file:///tmp/a%20b/caf%E9%20%231%25.txt"));
    EXPECT_EQ(nativePath(pathFromFileUrl(url)), bytes);
    EXPECT_EQ(pathFromFileUrl("file://localhost/tmp/x"), QStringLiteral("/tmp/x"));
    EXPECT_TRUE(pathFromFileUrl("https://example.org/x").isEmpty());
    EXPECT_TRUE(pathFromFileUrl("file:relative").isEmpty());
}

// Qt's own name conversion is lossy; every path the program hands to the system goes through
// nativePath instead. The sources are found from this file's place in the tree.
TEST(NativePath, NoSourceConvertsNamesThroughQt)
{
    const QFileInfo self(QDir::current(), QString::fromUtf8(__FILE__));
    const QDir sources(self.absolutePath() + "/../../src");
    ASSERT_TRUE(sources.exists("platform/NativePath.h")) << qPrintable(sources.path());
    QStringList offenders;
    QDirIterator files(sources.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (QFileInfo(path).completeBaseName() == "NativePath")
            continue;
        const QByteArray text = readFile(path);
        if (text.contains("encodeName(") || text.contains("decodeName("))
            offenders.append(sources.relativeFilePath(path));
    }
    EXPECT_TRUE(offenders.isEmpty()) << qPrintable(offenders.join(", "));
}
