#pragma once

// The data source of the connection page's controller table: the tree of controller groups with the
// members of each expanded group, then every controller of the document as a flat list, under the
// controller filter and the quick search, in the document's order. Cells of 37 columns are filled
// once per hinted range into a cache, only for visible columns; rows are coloured by presence, open
// tab and the device tree's selection; the selection lives in the groups, the member entries and
// the controllers. Main thread only.

#include "foundation/uGuiTypes.h"
#include "main_window/connection_page/uConnViewCommon.h"
#include "model/uDbTypesCtrGroup.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uCachedViewData.h"

#include <array>
#include <vector>

class TCtrInfo;

constexpr int kCtrViewColumnCount = 37; // ids 1 .. 37

enum class TCtrViewObjType : uint8_t
{
    vdoCtrGroup,
    vdoCtrInfo
};

struct TCtrViewRec
{
    TCtrViewObjType m_nType = TCtrViewObjType::vdoCtrInfo;
    void* m_pObj = nullptr;                // TCtrGroup or TCtrInfo, not owned
    TCtrGroup::TCGCtr* m_pCGCtr = nullptr; // the member entry of a controller row inside a group
    int8_t m_nLevel = 0;

    TCtrGroup* Group() const;
    TCtrInfo* Ctr() const;
    // The selection flag of the group, of the member entry or of the controller.
    bool Selected() const;
};

// The cells of one row by column id (index 0 unused) and the row's colours.
struct TCtrViewItem : TViewCells<kCtrViewColumnCount>
{
    std::array<bool, kCtrViewColumnCount + 1> m_aEnabled{}; // image cells drawn in colour (mode on)
    int8_t m_nCvtImg = -1;
    TColor m_nCvtTextColor = clNone;
    TColor m_nTextColor = clNone;
    TColor m_nBkColor = clNone;
    bool m_fBold = false;
    bool m_fNewVersionHighlight = false;
    bool m_fClockOutOfSync = false;
    const TCtrViewRec* m_pRec = nullptr;
};

class TCtrViewData : public TCachedRowsViewData<TCtrViewItem, TCtrColumnId, TCtrViewRec>
{
public:
    using TVdObjType = TCtrViewObjType;
    using TVdRec = TCtrViewRec;

    void GetData(TListItem& AItem) override;
    int GetSort() override;

    static bool CheckDbChange(TCustomListView* ALV, const TDbDoc::TUpdateInfo& AInfo);
    // Recomputes the colours of the cached rows; texts and images stay.
    void UpdateDraw();

    // The group a row belongs to: the first group row upward from it, none in the flat list.
    TCtrGroup* GetGroup(int AIdx) const;
    // The group one level above the row, none at level 0.
    TCtrGroup* GetParentGroup(int AIdx) const;
    TCtrGroup* GetCtrGroup(int AIdx) const;
    TCtrInfo* GetCtrInfo(int AIdx) const;

    bool CtrRowMatchesSearch(const TCtrInfo& ACtrI, const TQuickSearch& ASearch, TCtrColumnId ACol) const;

    // The controller table is the page's current table (set by the page).
    bool m_fActiveTable = false;

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiCtrs; }
    TMyColumnOptions ColumnOptions(int AColId, int) const override;
    void FillRowItem(int ARow, TViewItem& VItem) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

    void BuildRows(const TQuickSearch& ASearch) override;

private:
    void AddGroupRecs(TCtrGroupList& AGroups, int ALevel, bool AHidden, const TQuickSearch& ASearch);
    void AddRec(TVdObjType AType, void* AObj, TCtrGroup::TCGCtr* ACGCtr, int ALevel);
    void FillRowColors(const TCtrInfo& ACtrI, TViewItem& VItem) const;
    void FillGroupCells(const TCtrGroup& AGroup, TViewItem& VItem);
    void FillCtrCells(const TCtrInfo& ACtrI, TViewItem& VItem);
};
