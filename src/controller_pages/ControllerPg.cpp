#include "controller_pages/ControllerPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "controller_pages/uCtrPageListDelegate.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "main_window/uPageListFrame.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr const char* kPageNProperty = "ctrPageN";

std::array<TfmControllerPg::TSubPageMaker, kCtrPageCount>& SubPageMakers()
{
    static std::array<TfmControllerPg::TSubPageMaker, kCtrPageCount> s_aMakers;
    return s_aMakers;
}

} // namespace

void TfmControllerPg::SetSubPageMaker(int APage, TSubPageMaker AMaker)
{
    if (APage >= 0 && APage < kCtrPageCount)
        SubPageMakers()[size_t(APage)] = std::move(AMaker);
}

bool TfmControllerPg::HasSubPageMaker(int APage)
{
    return APage >= 0 && APage < kCtrPageCount && SubPageMakers()[size_t(APage)];
}

TfmControllerPg::TfmControllerPg(IPageHost& AHost, QWidget* AParent) : TDocPage(AHost, AParent), m_oPages(AHost, this)
{
    m_oPages.OnCreatePage = [this](int AP) { return PreparePage(AP); };
    m_oPages.OnShowPage = [this](int AP, bool AShow) { ShowSubPage(AP, AShow); };
    CreateControls();
}

TfmControllerPg::~TfmControllerPg()
{
    // The commands are broken (their handlers may still reach the sub-pages) before the pages go.
    m_oWork.reset();
    {
        TLockCtrlEvents lock;
        const TCtrDocTabs pages = m_oPages.Pages();
        m_oPages.Clear();
        for (const TCtrDocTabData& page : pages)
            delete page.m_pPage;
    }
    if (m_fNotifyAdded && m_pCtrI != nullptr)
        m_pCtrI->RemoveNotifyHandler(this);
}

void TfmControllerPg::CreateControls()
{
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    lbPages = new QListView(this);
    lbPages->setObjectName(QStringLiteral("lbPages"));
    m_pPageModel = new QStandardItemModel(lbPages);
    lbPages->setModel(m_pPageModel);
    m_pDelegate = new TCtrPageListDelegate(lbPages);
    m_pDelegate->SetImages(Host().PageListImages(TDocTabType::DocTabController));
    lbPages->setItemDelegate(m_pDelegate);
    lbPages->setUniformItemSizes(true);
    lbPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbPages->setSelectionMode(QAbstractItemView::SingleSelection);
    lbPages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbPages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbPages->setMouseTracking(true);
    lbPages->viewport()->installEventFilter(this);
    lbPages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbPages->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& ACurrent) { PageListCurrentChanged(ACurrent.row()); });
    connect(lbPages, &QListView::doubleClicked, this,
            [] { g_pAppSettings->SetCtrPLCollapsed(!g_pAppSettings->m_fCtrPLCollapsed); });
    pLayout->addWidget(lbPages);

    menuPages = new QMenu(this);
    menuPages->setObjectName(QStringLiteral("menuPages"));
    miPagesCollapse = menuPages->addAction(tr("Collapse"), this, [] { g_pAppSettings->SetCtrPLCollapsed(true); });
    miPagesExpand = menuPages->addAction(tr("Expand"), this, [] { g_pAppSettings->SetCtrPLCollapsed(false); });
    menuPages->addSeparator();
    miPagesBigIcons = menuPages->addAction(tr("Big icons"), this,
                                           [] { g_pAppSettings->SetCtrPLBigIcons(!g_pAppSettings->m_fCtrPLBigIcons); });
    miPagesBigIcons->setCheckable(true);
    connect(menuPages, &QMenu::aboutToShow, this, [this] { UpdatePagesMenu(); });
    connect(lbPages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuPages->popup(lbPages->viewport()->mapToGlobal(APos)); });

    m_pPageArea = new QWidget(this);
    m_pPageArea->setObjectName(QStringLiteral("panPages"));
    m_pPageGrid = new QGridLayout(m_pPageArea);
    m_pPageGrid->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pPageArea, 1);
}

