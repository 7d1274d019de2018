#pragma once

// Holds an exclusive lock on a whole open file while it lives; other holders of the same file wait.
// It is an open-file-description lock, so two descriptors of one process exclude each other as two
// processes do. On a file system without record locks the file counts as locked (writers then rely
// on each line being one append write); Locked() is false only after a real locking error, whose
// errno is kept for the caller.
class TFileLock
{
public:
    explicit TFileLock(int fd);
    ~TFileLock() { Unlock(); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return m_fOk; }
    int Error() const { return m_nErrno; }
    bool Unlock();

private:
    int m_fd;
    bool m_fLocked = false;
    bool m_fOk = false;
    int m_nErrno = 0;
};
