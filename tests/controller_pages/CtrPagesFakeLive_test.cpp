// The lock page's and the power-control page's rules over a live controller of the test's own, with no
// converter thread behind the tab: a controller tab over a real database file whose work answers from a
// state the test sets (TFakeCtrLive) and records the commands and requests the page's edits send. What
// each page shows for a state, and what it sends for an edit.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrElectroPg.h"
#include "controller_pages/CtrLockPg.h"
#include "controller_pages/uCtrElectroRules.h"
#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCtrIO.h"
#include "support/FakeCtrLive.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Tests compare a command's groups with these masks for equality, so a command that carries a
// further group fails as well.
constexpr uint32_t kLockTimesGroup = ParamGroupBit(TCtrParamKind::ctrpLockTimes);
constexpr uint32_t kEcGroup = ParamGroupBit(TCtrParamKind::ctrpEC);

// Keeps the database record, the fake live state and the tab together. A test prepares the record,
// opens a page with OpenPage, changes m_oLive, and calls the page's OnCtrNotify so that it takes
// up the new state. What the page sends then collects in m_oLive.aSent and m_oLive.aRequests until
// the test clears it.
class CtrPagesFakeLive : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtrI = NewCtr(Port(pCvt, 0), 1, QStringLiteral("Room"));
    }
    void TearDown() override
    {
        // The tab goes first, while the database and m_oLive that it works on still exist. It is
        // null when a test opened no page.
        if (m_pTab) {
            m_pTab->OnTabClose(false, false);
            m_pTab.reset();
        }
        // The page makers are static and outlive the fixture, so those set by
        // InstallControllerPages are cleared for the next test.
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
        ConnDocTest::TearDown();
    }
    // The controller's tab open over the record, its work on m_oLive, with page APage selected.
    template <class TPage>
    TPage* OpenPage(TCtrPageN APage)
    {
        InstallControllerPages();
        m_pTab = std::make_unique<TfmControllerPg>();
        m_pTab->Init(TDocTabParam(m_pCtrI));
        m_pTab->OnTabOpen(false);
        // Set before the page is selected and shown, so that the page's first fill already meets
        // the fake state.
        m_pTab->Work().SetLive(&m_oLive);
        m_pTab->SelectPage(int(APage));
        // Shown, as a user sees it: a page fills its controls from the record when it is first shown.
        m_pTab->resize(900, 600);
        m_pTab->show();
        // Null if the page made at this index is of another type, which is why tests assert the
        // result before using it.
        return qobject_cast<TPage*>(m_pTab->Pages().Page(int(APage)).m_pPage);
    }
    // The three lock times of one door in a sent command, in slot order. The command must carry
    // its items, as oItems is read here without a check.
    static std::array<uint32_t, 3> SentTimes(const TSentParams& ASent, int ADoor)
    {
        std::array<uint32_t, 3> a{};
        for (size_t j = 0; j < a.size(); ++j)
            a[j] = ASent.oItems->aBanks[size_t(ADoor)].m_aLockTimes[j].m_nValue;
        return a;
    }
    static std::array<TCtrSyncMode, 3> SentModes(const TSentParams& ASent, int ADoor)
    {
        std::array<TCtrSyncMode, 3> a{};
        for (size_t j = 0; j < a.size(); ++j)
            a[j] = ASent.oItems->aBanks[size_t(ADoor)].m_aLockTimes[j].m_nSyncMode;
        return a;
    }

    TFakeCtrLive m_oLive;
    TCtrInfo* m_pCtrI = nullptr;
    std::unique_ptr<TfmControllerPg> m_pTab;
};

TEST_F(CtrPagesFakeLive, TheLockPageShowsTheEmergencyOpeningAndTheDoorLockOfTheLiveState)
{
    struct Case
    {
        const char* sWhat;
        bool fExists;
        bool fEnabled;
        bool fOldEmergSupport;
        bool fOldEmergOpen;
        bool fLockDoor;
        const char* sEmergency;
        const char* sLockDoor;
    };
    // "-" stands for a value that can't be shown. Switching the controller off blanks the door
    // lock but leaves the emergency state readable, while the last row loses just the emergency
    // state because its flag is absent.
    const std::vector<Case> cases = {
        {"no controller object", false, false, true, true, true, "-", "-"},
        {"switched off", true, false, true, true, true, "ON", "-"},
        {"both on", true, true, true, true, true, "ON", "ON"},
        {"both off", true, true, true, false, false, "OFF", "OFF"},
        {"no old emergency command", true, true, false, true, true, "-", "ON"},
    };
    TfmCtrLockPg* page = OpenPage<TfmCtrLockPg>(TCtrPageN::cpLock);
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        m_oLive.fExists = c.fExists;
        m_oLive.fEnabled = c.fEnabled;
        m_oLive.rStatus.nCtrFlags = c.fOldEmergSupport ? TCtrFlags{TCtrFlag::ctrfOldEmergOpen} : TCtrFlags{};
        m_oLive.rStatus.fOldEmergOpen = c.fOldEmergOpen;
        m_oLive.rStatus.fLockDoor = c.fLockDoor;
        // Changing the fake's fields tells the page nothing; this call makes it show them.
        page->OnCtrNotify({TCtrNotification::ctrnLockDoorChanged, TCtrNotification::ctrnOldEmergOpenChanged});
        EXPECT_EQ(page->stEmergency->text(), QString::fromLatin1(c.sEmergency));
        EXPECT_EQ(page->stLockDoor->text(), QString::fromLatin1(c.sLockDoor));
        EXPECT_EQ(page->btnTimeWrite->isEnabled(), c.fExists && c.fEnabled);
    }
    // Showing states must not send anything to the controller, whatever the row.
    EXPECT_TRUE(m_oLive.aSent.empty());
    EXPECT_TRUE(m_oLive.aRequests.empty());
}

