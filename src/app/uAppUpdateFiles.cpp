/*
 * Fetches update files over HTTPS and turns a downloaded package into an installer with a record
 * beside it. GetText and GetFile each choose a destination and a size limit, then share Perform,
 * whose curl callbacks deliver the data and poll for a break. InstallUpdatePackage checks the
 * package's hash, moves it into place, unpacks a zip if needed and writes the record that
 * ReadUpdateInstallerInfo reads back. Transfer and file errors are mostly thrown, while an
 * unusable package is reported by the returned text.
 */
#include "app/uAppUpdateFiles.h"
#include "foundation/uZipLib.h"

#include "app/uCurlSession.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString UpdateOSErrorText(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

// The file name's extension without the dot; empty when it has none.
QString UpdateFileSuffix(const QString& AName)
{
    // The path is cut off first, so a dot in a folder name does not count: "a.b/setup" has no
    // suffix. Without a slash, lastIndexOf gives -1 and the whole name is kept.
    const QString sName = AName.mid(AName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype nDot = sName.lastIndexOf(QLatin1Char('.'));
    return nDot < 0 ? QString() : sName.mid(nDot + 1);
}

bool HasUpdateSuffix(const QString& AName, QLatin1String ASuffix)
{
    return UpdateFileSuffix(AName).compare(ASuffix, Qt::CaseInsensitive) == 0;
}

// Writes the first ".run" entry of the archive to AInstaller; false when there is none or it cannot be read.
bool ExtractUpdateInstaller(const QString& AArchive, const QString& AInstaller)
{
    int nError = 0;
    zip_t* pZip = ZipLib().zip_open(QFile::encodeName(AArchive).constData(), ZIP_RDONLY, &nError);
    if (pZip == nullptr)
        return false;
    // The archive is only read, so it is closed with zip_discard, which writes nothing back. The
    // entry's guard is declared later, inside the loop, and so closes before the archive.
    const std::unique_ptr<zip_t, void (*)(zip_t*)> oZip(pZip, ZipLib().zip_discard);
    const zip_int64_t nCount = ZipLib().zip_get_num_entries(pZip, 0);
    for (zip_int64_t i = 0; i < nCount; ++i) {
        const char* pName = ZipLib().zip_get_name(pZip, static_cast<zip_uint64_t>(i), 0);
        const QString sName = pName ? QString::fromUtf8(pName) : QString();
        if (sName.isEmpty() || sName.endsWith(QLatin1Char('/')) || !HasUpdateSuffix(sName, QLatin1String("run")))
            continue;
        zip_stat_t oStat;
        // The first matching entry decides: if its size is unknown or over the limit, the function
        // gives up without trying later ones.
        if (ZipLib().zip_stat_index(pZip, static_cast<zip_uint64_t>(i), 0, &oStat) != 0 ||
            (oStat.valid & ZIP_STAT_SIZE) == 0 || oStat.size > static_cast<zip_uint64_t>(kMaxUpdatePackageSize))
            return false;
        zip_file_t* pEntry = ZipLib().zip_fopen_index(pZip, static_cast<zip_uint64_t>(i), 0);
        if (pEntry == nullptr)
            return false;
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> oEntry(pEntry, ZipLib().zip_fclose);
        // The entry's own path is never used: it goes to the installer's fixed name.
        const QString sTemp = AInstaller + QStringLiteral(".tmp");
        // Unpacked under a temporary name, so a broken extraction never stands under the
        // installer's name.
        QFile oOut(sTemp);
        if (!oOut.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(sTemp, oOut.errorString()));
        char aBuf[65536];
        zip_int64_t nRead = 0, nTotal = 0;
        while ((nRead = ZipLib().zip_fread(pEntry, aBuf, sizeof(aBuf))) > 0) {
            nTotal += nRead;
            // The size stated in the archive is only a claim, so the bytes really unpacked are
            // counted as well.
            if (nTotal > kMaxUpdatePackageSize || oOut.write(aBuf, nRead) != nRead)
                break;
        }
        // nRead is 0 only at the entry's end. A read error leaves it negative, and a break for
        // size or a failed write leaves it positive, so this one test covers all three.
        const bool fOk = nRead == 0 && oOut.flush();
        oOut.close();
        if (!fOk) {
            QFile::remove(sTemp);
            return false;
        }
        ReplaceUpdateFile(sTemp, AInstaller);
        return true;
    }
    return false;
}

void WriteUpdateInstallerInfo(const QString& AInstaller, const TUpdateInstallerInfo& AInfo)
{
    const QString sName = UpdateInstallerInfoFileName(AInstaller);
    // QSaveFile puts the text in place only on commit, so a reader never finds a half-written
    // record.
    QSaveFile oFile(sName);
    const QByteArray sText = "version=" + QByteArray::number(AInfo.m_nVersion) +
                             "\npackage-sha256=" + AInfo.m_sPackageSha256 +
                             "\ninstaller-sha256=" + AInfo.m_sInstallerSha256 + "\n";
    if (!oFile.open(QIODevice::WriteOnly) || oFile.write(sText) != sText.size() || !oFile.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(sName, oFile.errorString()));
}

} // namespace

