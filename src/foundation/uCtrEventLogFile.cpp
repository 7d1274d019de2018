// File operations of the event-log files: opening, appending, copying, indexing and reading lines.
#include "foundation/uCtrEventLog.h"

#include "foundation/uByteScan.h"
#include "foundation/uCodePage.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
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
constexpr qsizetype cbMaxKeptLineBytes = 1024 * 1024;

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

QString DecodeLine(const char* p, qsizetype n)
{
    while (n > 0 && (p[n - 1] == '\r' || p[n - 1] == '\n'))
        --n;
    return AnsiToStr(p, n);
}

QString DecodeLine(const QByteArray& a)
{
    return DecodeLine(a.constData(), a.size());
}

} // namespace

void TEvLogFile::OpenToWrite(bool AFullShareAccess)
{
    Q_UNUSED(AFullShareAccess);
    Close();
    // A file that is no event log is moved aside and a new one started; another process may have
    // started that new file first, so the open is tried again, a few times at most.
    for (int nTry = 0;; ++nTry) {
        OpenFileForWrite();
        try {
            TWriteLock lock(m_hFile);
            const int64_t nSize = FileSize(m_hFile);
            if (nSize == 0) {
                WriteHeader();
                return;
            }
            if (ReadOwnHeader()) {
                EndLastLine(nSize);
                CountEvents();
                return;
            }
            if (nTry >= 2)
                throw EOSError(
                    QStringLiteral("The file \"%1\" holds no event log and keeps coming back").arg(FFileName), EEXIST);
            MoveForeignFileAside();
        } catch (...) {
            Close();
            throw;
        }
        Close();
    }
}

void TEvLogFile::OpenFileForWrite()
{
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
    m_oCodec = TCodePageCodec::Ansi();
    DropPushedEvents();
}

bool TEvLogFile::ReadOwnHeader()
{
    // The header is at most cbMaxHeader bytes and its line end; a file with no line end in that
    // much text, or with NUL bytes in it, holds no event log.
    QByteArray aProbe(cbHeaderProbe, '\0');
    const qint64 nProbe = ReadAt(m_hFile, aProbe.data(), cbHeaderProbe, 0);
    if (nProbe < 0)
        RaiseLastOSError();
    aProbe.truncate(nProbe);
    const qsizetype nLF = aProbe.indexOf('\n');
    if (nLF < 0 || aProbe.left(nLF).contains('\0'))
        return false;
    ReadHeader(DecodeLine(aProbe.left(nLF)));
    m_nBegEvPos = nLF + 1;
    return true;
}

void TEvLogFile::MoveForeignFileAside()
{
    const QString sAside = FreeFileName(FFileName + QLatin1String(EvLogForeignSuffix));
    if (::rename(QFile::encodeName(FFileName).constData(), QFile::encodeName(sAside).constData()) != 0)
        RaiseLastOSError();
}

void TEvLogFile::EndLastLine(int64_t ASize)
{
    char ch = 0;
    if (ReadAt(m_hFile, &ch, 1, ASize - 1) != 1)
        RaiseLastOSError();
    if (ch == '\n')
        return;
    int64_t nLineStart = m_nBegEvPos;
    QByteArray aBuf;
    for (int64_t nEnd = ASize; nEnd > m_nBegEvPos;) {
        const int64_t nFrom = qMax<int64_t>(m_nBegEvPos, nEnd - cbBlock);
        aBuf.resize(nEnd - nFrom);
        if (ReadAt(m_hFile, aBuf.data(), aBuf.size(), nFrom) != aBuf.size())
            RaiseLastOSError();
        const qsizetype i = aBuf.lastIndexOf('\n');
        if (i >= 0) {
            nLineStart = nFrom + i + 1;
            break;
        }
        nEnd = nFrom;
    }
    // A whole event that only lacks its line end (as an editor may leave the last line) is kept and
    // ended; a line cut short while it was written is cut off, so that it is not glued to the next.
    QByteArray aLine(ASize - nLineStart, '\0');
    if (ReadAt(m_hFile, aLine.data(), aLine.size(), nLineStart) != aLine.size())
        RaiseLastOSError();
    if (IsWholeEventLine(aLine))
        WriteAt(m_hFile, "\r\n", 2, ASize);
    else if (::ftruncate(m_hFile, nLineStart) != 0)
        RaiseLastOSError();
}

