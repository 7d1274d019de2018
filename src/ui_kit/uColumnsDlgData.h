#pragma once

// The logic of the columns dialog without its widgets: the column states being edited, the
// defaults they reset to, the view data of the dialog's table and the values its property controls
// show for the selected columns. Entry i of the states is the column with tag i + 1; a row of the
// table is the entry of the same index. Main thread only.

#include "foundation/uGuiTypes.h"
#include "foundation/uListColumns.h"
#include "ui_kit/uTableViewData.h"

#include <functional>
#include <vector>

class TColumnsDlgData;

// The columns of the dialog's table (tags 1 to 8, native indexes 0 to 7).
enum TColumnsDlgColumn : int
{
    cdcVisible = 1,
    cdcNumber,
    cdcName,
    cdcAlignment,
    cdcWidth,
    cdcMinimum,
    cdcMaximum,
    cdcAutoSize
};
constexpr int ColumnsDlgColumnCount = 8;

// One row as the table shows it.
struct TColumnsViewItem
{
    int8_t m_nVisibleImg = c_nCheckClear;
    int8_t m_nAutoSizeImg = c_nCheckClear;
    QString m_sIdx;
    QString m_sWidth;
    QString m_sMinWidth;
    QString m_sMaxWidth;
    const TLvColState* m_pRec = nullptr;
};

class TColumnsViewData : public TTableViewData
{
public:
    explicit TColumnsViewData(TColumnsDlgData* AOwner) : FOwner(AOwner) {}

    int GetCount() override;
    void GetData(TListItem& AItem) override;
    // Keeps the rows AStartIndex to AEndIndex built unless they are built already.
    void DataHint(int AStartIndex, int AEndIndex) override;
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void UpdateAllView() override;
    // ASave false: the dialog's columns (made when the list has other ones), their state-image
    // options, the list emptied and reloaded. Saving stores nothing.
    void UpdateColumnState(TCustomListView* ALV, bool ASave) override;

    // The first and the number of the rows kept built.
    int CacheStart() const { return m_nCacheStart; }
    int CacheCount() const { return int(m_aCache.size()); }

protected:
    bool GetRowSelected(int ARow) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

private:
    void UpdateCache();
    void GetInfo(int AIdx, TColumnsViewItem& VInfo) const;
    const TColumnsViewItem& RetrieveItem(int AIdx);

    TColumnsDlgData* FOwner;
    std::vector<TColumnsViewItem> m_aCache;
    int m_nCacheStart = 0;
    TColumnsViewItem m_rTempViewItem;
};

// The dialog's table columns as a list view takes them.
TListColumns ColumnsDlgListColumns();
// "Left", "Right" or "Center".
QString AlignmentText(TAlignment AAlign);

// What the property controls show for the selected entries.
struct TColumnsPropView
{
    enum TCheck : uint8_t
    {
        chClear,
        chSet,
        chGrey
    };

    bool fSelected = false;    // some entry is selected; every control is enabled only then
    QString sName;             // the one selected name, "*" for several
    bool fAlignSame = false;   // "Alignment:" ticked, cbAlign enabled
    int nAlign = -1;           // cbAlign's index, -1 none
    TCheck nVisible = chClear;
    TCheck nAutoSize = chClear;
    bool fWidthSame = false;   // "Current:" ticked, its spin edit enabled
    bool fMinSame = false;
    bool fMaxSame = false;
    int nWidth = 0;
    int nMinWidth = 0;
    int nMaxWidth = 0;
    int nSpinMin = 0;          // the spin edits' minimum: 10 with a selection, else 0

    bool operator==(const TColumnsPropView&) const = default;
};

class TColumnsDlgData
{
public:
    using TApplyEvent = std::function<void(TColumnsDlgData& Sender)>;

    TColumnsDlgData();
    TColumnsDlgData(const TColumnsDlgData&) = delete;
    TColumnsDlgData& operator=(const TColumnsDlgData&) = delete;

    // The table's default states and a copy of its current ones (their selected flags are cleared).
    void SetDefault(const TMyTableSettings& ADefault) { m_rDefault = ADefault; }
    void SetColumns(const std::vector<TLvColState>& ACols);
    const std::vector<TLvColState>& Columns() const { return m_aCols; }
    // The states as the table's settings take them: without the dialog's selection.
    TMyTableSettings Settings() const;
    TColumnsViewData& ViewData() { return m_oViewData; }

    bool Modified() const { return m_fModified; }
    void SetModified(bool Value);

    // The properties of the selected entries.
    TColumnsPropView PropView() const;

    // Every selected entry takes the value; true when one changed (then the table reloads and the
    // states count as modified).
    bool SetSelectedAlign(TAlignment AAlign);
    bool SetSelectedVisible(bool AVisible);
    bool SetSelectedAutoSize(bool AAutoSize);
    bool SetSelectedWidth(int AWidth);
    bool SetSelectedMinWidth(int AMinWidth);
    bool SetSelectedMaxWidth(int AMaxWidth);
    // A click on a row's "Visible" or "Auto size" cell: that entry only, selected or not.
    void ToggleVisible(int ARow);
    void ToggleAutoSize(int ARow);
    // The selected entries, or all of them, take alignment, widths and flags of the defaults.
    bool ResetSelected();
    bool ResetAll();
    // Hands the states to OnApply and clears the modified state.
    void Apply();

    TApplyEvent OnApply;
    // The modified state changed ("Apply" follows it).
    std::function<void(bool AModified)> OnModifiedChange;
    // The property controls should be refreshed (when the application is next idle).
    std::function<void()> OnPropViewRequest;

private:
    friend class TColumnsViewData; // keeps the selected flags

    template <class F> bool ChangeSelected(F AChange);
    bool SetSelectedFlag(TLvColFlag AFlag, bool AValue);
    void ToggleFlag(int ARow, TLvColFlag AFlag);
    bool Reset(bool AOnlySelected);
    void Changed();

    std::vector<TLvColState> m_aCols;
    TMyTableSettings m_rDefault;
    bool m_fModified = false;
    TColumnsViewData m_oViewData;
};
