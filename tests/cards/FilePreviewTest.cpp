#include "cards/FilePreview.h"
#include "PdfFixture.h"
#include "TestSupport.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

// What each kind of file shows, and that nothing is decoded beyond the caps.
TEST(FilePreview, ShowsPicturesPagesAndTextWithinTheirCaps)
{
    TestEnvironment environment;
    const QString root = environment.root();
    QImage wide(4000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(root + "/wide.png"));
    writePdf(root + "/two pages.pdf", 2);
    writeFile(root + "/long.txt", QByteArray(FilePreview::textCap + 10, 'a'));
    writeFile(root + "/short.md", "# Notes\n");
    writeFile(root + "/binary.txt", QByteArray("text\0more", 9));
    writeFile(root + "/broken.png", "not a picture");
    writeFile(root + "/archive.zip", "PK");
    QDir().mkpath(root + "/folder");

    using Mode = FilePreview::Mode;
    const struct
    {
        const char* name;
        Mode mode;
        QSize picture;
        int pages;
        bool truncated;
    } cases[] = {
        {"wide.png", Mode::Picture, {800, 200}, 1, false},
        {"two pages.pdf", Mode::Picture, {}, 2, false},
        {"long.txt", Mode::Text, {}, 0, true},
        {"short.md", Mode::Text, {}, 0, false},
        {"binary.txt", Mode::Details, {}, 0, false},
        {"broken.png", Mode::Details, {}, 0, false},
        {"archive.zip", Mode::Details, {}, 0, false},
        {"folder", Mode::Details, {}, 0, false},
        {"missing.pdf", Mode::Details, {}, 0, false},
    };
    for (const auto& c : cases) {
        const FilePreview::Content content = awaitTask(FilePreview::load(root + "/" + c.name, 800));
        EXPECT_EQ(content.mode, c.mode) << c.name;
        EXPECT_EQ(content.pageCount, c.pages) << c.name;
        EXPECT_EQ(content.isTruncated, c.truncated) << c.name;
        if (c.picture.isValid()) {
            EXPECT_EQ(content.picture.size(), c.picture) << c.name;
        }
        if (c.mode == Mode::Picture) {
            EXPECT_LE(std::max(content.picture.width(), content.picture.height()), 800) << c.name;
        }
        if (c.mode == Mode::Text) {
            EXPECT_LE(content.text.size(), FilePreview::textCap) << c.name;
        }
    }
}

// The preview names the file at once and reads its attributes with its content, off the main
// thread; a name that is not UTF-8 still shows, and a file that is gone has no size or date.
TEST(FilePreview, DetailsArriveWithTheContent)
{
    TestEnvironment environment;
    const QString root = environment.root();
    writeFile(root + "/notes.md", QByteArray(1500, 'a'));
    const QString latin1 = root + "/" + pathFromNative(QByteArray("caf\xe9.txt"));
    writeFile(latin1, "x");

    const struct
    {
        QString path;
        QString name;
        bool hasSize;
    } cases[] = {
        {root + "/notes.md", "notes.md", true},
        {latin1, displayText(latin1.section(u'/', -1)), true},
        {root + "/missing.pdf", "missing.pdf", false},
    };
    for (const auto& c : cases) {
        FilePreview preview;
        preview.setPath(c.path);
        EXPECT_EQ(preview.details().name, c.name);
        // On a busy machine the reading can be done before setPath returns; never before the content.
        EXPECT_TRUE(preview.details().size.isEmpty() || preview.mode() != FilePreview::Mode::Loading)
            << "read apart from the content: " << c.name.toStdString();
        ASSERT_TRUE(waitUntil([&] { return preview.mode() != FilePreview::Mode::Loading; }));
        EXPECT_EQ(preview.details().name, c.name);
        EXPECT_FALSE(preview.details().kindName.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(!preview.details().size.isEmpty(), c.hasSize) << c.name.toStdString();
        EXPECT_EQ(!preview.details().date.isEmpty(), c.hasSize) << c.name.toStdString();
        // A new picture side reads the picture again and keeps the details.
        const FileDetails read = preview.details();
        preview.setPictureSide(400);
        ASSERT_TRUE(waitUntil([&] { return preview.mode() != FilePreview::Mode::Loading; }));
        EXPECT_EQ(preview.details(), read) << c.name.toStdString();
    }
}

// A link shows its own details, as its card shows its own icon: never the size or date of what it
// leads to, which may lie outside the folder.
TEST(FilePreview, ALinkShowsItsOwnDetails)
{
    TestEnvironment environment;
    const QString root = environment.root();
    const QString target = writeFile(root + "/outside/photo.png", QByteArray(6600, 'p'));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)), QFileDevice::FileModificationTime));
    file.close();
    makeLink(root + "/link.png", target.toUtf8());

    const FileDetails link = FilePreview::detailsOf(root + "/link.png");
    const FileDetails photo = FilePreview::detailsOf(target);
    EXPECT_EQ(photo.size, QLocale().formattedDataSize(6600, 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(link.size, QLocale().formattedDataSize(target.toUtf8().size(), 1, QLocale::DataSizeSIFormat));
    EXPECT_NE(link.date, photo.date);
}
