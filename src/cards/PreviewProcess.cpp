#include "cards/PreviewProcess.h"

#include "platform/Background.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <qcoro/qcorofuture.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace previewProtocol;

namespace {

// Files remembered as crashing or stalling a helper; past this many a list starts again.
constexpr qsizetype mostRefused = 4096;

// A helper for pictures out of view runs niced, so on a busy machine it may wait long for the
// processor: its budget counts the processor time it got, up to this many budgets of waiting.
constexpr int mostBackgroundWaits = 8;
// The least time before a budget that still has processor time left is looked at again.
constexpr std::chrono::milliseconds leastRecheck {100};

// The processor time a process has used, in nanoseconds; -1 when it can't be read.
qint64 processorTime(qint64 processId)
{
    clockid_t clock {};
    timespec used {};
    if (processId <= 0 || ::clock_getcpuclockid(pid_t(processId), &clock) != 0
        || ::clock_gettime(clock, &used) != 0)
        return -1;
    return qint64(used.tv_sec) * 1'000'000'000 + used.tv_nsec;
}

void remember(QSet<QString>& files, const QString& identity)
{
    if (files.size() >= mostRefused)
        files.clear();
    files.insert(identity);
}

QString helperIn(const QString& folder)
{
    const QString path = folder + QStringLiteral("/varnholt-previews");
    return QFileInfo(path).isExecutable() ? path : QString();
}

// Beside the program's executable; tests, whose executables sit elsewhere in the build, find it in
// the build folder. Reads the disk the first time: called off the main thread first.
const QString& helperProgram()
{
    static const QString program = [] {
        const QString beside = helperIn(QCoreApplication::applicationDirPath());
        if (!beside.isEmpty() || !qEnvironmentVariableIsSet("VARNHOLT_BUILD_DIR"))
            return beside;
        return helperIn(qEnvironmentVariable("VARNHOLT_BUILD_DIR") + QStringLiteral("/bin"));
    }();
    return program;
}

// A request's file, opened for the helper, and its path, size and modification time, which a
// refusal is remembered by.
struct OpenedFile
{
    FileDescriptor descriptor;
    QString identity;
};

OpenedFile openForHelper(const QString& path)
{
    OpenedFile opened {openRequestFile(path), {}};
    struct stat info
    {
    };
    if (!opened.descriptor.isValid() || ::fstat(opened.descriptor.get(), &info) != 0)
        return {};
    opened.identity = path + u'\n' + QString::number(info.st_size) + u'\n'
        + QString::number(info.st_mtim.tv_sec) + u'.' + QString::number(info.st_mtim.tv_nsec);
    return opened;
}

} // namespace

struct PreviewProcess::Job
{
    QString path;
    QByteArray message;
    QString identity; // known once the file is open
    bool sent = false; // the file and the request are on their way to the helper
    int largestSide = 0;
    int budgets = 1; // how many of the pool's budget the request may take
    bool retried = false; // overran once and was sent again
    Abandoned abandoned;
    OutOfView outOfView;
    QPromise<std::optional<Answer>> promise;

    void finish(std::optional<Answer> answer)
    {
        promise.addResult(std::move(answer));
        promise.finish();
    }
};

struct PreviewProcess::Helper
{
    QProcess* process = nullptr; // deleted once it has ended
    FileDescriptor files; // the program's end of the helper's file channel
    QTimer* budget = nullptr; // a child of the process; runs only while a request is in flight
    std::shared_ptr<Job> job;
    QByteArray body;
    qint64 received = -1; // bytes of `body` read; -1 while its length is still to come
    bool ready = false; // has said so: it reads requests from now on
    bool background = false; // runs at a lower priority, for pictures out of view
    QElapsedTimer requestClock; // since its request's budget started
    qint64 processorAtRequest = -1; // its processor time then, in nanoseconds
};

namespace {

bool isOutOfView(const PreviewProcess::OutOfView& outOfView)
{
    return outOfView && outOfView->load();
}

} // namespace

int PreviewProcess::defaultPoolSize()
{
    return std::max(2, QThread::idealThreadCount());
}

PreviewProcess& PreviewProcess::shared()
{
    // Lives as long as the program: views everywhere await it.
    static auto* pool = [] {
        auto* made = new PreviewProcess;
        // Tests of the whole program on a loaded machine give the helpers longer.
        bool given = false;
        const int budget = qEnvironmentVariableIntValue("VARNHOLT_PREVIEWS_BUDGET_MS", &given);
        if (given && budget > 0)
            made->setBudget(std::chrono::milliseconds(budget));
        return made;
    }();
    return *pool;
}

PreviewProcess::PreviewProcess(QObject* parent)
    : QObject(parent)
{
}

