#include "../previews/MediaFixtures.h"
#include "cards/PreviewProcess.h"
#include "PdfFixture.h"
#include "TestSupport.h"
#include "platform/PreviewProtocol.h"
#include "previews/Renderers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <cmath>
#include <csignal>
#include <functional>
#include <cstring>
#include <limits>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString systemFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

QString writePicture(const QString& path, QSize size = {900, 600})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 90));
    EXPECT_TRUE(image.save(path));
    return path;
}

// How many different colours a picture shows, up to a handful: a drawn picture has several, an
// empty one just one.
int colours(const QImage& image)
{
    QSet<QRgb> seen;
    const QImage small = image.scaled(64, 64);
    for (int y = 0; y < small.height() && seen.size() < 8; ++y) {
        for (int x = 0; x < small.width(); ++x)
            seen.insert(small.pixel(x, y));
    }
    return int(seen.size());
}

// A helper sleeps on any file whose name ends so, as if stuck in a parser.
class StallingHelpers
{
public:
    StallingHelpers() { qputenv("VARNHOLT_PREVIEWS_STALL_ON", "stall.png"); }
    ~StallingHelpers() { qunsetenv("VARNHOLT_PREVIEWS_STALL_ON"); }
};

bool isRunning(qint64 id)
{
    return ::kill(pid_t(id), 0) == 0;
}

