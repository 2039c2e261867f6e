#include "cards/ThumbnailLoader.h"
#include "../previews/MediaFixtures.h"
#include "PdfFixture.h"
#include "TestSupport.h"
#include "platform/ThumbnailCache.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Starts loading the picture $VARNHOLT_TEST_PICTURE and ends the program at once.
int endWhileAPictureLoads()
{
    auto loading
        = ThumbnailLoader::shared().thumbnail(qEnvironmentVariable("VARNHOLT_TEST_PICTURE"), FileKind::image, 256);
    return 0;
}

const bool endingRegistered = registerChildWork("end-while-a-picture-loads", &endWhileAPictureLoads);

class ThumbnailLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ThumbnailLoader::shared().clear(); }
    void TearDown() override { ThumbnailLoader::shared().clear(); }

    QString picture(const QString& name, QColor colour = QColor(200, 80, 40))
    {
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = environment.root() + "/" + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

    ThumbnailRef load(const QString& path, FileKind kind, double side)
    {
        return awaitTask(ThumbnailLoader::shared().thumbnail(path, kind, side));
    }

    TestEnvironment environment;
};

} // namespace

TEST_F(ThumbnailLoaderTest, KeysTruncateTheSide)
{
    EXPECT_EQ(ThumbnailLoader::cacheKey("/tmp/a.png", 220.7), "/tmp/a.png|220");
    EXPECT_EQ(ThumbnailLoader::cacheKey("/tmp/a b.png", 64), "/tmp/a b.png|64");
}

TEST_F(ThumbnailLoaderTest, TransparencyIsAnyAlphaBelow250)
{
    const struct { int alpha; bool transparent; } cases[] = {{255, false}, {250, false}, {249, true}, {0, true}};
    for (const auto& c : cases) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30));
        // A 2 by 2 block survives the reduction to 32 by 32 as one pixel of that alpha.
        for (int y = 20; y < 22; ++y) {
            for (int x = 40; x < 42; ++x)
                image.setPixelColor(x, y, QColor(10, 200, 30, c.alpha));
        }
        EXPECT_EQ(ThumbnailLoader::probeTransparency(image), c.transparent) << c.alpha;
    }
    EXPECT_FALSE(ThumbnailLoader::probeTransparency(QImage()));
}

TEST_F(ThumbnailLoaderTest, CachedPicturesStandInForOtherStandardSides)
{
    const QString path = picture("photo.png");
    const ThumbnailRef large = load(path, FileKind::image, 560);
    const ThumbnailRef small = load(path, FileKind::image, 64);
    ASSERT_TRUE(large && small);
    EXPECT_FALSE(large->isIcon);
    EXPECT_FALSE(large->isTransparent);

    auto& loader = ThumbnailLoader::shared();
    EXPECT_EQ(loader.cachedThumbnail(path, 220), large); // 560 is searched before 64
    EXPECT_EQ(loader.cachedThumbnail(path, 64.9), small);
    EXPECT_EQ(load(path, FileKind::image, 560), large); // from the cache, not loaded again

    const QString other = picture("other.png");
    load(other, FileKind::image, 96);
    EXPECT_EQ(loader.cachedThumbnail(other, 220), nullptr); // 96 is no standard side
}

TEST_F(ThumbnailLoaderTest, IconsForIconKindsAndForFilesWithoutAPicture)
{
    auto& loader = ThumbnailLoader::shared();
    // Archives get their type's icon, cached even after the file has gone.
    const QString archive = writeFile(environment.root() + "/bundle.zip", "PK");
    const ThumbnailRef zipped = load(archive, FileKind::archive, 220);
    ASSERT_TRUE(zipped);
    EXPECT_TRUE(zipped->isIcon);
    EXPECT_FALSE(zipped->image.isNull());
    QFile::remove(archive);
    EXPECT_EQ(loader.cachedThumbnail(archive, 220), zipped);

    // A picture that cannot be read: the icon, cached while the file exists and not once it has gone.
    const QString broken = writeFile(environment.root() + "/broken.png", "not a picture");
    const ThumbnailRef icon = load(broken, FileKind::image, 220);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isIcon);
    EXPECT_EQ(loader.cachedThumbnail(broken, 220), icon);
    const QString gone = environment.root() + "/gone.png";
    const ThumbnailRef missing = load(gone, FileKind::image, 220);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isIcon);
    EXPECT_EQ(loader.cachedThumbnail(gone, 220), nullptr);

    // A transparent picture is marked so, and is no icon.
    QImage logo(100, 100, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    const QString logoPath = environment.root() + "/logo.png";
    ASSERT_TRUE(logo.save(logoPath));
    const ThumbnailRef clear = load(logoPath, FileKind::image, 220);
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isTransparent);
    EXPECT_FALSE(clear->isIcon);
}

TEST_F(ThumbnailLoaderTest, OneIconPerTypeAndSide)
{
    auto& loader = ThumbnailLoader::shared();
    const QString first = writeFile(environment.root() + "/first.zip", "PK");
    const QString second = writeFile(environment.root() + "/second.zip", "PK");
    const ThumbnailRef icon = load(first, FileKind::archive, 220);
    ASSERT_TRUE(icon);
    EXPECT_EQ(load(second, FileKind::archive, 220), icon);
    EXPECT_EQ(loader.cachedThumbnail(second, 220), icon);
    EXPECT_NE(load(second, FileKind::archive, 64), icon);
    // Icons are kept apart from the pictures' bytes.
    EXPECT_EQ(loader.cachedBytes(), 0);
}

