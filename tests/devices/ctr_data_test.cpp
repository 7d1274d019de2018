// Controller data against the device emulator over a pseudo-terminal: keys, time zones, lock times,
// the clock, the event ring, modes and the parameter commands.

#include "CvtThreadTestUtil.h"
#include "devices/uController.h"
#include "devices/uCtrData.h"
#include "devices/uCtrRecords.h"
#include "devices/uCvtProto.h"
#include "devices/uDevSettings.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// A bank of 16384 bytes keeps its first 192 for lock times, zones and other settings, which leaves
// 16192 / 8 = 2024 key records. The event ring uses its whole bank: 16384 / 8 = 2048 entries,
// indexes 0 to 2047.
constexpr uint32_t kBankSize = 16384;
constexpr int kMaxKeys = (kBankSize - 192) / 8;
constexpr int kRing = kBankSize / 8;

// A controller object whose data commands run through TCtrData; function commands run as in the
// converter thread's tests.
class TDataCtr : public TController
{
public:
    using TController::TController;

    // Three-way dispatch on the converter thread. A TFnCmd is recognised by its type and not by a
    // command kind, so it has to be tested first; its function's result becomes the command's
    // result. TCtrData then gets its turn, and what it declines by returning false goes to the
    // base class.
    void ExecuteCmd() override
    {
        if (auto* p = dynamic_cast<TFnCmd*>(m_pCvt->CurrCmd())) {
            m_pCvt->StopCurrCmd(p->fn(*m_pCvt));
            return;
        }
        if (!TCtrData(*this).ExecuteCmd())
            TController::ExecuteCmd();
    }

    // What a connect finds on the emulator's controller, set on the converter thread.
    void Prime(TCtrFlags AFlags)
    {
        // Tests read the same fields from their own thread under this lock, so for them the whole
        // state changes in one step.
        TCSLock oLock(m_pCvt->m_oCS);
        // Model code 0x24 gives read command 2 and write command 3, the numbers that later appear
        // in the emulator's log.
        TCvtProto::RWCmdFromModelCode(0x24, m_nReadCmd, m_nWriteCmd);
        m_nBankSize = kBankSize;
        m_nCtrFlags = AFlags;
        m_nKeySize = 8;
        m_nBankMaxKeys = kMaxKeys;
        m_aBanks[0].m_aKeys.assign(kMaxKeys, TCtrKey());
        m_aBanks[1].m_aKeys.clear();
        // The blank cells and events assigned here give the tests vectors of full size to index
        // into.
        m_aEvents.assign(kRing, TCtrEvent());
        m_nKeyNumFmt = TKeyNumFormat::knfDallas;
        m_aKeyTopIdxs = {0, -1};
        m_nConnectStatus = TConnectionStatus::csConnected;
    }
};

// A parameter command of the groups AMask over the items the controller object holds.
TCtrParamsArgs GroupsArgs(uint32_t AMask)
{
    TCtrParamsArgs a;
    a.nGroups = AMask;
    return a;
}

// Derives the key from i alone, so a test can write it and later compute the expected value again.
// Numbers are distinct: i = 0 gives 0x1000100007 and i = 1 gives 0x1000110008. The indexes 0, 5,
// 10 and so on become master keys, and the access byte wraps, so index 300 gets 44.
TCtrKey MakeKey(int i)
{
    TCtrKey k;
    k.m_fEnabled = true;
    k.m_rKeyNum = TKeyNum(uint64_t(0x100000 + i) * 0x10001 + 7);
    k.m_nKeyType = i % 5 == 0 ? TKeyType::ktMaster : TKeyType::ktSimple;
    k.m_nAccess = uint8_t(i % 256);
    return k;
}

// Restores the published device settings at the end of a test.
struct TSettingsGuard
{
    // The copy is taken when the guard is constructed, so the guard has to be declared before
    // SetDevSettings is called. The destructor also runs when a failed ASSERT returns from the
    // test early.
    TDevSettings saved = GetDevSettings();
    ~TSettingsGuard() { SetDevSettings(saved); }
};

// Connects a converter thread to the emulator and hangs a TDataCtr on it. Tests act through the
// queue: Add and Fn hand over a command, and the rig's Result or Take waits for its end.
// Controller fields belong under m_oCS or inside Fn while the thread may use them. m_oCtr is
// declared after m_oRig and so is destroyed first, which is why TearDown has to stop the thread
// before that.
class CtrData : public ::testing::Test
{
protected:
    // Order matters: the rig must be connected before the controller is created on its converter,
    // and Prime goes through Fn so that it runs on the converter thread. The controller has
    // address 3, which the tests' direct requests use as well.
    void Start(QStringList AArgs = {}, TCtrFlags AFlags = {})
    {
        TCvtRig::TOptions o;
        o.aArgs = AArgs;
        o.nRequestTO = 700;
        // The read-back test counts on these two tries when it expects two writes and two reads.
        o.nTries = 2;
        ASSERT_NO_FATAL_FAILURE(m_oRig.Prepare(o));
        m_oRig.Run();
        ASSERT_TRUE(m_oRig.WaitConnected()) << m_oRig.Emu().Log().toStdString();
        m_oCtr = std::make_unique<TDataCtr>(&m_oRig.Cvt());
        m_oCtr->Setup(MakeCtrId(0x24, -1, 3), TCtrModel::ctrmQ7tNet);
        ASSERT_EQ(Fn([&](TCvtThread&) {
                      m_oCtr->Prime(AFlags);
                      return S_OK;
                  }),
                  S_OK);
    }

    // Runs even when Start failed, so the converter may not exist yet. The thread must end here,
    // while m_oCtr is still alive, because its commands work on that object.
    void TearDown() override
    {
        if (m_oRig.m_oCvt)
            m_oRig.m_oCvt->Stop(true);
    }

    // The raw pointer is kept as the handle to wait on, since AddCmd takes ownership. Fields are
    // filled in first: once queued, the command may start on the other thread at once.
    TCvtCmd* Add(TController::TCmdKind AKind, TCvtCmdArgs AArgs = {})
    {
        auto o = std::make_unique<TCvtCmd>();
        o->m_pCtr = m_oCtr.get();
        o->m_nCmdKind = uint8_t(AKind);
        o->m_oArgs = std::move(AArgs);
        TCvtCmd* p = o.get();
        m_oRig.Cvt().AddCmd(std::move(o));
        return p;
    }

    HRESULT Run(TController::TCmdKind AKind, TCvtCmdArgs AArgs = {}, int AMs = kWaitBudgetMs)
    {
        return m_oRig.Result(Add(AKind, std::move(AArgs)), AMs);
    }

    // Runs AFn on the converter thread and waits for its result. The wait is what lets callers
    // capture locals by reference and read them right after. No command kind is set, because
    // ExecuteCmd finds these commands by type.
    HRESULT Fn(std::function<HRESULT(TCvtThread&)> AFn)
    {
        auto o = std::make_unique<TFnCmd>();
        o->m_pCtr = m_oCtr.get();
        o->fn = std::move(AFn);
        TCvtCmd* p = o.get();
        m_oRig.Cvt().AddCmd(std::move(o));
        return m_oRig.Result(p);
    }

    // Memory of the emulator's controller, read by the program's own request.
    QByteArray ReadMem(uint8_t ABank, uint8_t AArea, uint16_t AOffset, uint8_t ALen)
    {
        QByteArray a;
        EXPECT_EQ(Fn([&](TCvtThread& c) {
                      const uint8_t* p = nullptr;
                      c.SendCtrRead(3, m_oCtr->m_nReadCmd, ABank, AArea, AOffset, ALen, p);
                      // p points to bytes this method does not own, so they are copied before the
                      // command ends and the thread goes on to another request.
                      a = QByteArray(reinterpret_cast<const char*>(p), ALen);
                      return S_OK;
                  }),
                  S_OK);
        return a;
    }

    // Marks a run of cells as pending under the lock. AFill false puts blank keys there, which a
    // write turns into erased records. The whole key is assigned first, because that assignment
    // replaces the two sync fields set after it.
    void SetKeys(int AFirst, int ACount, TCtrSyncMode AMode, bool AFill)
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        for (int i = AFirst; i < AFirst + ACount; ++i) {
            TCtrKey& k = m_oCtr->m_aBanks[0].m_aKeys[size_t(i)];
            k = AFill ? MakeKey(i) : TCtrKey();
            k.m_nSyncMode = AMode;
            k.m_nSyncStatus = TCtrSyncStatus::ssPending;
        }
    }

    std::vector<TCtrKey> Keys()
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        return m_oCtr->m_aBanks[0].m_aKeys;
    }

    // The controller commands the emulator executed, as (command, data) pairs.
    std::vector<std::pair<int, QByteArray>> EmuCmds()
    {
        // Parses the whole log so far, so tests that care about one command note the size
        // beforehand and look at the entries from there on. The data of a memory request begins
        // with bank, area, length and a two-byte offset, high byte first: 00a0080048 is bank 0,
        // area A0, 8 bytes at 0x0048 = 72.
        std::vector<std::pair<int, QByteArray>> a;
        static const QRegularExpression re(QStringLiteral("ctr-cmd (\\d+) ([0-9a-f]*)"));
        auto it = re.globalMatch(m_oRig.Emu().Log());
        while (it.hasNext()) {
            const auto m = it.next();
            a.emplace_back(m.captured(1).toInt(), QByteArray::fromHex(m.captured(2).toLatin1()));
        }
        return a;
    }

    TCvtRig m_oRig;
    std::unique_ptr<TDataCtr> m_oCtr;
};

