#include "facility_pages/uFacilityPg.h"

#include "app/uAppHelp.h"
#include "facility_pages/uFacInfoPg.h"
#include "facility_pages/uFacPageListDelegate.h"
#include "facility_pages/uFacilitiesDlg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainWnd.h"
#include "main_window/uPageListFrame.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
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

#include <array>

namespace {

constexpr const char* kPageNProperty = "facPageN";

std::array<TfmFacilityPg::TSubPageMaker, kFacPageCount>& SubPageMakers()
{
    static std::array<TfmFacilityPg::TSubPageMaker, kFacPageCount> s_aMakers;
    return s_aMakers;
}

} // namespace

void TfmFacilityPg::SetSubPageMaker(int APage, TSubPageMaker AMaker)
{
    if (APage >= 0 && APage < kFacPageCount)
        SubPageMakers()[size_t(APage)] = std::move(AMaker);
}

bool TfmFacilityPg::HasSubPageMaker(int APage)
{
    return APage >= 0 && APage < kFacPageCount && SubPageMakers()[size_t(APage)];
}

TfmFacilityPg::TfmFacilityPg(IPageHost& AHost, QWidget* AParent) : TDocPage(AHost, AParent), m_oPages(AHost, this)
{
    m_oPages.OnCreatePage = [this](int AP) { return PreparePage(AP); };
    m_oPages.OnShowPage = [this](int AP, bool AShow) { ShowSubPage(AP, AShow); };
    CreateControls();
}

TfmFacilityPg::~TfmFacilityPg()
{
    if (m_fNotifyAdded && m_pFacility != nullptr)
        m_pFacility->RemoveNotifyHandler(this);
    TLockCtrlEvents lock;
    const TFacTabs pages = m_oPages.Pages();
    m_oPages.Clear();
    for (const TFacTabData& page : pages)
        delete page.m_pPage;
}

void TfmFacilityPg::CreateControls()
{
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    lbPages = new QListView(this);
    lbPages->setObjectName(QStringLiteral("lbPages"));
    m_pPageModel = new QStandardItemModel(lbPages);
    lbPages->setModel(m_pPageModel);
    m_pDelegate = new TFacPageListDelegate(lbPages);
    m_pDelegate->SetImages(Host().PageListImages(TDocTabType::DocTabFacility));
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
            [] { g_pAppSettings->SetFacPLCollapsed(!g_pAppSettings->m_fFacPLCollapsed); });
    pLayout->addWidget(lbPages);

    menuPages = new QMenu(this);
    menuPages->setObjectName(QStringLiteral("menuPages"));
    miPagesCollapse = menuPages->addAction(tr("Collapse"), this, [] { g_pAppSettings->SetFacPLCollapsed(true); });
    miPagesExpand = menuPages->addAction(tr("Expand"), this, [] { g_pAppSettings->SetFacPLCollapsed(false); });
    menuPages->addSeparator();
    miPagesBigIcons = menuPages->addAction(tr("Big icons"), this,
                                           [] { g_pAppSettings->SetFacPLBigIcons(!g_pAppSettings->m_fFacPLBigIcons); });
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

void TfmFacilityPg::UpdatePagesMenu()
{
    miPagesCollapse->setVisible(!g_pAppSettings->m_fFacPLCollapsed);
    miPagesExpand->setVisible(g_pAppSettings->m_fFacPLCollapsed);
    miPagesBigIcons->setChecked(g_pAppSettings->m_fFacPLBigIcons);
}

// ---- IDocTab ----

void TfmFacilityPg::Init(TDocTabParam AParam)
{
    setProperty("helpContext", HelpContext::hcFacilityPage);
    m_pFacility = std::get<TFacility*>(AParam);
    m_nPLLbIdx = -1;
    UpdateFonts();
}

QString TfmFacilityPg::GetTabName()
{
    return m_pFacility != nullptr ? m_pFacility->m_sName : QString();
}

