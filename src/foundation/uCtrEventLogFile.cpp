// File operations of the event-log files: opening, appending, copying, indexing and reading lines.
#include "foundation/uCtrEventLog.h"

#include "foundation/uByteScan.h"
#include "foundation/uCodePage.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "foundation/uShellUtils.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

// Holds the whole file's lock while lines are appended or the file is cut. A lock of the open file
// (flock) as every writer of the logs takes it: it costs less than a record lock, and a lone line
// takes it too. On a file system without locks the file counts as locked (writers then rely on each
// line being one append write).
class TWriteLock
{
public:
    explicit TWriteLock(int fd) : m_fd(fd)
    {
        int r;
        do
            r = ::flock(fd, LOCK_EX);
        while (r != 0 && errno == EINTR);
        m_fLocked = r == 0;
        if (!m_fLocked && errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)
            RaiseLastOSError();
    }
    ~TWriteLock()
    {
        if (m_fLocked)
            ::flock(m_fd, LOCK_UN);
    }
    // False on a file system without locks.
    bool Held() const { return m_fLocked; }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    int m_fd;
    bool m_fLocked = false;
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

// Writes n bytes at nOffset, or with nOffset -1 at the end of a file opened for appending: with one
// write, so that lines appended by other processes never come in between (a write is cut short only
// when the disk is full). pDone, when given, counts the bytes written, also those of a write that
// fails later.
void WriteAt(int fd, const char* p, qint64 n, int64_t nOffset, qint64* pDone = nullptr)
{
    while (n > 0) {
        const ssize_t r = nOffset < 0 ? ::write(fd, p, static_cast<size_t>(n))
                                      : ::pwrite(fd, p, static_cast<size_t>(n), nOffset);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastOSError();
        }
        p += r;
        n -= r;
        if (pDone)
            *pDone += r;
        if (nOffset >= 0)
            nOffset += r;
    }
}

void Append(int fd, const char* p, qint64 n)
{
    WriteAt(fd, p, n, -1);
}

// Cuts the file back to ASize, keeping the error being raised: what a failed write left of its lines
// goes, so that no line cut short is glued to the next one and no line is there twice once the write
// is tried again. Only under the file's lock, where nobody else's lines can follow ours.
void CutBackAfterFailure(int fd, const TWriteLock& ALock, int64_t ASize)
{
    if (ALock.Held())
        (void)::ftruncate(fd, ASize);
}

// Append of lines that takes back the part of them a failed write left.
void AppendWhole(int fd, const char* p, qint64 n, const TWriteLock& ALock)
{
    qint64 nDone = 0;
    try {
        WriteAt(fd, p, n, -1, &nDone);
    } catch (...) {
        struct stat st;
        if (nDone > 0 && ::fstat(fd, &st) == 0)
            CutBackAfterFailure(fd, ALock, st.st_size - nDone);
        throw;
    }
}

// Lets writes of a file opened for appending go where they are aimed while it lives (the file's
// lock held): copies into it made by the kernel take no appending file.
class TPositionedWrites
{
public:
    explicit TPositionedWrites(int fd) : m_fd(fd), m_nFlags(::fcntl(fd, F_GETFL))
    {
        if (m_nFlags < 0 || ::fcntl(fd, F_SETFL, m_nFlags & ~O_APPEND) != 0)
            RaiseLastOSError();
    }
    ~TPositionedWrites() { ::fcntl(m_fd, F_SETFL, m_nFlags); }
    TPositionedWrites(const TPositionedWrites&) = delete;
    TPositionedWrites& operator=(const TPositionedWrites&) = delete;

private:
    int m_fd;
    int m_nFlags;
};

// A read block that a file object no longer needs, kept for the next one on the same thread: fresh
// memory costs more to touch than the reads that fill it.
thread_local QByteArray t_aSpareReadBlock;
constexpr qsizetype cbMaxSpareReadBlock = 512 * 1024;

