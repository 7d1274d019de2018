// Converter-level controller commands and the request layer against the device emulator: the
// scan-record checks and their result codes, what each command changes in the controller, the pause
// and port clearing after a failed command.

#include "CvtThreadTestUtil.h"

#include "devices/uPortanProto.h"

#include <QDate>

namespace {

constexpr uint8_t kModelCode = 0x24;
const uint32_t kCtrId = MakeCtrId(kModelCode, -1, 3); // the emulator's controller, by address
const uint32_t kOtherId = MakeCtrId(kModelCode, -1, 7);
const uint8_t kRead = TCvtProto::ReadCmdFromModelCode(kModelCode);

TCtrFlags AllFeatures()
{
    return TCtrFlags{TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfElectro, TCtrFlag::ctrfModes, TCtrFlag::ctrfOldEmergOpen,
                     TCtrFlag::ctrfExtAsk};
}

// A converter thread whose scan table holds the emulator's controller (address 3) with the given
// features and a second controller at address 7 with none.
class CvtCtrCmds : public ::testing::Test
{
protected:
    void Start(TCtrFlags AFlags, const QString& AFamily = QStringLiteral("portan"), QStringList AArgs = {})
    {
        TCvtRig::TOptions o;
        o.sFamily = AFamily;
        o.aArgs = AArgs;
        ASSERT_NO_FATAL_FAILURE(m_oRig.Prepare(o));
        m_pInfo = m_oRig.Cvt().AddScanCtrInfo(kCtrId, TCtrModel::ctrmQ7tNet, kModelCode, 3, -1, 0x0305, 16384,
                                              TPassPointType::pptDoor, AFlags, AFlags, false);
        m_oRig.Cvt().AddScanCtrInfo(kOtherId, TCtrModel::ctrmQ7tNet, kModelCode, 7, -1, 0x0305, 16384,
                                    TPassPointType::pptDoor, TCtrFlags{}, TCtrFlags{}, false);
        m_oRig.Run();
    }

    HRESULT Cmd(uint8_t AKind, TCvtCmdArgs AArgs) { return m_oRig.Result(m_oRig.Add(AKind, std::move(AArgs))); }

    bool ScanFlag(TSCIFlag AFlag)
    {
        m_oRig.Cvt().Lock();
        const bool f = m_pInfo->m_nFlags.Contains(AFlag);
        m_oRig.Cvt().Unlock();
        return f;
    }

    // Bytes of the controller's memory, read on the converter thread.
    QByteArray Read(uint8_t ABank, uint8_t AArea, uint16_t AOffset, uint8_t ACount)
    {
        QByteArray a;
        const HRESULT hr = m_oRig.RunFn([&](TCvtThread& t) {
            const uint8_t* p = nullptr;
            t.SendCtrRead(3, kRead, ABank, AArea, AOffset, ACount, p);
            a = QByteArray(reinterpret_cast<const char*>(p), ACount);
            return S_OK;
        });
        EXPECT_EQ(hr, S_OK);
        return a;
    }

