/*
 * Runs a page made of a narrow list and an area where the sub-page frames lie over each other. A
 * row the user picks goes to the derived page through PageListRowChosen, while row changes made by
 * the code are kept quiet by TLockCtrlEvents. The menu and the double click only write settings;
 * PageListSettingsChanged brings them back to the list through UpdatePageListWidth, which sets the
 * delegate and the view together.
 */
#include "main_window/uPageListFrame.h"

#include "foundation/uAppSettings.h"
#include "main_window/uPageListDelegate.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QAction>
#include <QCoreApplication>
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
#include <QWidget>

TPageListGeometry PageListGeometry(bool ACollapsed, bool ABigIcons, int ATextWidth)
{
    TPageListGeometry g;
    // A widest name of 100 gives 128, or 144 with big icons. With a picture 16 wide the delegate
    // starts the text at 24, which leaves a full-width row 103 pixels for the name. Collapsed, the
    // result is 20 or 36 whatever the text.
    const int nWidth = ACollapsed ? 20 : ATextWidth + 28;
    g.m_nItemHeight = ABigIcons ? 32 : 16;
    g.m_nWidth = ABigIcons ? nWidth + 16 : nWidth;
    g.m_fHints = ACollapsed;
    return g;
}

QWidget* MakeNotAvailableFrame(const QString& APageName)
{
    auto* pFrame = new QWidget;
    auto* pLayout = new QVBoxLayout(pFrame);
    auto* pLabel = new QLabel(
        QCoreApplication::translate("TDocPage", "The page \"%1\" is not available in this version.").arg(APageName),
        pFrame);
    pLabel->setObjectName(QStringLiteral("labNotAvailable"));
    pLabel->setAlignment(Qt::AlignCenter);
    pLabel->setEnabled(false);
    pLayout->addWidget(pLabel);
    return pFrame;
}

TRedrawOff::TRedrawOff(QWidget* AWidget) : m_pWidget(AWidget), m_fWas(AWidget->updatesEnabled())
{
    m_pWidget->setUpdatesEnabled(false);
}

TRedrawOff::~TRedrawOff()
{
    // Puts back the state found at the start, so of two nested on one widget the inner leaves
    // redrawing off until the outer ends. Only a pointer is kept: the widget must outlive this
    // object.
    m_pWidget->setUpdatesEnabled(m_fWas);
    m_pWidget->update();
}

// ---- TPageListPage ----

namespace {

// Set on a frame by PlaceSubPage and read back by FramePageN, so any widget can carry its page
// number without a common base class.
constexpr const char* kPageNProperty = "subPageN";

} // namespace

TPageListPage::TPageListPage(IPageHost& AHost, QWidget* AParent, TDocTabType AImages,
                             const TPageListSettings& ASettings)
    : TDocPage(AHost, AParent), m_oSettings(ASettings), m_nImages(AImages)
{
    // The derived page does not exist yet, so CreateControls must not call CurrPageN or
    // PageListRowChosen, which are pure virtual here. The list stays empty until SetPageNames.
    CreateControls();
}

bool TPageListPage::PageListCollapsed() const
{
    return g_pAppSettings->*m_oSettings.m_pCollapsed;
}

bool TPageListPage::PageListBigIcons() const
{
    return g_pAppSettings->*m_oSettings.m_pBigIcons;
}

