#include "previews/Confinement.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace previews {

namespace {

bool writeTo(const char* path, const QByteArray& text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool written = ::write(file, text.constData(), size_t(text.size())) == ssize_t(text.size());
    return ::close(file) == 0 && written;
}

// Inside a new user namespace the process keeps its own user and group; without a mapping it
// could create nothing even in its own new root.
bool mapIds(uid_t user, gid_t group)
{
    // Older kernels have no such file and need none.
    if (!writeTo("/proc/self/setgroups", "deny") && errno != ENOENT)
        return false;
    return writeTo("/proc/self/uid_map", QByteArray::number(user) + ' ' + QByteArray::number(user) + " 1")
        && writeTo("/proc/self/gid_map", QByteArray::number(group) + ' ' + QByteArray::number(group) + " 1");
}

// A folder of the system, seen read-only at the same place under `root`. A bind mount keeps the
// flags of the mount it copies (a user namespace may not drop them), so those are asked for again.
bool bindReadOnly(const QByteArray& source, const QByteArray& root)
{
    struct statvfs info
    {
    };
    if (::statvfs(source.constData(), &info) != 0)
        return false;
    const QByteArray target = root + source;
    if (::mount(source.constData(), target.constData(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return false;
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    const std::pair<unsigned long, unsigned long> kept[]
        = {{ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV}, {ST_NOEXEC, MS_NOEXEC}, {ST_NOATIME, MS_NOATIME},
            {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    for (const auto& [given, asked] : kept) {
        if (info.f_flag & given)
            flags |= asked;
    }
    // Left writable when it cannot be made read-only: the filter refuses writing anyway.
    ::mount(nullptr, target.constData(), nullptr, flags, nullptr);
    return true;
}

bool makeFolders(const QByteArray& path)
{
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray prefix = end < 0 ? path : path.left(end);
        if (::mkdir(prefix.constData(), 0755) != 0 && errno != EEXIST)
            return false;
        if (end < 0)
            return true;
    }
}

// Builds the new root in a small memory file system over /tmp (in this mount namespace only) and
// makes it the process's root; the old root is let go of entirely.
bool changeRoot()
{
    // Nothing mounted from here on reaches the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const QByteArray root = "/tmp";
    if (::mount("tmpfs", root.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64k,nr_inodes=256")
        != 0)
        return false;
    // Libraries, plugins, fonts, the font and library caches and the settings that point to them.
    for (const QByteArray folder : {"/usr", "/etc", "/var/cache/fontconfig"}) {
        struct stat info
        {
        };
        if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        if (!makeFolders(root + folder) || !bindReadOnly(folder, root))
            return false;
    }
    // Where /usr is merged these are links into it; elsewhere folders of their own.
    for (const QByteArray entry : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat info
        {
        };
        if (::lstat(entry.constData(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(entry.constData(), target, sizeof target - 1);
            if (length <= 0)
                return false;
            target[length] = '\0';
            if (::symlink(target, (root + entry).constData()) != 0)
                return false;
        } else if (S_ISDIR(info.st_mode)) {
            if (!makeFolders(root + entry) || !bindReadOnly(entry, root))
                return false;
        }
    }
    if (!makeFolders(root + "/dev"))
        return false;
    for (const QByteArray device : {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"}) {
        const int placeholder = ::open((root + device).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (placeholder < 0)
            return false;
        ::close(placeholder);
        if (::mount(device.constData(), (root + device).constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
    }
    // The desktop's runtime folder is not in here; Qt wants one, private to the user.
    if (::mkdir((root + "/run").constData(), 0700) != 0)
        return false;
    const QByteArray old = root + "/.old";
    if (::mkdir(old.constData(), 0700) != 0)
        return false;
    if (::syscall(SYS_pivot_root, root.constData(), old.constData()) != 0 || ::chdir("/") != 0)
        return false;
    if (::umount2("/.old", MNT_DETACH) != 0)
        return false;
    ::rmdir("/.old");
    ::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr);
    ::setenv("XDG_RUNTIME_DIR", "/run", 1);
    return true;
}

void dropCapabilities()
{
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    ::syscall(SYS_capset, &header, data);
}

// Builds the filter; the calls not named here fail with EPERM.
class Filter
{
public:
    Filter()
        : m_context(::seccomp_init(SCMP_ACT_ERRNO(EPERM)))
    { }
    ~Filter()
    {
        if (m_context)
            ::seccomp_release(m_context);
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    bool isValid() const { return m_context && m_sound; }

    // A call the process may make with any arguments. A call this machine does not have (its
    // number is below 0) needs no rule.
    void allow(int call)
    {
        if (call >= 0)
            add(SCMP_ACT_ALLOW, call, {});
    }
    // A call allowed only when the bits `mask` of the argument at `index` are `value`.
    void allowMasked(int call, unsigned index, scmp_datum_t mask, scmp_datum_t value)
    {
        if (call >= 0)
            add(SCMP_ACT_ALLOW, call, {scmp_arg_cmp {index, SCMP_CMP_MASKED_EQ, mask, value}});
    }
    // A call allowed only when the argument at `index` has none of the bits in `mask`.
    void allowWithout(int call, unsigned index, scmp_datum_t mask) { allowMasked(call, index, mask, 0); }
    // A call allowed only when the 32-bit argument at `index` is `value`.
    void allowWhen(int call, unsigned index, scmp_datum_t value)
    {
        if (call >= 0)
            add(SCMP_ACT_ALLOW, call, {scmp_arg_cmp {index, SCMP_CMP_MASKED_EQ, 0xffffffff, value}});
    }
    // A call allowed only when the argument at `index`, a pointer, is null.
    void allowWhenNull(int call, unsigned index)
    {
        if (call >= 0)
            add(SCMP_ACT_ALLOW, call, {scmp_arg_cmp {index, SCMP_CMP_EQ, 0, 0}});
    }
    void refuse(int call, int error)
    {
        if (call >= 0)
            add(SCMP_ACT_ERRNO(std::uint32_t(error)), call, {});
    }
    void setAttribute(scmp_filter_attr attribute, std::uint32_t value)
    {
        if (m_context && ::seccomp_attr_set(m_context, attribute, value) != 0)
            m_sound = false;
    }
    bool load() { return isValid() && ::seccomp_load(m_context) == 0; }

private:
    void add(std::uint32_t action, int call, std::initializer_list<scmp_arg_cmp> conditions)
    {
        if (!m_context
            || ::seccomp_rule_add_array(
                   m_context, action, call, unsigned(conditions.size()), conditions.begin())
                != 0)
            m_sound = false;
    }

    scmp_filter_ctx m_context;
    bool m_sound = true;
};

} // namespace

Namespaces enterNamespaces()
{
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    constexpr int apart = CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC;
    Namespaces made;
    // The sanitizers read the process's memory map when they report; they keep a copy now, as
    // /proc is not in the new root.
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_sandbox_on_notify(nullptr);
#endif
    if (::unshare(CLONE_NEWUSER | apart) == 0) {
        made.network = true;
        made.files = mapIds(user, group) && changeRoot();
    } else if (::unshare(apart) == 0) {
        made.network = true;
        made.files = changeRoot();
    } else if (::unshare(CLONE_NEWNET) == 0) {
        made.network = true;
    }
    dropCapabilities();
    return made;
}

bool filterSystemCalls()
{
    Filter filter;
    // For the threads already running too, not only those started from now on.
    filter.setAttribute(SCMP_FLTATR_CTL_TSYNC, 1);
    // A call made through another architecture's entry (32-bit or x32 calls on a 64-bit machine)
    // would slip past rules written for this one's numbers.
    filter.setAttribute(SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    // Memory, and reading what is open.
    for (const int call : {SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(mmap2), SCMP_SYS(munmap), SCMP_SYS(mremap),
             SCMP_SYS(mprotect), SCMP_SYS(madvise), SCMP_SYS(mincore), SCMP_SYS(msync), SCMP_SYS(membarrier),
             SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(preadv2),
             SCMP_SYS(lseek), SCMP_SYS(_llseek), SCMP_SYS(close), SCMP_SYS(close_range), SCMP_SYS(fstat),
             SCMP_SYS(fstat64), SCMP_SYS(newfstatat), SCMP_SYS(fstatat64), SCMP_SYS(stat), SCMP_SYS(stat64),
             SCMP_SYS(lstat), SCMP_SYS(lstat64), SCMP_SYS(statx), SCMP_SYS(fstatfs), SCMP_SYS(fstatfs64),
             SCMP_SYS(statfs), SCMP_SYS(statfs64), SCMP_SYS(getdents), SCMP_SYS(getdents64),
             SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(access), SCMP_SYS(faccessat),
             SCMP_SYS(faccessat2), SCMP_SYS(getcwd), SCMP_SYS(dup), SCMP_SYS(dup2), SCMP_SYS(dup3),
             SCMP_SYS(flock), SCMP_SYS(fadvise64), SCMP_SYS(fadvise64_64), SCMP_SYS(recvmsg)})
        filter.allow(call);
    // Writing only where a descriptor is already open: the answers, standard error, pipes.
    for (const int call : {SCMP_SYS(write), SCMP_SYS(writev)})
        filter.allow(call);
    // Waiting, threads, time and signals of its own.
    for (const int call :
        {SCMP_SYS(pipe), SCMP_SYS(pipe2), SCMP_SYS(eventfd2), SCMP_SYS(poll), SCMP_SYS(ppoll),
            SCMP_SYS(select), SCMP_SYS(pselect6), SCMP_SYS(epoll_create1), SCMP_SYS(epoll_ctl),
            SCMP_SYS(epoll_wait), SCMP_SYS(epoll_pwait), SCMP_SYS(futex), SCMP_SYS(futex_time64),
            SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(set_tid_address), SCMP_SYS(exit),
            SCMP_SYS(exit_group), SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(getppid), SCMP_SYS(getuid),
            SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(getresuid), SCMP_SYS(getresgid),
            SCMP_SYS(getgroups), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(sched_getparam),
            SCMP_SYS(sched_getscheduler), SCMP_SYS(sched_get_priority_max), SCMP_SYS(sched_get_priority_min),
            SCMP_SYS(getpriority), SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep),
            SCMP_SYS(clock_nanosleep_time64), SCMP_SYS(clock_gettime), SCMP_SYS(clock_gettime64),
            SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(time), SCMP_SYS(rt_sigaction),
            SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigreturn), SCMP_SYS(sigaltstack),
            SCMP_SYS(rt_sigsuspend), SCMP_SYS(pause), SCMP_SYS(restart_syscall), SCMP_SYS(uname),
            SCMP_SYS(sysinfo), SCMP_SYS(getrandom), SCMP_SYS(getrlimit), SCMP_SYS(ugetrlimit),
            SCMP_SYS(getrusage), SCMP_SYS(times), SCMP_SYS(getcpu), SCMP_SYS(arch_prctl), SCMP_SYS(capget)})
        filter.allow(call);
    // Files are opened only for reading: never to write, create, truncate or append.
    constexpr scmp_datum_t writing
        = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);
    filter.allowWithout(SCMP_SYS(open), 1, writing);
    filter.allowWithout(SCMP_SYS(openat), 2, writing);
    // Its flags lie in memory the filter cannot read: the C library then uses openat.
    filter.refuse(SCMP_SYS(openat2), ENOSYS);
    // Threads, but no other process, nor any in namespaces of its own; clone3's flags cannot be
    // read, and without it the C library falls back to clone.
    constexpr scmp_datum_t namespaces = CLONE_NEWNS | CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWPID
        | CLONE_NEWIPC | CLONE_NEWUTS | CLONE_NEWCGROUP;
    filter.allowMasked(SCMP_SYS(clone), 0, CLONE_THREAD | namespaces, CLONE_THREAD);
    filter.refuse(SCMP_SYS(clone3), ENOSYS);
    // Signals to itself only (abort raises one).
    const auto self = scmp_datum_t(::getpid());
    filter.allowWhen(SCMP_SYS(kill), 0, self);
    filter.allowWhen(SCMP_SYS(tgkill), 0, self);
    // Limits may be read, not changed.
    filter.allowWhenNull(SCMP_SYS(prlimit64), 2);
    // Descriptors' flags and read locks; no owner, so no signal reaches another process through one.
    for (const scmp_datum_t command : {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC, F_GETLK,
             F_SETLK, F_SETLKW, F_OFD_GETLK, F_OFD_SETLK, F_OFD_SETLKW, F_GET_SEALS, F_GETPIPE_SZ}) {
        filter.allowWhen(SCMP_SYS(fcntl), 1, command);
        filter.allowWhen(SCMP_SYS(fcntl64), 1, command);
    }
    for (const scmp_datum_t option : {PR_SET_NAME, PR_GET_NAME, PR_GET_DUMPABLE, PR_SET_VMA})
        filter.allowWhen(SCMP_SYS(prctl), 0, option);
    // Of the terminal and pipe requests, only the ones that read: none that types into a terminal.
    for (const scmp_datum_t request : {TCGETS, FIONREAD, FIONBIO, FIOCLEX, FIONCLEX, TIOCGWINSZ})
        filter.allowWhen(SCMP_SYS(ioctl), 1, request);
    return filter.load();
}

} // namespace previews
