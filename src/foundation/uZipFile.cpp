/*
 * Reads and writes ZIP archives through libzip, turning its error codes into exceptions. A reader
 * keeps one archive handle for its lifetime; both ways of reading an entry first check its
 * recorded size, then open it by index. One returns the whole entry at once, the other hands the
 * open entry to a device that unpacks on demand and remembers why it stopped early. Writing queues
 * all entries first and produces the archive when the handle is closed, so each failure before
 * that point must discard the handle.
 */
#include "uZipFile.h"
#include "foundation/uZipLib.h"

#include "uException.h"

#include <QFile>
#include <algorithm>

namespace {

// For a failed open, where there is no archive handle to ask for the reason. The text is copied
// before the error object that owns it is released.
QString ZipErrorText(int nCode)
{
    zip_error_t err;
    ZipLib().zip_error_init_with_code(&err, nCode);
    const QString s = QString::fromLocal8Bit(ZipLib().zip_error_strerror(&err));
    ZipLib().zip_error_fini(&err);
    return s;
}

[[noreturn]] void ThrowOpen(const QString& sFileName, const QString& sReason)
{
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(sFileName, sReason));
}

[[noreturn]] void ThrowCreate(const QString& sFileName, const QString& sReason)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(sFileName, sReason));
}

} // namespace

TZipReader::TZipReader(const QString& AFileName) : m_sFileName(AFileName)
{
    int nErr = 0;
    m_pZip = ZipLib().zip_open(QFile::encodeName(AFileName).constData(), ZIP_RDONLY, &nErr);
    // Throwing here skips the destructor, which is right as there is no handle to let go.
    if (!m_pZip)
        ThrowOpen(AFileName, ZipErrorText(nErr));
}

TZipReader::~TZipReader()
{
    // Lets the handle go without writing anything back.
    ZipLib().zip_discard(m_pZip);
}

bool TZipReader::Contains(const QString& AEntry) const
{
    return ZipLib().zip_name_locate(m_pZip, AEntry.toUtf8().constData(), 0) >= 0;
}

QStringList TZipReader::EntryNames() const
{
    QStringList a;
    const zip_int64_t n = ZipLib().zip_get_num_entries(m_pZip, 0);
    // Entries whose name can't be had are left out, so a position in this list need not be the
    // entry's index in the archive.
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* p = ZipLib().zip_get_name(m_pZip, zip_uint64_t(i), 0))
            a << QString::fromUtf8(p);
    return a;
}

namespace {

// The entry's size and index; raises when it is missing or unpacks to more than AMaxSize bytes.
zip_stat_t StatEntry(zip_t* AZip, const QString& AFileName, const QString& AEntry, qint64 AMaxSize)
{
    const QByteArray name = AEntry.toUtf8();
    zip_stat_t st;
    ZipLib().zip_stat_init(&st);
    if (ZipLib().zip_stat(AZip, name.constData(), 0, &st) != 0)
        ThrowOpen(AFileName, QStringLiteral("The archive has no entry \"%1\".").arg(AEntry));
    // An entry that records no size is refused too, since its limit couldn't be checked. AMaxSize
    // must not be negative: as unsigned it would admit nearly any size.
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > quint64(AMaxSize))
        ThrowOpen(AFileName, QStringLiteral("The entry \"%1\" unpacks to more than %2 MB, more than a table "
                                            "of this program holds.")
                                 .arg(AEntry)
                                 .arg(AMaxSize >> 20));
    return st;
}

} // namespace

// Takes over AFile, which the destructor closes, and opens itself so that the caller can read at
// once. ASize is the unpacked size.
TZipEntryDevice::TZipEntryDevice(zip_file* AFile, qint64 ASize) : m_pFile(AFile), m_nLeft(ASize)
{
    open(QIODevice::ReadOnly);
}

TZipEntryDevice::~TZipEntryDevice()
{
    ZipLib().zip_fclose(m_pFile);
}

qint64 TZipEntryDevice::readData(char* AData, qint64 AMaxSize)
{
    // Cut short, the device is at its end (a parser reads that as data ending early): nothing is left.
    if (m_nLeft <= 0 || AMaxSize <= 0)
        return 0;
    // Never asks for more than is left, so a result of 0 here means the entry ended before its
    // recorded size and counts as damage.
    const zip_int64_t n = ZipLib().zip_fread(m_pFile, AData, zip_uint64_t(std::min(AMaxSize, m_nLeft)));
    if (n <= 0) {
        m_fDamaged = true;
        m_nLeft = 0;
        return 0;
    }
    m_nLeft -= n;
    // The run's length is kept between calls, so a text split over several reads is still measured
    // whole.
    for (zip_int64_t i = 0; i < n; ++i) {
        if (AData[i] == '<')
            m_nRun = 0;
        else if (++m_nRun > MaxTextRun) {
            m_fRunTooLong = true;
            m_nLeft = 0;
            // Hands over only the bytes before the one that broke the limit: of a run, exactly
            // 4,194,304 bytes get through. With nothing left, later reads return 0.
            return i;
        }
    }
    return n;
}

