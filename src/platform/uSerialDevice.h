#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// A serial device opened through termios, for the device ports. Every call returns 0 or the
// system error number (errno) and never blocks: the descriptor is non-blocking, reads return at
// once with what has arrived.
//
// Opening takes the device for this program alone: TIOCEXCL refuses further opens by others, and an
// advisory lock (flock) refuses other programs that ask for it, root included, which TIOCEXCL lets
// through. A device held either way gives EBUSY.
class TSerialDevice
{
public:
    TSerialDevice() = default;
    ~TSerialDevice() { Close(); }
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    int Open(const char* sPath);
    void Close();
    // Adopts an open descriptor (closing its own first); Detach hands it back without closing it.
    void Attach(int hFd);
    int Detach();
    bool IsOpen() const { return m_hFd >= 0; }
    int Fd() const { return m_hFd; }

    // Raw 8 data bits, no parity, no flow control (neither hardware nor XON/XOFF; the XON and XOFF
    // characters are still set to 0x11 and 0x13), receiver on, modem lines ignored, reads return at
    // once; DTR and RTS are raised. nStopBits 0 is one stop bit; 1 (one and a half, which Linux
    // does not offer with 8 data bits) and 2 are two. A rate of 0 keeps the device's own; any other
    // rate is set exactly through termios2 (BOTHER), so 230400, 256000 and other non-standard rates
    // work where the driver supports them.
    int Configure(uint32_t nBaud, uint8_t nStopBits);
    // The output rate the device holds now.
    int GetBaud(uint32_t& nBaud) const;
    // True when the device takes the rate: it is set and read back, and the former settings restored.
    bool CanSetBaud(uint32_t nBaud);

    // Discards what the driver holds: received bytes not yet read, bytes not yet sent.
    int Purge(bool fIn, bool fOut);
    // Waits until the driver has sent every byte written.
    int Drain();
    // Bytes received and waiting in the driver.
    int InQueue(int& nCount) const;
    // Count of bytes read or written (0 when nothing could be), or -errno. A read at end of file
    // (a pseudo-terminal whose other side is closed) gives -EIO, as a vanished device does.
    ssize_t Read(void* pBuf, size_t nCount);
    ssize_t Write(const void* pBuf, size_t nCount);

private:
    int m_hFd = -1;
};