// A group is selected by the bit whose position is its enum value, the form nGroups takes.
constexpr uint32_t kKeysMask = 1u << int(TCtrParamKind::ctrpKeys);

} // namespace

TEST_F(CtrData, AFullBankOfKeysTravelsWithItsCommandsAndMatchesTheMemoryCellForCell)
{
    Start();
    // Every cell of the bank, carried by the write command itself.
    TCtrParamItems rWrite;
    // The controller object's own bank is still blank after Prime, so the keys written can come
    // only from the command.
    rWrite.aBanks[0].m_aKeys.resize(kMaxKeys);
    for (int i = 0; i < kMaxKeys; ++i) {
        TCtrKey& k = rWrite.aBanks[0].m_aKeys[size_t(i)];
        k = MakeKey(i);
        k.m_nSyncMode = TCtrSyncMode::smWrite;
        k.m_nSyncStatus = TCtrSyncStatus::ssPending;
    }
    // Take hands the finished command object back, where Result gives the status alone; the
    // arguments and counters are needed below.
    auto oWrite = m_oRig.Take(Add(TController::TCmdKind::cWriteCtrParams, TCtrParamsArgs{kKeysMask, rWrite, S_OK}));
    ASSERT_TRUE(oWrite);
    EXPECT_EQ(oWrite->Status(), S_OK);
    EXPECT_EQ(oWrite->m_nTotal.load(), kMaxKeys);
    EXPECT_EQ(oWrite->m_nCurrent.load(), kMaxKeys);
    // Its completion carries what the controller confirmed.
    const auto* pWritten = oWrite->ArgsIf<TCtrParamsArgs>();
    ASSERT_TRUE(pWritten != nullptr && pWritten->oItems);
    EXPECT_EQ(pWritten->nPassedOver, S_OK);
    // The top index is one past the highest used record, so a full bank gives 2024.
    EXPECT_EQ(pWritten->oItems->aKeyTopIdxs[0], kMaxKeys);
    for (const TCtrKey& k : pWritten->oItems->aBanks[0].m_aKeys)
        ASSERT_EQ(k.m_nSyncStatus, TCtrSyncStatus::ssSucc);

    // The controller's own memory, cell for cell.
    const QByteArray aMemory = m_oRig.Emu().Memory(0, 0xA0, 192, kMaxKeys * 8);
    // Keys lie from offset 192 to the bank's end: 2024 * 8 = 16192 bytes, and 192 + 16192 = 16384.
    ASSERT_EQ(aMemory.size(), kMaxKeys * 8) << m_oRig.Emu().Log().toStdString();
    for (int i = 0; i < kMaxKeys; ++i) {
        uint8_t aCell[8];
        EncodeCtrKey(MakeKey(i), 8, false, aCell);
        ASSERT_EQ(aMemory.mid(i * 8, 8), QByteArray(reinterpret_cast<const char*>(aCell), 8)) << "cell " << i;
    }

    // A read carrying empty cells asked for brings every key back.
    TCtrParamItems rRead;
    // The cells asked for are blank, so the numbers, types and access bytes compared below must
    // have come from the controller's memory.
    rRead.aBanks[0].m_aKeys.resize(kMaxKeys);
    for (TCtrKey& k : rRead.aBanks[0].m_aKeys) {
        k.m_nSyncMode = TCtrSyncMode::smRead;
        k.m_nSyncStatus = TCtrSyncStatus::ssPending;
    }
    auto oRead = m_oRig.Take(Add(TController::TCmdKind::cReadCtrParams, TCtrParamsArgs{kKeysMask, rRead, S_OK}));
    ASSERT_TRUE(oRead);
    EXPECT_EQ(oRead->Status(), S_OK);
    const auto* pRead = oRead->ArgsIf<TCtrParamsArgs>();
    ASSERT_TRUE(pRead != nullptr && pRead->oItems);
    const std::vector<TCtrKey>& aKeys = pRead->oItems->aBanks[0].m_aKeys;
    ASSERT_EQ(int(aKeys.size()), kMaxKeys);
    for (int i = 0; i < kMaxKeys; ++i) {
        const TCtrKey& k = aKeys[size_t(i)];
        const TCtrKey e = MakeKey(i);
        ASSERT_EQ(k.m_nSyncStatus, TCtrSyncStatus::ssSucc) << i;
        ASSERT_TRUE(k.m_fEnabled) << i;
        ASSERT_EQ(k.m_rKeyNum, e.m_rKeyNum) << i;
        ASSERT_EQ(k.m_nKeyType, e.m_nKeyType) << i;
        ASSERT_EQ(k.m_nAccess, e.m_nAccess) << i;
    }
    // Blocks of at most six records.
    for (const auto& [nCmd, aData] : EmuCmds()) {
        // The size test stands first because aData[1] and aData[2] are read after it. The limit 48
        // is six records of 8 bytes.
        if ((nCmd == m_oCtr->m_nReadCmd || nCmd == m_oCtr->m_nWriteCmd) && aData.size() >= 5 &&
            uint8_t(aData[1]) == 0xA0) {
            EXPECT_LE(uint8_t(aData[2]), 48);
        }
    }
}

TEST_F(CtrData, LineCutInTheMiddleOfAKeyWriteLeavesOnlyVerifiedCellsInSync)
{
    TSettingsGuard g;
    TDevSettings s = g.saved;
    // Turns on reading back after a write, so a block counts as in sync once its bytes were seen
    // in the controller.
    s.m_fAdvCheckAtWrite = true;
    SetDevSettings(s);
    Start({QStringLiteral("--cut-after-writes"), QStringLiteral("5")});
    SetKeys(0, 100, TCtrSyncMode::smWrite, true);
    // 100 keys need 17 blocks of up to six, but the line goes dead after the fifth write. Five
    // verified blocks cover cells 0 to 29; the rest must stay pending, since nothing confirmed
    // them.
    const HRESULT r = Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask));
    EXPECT_NE(r, S_OK);
    // E_PENDING is ruled out as well: the command has to end with an error, not stay unfinished.
    EXPECT_NE(r, E_PENDING);
    const auto aKeys = Keys();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(aKeys[size_t(i)].m_nSyncStatus, i < 30 ? TCtrSyncStatus::ssSucc : TCtrSyncStatus::ssPending) << i;
}

TEST_F(CtrData, AWriteThatDoesNotReadBackFailsAndClaimsNothing)
{
    TSettingsGuard g;
    TDevSettings s = g.saved;
    s.m_fAdvCheckAtWrite = true;
    SetDevSettings(s);
    Start({QStringLiteral("--ignore-bank-writes")});
    SetKeys(10, 3, TCtrSyncMode::smWrite, true);
    // The three keys at 10 to 12 fit in one block. The emulator ignores the write, the bytes read
    // back differ, and that mismatch is retried before the command ends with ZR_E_WRITEVALIDATION.
    EXPECT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), TCtrData::ZR_E_WRITEVALIDATION);
    const auto aKeys = Keys();
    for (int i = 10; i < 13; ++i)
        EXPECT_EQ(aKeys[size_t(i)].m_nSyncStatus, TCtrSyncStatus::ssPending);
    // The top index must not move to 13 on the strength of an unconfirmed write.
    EXPECT_EQ(m_oCtr->m_aKeyTopIdxs[0], 0);
    // Each try wrote and read back once.
    int nWrites = 0, nReads = 0;
    for (const auto& [nCmd, aData] : EmuCmds()) {
        nWrites += nCmd == m_oCtr->m_nWriteCmd ? 1 : 0;
        nReads += nCmd == m_oCtr->m_nReadCmd && uint8_t(aData[1]) == 0xA0 ? 1 : 0;
    }
    EXPECT_EQ(nWrites, 2);
    EXPECT_EQ(nReads, 2);
}