// Either cause looks like a plain end of data to a parser, so a parse that seemed to succeed needs
// this call too. The first cause stops reading, hence at most one flag is set.
void TZipEntryDevice::RaiseIfCut(const QString& AFileName, const QString& AEntry) const
{
    if (m_fRunTooLong)
        ThrowOpen(AFileName, QStringLiteral("The entry \"%1\" holds a text of more than %2 MB, more than a cell of a "
                                            "table holds.")
                                 .arg(AEntry)
                                 .arg(MaxTextRun >> 20));
    if (m_fDamaged)
        ThrowOpen(AFileName, QStringLiteral("The entry \"%1\" is damaged.").arg(AEntry));
}

std::unique_ptr<TZipEntryDevice> TZipReader::OpenEntry(const QString& AEntry, qint64 AMaxSize) const
{
    const zip_stat_t st = StatEntry(m_pZip, m_sFileName, AEntry, AMaxSize);
    zip_file_t* f = ZipLib().zip_fopen_index(m_pZip, st.index, 0);
    if (!f)
        ThrowOpen(m_sFileName, QString::fromLocal8Bit(ZipLib().zip_strerror(m_pZip)));
    // From here the device owns the open entry and closes it.
    return std::make_unique<TZipEntryDevice>(f, qint64(st.size));
}

QByteArray TZipReader::Read(const QString& AEntry, qint64 AMaxSize) const
{
    const zip_stat_t st = StatEntry(m_pZip, m_sFileName, AEntry, AMaxSize);
    zip_file_t* f = ZipLib().zip_fopen_index(m_pZip, st.index, 0);
    if (!f)
        ThrowOpen(m_sFileName, QString::fromLocal8Bit(ZipLib().zip_strerror(m_pZip)));
    // Left unfilled because the loop either writes every byte or the function raises.
    QByteArray a(qsizetype(st.size), Qt::Uninitialized);
    qint64 nDone = 0;
    // One call may return less than asked for, so reading goes on until the size is reached; an
    // empty entry skips the loop.
    while (nDone < a.size()) {
        const zip_int64_t n = ZipLib().zip_fread(f, a.data() + nDone, zip_uint64_t(a.size() - nDone));
        if (n <= 0)
            break;
        nDone += n;
    }
    // Closed also when the data ran short: the handle is let go either way.
    const bool fClosed = ZipLib().zip_fclose(f) == 0;
    if (nDone != a.size() || !fClosed)
        ThrowOpen(m_sFileName, QStringLiteral("The entry \"%1\" is damaged.").arg(AEntry));
    return a;
}

void WriteZipFile(const QString& AFileName, const std::vector<TZipEntry>& AEntries)
{
    int nErr = 0;
    // An existing archive's contents are ignored, as if it were empty.
    zip_t* z = ZipLib().zip_open(QFile::encodeName(AFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &nErr);
    if (!z)
        ThrowCreate(AFileName, ZipErrorText(nErr));
    for (const TZipEntry& e : AEntries) {
        // The data stays owned by AEntries until zip_close has written it.
        zip_source_t* src = ZipLib().zip_source_buffer(z, e.m_aData.constData(), zip_uint64_t(e.m_aData.size()), 0);
        // Once added, the source belongs to the archive; on failure it is still ours to free. A
        // name that occurs twice fails here, as overwriting isn't asked for.
        const zip_int64_t idx =
            src ? ZipLib().zip_file_add(z, e.m_sName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            // The reason is copied first, since discarding the archive frees the text.
            const QString sReason = QString::fromLocal8Bit(ZipLib().zip_strerror(z));
            if (src)
                ZipLib().zip_source_free(src);
            ZipLib().zip_discard(z);
            ThrowCreate(AFileName, sReason);
        }
        if (e.m_fStored)
            ZipLib().zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    }
    // A failed close leaves the handle open, so it has to be discarded as well.
    if (ZipLib().zip_close(z) != 0) {
        const QString sReason = QString::fromLocal8Bit(ZipLib().zip_strerror(z));
        ZipLib().zip_discard(z);
        ThrowCreate(AFileName, sReason);
    }
}
