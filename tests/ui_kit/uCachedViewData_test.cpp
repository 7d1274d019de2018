// The kit's cached view data: the row cache per hinted range and the quick-search setters.
#include "ui_kit/uCachedViewData.h"

#include <gtest/gtest.h>

namespace {

// Cover takes an inclusive range and returns true when the rows need filling; Refill then fills
// them through the callback.
TEST(ViewRowCache, CoversAHintedRangeOnceAndCutsRowsThatAreGone)
{
    TViewRowCache<int> cache;
    EXPECT_EQ(cache.Find(0), nullptr) << "nothing cached yet";
    EXPECT_FALSE(cache.Cover(5, 4)) << "an empty range changes nothing";
    ASSERT_TRUE(cache.Cover(10, 14));
    EXPECT_FALSE(cache.Cover(11, 14)) << "already covered";
    std::vector<int> aFilled;
    // The first argument is the table's row count. With 100 rows nothing of 10 to 14 is cut.
    cache.Refill(100, [&](int ARow, int& VItem) {
        aFilled.push_back(ARow);
        VItem = ARow * 2;
    });
    EXPECT_EQ(aFilled, (std::vector<int>{10, 11, 12, 13, 14}));
    ASSERT_NE(cache.Find(12), nullptr);
    EXPECT_EQ(*cache.Find(12), 24);
    EXPECT_EQ(cache.Find(9), nullptr);
    EXPECT_EQ(cache.Find(15), nullptr);
    // Only 12 rows left: rows 12 and up leave the cache.
    aFilled.clear();
    // Refill keeps the covered range from before, so 10 to 14 is filled again, now cut to 10 and
    // 11.
    cache.Refill(12, [&](int ARow, int&) { aFilled.push_back(ARow); });
    EXPECT_EQ(aFilled, (std::vector<int>{10, 11}));
    EXPECT_EQ(cache.Find(12), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Find(10), nullptr);
}

// A table of ACount rows whose cells count how often they were filled.
class TCountingViewData : public TCachedViewData<int>
{
public:
    int GetCount() override { return m_nCount; }
    void GetData(TListItem&) override {}
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void UpdateAllView() override
    {
        ++m_nUpdates;
        // Refills the range hinted last, so an update costs one fill for each cached row.
        RefillCache();
    }

    int m_nCount = 50;
    int m_nUpdates = 0;
    int m_nFills = 0;

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiAppMsg; }
    void FillRowItem(int ARow, int& VItem) override
    {
        ++m_nFills;
        // The item equals its row number, so a test can tell which row an item came from.
        VItem = ARow;
    }
};

TEST(CachedViewData, RowsAreFilledOncePerHintAndRefilledOnUpdate)
{
    TCountingViewData v;
    v.DataHint(0, 9);
    // Both ends count: rows 0 to 9 are ten fills.
    EXPECT_EQ(v.m_nFills, 10);
    EXPECT_EQ(v.RetrieveItem(3), 3);
    v.DataHint(2, 5);
    EXPECT_EQ(v.m_nFills, 10) << "the cached rows are not filled again";
    EXPECT_EQ(v.RetrieveItem(30), 30) << "a row outside the cache is filled into a temporary item";
    EXPECT_EQ(v.m_nFills, 11);
    v.UpdateAllView();
    // 11 fills so far plus the ten cached rows. Row 30 was never cached, so it is not filled
    // again.
    EXPECT_EQ(v.m_nFills, 21);
}

TEST(CachedViewData, ASearchChangeRebuildsTheRowsOnce)
{
    TCountingViewData v;
    v.SetSearchText(QStringLiteral("door"));
    v.SetSearchText(QStringLiteral("door"));
    EXPECT_EQ(v.SearchText(), QStringLiteral("door"));
    // The second call sets the text already there and must not cause another update; the same
    // holds for the column below.
    EXPECT_EQ(v.m_nUpdates, 1);
    v.SetSearchColId(3);
    v.SetSearchColId(3);
    EXPECT_EQ(v.SearchColId(), 3);
    EXPECT_EQ(v.m_nUpdates, 2);
    EXPECT_EQ(v.VisibleColumns(), 0u) << "no columns before the list builds them";
}

} // namespace
