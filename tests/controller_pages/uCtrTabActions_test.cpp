// The controller tab's own actions as rules: enabled by the tab's commands and the controller's
// features, checked by the record's states and mode; photo verification stays disabled until the event
// monitor page exists.

#include "controller_pages/uCtrPages.h"
#include "controller_pages/uCtrTabActions.h"

#include "support/CtrTestUtil.h"

#include <gtest/gtest.h>

namespace {

using A = TMyActionKind;
using F = TCtrFlag;
using S = TCtrIStateFlag;

class CtrTabActions : public CtrDocFixture
{
};

// Each row pairs an action with a controller's features and with whether the tab can send
// commands. Most actions need both; a few need only one or neither.
TEST_F(CtrTabActions, EnabledAndCheckedByCommandsFeaturesAndStates)
{
    struct Case
    {
        A nKind;
        TCtrFlags nFlags;
        bool fCanCmd;
        bool fEnabled;
    };
    // Rows for the same action differ in one condition, which shows what it depends on:
    // maCtrEvacuationOn needs ctrfOldEmergOpen, maEvacuationMode needs ctrfExtAsk and the ability
    // to command, and maRefreshHandbook stays enabled without that ability.
    const Case aCases[] = {
        {A::maOpenToEnter, {}, true, true},
        {A::maOpenToExit, {}, false, false},
        {A::maCtrEvacuationOn, {}, true, false},
        {A::maCtrEvacuationOn, {F::ctrfOldEmergOpen}, true, true},
        {A::maEvacuationMode, {F::ctrfExtAsk}, true, true},
        {A::maEvacuationMode, {F::ctrfExtAsk}, false, false},
        {A::maCtrSecurityOn, {F::ctrfOldEmergOpen}, true, false},
        {A::maCtrSecurityMode, {F::ctrfExtAsk}, true, true},
        {A::maCtrAlarmOff, {F::ctrfExtAsk}, true, true},
        {A::maCtrModeFree, {}, true, false},
        {A::maCtrModeFree, {F::ctrfModes}, true, true},
        {A::maCtrModeWait, {F::ctrfModes}, false, false},
        {A::maCtrPowerOn, {F::ctrfElectro}, true, false}, // no power control configured
        {A::maLockDoor, {}, true, true},
        {A::maUnlockDoor, {}, false, false},
        {A::maLockDoorMode, {}, true, true},
        {A::maLockDoorMode, {}, false, false},
        {A::maCtrSyncClock, {}, true, true},
        {A::maCtrSyncClock, {}, false, false},
        {A::maRefreshHandbook, {}, false, true},
        {A::maPhotoVerif, {}, false, true}, // always: the window follows the monitor without a handle too
    };
    int nCtr = 0;
    for (const Case& c : aCases) {
        SCOPED_TRACE(int(c.nKind));
        TCtrInfo& r = NewCtr(c.nFlags);
        // The growing offset (1, 2, 3 and so on) keeps the ids apart when the records start from
        // the same one.
        r.m_nId += uint32_t(++nCtr);
        EXPECT_TRUE(IsCtrTabAction(c.nKind));
        EXPECT_EQ(CtrTabActionState(c.nKind, r, c.fCanCmd).fEnabled, c.fEnabled);
    }
    EXPECT_FALSE(IsCtrTabAction(A::maCtrRead)) << "the sub-pages' own";
}

TEST_F(CtrTabActions, ToggleStatesFollowTheRecord)
{
    TCtrInfo& r = NewCtr({F::ctrfExtAsk, F::ctrfModes, F::ctrfElectro});
    // The feature flag alone leaves power control disabled, as the maCtrPowerOn row above shows; a
    // nonzero m_nEcFlags stands for a configured one.
    r.m_nEcFlags = 1;
    EXPECT_TRUE(CtrTabActionState(A::maCtrPowerMode, r, true).fEnabled);
    EXPECT_FALSE(CtrTabActionState(A::maCtrPowerMode, r, true).fChecked);
    r.SetEcState(true, 1);
    EXPECT_TRUE(CtrTabActionState(A::maCtrPowerMode, r, true).fChecked);
    // Security and alarm are separate states: switching one on must not check the other's action.
    r.SetSecurityMode(true, true);
    EXPECT_TRUE(CtrTabActionState(A::maCtrSecurityMode, r, true).fChecked);
    EXPECT_FALSE(CtrTabActionState(A::maCtrAlarmMode, r, true).fChecked);
    // The record's fire mode is what checks the evacuation action.
    r.SetFireMode(true, true);
    EXPECT_TRUE(CtrTabActionState(A::maEvacuationMode, r, true).fChecked);
    r.SetCtrMode(TCtrMode::cmBlock);
    EXPECT_TRUE(CtrTabActionState(A::maCtrModeBlock, r, true).fChecked);
    // The mode actions exclude each other, as the record holds a single mode.
    EXPECT_FALSE(CtrTabActionState(A::maCtrModeNormal, r, true).fChecked);
}

// The page list's marks: a page's bit is set while its data is in step with the controller.
TEST_F(CtrTabActions, DocSyncMarksThePagesOutOfStep)
{
    TCtrInfo& r = NewCtr({F::ctrfElectro});
    const uint32_t nLock = 1u << 2, nSchedule = 1u << 3, nKeys = 1u << 4, nElectro = 1u << 8;
    // 255 less 4, 8 and 16 is 227. Bit 8 is missing as well, because this controller has a power
    // control page that is not yet in step.
    EXPECT_EQ(TCtrPages::DocSync(r), 255u & ~(nLock | nSchedule | nKeys)) << "a new record is out of step";
    r.SetLockTimes(0, false, 30, 0, 0, 7, false);
    // 127 sets the bits of all seven zones of the first door, which is enough for the schedule
    // page of a controller without a second list.
    r.m_aIOs[0]->m_nTzSync = 127;
    r.m_fCardsSync = true;
    r.m_fEcSync = true;
    // Lock times, zones, cards and power control are now all in step, so the four missing bits are
    // back: 255 + 256 = 511.
    EXPECT_EQ(TCtrPages::DocSync(r), 255u | nElectro);
    TCtrInfo& rPlain = NewCtr({});
    rPlain.m_nId += 100;
    // The bit is set although the page does not exist: the plain controller has 8 pages, so the
    // mark for a ninth must not report a difference.
    EXPECT_NE(TCtrPages::DocSync(rPlain) & nElectro, 0u) << "without power control its page is in step";
    EXPECT_EQ(TCtrPages::PageCount(r), 9);
    EXPECT_EQ(TCtrPages::PageCount(rPlain), 8);
}

} // namespace