void TfmControllerPg::UpdatePagesMenu()
{
    miPagesCollapse->setVisible(!g_pAppSettings->m_fCtrPLCollapsed);
    miPagesExpand->setVisible(g_pAppSettings->m_fCtrPLCollapsed);
    miPagesBigIcons->setChecked(g_pAppSettings->m_fCtrPLBigIcons);
}

// ---- IDocTab ----

void TfmControllerPg::Init(TDocTabParam AParam)
{
    InstallHelpKey(this, HelpContext::hcControllerPage);
    m_pCtrI = std::get<TCtrInfo*>(AParam);
    m_nPLLbIdx = -1;
    CreateWork();
    UpdateFonts();
}

QString TfmControllerPg::GetTabName()
{
    return m_pCtrI != nullptr ? m_pCtrI->GetDisplayName() : QString();
}

QString TfmControllerPg::GetMsgSource() const
{
    return m_pCtrI != nullptr ? m_pCtrI->GetDisplayName() : QString();
}

bool TfmControllerPg::GetModifiedFlag()
{
    return m_pCardsDump != nullptr && m_pCardsDump->m_fModified;
}

bool TfmControllerPg::GetStatusInfo(TDocStatusInfo& VInfo)
{
    if (!m_oWork || !m_oWork->CtrEnabled() || m_pCtrI == nullptr || !m_pCtrI->EventMonitor())
        return false;
    VInfo.pStatus = tr("Event Monitoring");
    return true;
}

void TfmControllerPg::Save()
{
    m_oPages.ForEachTab([](ICtrDocTab& ATab) { ATab.Save(); });
    if (m_pCardsDump != nullptr && m_pCardsDump->m_fModified)
        m_pCtrI->SaveCardsDump();
    if (g_pDbDoc != nullptr)
        g_pDbDoc->Save();
}

void TfmControllerPg::OnTabOpen(bool)
{
    m_oWork->AttachIfOpened();
    m_pCtrI->InitCurrentEventLog();
    m_pCtrI->AddNotifyHandler<&TfmControllerPg::CtrInfoChange>(this);
    m_fNotifyAdded = true;
    m_pCardsDump = m_pCtrI->OpenCardsDump();
    // The event monitor and the event log follow the controller's events from the start.
    m_oPages.PreparePage(int(TCtrPageN::cpMonitor));
    m_oPages.PreparePage(int(TCtrPageN::cpEventLog));
    UpdateDocSync();
    UpdatePageList();
    SelectPage(TCtrPages::RememberedPage(*g_pAppSettings, *m_pCtrI));
}

void TfmControllerPg::OnTabClose(bool ASave, bool AAuto)
{
    try {
        m_oWork->BreakAllCmds();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
    if (!AAuto)
        m_pCtrI->SetRestoreConnectFlag(false);
    m_oPages.ForEachTab([&](ICtrDocTab& ATab) { ATab.OnPageClose(ASave, AAuto); });
    if (m_oWork->ReleaseHandle())
        g_pApp->AddAppMsg(
            TLogMsgType::lmInfo, GetMsgSource(),
            Format(tr("Controller closed (%s)"), {CtrIdToDisplayName(m_pCtrI->Id(), m_pCtrI->m_nBankSize)}));
    if (m_pCardsDump != nullptr) {
        if (ASave && m_pCardsDump->m_fModified)
            m_pCtrI->SaveCardsDump();
        m_pCardsDump = nullptr;
        m_pCtrI->CloseCardsDump(true);
    }
}

void TfmControllerPg::OnAppSettingsChange()
{
    const auto& u = g_pAppSettings->U().m_nFlags;
    if (u.Contains(TAppSetUFlag::asufPLPanel))
        UpdatePageListWidth(true);
    if (u.Contains(TAppSetUFlag::asufFonts))
        UpdateFonts();
    m_oPages.ForEachTab([](ICtrDocTab& ATab) { ATab.OnAppSettingsChange(); });
}

void TfmControllerPg::OnDbChange()
{
    m_oPages.ForEachTab([](ICtrDocTab& ATab) { ATab.OnDbChange(); });
}

bool TfmControllerPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    return m_oPages.UpdateMyToolMenu(AType, AMenu);
}