// Whether this kernel lets a process here make a network namespace of its own, with a user
// namespace or, as root, without.
bool namespacesAllowed()
{
    const pid_t child = ::fork();
    if (child == 0)
        std::_Exit(::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 || ::unshare(CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// The bytes a process has read so far, from /proc: a helper's count grows once it has taken a
// request off its input.
qint64 bytesRead(qint64 id)
{
    const QList<QByteArray> lines = readFile(QStringLiteral("/proc/%1/io").arg(id)).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Two helpers running and ready: two requests asked together start one each.
void warmTwo(PreviewProcess& helpers, const QString& picture)
{
    auto first = helpers.picture(picture, 100);
    auto second = helpers.picture(picture, 120);
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_TRUE(awaitTask(std::move(second)));
    EXPECT_EQ(helpers.helperIds().size(), 2);
}

// The stalling file is refused without being sent: sent, it would stall a helper until a short
// budget replaced it.
void expectRefusedUnsent(PreviewProcess& helpers, const QString& stalled)
{
    const QList<qint64> ready = helpers.helperIds();
    helpers.setBudget(100ms);
    EXPECT_FALSE(awaitTask(helpers.picture(stalled, 200)));
    EXPECT_EQ(helpers.helperIds(), ready);
}

// Awaits a request and notes its answer and its place among the requests that ended.
QCoro::Task<> follow(
    QCoro::Task<std::optional<QImage>> request, std::optional<QImage>& answer, QStringList& ended, QString name)
{
    answer = co_await std::move(request);
    ended.append(name);
}

} // namespace

// Fonts, PDF pages and pictures come back drawn from the real files; what cannot be drawn, or is
// no regular file, comes back as nothing without holding anything up.
TEST(PreviewProcess, DrawsRealFilesAndRefusesTheRest)
{
    if (!QFile::exists(systemFont))
        GTEST_SKIP() << "no DejaVu font (fonts-dejavu-core)";
    TestEnvironment environment;
    const QString root = environment.root();
    PreviewProcess helpers;
    helpers.setBudget(testPreviewBudget());

    QFile::copy(systemFont, root + "/Sans.ttf");
    const std::optional<QImage> specimen = awaitTask(helpers.drawnPreview(root + "/Sans.ttf", 220, 2));
    ASSERT_TRUE(specimen);
    EXPECT_EQ(specimen->size(), QSize(440, 374)); // 220 × 187 points at two pixels each
    EXPECT_EQ(specimen->devicePixelRatio(), 2);
    EXPECT_GT(colours(*specimen), 2);
    specimen->save(artefactFolder() + "/font-specimen.png");

    const std::optional<PreviewProcess::PdfPage> page
        = awaitTask(helpers.pdfPage(writePdf(root + "/invoice.pdf", 3), 400));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageCount, 3);
    EXPECT_EQ(std::max(page->image.width(), page->image.height()), 400);
    EXPECT_GT(colours(page->image), 1);

    const std::optional<QImage> picture = awaitTask(helpers.picture(writePicture(root + "/photo.png"), 300));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(300, 200));

    const QByteArray png = readFile(root + "/photo.png");
    writeFile(root + "/truncated.png", png.left(png.size() / 3));
    writeFile(root + "/garbage.pdf", "%PDF-1.7\n" + QByteArray(4000, '\xff'));
    writeFile(root + "/garbage.ttf", QByteArray("\x00\x01\x00\x00", 4) + QByteArray(4000, '\x7f'));
    writeFile(root + "/empty.ttf");
    for (const char* name : {"fifo.png", "fifo.pdf", "fifo.ttf"})
        makeFifo(root + "/" + name);

    // None of these holds a helper up: a helper stuck on one would be killed at its budget and
    // replaced.
    const QList<qint64> helpersBefore = helpers.helperIds();
    for (const char* name : {"fifo.ttf", "garbage.ttf", "empty.ttf", "missing.ttf"})
        EXPECT_FALSE(awaitTask(helpers.drawnPreview(root + "/" + name, 220, 1))) << name;
    for (const char* name : {"fifo.pdf", "garbage.pdf", "photo.png"})
        EXPECT_FALSE(awaitTask(helpers.pdfPage(root + "/" + name, 400))) << name;
    for (const char* name : {"fifo.png", "garbage.pdf"})
        EXPECT_FALSE(awaitTask(helpers.picture(root + "/" + name, 400))) << name;
    // A truncated PNG decodes as far as it goes, or not at all; it never takes the helper down.
    awaitTask(helpers.picture(root + "/truncated.png", 400));
    EXPECT_TRUE(awaitTask(helpers.picture(root + "/photo.png", 100)));
    EXPECT_EQ(helpers.helperIds(), helpersBefore);

    // The renderers themselves never wait on a pipe either, whoever calls them.
    EXPECT_FALSE(previews::renderPreview(previews::InputFile(root + "/fifo.ttf"), 220, 1));
    EXPECT_FALSE(previews::readPicture(previews::InputFile(root + "/fifo.png"), 100));
    EXPECT_FALSE(previews::renderPdfPage(previews::InputFile(root + "/fifo.pdf"), 100));
}

// The program opens a request's file itself and hands the helper that: a symbolic link is never
// followed, wherever it leads, nor is a path that is not plainly a folder's entry.
TEST(PreviewProcess, DrawsOnlyTheEntryItsFolderHolds)
{
    TestEnvironment environment;
    const QString source = environment.root() + "/Downloads";
    QTemporaryDir elsewhere;
    const QString hidden = writePicture(elsewhere.filePath("private.png"));
    QDir().mkpath(source);
    const QString photo = writePicture(source + "/photo.png");
    makeLink(source + "/private.png", QFile::encodeName(hidden));
    makeLink(source + "/same.png", "photo.png");
    PreviewProcess helpers;

    EXPECT_TRUE(awaitTask(helpers.picture(photo, 100)));
    const QString refused[] = {
        source + "/private.png", // a link out of the folder
        source + "/same.png", // a link within it
        source + "/../Downloads/photo.png",
        source + "/./photo.png",
    };
    for (const QString& path : refused)
        EXPECT_FALSE(awaitTask(helpers.picture(path, 100))) << qPrintable(path);
}

// The helper runs shut in: its system calls filtered, no privileges, and where the kernel lets a
// process here have namespaces of its own, a network and a root of its own in which no folder of
// the user's can be found.
TEST(PreviewProcess, TheHelperRunsShutIn)
{
    TestEnvironment environment;
    PreviewProcess helpers;
    ASSERT_TRUE(awaitTask(helpers.picture(writePicture(environment.root() + "/photo.png"), 100)));
    ASSERT_EQ(helpers.helperIds().size(), 1);
    const QString helper = QStringLiteral("/proc/%1").arg(helpers.helperIds().first());
    const QByteArray status = readFile(helper + "/status");
    EXPECT_TRUE(status.contains("\nNoNewPrivs:\t1\n")) << status.constData();
    EXPECT_TRUE(status.contains("\nSeccomp:\t2\n")) << status.constData();
    EXPECT_TRUE(status.contains("\nCapEff:\t0000000000000000\n")) << status.constData();
    if (!namespacesAllowed())
        GTEST_SKIP() << "this kernel gives no namespaces here: the helper is confined by its filter alone";
    const auto target = [](const QString& link) {
        char text[256] {};
        return ::readlink(QFile::encodeName(link).constData(), text, sizeof text - 1) > 0 ? QByteArray(text)
                                                                                          : QByteArray();
    };
    EXPECT_NE(target(helper + "/ns/net"), target("/proc/self/ns/net"));
    EXPECT_TRUE(QFileInfo::exists(helper + "/root/usr/lib"));
    EXPECT_FALSE(QFileInfo::exists(helper + "/root" + environment.root()));
    EXPECT_FALSE(QFileInfo::exists(helper + "/root/tmp"));
}

// A picture asked for out of view is still drawn, by a helper of its own that yields to the program
// and to the helpers drawing what is in view.
TEST(PreviewProcess, PicturesOutOfViewAreDrawnByHelpersThatYield)
{
    TestEnvironment environment;
    PreviewProcess helpers;
    const QString photo = writePicture(environment.root() + "/photo.png");
    const auto outOfView = std::make_shared<std::atomic_bool>(true);
    EXPECT_TRUE(awaitTask(helpers.picture(photo, 100, {}, outOfView)));
    ASSERT_EQ(helpers.helperIds().size(), 1);
    const qint64 yielding = helpers.helperIds().first();
    EXPECT_TRUE(awaitTask(helpers.picture(photo, 100)));
    ASSERT_EQ(helpers.helperIds().size(), 2);
    const int own = ::getpriority(PRIO_PROCESS, 0);
    for (const qint64 id : helpers.helperIds()) {
        const int priority = ::getpriority(PRIO_PROCESS, id_t(id));
        if (id == yielding)
            EXPECT_GE(priority, std::max(own, 10));
        else
            EXPECT_EQ(priority, own);
    }
}

// A helper out of view that gets no processor (here: stopped) is not blamed when the wall clock
// passes its budget: it draws the picture once it runs again. One that stalls for good is still
// ended, after a longer wait.
TEST(PreviewProcess, AHelperOutOfViewIsTimedByTheProcessorItGets)
{
    TestEnvironment environment;
    const StallingHelpers stalling;
    PreviewProcess helpers;
    helpers.setPoolSize(1);
    helpers.setBudget(testPreviewBudget());
    const QString photo = writePicture(environment.root() + "/photo.png");
    const auto outOfView = std::make_shared<std::atomic_bool>(true);
    ASSERT_TRUE(awaitTask(helpers.picture(photo, 100, {}, outOfView)));
    ASSERT_EQ(helpers.helperIds().size(), 1);
    const qint64 waiting = helpers.helperIds().first();

    // Long enough, on a busy machine, for the niced helper to draw once it runs again.
    const std::chrono::milliseconds budget {waitBudget(500)};
    helpers.setBudget(budget);
    ::kill(pid_t(waiting), SIGSTOP);
    QStringList ended;
    std::optional<QImage> drawn;
    follow(helpers.picture(photo, 120, {}, outOfView), drawn, ended, QStringLiteral("photo"));
    // Past its budget several times over, and neither ended nor replaced.
    QTest::qWait(int(4 * budget.count()));
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_EQ(helpers.helperIds(), QList<qint64> {waiting});
    ::kill(pid_t(waiting), SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->width(), 120);

    const QString stalled = writePicture(environment.root() + "/stall.png");
    EXPECT_FALSE(awaitTask(helpers.picture(stalled, 200, {}, outOfView)));
    EXPECT_TRUE(waitUntil([&] { return !isRunning(waiting); }));
}

// A 3D model's still picture is read and drawn in the helper; a fifo or garbage named like a model
// gives nothing at once.
TEST(PreviewProcess, DrawsAModelsPicture)
{
    TestEnvironment environment;
    const QString root = environment.root();
    PreviewProcess helpers;
    helpers.setBudget(testPreviewBudget());
    writeFile(root + "/pyramid.obj",
        "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv 0 1.5 0\n"
        "f 1 2 3 4\nf 1 5 2\nf 2 5 3\nf 3 5 4\nf 4 5 1\n");
    const std::optional<QImage> picture = awaitTask(helpers.drawnPreview(root + "/pyramid.obj", 220, 2));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(440, 374));
    EXPECT_GT(colours(*picture), 2);
    picture->save(artefactFolder() + "/model-pyramid.png");

    // Its buffers for the turning stage: every triangle, centred and within the unit sphere.
    const std::optional<previewProtocol::ModelBuffers> buffers = awaitTask(helpers.modelMesh(root + "/pyramid.obj"));
    ASSERT_TRUE(buffers);
    EXPECT_EQ(buffers->triangleCount(), 6);
    const auto* values = reinterpret_cast<const float*>(buffers->vertices.constData());
    for (qsizetype v = 0; v < buffers->vertexCount(); ++v) {
        const float* position = values + v * previewProtocol::modelVertexFloats;
        EXPECT_LE(std::hypot(position[0], position[1], position[2]), 1.0001f);
    }

    makeFifo(root + "/fifo.obj");
    writeFile(root + "/garbage.glb", QByteArray("glTF\x02\0\0\0", 8) + QByteArray(4000, '\xee'));
    const QList<qint64> helpersBefore = helpers.helperIds();
    for (const char* name : {"fifo.obj", "garbage.glb", "missing.stl"}) {
        EXPECT_FALSE(awaitTask(helpers.drawnPreview(root + "/" + name, 220, 2))) << name;
        EXPECT_FALSE(awaitTask(helpers.modelMesh(root + "/" + name))) << name;
    }
    EXPECT_EQ(helpers.helperIds(), helpersBefore) << "no helper was held up and replaced";
}