TEST_F(CtrData, WithoutTheCheckAWriteIsNeverReadBack)
{
    TSettingsGuard g;
    TDevSettings s = g.saved;
    s.m_fAdvCheckAtWrite = false;
    SetDevSettings(s);
    Start();
    SetKeys(0, 6, TCtrSyncMode::smWrite, true);
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        // Cells 4 and 5 are still pending but disabled, so the highest used index is 3 and the top
        // becomes 4 after the write.
        m_oCtr->m_aBanks[0].m_aKeys[4].m_fEnabled = false;
        m_oCtr->m_aBanks[0].m_aKeys[5].m_fEnabled = false;
    }
    EXPECT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    EXPECT_EQ(m_oCtr->m_aKeyTopIdxs[0], 4);
    // This loop looks at the whole log, so it has to come before ReadMem, which sends the read
    // command itself.
    for (const auto& [nCmd, aData] : EmuCmds())
        EXPECT_NE(nCmd, m_oCtr->m_nReadCmd);
    // Erasing records 2 and 3 brings the top down to 2.
    SetKeys(2, 2, TCtrSyncMode::smWrite, false);
    EXPECT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    EXPECT_EQ(m_oCtr->m_aKeyTopIdxs[0], 2);
    // Record 2 starts at 192 + 2 * 8 = 208; an erased record is filled with 55 bytes.
    EXPECT_EQ(ReadMem(0, 0xA0, 192 + 16, 16), QByteArray(16, '\x55'));
}

TEST_F(CtrData, EventsAcrossTheRingsEnd)
{
    // Ten events from index 2044 fill 2044 to 2047 and go on at 0 to 5, so the write index is
    // (2044 + 10) % 2048 = 6.
    Start(
        {QStringLiteral("--events"), QStringLiteral("10"), QStringLiteral("--events-at"), QString::number(kRing - 4)});
    // The keys the events refer to.
    SetKeys(0, 4, TCtrSyncMode::smWrite, true);
    ASSERT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        m_oCtr->m_nEvWrIdx = 6;
        m_oCtr->m_nEvRdIdx = kRing - 4;
    }
    const size_t nBefore = EmuCmds().size();
    EXPECT_EQ(Run(TController::TCmdKind::cReadEvents, TReadEventsArgs{kRing - 4, 10, true}), S_OK);

    std::vector<TCtrEvent> aEv;
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        aEv = m_oCtr->m_aEvents;
        EXPECT_EQ(m_oCtr->m_nEvRdIdx, 6);
        EXPECT_EQ(m_oCtr->m_rReadEvents.nCount, 0);
    }
    for (int k = 0; k < 10; ++k) {
        // k = 3 is index 2047 and k = 4 is index 0.
        const TCtrEvent& e = aEv[size_t((kRing - 4 + k) % kRing)];
        ASSERT_TRUE(e.GetValid()) << k;
        const TCtrKey rKey = MakeKey(k / 2);
        if (k % 2 == 0) {
            EXPECT_EQ(e.m_nEvType, TCtrEventType::ceKeyOpen) << k;
            // The emulator's events go round four keys, two entries to a key: k = 8 gives 8 / 2 %
            // 4 = 0 again.
            EXPECT_EQ(e.m_nKeyIdx, k / 2 % 4);
        } else {
            // A passage takes the key and the direction of the key event before it.
            EXPECT_EQ(e.m_nEvType, TCtrEventType::cePassage) << k;
            EXPECT_EQ(e.GetDirect(), TPassageDirection::pdIn);
        }
        EXPECT_EQ(e.m_rKey.m_nSyncStatus, TCtrSyncStatus::ssSucc) << k;
        EXPECT_EQ(e.m_rKey.m_rKeyNum, MakeKey(k / 2 % 4).m_rKeyNum) << k;
        (void)rKey;
    }
    // Index 6 is one past the range, where the controller writes next, and must not have been
    // filled in.
    EXPECT_FALSE(aEv[6].GetValid());
    // Event blocks never wrap: one up to the ring's end, one from index 0; one key block serves all.
    const auto aCmds = EmuCmds();
    std::vector<std::pair<int, int>> aEvReads;
    int nKeyReads = 0;
    for (size_t i = nBefore; i < aCmds.size(); ++i) {
        const auto& [nCmd, a] = aCmds[i];
        if (nCmd != m_oCtr->m_nReadCmd || a.size() < 5)
            continue;
        // Turns the byte offset back into a ring index: the first block is at 2044 * 8 = 16352
        // with length 32 and is recorded as {2044, 4}. Bank 2 holds the events, while area A0 of
        // the other banks holds keys.
        const int nOfs = uint8_t(a[3]) * 256 + uint8_t(a[4]);
        if (uint8_t(a[0]) == 2)
            aEvReads.emplace_back(nOfs / 8, uint8_t(a[2]) / 8);
        else if (uint8_t(a[1]) == 0xA0)
            ++nKeyReads;
    }
    EXPECT_EQ(aEvReads, (std::vector<std::pair<int, int>>{{kRing - 4, 4}, {0, 6}}));
    EXPECT_EQ(nKeyReads, 1);
    // The read pointer went to the controller: address 6 x 8.
    EXPECT_EQ(ReadMem(0, 0xD0, 10, 2), QByteArray::fromHex("0030"));
}

TEST_F(CtrData, EventsTheControllerWritesOverAreNoLongerValid)
{
    Start({QStringLiteral("--events"), QStringLiteral("14")});
    SetKeys(0, 4, TCtrSyncMode::smWrite, true);
    ASSERT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        m_oCtr->m_nEvWrIdx = 14;
        m_oCtr->m_nEvRdIdx = 0;
    }
    // Makes entries 0 to 13 valid; without this the check at the end could not tell dropped
    // entries from those not yet read.
    ASSERT_EQ(Run(TController::TCmdKind::cReadEvents, TReadEventsArgs{0, 14, false}), S_OK);
    ASSERT_EQ(Fn([&](TCvtThread&) {
                  TCtrData d(*m_oCtr);
                  // Pretend the ring stood at 10 and moved to 14.
                  {
                      TCSLock oLock(m_oRig.Cvt().m_oCS);
                      m_oCtr->m_nEvWrIdx = 10;
                  }
                  // Moving the write index from 10 to 14 means entries 10 to 13 were overwritten
                  // in the ring, so their held copies are dropped. The second, identical call
                  // changes nothing and returns false.
                  EXPECT_TRUE(d.SetEventIdxs(14, 0, false));
                  EXPECT_FALSE(d.SetEventIdxs(14, 0, false));
                  // All valid: nothing is read and nothing notified.
                  EXPECT_FALSE(d.StartReadEvents(0, 10, false));
                  return S_OK;
              }),
              S_OK);
    TCSLock oLock(m_oRig.Cvt().m_oCS);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(m_oCtr->m_aEvents[size_t(i)].GetValid(), i < 10) << i;
}

TEST_F(CtrData, ClockSetAndReadBack)
{
    Start();
    EXPECT_EQ(Run(TController::TCmdKind::cSyncClock), S_OK);
    EXPECT_TRUE(m_oCtr->GetNotifications().Contains(TCtrNotification::ctrnClockSynchronized));
    ASSERT_EQ(Fn([&](TCvtThread& c) {
                  TCtrClock t;
                  bool fStopped = true;
                  uint16_t w = 0, r = 0;
                  TKeyNum n;
                  EXPECT_TRUE(c.TrySendReadRtcParameters(3, m_oCtr->m_nReadCmd, {}, t, fStopped, w, r, n));
                  EXPECT_FALSE(fStopped);
                  // The fields follow TSystemTime's order, with the day of the week between month
                  // and day. TCtrClock is read to the second, so the milliseconds are given as 0.
                  TSystemTime st{uint16_t(t.nYear), uint16_t(t.nMonth),  uint16_t(t.nDayOfWeek), uint16_t(t.nDay),
                                 uint16_t(t.nHour), uint16_t(t.nMinute), uint16_t(t.nSecond),    0};
                  TCtrData(*m_oCtr).SetClock(st, false, Now());
                  return S_OK;
              }),
              S_OK);
    // The clock is set and read by separate requests and counts whole seconds, so a small
    // difference is normal; 0 to 2 is accepted.
    EXPECT_LE(m_oCtr->m_nClockDiff, 2);
    EXPECT_GE(m_oCtr->m_nClockDiff, 0);
}