// Makes a hold n bytes, keeping those it holds up to n: with room for n exactly (QByteArray::resize
// would make room for twice as many), from the spare block when a has no room at all.
void ResizeReadBlock(QByteArray& a, qsizetype n)
{
    if (n > a.capacity()) {
        if (a.capacity() == 0 && t_aSpareReadBlock.capacity() >= n)
            a.swap(t_aSpareReadBlock);
        else
            a.reserve(n);
    }
    a.resize(n);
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
                WriteHeader(true);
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
        fd = ::open(aPath.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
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
        Append(m_hFile, "\r\n", 2);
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
    WriteHeader(false);
    DropPushedEvents();
}

bool TEvLogFile::MoveEventsTo(TEvLogFile& ADest)
{
    if (m_hFile < 0 || ADest.m_hFile < 0)
        RaiseLastOSError(EBADF);
    // The two locks of one file would wait for each other.
    struct stat stThis, stDest;
    if (::fstat(m_hFile, &stThis) != 0 || ::fstat(ADest.m_hFile, &stDest) != 0)
        RaiseLastOSError();
    if (stThis.st_dev == stDest.st_dev && stThis.st_ino == stDest.st_ino)
        return false;
    TWriteLock lock(m_hFile);
    ADest.AddEvents(*this);
    WriteHeader(false);
    DropPushedEvents();
    return true;
}

void TEvLogFile::WriteHeader(bool AEmpty)
{
    QByteArray a = StrToAnsi(BuildHeader());
    if (a.size() > cbMaxHeader)
        a.truncate(cbMaxHeader);
    a += "\r\n";
    if (AEmpty) {
        // The lock held, the append lands at the start.
        Append(m_hFile, a.constData(), a.size());
    } else {
        // Written over the start and cut after, not cut to nothing first: the file system would then
        // take it for a file being replaced and write it out to the disk when it is closed.
        TPositionedWrites positioned(m_hFile);
        WriteAt(m_hFile, a.constData(), a.size(), 0);
        if (::ftruncate(m_hFile, a.size()) != 0)
            RaiseLastOSError();
    }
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
    if (m_nPushed == 0)
        BeginPush();
    m_aLineBytes.resize(m_nPushedBytes);
    AppendLines(ARecs, *m_oPushCodec, m_oPushColumns, m_oPushDay, m_aLineBytes);
    m_nPushedBytes = m_aLineBytes.size();
    m_nPushed += static_cast<int32_t>(ARecs.size());
}

void TEvLogFile::BeginPush()
{
    // The code page is the one in force when the lines of a write begin, the columns those then.
    m_nPushedBytes = 0;
    m_oPushCodec = TCodePageCodec::Ansi();
    if (!m_fColumnsKnown) {
        m_oColumns = Columns();
        m_fColumnsKnown = true;
    }
    m_oPushColumns = m_oColumns;
    m_nPushBytesMode = PushBytesMode(*m_oPushCodec);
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
    WriteLines(m_aLineBytes.constData(), m_nPushedBytes, nCount);
}

void TEvLogFile::DropPushedEvents()
{
    m_nPushed = 0;
    m_nPushedBytes = 0;
}

void TEvLogFile::WriteLines(const char* ALines, qsizetype ALen, int32_t ACount)
{
    // The file is open for appending: each write lands at the end as it is then, after the lines of
    // every other writer. It is still made under the lock, a lone line too: another process that
    // opens the file ends or cuts a last line it finds unfinished, and an archive copies and cuts the
    // file, both under the lock, and a write the kernel carries out page by page is seen half done.
    TWriteLock lock(m_hFile);
    AppendWhole(m_hFile, ALines, ALen, lock);
    m_nEventCount += ACount;
    // The room of an unusually large batch is not kept.
    if (m_aLineBytes.capacity() > cbMaxKeptLineBytes)
        m_aLineBytes.clear();
}

void TEvLogFile::AddEvents(TEvLogFile& ASource)
{
    if (m_hFile < 0 || ASource.m_hFile < 0)
        RaiseLastOSError(EBADF);
    TWriteLock lock(m_hFile);
    TPositionedWrites positioned(m_hFile);
    const int64_t nDestFrom = FileSize(m_hFile);
    // A copy that fails leaves none of its bytes behind.
    try {
        CopyEventsFrom(ASource, nDestFrom);
    } catch (...) {
        CutBackAfterFailure(m_hFile, lock, nDestFrom);
        throw;
    }
    m_nEventCount += ASource.m_nEventCount;
}

void TEvLogFile::CopyEventsFrom(TEvLogFile& ASource, int64_t ADestFrom)
{
    int64_t nDest = ADestFrom;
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
    if (nDest > ADestFrom && ReadAt(m_hFile, &chLast, 1, nDest - 1) != 1)
        RaiseLastOSError();
    if (chLast != '\n')
        WriteAt(m_hFile, "\r\n", 2, nDest);
}

bool TEvLogFile::MoveTo(const QString& ADest)
{
    if (m_hFile < 0)
        RaiseLastOSError(EBADF);
    {
        // Runs of lines, copies and cuts of another process wait for the lock; once it is let go
        // they find the file under its new name.
        TWriteLock lock(m_hFile);
        if (::renameat2(AT_FDCWD, QFile::encodeName(FFileName).constData(), AT_FDCWD,
                        QFile::encodeName(ADest).constData(), RENAME_NOREPLACE) != 0) {
            // A file of that name, or a file system that cannot rename without replacing.
            if (errno == EEXIST || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
                return false;
            RaiseLastOSError();
        }
    }
    Close();
    return true;
}

namespace {

// The bits set in m, without the library call that std::popcount is where the processor's own
// instruction may not be assumed.
template <typename T> size_t CountBits(T m)
{
    uint64_t v = m;
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return size_t((v * 0x0101010101010101ull) >> 56);
}

} // namespace

void TEvLogLineIndex::AddLineEnds(const char* p, qsizetype n, int64_t nOffset)
{
    // The ends are counted 64 bytes at a time; a block is walked only for the end of a marked line,
    // of which it holds one at most.
    static_assert(nMarkEvery >= 64);
    size_t nLines = m_nLines;
    // The line ends up to that of the next marked line.
    size_t nToMark = (nMarkEvery - nLines % nMarkEvery) % nMarkEvery + 1;
    qsizetype nLast = -1;
    // m marks the LFs of the bytes from i on, byte i + k by bit k.
    auto Block = [&](qsizetype i, uint64_t m) {
        if (m == 0)
            return;
        const size_t nEnds = CountBits(m);
        nLast = i + 63 - std::countl_zero(m);
        nLines += nEnds;
        if (nEnds < nToMark) {
            nToMark -= nEnds;
            return;
        }
        for (size_t k = 1; k < nToMark; ++k)
            m &= m - 1;
        m_aMarks.push_back(nOffset + i + std::countr_zero(m) + 1);
        nToMark = nMarkEvery - (nEnds - nToMark);
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i vLF = _mm_set1_epi8('\n');
    auto Mask16 = [&](qsizetype k) {
        return uint64_t(unsigned(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), vLF))));
    };
    for (; n - i >= 64; i += 64)
        Block(i, Mask16(i) | Mask16(i + 16) << 16 | Mask16(i + 32) << 32 | Mask16(i + 48) << 48);
#endif
    for (; i < n; i += 64) {
        uint64_t m = 0;
        for (qsizetype k = 0; k < 64 && i + k < n; ++k)
            m |= uint64_t(p[i + k] == '\n') << k;
        Block(i, m);
    }
    m_nLines = nLines;
    if (nLast >= 0)
        m_nEnd = nOffset + nLast + 1;
}

