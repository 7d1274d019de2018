#include "foundation/uSafeWrite.h"

#include "foundation/uException.h"
#include "foundation/uFdFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseCreateError(const QString& AFileName, int AErr)
{
    throw EFCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, QString::fromLocal8Bit(std::strerror(AErr))));
}

int FlockRetrying(int fd, int AOp)
{
    int r;
    do
        r = ::flock(fd, AOp);
    while (r != 0 && errno == EINTR);
    return r;
}

// Opens the temporary file of a save and takes its lock, which it keeps until it is closed: a second
// saver waits, and the clean-up of a later start leaves it alone.
int OpenLockedTemp(const QByteArray& ATemp, mode_t AMode)
{
    for (;;) {
        const int fd = ::open(ATemp.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, AMode);
        if (fd < 0)
            return -1;
        if (FlockRetrying(fd, LOCK_EX) != 0) {
            const int nErr = errno;
            ::close(fd);
            errno = nErr;
            return -1;
        }
        // The saver before us renamed it, or a clean-up removed it: take the next one.
        if (FdIsNamedBy(fd, ATemp))
            return fd;
        ::close(fd);
    }
}

} // namespace

QString SafeWriteTempName(const QString& AFileName)
{
    return AFileName + QStringLiteral(".saving");
}

void WriteFileSafely(const QString& AFileName, const QByteArray& AData, bool AOwnerOnly)
{
    const QByteArray aTarget = QFile::encodeName(AFileName);
    const QByteArray aTemp = QFile::encodeName(SafeWriteTempName(AFileName));
    const mode_t nMode = AOwnerOnly ? 0600 : 0666;
    TFd fd(OpenLockedTemp(aTemp, nMode));
    if (fd.Get() < 0)
        RaiseCreateError(AFileName, errno);
    const bool fOk = ::ftruncate(fd.Get(), 0) == 0 && (!AOwnerOnly || ::fchmod(fd.Get(), 0600) == 0) &&
                     WriteAllToFd(fd.Get(), AData) && ::fsync(fd.Get()) == 0 &&
                     ::rename(aTemp.constData(), aTarget.constData()) == 0;
    if (!fOk) {
        const int nErr = errno;
        ::unlink(aTemp.constData());
        RaiseCreateError(AFileName, nErr);
    }
    SyncFolder(QFileInfo(AFileName).absolutePath());
}

bool RemoveStaleSafeWriteTemp(const QString& AFileName)
{
    const QByteArray aTemp = QFile::encodeName(SafeWriteTempName(AFileName));
    TFd fd(::open(aTemp.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.Get() < 0)
        return false;
    // A saver holds the lock while it writes; a killed one holds nothing any more.
    if (FlockRetrying(fd.Get(), LOCK_EX | LOCK_NB) != 0 || !FdIsNamedBy(fd.Get(), aTemp))
        return false;
    return ::unlink(aTemp.constData()) == 0;
}

void SyncFolder(const QString& ADir)
{
    TFd fd(::open(QFile::encodeName(ADir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}