TEST_F(CtrData, ClockJudged)
{
    TSettingsGuard g;
    TDevSettings s = g.saved;
    s.m_nSyncClockSec = 60;
    SetDevSettings(s);
    Start();
    m_oCtr->m_fAutoSyncClock = true;
    TDateTime dtNow = 0;
    ASSERT_TRUE(TryEncodeDateTime(2026, 3, 1, 12, 0, 0, 0, dtNow));
    struct TCase
    {
        TSystemTime t;
        bool fStopped;
        int64_t nDiff;
        bool fSync;
    };
    // The limit of 60 is inclusive and works both ways: 12:00:59 is 59 off and left alone,
    // 12:01:00 and 11:59:00 are 60 off and ask for a sync. A stopped clock keeps its difference of
    // 3600 but asks for none. Month 13 is no valid date, so the difference is unknown.
    const TCase cases[] = {
        {{2026, 3, 7, 1, 12, 0, 59, 0}, false, 59, false},
        {{2026, 3, 7, 1, 12, 1, 0, 0}, false, 60, true},
        {{2026, 3, 7, 1, 11, 59, 0, 0}, false, 60, true},
        {{2026, 3, 7, 1, 13, 0, 0, 0}, true, 3600, false},
        {{2026, 13, 7, 1, 12, 0, 0, 0}, false, TCtrData::UnknownClockDiff, false},
    };
    for (const TCase& c : cases) {
        // Removed before each case, so a request raised by one case cannot pass as the result of
        // the next.
        m_oCtr->m_nFlags.Exclude(TController::TThreadFlag::tfNeedSyncClock);
        TCtrData(*m_oCtr).SetClock(c.t, c.fStopped, dtNow);
        EXPECT_EQ(m_oCtr->m_nClockDiff, c.nDiff);
        EXPECT_EQ(m_oCtr->m_nFlags.Contains(TController::TThreadFlag::tfNeedSyncClock), c.fSync) << c.nDiff;
    }
    // An invalid time notifies once per change into that state.
    m_oCtr->GetNotifications();
    // The loop ended on this same invalid time and the call above drained its notification, so a
    // repeat in the same state must raise none.
    TCtrData(*m_oCtr).SetClock(cases[4].t, false, dtNow);
    EXPECT_FALSE(m_oCtr->GetNotifications().Contains(TCtrNotification::ctrnClockIncorrect));
}

TEST_F(CtrData, LockTimesAndTimeZones)
{
    Start({}, TCtrFlags{TCtrFlag::ctrfElectro});
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        auto& t = m_oCtr->m_aBanks[0].m_aLockTimes;
        t[0] = {50, TCtrSyncMode::smWrite, TCtrSyncStatus::ssPending};
        t[2] = {700, TCtrSyncMode::smWrite, TCtrSyncStatus::ssPending};
        // The days mask and the start hour both derive from z, so records that changed places
        // would show: zone 4 has mask 0x10 and starts at 04:00.
        for (int z = 4; z < 7; ++z) {
            TCtrTimeZone& r = m_oCtr->m_aBanks[0].m_aTimeZones[size_t(z)];
            r = TCtrTimeZone();
            r.m_fEnabled = true;
            r.m_nDows = uint8_t(1 << z);
            r.m_nBegHour = uint16_t(z);
            r.m_nEndHour = 20;
            r.m_nEndMin = 30;
            r.m_nMode = TCtrMode::cmNormal;
            r.m_nSyncMode = TCtrSyncMode::smWrite;
            r.m_nSyncStatus = TCtrSyncStatus::ssPending;
        }
    }
    const uint32_t nMask = (1u << int(TCtrParamKind::ctrpLockTimes)) | (1u << int(TCtrParamKind::ctrpTimeZones));
    TCvtCmd* p = Add(TController::TCmdKind::cWriteCtrParams, GroupsArgs(nMask));
    auto o = m_oRig.Take(p);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Status(), S_OK);
    // The two pending lock times count as one item, since they share a record; the three zones
    // count one by one.
    EXPECT_EQ(o->m_nTotal.load(), 1 + 3);
    // Lock times: 50 goes as 1 and stays pending; control-close keeps the controller's value.
    EXPECT_EQ(ReadMem(0, 0xA0, 0, 6).left(6).at(0), char(1));
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        const auto& t = m_oCtr->m_aBanks[0].m_aLockTimes;
        EXPECT_EQ(t[0].m_nSyncStatus, TCtrSyncStatus::ssPending);
        EXPECT_EQ(t[2].m_nSyncStatus, TCtrSyncStatus::ssSucc);
        for (int z = 4; z < 7; ++z)
            EXPECT_EQ(m_oCtr->m_aBanks[0].m_aTimeZones[size_t(z)].m_nSyncStatus, TCtrSyncStatus::ssSucc) << z;
    }
    // Zones 4 and 5 as time-zone records, zone 6 as the power-control record.
    const QByteArray a = ReadMem(0, 0xA0, 120 + 32, 24);
    // Zones are 8 bytes each from offset 120, so zone 4 is at 120 + 4 * 8 = 152. The bytes are the
    // days mask 10, start 04 00 and end 20 30 in BCD, then zeros.
    EXPECT_EQ(a.left(8), QByteArray::fromHex("1004002030000000"));
    EXPECT_EQ(a.mid(8, 8), QByteArray::fromHex("2005002030000000"));
    TCtrTimeZone rZ;
    uint8_t nCfg = 1, nDelay = 1;
    DecodeEcRecord(reinterpret_cast<const uint8_t*>(a.constData()) + 16, rZ, nCfg, nDelay);
    EXPECT_EQ(rZ.m_nDows, 0x40);
    // The last byte of the 8-byte power-control record is a CRC over the seven before it: a[23] is
    // byte 7 of the record at a[16].
    EXPECT_EQ(uint8_t(a[23]), Crc8Dallas(reinterpret_cast<const uint8_t*>(a.constData()) + 16));

    // Read back: the zone written with cmNormal reads as inactive and still counts as equal.
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        // Zone 6 is left out of the read, as its place holds a power-control record.
        for (int z = 4; z < 6; ++z) {
            TCtrTimeZone& r = m_oCtr->m_aBanks[0].m_aTimeZones[size_t(z)];
            r.m_nSyncMode = TCtrSyncMode::smRead;
            r.m_nSyncStatus = TCtrSyncStatus::ssPending;
        }
    }
    EXPECT_EQ(Run(TController::TCmdKind::cReadCtrParams, GroupsArgs(1u << int(TCtrParamKind::ctrpTimeZones))), S_OK);
    TCSLock oLock(m_oRig.Cvt().m_oCS);
    EXPECT_EQ(m_oCtr->m_aBanks[0].m_aTimeZones[4].m_nMode, TCtrMode::cmInactive);
    EXPECT_EQ(m_oCtr->m_aBanks[0].m_aTimeZones[5].m_nSyncStatus, TCtrSyncStatus::ssSucc);
}

TEST_F(CtrData, MasksThatSelectNothingSendNothing)
{
    Start();
    const size_t nBefore = EmuCmds().size();
    // 0xFFFFFC01 sets bit 0 and bits 10 to 31, leaving out just bits 1 to 9. Bits that name no
    // group are ignored, and the command still succeeds.
    for (uint32_t nMask : {0u, 1u, 1u << 10, 0xFFFFFC01u}) {
        EXPECT_EQ(Run(TController::TCmdKind::cReadCtrParams, GroupsArgs(nMask)), S_OK);
        EXPECT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(nMask)), S_OK);
    }
    // Lock times with nothing pending: total 0, nothing read.
    EXPECT_EQ(Run(TController::TCmdKind::cReadCtrParams, GroupsArgs(1 << int(TCtrParamKind::ctrpLockTimes))), S_OK);
    // An unchanged log also shows that no read was made to find out that there was nothing to do.
    EXPECT_EQ(EmuCmds().size(), nBefore);
}

