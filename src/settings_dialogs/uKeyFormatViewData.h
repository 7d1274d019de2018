#pragma once

// The table of the key formats dialog: one row per format of a list (not owned), in list order, with
// the format's name and a long and a short sample number written in it. The rows' selection is the
// table's own. Main thread only.

#include "foundation/uKeyNum.h"
#include "ui_kit/uCachedViewData.h"

class TKeyFormat;
class TKeyFormatList;

// The cells of one row by column id and the format it shows.
struct TKeyFormatViewItem : TViewCells<4>
{
    const TKeyFormat* m_pRec = nullptr;
};

class TKeyFormatViewData : public TCachedViewData<TKeyFormatViewItem>
{
public:
    using TViewItem = TKeyFormatViewItem;
    static constexpr int kColIdx = 1;
    static constexpr int kColName = 2;
    static constexpr int kColLong = 3;
    static constexpr int kColShort = 4;

    explicit TKeyFormatViewData(const TKeyFormatList& AList);

    int GetCount() override;
    void GetData(TListItem& AItem) override;
    void UpdateAllView() override;

    // The samples: the long one as given, the short one cut to 3 bytes when longer. ARefresh refills
    // the rows.
    void SetSamples(const TKeyNum& ANum, bool ARefresh);
    const TKeyNum& LongNum() const { return m_rLongNum; }
    const TKeyNum& ShortNum() const { return m_rShortNum; }

    // A row's cell text by column id, as the table shows it (empty when the sample cannot be written).
    QString CellText(int ARow, int AColId) const;

    // The selection is the table's own: nothing in the formats follows it.
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    void RestoreSelect(TCustomListView*) override {}

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiKeyFormats; }
    void FillRowItem(int ARow, TViewItem& VItem) override;

private:
    const TKeyFormatList& m_rList;
    TKeyNum m_rLongNum;
    TKeyNum m_rShortNum;
};
