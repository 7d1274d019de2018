#pragma once

// Sub-page 5 of a facility tab ("Access rights"): the facility's access rights as a tree table
// (TFacArViewData), added and edited through the access-right dialog, deleted and cleared, exchanged
// through the clipboard, imported and exported as tables (also by dropping files), searched, sorted,
// expanded and collapsed, their descriptions edited in place; Ctrl and a click on a right's controller
// count shows those controllers selected on the connection page. Main thread only.

#include "facility_pages/uFacArViewData.h"
#include "facility_pages/uFacTreePage.h"

#include <memory>

class TDbDoc;
class TImageList;

// Selects exactly the right's own controllers in the document (ctrisCtrSelected, every other
// controller's cleared); the number selected.
int SelectRightCtrs(TDbDoc& ADoc, const TAccessRight& ARight);

class TfmFacAccessRightsPg : public TFacTreePage, public IFacItemPage
{
    Q_OBJECT
public:
    explicit TfmFacAccessRightsPg(TfmFacilityPg& AOwner);
    ~TfmFacAccessRightsPg() override;

    // IFacilityTab
    void Init() override;
    void OnAppSettingsChange() override;
    void FacUpdate(TFacUFlags AUpdates) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;
    // IFacItemPage
    bool SelectItemRow(const TFacItemRef& AItem) override;

    TFacArViewData& ArViewData() const { return *m_oViewData; }
    TFacility& Facility() const;

    bool DoAddItem() override;
    bool DoChangeItem() override;
    bool DoDeleteItem(bool AForce) override;
    bool DoClear(bool AForce) override;
    void EditCopy() override;
    void EditCut() override;
    void EditPaste() override;

protected:
    TTableViewData& ViewData() const override;
    QString SearchText() const override;
    void SetSearchText(const QString& AText) override;
    int SearchColId() const override;
    bool SetSearchColId(int AColId) override;
    int SortValue() const override;
    void SetSortValue(int AValue) override;
    void SetSortColumn(int AColId) override;
    int SelectedCount() const override;
    void ProcessIdleFlags(uint32_t AFlags) override;

    bool HasTopLevelItem() const override;
    void SetAllCollapsed(bool ACollapsed) override;
    void SetSelCollapsed(bool ACollapsed) override;
    void ExpandBranchSel() override;
    bool ToggleRowCollapsed(int ARow) override;
    bool RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers) override;
    void RefreshRows() override;
    void ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear) override;
    void ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns) override;

private:
    enum : uint32_t
    {
        kIdleFocusRow = 1,
        kIdleShowFocusRight = 2
    };
    void CreateMenu();
    void ViewUpdateAllView();
    void CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo);
    int EditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType) const;
    void EditUpdate(bool ASave);

    std::unique_ptr<TFacArViewData> m_oViewData;
    std::unique_ptr<TImageList> m_oImages;
    // The database id of the right whose row had the focus when the selection last changed; 0 none.
    int64_t m_nFocusArId = 0;
};