TEST_F(CtrData, ModesAntiPassbackAndOccupancy)
{
    Start({}, TCtrFlags{TCtrFlag::ctrfAPB, TCtrFlag::ctrfAntiCovid});
    ASSERT_EQ(Fn([&](TCvtThread&) {
                  TCtrData d(*m_oCtr);
                  d.SetSecurityMode(true);
                  EXPECT_TRUE(m_oCtr->m_fSecurityMode);
                  // The mode is kept twice, as a flag and as bit 0x08 of the state byte, and the
                  // two have to move together.
                  EXPECT_EQ(m_oCtr->m_nCtrState & 0x08, 0x08);
                  // Security state never read: an alarm switched on is not recorded.
                  d.SetAlarmMode(true);
                  EXPECT_FALSE(m_oCtr->m_fAlarmMode);
                  // Forced on by hand, because SetAlarmMode did not record it; the next call then
                  // shows that leaving security mode clears the alarm too.
                  m_oCtr->m_fAlarmMode = true;
                  d.SetSecurityMode(false);
                  EXPECT_FALSE(m_oCtr->m_fAlarmMode);
                  d.SetFireMode(true);
                  EXPECT_TRUE(m_oCtr->m_fFireMode);
                  EXPECT_EQ(m_oCtr->m_nFireState & 1, 1);

                  // A default configuration is stored as eight FF bytes at offset 176, which the
                  // read after this command confirms.
                  m_oCtr->m_rApbTime = TApbTimeConfig();
                  m_oCtr->m_rApbTime.m_nSyncStatus = TCtrSyncStatus::ssPending;
                  d.WriteApbTime();
                  EXPECT_EQ(m_oCtr->m_rApbTime.m_nSyncStatus, TCtrSyncStatus::ssSucc);

                  // The eight entries all carry smWrite, but just 2, 3, 4 and 6 are pending, so
                  // the status decides what is sent.
                  for (size_t i = 0; i < 8; ++i)
                      m_oCtr->m_aCvd19Maxs[i] = {true, uint16_t(100 + i), TCtrSyncMode::smWrite,
                                                 i == 2 || i == 3 || i == 4 || i == 6 ? TCtrSyncStatus::ssPending
                                                                                      : TCtrSyncStatus::ssUndef};
                  return S_OK;
              }),
              S_OK);
    EXPECT_EQ(ReadMem(0, 0xA0, 176, 8), QByteArray(8, '\xFF'));
    const size_t nBefore = EmuCmds().size();
    EXPECT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(1 << int(TCtrParamKind::ctrpCvd19Maxs))), S_OK);
    const auto aCmds = EmuCmds();
    std::vector<QByteArray> aWrites;
    for (size_t i = nBefore; i < aCmds.size(); ++i)
        if (aCmds[i].first == m_oCtr->m_nWriteCmd)
            aWrites.push_back(aCmds[i].second.left(5));
    // Entries 2 to 4 in one request (6 bytes at offset 4), then entry 6.
    EXPECT_EQ(aWrites, (std::vector<QByteArray>{QByteArray::fromHex("00d1060004"), QByteArray::fromHex("00d102000c")}));
    // Limits are two-byte words, low byte first, at twice the index: entry 2 holds 102 = 0x66 at
    // offset 4. Entries 0, 1, 5 and 7 were not pending, so they read 0 and not their 100 + i.
    EXPECT_EQ(ReadMem(0, 0xD1, 0, 16), QByteArray::fromHex("0000000066006700680000006a000000"));
}

namespace {

// Month, day, hour, minute and second in BCD: 1 March, 10:00:ASec.
QByteArray EvTime(int ASec)
{
    // ASec goes in as a plain byte, which equals its BCD form for the values 0 to 9 used here.
    return QByteArray::fromHex("03011000") + QByteArray(1, char(ASec));
}

QByteArray KeyAddr(int AIdx)
{
    // Record address, high byte first. Index 0 gives 00 C0; index 3000 gives 24192 = 0x5E80, which
    // is past the bank's 2024 records but still fits the two bytes.
    const int a = 192 + 8 * AIdx;
    return QByteArray(1, char(a >> 8)) + QByteArray(1, char(a & 0xFF));
}

// Ring entries 10 to 19 (the write index is 20): key, door, button and key-number events.
QByteArray TenEvents()
{
    QByteArray a;
    // Code, two address bytes and five time bytes make one 8-byte entry, so ten entries are 80
    // bytes. The key-number entry is appended by hand because it carries a number and no time.
    auto add = [&a](int ACode, const QByteArray& AAddr, int ASec) {
        a += QByteArray(1, char(ACode)) + AAddr + EvTime(ASec);
    };
    add(4, KeyAddr(0), 0);                        // 10 key opening, entry, key 0
    add(16, QByteArray(2, 0), 1);                 // 11 passage: key 0 and entry
    add(0, QByteArray(2, 0), 2);                  // 12 button opening
    add(17, QByteArray(2, 0), 3);                 // 13 passage, exit: no key
    a += QByteArray::fromHex("5500112233445566"); // 14 key number
    add(3, QByteArray(2, 0), 5);                  // 15 key not found, exit: the number before it
    add(4, KeyAddr(5000), 6);                     // 16 a key beyond the bank
    add(6, KeyAddr(3000), 7);                     // 17 the newest key event, beyond the bank too
    add(16, QByteArray(2, 0), 8);                 // 18 passage
    add(34, QByteArray(2, 0), 9);                 // 19 door closed
    return a;
}

} // namespace

TEST_F(CtrData, EventsCompletedWithKeysDirectionsAndNumbers)
{
    Start();
    SetKeys(0, 1, TCtrSyncMode::smWrite, true);
    ASSERT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    const QByteArray aRing = TenEvents();
    ASSERT_EQ(aRing.size(), 80);
    ASSERT_EQ(Fn([&](TCvtThread& c) {
                  const auto* p = reinterpret_cast<const uint8_t*>(aRing.constData());
                  // Entry 10 lies at 10 * 8 = 80 in bank 2. The 80 bytes go in two parts, 48 at
                  // offset 80 and 32 at offset 128, so that neither exceeds six records.
                  c.SendCtrWrite(3, m_oCtr->m_nWriteCmd, 2, 0xA0, 80, p, 48);
                  c.SendCtrWrite(3, m_oCtr->m_nWriteCmd, 2, 0xA0, 128, p + 48, 32);
                  TCSLock oLock(c.m_oCS);
                  m_oCtr->m_nEvWrIdx = 20;
                  m_oCtr->m_nEvRdIdx = 10;
                  // The number for the newest key event. Entry 17 points beyond the bank, so its
                  // number cannot come from a key record and is taken from here.
                  m_oCtr->m_rLastKeyNum = TKeyNum(uint64_t(0xABCDEF));
                  return S_OK;
              }),
              S_OK);
    const size_t nBefore = EmuCmds().size();
    ASSERT_EQ(Run(TController::TCmdKind::cReadEvents, TReadEventsArgs{10, 10, true}), S_OK);
    EXPECT_TRUE(m_oCtr->GetNotifications().Contains(TCtrNotification::ctrnNewEvents));

    std::vector<TCtrEvent> e;
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        e = m_oCtr->m_aEvents;
    }
    const TKeyNum rKey0 = MakeKey(0).m_rKeyNum;
    // The bytes 11 22 33 44 55 66 of entry 14 are least significant first, so as an integer they
    // read 0x665544332211.
    const TKeyNum rNumber = TKeyNum(uint64_t(0x665544332211));
    struct TCase
    {
        int nIdx;
        TCtrEventType nType;
        TPassageDirection nDir;
        TCtrSyncStatus nStatus;
        TKeyNum rNum;
    };
    using D = TPassageDirection;
    using S = TCtrSyncStatus;
    // Entries lean on the ones before them: 11 repeats key 0 from 10, 15 takes the number stored
    // by 14, and 18 and 19 carry on with the key of 17. 13 is an exit with no exit key event
    // before it, so its key is blank. 16 fails because its record is outside the bank and it is
    // not the newest key event.
    const TCase cases[] = {
        {10, TCtrEventType::ceKeyOpen, D::pdIn, S::ssSucc, rKey0},
        {11, TCtrEventType::cePassage, D::pdIn, S::ssSucc, rKey0},
        {12, TCtrEventType::ceButtonOpen, D::pdIn, S::ssUndef, TKeyNum()},
        {13, TCtrEventType::cePassage, D::pdOut, S::ssSucc, TKeyNum()},
        {14, TCtrEventType::ceKeyNumber, D::pdOut, S::ssSucc, rNumber},
        {15, TCtrEventType::ceKeyNotFound, D::pdOut, S::ssSucc, rNumber},
        {16, TCtrEventType::ceKeyOpen, D::pdIn, S::ssFail, TKeyNum()},
        {17, TCtrEventType::ceKeyAccess, D::pdIn, S::ssSucc, TKeyNum(uint64_t(0xABCDEF))},
        {18, TCtrEventType::cePassage, D::pdIn, S::ssSucc, TKeyNum(uint64_t(0xABCDEF))},
        {19, TCtrEventType::ceClose, D::pdIn, S::ssSucc, TKeyNum(uint64_t(0xABCDEF))},
    };
    for (const TCase& c : cases) {
        const TCtrEvent& r = e[size_t(c.nIdx)];
        EXPECT_TRUE(r.GetValid()) << c.nIdx;
        EXPECT_EQ(r.m_nEvType, c.nType) << c.nIdx;
        EXPECT_EQ(r.GetDirect(), c.nDir) << c.nIdx;
        EXPECT_EQ(r.m_rKey.m_nSyncStatus, c.nStatus) << c.nIdx;
        EXPECT_EQ(r.m_rKey.m_rKeyNum, c.rNum) << c.nIdx;
    }
    // The key-number entry is dated by the entry after it.
    EXPECT_EQ(e[14].m_dtDateTime, e[15].m_dtDateTime);
    // Rules out that the two dates agree merely because neither was set.
    EXPECT_NE(e[15].m_dtDateTime, 0);

    // Two event blocks, one key block (keys beyond the bank cost no request), the read pointer.
    int nEvReads = 0, nKeyReads = 0;
    QByteArray aPointer;
    const auto aCmds = EmuCmds();
    for (size_t i = nBefore; i < aCmds.size(); ++i) {
        const auto& [nCmd, a] = aCmds[i];
        if (nCmd == m_oCtr->m_nReadCmd && uint8_t(a[1]) == 0xA0)
            ++(uint8_t(a[0]) == 2 ? nEvReads : nKeyReads);
        if (nCmd == m_oCtr->m_nWriteCmd && uint8_t(a[1]) == 0xD0)
            aPointer = a;
    }
    // Ten events in blocks of at most six make 6 + 4.
    EXPECT_EQ(nEvReads, 2);
    EXPECT_EQ(nKeyReads, 1);
    // Two bytes at offset 10 of area D0 hold the read pointer as a byte address: 20 * 8 = 160 =
    // 0x00A0.
    EXPECT_EQ(aPointer, QByteArray::fromHex("00d002000a00a0"));
    EXPECT_EQ(ReadMem(0, 0xD0, 10, 2), QByteArray::fromHex("00a0"));
}

