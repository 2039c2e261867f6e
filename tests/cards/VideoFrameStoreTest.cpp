#include "cards/VideoFrameStore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorosignal.h>

namespace {

// Lets the fake extractions finish when the test says so.
class Gate : public QObject
{
    Q_OBJECT

signals:
    void opened();
};

// A store whose extractions are recorded and held at the gate; each gives the frames set for its
// video (three frames of 100 by 100 pixels unless said otherwise; none for a video set to fail).
struct Fixture
{
    QTemporaryDir dir;
    Gate gate;
    QStringList calls;
    int mostRunning = 0;
    QSet<QString> failing;
    VideoFrameStore store;

    explicit Fixture(qsizetype budget = VideoFrameStore::defaultBudget, int parallel = 2)
        : store(
            [this](QString path) -> QCoro::Task<QList<QImage>> {
                calls.append(path);
                mostRunning = std::max(mostRunning, store.running());
                co_await qCoro(&gate, &Gate::opened);
                if (failing.contains(path))
                    co_return QList<QImage> {};
                QImage frame(100, 100, QImage::Format_ARGB32);
                frame.fill(Qt::red);
                co_return QList<QImage>(3, frame);
            },
            budget, parallel)
    { }

    QString video(const QString& name) { return writeFile(dir.filePath(name), "video bytes"); }

    // Asks for the frames and notes what arrives, -1 until something does.
    void ask(const QString& path, QObject* requester, int& received)
    {
        received = -1;
        store.request(
            path, requester, [&received](const QList<QImage>& frames) { received = int(frames.size()); });
    }
};

} // namespace

// A video first asked for at a scrub position gets the one frame there, read with a seek of its
// own and handed out alone, before the whole set is read; asked again, it has the whole set at once.
TEST(VideoFrameStore, TheFrameUnderThePointerComesFirst)
{
    Fixture fixture;
    QList<int> sought;
    fixture.store.setFrameAt([&sought](QString, int index) -> QCoro::Task<std::optional<QImage>> {
        sought.append(index);
        QImage frame(100, 100, QImage::Format_ARGB32);
        frame.fill(QColor(index, 0, 0));
        co_return frame;
    });
    const QString path = fixture.video("clip.mp4");
    QObject view;
    QList<QList<QImage>> received;
    fixture.store.request(
        path, &view, [&received](const QList<QImage>& frames) { received.append(frames); }, 0.5);
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(sought, QList<int> {6});
    ASSERT_EQ(received[0].size(), 1);
    EXPECT_EQ(received[0][0].pixelColor(0, 0).red(), 6);
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 1; }));
    emit fixture.gate.opened();
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[1].size(), 3);

    QObject later;
    int laterReceived = -1;
    fixture.store.request(
        path, &later, [&laterReceived](const QList<QImage>& frames) { laterReceived = int(frames.size()); }, 0.9);
    EXPECT_EQ(laterReceived, 3);
    EXPECT_EQ(sought.size(), 1);
}

TEST(VideoFrameStore, OneExtractionPerVideoForEveryCaller)
{
    Fixture fixture;
    const QString path = fixture.video("clip.mp4");
    QObject first;
    QObject second;
    int firstReceived = -1;
    int secondReceived = -1;
    fixture.ask(path, &first, firstReceived);
    fixture.ask(path, &second, secondReceived);
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 1; })) << fixture.calls.size();
    QTest::qWait(20);
    emit fixture.gate.opened();
    ASSERT_TRUE(waitUntil([&] { return firstReceived == 3; })) << firstReceived;
    EXPECT_EQ(secondReceived, 3);
    EXPECT_EQ(fixture.calls, QStringList {path});

    // Cached now: a new view gets the frames at once.
    QObject third;
    int thirdReceived = -1;
    fixture.ask(path, &third, thirdReceived);
    EXPECT_EQ(thirdReceived, 3);
    EXPECT_EQ(fixture.store.cached(path).size(), 3);
    EXPECT_EQ(fixture.calls.size(), 1);
}