PreviewProcess::~PreviewProcess()
{
    stop();
}

void PreviewProcess::stop()
{
    for (std::deque<std::shared_ptr<Job>>* jobs : {&m_queue, &m_retries}) {
        const std::deque<std::shared_ptr<Job>> waiting = std::exchange(*jobs, {});
        for (const std::shared_ptr<Job>& job : waiting)
            job->finish(std::nullopt);
    }
    while (!m_helpers.empty())
        retire(*m_helpers.front(), Blame::none);
}

QList<qint64> PreviewProcess::helperIds() const
{
    QList<qint64> ids;
    for (const auto& helper : m_helpers)
        ids.append(helper->process->processId());
    return ids;
}

QCoro::Task<std::optional<QImage>> PreviewProcess::drawnPreview(
    QString path, double side, double scale, Abandoned abandoned, OutOfView outOfView)
{
    if (!(side >= 1 && side <= longestSide) || !(scale > 0 && scale <= 8))
        co_return std::nullopt;
    Request request {Tag::drawnPreview, path, side, scale, 0, 0};
    const int largest = int(std::ceil(side * scale)) + 1;
    const std::optional<Answer> answer = co_await ask(request, largest, abandoned, 1, outOfView);
    if (!answer || !answer->found || answer->pictures.isEmpty())
        co_return std::nullopt;
    co_return answer->pictures.first();
}

QCoro::Task<std::optional<QImage>> PreviewProcess::picture(
    QString path, int pixels, Abandoned abandoned, OutOfView outOfView)
{
    if (pixels < 1 || pixels > longestSide)
        co_return std::nullopt;
    Request request {Tag::picture, path, 0, 1, pixels, 0};
    const std::optional<Answer> answer = co_await ask(request, pixels, abandoned, 1, outOfView);
    if (!answer || !answer->found || answer->pictures.isEmpty())
        co_return std::nullopt;
    co_return answer->pictures.first();
}

QCoro::Task<std::optional<PreviewProcess::PdfPage>> PreviewProcess::pdfPage(
    QString path, int pixels, Abandoned abandoned, OutOfView outOfView)
{
    if (pixels < 1 || pixels > longestSide)
        co_return std::nullopt;
    Request request {Tag::pdfPage, path, 0, 1, pixels, 0};
    const std::optional<Answer> answer = co_await ask(request, pixels, abandoned, 1, outOfView);
    if (!answer || !answer->found || answer->pictures.isEmpty() || answer->number < 1)
        co_return std::nullopt;
    co_return PdfPage {answer->pictures.first(), answer->number};
}

QCoro::Task<QList<QImage>> PreviewProcess::videoFrames(
    QString path, int count, int pixels, Abandoned abandoned, OutOfView outOfView)
{
    if (count < 1 || pixels < 1 || pixels > longestSide)
        co_return {};
    Request request {Tag::videoFrames, path, 0, 1, pixels, std::min(count, mostPictures)};
    const std::optional<Answer> answer = co_await ask(request, pixels, abandoned, 2, outOfView);
    if (!answer || !answer->found)
        co_return {};
    co_return answer->pictures.mid(0, count);
}

QCoro::Task<std::optional<QImage>> PreviewProcess::videoFrame(
    QString path, int count, int index, int pixels, Abandoned abandoned)
{
    if (count < 1 || count > mostPictures || index < 0 || index >= count || pixels < 1 || pixels > longestSide)
        co_return std::nullopt;
    Request request {Tag::videoFrame, path, 0, 1, pixels, count, index};
    const std::optional<Answer> answer = co_await ask(request, pixels, abandoned);
    if (!answer || !answer->found || answer->pictures.isEmpty())
        co_return std::nullopt;
    co_return answer->pictures.first();
}

QCoro::Task<std::optional<ModelBuffers>> PreviewProcess::modelMesh(QString path, Abandoned abandoned)
{
    Request request {Tag::modelMesh, path, 0, 1, 0, 0};
    const std::optional<Answer> answer = co_await ask(request, 1, abandoned);
    if (!answer || !answer->found)
        co_return std::nullopt;
    // Checking every value of a large model is no work for the main thread.
    const QByteArray data = answer->data;
    const auto decode = [data] { return decodeModel(data, mostModelTriangles); };
    co_return co_await inBackground(decode);
}