TEST_F(CtrData, TheEventLogIsFedInQuickStepsOfOneRequest)
{
    Start();
    SetKeys(0, 1, TCtrSyncMode::smWrite, true);
    ASSERT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    const QByteArray aRing = TenEvents();
    ASSERT_EQ(Fn([&](TCvtThread& c) {
                  const auto* p = reinterpret_cast<const uint8_t*>(aRing.constData());
                  c.SendCtrWrite(3, m_oCtr->m_nWriteCmd, 2, 0xA0, 80, p, 48);
                  c.SendCtrWrite(3, m_oCtr->m_nWriteCmd, 2, 0xA0, 128, p + 48, 32);
                  TCSLock oLock(c.m_oCS);
                  m_oCtr->m_nEvWrIdx = 20;
                  m_oCtr->m_nEvRdIdx = 10;
                  // This index marks how far the event log has been fed; the steps below carry it
                  // from here to the write index.
                  m_oCtr->m_nEvReadIdx = 10;
                  return S_OK;
              }),
              S_OK);
    std::vector<size_t> aRequests;
    // The bound of ten ends the loop, and fails the comparison below, if StepReadEvents kept
    // returning true.
    for (int nStep = 0; nStep < 10; ++nStep) {
        const size_t n0 = EmuCmds().size();
        bool fMore = false;
        ASSERT_EQ(Fn([&](TCvtThread&) {
                      fMore = TCtrData(*m_oCtr).StepReadEvents();
                      return S_OK;
                  }),
                  S_OK);
        // Fn has waited for the step, so the growth of the log is what that one step sent.
        aRequests.push_back(EmuCmds().size() - n0);
        if (!fMore)
            break;
    }
    // Two event blocks, one key block, then the end of the range without a request.
    EXPECT_EQ(aRequests, (std::vector<size_t>{1, 1, 1, 0}));
    TCSLock oLock(m_oRig.Cvt().m_oCS);
    EXPECT_EQ(m_oCtr->m_nEvReadIdx, 20);
    EXPECT_EQ(m_oCtr->m_rReadEvents.nCount, 0);
    EXPECT_TRUE(m_oCtr->m_aEvents[19].GetValid());
}

TEST_F(CtrData, GroupsServedAndCounted)
{
    Start({}, TCtrFlags{TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfDualZone, TCtrFlag::ctrfExtAsk, TCtrFlag::ctrfModes});
    const uint32_t nInfo = 1u << int(TCtrParamKind::ctrpInfoLines);
    const uint32_t nLock = 1u << int(TCtrParamKind::ctrpLockTimes);
    const uint32_t nZones = 1u << int(TCtrParamKind::ctrpTimeZones);
    const uint32_t nSec = (1u << int(TCtrParamKind::ctrpSecurity)) | (1u << int(TCtrParamKind::ctrpFire));
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        // Security waits to be read and fire to be written, so the read and the write command
        // would each find one pending item under the same mask.
        m_oCtr->m_rSecurity.m_nSyncMode = TCtrSyncMode::smRead;
        m_oCtr->m_rSecurity.m_nSyncStatus = TCtrSyncStatus::ssPending;
        m_oCtr->m_rFire.m_nSyncMode = TCtrSyncMode::smWrite;
        m_oCtr->m_rFire.m_nSyncStatus = TCtrSyncStatus::ssPending;
        // Zone 3 of the second door, a mode zone.
        m_oCtr->m_aBanks[1].m_aTimeZones[3].m_nSyncMode = TCtrSyncMode::smRead;
        m_oCtr->m_aBanks[1].m_aTimeZones[3].m_nSyncStatus = TCtrSyncStatus::ssPending;
        m_oCtr->m_aModeTZs[1].m_nSyncMode = TCtrSyncMode::smRead;
        m_oCtr->m_aModeTZs[1].m_nSyncStatus = TCtrSyncStatus::ssPending;
    }
    // What the last command's completion says of the groups it passed over.
    HRESULT nPassedOver = E_PENDING;
    // Returns the total, or -1 if the command did not come back, with the progress in VCurrent and
    // the reason for groups passed over in nPassedOver. EXPECT is used because a fatal ASSERT
    // cannot return from a lambda that yields int.
    auto Counted = [&](TController::TCmdKind AKind, uint32_t AMask, int32_t& VCurrent) {
        auto o = m_oRig.Take(Add(AKind, GroupsArgs(AMask)));
        EXPECT_TRUE(o);
        if (!o)
            return -1;
        EXPECT_EQ(o->Status(), S_OK);
        const auto* pDone = o->ArgsIf<TCtrParamsArgs>();
        nPassedOver = pDone != nullptr ? pDone->nPassedOver : E_PENDING;
        VCurrent = o->m_nCurrent;
        return int(o->m_nTotal);
    };
    int32_t nCurrent = 0;
    size_t n0 = EmuCmds().size();
    // The converter is not in advanced mode: security and fire are passed over, and each completion
    // says why (their items stay pending).
    EXPECT_EQ(Counted(TController::TCmdKind::cReadCtrParams, nSec, nCurrent), 0);
    // Counted has also checked for S_OK: passing a group over does not fail the command, so this
    // field is where the reason shows.
    EXPECT_EQ(nPassedOver, ZR_E_CVTMODE);
    EXPECT_EQ(Counted(TController::TCmdKind::cWriteCtrParams, nSec, nCurrent), 0);
    EXPECT_EQ(nPassedOver, ZR_E_CVTMODE);
    EXPECT_EQ(EmuCmds().size(), n0);

    // Information lines count one item: the lock times of both banks are then read.
    EXPECT_EQ(Counted(TController::TCmdKind::cReadCtrParams, nInfo | nLock, nCurrent), 1);
    EXPECT_EQ(nPassedOver, S_OK);
    // Progress can end above the total, which was 1: the lock-time reads were not counted
    // beforehand.
    EXPECT_EQ(nCurrent, 3);
    int nLockReads = 0;
    const auto aCmds = EmuCmds();
    // mid(1, 4) skips the bank byte, so the reads of both banks match one pattern: area A0, 8
    // bytes, offset 0.
    for (size_t i = n0; i < aCmds.size(); ++i)
        if (aCmds[i].first == m_oCtr->m_nReadCmd && aCmds[i].second.mid(1, 4) == QByteArray::fromHex("a0080000"))
            ++nLockReads;
    EXPECT_EQ(nLockReads, 2);
    // A write counts the information lines but never serves them.
    n0 = EmuCmds().size();
    EXPECT_EQ(Counted(TController::TCmdKind::cWriteCtrParams, nInfo, nCurrent), 1);
    EXPECT_EQ(nCurrent, 0);
    EXPECT_EQ(EmuCmds().size(), n0);

    // Zones: the second door's zone 3 lies in bank 0 at 72; mode zone 1 at 112.
    n0 = EmuCmds().size();
    // In the requests below 72 is 0x48 and 112 is 0x70. The two records are not neighbours, so
    // they take two reads.
    EXPECT_EQ(Counted(TController::TCmdKind::cReadCtrParams, nZones, nCurrent), 2);
    EXPECT_EQ(nCurrent, 2);
    std::vector<QByteArray> aReads;
    const auto aZoneCmds = EmuCmds();
    for (size_t i = n0; i < aZoneCmds.size(); ++i)
        aReads.push_back(aZoneCmds[i].second.left(5));
    EXPECT_EQ(aReads, (std::vector<QByteArray>{QByteArray::fromHex("00a0080048"), QByteArray::fromHex("00a0080070")}));
}

