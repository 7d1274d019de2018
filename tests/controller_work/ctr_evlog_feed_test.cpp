// The feed of a controller's new events into its event log, against real log files read back: the
// ranges it appends and uploads, the first fill of the whole ring from the fetch pointer, the ring's
// end, a closed log file that keeps the position, and a ring or pointers it cannot use.

#include "controller_work/uCtrEvLogFeed.h"

#include "model/CtrEvLogTestUtil.h"
#include "support/EvLogPositions.h"

#include "devices/uDevDispatcher.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(CtrEvLogFeedRanges, TheAppendRunsFromThePositionToTheFetchPointer)
{
    struct TCase
    {
        int32_t nPos, nRead, nLen;
        int32_t nFrom, nCount, nNewPos;
    };
    const TCase aCases[] = {
        {10, 14, 100, 10, 4, 14},   // the events since the position
        {98, 3, 100, 98, 5, 3},     // across the ring's end
        {14, 14, 100, 14, 0, 14},   // nothing new
        {-1, 40, 100, 40, 100, 40}, // no position yet: the whole ring once, from the fetch pointer
        {-1, 5, 0, 0, 0, 5},        // no slots yet: nothing, and no division by zero
        {7, 5, 0, 0, 0, 5},
        {150, 5, 100, 0, 0, 5}, // a stored position outside the ring restarts at the fetch pointer
        {-7, 5, 100, 0, 0, 5},
        {10, 120, 100, 0, 0, 120}, // a fetch pointer outside the ring appends nothing
    };
    for (const TCase& c : aCases) {
        const TEvLogAppendRange r = EvLogAppendRange(c.nPos, c.nRead, c.nLen);
        EXPECT_EQ(r.nCount, c.nCount) << c.nPos << " " << c.nRead << " " << c.nLen;
        if (c.nCount > 0) {
            EXPECT_EQ(r.nFrom, c.nFrom) << c.nPos << " " << c.nRead;
        }
        EXPECT_EQ(r.nNewPos, c.nNewPos) << c.nPos << " " << c.nRead;
    }
}

TEST(CtrEvLogFeedRanges, TheUploadReadsFromThePositionToTheWritePointer)
{
    struct TCase
    {
        int32_t nPos, nWrite, nLen;
        int32_t nCount; // -1: nothing to read
    };
    const TCase aCases[] = {
        {10, 14, 100, 4},  {98, 3, 100, 5}, {14, 14, 100, 0}, // equal: zero events asked for
        {-1, 14, 100, -1},                                    // no log position
        {10, -1, 100, -1}, {10, 14, 0, -1}, {100, 3, 100, -1}, {3, 100, 100, -1},
    };
    for (const TCase& c : aCases) {
        const std::optional<int32_t> n = EvLogUploadCount(c.nPos, c.nWrite, c.nLen);
        EXPECT_EQ(n.value_or(-1), c.nCount) << c.nPos << " " << c.nWrite << " " << c.nLen;
    }
}

class CtrEvLogFeed : public CtrEvLogFixture
{
protected:
    const TDateTime kFirstDate = EncodeDateTime(2024, 5, 1, 8, 0, 0, 0);

    // A controller with its own log folder and the live object's ring of ARingLen events, event i
    // dated i minutes after 8:00 and keyed i, so that a logged line tells which slot it came from.
    TCtrInfo& MakeLoggingCtr(int32_t ARingLen)
    {
        TCtrInfo& c = NewCtr({}, 4);
        c.SetEvLogParams(true, true, QStringLiteral("log"), 0, TEvLogSplitMode::elsNone, nullptr, -1);
        c.InitCurrentEventLog();
        for (int32_t i = 0; i < ARingLen; ++i)
            m_oCtr.m_aEvents.push_back(
                MakeEvent(TCtrEventType::ceKeyOpen, kFirstDate + double(i) / (24 * 60), 0x100000u + uint64_t(i)));
        return c;
    }
    QString LogFile() const { return DocDir() + QStringLiteral("/log/ZOZI.csv"); }
    // The ring positions of the logged lines, in the file's order; each line's date must be the one of
    // its slot.
    std::vector<int32_t> LoggedPositions() const
    {
        std::vector<int32_t> a;
        for (const TEvLogRec& r : LoggedEvents(LogFile())) {
            EXPECT_EQ(std::lround((r.m_dtDate - kFirstDate) * 24 * 60), r.m_nEvPos);
            a.push_back(r.m_nEvPos);
        }
        return a;
    }
    void Feed(TCtrInfo& ACtrI, int16_t AFetch)
    {
        m_oCtr.m_nEvReadIdx = AFetch;
        AppendNewEvents(TCtrLink(&m_oH), ACtrI);
    }