QCoro::Task<std::optional<Answer>> PreviewProcess::ask(
    Request request, int largestSide, Abandoned abandoned, int budgets, OutOfView outOfView)
{
    QPointer<PreviewProcess> self(this);
    const auto findHelper = [] { helperProgram(); };
    co_await inBackground(findHelper);
    if (!self || m_unavailable || (abandoned && abandoned->load()))
        co_return std::nullopt;
    auto job = std::make_shared<Job>();
    job->path = request.path;
    job->message = framed(encodeRequest(request));
    job->largestSide = largestSide;
    job->budgets = budgets;
    job->abandoned = std::move(abandoned);
    job->outOfView = std::move(outOfView);
    job->promise.start();
    QFuture<std::optional<Answer>> answer = job->promise.future();
    m_queue.push_back(std::move(job));
    dispatch();
    co_return co_await answer;
}

void PreviewProcess::dispatch()
{
    dropAbandoned();
    // In view first, then out of view; each priority has helpers of its own.
    while (dispatchNewest(false) || dispatchNewest(true)) { }
    // A request that overran once goes again only when no other is waiting.
    while (m_queue.empty() && !m_retries.empty()) {
        const std::shared_ptr<Job> next = m_retries.front();
        Helper* helper = helperFor(isOutOfView(next->outOfView));
        if (!helper)
            break;
        m_retries.pop_front();
        send(*helper, next);
    }
    if (m_unavailable)
        dropAbandoned();
}

void PreviewProcess::dropAbandoned()
{
    for (std::deque<std::shared_ptr<Job>>* jobs : {&m_queue, &m_retries}) {
        for (auto job = jobs->begin(); job != jobs->end();) {
            if (m_unavailable || ((*job)->abandoned && (*job)->abandoned->load())) {
                const std::shared_ptr<Job> dropped = *job;
                job = jobs->erase(job);
                dropped->finish(std::nullopt);
            } else {
                ++job;
            }
        }
    }
}

bool PreviewProcess::dispatchNewest(bool background)
{
    const auto newest = std::find_if(m_queue.rbegin(), m_queue.rend(),
        [background](const std::shared_ptr<Job>& job) { return isOutOfView(job->outOfView) == background; });
    if (newest == m_queue.rend())
        return false;
    Helper* helper = helperFor(background);
    if (!helper)
        return false;
    const std::shared_ptr<Job> next = *newest;
    m_queue.erase(std::next(newest).base());
    send(*helper, next);
    return true;
}

PreviewProcess::Helper* PreviewProcess::helperFor(bool background)
{
    int running = 0;
    for (const auto& helper : m_helpers) {
        if (helper->background != background)
            continue;
        if (!helper->job)
            return helper.get();
        ++running;
    }
    return running < poolSize() ? startHelper(background) : nullptr;
}

PreviewProcess::Helper* PreviewProcess::startHelper(bool background)
{
    const QString& program = helperProgram();
    if (program.isEmpty()) {
        m_unavailable = true;
        return nullptr;
    }
    // The helper's file channel: one end stays here, the other is its descriptor `fileChannel`.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    FileDescriptor helperEnd(ends[1]);
    auto helper = std::make_unique<Helper>();
    Helper* started = helper.get();
    helper->files = FileDescriptor(ends[0]);
    helper->process = new QProcess;
    helper->process->setProgram(program);
    helper->background = background;
    if (background)
        helper->process->setArguments({QStringLiteral("--background")});
    helper->process->setChildProcessModifier([end = helperEnd.get()] {
        // In the child, before it runs the helper: only calls that are safe after fork.
        if (end == fileChannel)
            ::fcntl(end, F_SETFD, 0);
        else
            ::dup2(end, fileChannel);
    });
    helper->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->budget = new QTimer(helper->process);
    helper->budget->setSingleShot(true);
    // A helper that overruns a request's budget may be stuck on its file; one that is not ready in
    // time, or ends before it is, failed to start and no file is to blame.
    connect(helper->budget, &QTimer::timeout, this, [this, started] {
        if (started->ready && extendsBudget(*started))
            return;
        retire(*started, started->ready ? Blame::overrun : Blame::none);
    });
    connect(helper->process, &QProcess::readyReadStandardOutput, this, [this, started] { readAnswers(*started); });
    connect(helper->process, &QProcess::finished, this,
        [this, started] { retire(*started, started->ready ? Blame::crash : Blame::none); });
    connect(helper->process, &QProcess::errorOccurred, this, [this, started](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qWarning("The preview helper %s cannot be started.", qPrintable(started->process->program()));
            m_unavailable = true;
            retire(*started, Blame::none);
        }
    });
    m_helpers.push_back(std::move(helper));
    started->process->start(QIODevice::ReadWrite);
    started->budget->start(2 * m_budget);
    return started;
}

PreviewProcess::Helper* PreviewProcess::helperWith(const std::shared_ptr<Job>& job) const
{
    for (const auto& helper : m_helpers) {
        if (helper->job == job)
            return helper.get();
    }
    return nullptr;
}