void TfmFacilityPg::OnTabOpen(bool)
{
    m_pFacility->AddNotifyHandler<&TfmFacilityPg::FacilityChange>(this);
    m_fNotifyAdded = true;
    UpdatePageList();
    SelectPage(TFacPages::RememberedPage(*g_pAppSettings, *m_pFacility));
}

void TfmFacilityPg::OnTabClose(bool ASave, bool AAuto)
{
    m_oPages.OnTabClose(ASave, AAuto);
}

void TfmFacilityPg::OnAppSettingsChange()
{
    const auto& u = g_pAppSettings->U().m_nFlags;
    if (u.Contains(TAppSetUFlag::asufPLPanel))
        UpdatePageListWidth(true);
    if (u.Contains(TAppSetUFlag::asufFonts))
        UpdateFonts();
    m_oPages.OnAppSettingsChange();
}

void TfmFacilityPg::OnDbChange()
{
    m_oPages.OnDbChange();
}

bool TfmFacilityPg::MyActionExecute(TMyActionKind AType)
{
    return m_oPages.MyActionExecute(AType);
}

bool TfmFacilityPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    return m_oPages.MyActionUpdate(AType, AAction);
}

bool TfmFacilityPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    return m_oPages.UpdateMyToolMenu(AType, AMenu);
}

void TfmFacilityPg::UpdateMainToolBar()
{
    if (IFacilityTab* pTab = m_oPages.CurrTab())
        pTab->UpdateMainToolBar();
    UpdateMainToolBarLastKey();
}

void TfmFacilityPg::UpdateMainStatusBar()
{
    m_oPages.UpdateMainStatusBar();
}

bool TfmFacilityPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    return m_oPages.TryGetMainVarValue(AVar, VValue);
}

// ---- sub-pages ----

void TfmFacilityPg::SelectPage(int AP)
{
    TRedrawOff redraw(this);
    m_oPages.SelectPage(AP);
    TLockCtrlEvents lock;
    const int nCurr = m_oPages.CurrPageN();
    if (nCurr >= 0)
        lbPages->setCurrentIndex(m_pPageModel->index(nCurr, 0));
    else
        lbPages->selectionModel()->clear();
}

TFacTabData TfmFacilityPg::PreparePage(int AP)
{
    const TSubPageMaker& fnMaker = SubPageMakers()[size_t(AP)];
    QWidget* pFrame = fnMaker ? fnMaker(*this) : MakeNotAvailableFrame(FacPageName(AP));
    pFrame->hide();
    pFrame->setParent(m_pPageArea);
    pFrame->setProperty(kPageNProperty, AP);
    m_pPageGrid->addWidget(pFrame, 0, 0);
    pFrame->setObjectName(Host().NextFrameName());
    pFrame->setFont(font());
    TFacTabData data;
    data.m_pPage = pFrame;
    data.m_iTab = dynamic_cast<IFacilityTab*>(pFrame);
    data.m_iCards = dynamic_cast<ICardTaker*>(pFrame);
    data.m_iItems = dynamic_cast<IFacItemPage*>(pFrame);
    return data;
}

void TfmFacilityPg::ShowSubPage(int AP, bool AShow)
{
    QWidget* pFrame = m_oPages.Page(AP).m_pPage;
    pFrame->setVisible(AShow);
    if (AShow)
        pFrame->raise();
}

