/*
 * Shows a mask of event kinds as rows with check boxes and reports what the user wants changed,
 * without changing the mask itself. Mouse clicks, Space and the menu end in OnToggleRows or
 * OnCheckAll. The owner then works out the new mask and hands it back through ShowMask, which
 * refreshes the rows.
 */
#include "ui_kit/uEvTypesList.h"

#include "foundation/uAppSettings.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uListItem.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

TEvTypesList::TEvTypesList(QWidget* AParent) : TListView(AParent)
{
    setHeaderHidden(true);
    TListColumn col;
    col.m_nTag = 1;
    col.m_fAutoSize = true;
    SetColumns({col});
    UpdateColMap();
    SetupColumnData(0, TMyColumnOptions{TMyColumnOption::mcoDrawStateImage}, TEllipsisPosition::epEndEllipsis, {});
    // Row contents are fetched from the view data on request; its update event below keeps the row
    // count in step and has the rows redrawn.
    OnData = [this](TListView*, TListItem& AItem) { m_oVD.GetData(AItem); };
    m_oVD.OnUpdateAllView = [this](TVirtualListViewData*) {
        SetItemCount(m_oVD.GetCount());
        UpdateItems();
    };
    // Mouse events of a scrolling view arrive at its viewport, so the clicks are watched there.
    viewport()->installEventFilter(this);

    pmEvents = new QMenu(this);
    miCheckAll = pmEvents->addAction(tr("Check all"), this, [this] {
        if (OnCheckAll)
            OnCheckAll(true);
    });
    miUncheckAll = pmEvents->addAction(tr("Uncheck All"), this, [this] {
        if (OnCheckAll)
            OnCheckAll(false);
    });
    pmEvents->addSeparator();
    miSelectAll = pmEvents->addAction(tr("Select All"), this, &TEvTypesList::SelectAllRows);
    // The shortcut is read once, here; without settings the menu item has none.
    if (g_pAppSettings)
        miSelectAll->setShortcut(ShortCutToKeySequence(g_pAppSettings->m_rShortcuts[TMyActionKind::maSelectAll].m_nHK));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { pmEvents->popup(viewport()->mapToGlobal(APos)); });
}

void TEvTypesList::ShowMask(uint64_t AMask)
{
    m_oVD.m_nEvMask = AMask;
    m_oVD.UpdateAllView();
}

void TEvTypesList::SelectAllRows()
{
    std::vector<int> a(size_t(m_oVD.GetCount()));
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = int(i);
    // The current row is kept, or row 0 is taken when there is none: index 3 stays 3, -1 becomes
    // 0.
    SelectRows(a, ItemIndex() < 0 ? 0 : ItemIndex());
}

void TEvTypesList::ListClick(const QPoint& APos)
{
    int nItem = -1, nOrder = -1;
    const THitTests hit = HitTest(APos.x(), APos.y(), nItem, nOrder, false);
    // A click below the rows or beside the check box toggles nothing.
    if (nItem < 0 || !hit.Contains(THitTest::htOnStateIcon) || !OnToggleRows)
        return;
    OnToggleRows({nItem});
}

void TEvTypesList::ToggleSelected()
{
    std::vector<int> a;
    // Each search starts from the last row found, -1 standing for before the first; with rows 1
    // and 4 selected the list becomes {1, 4}.
    for (int i = ListViewGetNextSelected(this, -1); i >= 0; i = ListViewGetNextSelected(this, i))
        a.push_back(i);
    if (!a.empty() && OnToggleRows)
        OnToggleRows(a);
}

bool TEvTypesList::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        if (e->button() == Qt::LeftButton)
            ListClick(e->position().toPoint());
    }
    // The release is passed on even after a toggle, so the list's usual mouse handling still runs.
    return TListView::eventFilter(AWatched, AEvent);
}

void TEvTypesList::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Space && AEvent->modifiers() == Qt::NoModifier) {
        ToggleSelected();
        // The base class does not get Space, so it cannot act on the key a second time.
        return;
    }
    // Handles the platform's own Select All key, whatever shortcut the menu item was given.
    if (AEvent->matches(QKeySequence::SelectAll)) {
        SelectAllRows();
        return;
    }
    TListView::keyPressEvent(AEvent);
}
