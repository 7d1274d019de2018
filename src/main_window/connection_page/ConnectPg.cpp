/*
 * Runs a page of two linked tables, one of which is current and gets the frame, the focus, the
 * search panel and the status counts. Changes of settings and document arrive as sets of flags,
 * which the handlers turn into row rebuilds, repaints, connection checks or a bit in m_nIdleFlags
 * that is acted on when the event loop is about to block. Painting reads rows from the view-data
 * objects by index, while device work is left to m_oDevWork, which reports back through callbacks.
 * Init must run before anything that touches the tables, since they are used without null checks;
 * OnTabOpen then loads the layouts and selects the device table.
 */
#include "main_window/connection_page/ConnectPg.h"

#include "app/uAppHelp.h"
#include "app/uAppVars.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgActions.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/connection_page/uConnectPgImages.h"
#include "main_window/connection_page/uConnectPgScan.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "foundation/uAppSettingsDefaults.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace {

// Height of the caption bar in pixels. LayoutPanels adds 2 to it for the one-pixel margins of the
// panel above and below the bar.
constexpr int kCtrsCaptionHeight = 22;
constexpr TColor kShapeColor = 0xE66845;
// A bit of m_nIdleFlags: the selection or the state of the selected devices may have changed, so
// UpdateSelectDevice has to run at the next idle moment.
constexpr uint32_t kIdleSelectInfo = 0x1;

// A panel that draws the frame shape around the current table.
class TConnPgPanel : public QFrame
{
public:
    // The one-pixel margin keeps child widgets off the outermost pixels, where paintEvent draws
    // the frame; a child lying there would cover the line.
    explicit TConnPgPanel(QWidget* AParent) : QFrame(AParent) { setContentsMargins(1, 1, 1, 1); }
    void SetShapeVisible(bool AVisible)
    {
        if (m_fShape != AVisible) {
            m_fShape = AVisible;
            update();
        }
    }
    bool ShapeVisible() const { return m_fShape; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_fShape)
            return;
        QPainter p(this);
        p.setPen(TColorToQColor(kShapeColor));
        // With a one-pixel pen drawRect puts the right and bottom lines at x + width and y +
        // height. For a panel of 100 by 50 the unadjusted lines would fall on x = 100 and y = 50,
        // just outside; one less in each direction puts them on 99 and 49.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    bool m_fShape = false;
};

// The cast is unchecked. It holds because CreateControls makes both panels as TConnPgPanel, and a
// panel of another class must not be passed here.
TConnPgPanel* ConnPanel(QFrame* AFrame)
{
    return static_cast<TConnPgPanel*>(AFrame);
}

// Three outcomes: present, known to be absent (grey), and everything else in the normal text
// colour. An object whose presence has not been determined yet (AKnown false) is therefore not
// greyed, nor is one marked as always present.
TColor DevPresenceColor(bool APresent, bool AKnown, bool AAlwaysPresent)
{
    if (APresent)
        return kPresentTextColor;
    return AKnown && !AAlwaysPresent ? clGrayText : clWindowText;
}

int SelectedRowCount(const TListView* AList)
{
    // A Qt item view has no selection model until it has a model, so a table without data counts
    // as zero selected rows.
    return AList->selectionModel() ? int(AList->selectionModel()->selectedRows().size()) : 0;
}

} // namespace

TfmConnectPg::TfmConnectPg(IPageHost& AHost, QWidget* AParent)
    : TDocPage(AHost, AParent),
      m_oDevWork(AHost)
{
    setObjectName(QStringLiteral("fmConnectPg"));
}

TfmConnectPg::~TfmConnectPg()
{
    // The page is the context of this connection, so Qt would end it by itself only in QObject's
    // destructor, after the members that the handler reads are gone. It is cut first for that
    // reason.
    QObject::disconnect(m_oIdleConnection);
    // The cell editor works on the current table, so it goes while both tables still exist.
    m_oLvEditor.reset();
    m_oDevWork.StopListening();
    // The tables go before their data sources, so that no table asks a freed source for rows. A table
    // leaves its field before it dies: its children's last events still reach the page's event filter,
    // which must not take a table being destroyed for a live one.
    delete std::exchange(m_pLvDevices, nullptr);
    if (m_pLvCtrs) {
        m_pLvCtrs->SetViewData(nullptr);
        delete std::exchange(m_pLvCtrs, nullptr);
    }
}