TEST_F(CtrPagesFakeLive, TheLockPageWritesTheRecordsTimesAndALockedDoorStaysLocked)
{
    // The record counts in units of 100 ms: 50, 20 and 100 here are sent as 5000, 2000 and 10000
    // ms.
    m_pCtrI->SetLockTimes(0, false, 50, 20, 100, 7, false);
    TfmCtrLockPg* page = OpenPage<TfmCtrLockPg>(TCtrPageN::cpLock);
    ASSERT_NE(page, nullptr);
    const TCtrSyncMode W = TCtrSyncMode::smWrite, N = TCtrSyncMode::smNone;
    struct Case
    {
        const char* sWhat;
        bool fLockDoorNow;
        QPushButton* pButton;
        std::array<uint32_t, 3> aSentMs;
        std::array<TCtrSyncMode, 3> aModes;
    };
    // Writing while the door is locked sends 0 as the first time instead of 5000, so the write
    // doesn't unlock it. The lock and unlock buttons mark only the first slot for writing; the
    // other two carry smNone, so their zeros are not times to be written. The rows hold the page's
    // buttons, so the page must be open before they are built.
    const std::vector<Case> cases = {
        {"write, door unlocked", false, page->btnTimeWrite, {5000, 2000, 10000}, {W, W, W}},
        {"write, door locked", true, page->btnTimeWrite, {0, 2000, 10000}, {W, W, W}},
        {"lock the door", false, page->btnLBlock, {0, 0, 0}, {W, N, N}},
        {"unlock the door", true, page->btnLUnblock, {5000, 0, 0}, {W, N, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        // Emptied for each row, so that aSent[0] is the command of this row's click.
        m_oLive.aSent.clear();
        m_oLive.rStatus.fLockDoor = c.fLockDoorNow;
        // The page must know the door's state before the click, because the first time it sends
        // depends on it.
        page->OnCtrNotify({TCtrNotification::ctrnLockDoorChanged});
        c.pButton->click();
        ASSERT_EQ(m_oLive.aSent.size(), 1u);
        const TSentParams& s = m_oLive.aSent[0];
        EXPECT_TRUE(s.fWrite);
        EXPECT_EQ(s.nGroups, kLockTimesGroup);
        ASSERT_TRUE(s.oItems.has_value()) << "the command carries its times";
        EXPECT_EQ(SentTimes(s, 0), c.aSentMs);
        EXPECT_EQ(SentModes(s, 0), c.aModes);
    }
    // A read sends the lock-time group to be read, and changes nothing in the record.
    m_oLive.aSent.clear();
    page->btnTimeRead->click();
    ASSERT_EQ(m_oLive.aSent.size(), 1u);
    EXPECT_FALSE(m_oLive.aSent[0].fWrite);
    EXPECT_EQ(m_oLive.aSent[0].nGroups, kLockTimesGroup);
    EXPECT_EQ(SentModes(m_oLive.aSent[0], 0), (std::array<TCtrSyncMode, 3>{TCtrSyncMode::smRead, TCtrSyncMode::smRead,
                                                                            TCtrSyncMode::smRead}));
    // Checked after all the clicks, so it also shows that locking the door, which sent 0, left the
    // record's 50 in place.
    EXPECT_EQ(m_pCtrI->m_aIOs[0]->m_aLTimes, (std::array<uint16_t, 3>{50, 20, 100}));
}

TEST_F(CtrPagesFakeLive, ThePowerPageShowsTheLiveStateAndSendsItsEdits)
{
    // The record is set up before the page opens, since the page fills its controls from it when
    // first shown. The bank size is passed back unchanged; only the flags are replaced.
    m_pCtrI->SetBankSizeAndFlags(m_pCtrI->m_nBankSize, {TCtrFlag::ctrfElectro});
    m_pCtrI->SetEcParams(kEcEnable | kEcSchedule, 45, false);
    m_pCtrI->SetTz(0, kEcTzIdx, true, 7, 30, 20, 0, 0x1F, false, true);
    TfmCtrElectroPg* page = OpenPage<TfmCtrElectroPg>(TCtrPageN::cpElectro);
    ASSERT_NE(page, nullptr);

    // What the page shows for a state (the panel and the three cause lines), as the rules say.
    struct StateCase
    {
        bool fExists;
        uint8_t nState;
        TDateTime dtTime;
    };
    // The last row must stay the one without a controller: its leftover state and time have to be
    // ignored, and the check after the loop relies on it.
    const std::vector<StateCase> states = {
        {true, 0x03, EncodeTime(7, 30, 5, 0)},
        {true, 0x14, EncodeTime(23, 59, 59, 0)},
        {true, 0x01, 0},
        {false, 0x1F, EncodeTime(12, 0, 0, 0)},
    };
    for (const StateCase& c : states) {
        SCOPED_TRACE(int(c.nState));
        m_oLive.fExists = c.fExists;
        m_oLive.rStatus.nEcState = c.nState;
        m_oLive.rStatus.dtEcStateTime = c.dtTime;
        page->OnCtrNotify({TCtrNotification::ctrnEcStateChanged});
        // The expected texts come from the shared rule function, so this loop checks that the page
        // passes on the state and time and shows each result in its place. The wording itself is
        // checked by the literal text further down.
        const TEcStatusView v = EcStatusView(c.fExists, c.nState, c.dtTime);
        EXPECT_EQ(page->panElStatus->text(), v.sState);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(page->lbElStatus2->item(i)->text(), v.aCauses[i]);
    }
    EXPECT_EQ(page->panElStatus->text(), QString()) << "no state without a controller object";
    m_oLive.fExists = true;
    m_oLive.rStatus.dtEcStateTime = EncodeTime(7, 30, 5, 0);
    m_oLive.rStatus.nEcState = 0x01;
    page->OnCtrNotify({TCtrNotification::ctrnEcStateChanged});
    EXPECT_EQ(page->panElStatus->text(), QStringLiteral("Power on (07:30:05)"));

    // The power buttons send their requests; the write sends the record's options and schedule zone.
    page->btnElPowerOn->click();
    page->btnElPowerOff->click();
    // Comparing the whole list checks the order and the count too: one request with true for on,
    // then one with false for off.
    EXPECT_EQ(m_oLive.aRequests, (std::vector<TCtrRequest>{{TCtrRequestKind::EcPower, true},
                                                           {TCtrRequestKind::EcPower, false}}));
    page->btnElWrite->click();
    // The list was never cleared in this test, so a size of 1 also shows that the state changes
    // and the power buttons sent no parameters.
    ASSERT_EQ(m_oLive.aSent.size(), 1u);
    const TSentParams& s = m_oLive.aSent[0];
    EXPECT_TRUE(s.fWrite);
    EXPECT_EQ(s.nGroups, kEcGroup);
    ASSERT_TRUE(s.oItems.has_value());
    EXPECT_EQ(s.oItems->rElConfig.m_nPowerConfig, kEcEnable | kEcSchedule);
    EXPECT_EQ(s.oItems->rElConfig.m_nPowerDelay, 45);
    EXPECT_EQ(s.oItems->rElConfig.m_nSyncMode, TCtrSyncMode::smWrite);
    const TCtrTimeZone& z = s.oItems->aBanks[0].m_aTimeZones[kEcTzIdx];
    EXPECT_EQ(z.m_nSyncMode, TCtrSyncMode::smWrite);
    // The schedule zone travels in the first bank, at kEcTzIdx, and must equal the record's own
    // zone there.
    EXPECT_TRUE(m_pCtrI->m_aIOs[0]->m_aTimeZones[kEcTzIdx].SameTimeZone(z, false));

    // Without a switched-on controller the buttons are off and nothing is sent.
    m_oLive.fEnabled = false;
    // The controller object still exists here, so being switched off is enough to disable the
    // buttons.
    page->OnCtrNotify({TCtrNotification::ctrnEcStateChanged});
    EXPECT_FALSE(page->btnElPowerOn->isEnabled());
    EXPECT_FALSE(page->btnElWrite->isEnabled());
    // Called directly because a disabled button ignores clicks; the method itself must refuse as
    // well.
    EXPECT_FALSE(page->DoWriteElConfig());
    // Still the one write and the two power requests from before, so the refused call added
    // nothing.
    EXPECT_EQ(m_oLive.aSent.size(), 1u);
    EXPECT_EQ(m_oLive.aRequests.size(), 2u);
}

} // namespace
