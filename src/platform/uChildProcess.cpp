/*
 * Starts programs with posix_spawn and collects them through their process id, the one thing that
 * ties the calls together. ChildStart checks program and folder first, so that common failures get
 * a plain errno value. The caller may then wait on a descriptor from ChildOpenPidFd, and finishes
 * with ChildTryReap or ChildRelease. Once a child is collected its id may be reused by the system
 * and must not be passed in again.
 */
#include "platform/uChildProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool ChildFail(int nErr, int* AErrno)
{
    if (AErrno != nullptr)
        *AErrno = nErr;
    return false;
}

int ResolveChildProgram(const QString& AProgram, QString& APath)
{
    QString sPath = AProgram;
    if (!AProgram.isEmpty() && !AProgram.contains(QLatin1Char('/')))
        sPath = QStandardPaths::findExecutable(AProgram);
    const QFileInfo fi(sPath);
    if (sPath.isEmpty() || !fi.exists())
        return ENOENT;
    if (fi.isDir() || !fi.isExecutable())
        return EACCES;
    // Made absolute against our own folder, as a relative path would otherwise be looked up after
    // the child has changed to AFolder.
    APath = fi.absoluteFilePath();
    return 0;
}

} // namespace

bool ChildStart(const QString& AProgram, const QStringList& AArgs, const QString& AFolder, int64_t* APid, int* AErrno)
{
    if (APid != nullptr)
        *APid = 0;
    QString sPath;
    if (const int nErr = ResolveChildProgram(AProgram, sPath); nErr != 0)
        return ChildFail(nErr, AErrno);
    if (!AFolder.isEmpty() && !QFileInfo(AFolder).isDir())
        return ChildFail(ENOENT, AErrno);

    std::vector<QByteArray> aArgBytes;
    aArgBytes.push_back(QFile::encodeName(sPath));
    for (const QString& s : AArgs)
        aArgBytes.push_back(s.toLocal8Bit());
    std::vector<char*> aArgv;
    // The pointers lead into aArgBytes, which must stay unchanged until posix_spawn returns.
    for (QByteArray& a : aArgBytes)
        aArgv.push_back(a.data());
    aArgv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    const QByteArray sFolder = QFile::encodeName(AFolder);
    if (!AFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, sFolder.constData());
    // A session of its own: a terminal's interrupt meant for us does not reach it.
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec and the signal mask is inherited too, so both
    // are reset for the child.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigmask(&attr, &noMask);
    // The attributes set above take effect only through their flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int nErr = posix_spawn(&pid, aArgBytes.front().constData(), &actions, &attr, aArgv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (nErr != 0)
        return ChildFail(nErr, AErrno);
    if (APid != nullptr)
        *APid = pid;
    return true;
}

int ChildOpenPidFd(int64_t APid)
{
    if (APid <= 0)
        return -1;
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(APid), 0));
}

bool ChildTryReap(int64_t APid, uint32_t& ACode)
{
    if (APid <= 0)
        return false;
    // Zeroed because waitid also returns 0 when the child still runs; si_pid is then 0.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(APid), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0)
        return false;
    // An exit with 3 gives 3, an end by SIGKILL (9) gives 137.
    ACode = info.si_code == CLD_EXITED ? static_cast<uint32_t>(info.si_status)
                                       : 128u + static_cast<uint32_t>(info.si_status);
    return true;
}

void ChildRelease(int64_t APid)
{
    // waitpid takes 0 and negative numbers as groups of children, so such a value could collect
    // someone else's child.
    if (APid <= 0)
        return;
    uint32_t nCode = 0;
    if (ChildTryReap(APid, nCode))
        return;
    // The thread blocks until the child ends, and may collect it before a later ChildTryReap could
    // read the code.
    std::thread([APid] {
        while (waitpid(static_cast<pid_t>(APid), nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
