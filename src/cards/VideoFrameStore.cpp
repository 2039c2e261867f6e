/*
 * Serves a video's still frames from a cache, or takes the request through three stages: its
 * identity is read in the background, its path waits in a queue, and its extraction runs as a
 * coroutine. The path stays in m_pending through all three, so later requests for it only add a
 * waiter, until finish takes the entry out and hands over the frames. Each co_await can let other
 * requests run or the store be destroyed, so the coroutines test a QPointer before they touch
 * members again.
 */
#include "cards/VideoFrameStore.h"

#include "cards/LiveFaces.h"
#include "cards/PreviewProcess.h"

#include "platform/Background.h"
#include "platform/FileSystem.h"

#include <QHashFunctions>

// Covers the same three fields as the defaulted equality, so equal identities have equal hashes,
// as the failure cache needs.
size_t qHash(const VideoIdentity& video, size_t seed) noexcept
{
    return qHashMulti(seed, video.path, video.size, video.modified);
}

namespace {

// Frames are read by the preview helper process, never in the program: a video is outside data.
QCoro::Task<QList<QImage>> framesFromHelper(QString path)
{
    return PreviewProcess::shared().videoFrames(
        std::move(path), VideoFrameStore::framesPerVideo, VideoFrameStore::framePixels);
}

QCoro::Task<std::optional<QImage>> frameFromHelper(QString path, int index)
{
    return PreviewProcess::shared().videoFrame(
        std::move(path), VideoFrameStore::framesPerVideo, index, VideoFrameStore::framePixels);
}

} // namespace

VideoFrameStore& VideoFrameStore::shared()
{
    // Made on the first call and never deleted, so references to it stay valid until the process
    // ends.
    static VideoFrameStore* store = [] {
        auto* made = new VideoFrameStore(framesFromHelper);
        made->setFrameAt(frameFromHelper);
        return made;
    }();
    return *store;
}

void VideoFrameStore::setSharedExtraction(Extraction extraction)
{
    shared().setExtraction(std::move(extraction));
}

// A parallel below 1 is raised to 1: with 0, startWaiting would never take anything from the
// queue.
VideoFrameStore::VideoFrameStore(
    Extraction extraction, qsizetype budget, int parallel, Identify identify, QObject* parent)
    : QObject(parent)
    , m_extraction(std::move(extraction))
    , m_identify(identify ? std::move(identify) : Identify(&VideoFrameStore::identityOf))
    , m_parallel(std::max(parallel, 1))
    , m_cache(budget)
{ }

std::optional<VideoIdentity> VideoFrameStore::identityOf(const QString& path)
{
    const std::optional<struct stat> info = targetAttributes(path);
    if (!info)
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2'000'000'005, so two writes
    // within one second can still be told apart.
    return VideoIdentity {
        path, qint64(info->st_size), qint64(info->st_mtim.tv_sec) * 1'000'000'000 + info->st_mtim.tv_nsec};
}

qsizetype VideoFrameStore::bytesOf(const QList<QImage>& frames)
{
    qsizetype bytes = 0;
    for (const QImage& frame : frames)
        bytes += frame.sizeInBytes();
    // At least 1, so that a list of null images still counts against the cache's budget.
    return std::max<qsizetype>(bytes, 1);
}

QList<QImage> VideoFrameStore::cached(const QString& path) const
{
    const QList<QImage>* frames = m_cache.object(path);
    return frames ? *frames : QList<QImage> {};
}

void VideoFrameStore::request(const QString& path, QObject* requester, Receiver receive, double position)
{
    // On a hit the receiver runs before request returns, so the caller must be ready for that.
    if (const QList<QImage>* frames = m_cache.object(path)) {
        receive(*frames);
        return;
    }
    const auto pending = m_pending.find(path);
    if (pending != m_pending.end()) {
        pending->waiters.append(Waiter {requester, std::move(receive), position});
        // Asked for again while waiting: it moves to the front, where the pointer is now.
        if (m_queue.removeOne(path))
            m_queue.append(path);
        return;
    }
    // Entered before identify starts, because identify gives up when it finds no entry for the
    // path.
    m_pending.insert(path, Pending {{Waiter {requester, std::move(receive), position}}, std::nullopt});
    identify(path);
}

QCoro::Task<> VideoFrameStore::identify(QString path)
{
    QPointer<VideoFrameStore> self(this);
    const Identify read = m_identify;
    const auto work = [read, path] { return read(path); };
    const std::optional<VideoIdentity> identity = co_await inBackground(work);
    if (!self || !m_pending.contains(path))
        co_return;
    // An unreadable file, or one that failed before with the same size and time, is answered with
    // no frames. The entry has no identity yet, so finish records no failure here.
    if (!identity || m_failures.contains(*identity)) {
        finish(path, {});
        co_return;
    }
    m_pending[path].identity = identity;
    m_queue.append(path);
    startWaiting();
}

void VideoFrameStore::startWaiting()
{
    while (m_running < m_parallel && !m_queue.isEmpty()) {
        const QString path = m_queue.takeLast();
        Pending& pending = m_pending[path];
        pending.waiters.removeIf([](const Waiter& waiter) { return waiter.requester.isNull(); });
        if (pending.waiters.isEmpty()) {
            m_pending.remove(path); // every card that wanted it is gone
            continue;
        }
        // Counted before the call: a coroutine runs at once up to its first suspension, and
        // extract may already lower the count and call startWaiting again.
        ++m_running;
        extract(path);
    }
}

QCoro::Task<> VideoFrameStore::extract(QString path)
{
    QPointer<VideoFrameStore> self(this);
    // The frame under the pointer of the latest requester first: one seek, and it is on screen.
    double position = -1;
    // The last living waiter with a position wins: 0.2, -1, 0.7 gives 0.7.
    for (const Waiter& waiter : std::as_const(m_pending[path].waiters)) {
        if (waiter.requester && waiter.position >= 0)
            position = waiter.position;
    }
    if (m_frameAt && position >= 0) {
        const FrameAt frameAt = m_frameAt;
        const std::optional<QImage> first = co_await frameAt(path, LiveFaces::frameIndex(framesPerVideo, position));
        if (!self)
            co_return;
        // A missing or null first frame is passed over; the full extraction follows either way.
        if (first && !first->isNull() && m_pending.contains(path)) {
            // A copy, since a receiver may call request and so change the list or the hash during
            // the loop.
            const QList<Waiter> waiters = m_pending[path].waiters;
            for (const Waiter& waiter : waiters) {
                if (waiter.requester)
                    waiter.receive({*first});
            }
        }
    }
    const Extraction extraction = m_extraction;
    const QList<QImage> frames = co_await extraction(path);
    if (!self)
        co_return;
    // The slot is held through both reads and given back before the receivers run.
    --m_running;
    finish(path, frames);
    startWaiting();
}

void VideoFrameStore::finish(const QString& path, const QList<QImage>& frames)
{
    // Taken out first, so a receiver that asks for this path again does not append to the list
    // being walked.
    const Pending pending = m_pending.take(path);
    if (frames.isEmpty()) {
        // Without an identity nothing is remembered, and the next request reads the file's
        // attributes again.
        if (pending.identity)
            m_failures.insert(*pending.identity, new bool(true));
    } else {
        // Too large for the whole budget: handed out, not kept.
        m_cache.insert(path, new QList<QImage>(frames), bytesOf(frames));
    }
    for (const Waiter& waiter : pending.waiters) {
        if (waiter.requester)
            waiter.receive(frames);
    }
}