TEST_F(CtrData, ExtendedStatusReadings)
{
    Start();
    ASSERT_EQ(Fn([&](TCvtThread&) {
                  // The state 0x44 combines 0x04, the door lock, with 0x40, fire.
                  TCtrData d(*m_oCtr);
                  // Mode, door lock and fire from the state byte.
                  EXPECT_TRUE(d.ApplyExtAsk(TCtrMode::cmFree, 1, 120, 25, 30, 0x44, true));
                  return S_OK;
              }),
              S_OK);
    auto n = m_oCtr->GetNotifications();
    EXPECT_TRUE(n.Contains(TCtrNotification::ctrnCtrModeChanged));
    EXPECT_TRUE(n.Contains(TCtrNotification::ctrnLockDoorChanged));
    EXPECT_TRUE(n.Contains(TCtrNotification::ctrnFireModeChanged));
    EXPECT_TRUE(n.Contains(TCtrNotification::ctrnExtAskChanged));
    EXPECT_TRUE(m_oCtr->m_fLockDoor);
    EXPECT_TRUE(m_oCtr->m_fFireMode);
    EXPECT_EQ(m_oCtr->m_nFireState & 1, 1);

    // Only the temperature changes: the readings are notified, no mode.
    bool fModes = true;
    // fModes starts as true, so the false below is the call's own answer. The return value speaks
    // of modes; changed readings show in the notifications.
    ASSERT_EQ(Fn([&](TCvtThread&) {
                  fModes = TCtrData(*m_oCtr).ApplyExtAsk(TCtrMode::cmFree, 1, 120, 26, 30, 0x44, true);
                  return S_OK;
              }),
              S_OK);
    EXPECT_FALSE(fModes);
    // The earlier GetNotifications call emptied the set, so this one holds nothing left over from
    // the first readings.
    n = m_oCtr->GetNotifications();
    EXPECT_TRUE(n.Contains(TCtrNotification::ctrnExtAskChanged));
    EXPECT_FALSE(n.Contains(TCtrNotification::ctrnCtrModeChanged));
    EXPECT_FALSE(n.Contains(TCtrNotification::ctrnFireModeChanged));
    EXPECT_EQ(m_oCtr->m_nTemperature, 26);

    // Nothing new: nothing notified.
    ASSERT_EQ(Fn([&](TCvtThread&) {
                  TCtrData(*m_oCtr).ApplyExtAsk(TCtrMode::cmFree, 1, 120, 26, 30, 0x44, true);
                  return S_OK;
              }),
              S_OK);
    EXPECT_TRUE(m_oCtr->GetNotifications().IsEmpty());
}

TEST_F(CtrData, ExtendedStatusReadingsReachTheScanRecord)
{
    Start();
    TScanCtrInfo oRec;
    bool fNotify = false;
    ASSERT_EQ(Fn([&](TCvtThread&) {
                  // oRec is a local of the test, so the pointer set here is removed again in the
                  // second command, before oRec goes out of scope.
                  m_oCtr->m_pSCI = &oRec;
                  // Without the flag the record is left alone.
                  TCtrData(*m_oCtr).ApplyExtAsk(TCtrMode::cmFree, 1, 120, 25, 30, 0x04, false);
                  return S_OK;
              }),
              S_OK);
    EXPECT_FALSE(oRec.m_nFlags.Contains(TSCIFlag::scifSensorsValid));
    ASSERT_EQ(Fn([&](TCvtThread&) {
                  // Cleared first, so that a true value afterwards was set by this call; it is
                  // copied within the same command, before later work on the thread can change it.
                  m_oCtr->m_fNotifySCI = false;
                  // Only the readings change: the record takes them all the same.
                  TCtrData(*m_oCtr).ApplyExtAsk(TCtrMode::cmFree, 2, 121, 26, 31, 0x04, true);
                  fNotify = m_oCtr->m_fNotifySCI;
                  m_oCtr->m_pSCI = nullptr;
                  return S_OK;
              }),
              S_OK);
    EXPECT_TRUE(fNotify);
    EXPECT_TRUE(oRec.m_nFlags.Contains(TSCIFlag::scifSensorsValid));
    EXPECT_TRUE(oRec.m_nFlags.Contains(TSCIFlag::scifCtrModeValid));
    EXPECT_EQ(oRec.m_nCtrMode, TCtrMode::cmFree);
    EXPECT_EQ(oRec.m_nSecDiff, 2);
    EXPECT_EQ(oRec.m_n12V, 121);
    EXPECT_EQ(oRec.m_nTemperature, 26);
    EXPECT_EQ(oRec.m_nCR2032, 31);
    EXPECT_EQ(oRec.m_nExtAskState, 0x04);
    // 0x04 in the state byte is the door lock. One flag tells that the lock state is known, the
    // next gives its value.
    EXPECT_TRUE(oRec.m_nFlags.Contains(TSCIFlag::scifLockDoorValid));
    EXPECT_TRUE(oRec.m_nFlags.Contains(TSCIFlag::scifLockDoor));
    EXPECT_FALSE(oRec.m_nFlags.Contains(TSCIFlag::scifFire));
}

TEST_F(CtrData, EventRangesOutsideTheRingAreRefused)
{
    Start();
    const size_t n0 = EmuCmds().size();
    // A negative start, a start one past index 2047, a count one above the ring's 2048 entries,
    // and a negative count. They are refused by their values, before a request goes out.
    for (const TReadEventsArgs& a :
         std::vector<TReadEventsArgs>{{-1, 2, false}, {kRing, 1, false}, {0, kRing + 1, false}, {5, -3, false}})
        EXPECT_EQ(Run(TController::TCmdKind::cReadEvents, a), E_INVALIDARG) << a.nFirst << " " << a.nCount;
    EXPECT_EQ(EmuCmds().size(), n0);
}

TEST(CtrDataAdvanced, SecurityAndFireParametersWrittenAndReadBack)
{
    TCvtRig oRig;
    TCvtRig::TOptions o;
    // Security and fire need a converter in advanced mode, which the fixture's Start does not ask
    // for; hence a rig of its own.
    o.sFamily = QStringLiteral("advanced");
    o.nRequestTO = 700;
    ASSERT_NO_FATAL_FAILURE(oRig.Prepare(o));
    oRig.Run();
    ASSERT_TRUE(oRig.WaitConnected()) << oRig.Emu().Log().toStdString();
    ASSERT_TRUE(oRig.Cvt().AdvancedMode());
    TDataCtr oCtr(&oRig.Cvt());
    oCtr.Setup(MakeCtrId(0x24, -1, 3), TCtrModel::ctrmQ7tNet);
    // Does the work of the fixture's Add and Run for a command built by the caller. The pointer is
    // taken before the move, since ownership passes to the converter.
    auto Run = [&](std::unique_ptr<TCvtCmd> ACmd) {
        ACmd->m_pCtr = &oCtr;
        TCvtCmd* p = ACmd.get();
        oRig.Cvt().AddCmd(std::move(ACmd));
        return oRig.Result(p);
    };
    auto Params = [&](TController::TCmdKind AKind, uint32_t AMask) {
        auto c = std::make_unique<TCvtCmd>();
        c->m_nCmdKind = uint8_t(AKind);
        c->m_oArgs = GroupsArgs(AMask);
        return Run(std::move(c));
    };
    auto f = std::make_unique<TFnCmd>();
    f->fn = [&](TCvtThread&) {
        // Prime takes and releases the lock itself, so it is called before the lock for the two
        // items is taken.
        oCtr.Prime(TCtrFlags{TCtrFlag::ctrfExtAsk});
        TCSLock oLock(oRig.Cvt().m_oCS);
        oCtr.m_rSecurity = {0x05, 30, TCtrSyncMode::smWrite, TCtrSyncStatus::ssPending};
        oCtr.m_rFire = {0x02, 70, TCtrSyncMode::smWrite, TCtrSyncStatus::ssPending};
        return S_OK;
    };
    ASSERT_EQ(Run(std::move(f)), S_OK);
    const uint32_t nMask = (1u << int(TCtrParamKind::ctrpSecurity)) | (1u << int(TCtrParamKind::ctrpFire));
    EXPECT_EQ(Params(TController::TCmdKind::cWriteCtrParams, nMask), S_OK);
    {
        TCSLock oLock(oRig.Cvt().m_oCS);
        EXPECT_EQ(oCtr.m_rSecurity.m_nSyncStatus, TCtrSyncStatus::ssSucc);
        EXPECT_EQ(oCtr.m_rFire.m_nSyncStatus, TCtrSyncStatus::ssSucc);
        // The values are zeroed before the read, so 0x05 with 30 and 0x02 with 70 can come back
        // only from the controller.
        oCtr.m_rSecurity = {0, 0, TCtrSyncMode::smRead, TCtrSyncStatus::ssPending};
        oCtr.m_rFire = {0, 0, TCtrSyncMode::smRead, TCtrSyncStatus::ssPending};
    }
    EXPECT_EQ(Params(TController::TCmdKind::cReadCtrParams, nMask), S_OK);
    {
        TCSLock oLock(oRig.Cvt().m_oCS);
        EXPECT_EQ(oCtr.m_rSecurity.m_nSyncStatus, TCtrSyncStatus::ssSucc);
        EXPECT_EQ(oCtr.m_rSecurity.m_nSrcFlags, 0x05);
        EXPECT_EQ(oCtr.m_rSecurity.m_nAlarmTime, 30);
        EXPECT_EQ(oCtr.m_rFire.m_nSrcFlags, 0x02);
        EXPECT_EQ(oCtr.m_rFire.m_nLimitTemp, 70);
    }
    // The thread ends before the controller object does.
    oRig.m_oCvt->Stop(true);
}