void TfmConnectPg::Init(TDocTabParam)
{
    // A second call would build a second set of controls and connect the idle handler twice.
    if (m_fInitDone)
        return;
    m_fInitDone = true;
    SetHelpContext(this, HelpContext::hcConnectionPage);
    FillConnPgImages(m_oTypeImages);
    CreateControls();
    // The update callbacks reach into the tables, so they are set only after CreateControls has
    // made them, and before SetupList attaches the data that may call them.
    m_oDevVD.OnUpdateAllView = [this](TVirtualListViewData*) { DevVDUpdateAllView(); };
    SetupList(m_pLvDevices, m_oDevVD,
              {TTableOption::toTreeMode, TTableOption::toExpColBtn, TTableOption::toHasLines,
               TTableOption::toAutoAltRowColor});
    m_oCtrVD.OnUpdateAllView = [this](TVirtualListViewData*) { CtrVDUpdateAllView(); };
    SetupList(m_pLvCtrs, m_oCtrVD, {TTableOption::toTreeMode, TTableOption::toAutoAltRowColor});
    m_pLvDevices->OnDrawItem = [this](TCustomListView*, const TListItem& AItem, const QRect&, TOwnerDrawState,
                                      TListCanvas& VCanvas) { DevDrawItem(AItem, VCanvas); };
    m_pLvCtrs->OnDrawItem = [this](TCustomListView*, const TListItem& AItem, const QRect&, TOwnerDrawState,
                                   TListCanvas& VCanvas) { CtrDrawItem(AItem, VCanvas); };
    // aboutToBlock comes when the event loop has run out of events and is about to wait. Because
    // the requests are bits, a burst of selection and document changes sets the same bit again and
    // again and is answered together here, not once per change.
    if (auto* pDispatcher = QAbstractEventDispatcher::instance())
        m_oIdleConnection = connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_nIdleFlags != 0)
                ProcessIdleFlags();
        });
    CreateWorkParts();
    BindDevWork();
    UpdateFonts();
    UpdateTableState();
}

void TfmConnectPg::CreateControls()
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    // Panel1 has no layout of its own: LayoutPanels places its two children by hand. The event
    // filter is what reports its size changes; without it the children would keep their old
    // geometry.
    m_pPanel1 = new QWidget(this);
    m_pPanel1->setObjectName(QStringLiteral("Panel1"));
    m_pPanel1->installEventFilter(this);
    pLayout->addWidget(m_pPanel1, 1);
    m_pTbDevices = new TMyToolBar(this);
    m_pTbDevices->setObjectName(QStringLiteral("tbDevices"));
    m_pTbDevices->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pTbDevices, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        Host().ShowToolbarMenu(TMyToolbarId::mtbiDevices, m_pTbDevices->mapToGlobal(APos));
    });
    pLayout->addWidget(m_pTbDevices);
    CreateCtrsStatusLabel(pLayout);
    // SelectTable asks this helper for its search panel without a null check, so it must exist
    // before the first table is selected.
    m_oTbHlpr = std::make_unique<TMyToolBarHlpr>();

    m_pPanDevices = new TConnPgPanel(m_pPanel1);
    m_pPanDevices->setObjectName(QStringLiteral("panDevices"));
    auto* pDevLayout = new QVBoxLayout(m_pPanDevices);
    pDevLayout->setContentsMargins(1, 1, 1, 1);
    m_pLvDevices = new TListView(m_pPanDevices);
    m_pLvDevices->setObjectName(QStringLiteral("lvDevices"));
    pDevLayout->addWidget(m_pLvDevices);

    m_sControllers = tr("Controllers");
    m_pPanCtrs = new TConnPgPanel(m_pPanel1);
    m_pPanCtrs->setObjectName(QStringLiteral("panCtrs"));
    auto* pCtrLayout = new QVBoxLayout(m_pPanCtrs);
    pCtrLayout->setContentsMargins(1, 1, 1, 1);
    pCtrLayout->setSpacing(0);
    m_pPbCtrs = new QWidget(m_pPanCtrs);
    m_pPbCtrs->setObjectName(QStringLiteral("pbCtrs"));
    m_pPbCtrs->setFixedHeight(kCtrsCaptionHeight);
    // Without mouse tracking Qt delivers move events only while a button is held. The caption bar
    // and the controller panel's edge need them during plain hovering too, for the event filter
    // installed on both.
    m_pPbCtrs->setMouseTracking(true);
    m_pPbCtrs->installEventFilter(this);
    m_pPanCtrs->setMouseTracking(true);
    m_pPanCtrs->installEventFilter(this);
    pCtrLayout->addWidget(m_pPbCtrs);
    m_pLvCtrs = new TListView(m_pPanCtrs);
    m_pLvCtrs->setObjectName(QStringLiteral("lvCtrs"));
    pCtrLayout->addWidget(m_pLvCtrs, 1);
}

