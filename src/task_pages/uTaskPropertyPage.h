#pragma once

// The contract between the task dialog and the pages of trigger and action kinds. The dialog makes a
// kind's page the first time an item of that kind is shown, through the maker registered for the kind;
// a kind without a maker shows the shared "No parameters." sheet. A page is a widget that implements
// ITaskPropertyPage; it talks to the dialog only through ITaskPropertySheet. Main thread only.

#include "foundation/uAppTypes.h"

#include <functional>
#include <variant>

class IPageHost;
class QWidget;
class TCtrInfo;
class TKeyFormat;
class TTaskAction;
class TTaskTrigger;
class ITaskPropertyPage;

// The item a page edits: a trigger or an action of the dialog's own lists.
using TTaskPropertyObj = std::variant<TTaskTrigger*, TTaskAction*>;

// Implemented by the task dialog.
class ITaskPropertySheet
{
public:
    // Pages call it with true on every change the user makes (not while they fill their controls).
    virtual void SetModified(bool AValue) = 0;
    // The key format the pages show and read key numbers in; the dialog makes it the document's key
    // view format when it closes.
    virtual TKeyFormat* GetKeyFormat() = 0;
    virtual void SetKeyFormat(TKeyFormat* AFmt) = 0;
    // Shows the page of AObj (APage is not used): a page whose check fails calls it first.
    virtual void SelectPage(ITaskPropertyPage* APage, TTaskPropertyObj AObj) = 0;
    // The controller of the first controller trigger that names one controller; null when none.
    virtual TCtrInfo* GetCtrInfo() = 0;
    // The dialog, as the parent of the dialogs a page opens.
    virtual QWidget* GetSheetForm() = 0;
    // The window's services (confirmations) for the dialogs a page opens.
    virtual IPageHost& GetPageHost() = 0;

protected:
    ~ITaskPropertySheet() = default;
};

// Implemented by every page of a trigger or action kind.
class ITaskPropertyPage
{
public:
    virtual ~ITaskPropertyPage() = default;
    // Once, when the page is made: the page keeps both.
    virtual void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) = 0;
    // ASave false fills the controls from the item; true takes what the controls show (into the item,
    // or into the page's own state where only SaveAndValidatePage writes the item).
    virtual void UpdateCtrlData(bool ASave) = 0;
    // Stores the controls into the item and checks them; on a fault it selects itself (SelectPage),
    // shows its message and returns false.
    virtual bool SaveAndValidatePage() = 0;
    // Writes what an action's page shows into ACopy, a copy of its action, which the dialog's "Test"
    // tries; the action itself is not touched. Pages with nothing to write leave the copy as it is.
    virtual void StoreShown(TTaskAction& /*ACopy*/) {}
};

// Makes the page widget of a kind (it must implement ITaskPropertyPage) with AOwner as its parent.
using TTaskPageMaker = std::function<QWidget*(QWidget* AOwner)>;
// Registers the page of a kind (an empty maker removes it).
void SetTaskTriggerPageMaker(TTaskTriggerType AType, TTaskPageMaker AMaker);
void SetTaskActionPageMaker(TTaskActionType AType, TTaskPageMaker AMaker);
// The page of a kind, or null when the kind has none (yet).
QWidget* MakeTaskPropertyPage(TTaskPropertyObj AObj, QWidget* AOwner);