TEST(VideoFrameStore, RemembersAFailureUntilTheFileChanges)
{
    Fixture fixture;
    const QString path = fixture.video("broken.mp4");
    fixture.failing.insert(path);
    QObject view;
    int received = -1;
    fixture.ask(path, &view, received);
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 1; })) << fixture.calls.size();
    emit fixture.gate.opened();
    ASSERT_TRUE(waitUntil([&] { return received == 0; })) << received;

    // Hovered again, in a new view: answered from memory, not extracted again.
    QObject later;
    fixture.ask(path, &later, received);
    ASSERT_TRUE(waitUntil([&] { return received == 0; })) << received;
    QTest::qWait(20);
    EXPECT_EQ(fixture.calls.size(), 1);

    // The file changed: it is tried again.
    writeFile(path, "other, longer video bytes");
    fixture.failing.remove(path);
    fixture.ask(path, &later, received);
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 2; })) << fixture.calls.size();
    emit fixture.gate.opened();
    ASSERT_TRUE(waitUntil([&] { return received == 3; })) << received;
}

TEST(VideoFrameStore, TheCacheIsBoundedInBytes)
{
    const qsizetype videoBytes = 3 * QImage(100, 100, QImage::Format_ARGB32).sizeInBytes();
    Fixture fixture(2 * videoBytes + videoBytes / 2, 1);
    QStringList paths;
    QObject view;
    for (int i = 0; i < 3; ++i) {
        paths.append(fixture.video(QStringLiteral("clip %1.mp4").arg(i)));
        int received = -1;
        fixture.ask(paths.back(), &view, received);
        ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == i + 1; })) << fixture.calls.size();
        emit fixture.gate.opened();
        ASSERT_TRUE(waitUntil([&] { return received == 3; }))
            << received; // handed over whatever the cache keeps
        EXPECT_LE(fixture.store.cachedBytes(), 2 * videoBytes + videoBytes / 2);
    }
    EXPECT_TRUE(fixture.store.cached(paths[0]).isEmpty()); // the least recently used went
    EXPECT_EQ(fixture.store.cached(paths[1]).size(), 3);
    EXPECT_EQ(fixture.store.cached(paths[2]).size(), 3);
}

// Sweeping over a grid asks for many videos at once: a couple run, the rest wait, and those whose
// cards are gone by their turn are never extracted.
TEST(VideoFrameStore, RunsAFewAtATimeAndDropsRequestsOfCardsThatAreGone)
{
    Fixture fixture(VideoFrameStore::defaultBudget, 2);
    QList<QString> paths;
    std::vector<std::unique_ptr<QObject>> cards;
    std::vector<int> received(6, -1);
    for (int i = 0; i < 6; ++i) {
        paths.append(fixture.video(QStringLiteral("clip %1.mp4").arg(i)));
        cards.push_back(std::make_unique<QObject>());
        fixture.ask(paths.back(), cards.back().get(), received[size_t(i)]);
    }
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 2; })) << fixture.calls.size();
    ASSERT_TRUE(waitUntil([&] { return fixture.store.waiting() == 4; })) << fixture.store.waiting();
    // Every waiting card scrolls away.
    QSet<QString> gone;
    for (int i = 0; i < 6; ++i) {
        if (!fixture.calls.contains(paths[i])) {
            gone.insert(paths[i]);
            cards[size_t(i)].reset();
        }
    }
    emit fixture.gate.opened();
    ASSERT_TRUE(waitUntil([&] { return fixture.store.running() == 0; })) << fixture.store.running();
    QTest::qWait(20);
    EXPECT_EQ(fixture.calls.size(), 2);
    EXPECT_EQ(fixture.store.waiting(), 0);
    EXPECT_EQ(fixture.mostRunning, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(received[size_t(i)], gone.contains(paths[i]) ? -1 : 3) << i;
}

#include "VideoFrameStoreTest.moc"
