#pragma once

#include "platform/PreviewProtocol.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QProcess;
class QTimer;

// The program's side of the preview helper (varnholt-previews, beside the program's executable):
// everything that parses a file's contents to draw its picture (fonts, PDF pages, images, audio,
// video, colour tables) runs there, in a process with limited memory and CPU, never in the program.
// The program opens each request's file itself (a symbolic link is never followed) and passes the
// open descriptor; the helper, shut in as it is, opens no file by name.
//
// Helpers are started on demand, as many as the machine has cores, and each takes one request at a
// time. Requests for pictures in view go first, the newest first, to helpers at the program's own
// priority; those for pictures out of view are still answered (their pictures are kept for when
// they come back), the newest first, by as many helpers again at a lower priority (nice). Each request has a wall-clock budget: a helper that overruns
// it is killed and replaced, and a helper that crashes is replaced. A request that crashed its
// helper gives nothing and its file (by path, size and modification time) is not tried again this
// run. A request that overran is tried once more when no other request is waiting, since a busy
// machine alone can make a drawing slow; only a file that overruns a second time is given up for
// the run. Every call gives nothing rather than fail, and none blocks: use from the main thread.
// While nothing is asked nothing runs (idle helpers wait on their input).
class PreviewProcess : public QObject
{
    Q_OBJECT

public:
    // Set by a caller that no longer wants the answer: a request still waiting is dropped.
    using Abandoned = std::shared_ptr<std::atomic_bool>;
    // Set while the picture asked for is out of view: the request waits behind those in view and
    // goes to a helper of lower priority, but it is answered.
    using OutOfView = std::shared_ptr<const std::atomic_bool>;

    // Helpers of each priority at most, one per core (at least two) unless set.
    static int defaultPoolSize();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' builds run several times slower.
    static constexpr std::chrono::milliseconds defaultBudget {24000};
#else
    static constexpr std::chrono::milliseconds defaultBudget {6000};
#endif
    // Helpers that in a row end before they are ready, after which the program stops starting them.
    static constexpr int mostFailedStarts = 4;

    // The program's one pool; VARNHOLT_PREVIEWS_BUDGET_MS, when set, is its budget (for tests).
    static PreviewProcess& shared();

    explicit PreviewProcess(QObject* parent = nullptr);
    ~PreviewProcess() override;

    // The drawn preview of a file whose name gives it a preview kind (previewKind::forPath), `side`
    // points wide at `scale` pixels per point.
    QCoro::Task<std::optional<QImage>> drawnPreview(
        QString path, double side, double scale, Abandoned abandoned = {}, OutOfView outOfView = {});
    // The file's own picture as an image decoder reads it, no more than `pixels` on its longer side.
    QCoro::Task<std::optional<QImage>> picture(
        QString path, int pixels, Abandoned abandoned = {}, OutOfView outOfView = {});
    // A PDF's first page on white paper, no more than `pixels` on its longer side, and its page count.
    struct PdfPage
    {
        QImage image;
        int pageCount = 0;
    };
    QCoro::Task<std::optional<PdfPage>> pdfPage(
        QString path, int pixels, Abandoned abandoned = {}, OutOfView outOfView = {});
    // Up to `count` still frames spread over a video, each at most `pixels` on its longer side;
    // the request has twice the budget of the others.
    QCoro::Task<QList<QImage>> videoFrames(
        QString path, int count, int pixels, Abandoned abandoned = {}, OutOfView outOfView = {});
    // The one of those `count` frames at `index`, sought directly.
    QCoro::Task<std::optional<QImage>> videoFrame(QString path, int count, int index, int pixels, Abandoned abandoned = {});

    // A 3D model read into buffers, centred on the origin and scaled into the unit sphere; none for
    // a file that is no model the helper reads, or has too many triangles.
    QCoro::Task<std::optional<previewProtocol::ModelBuffers>> modelMesh(QString path, Abandoned abandoned = {});

    // The time one request may take, counted from when its helper is ready; a helper has twice as
    // long to become ready. A helper for pictures out of view, which yields the processor to
    // others, has this much of its own processor time, within a longer wait.
    void setBudget(std::chrono::milliseconds budget) { m_budget = budget; }
    int poolSize() const { return m_poolSize; }
    void setPoolSize(int size) { m_poolSize = std::max(size, 1); }
    // The process ids of the running helpers, for tests.
    QList<qint64> helperIds() const;
    // Stops every helper; requests in flight give nothing (their files are not blamed).
    void stop();

private:
    struct Job;
    struct Helper;

    // Sends the request and gives the helper's answer; none when the file is not a regular file
    // (a link is not followed), was refused before, or the helper failed on it.
    QCoro::Task<std::optional<previewProtocol::Answer>> ask(previewProtocol::Request request, int largestSide,
        Abandoned abandoned, int budgets = 1, OutOfView outOfView = {});
    void dispatch();
    // Drops the waiting requests that nobody wants any more (all of them once helpers can't start).
    void dropAbandoned();
    // Sends the newest waiting request of the priority to an idle helper of that priority, or to
    // one started for it; false when there is none or no helper for it.
    bool dispatchNewest(bool background);
    Helper* helperFor(bool background);
    Helper* startHelper(bool background);
    // Opens the request's file off the main thread, then passes it and the request to the helper.
    QCoro::Task<> send(Helper& helper, std::shared_ptr<Job> job);
    Helper* helperWith(const std::shared_ptr<Job>& job) const;
    void startBudget(Helper& helper);
    // True when a helper out of view ran out of time without using its budget of processor time,
    // and has been given the rest.
    bool extendsBudget(Helper& helper);
    void readAnswers(Helper& helper);
    // What ended a helper while it had a request, as far as the request's file is concerned.
    enum class Blame {
        none, // the helper failed on its own, or was stopped
        crash, // it crashed on the file or answered nonsense: the file is refused
        overrun, // it ran out of the request's budget: the file may be tried once more
    };
    // Kills the helper; its request gives nothing, or waits for another try after a first overrun.
    void retire(Helper& helper, Blame blame);

    std::deque<std::shared_ptr<Job>> m_queue;
    // Requests that overran once, sent again when no request in m_queue is waiting.
    std::deque<std::shared_ptr<Job>> m_retries;
    std::vector<std::unique_ptr<Helper>> m_helpers;
    // (path, size, modification time) of files that crashed a helper or overran twice.
    QSet<QString> m_refused;
    // Those of files that overran once.
    QSet<QString> m_overran;
    std::chrono::milliseconds m_budget = defaultBudget;
    int m_poolSize = defaultPoolSize();
    bool m_unavailable = false; // the helper program cannot be started, or dies before answering
    int m_failedStarts = 0; // helpers in a row that ended before they were ready
};
