#pragma once

// The data source of the connection page's device tree: the document's converters, their ports
// and the controllers on each port flattened into rows under the device filter and the quick
// search, in the document's order (the document keeps its lists sorted). Cells of the rows the
// list asks for are filled once into a cache, only for visible columns; the selection lives in
// the device-selected flags of the model objects. Main thread only.

#include "foundation/uGuiTypes.h"
#include "foundation/uSet.h"
#include "main_window/connection_page/uConnViewCommon.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uCachedViewData.h"

#include <array>
#include <vector>

class TCtrInfo;
class TCvtInfo;
class TCvtPortInfo;

enum class TDvdItemType : uint8_t
{
    DvdItemUndef,
    DvdItemCvt,
    DvdItemPort,
    DvdItemCtr
};
using TDvdItemTypes = TSet<TDvdItemType, 8>;

constexpr int kDevViewColumnCount = 23; // ids 1 .. 23

struct TDevViewRec
{
    TDvdItemType m_nType = TDvdItemType::DvdItemUndef;
    void* m_pInfo = nullptr; // TCvtInfo, TCvtPortInfo or TCtrInfo, not owned
    int m_nInfoIdx = 0;      // index in the owner's list
    int8_t m_nLevel = 0;
    uint16_t m_nTreeLines = 0; // TTreeLineKind per level position, 3 bits each from bit 0
    int m_nSubItems = 0;       // visible children, counted also under a collapsed parent
    bool m_fNewVersionHighlight = false;

    TCvtInfo* Cvt() const;
    TCvtPortInfo* Port() const;
    TCtrInfo* Ctr() const;
    // The device-selected flag of the row's object.
    bool Selected() const;
    TTreeLineKind TreeLine(int APos) const { return TTreeLineKind((m_nTreeLines >> (3 * APos)) & 7); }
    void SetTreeLine(int APos, TTreeLineKind AKind);
};

// The cells of one row by column id (index 0 unused).
struct TDevViewItem : TViewCells<kDevViewColumnCount>
{
    int8_t m_nExpColImg = -1;
    const TDevViewRec* m_pRec = nullptr;
};

class TDevViewData : public TCachedRowsViewData<TDevViewItem, TDevColumnId, TDevViewRec>
{
public:
    using TDvdRec = TDevViewRec;

    void GetData(TListItem& AItem) override;
    int GetSort() override;

    // Whether a document change needs the rows rebuilt (otherwise no column of ALV shows it).
    static bool CheckDbChange(TCustomListView* ALV, const TDbDoc::TUpdateInfo& AInfo);

    int FindCvt(const TCvtInfo* ACvtI) const;
    int FindPort(const TCvtPortInfo* APortI) const;
    // The row of APortI, or of its converter ACvtI when the port has no row; -1 without the converter.
    int FindObject(const TCvtInfo* ACvtI, const TCvtPortInfo* APortI) const;

    // Whether the row of an object passes the search in column ACol (dciUndef: any visible column).
    bool CvtMatchesSearch(const TCvtInfo& ACvtI, const TQuickSearch& ASearch, TDevColumnId ACol) const;
    bool PortMatchesSearch(const TCvtPortInfo& APortI, const TQuickSearch& ASearch, TDevColumnId ACol) const;
    bool CtrMatchesSearch(const TCtrInfo& ACtrI, const TQuickSearch& ASearch, TDevColumnId ACol) const;

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiDevices; }
    TMyColumnOptions ColumnOptions(int AColId, int) const override;
    void FillRowItem(int ARow, TViewItem& VItem) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

    void BuildRows(const TQuickSearch& ASearch) override;
    // The tree lines of every row.
    void RowsBuilt() override;

private:
    int AddRec(TDvdItemType AType, void* AInfo, int AInfoIdx, int ALevel);
    bool Visible(TDevColumnId ACol) const { return TCachedViewData::Visible(int(ACol)); }
    void FillCvtItem(const TCvtInfo& ACvtI, TViewItem& VItem, TDvdRec& ARec);
    void FillPortItem(const TCvtPortInfo& APortI, TViewItem& VItem);
    void FillCtrItem(const TCtrInfo& ACtrI, TViewItem& VItem, TDvdRec& ARec);
};
