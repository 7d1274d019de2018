#include "database/uDbBackup.h"

#include "database/uDb.h"
#include "foundation/uException.h"
#include "foundation/uSafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString BakExt = QStringLiteral(".bak");

// The engine's journal files beside a database file.
QString WalPath(const QString& sDbFile)
{
    return sDbFile + QStringLiteral("-wal");
}

QString ShmPath(const QString& sDbFile)
{
    return sDbFile + QStringLiteral("-shm");
}

[[noreturn]] void RaiseFileError(const QString& sText, int nErr)
{
    throw EOSError(QStringLiteral("%1. %2").arg(sText, QString::fromLocal8Bit(std::strerror(nErr))), nErr);
}

void RemoveFile(const QString& sPath)
{
    QFile f(sPath);
    if (f.exists() && !f.remove())
        RaiseFileError(QStringLiteral("Cannot delete file \"%1\"").arg(sPath), errno != 0 ? errno : EIO);
}

void RenameFile(const QString& sFrom, const QString& sTo)
{
    // A plain rename: the callers remove the target first, and stay in one folder.
    if (!QFile::rename(sFrom, sTo))
        RaiseFileError(QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(sFrom, sTo), errno != 0 ? errno : EIO);
}

// The name under which CopyFileAtomic writes sTo until the copy is complete.
QString PartPath(const QString& sTo)
{
    return sTo + QStringLiteral(".part");
}

// Copies sFrom to sTo through a temporary file that is synced and renamed when complete; the folder
// is synced after the rename.
void CopyFileAtomic(const QString& sFrom, const QString& sTo)
{
    QFile src(sFrom);
    if (!src.open(QIODevice::ReadOnly))
        RaiseFileError(QStringLiteral("Cannot open file \"%1\"").arg(sFrom), errno != 0 ? errno : ENOENT);
    const QString sPart = PartPath(sTo);
    QFile dst(sPart);
    if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate))
        RaiseFileError(QStringLiteral("Cannot create file \"%1\"").arg(sTo), errno != 0 ? errno : EACCES);
    auto Fail = [&](const QString& sText, int nErr) {
        dst.close();
        QFile::remove(sPart);
        RaiseFileError(sText, nErr);
    };
    // Every copy is of a database or its log, which hold the devices' auth keys: owner-only before
    // the first byte, whatever the umask or a leftover file's permissions.
    if (::fchmod(dst.handle(), 0600) != 0)
        Fail(QStringLiteral("Cannot create file \"%1\"").arg(sTo), errno);
    constexpr qint64 ChunkSize = 1 << 20;
    while (!src.atEnd()) {
        const QByteArray a = src.read(ChunkSize);
        if (a.isEmpty() && src.error() != QFileDevice::NoError)
            Fail(QStringLiteral("Cannot read file \"%1\"").arg(sFrom), EIO);
        if (dst.write(a) != a.size())
            Fail(QStringLiteral("Cannot write file \"%1\"").arg(sTo), errno != 0 ? errno : EIO);
    }
    if (!dst.flush() || ::fsync(dst.handle()) != 0)
        Fail(QStringLiteral("Cannot write file \"%1\"").arg(sTo), errno != 0 ? errno : EIO);
    dst.close();
    if (::rename(QFile::encodeName(sPart).constData(), QFile::encodeName(sTo).constData()) != 0) {
        const int nErr = errno;
        QFile::remove(sPart);
        RaiseFileError(QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(sPart, sTo), nErr);
    }
    SyncFolder(QFileInfo(sTo).absolutePath());
}

