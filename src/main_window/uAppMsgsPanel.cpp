// The program-messages panel and its table's data source.

#include "main_window/uAppMsgsPanel.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The order of the icons is a contract with ImageOfType: error 0, warning 1, information 2.
std::unique_ptr<TImageList> MsgTypeImages()
{
    auto pImages = std::make_unique<TImageList>(QSize(16, 16));
    for (QStyle::StandardPixmap n :
         {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation})
        pImages->Add(QApplication::style()->standardIcon(n).pixmap(16, 16));
    return pImages;
}

} // namespace

// A named namespace: the unity build puts this file together with others that have their own helpers.
namespace amp_columns {

using C = TAMPViewData::TAmpColumn;
using TColumns = TViewColumnTable<TAppCmdMsg, TAMPViewItem, TAMPViewData::kColumnCount, C>;

// Built on the first call and shared afterwards. Each entry ties a column id to the function that
// makes its text from a message.
const TColumns& Columns()
{
    static const TColumns s_oColumns{
        {C::ampcTime,
         {.m_fnText = [](const TAppCmdMsg& m) {
             return QLocale().toString(DateTimeToQDateTime(m.m_dtDate), QLocale::ShortFormat);
         }}},
        {C::ampcSource, {.m_fnText = [](const TAppCmdMsg& m) { return m.m_sSource; }}},
        {C::ampcMessage, {.m_fnText = [](const TAppCmdMsg& m) { return m.m_sText; }}},
    };
    return s_oColumns;
}

// The caption of a column; an unknown one is the message's.
QString Caption(int AColId)
{
    struct TCaption
    {
        C m_nId;
        const char* m_pszText;
    };
    // The macro only marks the texts for translation; the lookup happens at each call below, so a
    // caption follows the translator installed at that moment.
    static constexpr TCaption c_aCaptions[] = {
        {C::ampcTime, QT_TRANSLATE_NOOP("TfmAppMsgsPanel", "Time")},
        {C::ampcSource, QT_TRANSLATE_NOOP("TfmAppMsgsPanel", "Source")},
        {C::ampcMessage, QT_TRANSLATE_NOOP("TfmAppMsgsPanel", "Message")},
    };
    // Preset to the third entry, so an id that matches nothing keeps the message caption.
    // Reordering the table would change this fallback.
    const char* pszText = c_aCaptions[2].m_pszText;
    for (const TCaption& c : c_aCaptions)
        if (int(c.m_nId) == AColId)
            pszText = c.m_pszText;
    return QCoreApplication::translate("TfmAppMsgsPanel", pszText);
}

} // namespace amp_columns

int TAMPViewData::ImageOfType(TLogMsgType AType)
{
    switch (AType) {
    case TLogMsgType::lmError:
        return 0;
    case TLogMsgType::lmWarning:
        return 1;
    case TLogMsgType::lmInfo:
        return 2;
    default:
        // -1 means no icon for the other message types.
        return -1;
    }
}

int TAMPViewData::GetCount()
{
    return static_cast<int>(m_rApp.m_oAppMsgs.size());
}

// Reverses the order so that the last stored message is on top: with 5 messages row 0 is message 4
// and row 4 is message 0. The formula is its own inverse.
int TAMPViewData::GetAppMsgIdx(int AIdx)
{
    return GetCount() - AIdx - 1;
}

TMyColumnOptions TAMPViewData::ColumnOptions(int, int AIndex) const
{
    TMyColumnOptions nOptions;
    // Only the first column position carries the type icon.
    if (AIndex == 0)
        nOptions.Include(TMyColumnOption::mcoDrawSmallImage);
    return nOptions;
}

QString TAMPViewData::ColumnCaption(int AColId) const
{
    return amp_columns::Caption(AColId);
}

void TAMPViewData::FillRowItem(int ARow, TViewItem& VItem)
{
    // Stored before the range check so that GetData can recognise a row without a message: row 5
    // of 5 messages gives -1.
    VItem.m_nRecN = GetAppMsgIdx(ARow);
    // Cleared first, so an item filled earlier doesn't keep its old icon when the check below
    // returns.
    VItem.ClearImages();
    if (VItem.m_nRecN < 0 || VItem.m_nRecN >= GetCount())
        return;
    const TAppCmdMsg& rMsg = m_rApp.m_oAppMsgs[size_t(VItem.m_nRecN)];
    VItem.m_nIconImg = int8_t(ImageOfType(rMsg.m_nType));
    FillColumns(amp_columns::Columns(), rMsg, VItem);
}

