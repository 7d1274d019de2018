#pragma once

// Plain file descriptors for the files written under a lock and checked against their names (the
// settings file's temporary, the debug log): QFile hides the descriptor those checks need.

#include <QByteArray>
#include <QtGlobal>

struct stat;

// Closes the descriptor on every path.
class TFd
{
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    void Close();

private:
    int m_fd;
};

// Writes all n bytes, resuming after signals and short writes; false on the first error.
bool WriteAllToFd(int fd, const char* p, qint64 n);
inline bool WriteAllToFd(int fd, const QByteArray& AData)
{
    return WriteAllToFd(fd, AData.constData(), AData.size());
}

// Whether fd is still the file that APath names (another process may have moved, removed or
// replaced it). VFdStat, when given, receives fd's own status.
bool FdIsNamedBy(int fd, const QByteArray& APath, struct stat* VFdStat = nullptr);
