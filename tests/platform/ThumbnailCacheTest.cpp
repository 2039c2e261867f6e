#include "platform/ThumbnailCache.h"
#include "TestSupport.h"
#include "platform/NativePath.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The files' modification time: whole seconds and three quarters.
constexpr time_t modifiedSeconds = 1'700'000'000;
constexpr long modifiedNanoseconds = 750'000'000;

quint32 pngChecksum(QByteArrayView bytes)
{
    quint32 crc = 0xffffffff;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void appendBigEndian(QByteArray& bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

using Texts = QList<std::pair<QByteArray, QByteArray>>;

// A PNG as desktop thumbnailers write one: the picture, then each text as an uncompressed tEXt
// chunk right after the header.
QByteArray thumbnailPng(QSize size, const Texts& texts)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    QByteArray png = buffer.data();

    QByteArray chunks;
    for (const auto& text : texts) {
        const QByteArray typeAndData = "tEXt" + text.first + '\0' + text.second;
        appendBigEndian(chunks, quint32(typeAndData.size() - 4));
        chunks += typeAndData;
        appendBigEndian(chunks, pngChecksum(typeAndData));
    }
    constexpr qsizetype afterHeader = 8 + 4 + 4 + 13 + 4; // signature, then IHDR's length, type, data, CRC
    EXPECT_EQ(png.mid(12, 4), "IHDR");
    png.insert(afterHeader, chunks);
    return png;
}

class ThumbnailCacheTest : public ::testing::Test
{
protected:
    // A file named by these bytes, last modified at the time above.
    QString file(const QByteArray& name)
    {
        const QString path
            = writeFile(pathFromNative(nativePath(environment.root()) + '/' + name), "picture");
        const timespec times[2]
            = {{modifiedSeconds, modifiedNanoseconds}, {modifiedSeconds, modifiedNanoseconds}};
        EXPECT_EQ(::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0), 0);
        return path;
    }

    // The file's URI as thumbnailers write it, from the bytes of its name in the test folder.
    QByteArray uri(const QByteArray& encodedName) const
    {
        return "file://" + nativePath(environment.root()) + '/' + encodedName;
    }

    // Where thumbnailers put the entry of that URI in that folder of the cache.
    static QString entryPath(const char* folder, const QByteArray& uri)
    {
        const QByteArray name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
        return qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails/" + folder + '/'
            + QString::fromLatin1(name);
    }

    // A thumbnail of the file of that URI, modified at that time (none recorded when null).
    static QByteArray entryPng(
        const QByteArray& uri, const QByteArray& modified, QSize size = QSize(256, 256))
    {
        Texts texts = {{"Thumb::URI", uri}, {"Software", "test"}};
        if (!modified.isNull())
            texts.append({"Thumb::MTime", modified});
        return thumbnailPng(size, texts);
    }

    TestEnvironment environment;
};

} // namespace

// Entries of file names with spaces and with bytes that are not UTF-8 are found under the MD5 of
// the percent-encoded URI, and used while the file is as it was.
TEST_F(ThumbnailCacheTest, FreshEntriesAreUsed)
{
    ASSERT_EQ(nativePath(environment.root()).toPercentEncoding("/"), nativePath(environment.root()))
        << "the test folder's own path must need no encoding";
    const struct
    {
        QByteArray name;
        QByteArray encoded;
    } cases[] = {
        {"holiday photo.png", "holiday%20photo.png"},
        {"caf\xe9 menu.png", "caf%E9%20menu.png"}, // Latin-1
        {"r\xc3\xa9sum\xc3\xa9 (1).png", "r%C3%A9sum%C3%A9%20(1).png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded.constData());
        const QString path = file(c.name);
        const QByteArray png = entryPng(uri(c.encoded), "1700000000", QSize(256, 170));
        const QString entry = writeFile(entryPath("large", uri(c.encoded)), png);
        EXPECT_EQ(thumbnailCache::entryName(path), entry.section(u'/', -1));

        const std::optional<thumbnailCache::Entry> found = thumbnailCache::freshThumbnail(path, 256);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->image.size(), QSize(256, 170));
        EXPECT_TRUE(found->largeEnough);
    }
}

// An entry that was made from another file, from the file as it was before, or that can't be read
// as a thumbnail is passed over, for a fresh one in another size's folder when there is one.
TEST_F(ThumbnailCacheTest, StaleOrForeignEntriesArePassedOver)
{
    const QString path = file("photo 1.png");
    const QByteArray own = uri("photo%201.png");
    const QByteArray fresh = entryPng(own, "1700000000");
    const struct
    {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"an older file", entryPng(own, "1699999999")},
        {"the time rounded up", entryPng(own, "1700000001")},
        {"no time", entryPng(own, {})},
        {"another file", entryPng(uri("photo%202.png"), "1700000000")},
        {"not a PNG", "Thumb::URI Thumb::MTime 1700000000"},
        {"a cut PNG", fresh.left(fresh.size() - 40)},
        {"larger than any thumbnail", entryPng(own, "1700000000", QSize(1025, 8))},
    };
    const QString entry = entryPath("large", own);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(entry, c.contents);
        EXPECT_FALSE(thumbnailCache::freshThumbnail(path, 256).has_value());
    }

    writeFile(entryPath("normal", own), entryPng(own, "1700000000", QSize(128, 128)));
    const std::optional<thumbnailCache::Entry> smaller = thumbnailCache::freshThumbnail(path, 256);
    ASSERT_TRUE(smaller.has_value());
    EXPECT_EQ(smaller->image.size(), QSize(128, 128));
    EXPECT_FALSE(smaller->largeEnough);
}