void TfmConnectPg::SetupList(TListView* AList, TTableViewData& AData, TTableOptions AOptions)
{
    AList->SetOptions(AOptions);
    AList->SetSmallImages(&m_oTypeImages);
    AList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AList->installEventFilter(this);
    // The callback fires for changes of item state in general; only a flip of the selected bit
    // matters here. A row that merely gains focus has the same value on both sides and is passed
    // over.
    AList->OnDataStateChange = [this](TListView* ASender, int, int, TItemStates AOld, TItemStates ANew) {
        if (AOld.Contains(TItemState::isSelected) != ANew.Contains(TItemState::isSelected))
            TableStateChange(ASender);
    };
    AList->SetViewData(&AData);
}

// ---- IDocTab -------------------------------------------------------------------------------------

QString TfmConnectPg::GetTabName()
{
    return tr("Connection");
}

void TfmConnectPg::Save()
{
    SaveOptions();
    if (g_pDbDoc)
        g_pDbDoc->Save();
}

// The column layouts are loaded before a table is selected. The selection is forced because the
// device table is already the initial value of m_nCurrTableId, and an unforced call would return
// without setting the frame, the focus or the search panel. Automatic connection is checked last,
// after the ports from the command line have been opened.
void TfmConnectPg::OnTabOpen(bool)
{
    LoadOptions();
    m_oDevWork.OpenCommandLinePorts();
    SelectTable(TTableId::tiDevs, true);
    m_oDevWork.CheckCvtAutoConnect();
}

void TfmConnectPg::OnTabClose(bool ASave, bool)
{
    // The handles are released whether or not the caller wants to save. The layouts are stored
    // only if the page has been shown at least once, which is when showEvent sets FTabInit.
    m_oDevWork.Handles().Clear();
    if (ASave && FTabInit)
        SaveOptions();
}

void TfmConnectPg::OnAppSettingsChange()
{
    using U = TAppSetUFlag;
    const TAppSettings::TUpdateInfo& u = g_pAppSettings->U();
    const TAppSettings::TAppSetUFlags f = u.m_nFlags;
    if (f.Contains(U::asufCtrSearch)) {
        m_oDevWork.PostCheckEnableScanCtrs();
        m_nIdleFlags |= kIdleSelectInfo;
    }
    // A hint or quick-search setting can change what both tables show, but a quick-search change
    // matters only to a table that has a search text at the moment; the other one is spared a
    // rebuild.
    const bool fHint = f.Contains(U::asufTableHint);
    const bool fQS = f.Contains(U::asufQSPanel);
    if (f.Contains(U::asufDevFilter) || fHint || (fQS && !m_oDevVD.SearchText().isEmpty()))
        m_oDevVD.UpdateAllView();
    if (f.Contains(U::asufCtrFilter) || fHint || (fQS && !m_oCtrVD.SearchText().isEmpty()))
        m_oCtrVD.UpdateAllView();
    const bool fDevCols = u.m_nTables.Contains(TMyTableId::mtiDevices);
    const bool fCtrCols = u.m_nTables.Contains(TMyTableId::mtiCtrs);
    // The argument false means applying the stored layout to the table. Passing true here would
    // write the table's present columns over the settings that have just changed.
    if (fDevCols)
        UpdateDevColumnState(false);
    if (fCtrCols)
        UpdateCtrColumnState(false);
    if (f.Contains(U::asufGui))
        UpdateNoSortHeader();
    if (f.Contains(U::asufFonts))
        UpdateFonts();
    if (u.m_nTBs.Contains(TMyToolbarId::mtbiDevices))
        ApplyToolBarSettings();
    m_pTbDevices->setToolTipDuration(g_pAppSettings->m_fShowToolbarHint ? -1 : 0);
}

