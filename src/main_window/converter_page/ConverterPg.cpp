/*
 * Shows one converter record as a document tab and lets the user connect, rescan, update firmware
 * or open the properties. Init supplies the record, OnTabOpen fills the controls and starts
 * listening; edits go out through the record's setters and changes come back through
 * CvtInfoChange. Rows are addressed by TCvtPgRow number, and a row's button is worked out afresh
 * from the row, the handle and its connection state. Connecting takes a handle and a pending open
 * command, both calling back into the page, so ReleaseCvtHandle must let go of both before the
 * page goes.
 */
#include "main_window/converter_page/ConverterPg.h"

#include "app/uApp.h"
#include "devices/uCvtAppCmd.h"
#include "devices/uDevDispatcher.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTextUtils.h"
#include "main_window/converter_page/uConverterDlg.h"
#include "main_window/uDevFirmware.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDescriptionEdit.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uInfoRowList.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kConverterPgHelp = 202;
constexpr int kMinCvtLinesBox = 100;

QIcon CvtPgButtonIcon(TCvtPgButton AButton)
{
    QStyle* pStyle = QApplication::style();
    switch (AButton) {
    case TCvtPgButton::btnUpdateFw: return pStyle->standardIcon(QStyle::SP_ArrowUp);
    case TCvtPgButton::btnChange: return pStyle->standardIcon(QStyle::SP_FileDialogDetailedView);
    case TCvtPgButton::btnConnect: return pStyle->standardIcon(QStyle::SP_MediaPlay);
    case TCvtPgButton::btnDisconnect: return pStyle->standardIcon(QStyle::SP_MediaStop);
    case TCvtPgButton::btnRescan: return pStyle->standardIcon(QStyle::SP_BrowserReload);
    default: return {};
    }
}

} // namespace

TfmConverterPg::TfmConverterPg(IPageHost& AHost, QWidget* AParent) : TDocPage(AHost, AParent)
{
    setObjectName(QStringLiteral("fmConverterPg"));
    setProperty("helpContext", kConverterPgHelp);
    CreateControls();
}

TfmConverterPg::~TfmConverterPg()
{
    // Only OnTabOpen registers the handler, so the flag keeps a page that was built but not opened
    // from removing one it did not add. The record must still exist here.
    if (m_pCvtI != nullptr && m_fNotifyAdded)
        m_pCvtI->RemoveNotifyHandler(this);
    ReleaseCvtHandle();
}

