// Backups of the document's database, restoring from them, and the database-open dialog's logic.

#include "storage/uDbDocBackup.h"

#include "database/uDb.h"
#include "foundation/uAppEnv.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace {

// Throws instead of returning an empty path, so no caller goes on to build a backup name without a
// folder. CreateBackup passes true because it is about to write there, GetBackupPath passes false
// because it only works out a name.
QString BackupDirPath(bool ACanCreate)
{
    if (!g_pAppEnv)
        throw Exception(QStringLiteral("No application object"));
    return g_pAppEnv->GetFullBackupDirPath(ACanCreate);
}

} // namespace

// The path is returned only once the database has written the backup; if that throws, the caller
// gets the exception and no path.
QString TDbDoc::CreateBackup()
{
    const QString sPath = NextDbBackupPath(BackupDirPath(true), FileName());
    Db().CreateBackup(sPath);
    return sPath;
}

QString TDbDoc::GetBackupPath(int32_t AId)
{
    return DbBackupPath(BackupDirPath(false), FileName(), AId);
}

// Without a document or application object the list stays exactly as it was passed in, so a caller
// that reuses a list has to clear it first, as FormShow does.
void GetDbBackups(std::vector<TDbBackupInfo>& AList, int AMaxCount)
{
    if (!g_pDbDoc || !g_pAppEnv)
        return;
    ListDbBackups(g_pAppEnv->GetFullBackupDirPath(true), g_pDbDoc->FileName(), AList, AMaxCount);
}

// Works in two stages with different recovery. Until the file is replaced, a failure only needs
// the old file reopened; after that, the temporary copy has to be put back and opened. Either way
// the caller gets the first error, unless reopening the old file in the second stage fails too.
void TDbDoc::RestoreBackup(const QString& APath)
{
    TUpdateGuard<TDbDoc> upd(*this);
    const QString sFile = FileName();
    Db().Close();
    // Put the current file aside first; a failure here or in the copy leaves the file as it was, and it
    // is opened again so that later changes are still written.
    try {
        SaveDbTempCopy(sFile);
        ReplaceDbFile(sFile, APath);
    } catch (...) {
        // A document that was already closed on entry stays closed. If reopening fails, the flag
        // is cleared and that second error dropped, so the throw below still reports the first
        // one. DoRestoreBackup reads the flag to choose between a plain message and the dialog.
        if (m_fOpened) {
            try {
                Db().Open();
                Db().Prepare();
            } catch (...) {
                m_fOpened = false;
            }
        }
        throw;
    }
    // Reached only after the file has been replaced, so an earlier failure leaves the document
    // without a reset.
    Reset();
    try {
        Db().Open();
        Load(false);
    } catch (...) {
        // Kept so that the reason the backup could not be loaded can still be raised after the
        // rollback has run.
        std::exception_ptr pFirst = std::current_exception();
        try {
            // An error while closing is ignored, as it must not stop the old file from being put
            // back.
            Db().Close();
        } catch (...) {
        }
        PutBackDbTempCopy(sFile);
        m_fOpened = false;
        Open(true); // its own failure replaces the first one
        std::rethrow_exception(pFirst);
    }
}

void TDbDoc::RestoreBackup(int32_t AId)
{
    RestoreBackup(GetBackupPath(AId));
}

// Returns true whenever a database is open at the end, even if the restore failed and the previous
// one is still in use. False means that the restore left the document closed or the dialog was
// cancelled.
bool TDbDoc::DoRestoreBackup(const QString& APath, QObject* AParent)
{
    for (;;) {
        try {
            RestoreBackup(APath);
            return m_fOpened;
        } catch (const std::exception& E) {
            const QString sText = DbDocExceptionText(E);
            if (m_fOpened) {
                if (m_fnErrorMsgBox)
                    m_fnErrorMsgBox(sText);
                return true;
            }
            // With no dialog attached nobody can choose what to do next, so the exception goes on
            // to the caller.
            if (!m_fnDbOpenErrorDlg)
                throw;
            TDbOpenErrorDlgLogic oDlg(*this, AParent, sText);
            oDlg.FormShow();
            if (!m_fnDbOpenErrorDlg(oDlg))
                return false;
            // If the dialog closed with OK but the document is still not open, the loop restores
            // APath again.
            if (m_fOpened)
                return true;
        }
    }
}

bool TDbDoc::DoRestoreBackup(int32_t AId, QObject* AParent)
{
    return DoRestoreBackup(GetBackupPath(AId), AParent);
}