void TfmConnectPg::OnDbChange()
{
    // U() describes the change being announced. Without a document or a description there is
    // nothing to compare, and the page stays as it is.
    const TDbDoc::TUpdateInfo* pInfo = g_pDbDoc ? g_pDbDoc->U() : nullptr;
    if (!pInfo)
        return;
    m_oDevWork.Handles().DropStale();
    if (TDevViewData::CheckDbChange(m_pLvDevices, *pInfo))
        m_oDevVD.UpdateAllView();
    // A converter's new name shows in its controllers' rows (and their order, when sorted by it).
    if (TCtrViewData::CheckDbChange(m_pLvCtrs, *pInfo) || pInfo->m_nCvtInfo.Contains(TCvtIUFlag::cviufName))
        m_oCtrVD.UpdateAllView();
    else if (pInfo->m_nCvtInfo.Contains(TCvtIUFlag::cviufPresent))
        RedrawCtrTable();
    // These controller states do not ask for a rebuild here; they only request a fresh look at the
    // selected devices when the loop goes idle.
    const TCtrIUFlags c = pInfo->m_nCtrInfo;
    if (c.Contains(TCtrIUFlag::ciufLockDoor) || c.Contains(TCtrIUFlag::ciufEvacuation) ||
        c.Contains(TCtrIUFlag::ciufSecurityMode) || c.Contains(TCtrIUFlag::ciufAlarmMode) ||
        c.Contains(TCtrIUFlag::ciufEcState))
        m_nIdleFlags |= kIdleSelectInfo;
    const TCvtIUFlags v = pInfo->m_nCvtInfo;
    const TPortIUFlags p = pInfo->m_nPortInfo;
    // Presence, connection and current port are the inputs that can make a converter due for
    // automatic connection, so a change in one of them triggers the check. Controllers have their
    // own check below, for connection and presence.
    if (v.Contains(TCvtIUFlag::cviufPresent) || v.Contains(TCvtIUFlag::cviufConnect) ||
        v.Contains(TCvtIUFlag::cviufCurrPort) || p.Contains(TPortIUFlag::piufPresent) ||
        p.Contains(TPortIUFlag::piufConnect))
        m_oDevWork.CheckCvtAutoConnect();
    if (c.Contains(TCtrIUFlag::ciufConnect) || c.Contains(TCtrIUFlag::ciufPresent))
        m_oDevWork.CheckCtrAutoConnect();
}

void TfmConnectPg::UpdateMainStatusBar()
{
    const TListView* pList = CurrentList();
    Host().SetStatusBarItemCount(SelectedRowCount(pList), pList->GetItemCount());
}

bool TfmConnectPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    TCtrInfo* pCtr = nullptr;
    TCvtPortInfo* pPort = nullptr;
    TCvtInfo* pCvt = nullptr;
    FocusedObjects(pCtr, pPort, pCvt);
    if (!g_pAppVarMngr)
        return false;
    // A focused controller is asked alone: if its lookup fails, its converter is not tried,
    // although FocusedObjects may have returned one. The converter is asked only when the row has
    // no controller. The fallbacks for comment and name below are reached only if this lookup gave
    // no answer.
    if (pCtr ? g_pAppVarMngr->TryGetAppVarValueForCtr(AVar, pCtr, VValue)
             : pCvt && g_pAppVarMngr->TryGetAppVarValueForCvt(AVar, pCvt, VValue))
        return true;
    if (AVar == TAppVarKind::avComment) {
        if (!pCtr && !pCvt)
            return false;
        VValue.SetStr(AVar, pCtr ? pCtr->m_sDescription : pCvt->m_sDescription);
        return true;
    }
    if (AVar == TAppVarKind::avName) {
        // A port row answers with the port's name, other rows with the shown name of their object.
        const TDevViewData::TDvdRec* pRec = nullptr;
        const int nRow = m_pLvDevices->ItemIndex();
        if (m_nCurrTableId == TTableId::tiDevs && nRow >= 0 && nRow < m_oDevVD.GetCount())
            pRec = &m_oDevVD.GetRec(nRow);
        if (pCtr)
            VValue.SetStr(AVar, pCtr->GetDisplayName());
        else if (pRec && pRec->Port())
            VValue.SetStr(AVar, pRec->Port()->m_sPortName);
        else if (pCvt)
            VValue.SetStr(AVar, pCvt->GetDisplayName());
        else
            return false;
        return true;
    }
    return false;
}

void TfmConnectPg::FocusedObjects(TCtrInfo*& VCtrI, TCvtPortInfo*& VPortI, TCvtInfo*& VCvtI) const
{
    // The outputs are cleared first, so the early returns for no focused row or a row beyond the
    // data leave three nulls and not the caller's old pointers.
    VCtrI = nullptr;
    VPortI = nullptr;
    VCvtI = nullptr;
    const TListView* pList = CurrentList();
    const int nRow = pList->ItemIndex();
    if (nRow < 0)
        return;
    if (m_nCurrTableId == TTableId::tiDevs) {
        if (nRow >= const_cast<TDevViewData&>(m_oDevVD).GetCount())
            return;
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(nRow);
        VCtrI = r.Ctr();
        VPortI = r.Port();
        VCvtI = r.Cvt();
    } else {
        VCtrI = m_oCtrVD.GetCtrInfo(nRow);
    }
    // Parents are filled in from the bottom up. A controller row ends with the controller, its
    // port and that port's converter; a port row with the port and its converter; a converter row
    // with the converter alone. A controller without a port sets VPortI to null, and VCvtI then
    // keeps what the row itself gave.
    if (VCtrI)
        VPortI = VCtrI->m_pPort;
    if (VPortI)
        VCvtI = VPortI->m_pCvtInfo;
}