// The number in "<prefix><number>.bak", or -1 when the name is not such a backup name.
int64_t BackupNumber(const QString& sName, const QString& sPrefix)
{
    if (sName.size() <= sPrefix.size() + BakExt.size() || !sName.startsWith(sPrefix, Qt::CaseInsensitive) ||
        !sName.endsWith(BakExt, Qt::CaseInsensitive))
        return -1;
    const QStringView sNum = QStringView(sName).mid(sPrefix.size(), sName.size() - sPrefix.size() - BakExt.size());
    // Decimal digits only, small enough for 64 bits.
    if (sNum.size() > 18)
        return -1;
    int64_t n = 0;
    for (QChar c : sNum) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

QString BackupPrefix(const QString& sDbFile)
{
    return QFileInfo(sDbFile).fileName() + QLatin1Char('_');
}

// The backups of the database in the folder, with their numbers.
template <typename F> void ForEachBackup(const QString& sBackupDir, const QString& sDbFile, F&& f)
{
    const QString sPrefix = BackupPrefix(sDbFile);
    const QFileInfoList aEntries =
        QDir(sBackupDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : aEntries) {
        if (fi.isDir())
            continue;
        const int64_t n = BackupNumber(fi.fileName(), sPrefix);
        if (n >= 0)
            f(fi, n);
    }
}

} // namespace

QString DbBackupPath(const QString& sBackupDir, const QString& sDbFile, int64_t nNumber)
{
    return QDir(sBackupDir).filePath(BackupPrefix(sDbFile) + QString::number(nNumber) + BakExt);
}

int64_t GetHighestDbBackupNumber(const QString& sBackupDir, const QString& sDbFile)
{
    int64_t nHighest = 0;
    ForEachBackup(sBackupDir, sDbFile, [&](const QFileInfo&, int64_t n) { nHighest = std::max(nHighest, n); });
    return nHighest;
}

QString NextDbBackupPath(const QString& sBackupDir, const QString& sDbFile)
{
    return DbBackupPath(sBackupDir, sDbFile, GetHighestDbBackupNumber(sBackupDir, sDbFile) + 1);
}

void ListDbBackups(const QString& sBackupDir, const QString& sDbFile, std::vector<TDbBackupInfo>& aList, int nMaxCount)
{
    if (nMaxCount <= 0)
        return;
    const size_t nMax = static_cast<size_t>(nMaxCount);
    ForEachBackup(sBackupDir, sDbFile, [&](const QFileInfo& fi, int64_t) {
        const TDateTime dt = QDateTimeToDateTime(fi.lastModified());
        if (aList.size() >= nMax && dt <= aList.back().m_dtFileDate)
            return;
        if (aList.size() >= nMax)
            aList.pop_back();
        // Newest first; among equal dates the later-listed file goes after the others.
        const auto it = std::upper_bound(aList.begin(), aList.end(), dt,
                                         [](TDateTime d, const TDbBackupInfo& b) { return d > b.m_dtFileDate; });
        aList.insert(it, TDbBackupInfo{fi.fileName(), dt});
    });
}

QString EarlierDbFileName(const QString& sDbFile)
{
    const qsizetype nPos = std::max({sDbFile.lastIndexOf(QLatin1Char('_')), sDbFile.lastIndexOf(QLatin1Char('/')),
                                     sDbFile.lastIndexOf(QLatin1Char(':'))});
    if (nPos < 0)
        return QString();
    const QString sSuffix = QFileInfo(sDbFile).suffix();
    return sDbFile.left(nPos) + (sSuffix.isEmpty() ? QString() : QLatin1Char('.') + sSuffix);
}

bool CopyEarlierDbFile(const QString& sDbFile) noexcept
{
    try {
        const QString sEarlier = EarlierDbFileName(sDbFile);
        if (sEarlier.isEmpty() || sEarlier == sDbFile || !QFileInfo(sEarlier).isFile() || QFileInfo::exists(sDbFile))
            return false;
        if (QFileInfo::exists(WalPath(sEarlier)))
            TDb::CheckpointFile(sEarlier);
        // Written completely under a temporary name, then linked to the target name, which fails when
        // the target has appeared meanwhile: an existing file is never overwritten.
        const QString sPart = sDbFile + QStringLiteral(".part");
        RemoveFile(sPart);
        CopyFileAtomic(sEarlier, sPart);
        const bool fLinked = ::link(QFile::encodeName(sPart).constData(), QFile::encodeName(sDbFile).constData()) == 0;
        QFile::remove(sPart);
        return fLinked;
    } catch (...) {
        return false;
    }
}