// Shut in as it is, the helper still reads every other kind it draws: colour tables and swatches
// by their bytes, sounds and videos through FFmpeg's demuxers and decoders.
TEST(PreviewProcess, DrawsSoundsVideosAndColourFilesShutIn)
{
    TestEnvironment environment;
    const QString root = environment.root();
    PreviewProcess helpers;
    writeFile(
        root + "/Identity.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    // One swatch, "A", pure red.
    const QByteArray swatch(
        "\x00\x02\x00\x41\x00\x00RGB \x3f\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02", 24);
    writeFile(root + "/Palette.ase",
        QByteArray("ASEF\x00\x01\x00\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00\x18", 18) + swatch);
    std::vector<float> tone(8000 * 4);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = float(std::sin(double(n) * 0.3) * double(n) / double(tone.size()));
    fixtures::writeWav(root + "/Tone.wav", 8000, 1, tone);
    ASSERT_TRUE(fixtures::encodeAudio(root + "/Tone.mp3", AV_CODEC_ID_MP3, 8000, tone));
    ASSERT_TRUE(
        fixtures::encodeVideo(root + "/Clip.mp4", 64, 48, 10, 20, [](int frame) { return frame * 12; }));

    for (const char* name : {"Identity.cube", "Palette.ase", "Tone.wav", "Tone.mp3"}) {
        const std::optional<QImage> picture = awaitTask(helpers.drawnPreview(root + "/" + name, 220, 1));
        ASSERT_TRUE(picture) << name;
        EXPECT_EQ(picture->size(), QSize(220, 187)) << name;
        EXPECT_GT(colours(*picture), 1) << name;
    }
    const QList<QImage> frames = awaitTask(helpers.videoFrames(root + "/Clip.mp4", 3, 100));
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames.first().size(), QSize(64, 48));
    const std::optional<QImage> last = awaitTask(helpers.videoFrame(root + "/Clip.mp4", 3, 2, 100));
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->pixelColor(32, 24).red(), frames[2].pixelColor(32, 24).red(), 2);
}