void TfmConverterPg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* grName = new QGroupBox(QStringLiteral("Name and description of the converter"), this);
    auto* pName = new QVBoxLayout(grName);
    edtName = new TValidateMaskEdit(grName);
    edtDescription = new QPlainTextEdit(grName);
    edtDescription->setMaximumHeight(80);
    // The lambdas capture the page and read m_pCvtI when called: the controls are built in the
    // constructor, while the record is still null.
    InstallDescriptionKeys(edtDescription, [this] { StoreDescription(); }, [this] { return m_pCvtI->m_sDescription; });
    pName->addWidget(edtName);
    pName->addWidget(edtDescription);
    pMain->addWidget(grName);
    // Accepts whatever was typed. The text goes to the record only when control events are not
    // locked, and the lock taken here covers the CvtInfoChange that SetCvtName can set off.
    edtName->OnValidateEdit = [this](TValidateMaskEdit*) {
        if (m_pCvtI != nullptr && g_nLockCtrlEvents == 0) {
            TLockCtrlEvents oLock;
            m_pCvtI->SetCvtName(edtName->text());
            edtName->setModified(false);
        }
        return true;
    };

    auto* grInfo = new QGroupBox(QStringLiteral("Converter info"), this);
    auto* pInfo = new QVBoxLayout(grInfo);
    lvCvtInfo = new QTreeWidget(grInfo);
    lvCvtInfo->setColumnCount(2);
    lvCvtInfo->setHeaderHidden(true);
    lvCvtInfo->setRootIsDecorated(true);
    lvCvtInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate asks for the icon by row number while painting, so no button state is stored; a
    // change of the handle needs only a repaint.
    lvCvtInfo->setItemDelegateForColumn(1, new TInfoRowDelegate(
                                               [this](int ARow) {
                                                   return CvtPgButtonIcon(CvtPgRowButton(
                                                       TCvtPgRow(ARow), m_oCvtH != nullptr, HandleConnected()));
                                               },
                                               lvCvtInfo));
    // Two filters are needed: mouse presses arrive at the viewport, key presses at the tree
    // itself. eventFilter tells them apart by the watched object.
    lvCvtInfo->viewport()->installEventFilter(this);
    lvCvtInfo->installEventFilter(this);
    connect(lvCvtInfo, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* AItem) {
        // Group headings carry no kInfoRowRole value, so a double click on one gives an invalid
        // variant and runs nothing.
        const QVariant v = AItem->data(1, kInfoRowRole);
        if (v.isValid())
            RunRowAction(TCvtPgRow(v.toInt()));
    });
    // Groups follow their enumeration and rows keep their numeric order within a group, while
    // m_aRows is indexed by row number alone. Each row must belong to a group up to
    // grpControllers, since the other methods use m_aRows entries without a null check.
    for (int g = 0; g <= int(TCvtPgGroup::grpControllers); ++g) {
        auto* pGroup = new QTreeWidgetItem(lvCvtInfo, {CvtPgGroupCaption(TCvtPgGroup(g))});
        pGroup->setFirstColumnSpanned(true);
        for (int r = 0; r < kCvtPgRowCount; ++r) {
            if (CvtPgRowGroup(TCvtPgRow(r)) != TCvtPgGroup(g))
                continue;
            auto* pRow = new QTreeWidgetItem(pGroup);
            pRow->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
            pRow->setData(1, kInfoRowRole, r);
            m_aRows[std::size_t(r)] = pRow;
        }
        pGroup->setExpanded(true);
    }
    pInfo->addWidget(lvCvtInfo);
    pMain->addWidget(grInfo, 1);

    grCvtLines = new QGroupBox(QStringLiteral("Information lines of the converter"), this);
    auto* pLines = new QVBoxLayout(grCvtLines);
    mmCvtLines = new QPlainTextEdit(grCvtLines);
    mmCvtLines->setReadOnly(true);
    mmCvtLines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pLines->addWidget(mmCvtLines);
    grCvtLines->setMinimumHeight(kMinCvtLinesBox);
    pMain->addWidget(grCvtLines);
}

void TfmConverterPg::Init(TDocTabParam AParam)
{
    // Any other kind of parameter leaves m_pCvtI as it was; OnTabOpen uses the record without a
    // check and so must follow an Init that carried one.
    if (auto* p = std::get_if<TCvtInfo*>(&AParam))
        m_pCvtI = *p;
}

QString TfmConverterPg::GetTabName()
{
    // The general caption also serves a record whose model is not known yet. CvtOpen uses this
    // name as the initiator of its command.
    if (m_pCvtI == nullptr || m_pCvtI->m_nModel == TCvtModel::CvtModelUndef)
        return QStringLiteral("Converter");
    return m_pCvtI->GetDisplayName();
}

void TfmConverterPg::Save()
{
    UpdateNameAndDescriptionCtrlData(true);
}

void TfmConverterPg::OnTabOpen(bool)
{
    InitCvtInfo();
    UpdateFonts();
    UpdateNameAndDescriptionCtrlData(false);
    UpdateCvtInfo();
    UpdateInfoLines();
    TCvtPortInfo* pPort = m_pCvtI->CurrentPort();
    TDevDispatcher* pDisp = Host().Dispatcher();
    // Joins a connection that is already open and starts none: there is neither SwitchOn nor an
    // open command on this path. Without a handle the status text taken from the record stays.
    if (pPort != nullptr && pDisp != nullptr && pDisp->IsCvtOpened(pPort->m_nPortType, pPort->m_sPortName)) {
        m_oCvtH = pDisp->CreateCvtHandle(
            pPort->m_nPortType, pPort->m_sPortName,
            [this](TCvtHandle* ASender, TCvtNotifs AMsgs) { CvtH_OnMessage(ASender, uint32_t(AMsgs.ToBits())); },
            m_pCvtI->m_nModel);
        UpdateConnectStatusLabel();
    }
    // Registered after the controls are filled. The destructor removes it, going by
    // m_fNotifyAdded.
    m_pCvtI->AddNotifyHandler<&TfmConverterPg::CvtInfoChange>(this);
    m_fNotifyAdded = true;
}

