/*
 * Turns the kernel's one-line account of a thread's current system call into readable text. The
 * line is read from /proc and split into fields; the call number is looked up in a fixed table,
 * and for calls that start with a descriptor the descriptor is resolved to what it is open on. It
 * is a snapshot: the thread may have moved on by the time the text is built.
 */
#include "platform/uThreadWait.h"

#include <QFile>
#include <QStringList>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One known call. The numbers come from the SYS_ constants because they differ between processor
// architectures.
struct TSyscallName
{
    long nNumber;
    const char* sName;
    bool fFdFirst; // the first argument is a file descriptor
};

// The calls a thread of a desktop program is found blocked in.
constexpr TSyscallName c_aSyscalls[] = {
    {SYS_read, "read", true},
    {SYS_write, "write", true},
    {SYS_pread64, "pread64", true},
    {SYS_pwrite64, "pwrite64", true},
    {SYS_readv, "readv", true},
    {SYS_writev, "writev", true},
    {SYS_ioctl, "ioctl", true},
    {SYS_fsync, "fsync", true},
    {SYS_fdatasync, "fdatasync", true},
    {SYS_flock, "flock", true},
    {SYS_fcntl, "fcntl", true},
    {SYS_accept, "accept", true},
    {SYS_accept4, "accept4", true},
    {SYS_connect, "connect", true},
    {SYS_recvfrom, "recvfrom", true},
    {SYS_recvmsg, "recvmsg", true},
    {SYS_sendto, "sendto", true},
    {SYS_sendmsg, "sendmsg", true},
    {SYS_getdents64, "getdents64", true},
    {SYS_open, "open", false},
    {SYS_openat, "openat", false},
    {SYS_poll, "poll", false},
    {SYS_ppoll, "ppoll", false},
    {SYS_select, "select", false},
    {SYS_pselect6, "pselect6", false},
    {SYS_epoll_wait, "epoll_wait", false},
    {SYS_epoll_pwait, "epoll_pwait", false},
    {SYS_futex, "futex", false},
    {SYS_nanosleep, "nanosleep", false},
    {SYS_clock_nanosleep, "clock_nanosleep", false},
    {SYS_wait4, "wait4", false},
    {SYS_waitid, "waitid", false},
    {SYS_stat, "stat", false},
    {SYS_newfstatat, "newfstatat", false},
    {SYS_statx, "statx", false},
};

// Null for a call that is not in the table; the caller then reports the bare number.
const TSyscallName* FindSyscall(long ANumber)
{
    for (const TSyscallName& s : c_aSyscalls)
        if (s.nNumber == ANumber)
            return &s;
    return nullptr;
}

// A file that cannot be opened gives the same empty result as an empty one. Trimming drops the
// final newline, which would otherwise stick to the last field.
QByteArray ReadProcFile(const QString& APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().trimmed();
}

// What a descriptor is open on: a path, or "pipe:[inode]", "socket:[inode]" and the like.
QString FdTarget(long AFd)
{
    char aBuf[4096];
    const QByteArray sLink = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(qlonglong(AFd));
    // readlink writes no terminating zero, so the text is built from the returned length.
    const ssize_t n = ::readlink(sLink.constData(), aBuf, sizeof(aBuf));
    return n > 0 ? QFile::decodeName(QByteArray(aBuf, qsizetype(n))) : QString();
}

} // namespace

pid_t CurrentThreadId()
{
    // This is the number that names the thread's folder under /proc/self/task, unlike a pthread_t.
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

QString DescribeThreadWait(pid_t ATid)
{
    const QString sTask = QStringLiteral("/proc/self/task/%1/").arg(ATid);
    // "<number> <arg1> ... <sp> <pc>", "running", or "-1 <sp> <pc>" outside a call.
    const QList<QByteArray> aFields = ReadProcFile(sTask + QStringLiteral("syscall")).split(' ');
    // Splitting an empty array still yields one empty field, so the first field is tested too.
    if (aFields.isEmpty() || aFields.first().isEmpty())
        return {};
    if (aFields.first() == "running")
        return QStringLiteral("running");
    bool fOk = false;
    const long nCall = aFields.first().toLong(&fOk);
    if (!fOk || nCall < 0)
        return QStringLiteral("running");
    const TSyscallName* pCall = FindSyscall(nCall);
    if (pCall == nullptr)
        return QStringLiteral("system call %1").arg(nCall);
    QString s = QString::fromLatin1(pCall->sName);
    if (pCall->fFdFirst && aFields.size() > 1) {
        // The call number is decimal but the arguments are hexadecimal: "0x7" gives descriptor 7.
        const long nFd = aFields[1].toLong(&fOk, 16);
        if (fOk) {
            const QString sTarget = FdTarget(nFd);
            // The target is inserted last, so a "%1" inside a file name is not taken for a
            // placeholder. With no target, the number stands alone.
            s += sTarget.isEmpty() ? QStringLiteral(" (fd %1)").arg(nFd)
                                   : QStringLiteral(" (fd %1: %2)").arg(nFd).arg(sTarget);
        }
    }
    return s;
}
