// The controller page's link to its device: the device work and its hooks, connecting, the window's
// actions, the record's changes, the firmware offer after a connect and the last key number.
#include "controller_pages/ControllerPg.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "controller_pages/uCtrTabActions.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "main_window/uDevFirmware.h"
#include "model/uDbTypesCtrInfo.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

// The dispatcher and the tab name go in as functions, so the work gets the value of the moment it
// asks, such as a display name changed after Init. The hooks capture this page and call into its
// sub-pages, which is why the work must not outlive them.
void TfmControllerPg::CreateWork()
{
    m_oWork = std::make_unique<TCtrTabWork>(
        m_pCtrI, [this] { return Host().Dispatcher(); }, [this] { return GetTabName(); });
    TCtrTabWork::THooks& h = m_oWork->Hooks;
    h.IsPageFocused = [this] { return IsPageFocused(); };
    h.StatusChanged = [this] { StatusChanged(); };
    h.AutoProcessDone = [this] { Host().PostAutoProcessCtrDone(this); };
    h.OfferFirmware = [this] { OfferFirmware(); };
    h.AutoAppExit = [this] { return Host().AutoAppExit(); };
    h.LastKeyChanged = [this] { UpdateMainToolBarLastKey(); };
    h.CtrSwitchedOff = [this] { NotifyAllPages(TCtrPgNotifMsg::cpnmCtrHOpenState); };
    h.CvtConnectChanged = [this] { NotifyAllPages(TCtrPgNotifMsg::cpnmCvtConnectStatus); };
    h.CtrNotify = [this](TCtrNotifs AMsgs) {
        m_oPages.ForEachTab([AMsgs](ICtrDocTab& ATab) { ATab.OnCtrNotify(AMsgs); });
    };
}

void TfmControllerPg::DoCtrConnect()
{
    try {
        m_oWork->DoCtrConnect();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

void TfmControllerPg::DoCtrDisconnect()
{
    m_oWork->DoCtrDisconnect();
}

bool TfmControllerPg::MyActionExecute(TMyActionKind AType)
{
    if (!IsCtrTabAction(AType))
        return m_oPages.MyActionExecute(AType);
    // The state is worked out again here and not taken from the action's last update. A disabled
    // action still returns true: it belongs to the tab, so it counts as handled and is not passed
    // to the sub-pages.
    if (!CtrTabActionState(AType, *m_pCtrI, m_oWork->CanCtrCmd()).fEnabled)
        return true;
    try {
        if (AType == TMyActionKind::maPhotoVerif)
            PhotoVerif();
        else
            CtrTabActionExecute(AType, *m_oWork);
    } catch (...) {
        ShowAppException(std::current_exception());
    }
    return true;
}

void TfmControllerPg::PhotoVerif()
{
    m_oPages.PreparePage(int(TCtrPageN::cpMonitor));
    // A page number without a registered maker gets a plain frame, for which the cast gives null
    // and nothing is shown.
    if (auto* pMonitor = dynamic_cast<ICtrMonitorPage*>(m_oPages.Page(int(TCtrPageN::cpMonitor)).m_pPage))
        pMonitor->ShowPhotoVerification();
}

bool TfmControllerPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    if (!IsCtrTabAction(AType))
        return m_oPages.MyActionUpdate(AType, AAction);
    const TCtrActionState r = CtrTabActionState(AType, *m_pCtrI, m_oWork->CanCtrCmd());
    AAction->setEnabled(r.fEnabled);
    // Only a checkable action can hold a check, so setCheckable comes first. Actions without a
    // checked state are left as they are.
    if (r.fCheckable) {
        AAction->setCheckable(true);
        AAction->setChecked(r.fChecked);
    }
    return true;
}

bool TfmControllerPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    // The sub-pages answer first; the application's variables for this controller are asked only
    // for what they leave open.
    if (m_oPages.TryGetMainVarValue(AVar, VValue))
        return true;
    return g_pAppVarMngr != nullptr && g_pAppVarMngr->TryGetAppVarValueForCtr(AVar, m_pCtrI, VValue);
}

