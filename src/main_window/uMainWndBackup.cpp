// Database backups in the main window: the "Restore from backup" menu with the
// newest backups and a file browser, the preparation of a restore, and the clean-up after start-up.
#include "main_window/uMainWnd.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "database/uDbBackup.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainBackupMenu.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocBackup.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uPathDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>

namespace {

constexpr int c_nBackupMenuMax = 50;

} // namespace

void TfmMain::CreateBackupMenu(QMenu* AFile)
{
    m_pRestoreBackupMenu = AFile->addMenu(tr("Restore from backup"));
    m_pRestoreBackupMenu->setObjectName(QStringLiteral("miFileRestoreBackup"));
    m_pRestoreBackupMenu->addAction(tr("Browse..."), this, [this] { DoRestoreFromBackup(); })
        ->setObjectName(QStringLiteral("miRestoreBackupBrowse"));
    m_pRestoreBackupMenu->addSeparator();
    m_pLastBackups = m_pRestoreBackupMenu->addAction(tr("<Last backups>"));
    m_pLastBackups->setObjectName(QStringLiteral("miLastBackups"));
    m_pLastBackups->setVisible(false);
    connect(m_pRestoreBackupMenu, &QMenu::aboutToShow, this, &TfmMain::InitLastBackupMenu);
}

void TfmMain::InitLastBackupMenu()
{
    std::vector<TDbBackupInfo> aList;
    GetDbBackups(aList, c_nBackupMenuMax);
    FillLastBackupMenu(m_pRestoreBackupMenu, m_pLastBackups,
                       BackupMenuItems(aList, QFileInfo(g_pDbDoc->FileName()).fileName()),
                       [this](int32_t ANumber) { miRestoreBackupX(ANumber); });
}

namespace {

// Replacing the database loses everything changed since the backup: the operator says yes first.
bool ConfirmRestore(const QString& ABackupPath)
{
    const QString sDate = QLocale().toString(QFileInfo(ABackupPath).lastModified(), QLocale::LongFormat);
    const QString sText =
        QCoreApplication::translate("TfmMain", "Replace the current database with the backup of %1?\n"
                                               "Everything changed since then will be lost.")
            .arg(sDate);
    return AppMsgBox(sText, TMsgBoxIcon::Warning, TMsgBoxButtons::YesNoDefaultNo) == TMsgBoxResult::Yes;
}

// The operator chose to replace the database: the copy of the file restored over is not kept.
// A restore that failed has put that copy back already.
void DropRestoredOverCopy()
{
    if (g_pDbDoc->Opened())
        DropDbTempCopy(g_pDbDoc->FileName());
}

} // namespace

void TfmMain::miRestoreBackupX(int32_t ANumber)
{
    if (!ConfirmRestore(g_pDbDoc->GetBackupPath(ANumber)) || !PrepareRestoreBackup())
        return;
    if (!g_pDbDoc->DoRestoreBackup(ANumber, this))
        close();
    else
        DropRestoredOverCopy();
}

bool TfmMain::DoRestoreFromBackup()
{
    TPathDialogRequest request;
    request.sInitialDir = g_pApp->GetFullBackupDirPath(false);
    request.sFilter = tr("Backup files (*.bak)|*.bak");
    const QString sFile = ExecutePathDialogForOne(this, request);
    if (sFile.isEmpty() || !ConfirmRestore(sFile) || !PrepareRestoreBackup())
        return false;
    if (!g_pDbDoc->DoRestoreBackup(sFile, this))
        close();
    else
        DropRestoredOverCopy();
    return true;
}

bool TfmMain::PrepareRestoreBackup()
{
    // The documents that show the database's objects close unsaved, last first.
    for (int i = m_pDocTabs->TabCount() - 1; i >= 0; --i) {
        const TDocTabType nType = m_pDocTabs->GetTabData(i)->m_nType;
        if (nType != TDocTabType::DocTabConverter && nType != TDocTabType::DocTabController &&
            nType != TDocTabType::DocTabFacility)
            continue;
        if (!m_pDocTabs->CloseTab(i, false, false, true))
            return false;
    }
    if (OnCloseAllConnections)
        return OnCloseAllConnections();
    TfmConnectPg* pPage = ConnectPage();
    return pPage == nullptr || pPage->DevWork().CloseAllItems(true);
}

void TfmMain::CleanOldBackups()
{
    const TAppSettings& s = *g_pAppSettings;
    if (s.m_nBakStorMode == TBackupStorageMode::bsmAll)
        return;
    g_pDbDoc->CleanOldBackups(s.m_nBakStorMode, s.m_nBakStorDuration, s.m_nBakStorMax, Now());
}