void TAMPViewData::GetData(TListItem& AItem)
{
    const TViewItem& rItem = RetrieveItem(AItem.Index);
    // Tested again here, because messages may have been removed since the item was filled.
    if (rItem.m_nRecN < 0 || rItem.m_nRecN >= GetCount())
        return;
    PutCells(AItem, rItem, [](int, int) {});
}

void TAMPViewData::UpdateAllView()
{
    // The cached rows are refilled before the base class runs its update, so that whatever it
    // redraws finds current messages.
    RefillCache();
    TTableViewData::UpdateAllView();
}

// Needs g_pApp and g_pAppSettings to exist already, as both are used without a check.
TfmAppMsgsPanel::TfmAppMsgsPanel(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("fmAppMsgsPanel"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, mouseMoveEvent would come only with a button held, and the resize cursor
    // would not show on hover.
    setMouseTracking(true);
    m_oViewData = std::make_unique<TAMPViewData>(*g_pApp);
    m_oImages = MsgTypeImages();
    m_pList = new TListView(this);
    m_pList->setObjectName(QStringLiteral("lvMsgs"));
    // The list gets a plain pointer; the panel owns the images and must keep them while the list
    // uses them.
    m_pList->SetSmallImages(m_oImages.get());
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* pLayout = new QVBoxLayout(this);
    // The top margin is the edge the user drags.
    pLayout->setContentsMargins(0, 4, 0, 0);
    pLayout->addWidget(m_pList);
    resize(width(), g_pAppSettings->m_nAmpHeight);
    // While the panel is hidden the list is not refreshed; showEvent makes up for it with a full
    // update.
    m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) {
        if (m_fReady)
            m_pList->UpdateView();
    };
    m_pList->SetViewData(m_oViewData.get());

    m_pMenu = new QMenu(this);
    m_pMenu->setObjectName(QStringLiteral("menuList"));
    m_pMenu->addAction(tr("Hide"), this, [] { g_pAppSettings->SetAmPanelCollapsed(true); })
        ->setObjectName(QStringLiteral("actHide"));
    m_pMenu->addAction(tr("Copy"), this, [this] { QApplication::clipboard()->setText(SelectedRowsText()); })
        ->setObjectName(QStringLiteral("actCopy"));
    m_pMenu->addAction(tr("Clear"), this, [] { g_pApp->ClearAppMsgs(); })->setObjectName(QStringLiteral("actClear"));
    m_pMenu->addSeparator();
    QAction* pPopup = m_pMenu->addAction(tr("Popup mode"), this,
                                         [] { g_pAppSettings->SetAmPanelPopupMode(!g_pAppSettings->m_fAmpPopupMode); });
    pPopup->setObjectName(QStringLiteral("actPopupMode"));
    pPopup->setCheckable(true);
    QAction* pAutoHide = m_pMenu->addAction(tr("Auto hide"), this, [] {
        g_pAppSettings->SetAmPanelAutoHide(!g_pAppSettings->m_fAmpAutoHide);
    });
    pAutoHide->setObjectName(QStringLiteral("actAutoHide"));
    pAutoHide->setCheckable(true);
    m_pMenu->addSeparator();
    QAction* pSettings = m_pMenu->addAction(tr("Settings..."), this, [this] { Q_EMIT SettingsRequested(); });
    pSettings->setObjectName(QStringLiteral("actSettings"));
    connect(m_pMenu, &QMenu::aboutToShow, this, [this, pPopup, pAutoHide, pSettings] {
        // The item is enabled only while something is connected to SettingsRequested, since
        // otherwise clicking it would do nothing.
        pSettings->setEnabled(isSignalConnected(QMetaMethod::fromSignal(&TfmAppMsgsPanel::SettingsRequested)));
        m_pMenu->findChild<QAction*>(QStringLiteral("actCopy"))
            ->setEnabled(m_pList->selectionModel() != nullptr && m_pList->selectionModel()->hasSelection());
        pPopup->setChecked(g_pAppSettings->m_fAmpPopupMode);
        pAutoHide->setChecked(g_pAppSettings->m_fAmpAutoHide);
    });
    connect(m_pList, &QWidget::customContextMenuRequested, this, &TfmAppMsgsPanel::ShowListMenu);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& AIndex) {
        if (AIndex.isValid())
            Q_EMIT MessageDoubleClicked(m_oViewData->GetAppMsgIdx(AIndex.row()));
    });
    g_pAppSettings->AddNotifyHandler<&TfmAppMsgsPanel::OnSettingsChange>(this);
    // A widget under construction is not visible yet, so refreshes wait for showEvent.
    m_fReady = isVisible();
}