void TfmConnectPg::BindDevWork()
{
    m_oDevWork.OnStatusChanged = [this] { StatusChanged(); };
    m_oDevWork.OnUploadChanged = [this] { UpdateCtrsStatusLabel(); };
    m_oDevWork.OnCvtConnectedFocus = [this](bool AOpenDone) {
        // After a finished opening the page itself must be visible; otherwise a visible main
        // window is enough. Only a finished opening may fall back to the controller table when the
        // device table is hidden or disabled, as it is hidden in the maximized state.
        if (AOpenDone ? !isVisible() : !Host().WindowVisible())
            return;
        if (m_pLvDevices->isVisible() && m_pLvDevices->isEnabled())
            m_pLvDevices->setFocus();
        else if (AOpenDone && m_pLvCtrs->isVisible() && m_pLvCtrs->isEnabled())
            m_pLvCtrs->setFocus();
    };
    // Listening starts after the callbacks are set, so no report can arrive while one of them is
    // still empty. The destructor stops it before it deletes the tables.
    m_oDevWork.Listen();
}

// ---- tables --------------------------------------------------------------------------------------

TListView* TfmConnectPg::CurrentList() const
{
    // Callers use the result without a null check, so it may be asked for only after Init.
    return m_nCurrTableId == TTableId::tiDevs ? m_pLvDevices : m_pLvCtrs;
}

void TfmConnectPg::DevVDUpdateAllView()
{
    // The table is refreshed even when it is not the current one, as both can be on screen. The
    // idle request and the status bar concern the current table only.
    m_pLvDevices->UpdateView();
    if (m_nCurrTableId != TTableId::tiDevs)
        return;
    m_nIdleFlags |= kIdleSelectInfo;
    if (IsPageFocused() && Host().StatusBarActive())
        UpdateMainStatusBar();
}

void TfmConnectPg::CtrVDUpdateAllView()
{
    m_pLvCtrs->UpdateView();
    if (m_nCurrTableId != TTableId::tiCtrs)
        return;
    m_nIdleFlags |= kIdleSelectInfo;
    if (IsPageFocused() && Host().StatusBarActive())
        UpdateMainStatusBar();
}

void TfmConnectPg::TableStateChange(TListView* AList)
{
    // Selection changes made while control events are locked come from the program and are
    // ignored, as are those in the table that is not current.
    if (g_nLockCtrlEvents > 0 || AList != CurrentList())
        return;
    m_nIdleFlags |= kIdleSelectInfo;
    if (IsPageFocused())
        UpdateMainStatusBar();
}

void TfmConnectPg::ProcessIdleFlags()
{
    if (m_nIdleFlags & kIdleSelectInfo)
        UpdateSelectDevice();
}

void TfmConnectPg::SelectTable(TTableId ATableId, bool AForce)
{
    // This check also ends a recursion: setFocus below raises FocusIn, eventFilter calls here
    // again with the same table, and that call returns at once. It works only because
    // m_nCurrTableId is set before the focus moves.
    if (ATableId == m_nCurrTableId && !AForce)
        return;
    // An open cell edit is closed while the table it belongs to is still the current one;
    // BindLvEditor is called after the switch.
    if (m_oLvEditor)
        m_oLvEditor->StopCellEdit(true);
    m_nCurrTableId = ATableId;
    ConnPanel(m_pPanDevices)->SetShapeVisible(ATableId == TTableId::tiDevs);
    ConnPanel(m_pPanCtrs)->SetShapeVisible(ATableId == TTableId::tiCtrs);
    m_oCtrVD.m_fActiveTable = ATableId == TTableId::tiCtrs;
    BindLvEditor();
    if (ATableId == TTableId::tiDevs)
        RedrawCtrTable();
    TListView* pList = CurrentList();
    // The focus is moved only if the main window is visible and the table can take it, so that
    // selecting a table in the background does not disturb the focus elsewhere.
    if (Host().WindowVisible() && pList->isVisible() && pList->isEnabled() && !pList->hasFocus())
        pList->setFocus();
    pList->viewport()->update();
    m_nIdleFlags |= kIdleSelectInfo;
    if (TQuickSearchPanel* pPanel = m_oTbHlpr->SearchPanel())
        _InitSearchPanel(pPanel);
    UpdateMainToolBar();
    if (IsPageFocused())
        UpdateMainStatusBar();
}

