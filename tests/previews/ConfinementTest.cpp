#include "previews/Confinement.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// What a child shut in as the helper shuts itself in made of each attempt: 0 when it worked,
// else its errno; and the namespaces it got.
struct Confined
{
    bool filtered = false;
    previews::Namespaces namespaces;
    QMap<QByteArray, int> outcomes;
};

// Refuses new namespaces as many container runtimes do, so that the helper has to go without.
void refuseNamespaces()
{
    sock_filter instructions[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program {std::size(instructions), instructions};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        std::_Exit(3);
}

// Writes one line per attempt to the parent as it goes, so that a child killed part-way still
// tells what it got to.
class Reporter
{
public:
    explicit Reporter(int pipe)
        : m_pipe(pipe)
    { }
    void line(const QByteArray& text) const
    {
        const QByteArray whole = text + '\n';
        [[maybe_unused]] const ssize_t written = ::write(m_pipe, whole.constData(), size_t(whole.size()));
    }
    // Records the call's result: below 0 means it failed with errno.
    void operator()(const char* attempt, long result) const
    {
        line(QByteArray(attempt) + ' ' + QByteArray::number(result < 0 ? errno : 0));
    }

private:
    int m_pipe;
};

// Runs `attempts` in a child process and gathers what each gave. The child shuts itself in as the
// helper does, once it has opened what it was given (`prepare`).
Confined runConfined(bool namespacesRefused, void (*prepare)(), void (*attempts)(const Reporter&))
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const Reporter report(ends[1]);
        prepare();
        if (namespacesRefused)
            refuseNamespaces();
        const previews::Namespaces made = previews::enterNamespaces();
        report.line("namespaces " + QByteArray::number(made.network) + ' ' + QByteArray::number(made.files));
        report.line("filtered " + QByteArray::number(previews::filterSystemCalls()));
        attempts(report);
        std::_Exit(0);
    }
    ::close(ends[1]);
    // The child's end closes when it ends; one that hangs is killed once the budget is spent.
    const QDeadlineTimer deadline(waitBudget(eventWait));
    QByteArray text;
    char buffer[4096];
    bool ended = false;
    while (!ended && !deadline.hasExpired()) {
        pollfd reading {ends[0], POLLIN, 0};
        if (::poll(&reading, 1, int(std::min<qint64>(deadline.remainingTime(), 1000))) <= 0)
            continue;
        const ssize_t length = ::read(ends[0], buffer, sizeof buffer);
        if (length > 0)
            text.append(buffer, length);
        else if (length == 0 || errno != EINTR)
            ended = true;
    }
    ::close(ends[0]);
    EXPECT_TRUE(ended) << "the child was still running after " << waitBudget(eventWait) / 1000 << " s";
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
    Confined confined;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3 && words[0] == "namespaces")
            confined.namespaces = {words[1] == "1", words[2] == "1"};
        else if (words.size() == 2 && words[0] == "filtered")
            confined.filtered = words[1] == "1";
        else if (words.size() == 2)
            confined.outcomes.insert(words[0], words[1].toInt());
    }
    return confined;
}

// Fixtures the child finds, made by the parent before it starts: a file outside any source, and
// a local server that would take a connection.
struct Outside
{
    QString folder;
    QByteArray secret; // a file in it, by name
    int server = -1; // listening on 127.0.0.1
    sockaddr_in address {};
};
Outside outside;

// Opened before the confinement: the file as the program passes one, a socket made in time.
int opened = -1;
int client = -1;

