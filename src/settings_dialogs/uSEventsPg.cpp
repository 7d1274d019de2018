#include "settings_dialogs/uSEventsPg.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uListItem.h"
#include "ui_kit/uTableCtrl.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

TfmSEventsPg::TfmSEventsPg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    chkEventFilter = new QCheckBox(tr("General event filter"), this);
    chkEventFilter->setObjectName(QStringLiteral("chkEventFilter"));
    lvEvents = new TListView(this);
    lvEvents->setObjectName(QStringLiteral("lvEvents"));
    lvEvents->setHeaderHidden(true);
    TListColumn col;
    col.m_nTag = 1;
    col.m_fAutoSize = true;
    lvEvents->SetColumns({col});
    lvEvents->UpdateColMap();
    lvEvents->SetupColumnData(0, TMyColumnOptions{TMyColumnOption::mcoDrawStateImage}, TEllipsisPosition::epEndEllipsis,
                              {});
    lvEvents->OnData = [this](TListView*, TListItem& AItem) { m_oVD.GetData(AItem); };
    m_oVD.OnUpdateAllView = [this](TVirtualListViewData*) {
        lvEvents->SetItemCount(m_oVD.GetCount());
        lvEvents->UpdateItems();
    };
    lvEvents->viewport()->installEventFilter(this);
    lvEvents->installEventFilter(this);

    pmEvents = new QMenu(this);
    miCheckAll = pmEvents->addAction(tr("Check all"));
    miUncheckAll = pmEvents->addAction(tr("Uncheck All"));
    pmEvents->addSeparator();
    miSelectAll = pmEvents->addAction(tr("Select All"));
    if (g_pAppSettings)
        miSelectAll->setShortcut(ShortCutToKeySequence(g_pAppSettings->m_rShortcuts[TMyActionKind::maSelectAll].m_nHK));
    lvEvents->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvEvents, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { pmEvents->popup(lvEvents->viewport()->mapToGlobal(APos)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(chkEventFilter);
    layout->addWidget(lvEvents, 1);

    connect(chkEventFilter, &QCheckBox::toggled, this, [this](bool AChecked) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.SetFilter(AChecked);
        UpdateCtrlState();
    });
    connect(miCheckAll, &QAction::triggered, this, [this] {
        m_oData.CheckAll();
        ShowMask();
    });
    connect(miUncheckAll, &QAction::triggered, this, [this] {
        m_oData.UncheckAll();
        ShowMask();
    });
    connect(miSelectAll, &QAction::triggered, this, [this] {
        std::vector<int> a(size_t(m_oVD.GetCount()));
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = int(i);
        lvEvents->SelectRows(a, lvEvents->ItemIndex() < 0 ? 0 : lvEvents->ItemIndex());
    });
}

void TfmSEventsPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        Dlg().WorkSet().m_fCtrEventFilter = chkEventFilter->isChecked();
        return;
    }
    TLockCtrlEvents lock;
    chkEventFilter->setChecked(m_oData.Filter());
    ShowMask();
    UpdateCtrlState();
}

void TfmSEventsPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}

void TfmSEventsPg::ShowMask()
{
    m_oVD.m_nEvMask = m_oData.Mask();
    m_oVD.UpdateAllView();
}

void TfmSEventsPg::UpdateCtrlState()
{
    lvEvents->setEnabled(m_oData.ListEnabled());
}

void TfmSEventsPg::ListClick(const QPoint& APos)
{
    int nItem = -1, nOrder = -1;
    const THitTests hit = lvEvents->HitTest(APos.x(), APos.y(), nItem, nOrder, false);
    if (nItem < 0 || !hit.Contains(THitTest::htOnStateIcon))
        return;
    m_oData.ToggleRow(nItem);
    m_oVD.m_nEvMask = m_oData.Mask();
    lvEvents->UpdateItems(nItem, nItem);
}

void TfmSEventsPg::ToggleSelected()
{
    std::vector<int> a;
    for (int i = ListViewGetNextSelected(lvEvents, -1); i >= 0; i = ListViewGetNextSelected(lvEvents, i))
        a.push_back(i);
    if (a.empty())
        return;
    m_oData.ToggleRows(a);
    ShowMask();
}

bool TfmSEventsPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lvEvents->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        if (e->button() == Qt::LeftButton)
            ListClick(e->position().toPoint());
    } else if (AWatched == lvEvents && AEvent->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(AEvent);
        if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier) {
            ToggleSelected();
            return true;
        }
    }
    return TSettingsPage::eventFilter(AWatched, AEvent);
}