void TfmConverterPg::OnTabClose(bool ASave, bool)
{
    if (ASave)
        UpdateNameAndDescriptionCtrlData(true);
    ReleaseCvtHandle();
}

void TfmConverterPg::OnAppSettingsChange()
{
    if (g_pAppSettings->U().m_nFlags.Contains(TAppSettings::TAppSetUFlag::asufFonts))
        UpdateFonts();
}

// Works both ways: false loads the record into the edits and drops their modified marks, true
// stores the edits if either was changed.
void TfmConverterPg::UpdateNameAndDescriptionCtrlData(bool ASave)
{
    TLockCtrlEvents oLock;
    if (!ASave) {
        edtName->setText(m_pCvtI->m_sName);
        edtName->setModified(false);
        edtDescription->setPlainText(m_pCvtI->m_sDescription);
        edtDescription->document()->setModified(false);
        return;
    }
    if (!edtName->isModified() && !edtDescription->document()->isModified())
        return;
    const TCvtInfo& r = *m_pCvtI;
    // SetProperties takes the whole set of properties at once, so those this page does not edit
    // are passed back with their present values.
    m_pCvtI->SetProperties(edtName->text(), MemoTextToStored(edtDescription->toPlainText()), r.Hidden(), r.UseNormalMode(), r.m_nFwType,
                           r.m_nAuthKey, r.m_nCtrScanMethod, r.m_nCtrsScanTypes);
    edtName->setModified(false);
    edtDescription->document()->setModified(false);
}

void TfmConverterPg::InitCvtInfo()
{
    for (int r = 0; r < kCvtPgRowCount; ++r)
        m_aRows[std::size_t(r)]->setText(0, CvtPgRowCaption(TCvtPgRow(r)));
}

void TfmConverterPg::UpdateFonts()
{
    TAppThemeFont rFont;
    g_pAppSettings->GetElementFont(TAppFontElementId::afeMainWindow, rFont, true);
    QFont f = font();
    // An empty font name or a size of zero leaves that part of the page's current font alone.
    if (!rFont.m_sFontName.isEmpty())
        f.setFamily(rFont.m_sFontName);
    if (rFont.m_nFontSize > 0)
        f.setPointSize(rFont.m_nFontSize);
    setFont(f);
    // Comes after setFont because the width of the captions depends on the font.
    UpdateCvtInfoSize();
}

void TfmConverterPg::UpdateCvtInfoSize()
{
    QStringList aCaptions;
    // Captions of hidden rows are measured too, so the column still fits when such a row appears
    // later.
    for (int r = 0; r < kCvtPgRowCount; ++r)
        aCaptions << CvtPgRowCaption(TCvtPgRow(r));
    SizeInfoCaptionColumn(lvCvtInfo, aCaptions);
}

QString TfmConverterPg::RowValue(TCvtPgRow ARow) const
{
    return m_aRows[std::size_t(ARow)]->text(1);
}

bool TfmConverterPg::RowHidden(TCvtPgRow ARow) const
{
    return m_aRows[std::size_t(ARow)]->isHidden();
}

void TfmConverterPg::UpdateCvtInfo()
{
    // Painting is held back so that the list is redrawn once, not after each row.
    lvCvtInfo->setUpdatesEnabled(false);
    for (int r = 0; r < kCvtPgRowCount; ++r) {
        QTreeWidgetItem* pItem = m_aRows[std::size_t(r)];
        // This also rewrites the connection status cell from the record. Where the handle's own
        // state is to show, UpdateConnectStatusLabel has to run after this method.
        pItem->setText(1, CvtPgRowValue(*m_pCvtI, TCvtPgRow(r)));
        pItem->setHidden(!CvtPgRowVisible(*m_pCvtI, TCvtPgRow(r)));
    }
    lvCvtInfo->setUpdatesEnabled(true);
}

