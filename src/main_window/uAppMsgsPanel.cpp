// The program-messages panel and its table's data source.

#include "main_window/uAppMsgsPanel.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uListColumns.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString AmpColumnCaption(int ATag)
{
    switch (ATag) {
    case TAMPViewData::ampcTime:
        return QCoreApplication::translate("TfmAppMsgsPanel", "Time");
    case TAMPViewData::ampcSource:
        return QCoreApplication::translate("TfmAppMsgsPanel", "Source");
    default:
        return QCoreApplication::translate("TfmAppMsgsPanel", "Message");
    }
}

std::unique_ptr<TImageList> MsgTypeImages()
{
    auto pImages = std::make_unique<TImageList>(QSize(16, 16));
    for (QStyle::StandardPixmap n :
         {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxInformation})
        pImages->Add(QApplication::style()->standardIcon(n).pixmap(16, 16));
    return pImages;
}

} // namespace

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
        return -1;
    }
}

int TAMPViewData::GetCount()
{
    return static_cast<int>(m_rApp.m_oAppMsgs.size());
}

int TAMPViewData::GetAppMsgIdx(int AIdx)
{
    return GetCount() - AIdx - 1;
}

void TAMPViewData::RetrieveItem(int AIndex, TViewItem& VItem)
{
    VItem.m_nRecN = GetAppMsgIdx(AIndex);
    VItem.m_nImageN = -1;
    VItem.m_sDate.clear();
    if (VItem.m_nRecN < 0 || VItem.m_nRecN >= GetCount())
        return;
    const TAppCmdMsg& rMsg = m_rApp.m_oAppMsgs[size_t(VItem.m_nRecN)];
    VItem.m_nImageN = ImageOfType(rMsg.m_nType);
    if (m_fTimeVisible)
        VItem.m_sDate = QLocale().toString(DateTimeToQDateTime(rMsg.m_dtDate), QLocale::ShortFormat);
}

void TAMPViewData::DataHint(int AStartIndex, int AEndIndex)
{
    if (m_nCacheStart >= 0 && AStartIndex >= m_nCacheStart &&
        AEndIndex < m_nCacheStart + static_cast<int>(m_aCache.size()))
        return;
    if (AEndIndex < AStartIndex)
        return;
    m_nCacheStart = AStartIndex;
    m_aCache.assign(size_t(AEndIndex - AStartIndex + 1), TViewItem{});
    for (int i = 0; i < static_cast<int>(m_aCache.size()); ++i)
        RetrieveItem(AStartIndex + i, m_aCache[size_t(i)]);
}

void TAMPViewData::GetData(TListItem& AItem)
{
    TViewItem rTemp;
    const TViewItem* pItem = &rTemp;
    const int nCached = AItem.Index - m_nCacheStart;
    if (m_nCacheStart >= 0 && nCached >= 0 && nCached < static_cast<int>(m_aCache.size()))
        pItem = &m_aCache[size_t(nCached)];
    else
        RetrieveItem(AItem.Index, rTemp);
    if (pItem->m_nRecN < 0 || pItem->m_nRecN >= GetCount())
        return;
    const TAppCmdMsg& rMsg = m_rApp.m_oAppMsgs[size_t(pItem->m_nRecN)];
    AItem.SubItems.clear();
    for (int i = 0; i < static_cast<int>(m_aColMap.size()); ++i) {
        QString s;
        switch (m_aColMap[size_t(i)]) {
        case ampcTime:
            s = pItem->m_sDate;
            break;
        case ampcSource:
            s = rMsg.m_sSource;
            break;
        default:
            s = rMsg.m_sText;
            break;
        }
        if (i == 0)
            AItem.Caption = s;
        else
            AItem.SubItems << s;
    }
    AItem.ImageIndex = pItem->m_nImageN;
}

void TAMPViewData::UpdateAllView()
{
    for (int i = 0; i < static_cast<int>(m_aCache.size()); ++i)
        RetrieveItem(m_nCacheStart + i, m_aCache[size_t(i)]);
    TTableViewData::UpdateAllView();
}