QString DbTempCopyPath(const QString& sDbFile)
{
    return sDbFile + QStringLiteral(".tmp");
}

QString DbSetAsidePath(const QString& sDbFile, int nNumber)
{
    return nNumber <= 1 ? sDbFile + QStringLiteral(".old") : sDbFile + QStringLiteral(".%1.old").arg(nNumber);
}

void SaveDbTempCopy(const QString& sDbFile)
{
    if (!QFileInfo::exists(sDbFile))
        return;
    const QString sTmp = DbTempCopyPath(sDbFile);
    // Committed changes may still sit in the write-ahead log after a crash; fold them into the file.
    if (QFileInfo::exists(WalPath(sDbFile)))
        TDb::CheckpointFile(sDbFile);
    RemoveFile(WalPath(sTmp));
    CopyFileAtomic(sDbFile, sTmp);
    // A log that could not be folded in (a damaged file) travels with the copy.
    if (QFileInfo::exists(WalPath(sDbFile)))
        CopyFileAtomic(WalPath(sDbFile), WalPath(sTmp));
}

void DropDbTempCopy(const QString& sDbFile)
{
    const QString sTmp = DbTempCopyPath(sDbFile);
    for (const QString& s : {WalPath(sTmp), ShmPath(sTmp), sTmp})
        QFile::remove(s);
}

void ReplaceDbFile(const QString& sDbFile, const QString& sSource)
{
    if (!QFileInfo(sSource).isFile())
        RaiseFileError(QStringLiteral("Cannot open file \"%1\"").arg(sSource), ENOENT);
    // The old file's log would otherwise be replayed over the new content.
    RemoveFile(WalPath(sDbFile));
    RemoveFile(ShmPath(sDbFile));
    CopyFileAtomic(sSource, sDbFile);
}

bool PutBackDbTempCopy(const QString& sDbFile)
{
    const QString sTmp = DbTempCopyPath(sDbFile);
    RemoveFile(WalPath(sDbFile));
    RemoveFile(ShmPath(sDbFile));
    RemoveFile(sDbFile);
    if (!QFileInfo::exists(sTmp))
        return false;
    RenameFile(sTmp, sDbFile);
    if (QFileInfo::exists(WalPath(sTmp)))
        RenameFile(WalPath(sTmp), WalPath(sDbFile));
    SyncFolder(QFileInfo(sDbFile).absolutePath());
    return true;
}

QString SetDbFileAside(const QString& sDbFile)
{
    int nNumber = 1;
    while (QFileInfo::exists(DbSetAsidePath(sDbFile, nNumber)) ||
           QFileInfo::exists(WalPath(DbSetAsidePath(sDbFile, nNumber))))
        ++nNumber;
    const QString sOld = DbSetAsidePath(sDbFile, nNumber);
    RemoveFile(ShmPath(sOld));
    RenameFile(sDbFile, sOld);
    if (QFileInfo::exists(WalPath(sDbFile)))
        RenameFile(WalPath(sDbFile), WalPath(sOld));
    RemoveFile(ShmPath(sDbFile));
    return sOld;
}

void RemoveDbLeftovers(const QString& sDbFile, const QString& sBackupDir)
{
    const QString sTmp = DbTempCopyPath(sDbFile);
    for (const QString& s : {PartPath(sDbFile), PartPath(PartPath(sDbFile)), PartPath(sTmp), PartPath(WalPath(sTmp))})
        QFile::remove(s);
    if (sBackupDir.isEmpty())
        return;
    // Backups cut short: VACUUM INTO writes "<backup>.part" (with the engine's rollback journal beside
    // it while it writes) and renames it only when it is complete.
    const QString sPattern = BackupPrefix(sDbFile) + QStringLiteral("*") + BakExt + QStringLiteral(".part");
    const QFileInfoList aParts = QDir(sBackupDir)
                                     .entryInfoList({sPattern, sPattern + QStringLiteral("-journal")},
                                                    QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& fi : aParts)
        QFile::remove(fi.absoluteFilePath());
}