bool TEvLogFile::IsWholeEventLine(const QByteArray& ALine) const
{
    const QString s = DecodeLine(ALine);
    if (s.isEmpty() || !s.endsWith(FCsvSep))
        return false;
    int nFields = 1;
    for (TEvLogParam p : FParsOrder)
        if (p != TEvLogParam::EvLogParamUndef && FEvLogSValues.Contains(p))
            ++nFields;
    int nSeps = 0;
    bool fQuoted = false;
    for (QChar c : s) {
        if (c == u'"')
            fQuoted = !fQuoted;
        else if (c == FCsvSep && !fQuoted)
            ++nSeps;
    }
    return !fQuoted && nSeps >= nFields;
}

void TEvLogFile::CountEvents()
{
    // Every line ends with LF, after a CR in files of this program and without one in copies that
    // other tools wrote; the header is the first line.
    const int64_t nSize = FileSize(m_hFile);
    int64_t nLines = 0;
    QByteArray aBuf(cbBlock, '\0');
    for (int64_t nOffset = 0; nOffset < nSize;) {
        const qint64 n = ReadAt(m_hFile, aBuf.data(), cbBlock, nOffset);
        if (n < 0)
            RaiseLastOSError();
        if (n == 0)
            break;
        nLines += std::count(aBuf.constData(), aBuf.constData() + n, '\n');
        nOffset += n;
    }
    m_nEventCount = static_cast<int32_t>(qMax<int64_t>(0, nLines - 1));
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
    m_oCodec = TCodePageCodec::Ansi();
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
    DropPushedEvents();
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
    DropReadBytes();
}

void TEvLogFile::AddEvent(const TEvLogRec& ARec)
{
    AddEvents(std::span<const TEvLogRec>(&ARec, 1));
}

void TEvLogFile::AddEvents(std::span<const TEvLogRec> ARecs)
{
    PushEvents(ARecs);
    WritePushedEvents();
}

void TEvLogFile::PushEvents(std::span<const TEvLogRec> ARecs)
{
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    // The code page is the one in force when the lines of a write begin, the columns those then.
    if (m_nPushed == 0) {
        m_aLineBytes.resize(0);
        m_oPushCodec = TCodePageCodec::Ansi();
        m_oPushColumns = Columns();
    }
    AppendLines(ARecs, *m_oPushCodec, m_oPushColumns, m_oPushDay, m_aLineBytes);
    m_nPushed += static_cast<int32_t>(ARecs.size());
}

void TEvLogFile::WritePushedEvents()
{
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    if (m_nPushed == 0)
        return;
    const int32_t nCount = m_nPushed;
    // Lines that could not be written are not written again with the next ones.
    m_nPushed = 0;
    WriteLines(m_aLineBytes, nCount);
}

void TEvLogFile::DropPushedEvents()
{
    m_nPushed = 0;
    m_aLineBytes.resize(0);
}

void TEvLogFile::WriteLines(const QByteArray& ALines, int32_t ACount)
{
    // Under the lock the end of the file cannot move: every writer appends under it.
    {
        TWriteLock lock(m_hFile);
        WriteAt(m_hFile, ALines.constData(), ALines.size(), FileSize(m_hFile));
        m_nEventCount += ACount;
    }
    // The room of an unusually large batch is not kept.
    if (m_aLineBytes.capacity() > cbMaxKeptLineBytes)
        m_aLineBytes.clear();
}

void TEvLogFile::AddEvents(TEvLogFile& ASource)
{
    if (m_hFile < 0 || ASource.m_hFile < 0)
        RaiseLastOSError(EBADF);
    TWriteLock lock(m_hFile);
    const int64_t nDestFrom = FileSize(m_hFile);
    int64_t nDest = nDestFrom;
    int64_t nSrc = ASource.m_nBegEvPos;
    // The kernel copies the bytes itself where the file systems let it; the rest is copied in blocks.
    // Either way everything up to the source's end is copied.
    bool fBlocks = false;
    for (;;) {
        loff_t nIn = nSrc, nOut = nDest;
        const ssize_t n = ::copy_file_range(ASource.m_hFile, &nIn, m_hFile, &nOut, size_t(1) << 30, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM &&
                errno != ETXTBSY)
                RaiseLastOSError();
            fBlocks = true;
            break;
        }
        // Some file systems report the end early.
        if (n == 0) {
            fBlocks = nSrc < FileSize(ASource.m_hFile);
            break;
        }
        nSrc += n;
        nDest += n;
    }
    if (fBlocks) {
        QByteArray aBuf(cbBlock, '\0');
        for (;;) {
            const qint64 n = ReadAt(ASource.m_hFile, aBuf.data(), cbBlock, nSrc);
            if (n < 0)
                RaiseLastOSError();
            if (n == 0)
                break;
            WriteAt(m_hFile, aBuf.constData(), n, nDest);
            nSrc += n;
            nDest += n;
            if (n < cbBlock)
                break;
        }
    }
    // Whatever the source held, the next line appended here starts on a line of its own.
    char chLast = '\n';
    if (nDest > nDestFrom && ReadAt(m_hFile, &chLast, 1, nDest - 1) != 1)
        RaiseLastOSError();
    if (chLast != '\n')
        WriteAt(m_hFile, "\r\n", 2, nDest);
    m_nEventCount += ASource.m_nEventCount;
}

