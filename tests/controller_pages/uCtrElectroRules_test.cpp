// The power-control page's rules on a controller of a document over a real database file: the option
// bits and the controls, the change mask, the schedule line and the cause lines, the first command
// device's name, and what a finished read or write takes into the record.

#include "controller_pages/uCtrElectroRules.h"

#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCtrIO.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how stored power-control bytes turn into controls and texts and back, and how the result
// of a finished transfer is merged into the controller record. The fixture gives each test a new
// controller with the electro flag set; Items builds a transfer result and Zone7 reads the
// record's schedule back. The change mask links the steps of the last test: edits raise its bits,
// and ApplyElSync returns the bits still open. Those steps share one controller, so each starts
// from the state the step before has left and they can't be reordered.
class CtrElectroRules : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(pCvt, 0), 1, QStringLiteral("Room"));
        // The current bank size is passed back unchanged, so the call is there for the flag set,
        // which holds ctrfElectro alone.
        m_pCtr->SetBankSizeAndFlags(m_pCtr->m_nBankSize, {TCtrFlag::ctrfElectro});
    }
    // Makes a result in which both items succeeded; a test that wants a failure changes the two
    // statuses afterwards.
    static TElSyncItems Items(TCtrSyncMode AMode, uint8_t AFlags, uint8_t ADelay, const TCtrTimeZone& AZone)
    {
        TElSyncItems r;
        r.rConfig.m_nPowerConfig = AFlags;
        r.rConfig.m_nPowerDelay = ADelay;
        r.rConfig.m_nSyncMode = AMode;
        r.rConfig.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        r.rZone = AZone;
        // Mode and status are set after the whole zone is copied, since the copy would overwrite
        // them with those of AZone.
        r.rZone.m_nSyncMode = AMode;
        r.rZone.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        return r;
    }
    // Returns a reference into the record, so a later call shows edits and merges made in the
    // meantime.
    const TDbTimeZone& Zone7() const { return m_pCtr->m_aIOs[0]->m_aTimeZones[kEcTzIdx]; }

    TCtrInfo* m_pCtr = nullptr;
};

TEST_F(CtrElectroRules, OptionBitsAndControls)
{
    // nCurrent is the byte before the controls are applied and nStored the byte expected after.
    // Only bit 0 survives from the old value: 0xFF with the last option gives 0x01 | 0x20 = 0x21.
    struct Case
    {
        uint8_t nCurrent;
        TEcOptions options;
        uint8_t nStored;
    };
    const std::vector<Case> cases = {
        {0x00, {}, 0x00},
        {0xC1, {}, 0x01},                                   // bits 6 and 7 go, bit 0 stays
        {0x00, {true, false, false, false, false}, 0x02},   // schedule
        {0x00, {false, true, false, false, false}, 0x04},   // external reader
        {0x01, {false, false, true, false, false}, 0x09},   // "Powering Zero"
        {0x00, {false, false, false, true, false}, 0x10},   // off when leaving
        {0xFF, {false, false, false, false, true}, 0x21},   // card does not block
        {0x3E, {true, true, true, true, true}, 0x3E},
    };
    for (const Case& c : cases) {
        const uint8_t n = EcFlagsOf(c.nCurrent, c.options);
        EXPECT_EQ(n, c.nStored) << int(c.nCurrent);
        // Decoding a stored byte and encoding it over itself must change nothing. For 0x09 the
        // option gives 0x08 and bit 0 is carried over from the current value.
        const TEcOptions back = EcOptionsOf(n);
        EXPECT_EQ(EcFlagsOf(n, back), n);
    }
}