// A helper killed in the middle of a picture gives nothing for it, and the next request gets a
// fresh helper; the file that took a helper down is not tried again.
TEST(PreviewProcess, AHelperKilledMidPictureIsReplaced)
{
    TestEnvironment environment;
    const QString root = environment.root();
    const StallingHelpers stalling;
    PreviewProcess helpers;
    const auto budget = testPreviewBudget();
    helpers.setBudget(budget);
    const QString stalled = writePicture(root + "/stall.png");
    const QString photo = writePicture(root + "/photo.png");
    // A helper is running and ready when the picture that stalls it is asked for.
    ASSERT_TRUE(awaitTask(helpers.picture(photo, 100)));
    ASSERT_EQ(helpers.helperIds().size(), 1);
    const qint64 killed = helpers.helperIds().first();

    const qint64 idleRead = bytesRead(killed);
    ASSERT_GE(idleRead, 0);
    QElapsedTimer clock;
    clock.start();
    auto pending = helpers.picture(stalled, 200);
    ASSERT_TRUE(waitUntil([&] { return bytesRead(killed) > idleRead; })) << "the helper took the request";
    ::kill(pid_t(killed), SIGKILL);
    EXPECT_FALSE(awaitTask(std::move(pending)));
    EXPECT_LT(clock.elapsed(), budget.count()) << "ended by the kill, not by the budget";

    const std::optional<QImage> next = awaitTask(helpers.picture(photo, 200));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->width(), 200);
    EXPECT_FALSE(helpers.helperIds().contains(killed));

    // Remembered, not sent again.
    expectRefusedUnsent(helpers, stalled);
}