QCoro::Task<> PreviewProcess::send(Helper& helper, std::shared_ptr<Job> job)
{
    helper.job = job;
    QPointer<PreviewProcess> self(this);
    // Opened here, not by the helper: it gets the file itself, never a name to open.
    const QString path = job->path;
    const auto open = [path] { return std::make_shared<OpenedFile>(openForHelper(path)); };
    const std::shared_ptr<OpenedFile> opened = co_await inBackground(open);
    // The helper may have ended meanwhile, and its request with it.
    Helper* owner = self ? helperWith(job) : nullptr;
    if (!owner)
        co_return;
    if (!opened->descriptor.isValid() || m_refused.contains(opened->identity)
        || (job->abandoned && job->abandoned->load())) {
        owner->job.reset();
        job->finish(std::nullopt);
        dispatch();
        co_return;
    }
    job->identity = opened->identity;
    if (!sendFile(owner->files.get(), opened->descriptor.get())) {
        retire(*owner, Blame::none);
        co_return;
    }
    job->sent = true;
    if (owner->ready)
        startBudget(*owner);
    owner->process->write(job->message);
}

void PreviewProcess::startBudget(Helper& helper)
{
    helper.requestClock.start();
    helper.processorAtRequest = helper.background ? processorTime(helper.process->processId()) : -1;
    helper.budget->start(helper.job->budgets * m_budget);
}

bool PreviewProcess::extendsBudget(Helper& helper)
{
    if (!helper.background || !helper.job || helper.processorAtRequest < 0)
        return false;
    const qint64 now = processorTime(helper.process->processId());
    if (now < 0)
        return false;
    using std::chrono::milliseconds;
    const milliseconds allowed = helper.job->budgets * m_budget;
    const milliseconds used {(now - helper.processorAtRequest) / 1'000'000};
    if (used >= allowed || helper.requestClock.elapsed() >= mostBackgroundWaits * allowed.count())
        return false;
    helper.budget->start(std::max(allowed - used, leastRecheck));
    return true;
}

void PreviewProcess::readAnswers(Helper& helper)
{
    QProcess& process = *helper.process;
    for (;;) {
        if (helper.received < 0) {
            quint32 length = 0;
            if (process.bytesAvailable() < qint64(sizeof length))
                return;
            process.read(reinterpret_cast<char*>(&length), sizeof length);
            if (!helper.ready && length == 0) {
                // The helper's first word, an empty message: it is ready for requests.
                helper.ready = true;
                m_failedStarts = 0;
                helper.budget->stop();
                if (helper.job && helper.job->sent)
                    startBudget(helper);
                continue;
            }
            if (length > largestAnswer || !helper.job || !helper.job->sent || !helper.ready) {
                // Not what a helper says: it is broken, and so is what it was reading.
                retire(helper, helper.ready ? Blame::crash : Blame::none);
                return;
            }
            helper.body = QByteArray(qsizetype(length), Qt::Uninitialized);
            helper.received = 0;
        }
        const qint64 wanted = helper.body.size() - helper.received;
        if (wanted > 0) {
            const qint64 read = process.read(helper.body.data() + helper.received, wanted);
            if (read <= 0)
                return;
            helper.received += read;
            if (read < wanted)
                return;
        }
        const std::shared_ptr<Job> job = std::move(helper.job);
        helper.budget->stop();
        const std::optional<Answer> answer = decodeAnswer(helper.body, job->largestSide);
        helper.body = {};
        helper.received = -1;
        if (!answer) {
            helper.job = job;
            retire(helper, Blame::crash);
            return;
        }
        job->finish(answer);
        dispatch();
        return;
    }
}

void PreviewProcess::retire(Helper& helper, Blame blame)
{
    const std::shared_ptr<Job> job = std::move(helper.job);
    QProcess* process = helper.process;
    helper.budget->stop();
    process->disconnect(this);
    helper.budget->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    }
    if (!helper.ready && ++m_failedStarts >= mostFailedStarts && !m_unavailable) {
        qWarning("The preview helper %s does not start; files are no longer drawn.", qPrintable(process->program()));
        m_unavailable = true;
    }
    std::erase_if(m_helpers, [&](const std::unique_ptr<Helper>& each) { return each.get() == &helper; });
    if (job && job->sent && blame == Blame::overrun && !job->retried && !m_overran.contains(job->identity)) {
        // Perhaps only slow on a busy machine: tried again once the helpers have nothing waiting.
        remember(m_overran, job->identity);
        job->retried = true;
        job->sent = false;
        m_retries.push_back(job);
    } else if (job) {
        if (blame != Blame::none && job->sent)
            remember(m_refused, job->identity);
        job->finish(std::nullopt);
    }
    // The next request starts a fresh helper.
    dispatch();
}
