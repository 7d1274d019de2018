#pragma once

// The check list of controller event kinds over TEvTypesViewData, as the settings' events page and the
// photo-verification panel's filter dialog show it: one column, a check box per row, a click on a box
// or Space on the selected rows toggling their kinds, and a menu with "Check all", "Uncheck All" and
// "Select All" (Ctrl+A). The owner keeps the mask: the list reports the rows to toggle and the two
// check commands, and shows the mask it is given. Main thread only.

#include "ui_kit/uEvTypesViewData.h"
#include "ui_kit/uTableCtrl.h"

#include <functional>
#include <vector>

class QAction;
class QMenu;

class TEvTypesList : public TListView
{
    Q_OBJECT
public:
    explicit TEvTypesList(QWidget* AParent);

    // The mask shown; every row is redrawn.
    void ShowMask(uint64_t AMask);
    uint64_t ShownMask() const { return m_oVD.m_nEvMask; }
    void SelectAllRows();

    // The rows whose kinds the user toggled (a box clicked, or Space on the selection).
    std::function<void(const std::vector<int>& ARows)> OnToggleRows;
    // "Check all" (true) or "Uncheck All" (false).
    std::function<void(bool ACheck)> OnCheckAll;

    QMenu* pmEvents = nullptr;
    QAction* miCheckAll = nullptr;
    QAction* miUncheckAll = nullptr;
    QAction* miSelectAll = nullptr;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void ListClick(const QPoint& APos);
    void ToggleSelected();

    TEvTypesViewData m_oVD;
};