    TCvtRig m_oRig;
    TScanCtrInfo* m_pInfo = nullptr;
};

TEST_F(CvtCtrCmds, ResultCodesOfMissingControllersFeaturesAndBusyAddresses)
{
    Start(AllFeatures());
    const uint32_t nUnknown = MakeCtrId(kModelCode, -1, 9);
    const struct
    {
        uint8_t nKind;
        TCvtCmdArgs aArgs;
        HRESULT nResult;
    } aCases[] = {
        {CvtCmdKind::FireMode, TCtrSwitchArgs{{9, nUnknown}, true}, ZR_E_CTRNOTFOUND},
        {CvtCmdKind::LockDoor, TLockDoorArgs{{9, nUnknown}, {0, 0}}, ZR_E_CTRNOTFOUND},
        {CvtCmdKind::FireMode, TCtrSwitchArgs{{7, kOtherId}, true}, ZR_E_CTRUNSUPPORTED},
        {CvtCmdKind::OldEmergOpen, TCtrSwitchArgs{{7, kOtherId}, true}, ZR_E_CTRUNSUPPORTED},
        {CvtCmdKind::Evacuation, TCtrSwitchArgs{{7, kOtherId}, true}, ZR_E_CTRUNSUPPORTED},
        {CvtCmdKind::EcPower, TCtrSwitchArgs{{7, kOtherId}, true}, ZR_E_CTRUNSUPPORTED},
        {CvtCmdKind::CtrMode, TCvtCtrModeArgs{{7, kOtherId}, TCtrMode::cmBlock}, ZR_E_CTRUNSUPPORTED},
        // Address 7 is held by the other scanned controller; nothing is sent.
        {CvtCmdKind::SetCtrAddr, TSetCtrAddressArgs{kCtrId, TCtrModel::ctrmQ7tNet, 7}, ZR_E_CTRADDRBUSY},
        {CvtCmdKind::SetCtrAddr, TSetCtrAddressArgs{kCtrId, TCtrModel::ctrmQ7tNet, 3}, ZR_E_CTRADDRBUSY},
        // The clock needs no scan record.
        {CvtCmdKind::SyncClock, TCvtSyncClockArgs{{3, kCtrId}}, S_OK},
        {CvtCmdKind::OpenDoor, TCvtOpenDoorArgs{{3, kCtrId}, true, TCtrModel::ctrModelUndef}, S_OK},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Cmd(c.nKind, c.aArgs), c.nResult) << "kind " << int(c.nKind);
    EXPECT_EQ(m_oRig.Cvt().LastError(), S_OK);
    EXPECT_EQ(Read(0, CtrMem::AreaClock, 0x20, 1), QByteArray(1, '\0'));
}

TEST_F(CvtCtrCmds, SwitchingCommandsReachTheControllerAndTheScanRecord)
{
    Start(AllFeatures());
    EXPECT_EQ(Cmd(CvtCmdKind::FireMode, TCtrSwitchArgs{{3, kCtrId}, true}), S_OK);
    EXPECT_TRUE(ScanFlag(TSCIFlag::scifFireValid));
    EXPECT_TRUE(ScanFlag(TSCIFlag::scifFire));
    EXPECT_TRUE(m_oRig.Cvt().GetNotifications().Contains(TCvtThread::TCvtNotification::cvtnScanCtrsChanged));
    EXPECT_EQ(Cmd(CvtCmdKind::SecurityMode, TCtrSwitchArgs{{3, kCtrId}, true}), S_OK);
    EXPECT_EQ(Cmd(CvtCmdKind::AlarmMode, TCtrSwitchArgs{{3, kCtrId}, true}), S_OK);
    EXPECT_EQ(Cmd(CvtCmdKind::EcPower, TCtrSwitchArgs{{3, kCtrId}, true}), S_OK);
    EXPECT_EQ(Cmd(CvtCmdKind::CtrMode, TCvtCtrModeArgs{{3, kCtrId}, TCtrMode::cmBlock}), S_OK);
    EXPECT_TRUE(ScanFlag(TSCIFlag::scifSecurity));
    EXPECT_TRUE(ScanFlag(TSCIFlag::scifAlarm));
    EXPECT_TRUE(ScanFlag(TSCIFlag::scifEcPower));
    EXPECT_TRUE(ScanFlag(TSCIFlag::scifCtrModeValid));

    uint8_t nFire = 0, nSecurity = 0, nPower = 0;
    TCtrMode nMode = TCtrMode::cmInactive;
    ASSERT_EQ(m_oRig.RunFn([&](TCvtThread& t) {
        uint8_t a = 0, b = 0, c = 0, f = 0;
        t.SendGetFireParams(3, a, b, nFire, c);
        t.SendGetSecurityParams(3, a, b, nSecurity);
        t.SendGetEcState(3, nPower, a, b);
        t.SendGetCtrMode(3, nMode, f);
        return S_OK;
    }),
              S_OK);
    EXPECT_EQ(nFire, 1);
    EXPECT_EQ(nSecurity, 3); // security and alarm
    EXPECT_EQ(nPower, 0x05); // on (bit 0), switched by a remote command (bit 2)
    EXPECT_EQ(nMode, TCtrMode::cmBlock);

    EXPECT_EQ(Cmd(CvtCmdKind::FireMode, TCtrSwitchArgs{{3, kCtrId}, false}), S_OK);
    EXPECT_FALSE(ScanFlag(TSCIFlag::scifFire));
}

TEST_F(CvtCtrCmds, DoorLockRewritesTheOpenTimeOfBothBanksAndKeepsTheControlTimes)
{
    Start(AllFeatures());
    EXPECT_EQ(Cmd(CvtCmdKind::LockDoor, TLockDoorArgs{{3, kCtrId}, {0, 0}}), S_OK);
    EXPECT_TRUE(ScanFlag(TSCIFlag::scifLockDoor));
    EXPECT_EQ(Read(0, CtrMem::AreaBank, 0, 3), QByteArray("\x00\x00\x00", 3));
    EXPECT_EQ(Read(1, CtrMem::AreaBank, 0, 3), QByteArray("\x00\x07\x05", 3));
    EXPECT_EQ(Cmd(CvtCmdKind::LockDoor, TLockDoorArgs{{3, kCtrId}, {30, 45}}), S_OK);
    EXPECT_FALSE(ScanFlag(TSCIFlag::scifLockDoor));
    EXPECT_EQ(Read(0, CtrMem::AreaBank, 0, 3), QByteArray("\x1E\x00\x00", 3));
    EXPECT_EQ(Read(1, CtrMem::AreaBank, 0, 3), QByteArray("\x2D\x07\x05", 3));
}

TEST_F(CvtCtrCmds, EvacuationOffWithOnlyTheOldReleaseSendsOnlyThatRequest)
{
    Start(TCtrFlags{TCtrFlag::ctrfOldEmergOpen});
    // Fire is switched on behind the command's back: the evacuation must leave it alone.
    ASSERT_EQ(m_oRig.RunFn([](TCvtThread& t) {
        t.SendSetFireMode(3, true);
        return S_OK;
    }),
              S_OK);
    EXPECT_EQ(Cmd(CvtCmdKind::Evacuation, TCtrSwitchArgs{{3, kCtrId}, true}), S_OK);
    EXPECT_EQ(Read(0, CtrMem::AreaClock, CtrMem::EmergOpenOffset, 1), QByteArray(1, char(CtrMem::EmergOpenOn)));
    EXPECT_TRUE(ScanFlag(TSCIFlag::scifOldEmergOpen));
    EXPECT_EQ(Cmd(CvtCmdKind::Evacuation, TCtrSwitchArgs{{3, kCtrId}, false}), S_OK);
    EXPECT_EQ(Read(0, CtrMem::AreaClock, CtrMem::EmergOpenOffset, 1), QByteArray(1, '\0'));
    EXPECT_FALSE(ScanFlag(TSCIFlag::scifOldEmergOpen));
    EXPECT_FALSE(ScanFlag(TSCIFlag::scifFireValid));
    uint8_t nFire = 0;
    ASSERT_EQ(m_oRig.RunFn([&](TCvtThread& t) {
        uint8_t a = 0, b = 0, c = 0;
        t.SendGetFireParams(3, a, b, nFire, c);
        return S_OK;
    }),
              S_OK);
    EXPECT_EQ(nFire, 1);
}

TEST_F(CvtCtrCmds, NewAddressRekeysTheRecordAndQueuesAnIdChange)
{
    Start(AllFeatures());
    EXPECT_EQ(Cmd(CvtCmdKind::SetCtrAddr, TSetCtrAddressArgs{kCtrId, TCtrModel::ctrmQ7tNet, 5}), S_OK);
    // Written into the clock area and both key banks, then the controller reset.
    EXPECT_EQ(Read(0, CtrMem::AreaClock, 0x20, 1), QByteArray(1, '\x05'));
    EXPECT_EQ(Read(0, CtrMem::AreaBank, 0x20, 1), QByteArray(1, '\x05'));
    EXPECT_EQ(Read(1, CtrMem::AreaBank, 0x20, 1), QByteArray(1, '\x05'));
    const uint32_t nNewId = MakeCtrId(kModelCode, -1, 5);
    TChangeCtrIdMsg m;
    ASSERT_TRUE(m_oRig.Cvt().GetNextChgAddrMsg(m));
    EXPECT_EQ(m.m_nOldCtrId, kCtrId);
    EXPECT_EQ(m.m_nNewCtrId, nNewId);
    EXPECT_FALSE(m_oRig.Cvt().GetNextChgAddrMsg(m));
    m_oRig.Cvt().Lock();
    EXPECT_EQ(m_oRig.Cvt().GetScanCtrInfoByCtrId(nNewId), m_pInfo);
    EXPECT_EQ(m_oRig.Cvt().GetScanCtrInfoByCtrId(kCtrId), nullptr);
    EXPECT_EQ(m_oRig.Cvt().GetScanCtrInfoByAddr(5), m_pInfo);
    EXPECT_EQ(m_oRig.Cvt().GetScanCtrInfoByAddr(3), nullptr);
    m_oRig.Cvt().Unlock();
}

TEST_F(CvtCtrCmds, NewAddressOfASerialNumberIdGoesByTheSerialNumber)
{
    Start(AllFeatures());
    const uint32_t nSnId = MakeCtrId(kModelCode, 0x1234, 3); // the emulator's serial number
    TScanCtrInfo* pSnInfo =
        m_oRig.Cvt().AddScanCtrInfo(nSnId, TCtrModel::ctrmQ7tNet, kModelCode, 3, 0x1234, 0x0305, 16384,
                                    TPassPointType::pptDoor, AllFeatures(), AllFeatures(), false);
    EXPECT_EQ(Cmd(CvtCmdKind::SetCtrAddr, TSetCtrAddressArgs{nSnId, TCtrModel::ctrmQ7tNet, 6}), S_OK);
    // The controller now answers at its new address.
    const HRESULT hr = m_oRig.RunFn([](TCvtThread& t) {
        const uint8_t* p = nullptr;
        t.SendCtrRead(6, kRead, 0, CtrMem::AreaClock, 0, 7, p);
        return S_OK;
    });
    EXPECT_EQ(hr, S_OK);
    m_oRig.Cvt().Lock();
    EXPECT_EQ(pSnInfo->m_nAddress, 6);
    EXPECT_EQ(m_oRig.Cvt().GetScanCtrInfoByCtrId(nSnId), pSnInfo);
    m_oRig.Cvt().Unlock();
    // A serial-number id does not change with the address.
    TChangeCtrIdMsg m;
    EXPECT_FALSE(m_oRig.Cvt().GetNextChgAddrMsg(m));
}

TEST_F(CvtCtrCmds, AdvancedConverterCarriesTheSameCommands)
{
    // The advanced connection takes the converter's own controller list (serial number 0x1234, with
    // modes, the extended status and two banks) in place of the table's address record.
    Start(AllFeatures(), QStringLiteral("advanced"),
          {QStringLiteral("--features"), QStringLiteral("0x24"), QStringLiteral("--two-banks")});
    const uint32_t nAdvId = MakeCtrId(kModelCode, 0x1234, 3);
    EXPECT_EQ(Cmd(CvtCmdKind::FireMode, TCtrSwitchArgs{{3, nAdvId}, true}), S_OK);
    EXPECT_EQ(Cmd(CvtCmdKind::CtrMode, TCvtCtrModeArgs{{3, nAdvId}, TCtrMode::cmFree}), S_OK);
    EXPECT_EQ(Cmd(CvtCmdKind::LockDoor, TLockDoorArgs{{3, nAdvId}, {0, 0}}), S_OK);
    EXPECT_EQ(Read(1, CtrMem::AreaBank, 0, 3), QByteArray("\x00\x07\x05", 3));
    // A bus address nobody answers is refused by the converter itself.
    EXPECT_EQ(Cmd(CvtCmdKind::SyncClock, TCvtSyncClockArgs{{9, MakeCtrId(kModelCode, -1, 9)}}), ZR_E_CTRNOTFOUND);
}

TEST_F(CvtCtrCmds, RefusedRequestEndsTheCommandAfterAPause)
{
    Start(AllFeatures(), QStringLiteral("portan"), {QStringLiteral("--nack")});
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Cmd(CvtCmdKind::FireMode, TCtrSwitchArgs{{3, kCtrId}, true}), ZR_E_CTRNACK);
    // A late reply to the refused request gets 300 ms to arrive before the port is cleared.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
    EXPECT_FALSE(ScanFlag(TSCIFlag::scifFireValid));
}