void TDbDoc::CleanOldBackups(TBackupStorageMode AMode, int32_t ADuration, int32_t AMax, TDateTime ANow)
{
    if (AMode == TBackupStorageMode::bsmAll || !g_pAppEnv)
        return;
    // A limit of 0 or less keeps everything, by age as by count.
    if ((AMode == TBackupStorageMode::bsmMax && AMax <= 0) || (AMode == TBackupStorageMode::bsmDuration && ADuration <= 0))
        return;
    const QString sDir = g_pAppEnv->GetFullBackupDirPath(false);
    // For a document file main.db the pattern is main.db_*.bak, so backups of other databases in
    // the same folder are not touched.
    const QString sPrefix = QFileInfo(FileName()).fileName() + QLatin1Char('_');
    const QFileInfoList aFiles = QDir(sDir).entryInfoList({sPrefix + QStringLiteral("*.bak")},
                                                          QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    if (AMode == TBackupStorageMode::bsmDuration) {
        // ADuration is subtracted directly, so it is in the unit of TDateTime. A file dated
        // exactly at the limit is kept.
        const TDateTime dtLimit = ANow - ADuration;
        for (const QFileInfo& fi : aFiles)
            if (QDateTimeToDateTime(fi.lastModified()) < dtLimit)
                QFile::remove(fi.absoluteFilePath());
        return;
    }
    // Keep the AMax newest; ties count as not newer.
    std::vector<std::pair<TDateTime, QString>> aKept; // newest first
    // One pass with at most AMax entries held, sorted by date. With AMax 2 and files dated 5, 7,
    // 6: 5 and 7 are kept as {7, 5}, then 6 is newer than 5, so the file dated 5 is deleted and
    // the list becomes {7, 6}. AMax is at least 1 here, so back() always has an entry.
    for (const QFileInfo& fi : aFiles) {
        const TDateTime dt = QDateTimeToDateTime(fi.lastModified());
        if (static_cast<int>(aKept.size()) < AMax) {
            auto it = std::upper_bound(aKept.begin(), aKept.end(), dt,
                                       [](TDateTime d, const auto& k) { return d > k.first; });
            aKept.insert(it, {dt, fi.absoluteFilePath()});
        } else if (dt > aKept.back().first) {
            QFile::remove(aKept.back().second);
            aKept.pop_back();
            auto it = std::upper_bound(aKept.begin(), aKept.end(), dt,
                                       [](TDateTime d, const auto& k) { return d > k.first; });
            aKept.insert(it, {dt, fi.absoluteFilePath()});
        } else {
            QFile::remove(fi.absoluteFilePath());
        }
    }
}

// ---- the database-open dialog ----

TDbOpenErrorDlgLogic::TDbOpenErrorDlgLogic(TDbDoc& ADoc, QObject* AParent, const QString& AErrorText)
    : m_oDoc(ADoc), m_pParent(AParent), m_sErrorText(AErrorText)
{
}

QString TDbOpenErrorDlgLogic::Caption()
{
    return QCoreApplication::translate("TfmDbOpenErrorDlg", "Database opening error");
}

QStringList TDbOpenErrorDlgLogic::ActionTexts()
{
    return {QCoreApplication::translate("TfmDbOpenErrorDlg", "Try opening again"),
            QCoreApplication::translate("TfmDbOpenErrorDlg", "Create a new database"),
            QCoreApplication::translate("TfmDbOpenErrorDlg", "Restore from latest backup"),
            QCoreApplication::translate("TfmDbOpenErrorDlg", "Restore from file...")};
}

QString TDbOpenErrorDlgLogic::FileFilter()
{
    return QCoreApplication::translate("TfmDbOpenErrorDlg", "Backup files (*.bak)|*.bak");
}

QString TDbOpenErrorDlgLogic::BackupDir() const
{
    return g_pAppEnv ? g_pAppEnv->GetFullBackupDirPath(false) : QString();
}

void TDbOpenErrorDlgLogic::FormShow()
{
    m_oBakList.clear();
    try {
        GetDbBackups(m_oBakList, 1);
    } catch (const std::exception&) {
        m_oBakList.clear(); // no folder: nothing to offer
    }
}

// Open can return without throwing and still leave the document closed, so the result comes from
// Opened(); ErrorText then keeps its earlier message.
bool TDbOpenErrorDlgLogic::TryOpenDb()
{
    try {
        m_oDoc.Open(true);
    } catch (const std::exception& E) {
        m_sErrorText = DbDocExceptionText(E);
        return false;
    }
    return m_oDoc.Opened();
}

bool TDbOpenErrorDlgLogic::Execute(int AAction, const QString& AFile)
{
    try {
        switch (AAction) {
        case daTryAgain:
            return TryOpenDb();
        case daNewDb:
            // The document and its database are closed before the file is set aside. If setting it
            // aside throws, the handler below stores the message and no open is tried.
            m_oDoc.Close(false);
            m_oDoc.Db().Close();
            SetDbFileAside(m_oDoc.FileName());
            return TryOpenDb();
        case daLatestBackup:
            if (m_oBakList.empty())
                return false;
            // The list holds bare file names, so the folder is joined on again. FormShow must have
            // run before, otherwise the list is empty and this choice returns false.
            m_oDoc.RestoreBackup(QDir(BackupDir()).filePath(m_oBakList.front().m_sFileName));
            // The restored file is opened by the next pass of the caller.
            return true;
        case daFromFile:
            if (AFile.isEmpty())
                return false;
            m_oDoc.Close(false);
            m_oDoc.RestoreBackup(AFile);
            return TryOpenDb();
        default:
            return false;
        }
    } catch (const std::exception& E) {
        m_sErrorText = DbDocExceptionText(E);
        return false;
    }
}
