#pragma once

// What passes between the page of a facility tab and its six sub-pages: the sub-page interface
// IFacilityTab, the items the page jumps to, and the record it keeps per sub-page. Main thread only.

#include "foundation/uGuiTypes.h"
#include "model/uDbTypesFacFlags.h"

#include <QString>

#include <array>
#include <variant>

class QAction;
class QMenu;
class QWidget;
class ICardTaker;
class TAccessRight;
class TArea;
class TDepartment;
class TEmployee;
class TFacKey;
enum class TAppVarKind : uint8_t;
struct TAppVarValue;

// The sub-pages by page number.
enum class TFacPageN : int8_t
{
    fpNone = -1,
    fpInfo,
    fpDepartments,
    fpEmployees,
    fpKeys,
    fpAreas,
    fpAccessRights
};
constexpr int kFacPageCount = 6;

// The page-list text of a sub-page (read anew each time, so a language change shows).
QString FacPageName(int APage);

// Every facility sub-page: the facility page creates it on first selection, calls Init once it is
// placed, and then drives it through these operations.
class IFacilityTab
{
public:
    virtual void Init() = 0;
    // The tab closes; with ASave pending edits are stored (and table column states).
    virtual void OnTabClose(bool ASave, bool AAuto) = 0;
    // The settings changed: the raised flags are in the settings' update information.
    virtual void OnAppSettingsChange() = 0;
    virtual void OnDbChange() = 0;
    // The facility closed an update with these flags.
    virtual void FacUpdate(TFacUFlags AUpdates) = 0;
    // A window action run on the page; true when handled.
    virtual bool MyActionExecute(TMyActionKind AType) = 0;
    // Sets the action's enabled (and checked) state; false lets the window disable it.
    virtual bool MyActionUpdate(TMyActionKind AType, QAction* AAction) = 0;
    // Fills the drop-down menu of a tool (import, export); true when filled.
    virtual bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) = 0;
    // Binds the window's quick-search panel to the page's table.
    virtual void UpdateMainToolBar() = 0;
    // Shows the page's counts in the status bar.
    virtual void UpdateMainStatusBar() = 0;
    // An application variable's value for the page's current item; false when it has none.
    virtual bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) = 0;

protected:
    ~IFacilityTab() = default;
};

// An item of the facility that a jump selects.
using TFacItemRef = std::variant<TDepartment*, TEmployee*, TFacKey*, TArea*, TAccessRight*>;

// A sub-page whose table lists one kind of item: it selects the item's row alone, focused and scrolled
// to the middle of the list (ListViewSelectAndCenter). The tree pages find the row once the facility
// page has expanded the item's parents.
class IFacItemPage
{
public:
    // False when the table has no row for the item (a quick-search filter may hide it).
    virtual bool SelectItemRow(const TFacItemRef& AItem) = 0;

protected:
    ~IFacItemPage() = default;
};

// One sub-page as the facility page keeps it: the frame (owned by the facility page), and the
// interfaces the frame offers (null when it does not: an empty frame offers none).
struct TFacTabData
{
    QWidget* m_pPage = nullptr;
    IFacilityTab* m_iTab = nullptr;
    ICardTaker* m_iCards = nullptr;
    IFacItemPage* m_iItems = nullptr;
};

using TFacTabs = std::array<TFacTabData, kFacPageCount>;