// ---- Transfers ----

struct TUpdateTransfer::TImpl
{
    TCurlHandle oCurl;
    TBreak fnBreak;
    TProgress fnProgress;
    // One of pFile and pText is set for each transfer, and Write prefers pFile. Both point to
    // objects of the calling method and are valid only while its Perform runs.
    QFile* pFile = nullptr;
    QByteArray* pText = nullptr;
    int64_t nMaxSize = 0;
    int64_t nReceived = 0;
    bool fTooLarge = false;

    static size_t Write(char* AData, size_t ASize, size_t ACount, void* AUser)
    {
        auto* p = static_cast<TImpl*>(AUser);
        const auto n = static_cast<qint64>(ASize * ACount);
        p->nReceived += n;
        // Tested before the data is stored, so nothing beyond nMaxSize is written. Returning fewer
        // bytes than were offered makes curl fail the transfer, and fTooLarge tells this case from
        // a failed write.
        if (p->nReceived > p->nMaxSize) {
            p->fTooLarge = true;
            return 0;
        }
        if (p->pFile)
            return p->pFile->write(AData, n) == n ? static_cast<size_t>(n) : 0;
        p->pText->append(AData, n);
        return static_cast<size_t>(n);
    }
    static int Progress(void* AUser, curl_off_t ADlTotal, curl_off_t ADlNow, curl_off_t, curl_off_t)
    {
        auto* p = static_cast<TImpl*>(AUser);
        if (p->fnProgress)
            p->fnProgress(ADlNow, ADlTotal);
        // A nonzero result makes curl stop with CURLE_ABORTED_BY_CALLBACK, which Perform turns
        // into the aborted text.
        return p->fnBreak && p->fnBreak() ? 1 : 0;
    }

    void Perform(const QString& AUrl)
    {
        // A break that is already requested ends the transfer before any connection is made.
        if (fnBreak && fnBreak())
            throw Exception(kUpdateAbortedText);
        CURL* pCurl = oCurl.Get();
        const TCurlApi& curl = oCurl.Api();
        // The handle serves several transfers, so it starts from a clean state and gets its full
        // set of options each time.
        oCurl.Reset();
        const QByteArray sUrl = AUrl.toUtf8();
        nReceived = 0;
        fTooLarge = false;
        curl.easy_setopt(pCurl, CURLOPT_URL, sUrl.constData());
        // HTTPS only, also wherever a redirect leads.
        curl.easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "https");
        curl.easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl.easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, 1L);
        curl.easy_setopt(pCurl, CURLOPT_MAXREDIRS, 10L);
        // Without this, the body of an HTTP error reply, such as a 404 page, would be taken for
        // the file.
        curl.easy_setopt(pCurl, CURLOPT_FAILONERROR, 1L);
        curl.easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &TImpl::Write);
        curl.easy_setopt(pCurl, CURLOPT_WRITEDATA, this);
        // curl calls the progress function only when NOPROGRESS is 0; otherwise a break would go
        // unnoticed during the transfer.
        curl.easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
        curl.easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, &TImpl::Progress);
        curl.easy_setopt(pCurl, CURLOPT_XFERINFODATA, this);
        const CURLcode nRes = curl.easy_perform(pCurl);
        if (nRes == CURLE_OK)
            return;
        if (nRes == CURLE_ABORTED_BY_CALLBACK)
            throw Exception(kUpdateAbortedText);
        // Going over the limit reaches this point as a plain write error, so the flag is checked
        // before curl's general text is used.
        if (fTooLarge)
            throw Exception(QStringLiteral("The file at \"%1\" is too large.").arg(AUrl));
        throw Exception(oCurl.ErrorText(nRes));
    }
};