// A helper that stalls is killed once the request's budget is spent, and a new helper takes the
// next request. Nothing waiting, the request is tried once more at once; stalling again, it gives
// nothing and its file is not tried again.
TEST(PreviewProcess, AStalledHelperIsKilledAfterItsBudget)
{
    TestEnvironment environment;
    const QString root = environment.root();
    const StallingHelpers stalling;
    PreviewProcess helpers;
    // Helpers start and draw within a budget that stretches with the machine; the stalled
    // request alone has a short one.
    const auto generous = testPreviewBudget();
    helpers.setBudget(generous);
    const QString stalled = writePicture(root + "/stall.png");
    const QString photo = writePicture(root + "/photo.png");

    // Warm: both helpers are running before the stalled request is sent, so that neither try
    // waits for one to start.
    helpers.setPoolSize(2);
    warmTwo(helpers, photo);
    const QList<qint64> before = helpers.helperIds();
    ASSERT_EQ(before.size(), 2);

    const auto budget = 1500ms;
    helpers.setBudget(budget);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(awaitTask(helpers.picture(stalled, 200)));
    // a coarse timer may fire a little early
    EXPECT_GE(clock.elapsed(), 2 * budget.count() * 9 / 10);
    // Both helpers stall for good: only the two budgets end the request, and on time but for the
    // event loop's own delays.
    EXPECT_LT(clock.elapsed(), 2 * budget.count() + waitBudget(3000));
    EXPECT_TRUE(waitUntil([&] { return !isRunning(before[0]) && !isRunning(before[1]); }));

    helpers.setBudget(generous);
    const std::optional<QImage> next = awaitTask(helpers.picture(photo, 200));
    ASSERT_TRUE(next);
    const QList<qint64> ready = helpers.helperIds();
    EXPECT_FALSE(ready.contains(before[0]) || ready.contains(before[1]));

    // Given up for the run.
    expectRefusedUnsent(helpers, stalled);
}

