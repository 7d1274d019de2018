// The connection page's controller commands: which action sends what, which controllers take a
// command, the door-lock times, and commands sent through a converter handle to the device emulator
// on a pseudo-terminal (its log shows each command the controllers ran), with an absent controller
// and one whose converter is not held passed over.

#include "main_window/connection_page/uConnectPgCtrCmds.h"
#include "main_window/connection_page/uConnectPgScan.h"

#include "ConnDocTestUtil.h"
#include "devices/DispatcherTestUtil.h"
#include "model/uDbTypesCtrIO.h"

#include <gtest/gtest.h>

namespace {

using CtrCmd = TConnCtrCmd;
using K = TMyActionKind;
using TN = TCvtThread::TCvtNotification;

class ConnPgCtrCmds : public ConnDocTest
{
protected:
    // The first call creates the converter and later calls share its port. Serial numbers count up
    // from 1 and also form the names C1, C2 and so on. The given flags replace whatever NewCtr has
    // set.
    TCtrInfo* Ctr(TCtrFlags AFlags, bool APresent = true)
    {
        if (!m_pPort)
            m_pPort = Port(NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")}), 0);
        ++m_nSn;
        TCtrInfo* p = NewCtr(m_pPort, m_nSn, QStringLiteral("C%1").arg(m_nSn), APresent);
        p->m_nCtrFlags = AFlags;
        return p;
    }
    // Stays null until Ctr is first called, so a test that brings its own port does not get the
    // "Net" converter in its document.
    TCvtPortInfo* m_pPort = nullptr;
    int m_nSn = 0;
};

TEST_F(ConnPgCtrCmds, ActionsAndTheirCommands)
{
    struct Case
    {
        K nKind;
        CtrCmd nCmd;
        bool fOn;
        TCtrMode nMode;
    };
    const std::vector<Case> cases = {
        {K::maOpenToEnter, CtrCmd::ccOpenDoor, false, TCtrMode::cmNormal},
        {K::maOpenToExit, CtrCmd::ccOpenDoor, true, TCtrMode::cmNormal},
        {K::maLockDoor, CtrCmd::ccLockDoor, true, TCtrMode::cmNormal},
        {K::maUnlockDoor, CtrCmd::ccLockDoor, false, TCtrMode::cmNormal},
        {K::maCtrEvacuationOn, CtrCmd::ccEvacuation, true, TCtrMode::cmNormal},
        {K::maEvacuationMode, CtrCmd::ccToggleEvacuation, false, TCtrMode::cmNormal},
        {K::maCtrModeBlock, CtrCmd::ccCtrMode, false, TCtrMode::cmBlock},
        {K::maCtrModeWait, CtrCmd::ccCtrMode, false, TCtrMode::cmWait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.nKind));
        // A fresh object for each case keeps values from the previous row out. Fields that a
        // command does not use are expected at false and cmNormal.
        TConnCtrCmdArgs a;
        ASSERT_TRUE(CtrCmdOfAction(c.nKind, a));
        EXPECT_EQ(a.m_nCmd, c.nCmd);
        EXPECT_EQ(a.m_fOn, c.fOn);
        EXPECT_EQ(a.m_nMode, c.nMode);
    }
    // These three do nothing on this page.
    TConnCtrCmdArgs a;
    for (K k : {K::maCtrSecurityMode, K::maCtrAlarmMode, K::maCtrPowerMode, K::maConnect})
        EXPECT_FALSE(CtrCmdOfAction(k, a));
}

TEST_F(ConnPgCtrCmds, WhoTakesACommand)
{
    TCtrInfo* pPlain = Ctr({});
    TCtrInfo* pExt = Ctr({TCtrFlag::ctrfExtAsk, TCtrFlag::ctrfModes});
    // It has the flag for extended commands, and ccOpenDoor needs no flag, so only its absence can
    // make it refuse.
    TCtrInfo* pAbsent = Ctr({TCtrFlag::ctrfExtAsk}, false);
    TCtrInfo* pAlways = Ctr({TCtrFlag::ctrfElectro}, false);
    // The option outweighs the absence: ccPower is taken thanks to ctrfElectro. ccSecurity is
    // still refused, so the option does not replace a missing capability flag.
    pAlways->SetOption(TCtrInfoOption::ctrioAlwaysPresent, true);
    struct Case
    {
        TCtrInfo* pCtr;
        CtrCmd nCmd;
        bool fTakes;
    };
    const std::vector<Case> cases = {
        {pPlain, CtrCmd::ccOpenDoor, true},       {pPlain, CtrCmd::ccSyncClock, true},   {pPlain, CtrCmd::ccEvacuation, false},
        {pPlain, CtrCmd::ccCtrMode, false},       {pExt, CtrCmd::ccEvacuation, true},    {pExt, CtrCmd::ccAlarm, true},
        {pExt, CtrCmd::ccCtrMode, true},          {pExt, CtrCmd::ccPower, false},        {pAbsent, CtrCmd::ccOpenDoor, false},
        {pAlways, CtrCmd::ccPower, true},         {pAlways, CtrCmd::ccSecurity, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pCtr->m_sName.toStdString() << " " << int(c.nCmd));
        EXPECT_EQ(CtrQualifiesForCmd(*c.pCtr, c.nCmd), c.fTakes);
    }
    // A controller on the unknown port takes nothing.
    TCtrInfo* pLost = m_pDoc->NewCtrInfo(MakeCtrId(0x25, 99, 0), 9, 1024, {}, 0, 0, TPassPointType::pptUndef, true,
                                         nullptr, QStringLiteral("lost"), QString());
    // ccOpenDoor is accepted above from a controller without flags, so this refusal does not come
    // from a missing flag.
    EXPECT_FALSE(CtrQualifiesForCmd(*pLost, CtrCmd::ccOpenDoor));
}

TEST_F(ConnPgCtrCmds, DoorLockTimes)
{
    TCtrInfo* p = Ctr({});
    p->m_aIOs[0] = std::make_unique<TCtrIO>(p, uint8_t(0));
    p->m_aIOs[0]->m_aLTimes[0] = 45;
    // The second door has no settings object, which is the case where a default time must step in.
    p->m_aIOs[1].reset();
    // Locking gives 0 for both doors, whatever times are stored.
    EXPECT_EQ(LockDoorTimes(*p, true), std::make_pair(uint16_t(0), uint16_t(0)));
    // Unlocking takes the first stored time of each door: 45 for the first, and the default 3000
    // for the second, which has no object.
    EXPECT_EQ(LockDoorTimes(*p, false), std::make_pair(uint16_t(45), uint16_t(3000)));
    p->m_aIOs[1] = std::make_unique<TCtrIO>(p, uint8_t(1));
    p->m_aIOs[1]->m_aLTimes[0] = 20;
    EXPECT_EQ(LockDoorTimes(*p, false), std::make_pair(uint16_t(45), uint16_t(20)));
}

// The commands carry the low 8 bits of a controller's address.
TEST_F(ConnPgCtrCmds, TheBusAddressIsTheLowByte)
{
    // The address is reduced modulo 256: 300 - 256 = 44, 256 becomes 0, and -1, with all bits set,
    // becomes 255.
    const std::pair<int32_t, uint8_t> aCases[] = {{0, 0}, {3, 3}, {255, 255}, {256, 0}, {300, 44}, {-1, 255}};
    // The address is added to the message because a uint8_t would be printed as a character.
    for (const auto& [nAddress, nBus] : aCases)
        EXPECT_EQ(CmdCtrAddress(nAddress), nBus) << nAddress;
}

// Three controllers on the emulator's bus, found by a real scan; the document also has an absent one
// (selected first) and one on a port whose converter is not held.
TEST_F(ConnPgCtrCmds, EvacuationReachesThePresentControllersInTheEmulator)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    // Address 3 and the two --ctr entries at 7 and 12 make up the three controllers that the
    // counts below rely on.
    o.aArgs = QStringList{QStringLiteral("--address"), QStringLiteral("3"), QStringLiteral("--ctr"),
                          QStringLiteral("7:0x1002"), QStringLiteral("--ctr"), QStringLiteral("12:0x2003"),
                          QStringLiteral("--features"), QStringLiteral("0x24")};
    // A fatal failure inside Start only returns from Start, so this macro is needed to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    // The document's port gets the rig's own port type and name, so that the controllers scanned
    // there can be matched to it.
    TCvtPortInfo* pPort = m_pDoc->AddOrUpdateCvt(oRig.PortType(), oRig.PortName(), TCvtModel::CvtModelQ814, 19200,
                                                 false, TCvtFwType::cvtfwUnknown, -1, false);
    ASSERT_NE(pPort, nullptr);
    pPort->SetActivateFlag(true, false);
    TCtrInfo* pAbsent = NewCtr(pPort, 0x6006, QStringLiteral("absent"), false);
    // With this flag set, absence is the only reason for passing it over.
    pAbsent->m_nCtrFlags = {TCtrFlag::ctrfExtAsk};
    TCvtPortInfo* pOther = m_pDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyS9"),
                                                  TCvtModel::CvtModelQ814, 19200, false, TCvtFwType::cvtfwUnknown, -1,
                                                  false);
    TCtrInfo* pNotHeld = NewCtr(pOther, 0x6007, QStringLiteral("elsewhere"));
    // This one qualifies for the command by itself, so it tests the other reason for passing a
    // controller over: no handle for its port.
    pNotHeld->m_nCtrFlags = {TCtrFlag::ctrfExtAsk};

    bool fEnded = false;
    TCvtHandle* h = oRig.OpenCvt();
    // Set before connecting, so that the end of the scan cannot be missed. The lambda refers to
    // locals of this test and is cleared before the handle is destroyed.
    h->OnCvtMessage = [&](TCvtHandle*, TCvtThread::TCvtNotifs n) {
        if (n.Contains(TN::cvtnScanCtrsEnd))
            fEnded = true;
    };
    ASSERT_EQ(oRig.Run([&](auto cb) { return h->Connect(cb); }), S_OK);
    h->m_pCvt->StartRescanCtrs();
    // StartRescanCtrs does not wait for the result. Merging before the end notification could take
    // over an incomplete list.
    ASSERT_TRUE(PumpUntil([&] { return fEnded; }));
    MergeCtrScan(*h->m_pCvt);
    // The two that must be passed over come first, so the test also shows that skipping one does
    // not end the sending.
    std::vector<TCtrInfo*> aSelected{pAbsent, pNotHeld};
    for (const auto& p : pPort->m_oCtrs)
        if (p.get() != pAbsent && p->IsPresent()) {
            // The scan itself has to set this flag, since evacuation is refused without it.
            EXPECT_TRUE(p->CtrFlags().Contains(TCtrFlag::ctrfExtAsk)) << p->m_nAddress;
            aSelected.push_back(p.get());
        }
    // Two placed by hand and three found by the scan. A missed controller would otherwise show up
    // only as a wrong send count.
    ASSERT_EQ(aSelected.size(), 5u);

    TConnCtrCmdArgs oArgs;
    ASSERT_TRUE(CtrCmdOfAction(K::maCtrEvacuationOn, oArgs));
    // SendCtrCmd asks this function for the handle of a port, and null means that the converter is
    // not held.
    const int nSent = SendCtrCmd(aSelected, oArgs, [&](const TCvtPortInfo& APort) {
        return &APort == pPort ? h : nullptr;
    });
    EXPECT_EQ(nSent, 3);
    auto evacuations = [&] { return int(oRig.m_oEmu.Log().count(QStringLiteral("ctr-cmd 18 01"))); };
    // The return value counts only what was sent. The emulator runs the commands later, so events
    // are pumped until its log shows all three.
    EXPECT_TRUE(PumpUntil([&] { return evacuations() == 3; })) << oRig.m_oEmu.Log().toStdString();
    // Cleared first, so that no notification during destruction reaches the lambda.
    h->OnCvtMessage = nullptr;
    // The handle belongs to the rig's dispatcher and is given back while the rig still exists.
    oRig.m_oDisp->DestroyCvtHandle(h);
}

} // namespace