void TfmConverterPg::UpdateInfoLines()
{
    mmCvtLines->setPlainText(m_pCvtI->m_sInfoLines);
    FitInfoLinesBox(grCvtLines, mmCvtLines, kMinCvtLinesBox);
}

bool TfmConverterPg::HandleConnected() const
{
    // Holding a handle is not the same as being connected: DoCvtConnect creates the handle before
    // the open command has finished.
    return m_oCvtH != nullptr && m_oCvtH->ConnectionStatus() == TConnectionStatus::csConnected;
}

void TfmConverterPg::UpdateConnectStatusLabel()
{
    m_aRows[std::size_t(TCvtPgRow::rowConnectStatus)]->setText(
        1, ConnectionStatusText(m_oCvtH != nullptr ? m_oCvtH->ConnectionStatus()
                                                   : TConnectionStatus::csDisconnected));
    // The buttons are drawn from the handle's state, so the viewport is repainted even if the
    // status text stayed the same.
    lvCvtInfo->viewport()->update();
}

void TfmConverterPg::DoCvtConnect()
{
    TCvtPortInfo* pPort = m_pCvtI->CurrentPort();
    TDevDispatcher* pDisp = Host().Dispatcher();
    // A handle already held, connected or still connecting, makes a second call do nothing, as
    // does a record without a current port.
    if (m_oCvtH != nullptr || pPort == nullptr || pDisp == nullptr)
        return;
    m_oCvtH = pDisp->CreateCvtHandle(
        pPort->m_nPortType, pPort->m_sPortName,
        [this](TCvtHandle* ASender, TCvtNotifs AMsgs) { CvtH_OnMessage(ASender, uint32_t(AMsgs.ToBits())); });
    m_oCvtH->SwitchOn();
    CvtOpen();
    UpdateConnectStatusLabel();
}

void TfmConverterPg::CvtOpen()
{
    auto* pCmd = new TCvtAppCmd;
    // Holds the command for the length of this method; the page's own reference is the AddRef
    // below.
    TZAppCmdRef oRef(pCmd);
    pCmd->m_sInitiator = GetTabName();
    pCmd->m_fBgMode = true;
    pCmd->FOnCmdDone = [this](TCvtAppCmd* ACmd) { CvtOpenDone(ACmd); };
    pCmd->CvtOpen(m_oCvtH);
    // An older pending command loses its callback before the field is overwritten, otherwise its
    // reference would be lost and it could still report here.
    DropOpenCmd();
    m_pOpenCmd = pCmd;
    pCmd->AddRef(); // the page's, until the connect ends or the page lets go of the converter
    // Queued last, with the callback, the handle and m_pOpenCmd in place, so CvtOpenDone finds
    // them however soon the command ends.
    g_pApp->AddCmd(pCmd);
}

void TfmConverterPg::DropOpenCmd()
{
    if (m_pOpenCmd == nullptr)
        return;
    TCvtAppCmd* pCmd = m_pOpenCmd;
    m_pOpenCmd = nullptr;
    // The command may live on through other references; clearing the callback is what stops it
    // from calling the page. It is not cancelled here.
    pCmd->FOnCmdDone = nullptr;
    pCmd->ReleaseRef();
}

