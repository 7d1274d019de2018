#pragma once

// What the tree table sub-pages of a facility tab (access rights, areas, departments) share beyond the
// table page: the tree table (levels, connectors, buttons), a click on a row's button that collapses
// or expands its node, a double click that edits the row, the window's expand and collapse actions,
// and the table files of TFacFilePage. A page supplies its tree's operations and its files' readers and
// writers. Main thread only.

#include "facility_pages/uFacFilePage.h"

class TFacTreePage : public TFacFilePage
{
    Q_OBJECT
public:
    TFacTreePage(TfmFacilityPg& AOwner, const TTableKind& AKind);
    ~TFacTreePage() override;

    // A click on a row's button flips its node; elsewhere RowCellClicked decides.
    bool CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers) override;

protected:
    // The tree's operations.
    virtual bool HasTopLevelItem() const = 0;
    virtual void SetAllCollapsed(bool ACollapsed) = 0;
    virtual void SetSelCollapsed(bool ACollapsed) = 0;
    virtual void ExpandBranchSel() = 0;
    // Flips the collapsed state of the row's node; false without one.
    virtual bool ToggleRowCollapsed(int ARow) = 0;
    // A click on a cell (not on a button) of row ARow in the column of tag ATag; true when it acted.
    virtual bool RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers) = 0;

    // The window's actions the tree pages answer alike (expand, collapse, import, export); true when
    // handled.
    bool TreeActionExecute(TMyActionKind AType);
    bool TreeActionUpdate(TMyActionKind AType, QAction* AAction);
};
