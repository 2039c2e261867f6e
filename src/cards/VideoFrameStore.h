#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A video as it was on disk when its frames were asked for: a file changed since is a new video.
struct VideoIdentity
{
    QString path;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch

    friend bool operator==(const VideoIdentity&, const VideoIdentity&) = default;
};

size_t qHash(const VideoIdentity& video, size_t seed = 0) noexcept;

// The still frames of videos that their cards scrub through, shared by every view of one video:
// each video is extracted once, however many views ask at the same time, and kept in a cache
// bounded in bytes. A video that gave no frames is remembered as it was on disk, so showing it
// again does not start its extraction again until the file changes. At most a few extractions
// run at once; the others wait, newest first, and a waiting one whose views are all gone is
// dropped without being run. A video first asked for at a scrub position gets the one frame there
// read first, with a single seek, and handed out before the others are read. Main thread only.
class VideoFrameStore : public QObject
{
    Q_OBJECT

public:
    // Reads the frames of the video at the path; runs elsewhere (the previews helper process).
    using Extraction = std::function<QCoro::Task<QList<QImage>>(QString path)>;
    // Reads what identifies the file at the path; blocks, runs on the thread pool. None when the
    // file cannot be read.
    using Identify = std::function<std::optional<VideoIdentity>(const QString& path)>;
    // Reads the one frame of framesPerVideo at the index; runs elsewhere too.
    using FrameAt = std::function<QCoro::Task<std::optional<QImage>>(QString path, int index)>;
    // Receives the frames, possibly none; before them, when the request gave a position and was
    // the one to start the extraction, the frame at that position alone.
    using Receiver = std::function<void(const QList<QImage>& frames)>;

    // What is read of each video: a dozen frames spread over it, at most 720 pixels on a side.
    static constexpr int framesPerVideo = 12;
    static constexpr int framePixels = 720;
    static constexpr qsizetype defaultBudget = 64 * 1024 * 1024;
    static constexpr int defaultParallel = 2;
    static constexpr int rememberedFailures = 4096;

    static VideoFrameStore& shared();
    // Replaces how the shared store extracts frames, which is otherwise the preview helper process.
    static void setSharedExtraction(Extraction extraction);

    explicit VideoFrameStore(Extraction extraction, qsizetype budget = defaultBudget,
        int parallel = defaultParallel, Identify identify = {}, QObject* parent = nullptr);

    // The frames of the video at the path, to `receive`, for as long as `requester` lives: at once
    // when cached, else when its extraction ends. A request whose requester is gone before its
    // extraction starts costs nothing more. `position` is where the requester scrubs (0…1), below
    // 0 for nowhere.
    void request(const QString& path, QObject* requester, Receiver receive, double position = -1);
    // The frames cached for the path, without waiting; empty when none are.
    QList<QImage> cached(const QString& path) const;

    void setExtraction(Extraction extraction) { m_extraction = std::move(extraction); }
    // How the frame at a scrub position is read first; without one, only the whole set is read.
    void setFrameAt(FrameAt frameAt) { m_frameAt = std::move(frameAt); }
    qsizetype cachedBytes() const { return m_cache.totalCost(); }
    int running() const { return m_running; }
    int waiting() const { return int(m_queue.size()); }

    static std::optional<VideoIdentity> identityOf(const QString& path);
    static qsizetype bytesOf(const QList<QImage>& frames);

private:
    struct Waiter
    {
        QPointer<QObject> requester;
        Receiver receive;
        double position = -1;
    };
    struct Pending
    {
        QList<Waiter> waiters;
        std::optional<VideoIdentity> identity;
    };

    QCoro::Task<> identify(QString path);
    QCoro::Task<> extract(QString path);
    void startWaiting();
    void finish(const QString& path, const QList<QImage>& frames);

    Extraction m_extraction;
    FrameAt m_frameAt;
    Identify m_identify;
    int m_parallel;
    int m_running = 0;
    QHash<QString, Pending> m_pending; // by path: being identified, waiting or being extracted
    QList<QString> m_queue; // identified and waiting for an extraction, newest last
    QCache<QString, QList<QImage>> m_cache;
    QCache<VideoIdentity, bool> m_failures {rememberedFailures};
};