void TfmConverterPg::CvtOpenDone(TCvtAppCmd* ACmd)
{
    // DropOpenCmd gives up the page's reference, so this one keeps ACmd alive for the rest of the
    // method.
    const TZAppCmdRef oKeep(ACmd);
    DropOpenCmd();
    ACmd->FOnCmdDone = nullptr;
    // A failed open changes nothing in the document. The page keeps m_oCvtH, so the status row
    // still leads to DoCvtDisconnect.
    if (ACmd->m_hrStatus < 0 || ACmd->m_pCvtH == nullptr)
        return;
    TDispCvt* pCvt = ACmd->m_pCvtH->m_pCvt;
    TDocUpdateGuard oUpdate;
    TCvtPortInfo* pPort = nullptr;
    // If the document has no such port, one is created with the speed and key the converter thread
    // is using; the other parameters read here are not passed on.
    if (!g_pDocDevices->m_oPortMap.TryGetPort(pCvt->PortType(), pCvt->PortName(), pPort)) {
        uint32_t nSpeed = 0, nKey = 0, nTO = 0, nPeriod = 0;
        bool fNormal = false;
        TCtrScanMethod nMethod{};
        TCvtScanDevices nDevs;
        pCvt->GetParams(nSpeed, nKey, fNormal, nMethod, nDevs, nTO, nPeriod);
        pPort = g_pDocDevices->NewPortInfo(pCvt->PortType(), pCvt->PortName(), int32_t(nSpeed), false, false, false,
                                           int64_t(nKey), nullptr);
    }
    pPort->SetConnectionStatus(pCvt->GetConnectionStatus());
    TCvtThread::TCvtInfoRec r = pCvt->GetCvtInfo();
    // A key of -1 means none was reported. For a record whose model is still unknown the port's
    // key steps in: with -1 reported and 4660 on the port, 4660 is stored.
    if (r.nAuthKey == -1 && m_pCvtI->m_nModel == TCvtModel::CvtModelUndef)
        r.nAuthKey = pPort->m_nAuthKey;
    // A build date of 0 is replaced by the recorded one only while the firmware version is the
    // same; after a version change the old date would belong to other firmware.
    if (r.dtFwBuild == 0 && r.nFwVersion == m_pCvtI->m_nFwVersion)
        r.dtFwBuild = m_pCvtI->m_dtFwBuild;
    m_pCvtI->SetDeviceInfo(r.nFwVersion, r.dtFwBuild, r.nAuthKey, r.nMode, r.sLines);
}

void TfmConverterPg::ReleaseCvtHandle()
{
    // A connect still pending ends without the page: it would record the port again after a delete.
    DropOpenCmd();
    // Without a dispatcher the handle is only forgotten. The pointer is cleared in either case, so
    // the calls from OnTabClose and then the destructor do not destroy it twice.
    if (TDevDispatcher* pDisp = m_oCvtH != nullptr ? Host().Dispatcher() : nullptr)
        pDisp->DestroyCvtHandle(m_oCvtH);
    m_oCvtH = nullptr;
}

void TfmConverterPg::DoCvtDisconnect()
{
    if (m_oCvtH == nullptr)
        return;
    // Released first, because the status text and the row buttons are worked out from m_oCvtH; the
    // label then shows the disconnected state.
    ReleaseCvtHandle();
    UpdateCvtInfo();
    UpdateConnectStatusLabel();
}

void TfmConverterPg::CvtH_OnMessage(TCvtHandle*, uint32_t AMsgs)
{
    const TCvtNotifs nMsgs = TCvtNotifs::FromBits(AMsgs);
    // The two tests are independent: one message can carry both bits, and the rows are then
    // refreshed before the status label.
    if (nMsgs.Contains(TCvtThread::TCvtNotification::cvtnCvtInfoChanged))
        UpdateCvtInfo();
    if (nMsgs.Contains(TCvtThread::TCvtNotification::cvtnConnectChanged))
        UpdateConnectStatusLabel();
}

void TfmConverterPg::CvtInfoChange(TSimpleNotifier*)
{
    using F = TCvtIUFlag;
    using P = TPortIUFlag;
    // Copies of the change flags, of the converter and of its port, so the tests below all see the
    // same set.
    const TCvtIUFlags u = m_pCvtI->m_nU;
    const TPortIUFlags pu = m_pCvtI->m_nPU;
    TLockCtrlEvents oLock;
    // A name set in the record replaces the edit's text, including anything typed but not stored.
    // Clearing the mark keeps Save from writing it back.
    if (u.Contains(F::cviufName)) {
        edtName->setText(m_pCvtI->m_sName);
        edtName->setModified(false);
    }
    if (u.Contains(F::cviufDescription)) {
        edtDescription->setPlainText(m_pCvtI->m_sDescription);
        edtDescription->document()->setModified(false);
    }
    // Several flags may be set at once; they are gathered first so the rows are rebuilt only once.
    bool fRows = false;
    for (F f : {F::cviufConnect, F::cviufFwInfo, F::cviufCvtMode, F::cviufCurrPort, F::cviufCtrCount,
                F::cviufPresentCtrs, F::cviufConnectCtrs})
        fRows = fRows || u.Contains(f);
    for (P f : {P::piufName, P::piufRemoteIP, P::piufBusy, P::piufCtrList, P::piufPresentCtrs, P::piufConnectCtrs})
        fRows = fRows || pu.Contains(f);
    if (fRows) {
        UpdateCvtInfo();
        if (m_oCvtH != nullptr)
            UpdateConnectStatusLabel();
    }
    if (u.Contains(F::cviufInfoLines))
        UpdateInfoLines();
}