void TfmConnectPg::SetCtrTableState(TCtrTableState AState)
{
    if (g_pAppSettings->m_nCtrTableState == AState)
        return;
    // The setting is the only place where the state is kept, and UpdateTableState and LayoutPanels
    // read it from there. It must be written before they run.
    g_pAppSettings->m_nCtrTableState = AState;
    g_pAppSettings->SetModifiedFlag(true);
    UpdateTableState();
    m_pPbCtrs->update();
}

void TfmConnectPg::UpdateTableState()
{
    const TCtrTableState nState = g_pAppSettings->m_nCtrTableState;
    // Minimizing hides the controller list but not its panel, whose caption bar stays in view;
    // maximizing hides the whole device panel. In the normal state both are shown and the split is
    // computed anew.
    m_pPanDevices->setVisible(nState != TCtrTableState::ctsMaximized);
    m_pLvCtrs->setVisible(nState != TCtrTableState::ctsMinimized);
    if (nState == TCtrTableState::ctsNormal)
        UpdatePanRatio();
    else
        LayoutPanels();
}

void TfmConnectPg::UpdatePanRatio()
{
    TLockCtrlEvents lock;
    // The ratio is a percentage of Panel1's height: 60 at a height of 500 gives 300 pixels for the
    // devices. There is no upper limit here, since LayoutPanels cuts the value to the height it
    // has.
    m_nDevPanelHeight = std::max(int(g_pAppSettings->m_dConnPanRatio * m_pPanel1->height() / 100.0), 0);
    LayoutPanels();
}

void TfmConnectPg::LayoutPanels()
{
    const int w = m_pPanel1->width();
    const int h = m_pPanel1->height();
    switch (g_pAppSettings->m_nCtrTableState) {
    case TCtrTableState::ctsNormal:
        // With a height of 500 and 300 for the devices, the controllers start at 300 and get 200.
        // If the stored height is 600, the devices get 500 and the controllers start at 500 with
        // height 0, never a negative one.
        m_pPanDevices->setGeometry(0, 0, w, std::min(m_nDevPanelHeight, h));
        m_pPanCtrs->setGeometry(0, std::min(m_nDevPanelHeight, h), w, std::max(h - m_nDevPanelHeight, 0));
        break;
    case TCtrTableState::ctsMinimized: {
        // Only the caption bar of the controller table stays, at the bottom.
        const int hCaption = std::min(kCtrsCaptionHeight + 2, h);
        m_pPanDevices->setGeometry(0, 0, w, h - hCaption);
        m_pPanCtrs->setGeometry(0, h - hCaption, w, hCaption);
        break;
    }
    case TCtrTableState::ctsMaximized:
        m_pPanCtrs->setGeometry(0, 0, w, h);
        break;
    }
}

void TfmConnectPg::Panel1Resize()
{
    // In the normal state the split is computed again from the percentage, so both tables keep
    // their share as the page grows or shrinks. The other states depend on the size alone.
    if (g_pAppSettings->m_nCtrTableState == TCtrTableState::ctsNormal)
        UpdatePanRatio();
    else
        LayoutPanels();
}

void TfmConnectPg::UpdateNoSortHeader()
{
    const bool fSort = !g_pAppSettings->m_fNoSortHeader;
    for (TListView* pList : {m_pLvDevices, m_pLvCtrs}) {
        if (fSort)
            pList->OnColumnClick = [this](TListView* ASender, int AColumn) { TableColumnClick(ASender, AColumn); };
        else
            pList->OnColumnClick = nullptr;
    }
}

void TfmConnectPg::TableColumnClick(TListView* AList, int AColumn)
{
    if (!g_pDbDoc || AColumn < 0 || AColumn >= AList->ColumnCount())
        return;
    // The clicked header index is translated through the column order before the column is looked
    // up. The tag, not the position, identifies the column, so sorting still fits after columns
    // have been moved. Tag 0 marks a column without sorting.
    const int nTag = AList->Column(AList->GetColumnOrder(AColumn)).m_nTag;
    if (nTag == 0)
        return;
    const bool fDevs = AList == m_pLvDevices;
    const int nSort = fDevs ? g_pDbDoc->GetDevSort() : g_pDbDoc->GetCtrSort();
    // The sign holds the direction. With tag 5, a current sort of 5 becomes -5, while -5 or
    // another column's 3 becomes 5. So a new column starts with the positive direction and
    // repeated clicks alternate.
    const int nNew = nTag == std::abs(nSort) && nSort > 0 ? -nTag : nTag;
    if (fDevs)
        g_pDbDoc->SetDevSort(nNew);
    else
        g_pDbDoc->SetCtrSort(nNew);
}