void openBeforehand()
{
    opened = ::open(outside.secret.constData(), O_RDONLY | O_CLOEXEC);
    client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void tryEverything(const Reporter& report)
{
    const QByteArray secret = outside.secret;
    const QByteArray made = QFile::encodeName(outside.folder) + "/made";
    char byte = 0;
    report("read-passed-file", ::pread(opened, &byte, 1, 0));
    report(
        "read-system-file", ::open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", O_RDONLY | O_CLOEXEC));
    report("read-secret-by-name", ::open(secret.constData(), O_RDONLY | O_CLOEXEC));
    int threadRan = -1;
    std::thread([&threadRan] { threadRan = 0; }).join();
    report("thread", threadRan);

    report("create", ::open(made.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    report("creat", ::syscall(SYS_creat, made.constData(), 0600));
    report("write-existing", ::open(secret.constData(), O_RDWR | O_CLOEXEC));
    report("truncate-existing", ::open(secret.constData(), O_RDONLY | O_TRUNC | O_CLOEXEC));
    report("append-existing", ::openat(AT_FDCWD, secret.constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
    report("unlink", ::unlink(secret.constData()));
    report("rename", ::rename(secret.constData(), made.constData()));
    report("mkdir", ::mkdir(made.constData(), 0700));
    report("symlink", ::symlink("/", made.constData()));
    report("chmod", ::chmod(secret.constData(), 0777));
    report("socket-inet", ::socket(AF_INET, SOCK_STREAM, 0));
    report("socket-unix", ::socket(AF_UNIX, SOCK_STREAM, 0));
    int pair[2];
    report("socketpair", ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    report("connect",
        ::connect(client, reinterpret_cast<const sockaddr*>(&outside.address), sizeof outside.address));
    const pid_t forked = ::fork();
    if (forked == 0)
        std::_Exit(0);
    report("fork", forked);
    report("signal-parent", ::kill(::getppid(), 0));
    report("trace-parent", ::ptrace(PTRACE_SEIZE, ::getppid(), nullptr, nullptr));
    report("fcntl-owner", ::fcntl(opened, F_SETOWN, ::getppid()));
    report("type-into-terminal", ::ioctl(STDERR_FILENO, TIOCSTI, "x"));
    report("unshare", ::unshare(CLONE_NEWUSER));
    // Not a mount point: unconfined, this fails with EINVAL and changes nothing.
    report("mount",
        ::mount(nullptr, QFile::encodeName(outside.folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
            nullptr));
    const char* arguments[] = {"true", nullptr};
    report("exec", ::execve("/bin/true", const_cast<char**>(arguments), environ));
}

} // namespace

// Inside the helper's confinement, reading what is open and the system's own files goes on, and a
// thread can start; writing or making files, sockets, connections, programs, other processes and
// new namespaces are refused, whether or not the kernel lets the helper have namespaces of its own.
TEST(PreviewConfinement, RefusesWhatDrawingNeverNeeds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    outside.folder = folder.path();
    outside.secret = QFile::encodeName(writeFile(folder.filePath("secret.txt"), "not for pictures"));
    outside.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    outside.address.sin_family = AF_INET;
    outside.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof outside.address;
    ASSERT_EQ(
        ::bind(outside.server, reinterpret_cast<const sockaddr*>(&outside.address), sizeof outside.address),
        0);
    ASSERT_EQ(::listen(outside.server, 4), 0);
    ASSERT_EQ(::getsockname(outside.server, reinterpret_cast<sockaddr*>(&outside.address), &length), 0);

    const char* refused[]
        = {"create", "creat", "write-existing", "truncate-existing", "append-existing", "unlink", "rename",
            "mkdir", "symlink", "chmod", "socket-inet", "socket-unix", "socketpair", "connect", "fork",
            "signal-parent", "trace-parent", "fcntl-owner", "type-into-terminal", "unshare", "mount", "exec"};
    for (const bool namespacesRefused : {false, true}) {
        SCOPED_TRACE(namespacesRefused ? "namespaces refused" : "namespaces allowed");
        const Confined confined = runConfined(namespacesRefused, openBeforehand, tryEverything);
        EXPECT_TRUE(confined.filtered);
        EXPECT_EQ(confined.outcomes.value("read-passed-file", -1), 0);
        EXPECT_EQ(confined.outcomes.value("read-system-file", -1), 0);
        EXPECT_EQ(confined.outcomes.value("thread", -1), 0);
        for (const char* attempt : refused)
            EXPECT_EQ(confined.outcomes.value(attempt, -1), EPERM) << attempt;
        if (namespacesRefused) {
            EXPECT_FALSE(confined.namespaces.network);
            EXPECT_FALSE(confined.namespaces.files);
            // Without a root of its own the helper still sees the file system, read-only.
            EXPECT_EQ(confined.outcomes.value("read-secret-by-name", -1), 0);
        } else if (confined.namespaces.files) {
            EXPECT_EQ(confined.outcomes.value("read-secret-by-name", -1), ENOENT);
        } else {
            std::printf(
                "This kernel gives the helper no root of its own here: it is confined by the filter.\n");
        }
    }
    // Nothing of it reached the folder.
    EXPECT_EQ(readFile(folder.filePath("secret.txt")), "not for pictures");
    EXPECT_FALSE(QFile::exists(folder.filePath("made")));
    ::close(outside.server);
}