TUpdateTransfer::TUpdateTransfer(TBreak ABreak, TProgress AProgress) : m_pImpl(std::make_unique<TImpl>())
{
    m_pImpl->fnBreak = std::move(ABreak);
    m_pImpl->fnProgress = std::move(AProgress);
}

TUpdateTransfer::~TUpdateTransfer() = default;

QByteArray TUpdateTransfer::GetText(const QString& AUrl)
{
    QByteArray sText;
    // Must be cleared: a pointer left by an earlier GetFile would refer to a file object that no
    // longer exists, and Write would choose it over pText.
    m_pImpl->pFile = nullptr;
    m_pImpl->pText = &sText;
    m_pImpl->nMaxSize = kMaxUpdateDescriptorSize;
    m_pImpl->Perform(AUrl);
    return sText;
}

void TUpdateTransfer::GetFile(const QString& AUrl, const QString& AFileName, int64_t AMaxSize)
{
    QFile oFile(AFileName);
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, oFile.errorString()));
    m_pImpl->pFile = &oFile;
    m_pImpl->pText = nullptr;
    m_pImpl->nMaxSize = AMaxSize;
    try {
        m_pImpl->Perform(AUrl);
        // QFile buffers its writes, so a full disk may show only here. As after a failed transfer,
        // the incomplete file is then removed.
        if (!oFile.flush())
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, oFile.errorString()));
    } catch (...) {
        oFile.close();
        QFile::remove(AFileName);
        throw;
    }
}

// ---- Files ----

QString UpdateHistoryFileName(const QString& ADir, const QString& ATitle, bool ABeta)
{
    return ADir + QLatin1Char('/') + ATitle +
           (ABeta ? QStringLiteral("_beta_history.txt") : QStringLiteral("_history.txt"));
}