void TPageListPage::CreateControls()
{
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    lbPages = new QListView(this);
    lbPages->setObjectName(QStringLiteral("lbPages"));
    m_pPageModel = new QStandardItemModel(lbPages);
    lbPages->setModel(m_pPageModel);
    m_pDelegate = new TPageListDelegate(lbPages);
    m_pDelegate->SetImages(Host().PageListImages(m_nImages));
    lbPages->setItemDelegate(m_pDelegate);
    lbPages->setUniformItemSizes(true);
    lbPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbPages->setSelectionMode(QAbstractItemView::SingleSelection);
    lbPages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbPages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held and the hovered row could not be
    // followed.
    lbPages->setMouseTracking(true);
    lbPages->viewport()->installEventFilter(this);
    lbPages->setContextMenuPolicy(Qt::CustomContextMenu);
    // setModel gives the view a new selection model, so this connection has to come after it. The
    // row is -1 when the selection is cleared, which is no choice of the user's.
    connect(lbPages->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& ACurrent) {
        if (g_nLockCtrlEvents == 0 && ACurrent.row() >= 0)
            PageListRowChosen(ACurrent.row());
    });
    // Copied so that the handlers below hold the member pointers themselves.
    const TPageListSettings s = m_oSettings;
    connect(lbPages, &QListView::doubleClicked, this,
            [s] { (g_pAppSettings->*s.m_pSetCollapsed)(!(g_pAppSettings->*s.m_pCollapsed)); });
    pLayout->addWidget(lbPages);

    menuPages = new QMenu(this);
    menuPages->setObjectName(QStringLiteral("menuPages"));
    miPagesCollapse = menuPages->addAction(tr("Collapse"), this, [s] { (g_pAppSettings->*s.m_pSetCollapsed)(true); });
    miPagesExpand = menuPages->addAction(tr("Expand"), this, [s] { (g_pAppSettings->*s.m_pSetCollapsed)(false); });
    menuPages->addSeparator();
    miPagesBigIcons = menuPages->addAction(
        tr("Big icons"), this, [s] { (g_pAppSettings->*s.m_pSetBigIcons)(!(g_pAppSettings->*s.m_pBigIcons)); });
    miPagesBigIcons->setCheckable(true);
    // The settings may also change by a double click, so the items are matched to them each time
    // the menu opens.
    connect(menuPages, &QMenu::aboutToShow, this, [this] { UpdatePagesMenu(); });
    connect(lbPages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuPages->popup(lbPages->viewport()->mapToGlobal(APos)); });

    m_pPageArea = new QWidget(this);
    m_pPageArea->setObjectName(QStringLiteral("panPages"));
    m_pPageGrid = new QGridLayout(m_pPageArea);
    m_pPageGrid->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pPageArea, 1);
}

void TPageListPage::UpdatePagesMenu()
{
    miPagesCollapse->setVisible(!PageListCollapsed());
    miPagesExpand->setVisible(PageListCollapsed());
    miPagesBigIcons->setChecked(PageListBigIcons());
}