int TfmFacilityPg::FramePageN(const QWidget* AFrame)
{
    const QVariant v = AFrame != nullptr ? AFrame->property(kPageNProperty) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

bool TfmFacilityPg::IsFocusPage(const QWidget* AFrame) const
{
    return IsPageFocused() && AFrame != nullptr && m_oPages.CurrPageN() == FramePageN(AFrame);
}

void TfmFacilityPg::UpdateLastKeyEdit(TToolEdit* AEdit)
{
    if (AEdit != nullptr)
        AEdit->setText(QString());
}

void TfmFacilityPg::UpdateMainToolBarLastKey()
{
    if (!IsPageFocused())
        return;
    if (TLastKeyPanel* pPanel = Host().MainLastKeyPanel())
        UpdateLastKeyEdit(pPanel->Edit());
}

void TfmFacilityPg::FacilityChange(TSimpleNotifier*)
{
    m_oPages.FacilityChanged(m_pFacility->m_nU);
}

// ---- page list ----

void TfmFacilityPg::UpdatePageList()
{
    TLockCtrlEvents lock;
    lbPages->setUpdatesEnabled(false);
    m_pPageModel->clear();
    for (int i = 0; i < kFacPageCount; ++i)
        m_pPageModel->appendRow(new QStandardItem(FacPageName(i)));
    if (m_oPages.CurrPageN() >= 0)
        lbPages->setCurrentIndex(m_pPageModel->index(m_oPages.CurrPageN(), 0));
    lbPages->setUpdatesEnabled(true);
    UpdatePageListWidth(true);
}

void TfmFacilityPg::UpdatePageListWidth(bool AMeasureText)
{
    if (AMeasureText) {
        const QFontMetrics fm(lbPages->font());
        m_nPLTextWidth = 0;
        for (int i = 0; i < m_pPageModel->rowCount(); ++i)
            m_nPLTextWidth = std::max(m_nPLTextWidth, fm.horizontalAdvance(m_pPageModel->item(i)->text()));
    }
    const TFacPageListGeometry g = TFacPages::PageListGeometry(g_pAppSettings->m_fFacPLCollapsed,
                                                               g_pAppSettings->m_fFacPLBigIcons, m_nPLTextWidth);
    m_pDelegate->SetItemHeight(g.m_nItemHeight);
    m_pDelegate->SetImages(Host().PageListImages(TDocTabType::DocTabFacility));
    lbPages->setFixedWidth(g.m_nWidth + 2 * lbPages->frameWidth());
    lbPages->doItemsLayout();
    lbPages->viewport()->update();
    m_nPLLbIdx = -1;
    m_fHints = g.m_fHints;
    if (!m_fHints)
        lbPages->setToolTip(QString());
}

void TfmFacilityPg::PageListCurrentChanged(int ARow)
{
    if (g_nLockCtrlEvents != 0 || ARow < 0)
        return;
    SelectPage(ARow);
    TFacPages::RememberPage(*g_pAppSettings, *m_pFacility, ARow);
}

void TfmFacilityPg::PageListMouseMove(const QPoint& APos)
{
    const int nIdx = lbPages->indexAt(APos).row();
    if (nIdx != m_nPLLbIdx)
        QToolTip::hideText();
    m_nPLLbIdx = nIdx;
    if (m_fHints)
        lbPages->setToolTip(nIdx >= 0 ? m_pPageModel->item(nIdx)->text() : QString());
}

bool TfmFacilityPg::eventFilter(QObject* AWatched, QEvent* AEvent)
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

void TfmFacilityPg::UpdateFonts()
{
    Host().UpdateCtrlFont(TAppFontElementId::afeMainWindow, this);
    if (!g_pAppSettings->m_fFacPLCollapsed)
        UpdatePageListWidth(true);
    for (const TFacTabData& page : m_oPages.Pages())
        if (page.m_pPage != nullptr)
            page.m_pPage->setFont(font());
}

void InstallFacilityPages()
{
    TfmMain::SetPageMaker(TDocTabType::DocTabFacility, [](IPageHost& AHost) { return new TfmFacilityPg(AHost); });
    TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpInfo), [](TfmFacilityPg& AOwner) { return new TfmFacInfoPg(AOwner); });
    TfmMain::SetFacilitiesDlg([](QWidget* AParent) {
        auto* pMain = qobject_cast<TfmMain*>(AParent);
        ShowFacilitiesDlg(AParent, pMain != nullptr ? pMain->PageHost() : DetachedPageHost());
    });
}
