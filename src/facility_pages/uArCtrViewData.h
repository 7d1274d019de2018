#pragma once

// The permission grid of the access-right dialog: one TArCtrData per controller of the facility (the
// permission words shown and which of their boxes are determined), sorted by display name, and the
// table of a controller row with its rows "Ever", time zones 1 to 7 and "Never", each with an entry and
// an exit box and the zone's days and hours. The box clicks, "Clear Permissions" and the status line
// are here; the dialog only forwards. Main thread only.

#include "foundation/uSet.h"
#include "ui_kit/uCachedViewData.h"
#include "ui_kit/uViewColumnTable.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TCtrInfo;
class TFacility;
struct TDbTimeZone;

// Bits of a permission word: 0 to 6 the schedule time zones 1 to 7, then "Never" and "Ever".
constexpr int kArNeverBit = 7;
constexpr int kArEverBit = 8;
constexpr uint16_t kArAllBits = 0x1FF;

enum class TArCtrDFlag : uint8_t
{
    acdfCollapsed,
    acdfSelected,
    acdfDeleted
};
using TArCtrDFlags = TSet<TArCtrDFlag, 8>;

// One word (entry or exit) of a controller in the grid.
struct TArCtrIOState
{
    uint16_t m_nPerms = 0;
    // The bits that were the same in every edited right when the dialog opened.
    uint16_t m_nUniform = kArAllBits;
    // The bits whose box is checked or unchecked rather than greyed.
    uint16_t m_nDefined = 0;
};

class TArCtrData
{
public:
    uint32_t m_nCtrId = 0;
    TCtrInfo* m_pCtrI = nullptr;
    TArCtrDFlags m_nFlags;
    std::array<TArCtrIOState, 2> m_aIO{};
    // Bit N: the row of index N is selected.
    uint16_t m_nSelTZs = 0;

    // The word as applying writes it: the determined bits that are set.
    uint16_t Word(int AIO) const { return uint16_t(m_aIO[size_t(AIO)].m_nPerms & m_aIO[size_t(AIO)].m_nDefined); }
    // c_nCheckMixed, c_nCheckSet or c_nCheckClear.
    int BoxState(int AIO, int ABit) const;
    // A click on the box of bit ABit of word AIO: greyed -> checked, checked -> unchecked, unchecked ->
    // checked (clearing the bits it excludes) when the bit was the same in all rights, else greyed.
    void ClickBox(int AIO, int ABit);
};

constexpr int kArCtrColumnCount = 5;

struct TArCtrViewItem : TViewCells<kArCtrColumnCount>
{
    // Controller rows: 1 expanded, 0 collapsed; time-zone rows -1.
    int8_t m_nExpColImg = -1;
    int m_nRow = -1;
};

class TArCtrViewData : public TCachedViewData<TArCtrViewItem, int>
{
public:
    // Column ids of the grid.
    enum : int
    {
        kColTitle = 1,
        kColIn,
        kColInParams,
        kColOut,
        kColOutParams
    };

    struct TVdRec
    {
        bool m_fCtrType = false;
        // Time-zone rows: 0 to 6 the zones 1 to 7, 7 "Never", 8 "Ever".
        int8_t m_nTzIdx = -1;
        std::array<TTreeLineKind, 2> m_aLines{};
        TArCtrData* m_pData = nullptr;
    };

    explicit TArCtrViewData(TFacility& AFacility) : m_rFacility(AFacility) {}

    int GetCount() override { return int(m_aRecs.size()); }
    void GetData(TListItem& AItem) override;
    void UpdateAllView() override;

    // The controllers of the document whose facility is the dialog's, refreshed (new ones added with
    // greyed boxes, gone ones removed) and sorted by display name; then the rows are rebuilt.
    void UpdateCtrs();
    // The texts recomputed without rebuilding the rows (the caller repaints).
    void ShortUpdate() { RefillCache(); }

    const std::vector<std::unique_ptr<TArCtrData>>& List() const { return m_oList; }
    TArCtrData* Find(uint32_t ACtrId) const { return m_oMap.value(ACtrId); }
    bool HasRow(int ARow) const { return ARow >= 0 && ARow < int(m_aRecs.size()); }
    const TVdRec& GetRec(int ARow) const { return m_aRecs[size_t(ARow)]; }
    const TArCtrViewItem& Item(int ARow) { return RetrieveItem(ARow); }

    // A click on the cell of column AColId of ARow: a box toggles (true when it did).
    bool ClickCell(int ARow, int AColId);
    // Flips a controller row's collapsed flag and rebuilds; false for other rows.
    bool ToggleCollapsed(int ARow);
    void SetAllCollapsed(bool ACollapsed);
    // Every box of every controller determined and unchecked.
    void ClearPermissions();
    // "Controllers: %d/%d; Ever: %d; On schedule: %d; Never: %d".
    QString StatusText() const;

    // The zone text of a schedule's time zone: days and hours, or "------- --:-----:--" when disabled.
    static QString ZoneText(const TDbTimeZone& AZone);

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiArCtrs; }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    void FillRowItem(int ARow, TArCtrViewItem& VItem) override;
    bool GetRowSelected(int ARow) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

private:
    QString ParamsText(const TVdRec& ARec, int AIO) const;

    TFacility& m_rFacility;
    std::vector<std::unique_ptr<TArCtrData>> m_oList;
    QHash<uint32_t, TArCtrData*> m_oMap;
    std::vector<TVdRec> m_aRecs;
};