QString UpdatePackageFileName(const QString& ADir, const QString& ATitle, bool ABeta, const QString& AUrl)
{
    // Taking the URL's path drops a query: ".../pkg.zip?x=1" gives ".zip". A URL without a file
    // name gets ".run".
    const QString sPath = QUrl(AUrl).path();
    const QString sFile = sPath.mid(sPath.lastIndexOf(QLatin1Char('/')) + 1);
    QString sExt = QStringLiteral(".run");
    if (!sFile.isEmpty()) {
        static const QRegularExpression reSafe(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
        const QString sSuffix = UpdateFileSuffix(sFile);
        // The suffix comes from the URL, so only 1 to 16 ASCII letters or digits are let into the
        // file name; otherwise the name has no extension.
        sExt = reSafe.match(sSuffix).hasMatch() ? QLatin1Char('.') + sSuffix : QString();
        // "RUN" is written as ".run" so that the result equals UpdateInstallerFileName, which
        // InstallUpdatePackage compares case-sensitively.
        if (sSuffix.compare(QLatin1String("run"), Qt::CaseInsensitive) == 0)
            sExt = QStringLiteral(".run"); // the installer's own name
    }
    return ADir + QLatin1Char('/') + ATitle + (ABeta ? QStringLiteral("_beta_update") : QStringLiteral("_update")) +
           sExt;
}

QString UpdateInstallerFileName(const QString& ADir, const QString& ATitle, bool ABeta)
{
    return ADir + QLatin1Char('/') + ATitle +
           (ABeta ? QStringLiteral("_beta_update.run") : QStringLiteral("_update.run"));
}

QString UpdateInstallerInfoFileName(const QString& AInstaller)
{
    return AInstaller + QStringLiteral(".info");
}

void EnsureUpdateDir(const QString& ADir)
{
    if (ADir.isEmpty())
        throw Exception(QStringLiteral("The folder for the update files is not known."));
    const QString sDir = QFileInfo(ADir).absoluteFilePath();
    if (!QDir().mkpath(sDir))
        throw EOSError(QStringLiteral("Cannot create the folder \"%1\".").arg(sDir), EACCES);
}

void ReplaceUpdateFile(const QString& ASource, const QString& ATarget)
{
    const QByteArray sTarget = QFile::encodeName(ATarget);
    // A target that does not exist is fine. The rename that follows works only within one file
    // system, so source and target must share it.
    if (std::remove(sTarget.constData()) != 0 && errno != ENOENT)
        throw EOSError(UpdateOSErrorText(errno), errno);
    if (std::rename(QFile::encodeName(ASource).constData(), sTarget.constData()) != 0)
        throw EOSError(UpdateOSErrorText(errno), errno);
}

QByteArray FileSha256(const QString& AFileName)
{
    QFile oFile(AFileName);
    QCryptographicHash oHash(QCryptographicHash::Sha256);
    // An unreadable file gives an empty result; otherwise it is 64 lowercase hex digits.
    if (!oFile.open(QIODevice::ReadOnly) || !oHash.addData(&oFile))
        return {};
    return oHash.result().toHex();
}

bool ReadUpdateInstallerInfo(const QString& AInstaller, TUpdateInstallerInfo& VInfo)
{
    QFile oFile(UpdateInstallerInfoFileName(AInstaller));
    if (!oFile.open(QIODevice::ReadOnly))
        return false;
    // Reset only once the file is open, so VInfo keeps its old contents when there is no record.
    VInfo = {};
    for (const QByteArray& sLine : oFile.read(4096).split('\n')) {
        const qsizetype nEq = sLine.indexOf('=');
        const QByteArray sKey = sLine.left(nEq), sValue = sLine.mid(nEq + 1).trimmed();
        if (sKey == "version")
            VInfo.m_nVersion = sValue.toUInt();
        else if (sKey == "package-sha256")
            VInfo.m_sPackageSha256 = sValue;
        else if (sKey == "installer-sha256")
            VInfo.m_sInstallerSha256 = sValue;
    }
    // Text that is not a number reads as version 0 and is refused. Only the record's form is
    // checked here; comparing the hash with the installer is left to the caller.
    return VInfo.m_nVersion != 0 && VInfo.m_sInstallerSha256.size() == 64;
}

QString InstallUpdatePackage(const QString& ATemp, const QString& ATarget, const QString& AInstaller,
                             const TAppUpdateInfo& AUpdate)
{
    const QByteArray sHash = FileSha256(ATemp);
    // An empty expected hash must be refused, because an unreadable ATemp also hashes to empty and
    // would match. The comparison is case-sensitive, so the expected hash has to be in lowercase.
    if (AUpdate.m_sSha256.isEmpty() || sHash != AUpdate.m_sSha256) {
        QFile::remove(ATemp);
        return kUpdateFormatText;
    }
    // An installer of an earlier download loses its record first, so no record ever names another file.
    QFile::remove(UpdateInstallerInfoFileName(AInstaller));
    ReplaceUpdateFile(ATemp, ATarget);
    QString sFinal = ATarget;
    // A zip is deleted once its installer is out. If nothing could be extracted it stays on disk,
    // and sFinal still names it.
    if (HasUpdateSuffix(ATarget, QLatin1String("zip")) && ExtractUpdateInstaller(ATarget, AInstaller)) {
        QFile::remove(ATarget);
        sFinal = AInstaller;
    }
    // Passes for an extracted installer, or for a package downloaded directly as ".run", where
    // ATarget and AInstaller are the same name.
    if (sFinal != AInstaller)
        return kUpdateFormatText;
    QFile::setPermissions(sFinal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Written last, so a record exists only for an installer that is complete and executable. It
    // holds the hash of the installer itself beside that of the package; for a direct ".run"
    // download the two are equal.
    WriteUpdateInstallerInfo(sFinal, {AUpdate.m_nVersion, AUpdate.m_sSha256, FileSha256(sFinal)});
    return {};
}

void LogUpdateError(const QString& AText)
{
    if (DebugLog().IsLoggable(TLogLevel::llError, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmError, QStringLiteral("AppUpdate"), AText);
}