void TEvLogFile::IndexFrom(int64_t AFrom)
{
    // The bytes before AFrom stand as the index has them; whatever was read beyond may have been cut
    // and written anew since.
    m_aReadBlock.clear();
    if (m_aIndexedBytes.size() > AFrom)
        m_aIndexedBytes.truncate(AFrom);
    const int64_t nSize = FileSize(m_hFile);
    // Room for as many line ends as lines of four bytes (a position, its separator and CR LF: the
    // shortest event line) would have, so that the index is not moved while it grows; room that is
    // never used costs no memory, only address space. Capped, so that a log of gigabytes does not
    // ask for more address space than the machine will grant at once: past it the index grows as
    // vectors do.
    constexpr size_t nMaxReservedLines = size_t(1) << 23;
    const size_t nMaxLines =
        m_aLinePos.size() + qMin(size_t(qMax<int64_t>(0, nSize - AFrom) / 4), nMaxReservedLines) + 2;
    if (m_aLinePos.capacity() < nMaxLines)
        m_aLinePos.reserve(qMax(nMaxLines, 2 * m_aLinePos.capacity()));
    bool fKeep = m_aIndexedBytes.size() == AFrom;
    if (fKeep) {
        fKeep = nSize <= m_nMaxIndexedBytes;
        // Room for the file and one block more, grown by doubling for a file followed as it grows.
        const qsizetype nNeed = qMax<int64_t>(nSize, AFrom) + cbBlock;
        if (fKeep && m_aIndexedBytes.capacity() < nNeed)
            m_aIndexedBytes.reserve(qMin(qMax(nNeed, 2 * m_aIndexedBytes.capacity()), m_nMaxIndexedBytes + cbBlock));
    }
    QByteArray aBuf;
    QByteArray aHeader;
    bool fHeader = AFrom == 0;
    for (int64_t nOffset = AFrom;;) {
        // Blocks are read into the kept bytes while they stay within the limit.
        if (fKeep && m_aIndexedBytes.size() + cbBlock > m_nMaxIndexedBytes)
            fKeep = false;
        const qsizetype nKept = m_aIndexedBytes.size();
        char* p;
        if (fKeep) {
            m_aIndexedBytes.resize(nKept + cbBlock);
            p = m_aIndexedBytes.data() + nKept;
        } else {
            aBuf.resize(cbBlock);
            p = aBuf.data();
        }
        const qint64 n = ReadAt(m_hFile, p, cbBlock, nOffset);
        if (fKeep)
            m_aIndexedBytes.resize(nKept + qMax<qint64>(0, n));
        if (n < 0)
            RaiseLastOSError();
        if (n == 0)
            break;
        qint64 nStart = 0;
        for (;;) {
            const char* pLF = FindByte(p + nStart, p + n, '\n');
            if (pLF == p + n)
                break;
            const qint64 i = pLF - p;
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
    // A last line without its line end counts when it holds a whole event (a copy that an editor
    // saved); a line still being written by another process lacks its last fields or separator.
    const int64_t nSize = FileSize(m_hFile);
    const int64_t nLast = m_aLinePos.empty() ? 0 : m_aLinePos.back();
    if (m_nBegEvPos > 0 && nSize > nLast) {
        QByteArray a(nSize - nLast, '\0');
        if (ReadAt(m_hFile, a.data(), a.size(), nLast) == a.size() && IsWholeEventLine(a)) {
            m_aLinePos.push_back(nSize);
            ++m_nEventCount;
        }
    }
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
    // Every member as a new record has it, numbers other than type, date and raw bytes -1.
    ARec.m_nEvPos = -1;
    ARec.m_nTypeId = 0;
    ARec.m_dtDate = 0;
    ARec.m_nDirect = TPassageDirection::pdUndef;
    ARec.m_sKeyNum.clear();
    ARec.m_sUserName.clear();
    ARec.m_nRaw = 0;
    ARec.m_nSubTypeId = ARec.m_nEvFlags = ARec.m_nMode = -1;
    ARec.m_nKeyBankN = ARec.m_nKeyPos = ARec.m_nKeyType = ARec.m_nKeyFlags = ARec.m_nKeyAccess = -1;
    ARec.m_sKeyDescription.clear();
    if (m_hFile < 0 || AIndex < 0)
        return false;
    size_t nLine = static_cast<size_t>(AIndex) + (m_nBegEvPos > 0 ? 1 : 0);
    if (nLine >= m_aLinePos.size())
        return false;
    int64_t nFrom = nLine == 0 ? 0 : m_aLinePos[nLine - 1];
    int64_t nTo = m_aLinePos[nLine];
    if (nTo <= nFrom)
        return true;
    const char* p = ReadBytes(nFrom, nTo);
    if (!p)
        return false;
    ParseLine(p, nTo - nFrom, Codec(), ARec);
    return true;
}

const char* TEvLogFile::ReadBytes(int64_t AFrom, int64_t ATo)
{
    if (ATo <= m_aIndexedBytes.size())
        return m_aIndexedBytes.constData() + AFrom;
    const int64_t nBlockEnd = m_nReadBlockPos + m_aReadBlock.size();
    if (AFrom < m_nReadBlockPos || ATo > nBlockEnd) {
        // Readers go through a log in order: the block read here serves the lines that follow.
        const int64_t nSize = qMax<int64_t>(ATo - AFrom, cbBlock);
        m_aReadBlock.resize(nSize);
        const qint64 n = ReadAt(m_hFile, m_aReadBlock.data(), nSize, AFrom);
        m_aReadBlock.resize(qMax<qint64>(0, n));
        m_nReadBlockPos = AFrom;
        if (n < ATo - AFrom)
            return nullptr;
    }
    return m_aReadBlock.constData() + (AFrom - m_nReadBlockPos);
}

void TEvLogFile::DropReadBytes()
{
    m_aIndexedBytes.clear();
    m_aReadBlock.clear();
}

void TEvLogFile::ReadLastEventPosAndDate(int32_t& APos, TDateTime& ADate)
{
    APos = -1;
    ADate = 0;
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    // The last 1023 bytes and the byte before them, which tells whether a line begins right there.
    const int64_t nSize = FileSize(m_hFile);
    const int64_t nFrom = qMax<int64_t>(0, nSize - cbLastProbe - 1);
    QByteArray a(nSize - nFrom, '\0');
    if (ReadAt(m_hFile, a.data(), a.size(), nFrom) != a.size())
        RaiseLastOSError();
    const QList<QByteArray> lines = a.split('\n');
    // The first piece is a whole line only when the file starts with it.
    const qsizetype nFirst = nFrom > 0 ? 1 : 0;
    for (qsizetype i = lines.size() - 1; i >= nFirst; --i) {
        QByteArray l = lines[i];
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.isEmpty())
            continue;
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
    AddEvents(std::span<const TEvLogRec>(&ARec, 1));
}

void TCurrEvLogFile::AddEvents(std::span<const TEvLogRec> ARecs)
{
    PushEvents(ARecs);
    WritePushedEvents();
}

void TCurrEvLogFile::PushEvents(std::span<const TEvLogRec> ARecs)
{
    if (PushedEventCount() == 0)
        m_dtPushedLastDate = 0;
    TEvLogFile::PushEvents(ARecs);
    for (const TEvLogRec& r : ARecs) {
        m_nPushedLastEvPos = r.m_nEvPos;
        if (r.m_dtDate != 0)
            m_dtPushedLastDate = r.m_dtDate;
    }
}

void TCurrEvLogFile::WritePushedEvents()
{
    if (PushedEventCount() == 0)
        return;
    TEvLogFile::WritePushedEvents();
    m_nLastEvPos = m_nPushedLastEvPos;
    if (m_dtPushedLastDate != 0)
        m_dtLastDate = m_dtPushedLastDate;
    m_dtPushedLastDate = 0;
}