void TfmControllerPg::UpdateMainToolBar()
{
    if (ICtrDocTab* pTab = m_oPages.CurrTab())
        pTab->UpdateMainToolBar();
    UpdateMainToolBarLastKey();
}

void TfmControllerPg::UpdateMainStatusBar()
{
    m_oPages.UpdateMainStatusBar();
}

// ---- sub-pages ----

void TfmControllerPg::SelectPage(int AP)
{
    TRedrawOff redraw(this);
    m_oPages.SelectPage(AP);
    TLockCtrlEvents lock;
    const int nRow = m_oPages.CurrPageN();
    if (nRow >= 0 && nRow < m_pPageModel->rowCount())
        lbPages->setCurrentIndex(m_pPageModel->index(nRow, 0));
    else
        lbPages->selectionModel()->clear();
}

TCtrDocTabData TfmControllerPg::PreparePage(int AP)
{
    const TSubPageMaker& fnMaker = SubPageMakers()[size_t(AP)];
    QWidget* pFrame = fnMaker ? fnMaker(*this) : MakeNotAvailableFrame(CtrPageName(AP));
    pFrame->hide();
    pFrame->setParent(m_pPageArea);
    pFrame->setProperty(kPageNProperty, AP);
    m_pPageGrid->addWidget(pFrame, 0, 0);
    pFrame->setObjectName(Host().NextFrameName());
    pFrame->setFont(font());
    TCtrDocTabData data;
    data.m_pPage = pFrame;
    data.m_iTab = dynamic_cast<ICtrDocTab*>(pFrame);
    data.m_iCards = dynamic_cast<ICardTaker*>(pFrame);
    return data;
}

void TfmControllerPg::ShowSubPage(int AP, bool AShow)
{
    QWidget* pFrame = m_oPages.Page(AP).m_pPage;
    pFrame->setVisible(AShow);
    if (AShow)
        pFrame->raise();
}