void TfmConverterPg::StoreDescription()
{
    // Unlike Save this stores the description alone, and an untouched memo causes no write to the
    // record.
    if (!edtDescription->document()->isModified())
        return;
    TLockCtrlEvents oLock;
    m_pCvtI->SetDescription(MemoTextToStored(edtDescription->toPlainText()));
    edtDescription->document()->setModified(false);
}

void TfmConverterPg::RunRowAction(TCvtPgRow ARow)
{
    // Double clicks and Space get here without asking CvtPgRowButton, so the cases that need a
    // handle test for it themselves.
    switch (ARow) {
    case TCvtPgRow::rowFwVersion:
        if (m_oCvtH != nullptr)
            DoUpdateFirmware();
        break;
    case TCvtPgRow::rowFwType:
    case TCvtPgRow::rowSpeed: ShowConverterDlg(); break;
    case TCvtPgRow::rowConnectStatus:
        if (m_oCvtH != nullptr)
            DoCvtDisconnect();
        else
            DoCvtConnect();
        break;
    case TCvtPgRow::rowPresent:
        if (m_oCvtH != nullptr)
            m_oCvtH->StartRescanCtrs();
        break;
    default: break;
    }
}

bool TfmConverterPg::RowButtonAt(const QPoint& APos, TCvtPgRow& VRow) const
{
    const int nRow = InfoRowButtonAt(lvCvtInfo, APos, [this](int ARow) {
        return CvtPgRowButton(TCvtPgRow(ARow), m_oCvtH != nullptr, HandleConnected()) != TCvtPgButton::btnNone;
    });
    // VRow is written only on a hit; after false the caller must not use it.
    if (nRow < 0)
        return false;
    VRow = TCvtPgRow(nRow);
    return true;
}

void TfmConverterPg::DoUpdateFirmware()
{
    TCvtFwInfo rInfo;
    // The model and firmware type give the file name proposed in the dialog; without a match the
    // dialog is not shown. A cancelled choice or a path that does not exist ends quietly.
    if (!g_pApp->GetAutoCvtFwInfo(m_pCvtI->m_nModel, m_pCvtI->m_nFwType, rInfo))
        return;
    const QString sPath = ChooseFirmwareFile(window(), rInfo.m_sFilename);
    if (!sPath.isEmpty() && QFileInfo::exists(sPath))
        SetFirmware(sPath);
}

void TfmConverterPg::SetFirmware(const QString& APath)
{
    UpdateCvtFirmware(m_oCvtH, APath, *m_pCvtI);
}

void TfmConverterPg::ShowConverterDlg()
{
    // The dialog is given no converter and loads from the document's list, so the editing mark is
    // what singles this one out. Marks left on others are cleared first.
    for (const auto& p : g_pDocDevices->m_oCvts)
        p->SetState(TCvtInfoState::cvisEditing, false);
    m_pCvtI->SetState(TCvtInfoState::cvisEditing, true);
    ::ShowConverterDlg(window());
}

bool TfmConverterPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lvCvtInfo->viewport() && AEvent->type() == QEvent::MouseButtonPress) {
        TCvtPgRow nRow{};
        // A press on a button is consumed, so the tree does not treat it as a click on the row;
        // presses elsewhere go on to the tree.
        if (RowButtonAt(static_cast<QMouseEvent*>(AEvent)->position().toPoint(), nRow)) {
            RunRowAction(nRow);
            return true;
        }
    } else if (AWatched == lvCvtInfo && AEvent->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Space) {
        // A negative number means that no information row is current, and Space is then left to
        // the tree.
        if (const int nRow = InfoRowCurrent(lvCvtInfo); nRow >= 0) {
            RunRowAction(TCvtPgRow(nRow));
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