TEST_F(CtrData, TheEventLogFollowsAMovingWritePointer)
{
    Start({QStringLiteral("--event-period"), QStringLiteral("40")});
    SetKeys(0, 4, TCtrSyncMode::smWrite, true);
    ASSERT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    {
        TCSLock oLock(m_oRig.Cvt().m_oCS);
        m_oCtr->m_nEvReadIdx = 0;
    }
    int16_t nFed = 0;
    std::vector<int16_t> aWrIdxs;
    // One poll as the scan makes it: the pointers, then every event up to the write pointer.
    auto Poll = [&] {
        return Fn([&](TCvtThread& c) {
            TCtrClock t;
            bool fStopped = false;
            uint16_t nWr = 0, nRd = 0;
            TKeyNum n;
            if (!c.TrySendReadRtcParameters(3, m_oCtr->m_nReadCmd, {}, t, fStopped, nWr, nRd, n))
                return E_FAIL;
            TCtrData d(*m_oCtr);
            // The controller gives byte addresses and the object keeps indexes: address 0x60
            // becomes 96 / 8 = 12.
            d.SetEventIdxs(int16_t(nWr / 8), int16_t(nRd / 8), false);
            aWrIdxs.push_back(int16_t(nWr / 8));
            // A call does the work of one request, so the loop goes on until the step reports
            // nothing left.
            while (d.StepReadEvents()) {
            }
            nFed = m_oCtr->m_nEvReadIdx;
            return S_OK;
        });
    };
    // Polls until a dozen events are fed and a later poll found the pointer moved on from the first
    // one's: a slow start leaves more than a dozen to the first poll.
    HRESULT hr = S_OK;
    const bool fFollowed = WaitFor([&] {
        hr = Poll();
        // A failed poll ends the wait too, and hr is checked right after it. back and front are
        // reached only after a successful poll, which has added an entry.
        return hr != S_OK || (nFed >= 12 && aWrIdxs.back() != aWrIdxs.front());
    });
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(fFollowed) << nFed << " events fed in " << aWrIdxs.size() << " polls";
    EXPECT_EQ(nFed, aWrIdxs.back()) << "the reader caught up with the pointer of the last poll";
    TCSLock oLock(m_oRig.Cvt().m_oCS);
    for (int i = 0; i < nFed; ++i) {
        const TCtrEvent& e = m_oCtr->m_aEvents[size_t(i)];
        ASSERT_TRUE(e.GetValid()) << i;
        // The emulator's first periodic event is a passage, then a key opening, and so on.
        EXPECT_EQ(e.m_nEvType, i % 2 == 0 ? TCtrEventType::cePassage : TCtrEventType::ceKeyOpen) << i;
        EXPECT_EQ(e.m_rKey.m_nSyncStatus, TCtrSyncStatus::ssSucc) << i;
    }
}

TEST_F(CtrData, OccupancyLimitsAndCounters)
{
    Start({}, TCtrFlags{TCtrFlag::ctrfAntiCovid});
    const uint32_t nCvd = 1u << int(TCtrParamKind::ctrpCvd19Maxs);
    const uint32_t nInfo = 1u << int(TCtrParamKind::ctrpInfoLines);
    // Counters in the controller: bytes 16 to 31 of the area.
    const QByteArray aCounts = QByteArray::fromHex("0100020003000400050006000700ff00");
    ASSERT_EQ(
        Fn([&](TCvtThread& c) {
            // Limits take bytes 0 to 15 of area D1 and counters 16 to 31, two bytes for each of
            // eight entries. The counters are placed there directly, so the later read has known
            // values to find.
            c.SendCtrWrite(3, m_oCtr->m_nWriteCmd, 0, 0xD1, 16, reinterpret_cast<const uint8_t*>(aCounts.constData()),
                           16);
            // Taken after the request, so the lock is not held while the line is in use.
            TCSLock oLock(c.m_oCS);
            for (size_t i = 0; i < 8; ++i)
                m_oCtr->m_aCvd19Maxs[i] = {true, uint16_t(500 + i), TCtrSyncMode::smWrite, TCtrSyncStatus::ssPending};
            return S_OK;
        }),
        S_OK);
    size_t n0 = EmuCmds().size();
    // The first request takes six limits, 12 bytes. Entry 6 starts at 6 * 2 = 12 = 0x0c, so the
    // second takes the last 4 bytes from there.
    EXPECT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(nCvd)), S_OK);
    std::vector<QByteArray> aWrites;
    auto aCmds = EmuCmds();
    for (size_t i = n0; i < aCmds.size(); ++i)
        aWrites.push_back(aCmds[i].second.left(5));
    // Eight pending entries: 0 to 5, then 6 and 7.
    EXPECT_EQ(aWrites, (std::vector<QByteArray>{QByteArray::fromHex("00d10c0000"), QByteArray::fromHex("00d104000c")}));

    // The whole area is read even with no limit pending, once the total is not 0.
    n0 = EmuCmds().size();
    // After the write no limit is pending, so the limits alone would add nothing to the total. The
    // information lines in the mask bring it to 1.
    EXPECT_EQ(Run(TController::TCmdKind::cReadCtrParams, GroupsArgs(nInfo | nCvd)), S_OK);
    aCmds = EmuCmds();
    // One read of 0x20 = 32 bytes fetches limits and counters together.
    ASSERT_EQ(aCmds.size(), n0 + 1);
    EXPECT_EQ(aCmds[n0].second.left(5), QByteArray::fromHex("00d1200000"));
    EXPECT_TRUE(m_oCtr->GetNotifications().Contains(TCtrNotification::ctrnCntCvd19Changed));
    TCSLock oLock(m_oRig.Cvt().m_oCS);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m_oCtr->m_aCvd19Cnts.data()), 16), aCounts);
    for (const TCvd19Max& m : m_oCtr->m_aCvd19Maxs)
        EXPECT_EQ(m.m_nSyncStatus, TCtrSyncStatus::ssSucc);
}

TEST_F(CtrData, AWriteFinishesTheEventReadUnderWayFirst)
{
    Start({QStringLiteral("--events"), QStringLiteral("12")});
    SetKeys(0, 4, TCtrSyncMode::smWrite, true);
    ASSERT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    ASSERT_EQ(Fn([&](TCvtThread&) {
                  {
                      TCSLock oLock(m_oRig.Cvt().m_oCS);
                      m_oCtr->m_nEvWrIdx = 12;
                      m_oCtr->m_nEvRdIdx = 0;
                      // Twelve events make two blocks of six, so one step leaves the second block
                      // and the keys still to do.
                      m_oCtr->m_nEvReadIdx = 0;
                  }
                  // One quick step: the first block only.
                  EXPECT_TRUE(TCtrData(*m_oCtr).StepReadEvents());
                  return S_OK;
              }),
              S_OK);
    // A count other than 0 marks a read under way, which the write command below has to bring to
    // its end.
    EXPECT_NE(m_oCtr->m_rReadEvents.nCount, 0);
    SetKeys(10, 1, TCtrSyncMode::smWrite, true);
    EXPECT_EQ(Run(TController::TCmdKind::cWriteCtrParams, GroupsArgs(kKeysMask)), S_OK);
    TCSLock oLock(m_oRig.Cvt().m_oCS);
    EXPECT_EQ(m_oCtr->m_rReadEvents.nCount, 0);
    // The log was fed up to 12 although no event command was given, so the write command did the
    // remaining steps.
    EXPECT_EQ(m_oCtr->m_nEvReadIdx, 12);
    EXPECT_TRUE(m_oCtr->m_aEvents[11].GetValid());
    EXPECT_EQ(m_oCtr->m_aBanks[0].m_aKeys[10].m_nSyncStatus, TCtrSyncStatus::ssSucc);
}
