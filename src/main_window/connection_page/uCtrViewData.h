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
#include "ui_kit/uTableViewData.h"

#include <array>
#include <vector>

class TCtrInfo;

class TCtrViewData : public TTableViewData
{
public:
    static constexpr int kColumnCount = 37; // ids 1 .. 37

    enum class TVdObjType : uint8_t
    {
        vdoCtrGroup,
        vdoCtrInfo
    };

    struct TVdRec
    {
        TVdObjType m_nType = TVdObjType::vdoCtrInfo;
        void* m_pObj = nullptr;                // TCtrGroup or TCtrInfo, not owned
        TCtrGroup::TCGCtr* m_pCGCtr = nullptr; // the member entry of a controller row inside a group
        int8_t m_nLevel = 0;

        TCtrGroup* Group() const;
        TCtrInfo* Ctr() const;
    };

    // The cells of one row by column id (index 0 unused) and the row's colours.
    struct TViewItem
    {
        std::array<QString, kColumnCount + 1> m_aText;
        std::array<int8_t, kColumnCount + 1> m_aImg{};   // small images, -1 none
        std::array<int8_t, kColumnCount + 1> m_aState{}; // state images (check boxes), -1 none
        std::array<bool, kColumnCount + 1> m_aEnabled{}; // image cells drawn in colour (mode on)
        int8_t m_nIconImg = -1;
        int8_t m_nCvtImg = -1;
        TColor m_nCvtTextColor = clNone;
        TColor m_nTextColor = clNone;
        TColor m_nBkColor = clNone;
        bool m_fBold = false;
        bool m_fNewVersionHighlight = false;
        bool m_fClockOutOfSync = false;
        const TVdRec* m_pRec = nullptr;
    };

    int GetCount() override { return int(m_oRecs.size()); }
    void GetData(TListItem& AItem) override;
    void DataHint(int AStartIndex, int AEndIndex) override;
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void UpdateAllView() override;
    int GetSort() override;
    void UpdateColumnState(TCustomListView* ALV, bool ASave) override;

    static bool CheckDbChange(TCustomListView* ALV, const TDbDoc::TUpdateInfo& AInfo);
    // Recomputes the colours of the cached rows; texts and images stay.
    void UpdateDraw();

    const TViewItem& RetrieveItem(int AIdx);
    const TVdRec& GetRec(int AIdx) const { return m_oRecs[size_t(AIdx)]; }
    // The group a row belongs to: the first group row upward from it, none in the flat list.
    TCtrGroup* GetGroup(int AIdx) const;
    // The group one level above the row, none at level 0.
    TCtrGroup* GetParentGroup(int AIdx) const;
    TCtrGroup* GetCtrGroup(int AIdx) const;
    TCtrInfo* GetCtrInfo(int AIdx) const;

    const QString& SearchText() const { return m_sSearchText; }
    void SetSearchText(const QString& Value);
    TCtrColumnId SearchColId() const { return m_nSearchColId; }
    void SetSearchColId(TCtrColumnId Value);
    uint64_t VisibleColumns() const { return m_oLayout.m_nVisCols; }

    bool CtrRowMatchesSearch(const TCtrInfo& ACtrI, const TQuickSearch& ASearch, TCtrColumnId ACol) const;

    // The controller table is the page's current table (set by the page).
    bool m_fActiveTable = false;

protected:
    bool GetRowSelected(int ARow) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

private:
    void BuildRows(const TQuickSearch& ASearch);
    void AddGroupRecs(TCtrGroupList& AGroups, int ALevel, bool AHidden, const TQuickSearch& ASearch);
    void AddRec(TVdObjType AType, void* AObj, TCtrGroup::TCGCtr* ACGCtr, int ALevel);
    void RefillCache();
    void FillRowItem(int ARow, TViewItem& VItem);
    void FillRowColors(const TCtrInfo& ACtrI, TViewItem& VItem) const;
    void FillCtrCells(const TCtrInfo& ACtrI, TViewItem& VItem);
    bool Visible(int AColId) const { return m_oLayout.m_nVisCols & (uint64_t(1) << (AColId - 1)); }

    std::vector<TVdRec> m_oRecs;
    TConnRowCache<TViewItem> m_oCache;
    TViewItem m_rTempViewItem;
    QString m_sSearchText;
    TCtrColumnId m_nSearchColId = TCtrColumnId::cciUndef;
    TConnColumnLayout m_oLayout;
};