void TfmConnectPg::UpdateDevColumnState(bool ASave)
{
    m_oDevVD.UpdateColumnState(m_pLvDevices, ASave);
    if (ASave)
        return;
    // The column's index depends on the layout just applied, so it is looked up by tag and the
    // drawing is bound again after each load. A negative index means that the table has no such
    // column now.
    const int nCol = FindColumnByTag(m_pLvDevices, int(TDevColumnId::dciNewFwVersion));
    if (nCol >= 0)
        m_pLvDevices->SetCellCustomDraw(nCol, [this](TCustomListView*, const TListItem& AItem, int, const QRect&,
                                                     TOwnerDrawState, TListCanvas& VCanvas) {
            if (AItem.Index >= 0 && AItem.Index < m_oDevVD.GetCount() &&
                m_oDevVD.GetRec(AItem.Index).m_fNewVersionHighlight)
                VCanvas.TextColor = TColorToQColor(kNewVersionColor);
        });
}

void TfmConnectPg::UpdateCtrColumnState(bool ASave)
{
    m_oCtrVD.UpdateColumnState(m_pLvCtrs, ASave);
    if (ASave)
        return;
    // Finds a column by its tag and attaches a painter that gets the row's view item. The painter
    // is copied into the callback, since the callback outlives this method. The index is checked
    // at paint time, because the rows may have become fewer since the table asked.
    auto bind = [this](TCtrColumnId ACol, auto AFn) {
        const int nCol = FindColumnByTag(m_pLvCtrs, int(ACol));
        if (nCol >= 0)
            m_pLvCtrs->SetCellCustomDraw(nCol, [this, AFn](TCustomListView*, const TListItem& AItem, int,
                                                          const QRect&, TOwnerDrawState, TListCanvas& VCanvas) {
                if (AItem.Index >= 0 && AItem.Index < m_oCtrVD.GetCount())
                    AFn(m_oCtrVD.RetrieveItem(AItem.Index), VCanvas);
            });
    };
    bind(TCtrColumnId::cciNewFwVersion, [](const TCtrViewData::TViewItem& r, TListCanvas& c) {
        if (r.m_fNewVersionHighlight)
            c.TextColor = TColorToQColor(kNewVersionColor);
    });
    bind(TCtrColumnId::cciConverter, [](const TCtrViewData::TViewItem& r, TListCanvas& c) {
        // clNone means that the item has no colour of its own for this cell; the colour already on
        // the canvas then stays.
        if (r.m_nCvtTextColor != clNone)
            c.TextColor = TColorToQColor(r.m_nCvtTextColor);
    });
    bind(TCtrColumnId::cciClockSync, [](const TCtrViewData::TViewItem& r, TListCanvas& c) {
        if (r.m_fClockOutOfSync)
            c.BrushColor = TColorToQColor(kClockOutOfSyncColor);
    });
}

void TfmConnectPg::DevDrawItem(const TListItem& AItem, TListCanvas& VCanvas)
{
    if (AItem.Index < 0 || AItem.Index >= m_oDevVD.GetCount())
        return;
    const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(AItem.Index);
    const bool fCtrsCurrent = m_nCurrTableId == TTableId::tiCtrs;
    TColor nText = clWindowText;
    bool fBold = false;
    bool fMarked = false;
    // The row's kind is tested as converter, then port, then controller. For the first two, the
    // mark means that the port in question has selected controllers; for a controller, that it is
    // selected itself.
    if (const TCvtInfo* pCvt = r.Cvt()) {
        nText = DevPresenceColor(pCvt->IsPresent(), pCvt->HasState(TCvtInfoState::cvisPresentInit),
                                 pCvt->AlwaysPresent());
        fMarked = pCvt->CurrentPort() && pCvt->CurrentPort()->m_nCtrSelected != 0;
    } else if (const TCvtPortInfo* pPort = r.Port()) {
        nText = DevPresenceColor(pPort->IsPresent(), pPort->HasState(TPortInfoState::pisPresentInit),
                                 pPort->AlwaysPresent());
        fMarked = pPort->m_nCtrSelected != 0;
    } else if (const TCtrInfo* pCtr = r.Ctr()) {
        nText = DevPresenceColor(pCtr->IsPresent(), pCtr->HasState(TCtrIStateFlag::ctrisPresentInit),
                                 pCtr->AlwaysPresent());
        fBold = pCtr->TabOpened();
        fMarked = pCtr->CtrSelected();
    }
    VCanvas.Font = m_pLvDevices->font();
    VCanvas.Font.setBold(fBold);
    VCanvas.TextColor = TColorToQColor(nText);
    // The mark appears only while the controller table is current. It then shows where in the
    // device tree the controllers selected there belong; with the device table current, its own
    // selection is enough.
    if (fCtrsCurrent && fMarked)
        VCanvas.BrushColor = TColorToQColor(kSelectedBkColor);
}