// One overrun may be no more than a busy machine: the request is tried again once no other request
// is waiting, after those that were, and is drawn then. A file that crashed its helper is not tried
// again.
TEST(PreviewProcess, AFileThatOverranOnceIsDrawnWhenNothingElseWaits)
{
    TestEnvironment environment;
    const QString root = environment.root();
    std::optional<StallingHelpers> stalling(std::in_place);
    PreviewProcess helpers;
    const auto generous = testPreviewBudget();
    helpers.setBudget(generous);
    const QString slow = writePicture(root + "/slow-stall.png");
    const QString stuck = writePicture(root + "/stuck-stall.png");
    const QString photo = writePicture(root + "/photo.png");
    helpers.setPoolSize(2);
    warmTwo(helpers, photo);
    const QList<qint64> warm = helpers.helperIds();
    ASSERT_EQ(warm.size(), 2);

    // Both helpers stall, one on a request with the generous budget, one on a request with a
    // short one; a third request waits behind them.
    QStringList ended;
    std::optional<QImage> stuckAnswer, slowAnswer, photoAnswer;
    auto stuckRequest = follow(helpers.picture(stuck, 200), stuckAnswer, ended, "stuck");
    ASSERT_TRUE(waitForBackgroundWork());
    helpers.setBudget(std::chrono::milliseconds(waitBudget(2000)));
    auto slowRequest = follow(helpers.picture(slow, 200), slowAnswer, ended, "slow");
    ASSERT_TRUE(waitForBackgroundWork());
    auto photoRequest = follow(helpers.picture(photo, 200), photoAnswer, ended, "photo");
    ASSERT_TRUE(waitForBackgroundWork());
    ASSERT_EQ(helpers.helperIds(), warm) << "the short budget ran out before the requests were in place";
    // Helpers started from now on draw the stalling files.
    stalling.reset();

    // The slow request overruns: the waiting one goes first, on a new helper, then the slow one
    // again, which is drawn.
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }));
    EXPECT_EQ(ended, QStringList({"photo", "slow"}));
    ASSERT_TRUE(slowAnswer);
    EXPECT_EQ(slowAnswer->width(), 200);
    ASSERT_TRUE(photoAnswer);

    // The stuck helper crashes: its request gives nothing at once, and its file is refused.
    helpers.setBudget(generous);
    const qint64 stuckHelper = helpers.helperIds().contains(warm[0]) ? warm[0] : warm[1];
    ASSERT_TRUE(helpers.helperIds().contains(stuckHelper));
    ::kill(pid_t(stuckHelper), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 3; }));
    EXPECT_FALSE(stuckAnswer);
    EXPECT_FALSE(awaitTask(helpers.picture(stuck, 200)));
    EXPECT_TRUE(awaitTask(helpers.picture(slow, 200)));
}

// An answer is taken apart only within the sizes asked for: a helper gone wrong cannot make the
// program allocate or read beyond them.
TEST(PreviewProtocol, AnswersBeyondTheirBoundsAreRefused)
{
    using namespace previewProtocol;
    QImage picture(120, 80, QImage::Format_ARGB32);
    picture.fill(QColor(10, 20, 30, 128));
    picture.setDevicePixelRatio(2);
    const QByteArray body = encodeAnswer(Answer {true, 3, {picture, picture}, {}});

    const std::optional<Answer> answer = decodeAnswer(body, 120);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->found);
    EXPECT_EQ(answer->number, 3);
    ASSERT_EQ(answer->pictures.size(), 2);
    EXPECT_EQ(answer->pictures[1].size(), QSize(120, 80));
    EXPECT_EQ(answer->pictures[1].devicePixelRatio(), 2);
    EXPECT_EQ(answer->pictures[1].pixelColor(5, 5).alpha(), 128);

    const auto withWord = [&](int index, quint32 word) {
        QByteArray changed = body;
        std::memcpy(changed.data() + index * 4, &word, 4);
        return changed;
    };
    const QByteArray broken[] = {
        body.left(body.size() - 1), // cut short
        body + "x", // more than it says
        withWord(2, 65), // more pictures than any answer holds
        withWord(3, 100000), // wider than the side asked for
        withWord(4, 0), // no height
        withWord(5, QImage::Format_Indexed8), // no 32-bit pixels
        withWord(6, 0), // no pixel ratio
    };
    for (const QByteArray& each : broken)
        EXPECT_FALSE(decodeAnswer(each, 120));
    EXPECT_FALSE(decodeAnswer(body, 100)); // larger than asked for
}

