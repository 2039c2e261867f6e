// varnholt-previews: the helper process that draws the pictures of files from their contents.
//
// The program starts one or two of these and asks them, one request at a time, over standard input
// and output (platform/PreviewProtocol.h), once the helper has said it is ready; each request's
// file comes already open, over the socket at previewProtocol::fileChannel. Everything here parses
// files that simply landed in a watched folder, so the process shuts itself in before it reads
// anything: bounded memory and CPU, no core dumps, no new privileges, nothing open but its standard
// streams and that socket, namespaces of its own where the kernel allows them, a system-call filter
// (previews/Confinement.h), and gone when the program is. A crash or a hang costs the program one
// picture; it kills and replaces the helper.
#include "platform/PreviewProtocol.h"
#include "previews/Confinement.h"
#include "previews/ModelScene.h"
#include "previews/Renderers.h"

#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace previewProtocol;

// Memory the helper may map for its data, pixels and threads' stacks included.
[[maybe_unused]] constexpr rlim_t dataLimit = rlim_t(1536) * 1024 * 1024;
// CPU seconds: past `recycleAfter` the helper leaves between two requests, and the program starts a
// fresh one when it next needs one; the limit itself only stops a runaway request.
constexpr rlim_t cpuLimit = 180;
constexpr long recycleAfter = 120;

// Gone with the program, even when it is killed. Set again after each change of credentials,
// which may clear it.
void dieWithTheProgram()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        std::_Exit(0);
}

bool isSocket(int descriptor)
{
    struct stat info
    {
    };
    return ::fstat(descriptor, &info) == 0 && S_ISSOCK(info.st_mode);
}

void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit {soft, hard};
    ::setrlimit(resource, &limit);
}

void limitThisProcess(bool background)
{
    // Only standard input, output, error and the file channel stay open, whatever the program had
    // open when it started this one.
    constexpr int firstOther = fileChannel + 1;
    if (::syscall(SYS_close_range, unsigned(firstOther), ~0U, 0U) != 0) {
        for (int descriptor = firstOther; descriptor < 1024; ++descriptor)
            ::close(descriptor);
    }
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    dieWithTheProgram();
    setLimit(RLIMIT_CORE, 0, 0);
    setLimit(RLIMIT_CPU, cpuLimit, cpuLimit + 10);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps terabytes of shadow memory, so its builds go without this limit.
    setLimit(RLIMIT_DATA, dataLimit, dataLimit);
#endif
    // Pictures out of view come second to everything else.
    if (background)
        ::setpriority(PRIO_PROCESS, 0, 10);
}

// Reads or writes all `size` bytes, going on after interrupted and partial calls; false at the
// pipe's end or on an error.
template<typename Transfer, typename Byte>
bool transferAll(Transfer transfer, int descriptor, Byte* data, size_t size)
{
    while (size > 0) {
        const ssize_t length = transfer(descriptor, data, size);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return false;
        data += length;
        size -= size_t(length);
    }
    return true;
}

bool readExactly(int descriptor, char* data, size_t size)
{
    return transferAll(::read, descriptor, data, size);
}

bool writeAll(int descriptor, const QByteArray& bytes)
{
    return transferAll(::write, descriptor, bytes.constData(), size_t(bytes.size()));
}

// The next request's body; none when the program has closed the pipe or sent a broken message.
std::optional<QByteArray> nextRequest()
{
    quint32 length = 0;
    if (!readExactly(STDIN_FILENO, reinterpret_cast<char*>(&length), sizeof length) || length > largestRequest)
        return std::nullopt;
    QByteArray body(qsizetype(length), Qt::Uninitialized);
    if (!readExactly(STDIN_FILENO, body.data(), length))
        return std::nullopt;
    return body;
}

// For the tests of the program's side: a file whose name ends so makes this helper stall, as a
// parser caught in a loop would.
void stallWhenAsked(const QString& path)
{
    static const QString stallOn = qEnvironmentVariable("VARNHOLT_PREVIEWS_STALL_ON");
    if (!stallOn.isEmpty() && path.endsWith(stallOn)) {
        for (;;)
            ::pause();
    }
}

Answer answerTo(const Request& request, FileDescriptor descriptor)
{
    stallWhenAsked(request.path);
    const previews::InputFile file(request.path, std::move(descriptor));
    Answer answer;
    const auto found = [&](std::optional<QImage> picture) {
        if (picture && !picture->isNull()) {
            answer.found = true;
            answer.pictures.append(*picture);
        }
    };
    switch (request.tag) {
    case Tag::drawnPreview:
        found(previews::renderPreview(file, request.side, request.scale));
        break;
    case Tag::picture:
        found(previews::readPicture(file, request.pixels));
        break;
    case Tag::pdfPage:
        if (const std::optional<previews::PdfPage> page = previews::renderPdfPage(file, request.pixels)) {
            found(page->image);
            answer.number = page->pageCount;
        }
        break;
    case Tag::videoFrames:
        answer.pictures
            = previews::extractVideoFrames(file, std::clamp(request.count, 0, mostPictures), request.pixels);
        answer.found = !answer.pictures.isEmpty();
        break;
    case Tag::videoFrame:
        if (request.count >= 1 && request.count <= mostPictures && request.index >= 0 && request.index < request.count)
            answer.pictures = previews::extractVideoFrames(file, request.count, request.pixels, request.index);
        answer.found = !answer.pictures.isEmpty();
        break;
    case Tag::modelMesh:
        if (const std::optional<previews::ModelMesh> mesh = previews::readModelFile(file)) {
            answer.data = encodeModel(previews::stagedBuffers(*mesh));
            answer.found = true;
        }
        break;
    }
    return answer;
}

long cpuSecondsUsed()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
}

} // namespace

int main(int argc, char** argv)
{
    limitThisProcess(argc > 1 && std::strcmp(argv[1], "--background") == 0);
    // Without its file channel the helper could read nothing.
    if (!isSocket(fileChannel))
        return 1;
    previews::enterNamespaces();
    dieWithTheProgram();
    // Answers go to a descriptor of their own; whatever a library prints goes to standard error
    // and cannot break a message.
    const int answers = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    ::signal(SIGPIPE, SIG_IGN);
    // Drawing needs fonts and a paint engine, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Nothing untrusted has been read so far; from here on the filter holds.
    if (!previews::filterSystemCalls())
        return 1;
    // Ready: an empty message.
    if (!writeAll(answers, framed({})))
        return 0;

    while (const std::optional<QByteArray> body = nextRequest()) {
        // Every request comes with its file, sent just before it.
        FileDescriptor file = receiveFile(fileChannel);
        const std::optional<Request> request = decodeRequest(*body);
        const Answer answer = request && file.isValid() ? answerTo(*request, std::move(file)) : Answer {};
        if (!writeAll(answers, framed(encodeAnswer(answer))))
            return 0;
        if (cpuSecondsUsed() > recycleAfter)
            return 0;
    }
    return 0;
}