TEST(CvtRequests, ALateReplyIsClearedAndNotTakenForTheNextAnswer)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    // The reply comes fifty short time-outs late: well after the first request gave up, and well
    // after the second one, sent at once with the usual time-out, was answered on a busy machine.
    o.aArgs << QStringLiteral("--late-once") << QStringLiteral("5000");
    o.nTries = 1;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    // Both read the same way, so a stale reply would pass for the second one's answer.
    auto fnRead = [](uint8_t ABank, QByteArray& VData) {
        return [ABank, &VData](TCvtThread& t) {
            const uint8_t* p = nullptr;
            t.SendCtrRead(3, kRead, ABank, CtrMem::AreaBank, 0, 3, p);
            VData = QByteArray(reinterpret_cast<const char*>(p), 3);
            return S_OK;
        };
    };
    QByteArray aBank0, aBank1;
    oRig.SetRequestTO(100);
    EXPECT_EQ(oRig.RunFn(fnRead(0, aBank0)), ZR_E_NOANSWER);
    oRig.SetRequestTO(o.nRequestTO);
    EXPECT_EQ(oRig.RunFn(fnRead(1, aBank1)), S_OK);
    EXPECT_EQ(aBank1, QByteArray("\x28\x07\x05", 3));
}

TEST(CvtRequests, TrySendReturnsFalseWhereSendRaises)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.aArgs << QStringLiteral("--no-answer");
    o.nTries = 1;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    oRig.SetRequestTO(100);
    bool fTry = true;
    HRESULT nAfterTry = S_OK;
    EXPECT_EQ(oRig.RunFn([&](TCvtThread& t) {
        uint8_t nModel = 0, nAddr = 0, nLines = 0;
        uint16_t nFw = 0;
        bool fBoot = false;
        fTry = t.TrySendGetCtrInfoByTivrelAddr(0x1234, false, nModel, nAddr, nFw, nLines, fBoot, 1);
        nAfterTry = t.LastError();
        TCtrMode nMode;
        uint8_t nFlags;
        t.SendGetCtrMode(3, nMode, nFlags);
        return S_OK;
    }),
              ZR_E_NOANSWER);
    EXPECT_FALSE(fTry);
    EXPECT_EQ(nAfterTry, ZR_E_NOANSWER);
}

