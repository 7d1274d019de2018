/*
 * Writes diagnostic lines to a text file that several threads and processes may share. Setup
 * stores the settings, IsLoggable filters on two atomics without locking, and AddMsg does the
 * whole open, lock, append and close for one line. When the file has reached its limit, AddMsg
 * moves it aside and goes round its loop again to start a new one. The critical section guards the
 * file name and size limit and keeps this process's writers apart, while the file lock does so
 * between processes. The critical section is taken first, then the file lock.
 */
#include "foundation/uDebugLog.h"

#include "foundation/uCodePage.h"
#include "foundation/uDateTime.h"
#include "foundation/uFdFile.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "platform/uFileLock.h"

#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr qint64 cbMiB = 1048576;

// O_APPEND makes each write land at the file's current end, even if another process has added to
// it since the open. An open interrupted by a signal is tried again.
int OpenAppend(const QByteArray& aPath)
{
    int fd;
    do
        fd = ::open(aPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

QString AppVersionText()
{
    return VersionToStr(GetAppVersion());
}

// The operating system's version as the header writes it: major, minor, build, and a text.
QString SystemVersionText()
{
    int aParts[3] = {0, 0, 0};
    struct utsname u;
    if (uname(&u) == 0) {
        const char* p = u.release;
        for (int i = 0; i < 3 && *p; ++i) {
            char* pEnd = nullptr;
            long n = std::strtol(p, &pEnd, 10);
            // No digits here, so the remaining parts stay 0. A release such as "5.15.0-91-generic"
            // gives 5, 15, 0 and stops at the hyphen.
            if (pEnd == p)
                break;
            aParts[i] = static_cast<int>(n);
            p = pEnd;
            if (*p != '.')
                break;
            ++p;
        }
    }
    return Format("%d.%d.%d %s", {aParts[0], aParts[1], aParts[2], QSysInfo::prettyProductName()});
}

const char* MsgTypeLetter(TLogMsgType t)
{
    switch (t) {
    case TLogMsgType::lmInfo:
        return "I";
    case TLogMsgType::lmWarning:
        return "W";
    case TLogMsgType::lmError:
        return "E";
    default:
        return "";
    }
}

} // namespace

// Logging starts switched off, so nothing passes IsLoggable for an enabled level until Setup
// raises the level; the components listed here are already chosen by then.
TDebugLog::TDebugLog()
    : m_nLevel(static_cast<uint8_t>(TLogLevel::llDisabled)),
      m_nComponents(
          static_cast<uint8_t>(TLogComponents{TLogComponent::lcDevSearch, TLogComponent::lcCvt,
                                              TLogComponent::lcCtrSearch, TLogComponent::lcCtr, TLogComponent::lcDeskRd}
                                   .ToBits()))
{
}

TDebugLog::~TDebugLog() = default;

QString TDebugLog::FileName() const
{
    // The lock is needed for the copy, since Setup may be assigning the string in another thread.
    TCSLock lock(m_oCS);
    return m_sFileName;
}

uint32_t TDebugLog::MaxSize() const
{
    TCSLock lock(m_oCS);
    return m_nMaxSize;
}

void TDebugLog::Setup(const QString& AFileName, TLogLevel ALevel, TLogComponents AComponents, uint32_t AMaxSize,
                      bool AClearAtStartup)
{
    TCSLock lock(m_oCS);
    // Must be worked out before the new level is stored, because Level() reads the same atomic.
    bool fSwitchedOn = Level() == TLogLevel::llDisabled && ALevel != TLogLevel::llDisabled;
    m_sFileName = AFileName;
    m_nLevel.store(static_cast<uint8_t>(ALevel), std::memory_order_relaxed);
    m_nComponents.store(static_cast<uint8_t>(AComponents.ToBits()), std::memory_order_relaxed);
    m_nMaxSize = AMaxSize;
    if (fSwitchedOn) {
        // ClearLog and AddMsg enter m_oCS again while it is held here, so the critical section has
        // to allow nested entry by one thread. Both also need the file name stored above.
        if (AClearAtStartup)
            ClearLog();
        AddMsg(TLogMsgType::lmInfo, QString(), HeaderText());
    }
}

bool TDebugLog::IsLoggable(TLogLevel ALevel, TLogComponent AComponent) const
{
    auto nComponent = static_cast<unsigned>(AComponent);
    // The component mask has eight bits, so a higher number cannot be in it. With mask 00000101,
    // component 2 is found by shifting right twice and testing the lowest bit.
    if (nComponent > 7)
        return false;
    return m_nLevel.load(std::memory_order_relaxed) >= static_cast<uint8_t>(ALevel) &&
           (m_nComponents.load(std::memory_order_relaxed) >> nComponent & 1) != 0;
}

bool TDebugLog::AddMsg(TLogMsgType AMsgType, const QString& ATags, const QString& AMsgText)
{
    TCSLock lock(m_oCS);
    const QByteArray aPath = QFile::encodeName(m_sFileName);
    if (aPath.isEmpty())
        return false;

    TFd fd;
    bool fRotated = false;
    // Declared after fd so that it is destroyed first, while the descriptor it locks is still
    // open. For the same reason it is reset before each new round replaces the descriptor.
    std::unique_ptr<TFileLock> oLock;
    // Another process may move the file aside between our open and our lock: then open it again.
    for (int nTry = 0;; ++nTry) {
        fd.Reset(OpenAppend(aPath));
        if (!fd.Valid())
            return false;
        oLock = std::make_unique<TFileLock>(fd.Get());
        if (!oLock->Locked())
            return false;
        struct stat st;
        bool fSame = FdIsNamedBy(fd.Get(), aPath, &st);
        // After eight retries the line goes into the file that is open, even if that no longer
        // bears the log's name, rather than looping for ever.
        if (!fSame && nTry < 8) {
            oLock.reset();
            continue;
        }
        // Whole MiB are compared: with a limit of 2, a file of 2097151 bytes counts as 1 and
        // stays, and one of 2097152 is moved. fRotated allows one move per message, so a failed
        // rename cannot repeat without end.
        if (fSame && !fRotated && m_nMaxSize != NoSizeLimit && st.st_size > 0 &&
            static_cast<uint64_t>(st.st_size / cbMiB) >= m_nMaxSize) {
            const QByteArray aOld = QFile::encodeName(OldFileName(m_sFileName));
            ::unlink(aOld.constData());
            ::rename(aPath.constData(), aOld.constData()); // a failed rename only keeps the file growing
            fRotated = true;
            oLock.reset();
            continue;
        }
        break;
    }

    int nHour, nMin, nSec, nMSec;
    // The time is read once the lock is held, so waiting for another writer does not put an older
    // time after a newer one.
    DecodeTime(Now(), nHour, nMin, nSec, nMSec);
    QString sLine = Format("%.2d:%.2d:%.2d.%.3d [", {nHour, nMin, nSec, nMSec});
    sLine += QLatin1String(MsgTypeLetter(AMsgType));
    if (!ATags.isEmpty()) {
        sLine += u' ';
        sLine += ATags;
        if (sLine.endsWith(u' '))
            sLine.chop(1);
    }
    sLine += QStringLiteral("] ");
    sLine += AMsgText;
    sLine += QStringLiteral("\r\n");

    bool fOk = WriteAllToFd(fd.Get(), StrToAnsi(sLine));
    // Unlock stands first so that it also runs when the write has failed.
    fOk = oLock->Unlock() && fOk;
    return fOk;
}

bool TDebugLog::ClearLog()
{
    TCSLock lock(m_oCS);
    const QByteArray aPath = QFile::encodeName(m_sFileName);
    if (aPath.isEmpty())
        return true;
    struct stat st;
    if (::stat(aPath.constData(), &st) != 0)
        return true;
    ::unlink(QFile::encodeName(OldFileName(m_sFileName)).constData());
    TFd fd(::open(aPath.constData(), O_WRONLY | O_CLOEXEC));
    // Opened without O_CREAT: a file that vanished since the stat is not made again, and its
    // absence counts as cleared.
    if (!fd.Valid())
        return errno == ENOENT;
    TFileLock oLock(fd.Get());
    if (!oLock.Locked())
        return false;
    // Emptied in place rather than deleted, so that other processes holding it open still write to
    // the file of this name. Their appends then start at its new end.
    bool fOk = ::ftruncate(fd.Get(), 0) == 0;
    // Saved before Unlock, which may change errno.
    int nErr = errno;
    fOk = oLock.Unlock() && fOk;
    if (!fOk)
        errno = nErr;
    return fOk;
}

QString TDebugLog::EncodeText(const void* AText, int ALength) const
{
    static const char aHex[] = "0123456789ABCDEF";
    const auto* p = static_cast<const uint8_t*>(AText);
    // A negative length counts as 0, and the limit bounds how much of the data is read.
    int n = qMin(qMax(ALength, 0), m_nDataLimit);
    QString s;
    s.reserve(n + 8);
    for (int i = 0; i < n; ++i) {
        uint8_t b = p[i];
        switch (b) {
        case 0x09:
            s += QStringLiteral("\\t");
            break;
        case 0x0A:
            s += QStringLiteral("\\n");
            break;
        case 0x0D:
            s += QStringLiteral("\\r");
            break;
        // Doubled so that a backslash in the data cannot be mistaken for the start of an escape.
        case 0x5C:
            s += QStringLiteral("\\\\");
            break;
        default:
            // Bytes outside printable ASCII are written one by one without decoding: 0xE9 becomes
            // \xE9.
            if (b < 0x20 || b >= 0x7F) {
                s += QStringLiteral("\\x");
                s += QChar(aHex[b >> 4]);
                s += QChar(aHex[b & 15]);
            } else {
                s += QChar(b);
            }
        }
    }
    if (ALength > m_nDataLimit)
        s += QStringLiteral("...");
    return s;
}

QString TDebugLog::EncodeBin(const void* AData, int ACount) const
{
    static const char aHex[] = "0123456789ABCDEF";
    const auto* p = static_cast<const uint8_t*>(AData);
    int n = qMin(qMax(ACount, 0), m_nDataLimit);
    if (n == 0)
        return QString();
    QString s;
    s.reserve(n * 2 + n / 4 + 4);
    for (int i = 0; i < n; ++i) {
        s += QChar(aHex[p[i] >> 4]);
        s += QChar(aHex[p[i] & 15]);
        if (i % 4 == 3)
            s += u' ';
    }
    // A full last group has left a blank behind it: eight bytes make two groups with one blank
    // between, and five bytes end in a group of one.
    if (n % 4 == 0)
        s.chop(1);
    if (ACount > m_nDataLimit)
        s += QStringLiteral("...");
    return s;
}

QString TDebugLog::EncodeData(const void* AData, int ACount, bool ABin) const
{
    return ABin ? EncodeBin(AData, ACount) : EncodeText(AData, ACount);
}

QString TDebugLog::OldFileName(const QString& AFileName)
{
    QFileInfo fi(AFileName);
    QString sSuffix = fi.suffix();
    // "app.txt" gives "app_old.log" and "app" gives "app_old.log" too. "app." has an empty suffix
    // but still loses its dot, which the extra 1 in the length accounts for.
    QString sBase = sSuffix.isEmpty() && !AFileName.endsWith(u'.')
                        ? AFileName
                        : AFileName.left(AFileName.size() - sSuffix.size() - 1);
    return sBase + QStringLiteral("_old.log");
}

QString TDebugLog::HeaderText()
{
    // The header carries the date because the lines themselves hold only the time of day.
    QDate date = DateTimeToQDateTime(Now()).date();
    return Format("Log %s (Brelvapp v%s %d-bits, Windows v%s)",
                  {QLocale().toString(date, QLocale::ShortFormat), AppVersionText(),
                   static_cast<int>(sizeof(void*) * 8), SystemVersionText()});
}

TDebugLog& DebugLog()
{
    // Initialisation of a local static is thread-safe, so several threads may make the first call
    // at once.
    static TDebugLog oLog;
    return oLog;
}