TEST_F(CtrElectroRules, ScheduleAndStateTexts)
{
    // Bit 0 of the day mask is the first letter: 0x15 has bits 0, 2 and 4 set, hence M, W and F.
    m_pCtr->SetTz(0, kEcTzIdx, true, 7, 5, 19, 30, 0x15, true, false);
    EXPECT_EQ(EcScheduleLine(Zone7(), QStringLiteral("MTWTFSS")), QStringLiteral("M - W - F - -  07:05 - 19:30"));
    EXPECT_EQ(EcDaysText(0x7F, QStringLiteral("ПВСЧПСВ")), QStringLiteral("П В С Ч П С В"));
    // Bit 6 has no letter in a three-letter text, yet the line keeps seven places and shows S
    // there.
    EXPECT_EQ(EcDaysText(0x40, QStringLiteral("MTW")), QStringLiteral("- - - - - - S")) << "a short letter text";

    struct Case
    {
        const char* name;
        bool fKnown;
        uint8_t nState;
        TDateTime dt;
        QString state;
        QStringList causes;
    };
    const TDateTime dt = EncodeDateTime(2026, 5, 1, 9, 4, 3, 0);
    // Bit 0 of the state is power on, and bits 1, 2 and 3 are the three causes; bit 4 adds the
    // delay note to the key line. So 0x18 is off, by key, with delay. The first two cases carry
    // 0x17 to show that set bits are ignored without a controller object or a date.
    const std::vector<Case> cases = {
        {"no controller object", false, 0x17, dt, QString(),
         {"[ ] time zone", "[ ] Remote command", "[ ] The key is brought to the reader"}},
        {"no state reported yet", true, 0x17, 0, QString(),
         {"[ ] time zone", "[ ] Remote command", "[ ] The key is brought to the reader"}},
        {"on by command", true, 0x05, dt, "Power on (09:04:03)",
         {"[ ] time zone", "[v] Remote command", "[ ] The key is brought to the reader"}},
        {"off, key with delay", true, 0x18, dt, "Power off (09:04:03)",
         {"[ ] time zone", "[ ] Remote command", "[v] The key is brought to the reader (processing delays ...)"}},
        {"on by the time zone", true, 0x03, dt, "Power on (09:04:03)",
         {"[v] time zone", "[ ] Remote command", "[ ] The key is brought to the reader"}},
    };
    for (const Case& c : cases) {
        const TEcStatusView v = EcStatusView(c.fKnown, c.nState, c.dt);
        EXPECT_EQ(v.sState, c.state) << c.name;
        EXPECT_EQ(v.aCauses, c.causes) << c.name;
    }

    EXPECT_EQ(EcCommandDeviceName(*m_pCtr), CtrModelToStrEx(m_pCtr->Model(), m_pCtr->m_nModelCode));
    TCtrInfo* pUnknown = m_pDoc->NewCtrInfo(MakeCtrId(0xAB, 9, 0), 9, 1024, {}, 0, 0, TPassPointType::pptUndef,
                                            false, m_pCtr->m_pPort, QStringLiteral("Odd"), QString());
    // Without this check a code that names a known model would never reach the bracketed
    // hexadecimal form tested next.
    ASSERT_EQ(pUnknown->Model(), TCtrModel::ctrModelUndef);
    EXPECT_EQ(EcCommandDeviceName(*pUnknown), QStringLiteral("[ABh]"));
}

TEST_F(CtrElectroRules, AFinishedSyncMarksInStepOnlyWhatTheRecordStillHolds)
{
    m_pCtr->SetEcParams(0x03, 30, false);
    m_pCtr->SetTz(0, kEcTzIdx, true, 8, 0, 18, 0, 0x1F, true, false);
    EXPECT_EQ(ElChangeMaskOf(*m_pCtr), kElChgSchedule | kElChgConfig);

    // A write whose values the record still holds: both in step.
    TCtrTimeZone z;
    // This copy keeps the 8:00 start and serves again below as the outdated value of a write.
    Zone7().CopyTo(z);
    uint32_t nMask = ApplyElSync(*m_pCtr, Items(TCtrSyncMode::smWrite, 0x03, 30, z), kElChgSchedule | kElChgConfig);
    EXPECT_EQ(nMask, 0u);
    EXPECT_TRUE(m_pCtr->m_fEcSync);
    EXPECT_EQ(ElChangeMaskOf(*m_pCtr), 0u);

    // Edited while the write ran: nothing is marked in step.
    m_pCtr->SetEcParams(0x07, 30, false);
    m_pCtr->SetTz(0, kEcTzIdx, true, 9, 0, 18, 0, 0x1F, true, false);
    nMask = ApplyElSync(*m_pCtr, Items(TCtrSyncMode::smWrite, 0x03, 30, z), kElChgSchedule | kElChgConfig);
    EXPECT_EQ(nMask, kElChgSchedule | kElChgConfig);
    EXPECT_FALSE(m_pCtr->m_fEcSync);
    // A write result must not flow back into the record: the edited 9 stays, not the 8 that was
    // written.
    EXPECT_EQ(Zone7().m_nBeginHour, 9);

    // A read stores what the controller holds, in step; a failed item changes nothing.
    TCtrTimeZone read;
    read.m_fEnabled = true;
    read.m_nDows = 0x60;
    // The zone runs past midnight, from 22 to 6, and is taken over as it is.
    read.m_nBegHour = 22;
    read.m_nEndHour = 6;
    TElSyncItems failed = Items(TCtrSyncMode::smRead, 0x11, 255, read);
    failed.rConfig.m_nSyncStatus = TCtrSyncStatus::ssFail;
    failed.rZone.m_nSyncStatus = TCtrSyncStatus::ssFail;
    EXPECT_EQ(ApplyElSync(*m_pCtr, failed, kElChgConfig), kElChgConfig);
    EXPECT_EQ(m_pCtr->m_nEcFlags, 0x07);
    // The same values now arrive with a success status and replace the local edits, although the
    // mask passed in still reports both parts as changed.
    nMask = ApplyElSync(*m_pCtr, Items(TCtrSyncMode::smRead, 0x11, 255, read), kElChgSchedule | kElChgConfig);
    EXPECT_EQ(nMask, 0u);
    EXPECT_EQ(m_pCtr->m_nEcFlags, 0x11);
    EXPECT_EQ(m_pCtr->m_nEcDelay, 255);
    EXPECT_EQ(Zone7().m_nBeginHour, 22);
    EXPECT_EQ(Zone7().m_nDows, 0x60);
    // The zone's sync state is a bit of its own in m_nTzSync, so it is checked apart from the
    // mask.
    EXPECT_NE(m_pCtr->m_aIOs[0]->m_nTzSync & kEcTzMask, 0);
}

} // namespace
