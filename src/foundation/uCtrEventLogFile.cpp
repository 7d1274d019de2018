// File operations of the event-log files: opening, appending, copying, indexing and reading lines.
#include "foundation/uCtrEventLog.h"

#include "foundation/uCodePage.h"
#include "foundation/uException.h"
#include "foundation/uShellUtils.h"
#include "platform/uFileLock.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int cbHeaderProbe = 1023;
constexpr int cbMaxHeader = 1021;
constexpr int cbLastProbe = 1023;
constexpr qint64 cbBlock = 65536;

[[noreturn]] void RaiseLastOSError(int nErr)
{
    RaiseOSError(nErr);
}

[[noreturn]] void RaiseLastOSError()
{
    RaiseOSError(errno);
}

// Holds the whole file's lock while lines are appended or the file is cut.
class TWriteLock
{
public:
    explicit TWriteLock(int fd) : m_oLock(fd)
    {
        if (!m_oLock.Locked())
            RaiseOSError(m_oLock.Error());
    }

private:
    TFileLock m_oLock;
};

int64_t FileSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        RaiseLastOSError();
    return st.st_size;
}

// Reads up to n bytes at nOffset; the number read (short only at the end of the file).
qint64 ReadAt(int fd, char* p, qint64 n, int64_t nOffset)
{
    qint64 nDone = 0;
    while (nDone < n) {
        ssize_t r = ::pread(fd, p + nDone, static_cast<size_t>(n - nDone), nOffset + nDone);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        nDone += r;
    }
    return nDone;
}

void WriteAt(int fd, const char* p, qint64 n, int64_t nOffset)
{
    while (n > 0) {
        ssize_t r = ::pwrite(fd, p, static_cast<size_t>(n), nOffset);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastOSError();
        }
        p += r;
        n -= r;
        nOffset += r;
    }
}

QString ChopLineEnd(QString s)
{
    while (!s.isEmpty() && (s.endsWith(u'\r') || s.endsWith(u'\n')))
        s.chop(1);
    return s;
}

QString DecodeLine(const QByteArray& a)
{
    return ChopLineEnd(AnsiToStr(a));
}

} // namespace