    TDispCvt m_oCvt;
    TDispCtr m_oCtr{&m_oCvt};
    TCtrHandle m_oH{&m_oCvt, &m_oCtr, {}, {}};
};

TEST_F(CtrEvLogFeed, TheFirstFillLogsTheWholeRingFromTheFetchPointerThenOnlyWhatIsNew)
{
    TCtrInfo& c = MakeLoggingCtr(8);
    ASSERT_EQ(c.m_nEvLogIdx, -1);
    Feed(c, 5);
    EXPECT_EQ(LoggedPositions(), (std::vector<int32_t>{5, 6, 7, 0, 1, 2, 3, 4}));
    EXPECT_EQ(c.m_nEvLogIdx, 5);
    Feed(c, 5);
    EXPECT_EQ(LoggedPositions().size(), 8u) << "the fetch pointer at the position: nothing";
    // Across the ring's end.
    Feed(c, 7);
    Feed(c, 2);
    EXPECT_EQ(LoggedPositions(), (std::vector<int32_t>{5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(c.m_nEvLogIdx, 2);
}

TEST_F(CtrEvLogFeed, AClosedLogFileKeepsThePositionUntilItIsOpenAgain)
{
    TCtrInfo& c = MakeLoggingCtr(8);
    c.SetEvLogIdx(1);
    c.CloseCurrEvLog();
    Feed(c, 3);
    EXPECT_EQ(c.m_nEvLogIdx, 1);
    TCtrHandle* pNoHandle = nullptr;
    EXPECT_TRUE(CheckEventLogNew(pNoHandle, c)) << "nothing to do without a handle";
    c.OpenCurrEvLog();
    c.SetEvLogIdx(1);
    Feed(c, 4);
    EXPECT_EQ(LoggedPositions(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(c.m_nEvLogIdx, 4);
}

TEST_F(CtrEvLogFeed, NothingIsLoggedWithoutTheOptionAFetchPointerOrARing)
{
    TCtrInfo& c = MakeLoggingCtr(8);
    c.SetEvLogIdx(1);
    Feed(c, -1);
    EXPECT_EQ(c.m_nEvLogIdx, 1) << "no fetch pointer";
    c.EnableEventLog(false);
    Feed(c, 3);
    EXPECT_EQ(c.m_nEvLogIdx, 1) << "the option off";
    c.EnableEventLog(true);
    // A position outside the ring, then no ring at all: nothing, and the log restarts at the pointer.
    c.SetEvLogIdx(40);
    Feed(c, 3);
    EXPECT_EQ(c.m_nEvLogIdx, 3);
    m_oCtr.m_aEvents.clear();
    Feed(c, 6);
    EXPECT_EQ(c.m_nEvLogIdx, 6);
    EXPECT_TRUE(LoggedPositions().empty());
}

TEST(CtrEvLogFeedCopy, ACopyFollowsTheRingAcrossItsEnd)
{
    std::vector<TCtrEvent> aRing(5);
    for (size_t i = 0; i < aRing.size(); ++i)
        aRing[i].m_nKeyIdx = int16_t(i);
    auto fnIdxs = [](const std::vector<TCtrEvent>& A) {
        std::vector<int> a;
        for (const TCtrEvent& e : A)
            a.push_back(e.m_nKeyIdx);
        return a;
    };
    EXPECT_EQ(fnIdxs(CopyRingEvents(aRing, 3, 4)), (std::vector<int>{3, 4, 0, 1}));
    EXPECT_EQ(fnIdxs(CopyRingEvents(aRing, 1, 5)), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(fnIdxs(CopyRingEvents(aRing, 0, 2)), (std::vector<int>{0, 1}));
    EXPECT_TRUE(CopyRingEvents(aRing, 2, 0).empty());
    EXPECT_TRUE(CopyRingEvents({}, 0, 3).empty());
}

} // namespace