// A model comes back whole and sound or not at all: every count within bounds, every index naming
// a vertex, every value finite.
TEST(PreviewProtocol, ModelsBeyondTheirBoundsAreRefused)
{
    using namespace previewProtocol;
    const auto model = [](std::vector<float> values, std::vector<quint32> indices) {
        return ModelBuffers {QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * 4)),
            QByteArray(reinterpret_cast<const char*>(indices.data()), qsizetype(indices.size() * 4)), {}};
    };
    std::vector<float> triangle;
    for (int v = 0; v < 3; ++v)
        triangle.insert(triangle.end(), {float(v == 1), float(v == 2), 0, 0, 0, 1, 1, 1, 1, 1});
    const QByteArray sound = encodeModel(model(triangle, {0, 1, 2}));
    const std::optional<Answer> answer = decodeAnswer(encodeAnswer(Answer {true, 0, {}, sound}), 1);
    ASSERT_TRUE(answer);
    const std::optional<ModelBuffers> decoded = decodeModel(answer->data, 10);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->vertexCount(), 3);
    EXPECT_EQ(decoded->triangleCount(), 1);

    std::vector<float> notFinite = triangle;
    notFinite[4] = std::numeric_limits<float>::quiet_NaN();
    const QByteArray broken[] = {
        sound.left(sound.size() - 1),
        sound + "x",
        encodeModel(model(triangle, {0, 1, 3})), // an index past the last vertex
        encodeModel(model(triangle, {0, 1})), // no whole triangle
        encodeModel(model(notFinite, {0, 1, 2})),
        encodeModel(model(triangle, {0, 1, 2, 0, 1, 2})), // more triangles than allowed below
    };
    for (const QByteArray& each : broken)
        EXPECT_FALSE(decodeModel(each, 1));
    EXPECT_FALSE(decodeModel(QByteArray(), 1));

    // The file's lights come along, each whole and sound; a broken one refuses the model.
    ModelBuffers lit = model(triangle, {0, 1, 2});
    ModelLight spot;
    spot.kind = ModelLight::Kind::spot;
    spot.withModel = true;
    spot.colour[0] = 3;
    spot.position[1] = 2;
    spot.quadraticFade = 1;
    lit.lights = {spot, ModelLight {}};
    const std::optional<ModelBuffers> litBack = decodeModel(encodeModel(lit), 1);
    ASSERT_TRUE(litBack);
    EXPECT_EQ(litBack->lights, lit.lights);
    const auto withLight = [&](const std::function<void(ModelLight&)>& breakIt, int count = 1) {
        ModelBuffers each = model(triangle, {0, 1, 2});
        ModelLight light;
        breakIt(light);
        each.lights = QList<ModelLight>(count, light);
        return encodeModel(each);
    };
    const QByteArray brokenLights[] = {
        withLight([](ModelLight& light) { light.kind = ModelLight::Kind(4); }),
        withLight([](ModelLight& light) { light.direction[2] = std::numeric_limits<float>::infinity(); }),
        withLight([](ModelLight& light) { light.colour[1] = -0.5f; }),
        withLight([](ModelLight&) {}, mostModelLights + 1),
    };
    for (const QByteArray& each : brokenLights)
        EXPECT_FALSE(decodeModel(each, 1));
    EXPECT_TRUE(decodeModel(withLight([](ModelLight&) {}, mostModelLights), 1));
}