void TEvLogFile::IndexFrom(int64_t AFrom)
{
    // The bytes before AFrom stand as the index has them; whatever was read beyond may have been cut
    // and written anew since. The code page may have changed with the file's opening.
    m_oReadPlan.fValid = false;
    m_nNextLine = 0;
    m_nNextLineFrom = 0;
    if (m_nReadBlockPos + m_aReadBlock.size() > AFrom)
        m_aReadBlock.resize(qMax<int64_t>(0, AFrom - m_nReadBlockPos));
    if (m_aReadBlock.capacity() == 0)
        m_aReadBlock.swap(t_aSpareReadBlock);
    const int64_t nSize = FileSize(m_hFile);
    // A small file is kept whole from its start, grown by doubling for a file followed as it grows.
    bool fKeep = m_nReadBlockPos == 0 && m_aReadBlock.size() == AFrom && nSize <= m_nMaxIndexedBytes;
    if (fKeep) {
        const qsizetype nNeed = qMax<int64_t>(nSize, AFrom) + cbBlock;
        if (m_aReadBlock.capacity() < nNeed)
            m_aReadBlock.reserve(qMin(qMax(nNeed, 2 * m_aReadBlock.capacity()), m_nMaxIndexedBytes + cbBlock));
    }
    QByteArray aHeader;
    bool fHeader = AFrom == 0;
    for (int64_t nOffset = AFrom;;) {
        // Blocks are added to the kept bytes while they stay within the limit; else each block takes
        // the place of the one before it.
        if (fKeep && m_aReadBlock.size() + cbBlock > m_nMaxIndexedBytes)
            fKeep = false;
        if (!fKeep) {
            m_aReadBlock.resize(0);
            m_nReadBlockPos = nOffset;
        }
        const qsizetype nKept = m_aReadBlock.size();
        ResizeReadBlock(m_aReadBlock, nKept + cbBlock);
        char* const p = m_aReadBlock.data() + nKept;
        const qint64 n = ReadAt(m_hFile, p, cbBlock, nOffset);
        m_aReadBlock.resize(nKept + qMax<qint64>(0, n));
        if (n < 0)
            RaiseLastOSError();
        if (n == 0)
            break;
        qint64 nStart = 0;
        if (fHeader) {
            const qint64 i = FindByte(p, p + n, '\n') - p;
            if (i == n) {
                aHeader.append(p, n);
                nOffset += n;
                continue;
            }
            aHeader.append(p, i + 1);
            m_aLinePos.push_back(nOffset + i + 1);
            ReadHeader(DecodeLine(aHeader));
            m_nBegEvPos = nOffset + i + 1;
            fHeader = false;
            nStart = i + 1;
        }
        // Every further line end is an event's.
        const size_t nLines = m_aLinePos.size();
        m_aLinePos.AddLineEnds(p + nStart, n - nStart, nOffset + nStart);
        m_nEventCount += static_cast<int32_t>(m_aLinePos.size() - nLines);
        nOffset += n;
        // A short read ends at the end of the file.
        if (n < cbBlock)
            break;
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
    // A file moved away under another name (into an archive) is followed no further: a new file
    // under the name takes its place.
    if (IsReplaced()) {
        OpenToRead();
        return true;
    }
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

bool TEvLogFile::IsReplaced() const
{
    struct stat stOpen, stNamed;
    if (::fstat(m_hFile, &stOpen) != 0)
        RaiseLastOSError();
    return ::stat(QFile::encodeName(FFileName).constData(), &stNamed) == 0 &&
           (stNamed.st_ino != stOpen.st_ino || stNamed.st_dev != stOpen.st_dev);
}

bool TEvLogFile::FindLineStart(size_t ALine, int64_t& VFrom)
{
    if (ALine == 0) {
        VFrom = 0;
        return true;
    }
    VFrom = m_aLinePos.MarkBefore(ALine - 1);
    for (size_t i = (ALine - 1) % TEvLogLineIndex::nMarkEvery; i > 0; --i) {
        const char* pReadable;
        if (!ReadLine(VFrom, VFrom, pReadable))
            return false;
    }
    return true;
}

const char* TEvLogFile::ReadBytes(int64_t AFrom, int64_t ATo, const char*& VReadable)
{
    const int64_t nBlockEnd = m_nReadBlockPos + m_aReadBlock.size();
    if (AFrom < m_nReadBlockPos || ATo > nBlockEnd) {
        // Readers go through a log in order: the block read here serves the lines that follow.
        const int64_t nSize = qMax<int64_t>(ATo - AFrom, cbBlock);
        ResizeReadBlock(m_aReadBlock, nSize);
        const qint64 n = ReadAt(m_hFile, m_aReadBlock.data(), nSize, AFrom);
        m_aReadBlock.resize(qMax<qint64>(0, n));
        m_nReadBlockPos = AFrom;
        if (n < ATo - AFrom)
            return nullptr;
    }
    VReadable = m_aReadBlock.constData() + m_aReadBlock.size();
    return m_aReadBlock.constData() + (AFrom - m_nReadBlockPos);
}

const char* TEvLogFile::ReadLine(int64_t AFrom, int64_t& VTo, const char*& VReadable)
{
    // From the bytes at hand when the line ends among them.
    const int64_t nIn = AFrom - m_nReadBlockPos;
    const qsizetype nSize = m_aReadBlock.size();
    if (nIn >= 0 && nIn < nSize) {
        const char* const p = m_aReadBlock.constData() + nIn;
        const char* const e = p + (nSize - nIn);
        const char* const pLF = FindByte(p, e, '\n');
        if (pLF != e) {
            VTo = AFrom + (pLF - p) + 1;
            VReadable = e;
            return p;
        }
    }
    return ReadLineFromFile(AFrom, VTo, VReadable);
}

const char* TEvLogFile::ReadLineFromFile(int64_t AFrom, int64_t& VTo, const char*& VReadable)
{
    // A block is read from the line's start on, as large as the line needs.
    for (qsizetype nBlock = cbBlock;; nBlock *= 2) {
        ResizeReadBlock(m_aReadBlock, nBlock);
        const qint64 n = ReadAt(m_hFile, m_aReadBlock.data(), nBlock, AFrom);
        m_aReadBlock.resize(qMax<qint64>(0, n));
        m_nReadBlockPos = AFrom;
        if (n <= 0)
            return nullptr;
        const char* const p = m_aReadBlock.constData();
        const char* const pLF = FindByte(p, p + n, '\n');
        if (pLF != p + n) {
            VTo = AFrom + (pLF - p) + 1;
            VReadable = p + n;
            return p;
        }
        if (n < nBlock)
            return nullptr;
    }
}

void TEvLogFile::DropReadBytes()
{
    if (m_aReadBlock.capacity() > t_aSpareReadBlock.capacity() && m_aReadBlock.capacity() <= cbMaxSpareReadBlock) {
        m_aReadBlock.resize(0);
        m_aReadBlock.swap(t_aSpareReadBlock);
    }
    m_aReadBlock.clear();
    m_nReadBlockPos = 0;
    m_nNextLine = 0;
    m_nNextLineFrom = 0;
    // The next file opened may be in another code page.
    m_oReadPlan.fValid = false;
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
    if (EventCount() > 0) {
        ReadLastEventPosAndDate(m_nLastEvPos, m_dtLastDate);
    } else {
        // A new file, most often the one that follows an archive.
        m_nLastEvPos = -1;
        m_dtLastDate = 0;
    }
}

void TCurrEvLogFile::Clear()
{
    TEvLogFile::Clear();
    m_nLastEvPos = -1;
    m_dtLastDate = 0;
}

bool TCurrEvLogFile::MoveEventsTo(TEvLogFile& ADest)
{
    if (!TEvLogFile::MoveEventsTo(ADest))
        return false;
    m_nLastEvPos = -1;
    m_dtLastDate = 0;
    return true;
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

void TCurrEvLogFile::PushEvent(const TEvLogEventLine& ALine)
{
    if (PushedEventCount() == 0)
        m_dtPushedLastDate = 0;
    TEvLogFile::PushEvent(ALine);
    m_nPushedLastEvPos = ALine.nPos;
    if (ALine.pEvent->m_dtDateTime != 0)
        m_dtPushedLastDate = ALine.pEvent->m_dtDateTime;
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
