/*
 * Closes, writes through and identifies raw descriptors, for callers that must notice when a path
 * no longer names the file they hold open.
 */
#include "foundation/uFdFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

void TFd::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool WriteAllToFd(int fd, const char* p, qint64 n)
{
    while (n > 0) {
        const ssize_t r = ::write(fd, p, static_cast<size_t>(n));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += r;
        n -= r;
    }
    return true;
}

bool FdIsNamedBy(int fd, const QByteArray& APath, struct stat* VFdStat)
{
    struct stat stFd, stPath;
    if (::fstat(fd, &stFd) != 0 || ::stat(APath.constData(), &stPath) != 0)
        return false;
    if (VFdStat)
        *VFdStat = stFd;
    // Inode numbers repeat across file systems, so only device and inode together identify a file.
    return stFd.st_dev == stPath.st_dev && stFd.st_ino == stPath.st_ino;
}