TEST_F(ThumbnailLoaderTest, PicturesAreKeptWithinTheirBudget)
{
    auto& loader = ThumbnailLoader::shared();
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 200));
    QStringList paths;
    qsizetype loaded = 0;
    while (loaded <= ThumbnailLoader::pictureBudget + ThumbnailLoader::pictureBudget / 4) {
        const QString path = environment.root() + QStringLiteral("/photo %1.jpg").arg(paths.size());
        ASSERT_TRUE(image.save(path));
        const ThumbnailRef picture = load(path, FileKind::image, 560);
        ASSERT_TRUE(picture);
        loaded += picture->image.sizeInBytes() + picture->backdrop.sizeInBytes();
        paths.append(path);
    }
    EXPECT_LE(loader.cachedBytes(), ThumbnailLoader::pictureBudget);
    EXPECT_GT(loader.cachedBytes(), ThumbnailLoader::pictureBudget / 2);
    EXPECT_NE(loader.cachedThumbnail(paths.last(), 560), nullptr);
    EXPECT_EQ(loader.cachedThumbnail(paths.first(), 560), nullptr); // the oldest made room

    // Its packed copy stays: coming back to it decodes no file.
    const int decodes = loader.helperRequests();
    const ThumbnailRef again = load(paths.first(), FileKind::image, 560);
    ASSERT_TRUE(again);
    EXPECT_EQ(loader.helperRequests(), decodes);
    EXPECT_FALSE(again->isIcon);
    EXPECT_EQ(again->image.size(), QSize(560, 373));
    EXPECT_NEAR(again->image.pixelColor(280, 186).blue(), 200, 4);

    // A file written again since its picture was packed is decoded again, not shown as it was.
    ASSERT_EQ(loader.cachedThumbnail(paths[1], 560), nullptr);
    image.fill(QColor(210, 40, 30));
    ASSERT_TRUE(image.save(paths[1]));
    const ThumbnailRef rewritten = load(paths[1], FileKind::image, 560);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(loader.helperRequests(), decodes + 1);
    EXPECT_NEAR(rewritten->image.pixelColor(280, 186).red(), 210, 4);
}

// Documents show their first page: PDFs drawn by the preview helper; other documents without a
// fresh thumbnail of the desktop's show their icon. Fonts show a drawn specimen; a sound the
// helper cannot draw shows its icon.
TEST_F(ThumbnailLoaderTest, DocumentsShowTheirPagesAndFontsTheirSpecimens)
{
    const QString root = environment.root();
    const ThumbnailRef page = load(writePdf(root + "/invoice.pdf", 1), FileKind::document, 220);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isIcon);
    EXPECT_FALSE(page->isArt);
    EXPECT_EQ(std::max(page->image.width(), page->image.height()), 220);

    const QString sheet = writeFile(root + "/sums.xlsx", "PK not really");
    const ThumbnailRef unknown = load(sheet, FileKind::spreadsheet, 220);
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->isIcon);

    if (QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", root + "/Sans.ttf")) {
        const ThumbnailRef specimen = load(root + "/Sans.ttf", FileKind::font, 220);
        ASSERT_TRUE(specimen);
        EXPECT_TRUE(specimen->isArt);
        EXPECT_FALSE(specimen->isIcon);
    }
    const ThumbnailRef sound = load(writeFile(root + "/noise.wav", "RIFF garbage"), FileKind::audio, 220);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->isIcon);

    // A video shows the frame at its middle: of frames growing lighter, a middle grey.
    ASSERT_TRUE(fixtures::encodeVideo(root + "/clip.mp4", 64, 48, 10, 20, [](int frame) { return frame * 12; }));
    const ThumbnailRef still = load(root + "/clip.mp4", FileKind::video, 220);
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->isIcon);
    const int grey = qGray(still->image.pixel(still->image.width() / 2, still->image.height() / 2));
    EXPECT_NEAR(grey, 10 * 12, 20);
    EXPECT_TRUE(load(writeFile(root + "/broken.mp4", "not a video"), FileKind::video, 220)->isIcon);
}

// The program's end waits for picture work still running, which uses objects the process takes
// down after the application object (the icon index, Qt's type database).
TEST_F(ThumbnailLoaderTest, TheProgramEndsOnlyOnceItsPictureWorkHasEnded)
{
    const QString photo = picture("held.png");
    // Its cached thumbnail is a named pipe: the load waits there until the pipe is written.
    const QString entry
        = qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails/large/" + thumbnailCache::entryName(photo);
    QDir().mkpath(QFileInfo(entry).path());
    makeFifo(entry);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VARNHOLT_TEST_CHILD", "end-while-a-picture-loads");
    environment.insert("VARNHOLT_TEST_PICTURE", photo);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    // A writer can open the pipe once the load has it open.
    int writer = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            writer = ::open(QFile::encodeName(entry).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0 || child.state() == QProcess::NotRunning;
        },
        waitBudget(10'000)));
    EXPECT_GE(writer, 0) << "the program ended before its load had begun";
    EXPECT_FALSE(child.waitForFinished(1000)) << "the program ended while its load was still running";

    if (writer >= 0) {
        EXPECT_EQ(::write(writer, "not a picture", 13), 13);
        ::close(writer);
    }
    ASSERT_TRUE(child.waitForFinished(waitBudget(10'000)));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
}
