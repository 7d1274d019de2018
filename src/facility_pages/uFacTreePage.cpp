/*
 * Gives the facility tree pages their common answers to window actions and cell clicks. An action
 * goes to the file page first and, if not taken there, to the tree operations a derived page
 * overrides. Execute and update handle the same tree actions, so a kind added to one switch
 * belongs in the other too. The calls that change the tree run inside Guarded.
 */
#include "facility_pages/uFacTreePage.h"

#include "facility_pages/uFacilityPg.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>

namespace {

using K = TMyActionKind;

} // namespace

TFacTreePage::TFacTreePage(TfmFacilityPg& AOwner, const TTableKind& AKind) : TFacFilePage(AOwner, AKind)
{
    // Added to the file page's options, which take dropped files.
    TTableOptions nOptions = lvItems->Options();
    for (TTableOption n : {TTableOption::toTreeMode, TTableOption::toExpColBtn, TTableOption::toHasLines,
                           TTableOption::toAutoAltRowColor})
        nOptions.Include(n);
    lvItems->SetOptions(nOptions);
}

TFacTreePage::~TFacTreePage() = default;

// ---- actions ----

bool TFacTreePage::TreeActionExecute(TMyActionKind AType)
{
    if (FileActionExecute(AType))
        return true;
    switch (AType) {
    case K::maExpandAll:
    case K::maCollapseAll:
        Guarded([&] { SetAllCollapsed(AType == K::maCollapseAll); });
        return true;
    case K::maExpand:
    case K::maCollapse:
        // One call serves both kinds: maCollapse passes true, maExpand false.
        Guarded([&] { SetSelCollapsed(AType == K::maCollapse); });
        return true;
    case K::maExpandBranch:
        Guarded([&] { ExpandBranchSel(); });
        return true;
    default:
        return false;
    }
}

bool TFacTreePage::TreeActionUpdate(TMyActionKind AType, QAction* AAction)
{
    if (FileActionUpdate(AType, AAction))
        return true;
    switch (AType) {
    case K::maExpandAll:
    case K::maCollapseAll:
        AAction->setEnabled(HasTopLevelItem());
        return true;
    case K::maExpand:
    case K::maCollapse:
    case K::maExpandBranch:
        AAction->setEnabled(SelectedCount() > 0);
        return true;
    default:
        return false;
    }
}

// ---- clicks ----

bool TFacTreePage::CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers)
{
    int nRow = -1;
    int nCol = -1;
    const THitTests hit = lvItems->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    // A hit outside the rows or columns is left unhandled; the check also keeps nCol in range for
    // Column below.
    if (nRow < 0 || nRow >= ViewData().GetCount() || nCol < 0 || nCol >= lvItems->ColumnCount())
        return false;
    if (hit.Contains(THitTest::htOnButton)) {
        Editor().PreventEditingEvent(nRow);
        // Stays false unless ToggleRowCollapsed returns true, so a click on the button of a row
        // without a node is reported as not handled.
        bool fDone = false;
        Guarded([&] { fDone = ToggleRowCollapsed(nRow); });
        return fDone;
    }
    return RowCellClicked(nRow, lvItems->Column(nCol).m_nTag, AModifiers);
}
