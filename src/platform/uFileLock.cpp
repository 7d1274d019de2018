/*
 * Blocks in the constructor until the whole file is write-locked or locking fails; Unlock releases
 * it at most once.
 */
#include "uFileLock.h"

#include <cerrno>
#include <fcntl.h>

TFileLock::TFileLock(int fd) : m_fd(fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int r;
    // A signal can interrupt the wait, which is no refusal, so it starts again.
    do
        r = fcntl(m_fd, F_OFD_SETLKW, &fl);
    while (r != 0 && errno == EINTR);
    m_fLocked = r == 0;
    if (!m_fLocked)
        m_nErrno = errno;
    m_fOk = m_fLocked || m_nErrno == ENOLCK || m_nErrno == EOPNOTSUPP || m_nErrno == EINVAL || m_nErrno == ENOSYS;
}

bool TFileLock::Unlock()
{
    if (!m_fLocked)
        return true;
    m_fLocked = false;
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    return fcntl(m_fd, F_OFD_SETLK, &fl) == 0;
}