void TAMPViewData::UpdateColumnState(TCustomListView* ALV, bool ASave)
{
    TMyTableSettings& rTable = g_pAppSettings->m_aTables[TMyTableId::mtiAppMsg];
    if (ASave) {
        bool fChanged = false;
        SaveListColumns(ALV->GetColumns(), rTable, &fChanged);
        if (fChanged)
            g_pAppSettings->SetModifiedFlag(true);
        return;
    }
    ALV->SetItemCount(0);
    TListColumns a;
    ApplyListColumns(a, rTable);
    for (TListColumn& c : a)
        if (c.m_sCaption.isEmpty())
            c.m_sCaption = AmpColumnCaption(c.m_nTag);
    ALV->SetColumns(a);
    ALV->UpdateColMap();
    // The message type's icon goes into the first column.
    if (!a.empty()) {
        TMyColumnOptions nOptions;
        nOptions.Include(TMyColumnOption::mcoDrawSmallImage);
        ALV->SetupColumnData(0, nOptions, TEllipsisPosition::epEndEllipsis, {});
    }
    m_aColMap.clear();
    m_fTimeVisible = false;
    for (const TListColumn& c : ALV->GetColumns()) {
        m_aColMap.push_back(c.m_nTag);
        m_fTimeVisible = m_fTimeVisible || c.m_nTag == ampcTime;
    }
    m_nCacheStart = -1;
    m_aCache.clear();
}

TfmAppMsgsPanel::TfmAppMsgsPanel(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("fmAppMsgsPanel"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_oViewData = std::make_unique<TAMPViewData>(*g_pApp);
    m_oImages = MsgTypeImages();
    m_pList = new TListView(this);
    m_pList->setObjectName(QStringLiteral("lvMsgs"));
    m_pList->SetSmallImages(m_oImages.get());
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* pLayout = new QVBoxLayout(this);
    // The top margin is the edge the user drags.
    pLayout->setContentsMargins(0, 4, 0, 0);
    pLayout->addWidget(m_pList);
    resize(width(), g_pAppSettings->m_nAmpHeight);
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
    // The settings dialog comes with its own unit.
    m_pMenu->addAction(tr("Settings..."))->setEnabled(false);
    connect(m_pMenu, &QMenu::aboutToShow, this, [this, pPopup, pAutoHide] {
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
    m_fReady = isVisible();
}

TfmAppMsgsPanel::~TfmAppMsgsPanel()
{
    if (g_pAppSettings != nullptr)
        g_pAppSettings->RemoveNotifyHandler(this);
    m_pList->SetViewData(nullptr);
}

void TfmAppMsgsPanel::UpdateView()
{
    m_oViewData->UpdateAllView();
}

void TfmAppMsgsPanel::SaveSettings()
{
    m_oViewData->UpdateColumnState(m_pList, true);
}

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
    if (g_pAppSettings->U().m_nTables.Contains(TMyTableId::mtiAppMsg))
        m_oViewData->UpdateColumnState(m_pList, false);
}

void TfmAppMsgsPanel::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    m_fReady = true;
    UpdateView();
}

void TfmAppMsgsPanel::hideEvent(QHideEvent* AEvent)
{
    m_fReady = false;
    QWidget::hideEvent(AEvent);
}

void TfmAppMsgsPanel::focusInEvent(QFocusEvent* AEvent)
{
    QWidget::focusInEvent(AEvent);
    m_pList->setFocus();
}

void TfmAppMsgsPanel::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton && AEvent->position().y() < 5) {
        m_fDragging = true;
        m_ptOldPos = AEvent->globalPosition().toPoint();
        m_nOldHeight = height();
        grabMouse();
        return;
    }
    QWidget::mousePressEvent(AEvent);
}

void TfmAppMsgsPanel::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (m_fDragging) {
        int nHeight = std::max(kMinHeight, m_nOldHeight + (m_ptOldPos.y() - AEvent->globalPosition().toPoint().y()));
        if (MaxHeight)
            nHeight = std::max(kMinHeight, std::min(nHeight, MaxHeight()));
        Q_EMIT HeightDragged(nHeight);
        return;
    }
    setCursor(AEvent->position().y() < 3 ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void TfmAppMsgsPanel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (m_fDragging) {
        m_fDragging = false;
        releaseMouse();
        return;
    }
    QWidget::mouseReleaseEvent(AEvent);
}
