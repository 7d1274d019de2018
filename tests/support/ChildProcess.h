#pragma once

// Child programs of the tests started with posix_spawn and ended with a time limit. Needs only
// QtCore and POSIX, so that the benchmarks can start the device emulator too.
//
// QProcess starts children in a way that leaves ThreadSanitizer blind to the starting thread's
// later locks (every lock the test thread takes afterwards looks absent), which would hide real
// races behind false ones in the sanitizer runs; the tests start every child through here.

#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

// Starts AArgs (the program first, looked up in PATH unless it is a path) with its standard input and
// output on the given descriptors (-1: /dev/null) and its error output in the file AErrorFile
// (created anew), or with the standard output when AErrorFile is empty; -1 when it could not start.
inline pid_t SpawnChild(const QStringList& AArgs, int AStdIn, int AStdOut, const QString& AErrorFile)
{
    QList<QByteArray> aArgs;
    for (const QString& s : AArgs)
        aArgs << QFile::encodeName(s);
    std::vector<char*> argv;
    for (QByteArray& a : aArgs)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray sErr = QFile::encodeName(AErrorFile);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (AStdIn >= 0)
        posix_spawn_file_actions_adddup2(&fa, AStdIn, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (AStdOut >= 0)
        posix_spawn_file_actions_adddup2(&fa, AStdOut, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (sErr.isEmpty())
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, sErr.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t nPid = -1;
    const int nRes = posix_spawnp(&nPid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return nRes == 0 ? nPid : -1;
}

// Whether the child has ended; it is reaped then.
inline bool ChildEnded(pid_t APid, int* VStatus = nullptr)
{
    int nStatus = 0;
    const bool fEnded = waitpid(APid, &nStatus, WNOHANG) == APid;
    if (fEnded && VStatus)
        *VStatus = nStatus;
    return fEnded;
}

// Waits up to AMs for the child to end, then kills it; it is reaped either way. Its exit code, -1 when
// it did not end by itself or ended by a signal.
inline int WaitOrKillChild(pid_t APid, int AMs)
{
    int nStatus = 0;
    const QDeadlineTimer deadline(AMs);
    while (!ChildEnded(APid, &nStatus)) {
        if (deadline.hasExpired()) {
            ::kill(APid, SIGKILL);
            waitpid(APid, &nStatus, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