int TPageListPage::FramePageN(const QWidget* AFrame)
{
    // toInt on an unset property would give 0, which is a page number too, so a missing one is
    // told apart first.
    const QVariant v = AFrame != nullptr ? AFrame->property(kPageNProperty) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

bool TPageListPage::IsFocusPage(const QWidget* AFrame) const
{
    return IsPageFocused() && AFrame != nullptr && CurrPageN() == FramePageN(AFrame);
}

void TPageListPage::PlaceSubPage(QWidget* AFrame, int APage)
{
    // An explicit hide has to come first: a layout shows a widget added under a visible parent
    // unless it was hidden on purpose.
    AFrame->hide();
    AFrame->setParent(m_pPageArea);
    AFrame->setProperty(kPageNProperty, APage);
    // Every frame goes into the same cell; ShowSubPage decides which one is seen.
    m_pPageGrid->addWidget(AFrame, 0, 0);
    AFrame->setObjectName(Host().NextFrameName());
    AFrame->setFont(font());
}

void TPageListPage::ShowSubPage(QWidget* AFrame, bool AShow)
{
    AFrame->setVisible(AShow);
    if (AShow)
        AFrame->raise();
}

void TPageListPage::SetPageNames(const QStringList& ANames, uint32_t AInStep)
{
    // Clearing and refilling the model moves the current row, which would otherwise reach
    // PageListRowChosen.
    TLockCtrlEvents lock;
    lbPages->setUpdatesEnabled(false);
    m_pPageModel->clear();
    for (qsizetype i = 0; i < ANames.size(); ++i) {
        auto* pItem = new QStandardItem(ANames[i]);
        // Bit i stands for row i: with three names and AInStep 5 (binary 101) only row 1 is
        // marked. The names must not exceed 32, since a 32-bit value may not be shifted further
        // than 31.
        pItem->setData((AInStep >> i & 1) == 0, TPageListDelegate::kOutOfStepRole);
        m_pPageModel->appendRow(pItem);
    }
    SetCurrentRow(CurrPageN());
    lbPages->setUpdatesEnabled(true);
    UpdatePageListWidth(true);
}

void TPageListPage::SetPagesInStep(uint32_t AInStep)
{
    // The width needs no new measuring, because the names were measured in bold from the start.
    for (int i = 0; i < m_pPageModel->rowCount(); ++i)
        m_pPageModel->item(i)->setData((AInStep >> i & 1) == 0, TPageListDelegate::kOutOfStepRole);
    lbPages->viewport()->update();
}

void TPageListPage::SetCurrentRow(int ARow)
{
    TLockCtrlEvents lock;
    // clear() drops the current index along with the selection, so choosing the same row later
    // counts as a change again.
    if (ARow >= 0 && ARow < m_pPageModel->rowCount())
        lbPages->setCurrentIndex(m_pPageModel->index(ARow, 0));
    else
        lbPages->selectionModel()->clear();
}

void TPageListPage::UpdatePageListWidth(bool AMeasureText)
{
    if (AMeasureText) {
        // Every name as it is drawn while its page is out of step (bold), so that the list keeps its
        // width, and the page beside it its place, when a page comes into step or goes out of it.
        QFont fBold = lbPages->font();
        fBold.setBold(true);
        const QFontMetrics fmBold(fBold);
        m_nPLTextWidth = 0;
        for (int i = 0; i < m_pPageModel->rowCount(); ++i)
            m_nPLTextWidth = std::max(m_nPLTextWidth, fmBold.horizontalAdvance(m_pPageModel->item(i)->text()));
    }
    const TPageListGeometry g = PageListGeometry(PageListCollapsed(), PageListBigIcons(), m_nPLTextWidth);
    m_pDelegate->SetItemHeight(g.m_nItemHeight);
    m_pDelegate->SetBigIcons(PageListBigIcons());
    m_pDelegate->SetImages(Host().PageListImages(m_nImages));
    // The geometry gives the client width, so the frame is added on both sides.
    lbPages->setFixedWidth(g.m_nWidth + 2 * lbPages->frameWidth());
    // The row height comes from the delegate, and the view does not notice a change there by
    // itself.
    lbPages->doItemsLayout();
    lbPages->viewport()->update();
    // Forgets the hovered row, so the next mouse move sets the hint afresh.
    m_nPLLbIdx = -1;
    m_fHints = g.m_fHints;
    if (!m_fHints)
        lbPages->setToolTip(QString());
}

void TPageListPage::UpdateFonts()
{
    Host().UpdateCtrlFont(TAppFontElementId::afeMainWindow, this);
    // Collapsed, the width does not depend on the font. The stored text width may then be old, but
    // an asufPLPanel change measures the names again.
    if (!PageListCollapsed())
        UpdatePageListWidth(true);
    for (QWidget* pFrame : m_pPageArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        pFrame->setFont(font());
}

void TPageListPage::PageListSettingsChanged()
{
    const auto& u = g_pAppSettings->U().m_nFlags;
    if (u.Contains(TAppSetUFlag::asufPLPanel))
        UpdatePageListWidth(true);
    if (u.Contains(TAppSetUFlag::asufFonts))
        UpdateFonts();
}

void TPageListPage::PageListMouseMove(const QPoint& APos)
{
    // Below the last row indexAt gives an invalid index with row -1, which counts as no item and
    // empties the hint.
    const int nIdx = lbPages->indexAt(APos).row();
    if (nIdx != m_nPLLbIdx)
        QToolTip::hideText();
    m_nPLLbIdx = nIdx;
    if (m_fHints)
        lbPages->setToolTip(nIdx >= 0 ? m_pPageModel->item(nIdx)->text() : QString());
}

bool TPageListPage::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lbPages->viewport()) {
        if (AEvent->type() == QEvent::MouseMove)
            PageListMouseMove(static_cast<QMouseEvent*>(AEvent)->position().toPoint());
        else if (AEvent->type() == QEvent::ToolTip) {
            if (m_fHints && !lbPages->toolTip().isEmpty())
                QToolTip::showText(static_cast<QHelpEvent*>(AEvent)->globalPos(), lbPages->toolTip(), lbPages);
            // Hint events end here even with nothing to show, so the view does not handle them as
            // well. Mouse moves go on to the base class.
            return true;
        }
    }
    return TDocPage::eventFilter(AWatched, AEvent);
}