TEST(CvtRequests, ARangeQuestionCountsAnyReplyEvenAGarbledOne)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    o.aArgs << QStringLiteral("--ctr") << QStringLiteral("7:0x1240");
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected());
    bool fNone = true, fBoth = false, fOne = false;
    EXPECT_EQ(oRig.RunFn([&](TCvtThread& t) {
        fNone = t.SendScanRange(0x2000, 0x2FFF, false, 300);
        // Both controllers answer at once: what arrives is no frame, yet it is an answer.
        fBoth = t.SendScanRange(0x1200, 0x12FF, false, 300);
        fOne = t.SendScanRange(0x1234, 0x1234, false, 300);
        return S_OK;
    }),
              S_OK);
    EXPECT_FALSE(fNone);
    EXPECT_TRUE(fBoth);
    EXPECT_TRUE(fOne);
}

TEST(CvtRequests, AControllerModeIsSentAsItsOrdinalLessOne)
{
    const std::pair<TCtrMode, uint8_t> aCases[] = {
        {TCtrMode::cmNormal, 0}, {TCtrMode::cmBlock, 1}, {TCtrMode::cmFree, 2}, {TCtrMode::cmWait, 3}};
    for (const auto& [nMode, nByte] : aCases) {
        TPortanProto oMode, oPlain;
        oMode.SetCtrMode(3, nMode);
        oPlain.CtrCmd(3, 22, &nByte, 1);
        EXPECT_EQ(oMode.m_rOutData.ToBytes(), oPlain.m_rOutData.ToBytes()) << int(nMode);
    }
}

} // namespace