void TfmConnectPg::CtrDrawItem(const TListItem& AItem, TListCanvas& VCanvas)
{
    if (AItem.Index < 0 || AItem.Index >= m_oCtrVD.GetCount())
        return;
    const TCtrViewData::TViewItem& r = m_oCtrVD.RetrieveItem(AItem.Index);
    // The font is taken afresh from the table for every row, so the bold of one row cannot carry
    // over to the next.
    VCanvas.Font = m_pLvCtrs->font();
    VCanvas.Font.setBold(r.m_fBold);
    if (r.m_nTextColor != clNone)
        VCanvas.TextColor = TColorToQColor(r.m_nTextColor);
    if (r.m_nBkColor != clNone)
        VCanvas.BrushColor = TColorToQColor(r.m_nBkColor);
}

void TfmConnectPg::RedrawCtrTable()
{
    // The data source comes first: CtrDrawItem takes its font weight and colours from the source's
    // items when the table repaints.
    m_oCtrVD.UpdateDraw();
    m_pLvCtrs->UpdateItems();
}

void TfmConnectPg::UpdateFonts()
{
    // The page comes before its parts, because in Qt children inherit a parent's font unless they
    // have one of their own.
    Host().UpdateCtrlFont(TAppFontElementId::afeMainWindow, this);
    Host().UpdateCtrlFont(TAppFontElementId::afeTableDevices, m_pLvDevices);
    Host().UpdateCtrlFont(TAppFontElementId::afeTableCtrs, m_pLvCtrs);
    Host().UpdateCtrlFont(TAppFontElementId::afeToolBars, m_pTbDevices);
}

void TfmConnectPg::LoadOptions()
{
    // The lock covers the whole load, so that columns and panels being set from the settings are
    // not taken for the user's actions. UpdatePanRatio takes it once more inside, so it has to
    // nest.
    TLockCtrlEvents lock;
    UpdateDevColumnState(false);
    UpdateCtrColumnState(false);
    UpdateNoSortHeader();
    ApplyToolBarSettings();
    UpdatePanRatio();
}

void TfmConnectPg::SaveOptions()
{
    UpdateDevColumnState(true);
    // The list view is never recreated here, so the controller table's layout is stored now as well.
    UpdateCtrColumnState(true);
}

// ---- events --------------------------------------------------------------------------------------

void TfmConnectPg::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Only the first showing does the work below. Sizes computed in Init may date from before Qt
    // laid the page out, so the table state is applied once more here.
    if (FTabInit)
        return;
    FTabInit = true;
    Host().UpdateCtrlFont(TAppFontElementId::afeTableDevices, m_pLvDevices);
    if (Host().WindowVisible())
        CurrentList()->setFocus();
    UpdateTableState();
}

void TfmConnectPg::hideEvent(QHideEvent* AEvent)
{
    QWidget::hideEvent(AEvent);
}

bool TfmConnectPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The caption and table filters see each event first; one that returns true consumes it, and
    // neither the resize nor the focus handling below takes place.
    if (CaptionEventFilter(AWatched, AEvent) || TableEventFilter(AWatched, AEvent))
        return true;
    if (AWatched == m_pPanel1 && AEvent->type() == QEvent::Resize)
        Panel1Resize();
    else if (AEvent->type() == QEvent::FocusIn) {
        // Focus makes a table current however it got there, by mouse, keyboard or code. The call
        // is not forced, so focus returning to the current table changes nothing.
        if (AWatched == m_pLvDevices)
            SelectTable(TTableId::tiDevs, false);
        else if (AWatched == m_pLvCtrs)
            SelectTable(TTableId::tiCtrs, false);
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
