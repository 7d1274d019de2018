#include "uSerialDevice.h"

// termios2 (arbitrary rates) lives in the kernel's own headers, which clash with <termios.h>;
// this unit therefore uses only the kernel's definitions and the raw ioctl.
#include <asm/termios.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace {

int Errno(int nResult)
{
    return nResult < 0 ? errno : 0;
}

} // namespace

int TSerialDevice::Open(const char* sPath)
{
    Close();
    const int hFd = ::open(sPath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (hFd < 0)
        return errno;
    if (flock(hFd, LOCK_EX | LOCK_NB) < 0) {
        const int nErr = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(hFd);
        return nErr;
    }
    // A descriptor that is no terminal fails its configuration, with the error of that step.
    if (ioctl(hFd, TIOCEXCL) < 0 && errno != ENOTTY) {
        const int nErr = errno;
        ::close(hFd);
        return nErr;
    }
    m_hFd = hFd;
    return 0;
}

void TSerialDevice::Close()
{
    if (m_hFd < 0)
        return;
    ioctl(m_hFd, TIOCNXCL);
    ::close(m_hFd); // drops the flock too
    m_hFd = -1;
}

void TSerialDevice::Attach(int hFd)
{
    Close();
    m_hFd = hFd;
}

int TSerialDevice::Detach()
{
    const int hFd = m_hFd;
    m_hFd = -1;
    return hFd;
}

int TSerialDevice::Configure(uint32_t nBaud, uint8_t nStopBits)
{
    termios2 t{};
    if (ioctl(m_hFd, TCGETS2, &t) < 0)
        return errno;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    if (nStopBits != 0)
        t.c_cflag |= CSTOPB;
    // With a non-blocking descriptor, VMIN 1 makes "no data" EAGAIN and leaves 0 for a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    if (nBaud != 0) {
        t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
        t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
        t.c_ispeed = nBaud;
        t.c_ospeed = nBaud;
    }
    if (ioctl(m_hFd, TCSETS2, &t) < 0)
        return errno;
    int nLines = TIOCM_DTR | TIOCM_RTS;
    // Pseudo-terminals have no modem lines; their refusal is no failure of the set-up.
    if (ioctl(m_hFd, TIOCMBIS, &nLines) < 0 && errno != ENOTTY && errno != EINVAL)
        return errno;
    return 0;
}

int TSerialDevice::GetBaud(uint32_t& nBaud) const
{
    termios2 t{};
    if (ioctl(m_hFd, TCGETS2, &t) < 0)
        return errno;
    nBaud = t.c_ospeed;
    return 0;
}

bool TSerialDevice::CanSetBaud(uint32_t nBaud)
{
    termios2 tOld{};
    if (nBaud == 0 || ioctl(m_hFd, TCGETS2, &tOld) < 0)
        return false;
    termios2 t = tOld;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = nBaud;
    t.c_ospeed = nBaud;
    bool fOk = ioctl(m_hFd, TCSETS2, &t) == 0;
    termios2 tNow{};
    // Drivers round a rate they cannot make to one they can; up to 2 % off still talks.
    fOk = fOk && ioctl(m_hFd, TCGETS2, &tNow) == 0 && tNow.c_ospeed != 0 &&
          (tNow.c_ospeed > nBaud ? tNow.c_ospeed - nBaud : nBaud - tNow.c_ospeed) * 50 <= nBaud;
    ioctl(m_hFd, TCSETS2, &tOld);
    return fOk;
}

int TSerialDevice::Purge(bool fIn, bool fOut)
{
    if (!fIn && !fOut)
        return 0;
    return Errno(ioctl(m_hFd, TCFLSH, fIn && fOut ? TCIOFLUSH : fIn ? TCIFLUSH : TCOFLUSH));
}

int TSerialDevice::Drain()
{
    // What tcdrain does: a break request of length 1 only waits for the output to drain.
    return Errno(ioctl(m_hFd, TCSBRK, 1));
}

int TSerialDevice::InQueue(int& nCount) const
{
    nCount = 0;
    return Errno(ioctl(m_hFd, FIONREAD, &nCount));
}

ssize_t TSerialDevice::Read(void* pBuf, size_t nCount)
{
    for (;;) {
        const ssize_t n = ::read(m_hFd, pBuf, nCount);
        if (n > 0)
            return n;
        if (n == 0)
            return nCount == 0 ? 0 : -EIO;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? 0 : -errno;
    }
}

ssize_t TSerialDevice::Write(const void* pBuf, size_t nCount)
{
    for (;;) {
        const ssize_t n = ::write(m_hFd, pBuf, nCount);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? 0 : -errno;
    }
}