int TfmControllerPg::FramePageN(const QWidget* AFrame)
{
    const QVariant v = AFrame != nullptr ? AFrame->property(kPageNProperty) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

bool TfmControllerPg::IsFocusPage(const QWidget* AFrame) const
{
    return IsPageFocused() && AFrame != nullptr && m_oPages.CurrPageN() == FramePageN(AFrame);
}

void TfmControllerPg::NotifyAllPages(TCtrPgNotifMsg AMsg) const
{
    m_oPages.ForEachTab([AMsg](ICtrDocTab& ATab) { ATab.OnPgNotify(AMsg); });
}

void TfmControllerPg::PmTrayBalloonClick()
{
    const TCtrDocTabData& rMonitor = m_oPages.Page(int(TCtrPageN::cpMonitor));
    if (auto* pMonitor = dynamic_cast<ICtrMonitorPage*>(rMonitor.m_pPage))
        pMonitor->TrayMsgClick();
}

// ---- page list ----

void TfmControllerPg::UpdatePageList()
{
    TLockCtrlEvents lock;
    lbPages->setUpdatesEnabled(false);
    m_pPageModel->clear();
    for (int i = 0; i < TCtrPages::PageCount(*m_pCtrI); ++i) {
        auto* pItem = new QStandardItem(CtrPageName(i));
        pItem->setData(i, TCtrPageListDelegate::kPageRole);
        pItem->setData((m_nDocSync >> i & 1) == 0, TCtrPageListDelegate::kOutOfStepRole);
        m_pPageModel->appendRow(pItem);
    }
    const int nCurr = m_oPages.CurrPageN();
    if (nCurr >= 0 && nCurr < m_pPageModel->rowCount())
        lbPages->setCurrentIndex(m_pPageModel->index(nCurr, 0));
    lbPages->setUpdatesEnabled(true);
    UpdatePageListWidth(true);
}

void TfmControllerPg::UpdatePageListWidth(bool AMeasureText)
{
    if (AMeasureText) {
        QFont fBold = lbPages->font();
        fBold.setBold(true);
        const QFontMetrics fm(lbPages->font()), fmBold(fBold);
        m_nPLTextWidth = 0;
        for (int i = 0; i < m_pPageModel->rowCount(); ++i) {
            const QStandardItem* pItem = m_pPageModel->item(i);
            const bool fBoldItem = pItem->data(TCtrPageListDelegate::kOutOfStepRole).toBool();
            m_nPLTextWidth = std::max(m_nPLTextWidth, (fBoldItem ? fmBold : fm).horizontalAdvance(pItem->text()));
        }
    }
    const TCtrPageListGeometry g = TCtrPages::PageListGeometry(g_pAppSettings->m_fCtrPLCollapsed,
                                                               g_pAppSettings->m_fCtrPLBigIcons, m_nPLTextWidth);
    m_pDelegate->SetItemHeight(g.m_nItemHeight);
    m_pDelegate->SetBigIcons(g_pAppSettings->m_fCtrPLBigIcons);
    m_pDelegate->SetImages(Host().PageListImages(TDocTabType::DocTabController));
    lbPages->setFixedWidth(g.m_nWidth + 2 * lbPages->frameWidth());
    lbPages->doItemsLayout();
    lbPages->viewport()->update();
    m_nPLLbIdx = -1;
    m_fHints = g.m_fHints;
    if (!m_fHints)
        lbPages->setToolTip(QString());
}

void TfmControllerPg::UpdateDocSync()
{
    const uint32_t nSync = TCtrPages::DocSync(*m_pCtrI);
    if (nSync == m_nDocSync)
        return;
    m_nDocSync = nSync;
    for (int i = 0; i < m_pPageModel->rowCount(); ++i)
        m_pPageModel->item(i)->setData((m_nDocSync >> i & 1) == 0, TCtrPageListDelegate::kOutOfStepRole);
    if (!g_pAppSettings->m_fCtrPLCollapsed)
        UpdatePageListWidth(true);
    lbPages->viewport()->update();
}

void TfmControllerPg::PageListCurrentChanged(int ARow)
{
    if (g_nLockCtrlEvents != 0 || ARow < 0)
        return;
    SelectPage(ARow);
    TCtrPages::RememberPage(*g_pAppSettings, *m_pCtrI, ARow);
}

void TfmControllerPg::PageListMouseMove(const QPoint& APos)
{
    const int nIdx = lbPages->indexAt(APos).row();
    if (nIdx != m_nPLLbIdx)
        QToolTip::hideText();
    m_nPLLbIdx = nIdx;
    if (m_fHints)
        lbPages->setToolTip(nIdx >= 0 ? m_pPageModel->item(nIdx)->text() : QString());
}

bool TfmControllerPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lbPages->viewport()) {
        if (AEvent->type() == QEvent::MouseMove)
            PageListMouseMove(static_cast<QMouseEvent*>(AEvent)->position().toPoint());
        else if (AEvent->type() == QEvent::ToolTip) {
            if (m_fHints && !lbPages->toolTip().isEmpty())
                QToolTip::showText(static_cast<QHelpEvent*>(AEvent)->globalPos(), lbPages->toolTip(), lbPages);
            return true;
        }
    }
    return TDocPage::eventFilter(AWatched, AEvent);
}

void TfmControllerPg::UpdateFonts()
{
    Host().UpdateCtrlFont(TAppFontElementId::afeMainWindow, this);
    if (!g_pAppSettings->m_fCtrPLCollapsed)
        UpdatePageListWidth(true);
    for (const TCtrDocTabData& page : m_oPages.Pages())
        if (page.m_pPage != nullptr)
            page.m_pPage->setFont(font());
}