TfmAppMsgsPanel::~TfmAppMsgsPanel()
{
    // The settings object may already be gone at shutdown; if it is still there, it must drop its
    // handler to this panel.
    if (g_pAppSettings != nullptr)
        g_pAppSettings->RemoveNotifyHandler(this);
    // The list is a child widget, deleted only after the panel's members, so it has to let go of
    // m_oViewData before that is destroyed.
    m_pList->SetViewData(nullptr);
}

void TfmAppMsgsPanel::UpdateView()
{
    m_oViewData->UpdateAllView();
}

void TfmAppMsgsPanel::SaveSettings()
{
    // True stores the list's column layout; OnSettingsChange passes false for the opposite
    // direction.
    m_oViewData->UpdateColumnState(m_pList, true);
}

// Builds one line per selected row in table order, with cells parted by tabs, such as time, source
// and message, and each line closed by CR LF.
QString TfmAppMsgsPanel::SelectedRowsText() const
{
    QString s;
    for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow) {
        if (!m_pList->IsRowSelected(nRow))
            continue;
        const TListItem& rItem = m_pList->FetchRow(nRow);
        s += rItem.Caption;
        for (const QString& sSub : rItem.SubItems)
            s += QLatin1Char('\t') + sSub;
        s += QStringLiteral("\r\n");
    }
    return s;
}

void TfmAppMsgsPanel::ShowListMenu(const QPoint& APos)
{
    m_pMenu->popup(m_pList->viewport()->mapToGlobal(APos));
}

void TfmAppMsgsPanel::OnSettingsChange(TSimpleNotifier*)
{
    // Reacts only when this table's columns are among the changed settings.
    if (g_pAppSettings->U().m_nTables.Contains(TMyTableId::mtiAppMsg))
        m_oViewData->UpdateColumnState(m_pList, false);
}

void TfmAppMsgsPanel::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Must be set before UpdateView, or the callback from the constructor would skip the list.
    m_fReady = true;
    UpdateView();
}

void TfmAppMsgsPanel::hideEvent(QHideEvent* AEvent)
{
    // Cleared before the base handler, so no refresh reaches the list from here on.
    m_fReady = false;
    QWidget::hideEvent(AEvent);
}

void TfmAppMsgsPanel::focusInEvent(QFocusEvent* AEvent)
{
    QWidget::focusInEvent(AEvent);
    // The panel has nothing to do with the keyboard itself, so focus goes on to the list.
    m_pList->setFocus();
}

void TfmAppMsgsPanel::mousePressEvent(QMouseEvent* AEvent)
{
    // The grip is the strip left free by the layout's 4 pixel top margin; elsewhere the list
    // covers the panel and gets the press.
    if (AEvent->button() == Qt::LeftButton && AEvent->position().y() < 5) {
        m_fDragging = true;
        m_ptOldPos = AEvent->globalPosition().toPoint();
        m_nOldHeight = height();
        // Keeps the moves coming here when the pointer leaves the thin strip; mouseReleaseEvent
        // gives the mouse back.
        grabMouse();
        return;
    }
    QWidget::mousePressEvent(AEvent);
}

void TfmAppMsgsPanel::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (m_fDragging) {
        // Screen coordinates are used because the panel's own edge moves during the drag. Upward
        // means taller: pressed at y 600 with height 150 and moved to y 570 gives 150 + 30 = 180.
        int nHeight = std::max(kMinHeight, m_nOldHeight + (m_ptOldPos.y() - AEvent->globalPosition().toPoint().y()));
        if (MaxHeight)
            nHeight = std::max(kMinHeight, std::min(nHeight, MaxHeight()));
        // The panel doesn't resize itself here; the receiver of the signal applies the height.
        Q_EMIT HeightDragged(nHeight);
        return;
    }
    setCursor(AEvent->position().y() < 3 ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void TfmAppMsgsPanel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    // Only a drag started in mousePressEvent grabbed the mouse, so only then is it released; other
    // releases go to the base class.
    if (m_fDragging) {
        m_fDragging = false;
        releaseMouse();
        return;
    }
    QWidget::mouseReleaseEvent(AEvent);
}