void TEvLogFile::OpenToWrite(bool AFullShareAccess)
{
    Q_UNUSED(AFullShareAccess);
    Close();
    const QByteArray aPath = QFile::encodeName(FFileName);
    int fd;
    do
        fd = ::open(aPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        RaiseLastOSError();
    m_hFile = fd;
    m_nEventCount = 0;
    m_nBegEvPos = 0;
    m_aLinePos.clear();
    try {
        TWriteLock lock(m_hFile);
        int64_t nSize = FileSize(m_hFile);

        // A line cut short (the program or the system stopped while writing) is cut off, so that
        // it is not glued to the next event; everything before it stays.
        if (nSize > 0) {
            char ch = 0;
            if (ReadAt(m_hFile, &ch, 1, nSize - 1) != 1)
                RaiseLastOSError();
            if (ch != '\n') {
                int64_t nKeep = 0;
                QByteArray aBuf;
                for (int64_t nEnd = nSize; nEnd > 0 && nKeep == 0;) {
                    int64_t nFrom = qMax<int64_t>(0, nEnd - cbBlock);
                    aBuf.resize(nEnd - nFrom);
                    if (ReadAt(m_hFile, aBuf.data(), aBuf.size(), nFrom) != aBuf.size())
                        RaiseLastOSError();
                    qsizetype i = aBuf.lastIndexOf('\n');
                    if (i >= 0)
                        nKeep = nFrom + i + 1;
                    nEnd = nFrom;
                }
                if (::ftruncate(m_hFile, nKeep) != 0)
                    RaiseLastOSError();
                nSize = nKeep;
            }
        }

        QByteArray aProbe(cbHeaderProbe, '\0');
        qint64 nProbe = ReadAt(m_hFile, aProbe.data(), cbHeaderProbe, 0);
        if (nProbe < 0)
            RaiseLastOSError();
        aProbe.truncate(nProbe);
        qsizetype nCR = aProbe.indexOf('\r');
        if (nCR >= 0) {
            ReadHeader(AnsiToStr(aProbe.left(nCR)));
            m_nBegEvPos = nCR + 2;
        }

        int64_t nCRs = 0;
        QByteArray aBuf(cbBlock, '\0');
        for (int64_t nOffset = 0; nOffset < nSize;) {
            qint64 n = ReadAt(m_hFile, aBuf.data(), cbBlock, nOffset);
            if (n < 0)
                RaiseLastOSError();
            if (n == 0)
                break;
            nCRs += std::count(aBuf.constData(), aBuf.constData() + n, '\r');
            nOffset += n;
        }
        if (nCRs == 0)
            WriteHeader();
        else
            m_nEventCount = static_cast<int32_t>(nCRs - 1);
    } catch (...) {
        Close();
        throw;
    }
}

void TEvLogFile::OpenToRead()
{
    Close();
    const QByteArray aPath = QFile::encodeName(FFileName);
    int fd;
    do
        fd = ::open(aPath.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        RaiseLastOSError();
    m_hFile = fd;
    try {
        UpdateRead();
    } catch (...) {
        Close();
        throw;
    }
}

void TEvLogFile::Clear()
{
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    TWriteLock lock(m_hFile);
    WriteHeader();
}

void TEvLogFile::WriteHeader()
{
    QByteArray a = StrToAnsi(BuildHeader());
    if (a.size() > cbMaxHeader)
        a.truncate(cbMaxHeader);
    a += "\r\n";
    WriteAt(m_hFile, a.constData(), a.size(), 0);
    if (::ftruncate(m_hFile, a.size()) != 0)
        RaiseLastOSError();
    m_nBegEvPos = a.size();
    m_nEventCount = 0;
    m_aLinePos.assign(1, a.size());
}

void TEvLogFile::AddEvent(const TEvLogRec& ARec)
{
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    QByteArray a = StrToAnsi(BuildLine(ARec));
    a += "\r\n";
    TWriteLock lock(m_hFile);
    WriteAt(m_hFile, a.constData(), a.size(), FileSize(m_hFile));
    ++m_nEventCount;
}

void TEvLogFile::AddEvents(TEvLogFile& ASource)
{
    if (m_hFile < 0 || ASource.m_hFile < 0)
        RaiseLastOSError(EBADF);
    TWriteLock lock(m_hFile);
    int64_t nDest = FileSize(m_hFile);
    int64_t nSrc = ASource.m_nBegEvPos;
    QByteArray aBuf(cbBlock, '\0');
    char chLast = '\n';
    for (;;) {
        qint64 n = ReadAt(ASource.m_hFile, aBuf.data(), cbBlock, nSrc);
        if (n < 0)
            RaiseLastOSError();
        if (n == 0)
            break;
        WriteAt(m_hFile, aBuf.constData(), n, nDest);
        chLast = aBuf[n - 1];
        nSrc += n;
        nDest += n;
        if (n < cbBlock)
            break;
    }
    // Whatever the source held, the next line appended here starts on a line of its own.
    if (chLast != '\n')
        WriteAt(m_hFile, "\r\n", 2, nDest);
    m_nEventCount += ASource.m_nEventCount;
}

void TEvLogFile::IndexFrom(int64_t AFrom)
{
    QByteArray aBuf(cbBlock, '\0');
    QByteArray aHeader;
    bool fHeader = AFrom == 0;
    for (int64_t nOffset = AFrom;;) {
        qint64 n = ReadAt(m_hFile, aBuf.data(), cbBlock, nOffset);
        if (n < 0)
            RaiseLastOSError();
        if (n == 0)
            break;
        const char* p = aBuf.constData();
        qint64 nStart = 0;
        for (;;) {
            const void* pLF = std::memchr(p + nStart, '\n', static_cast<size_t>(n - nStart));
            if (!pLF)
                break;
            qint64 i = static_cast<const char*>(pLF) - p;
            m_aLinePos.push_back(nOffset + i + 1);
            if (fHeader) {
                aHeader.append(p + nStart, i + 1 - nStart);
                ReadHeader(DecodeLine(aHeader));
                m_nBegEvPos = nOffset + i + 1;
                fHeader = false;
            } else {
                ++m_nEventCount;
            }
            nStart = i + 1;
        }
        if (fHeader)
            aHeader.append(p + nStart, n - nStart);
        nOffset += n;
    }
}

void TEvLogFile::UpdateRead()
{
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    m_nBegEvPos = 0;
    m_aLinePos.clear();
    m_nEventCount = 0;
    IndexFrom(0);
}

bool TEvLogFile::CheckAndUpate()
{
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    int64_t nSize = FileSize(m_hFile);
    int64_t nLast = m_aLinePos.empty() ? 0 : m_aLinePos.back();
    if (nSize == nLast)
        return false;
    char ch = 0;
    if (nLast > 0 && nLast < nSize && ReadAt(m_hFile, &ch, 1, nLast - 1) == 1 && ch == '\n')
        IndexFrom(nLast);
    else
        UpdateRead();
    return true;
}

bool TEvLogFile::GetEvent(int32_t AIndex, TEvLogRec& ARec)
{
    ARec = TEvLogRec();
    ARec.m_nEvPos = -1;
    ARec.m_nSubTypeId = ARec.m_nEvFlags = ARec.m_nMode = -1;
    ARec.m_nKeyBankN = ARec.m_nKeyPos = ARec.m_nKeyType = ARec.m_nKeyFlags = ARec.m_nKeyAccess = -1;
    if (m_hFile < 0 || AIndex < 0)
        return false;
    size_t nLine = static_cast<size_t>(AIndex) + (m_nBegEvPos > 0 ? 1 : 0);
    if (nLine >= m_aLinePos.size())
        return false;
    int64_t nFrom = nLine == 0 ? 0 : m_aLinePos[nLine - 1];
    int64_t nTo = m_aLinePos[nLine];
    if (nTo <= nFrom)
        return true;
    QByteArray a(nTo - nFrom, '\0');
    if (ReadAt(m_hFile, a.data(), a.size(), nFrom) != a.size())
        return false;
    ParseLine(DecodeLine(a), ARec);
    return true;
}

void TEvLogFile::ReadLastEventPosAndDate(int32_t& APos, TDateTime& ADate)
{
    APos = -1;
    ADate = 0;
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    int64_t nSize = FileSize(m_hFile);
    int64_t nFrom = qMax<int64_t>(0, nSize - cbLastProbe);
    QByteArray a(nSize - nFrom, '\0');
    if (ReadAt(m_hFile, a.data(), a.size(), nFrom) != a.size())
        RaiseLastOSError();
    // Lines are CR-separated, each after the first opening with the LF of the line end before it.
    QList<QByteArray> lines = a.split('\r');
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QByteArray l = lines[i];
        bool fAfterLineEnd = l.startsWith('\n');
        if (fAfterLineEnd)
            l.remove(0, 1);
        if (l.isEmpty())
            continue;
        if (i == 0 && nFrom > 0 && !fAfterLineEnd)
            return; // the line starts before the bytes read
        TEvLogRec r;
        r.m_nEvPos = -1;
        ParseLine(AnsiToStr(l), r);
        APos = r.m_nEvPos;
        ADate = r.m_dtDate;
        return;
    }
}

// ---- TCurrEvLogFile --------------------------------------------------------------------------------

void TCurrEvLogFile::Open(bool AFullShareAccess)
{
    OpenToWrite(AFullShareAccess);
    ReadLastEventPosAndDate(m_nLastEvPos, m_dtLastDate);
}

void TCurrEvLogFile::Clear()
{
    TEvLogFile::Clear();
    m_nLastEvPos = -1;
    m_dtLastDate = 0;
}

void TCurrEvLogFile::AddEvent(const TEvLogRec& ARec)
{
    TEvLogFile::AddEvent(ARec);
    m_nLastEvPos = ARec.m_nEvPos;
    if (ARec.m_dtDate != 0)
        m_dtLastDate = ARec.m_dtDate;
}