void TfmControllerPg::CtrInfoChange(TSimpleNotifier*)
{
    using F = TCtrIUFlag;
    // A copy, so all the steps below and the sub-pages work from the same set even if the record's
    // flags change meanwhile.
    const TCtrIUFlags u = m_pCtrI->m_nU;
    if (u.Contains(F::ciufElectro) || u.Contains(F::ciufLockTime) || u.Contains(F::ciufTimeZone) ||
        u.Contains(F::ciufKeys))
        UpdateDocSync();
    if (u.Contains(F::ciufCtrFlags)) {
        UpdatePageList();
        // The page on view may have just lost its feature; the info page takes its place.
        if (m_oPages.CurrPageN() == int(TCtrPageN::cpElectro) && !m_pCtrI->HasFlag(TCtrFlag::ctrfElectro))
            SelectPage(int(TCtrPageN::cpInfo));
    }
    if (u.Contains(F::ciufEvLogEnable) || u.Contains(F::ciufEvLogSets))
        m_pCtrI->UpdateEvLogParams();
    if (u.Contains(F::ciufEvLogEnable))
        m_oWork->UpdateCtrEvReadIdx();
    if (u.Contains(F::ciufOptions))
        m_oWork->UpdateCtrOptions();
    // The handbooks are rewritten only while the record has an event log.
    if (m_pCtrI->EventLog()) {
        if (u.Contains(F::ciufTimeZone))
            RecreateHandBook(QStringLiteral("tz.csv"), [this] { m_pCtrI->RecreateTzsHandBook(); });
        if (u.Contains(F::ciufKeys))
            RecreateHandBook(QStringLiteral("keys.csv"), [this] { m_pCtrI->RecreateKeysHandBook(); });
    }
    // The sub-pages hear of the change last, when the page list, the sync marks and the log
    // parameters already match the record.
    m_oPages.ForEachTab([u](ICtrDocTab& ATab) { ATab.OnCtrInfoChange(u); });
    TabChanged(false, u.Contains(F::ciufCdModified), u.Contains(F::ciufKeyViewFmt));
}

void TfmControllerPg::RecreateHandBook(const QString& AFileName, const std::function<void()>& AWrite)
{
    try {
        AWrite();
    } catch (...) {
        g_pApp->AddAppMsg(TLogMsgType::lmError, GetMsgSource(),
                          Format(tr("Failed to update handbook \"%s\""), {AFileName}) + QStringLiteral(": ") +
                              ExceptionMessage(std::current_exception()));
    }
}

void TfmControllerPg::OfferFirmware()
{
    const TCtrInfo& r = *m_pCtrI;
    // Zero stands for a version that is not known. Equal versions compare as 0 and so end here
    // too: only a strictly newer one is offered.
    if (r.m_nFwType == TCtrFwType::ctrfwUnknown || r.m_nFwVersion == 0 || r.m_nNewFwVersion == 0 ||
        CompareVersions(r.m_nFwVersion, r.m_nNewFwVersion) >= 0)
        return;
    TCtrFwInfo rInfo;
    if (!g_pApp->GetAutoCtrFwInfo(r.m_nModel, r.m_nFwType, rInfo))
        return;
    const QString sPath = SuppliedFwPath(rInfo.m_sFilename);
    // QFileInfo::exists is also true for a folder, so an empty file name is ruled out on its own.
    if (rInfo.m_sFilename.isEmpty() || !QFileInfo::exists(sPath))
        return;
    // When the host can't ask this question, the block is skipped and the update starts without
    // one. When it can, an open modal window drops the offer, so that no second dialog appears
    // over the first.
    if (Host().CanConfirm(TConfirmFlag::cfAutoUpdateCtrFw)) {
        if (QApplication::activeModalWidget() != nullptr)
            return;
        const QString sText = Format(tr("Update the controller firmware to a new version (%s->%s)?"),
                                     {VersionToStr(r.m_nFwVersion), VersionToStr(r.m_nNewFwVersion)});
        if (!Host().Confirm(sText, TConfirmFlag::cfAutoUpdateCtrFw, this))
            return;
    }
    SetFirmware(sPath);
}

void TfmControllerPg::SetFirmware(const QString& APath)
{
    if (m_oWork->CtrH() == nullptr)
        return;
    try {
        UpdateCtrFirmware(m_oWork->CtrH(), APath, *m_pCtrI);
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

void TfmControllerPg::UpdateLastKeyEdit(TToolEdit* AEdit) const
{
    if (AEdit == nullptr)
        return;
    // Without a controller the edit is emptied, so that a key read earlier does not stay on view.
    if (!HasCtr()) {
        AEdit->setText(QString());
        return;
    }
    const TKeyNum rNum = m_oWork->Live().Status().rLastKeyNum;
    AEdit->setText(rNum.FormatNumDef(m_pCtrI->m_pKeyViewFmt, QString()));
}

void TfmControllerPg::UpdateMainToolBarLastKey() const
{
    // The panel belongs to the host's window and not to this tab, so a page without the focus
    // leaves it alone.
    if (!IsPageFocused())
        return;
    if (TLastKeyPanel* pPanel = Host().MainLastKeyPanel())
        UpdateLastKeyEdit(pPanel->Edit());
}
