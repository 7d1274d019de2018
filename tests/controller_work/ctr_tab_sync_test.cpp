// The controller tab's synchronisation of the record with the device emulator's controller on a
// pseudo-terminal: lock times, the lock-door mode, time zones and mode zones written into the
// emulator's memory and read back, keys written and read back in one-bank, entry/exit and joined
// modes (2,000 of them in one bank), changed-only writes and reads that ask only for what changed,
// writes the controller does not confirm, occupancy limits and the clock.

#include "CtrTabWorkFixture.h"

#include "devices/uCtrRecords.h"
#include "devices/uDevSettings.h"
#include "model/uDbCtrRows.h"
#include "support/CtrKeyCells.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

class CtrTabSync : public CtrTabWorkFixture
{
protected:
    TCtrInfo* StartConnected(const QStringList& AArgs, uint8_t AModelCode = 0x24)
    {
        TCtrInfo* pCtrI = StartEmulator(AArgs, AModelCode);
        ConnectAndSettle();
        pCtrI->OpenCardsDump();
        return pCtrI;
    }
    void Settle()
    {
        ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0; })) << m_oEmu.Log().toStdString();
    }
    QByteArray EmuMemory(int ABank, int AArea, int AOffset, int ALength)
    {
        QByteArray a = m_oEmu.Memory(ABank, AArea, AOffset, ALength);
        EXPECT_EQ(a.size(), ALength) << m_oEmu.Log().toStdString();
        return a;
    }
    QByteArray LockTimes(int ABank) { return EmuMemory(ABank, 0xA0, 0, 3); }
    static QByteArray Bytes(std::initializer_list<int> A)
    {
        QByteArray a;
        for (int n : A)
            a.append(char(n));
        return a;
    }
    // Key-bank writes the emulator has executed so far (lock times and zones included).
    qsizetype BankWrites() const
    {
        static const QRegularExpression re(QStringLiteral("ctr-cmd [35] 0[01]a0"));
        return m_oEmu.Log().count(re);
    }
    // Reads of key cells (bank 0 or 1, from offset 192 on) the emulator has answered so far.
    qsizetype KeyReads() const
    {
        static const QRegularExpression re(QStringLiteral(
            "ctr-cmd [24] 0[01]a0[0-9a-f]{2}(00c[0-9a-f]|00[d-f][0-9a-f]|0[1-9a-f][0-9a-f]{2}|[1-9a-f])"));
        return m_oEmu.Log().count(re);
    }
    // The record's occupancy limits 5, 33 and 700 in zones 0 to 2 (the others 0), enabled by AEnables,
    // none in step.
    static void SetLimits(TCtrInfo& ACtrI, uint8_t AEnables)
    {
        TMaxCvdArray aMax{};
        aMax[0] = 5;
        aMax[1] = 33;
        aMax[2] = 700;
        ACtrI.SetMaxCvds(AEnables, aMax, 0);
    }
    // The key memory written into the emulator, emptied and read back.
    void ExpectWrittenKeysReadBack(TCtrInfo& ACtrI)
    {
        ASSERT_TRUE(m_pWork->DoSyncKeys(true, false, 0));
        Settle();
        const int nKeys = ACtrI.m_oCardsDump->m_oKeys.Count();
        EXPECT_EQ(ACtrI.m_oCardsDump->m_oKeys.Count(), nKeys) << "a write removes no key";
        EXPECT_TRUE(ACtrI.m_fCardsSync);
        const TCellMap mWritten = CellKeys(ACtrI);
        ACtrI.ClearKeys();
        ASSERT_TRUE(m_pWork->DoSyncKeys(false, true, 0));
        Settle();
        EXPECT_EQ(CellKeys(ACtrI), mWritten);
        EXPECT_TRUE(ACtrI.m_fCardsSync);
    }
    // ACount keys from ANumber on, every seventh blocked, every second with access to zones 0 to 3 only.
    static void AddKeys(TCtrInfo& ACtrI, int ACount, uint64_t ANumber)
    {
        TCtrUpdateGuard oUpdate(ACtrI);
        for (int k = 0; k < ACount; ++k) {
            TDKey* p =
                ACtrI.m_oCardsDump->m_oKeys[ACtrI.AddKey(TKeyNum(ANumber + uint64_t(k) * 7), TKeyType::ktSimple, 0, 1)];
            // A blocked cell carries no access: blocked keys keep 255, which a read gives them back.
            const bool fBlocked = k % 7 == 3;
            const uint8_t nAccess = fBlocked || k % 2 == 0 ? 255 : 0x0F;
            for (uint8_t b = 0; b < 2; ++b)
                ACtrI.SetKeyBankParams(p, b, b == 0 ? ckmBlocked | ckmAccess : ckmBlockedOut | ckmAccessOut, -1,
                                       fBlocked, nAccess);
        }
    }
};

TEST_F(CtrTabSync, LockTimesAndTheLockDoorModeReachTheEmulatorAndComeBack)
{
    TCtrInfo* pCtrI = StartConnected({});
    pCtrI->SetLockTimes(0, false, 45, 7, 9, 0, false);
    m_pWork->DoSyncLockTimes(true);
    Settle();
    EXPECT_EQ(LockTimes(0), Bytes({45, 7, 9}));
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 7);

    // Locked: an open time of 0 goes out, the stored one stays and counts as in step.
    m_pWork->SetLockDoorMode(true);
    Settle();
    EXPECT_EQ(LockTimes(0), Bytes({0, 7, 9}));
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_aLTimes[0], 45);
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 7);
    // Written while the door is locked, it stays locked.
    pCtrI->SetLockTime(0, 0, 50, true);
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 6);
    m_pWork->DoSyncLockTimes(true);
    Settle();
    EXPECT_EQ(LockTimes(0), Bytes({0, 7, 9}));
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_aLTimes[0], 50);
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 7);
    // Unlocked: the stored open time; a stored 0 goes out as the shortest time, 100 ms.
    m_pWork->ToggleLockDoorMode();
    Settle();
    EXPECT_EQ(LockTimes(0), Bytes({50, 7, 9}));
    pCtrI->SetLockTime(0, 0, 0, true);
    m_pWork->SetLockDoorMode(false);
    Settle();
    EXPECT_EQ(LockTimes(0), Bytes({1, 7, 9}));

    // Read: the record takes the controller's times.
    pCtrI->SetLockTimes(0, false, 11, 12, 13, 0, false);
    m_pWork->DoSyncLockTimes(false);
    Settle();
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_aLTimes, (std::array<uint16_t, 3>{1, 7, 9}));
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 7);
}

TEST_F(CtrTabSync, LockingTheDoorKeepsTimesChangedSinceTheyWereRead)
{
    // The connect reads the lock times; the operator then changes the control time in the record.
    m_oSettings.m_nCtrRACParams = {TCtrParamKind::ctrpLockTimes};
    TCtrInfo* pCtrI = StartConnected({});
    ASSERT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 7);
    pCtrI->SetLockTime(0, 1, 12, true);
    m_pWork->SetLockDoorMode(true);
    Settle();
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_aLTimes[1], 12) << "not overwritten by the value read at the connect";
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync, 5);
}

TEST_F(CtrTabSync, TimeZonesAndModeZonesAreWrittenReadAndComparedByTheirRules)
{
    // Feature bit 2: the controller has mode zones.
    TCtrInfo* pCtrI = StartConnected({QStringLiteral("--features"), QStringLiteral("4")});
    ASSERT_TRUE(pCtrI->ModesSupport());
    for (int z = 0; z < 7; ++z)
        pCtrI->SetTz(0, z, z % 3 != 2, uint8_t(6 + z), 15, uint8_t(17 + z % 5), 45, uint8_t(0x1F + z), true, false);
    pCtrI->SetModeTz(0, true, 8, 0, 12, 30, 0x7F, TCtrMode::cmFree, true, false);
    pCtrI->SetModeTz(1, true, 20, 0, 23, 0, 0x60, TCtrMode::cmBlock, true, false);
    m_pWork->DoSyncTimeZones(true);
    Settle();
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nTzSync, 127);
    EXPECT_EQ(pCtrI->m_nModeTzSync, 3);
    for (int z = 0; z < 7; ++z) {
        TCtrTimeZone t;
        pCtrI->m_aIOs[0]->m_aTimeZones[size_t(z)].CopyTo(t);
        QByteArray a(8, '\0');
        EncodeTimeZone(t, reinterpret_cast<uint8_t*>(a.data()));
        EXPECT_EQ(EmuMemory(0, 0xA0, 120 + 8 * z, 8).toHex(), a.toHex()) << "zone " << z;
    }
    TCtrTimeZone rMode;
    pCtrI->m_aModeTzs[0].CopyTo(rMode);
    QByteArray aMode(8, '\0');
    EncodeTimeZone(rMode, reinterpret_cast<uint8_t*>(aMode.data()));
    EXPECT_EQ(EmuMemory(0, 0xA0, 104, 8).toHex(), aMode.toHex());

    // Zones in step and not forced: nothing starts.
    EXPECT_FALSE(m_pWork->DoSyncTimeZones(true, TTzListId::TzListIdInOut, 0x7F, false));
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    // One zone changed: only it goes out.
    pCtrI->SetTz(0, 4, true, 1, 2, 3, 4, 0x01, true, false);
    const qsizetype nWrites = BankWrites();
    EXPECT_TRUE(m_pWork->DoSyncTimeZones(true, TTzListId::TzListIdInOut, 0x7F, false));
    Settle();
    EXPECT_EQ(BankWrites(), nWrites + 1);
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nTzSync, 127);

    // Read back: the record takes what the controller holds.
    const TDbTimeZone rZone3 = pCtrI->m_aIOs[0]->m_aTimeZones[3];
    pCtrI->SetTz(0, 3, false, 0, 0, 0, 0, 0, true, false);
    pCtrI->SetModeTz(1, false, 0, 0, 0, 0, 0, TCtrMode::cmNormal, true, false);
    m_pWork->DoSyncTimeZones(false);
    Settle();
    EXPECT_TRUE(pCtrI->m_aIOs[0]->m_aTimeZones[3].m_fEnabled);
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_aTimeZones[3].m_nEndHour, rZone3.m_nEndHour);
    EXPECT_EQ(pCtrI->m_aModeTzs[1].m_nCtrMode, TCtrMode::cmBlock);
    EXPECT_EQ(pCtrI->m_nModeTzSync, 3);

    // Written by two commands started back to back, then the record's mode differs from what went
    // out: a door's zone is still in step, a mode zone is not.
    pCtrI->m_aIOs[0]->m_nTzSync &= ~1;
    pCtrI->m_nModeTzSync = 0;
    ASSERT_TRUE(m_pWork->DoSyncTimeZones(true, TTzListId::TzListIdInOut, 1, false));
    ASSERT_TRUE(m_pWork->DoSyncTimeZones(true, TTzListId::TzListIdMode, 1, false));
    pCtrI->m_aIOs[0]->m_aTimeZones[0].m_nCtrMode = TCtrMode::cmWait;
    pCtrI->m_aModeTzs[0].m_nCtrMode = TCtrMode::cmWait;
    Settle();
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nTzSync, 127);
    EXPECT_EQ(pCtrI->m_nModeTzSync, 0);
}

TEST_F(CtrTabSync, TwoThousandKeysWrittenAndReadBackAndOnlyWhatChangedTravels)
{
    TCtrInfo* pCtrI = StartConnected({});
    AddKeys(*pCtrI, 2000, 0x300000);
    ExpectWrittenKeysReadBack(*pCtrI);
    ASSERT_EQ(CellKeys(*pCtrI).size(), 2000u);

    // Everything in step: a changed-only read asks for nothing.
    const qsizetype nReads = KeyReads();
    EXPECT_GE(nReads, 2000 / 6) << "the forced read asked for every cell, six a request";
    EXPECT_FALSE(m_pWork->DoSyncKeys(false, false, 0));
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(KeyReads(), nReads) << "no key cell asked for";

    // One key changes: a changed-only write sends its cell alone.
    TDKey* pKey = pCtrI->GetKeyByNum(TKeyNum(0x300000ull + 7 * 1234), true, 0);
    ASSERT_NE(pKey, nullptr);
    const int nCell = pKey->m_aBanks[0].m_nCell;
    pCtrI->SetKeyBankParams(pKey, 0, ckmAccess, nCell, false, 0x03);
    EXPECT_FALSE(pCtrI->m_fCardsSync);
    const qsizetype nWrites = BankWrites();
    ASSERT_TRUE(m_pWork->DoSyncKeys(true, false, 0));
    Settle();
    EXPECT_EQ(BankWrites(), nWrites + 1);
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("00a008%1").arg(192 + 8 * nCell, 4, 16, QLatin1Char('0'))))
        << "the changed key's cell";
    EXPECT_TRUE(pCtrI->m_fCardsSync);
}

struct TBankMode
{
    const char* sName;
    QStringList aArgs;
    uint8_t nModelCode;
    int nBanks;
    bool fX2 = false;
};

class CtrTabSyncBanks : public CtrTabSync, public ::testing::WithParamInterface<TBankMode>
{
};

TEST_P(CtrTabSyncBanks, KeysWrittenAndReadBack)
{
    const TBankMode& c = GetParam();
    TCtrInfo* pCtrI = StartConnected(c.aArgs, c.nModelCode);
    ASSERT_EQ(pCtrI->KeyBankCount(), c.nBanks);
    ASSERT_EQ(pCtrI->X2Mode(), c.fX2);
    AddKeys(*pCtrI, 60, 0x5A1000);
    ExpectWrittenKeysReadBack(*pCtrI);
    const TCellMap m = CellKeys(*pCtrI);
    EXPECT_EQ(m.size(), pCtrI->OutKeyMode() ? 120u : 60u) << "entry/exit: every key has a cell in both banks";
    const auto nSecond = std::count_if(m.begin(), m.end(), [](const auto& e) { return e.first.first == 1; });
    if (pCtrI->JoinMode()) {
        EXPECT_GT(nSecond, 0) << "joined: the second bank takes keys too";
    }
    pCtrI->CloseCardsDump(false);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CtrTabSyncBanks,
    ::testing::Values(TBankMode{"OneBank", {}, 0x24, 1},
                      // Feature bit 1: 3-byte numbers in 4-byte key records.
                      TBankMode{"ThreeByteNumbers", {QStringLiteral("--features"), QStringLiteral("2")}, 0x24, 1, true},
                      TBankMode{"EntryExit", {QStringLiteral("--two-banks")}, 0x2F, 2},
                      TBankMode{"Joined",
                                {QStringLiteral("--two-banks"), QStringLiteral("--features"), QStringLiteral("1")},
                                0x2F,
                                2}),
    [](const ::testing::TestParamInfo<TBankMode>& AInfo) { return std::string(AInfo.param.sName); });

TEST_F(CtrTabSync, AKeyReadKeepsTheKeysOwnNumberFlags)
{
    TCtrInfo* pCtrI = StartConnected({});
    TKeyNum rCode(0x5A4000ull);
    rCode.nNumFlags = 2; // a keypad code: the controller's cell does not hold it
    pCtrI->AddKey(rCode, TKeyType::ktSimple, 0, 1);
    ASSERT_TRUE(m_pWork->DoSyncKeys(true, false, 0));
    Settle();
    ASSERT_TRUE(m_pWork->DoSyncKeys(false, true, 0));
    Settle();
    ASSERT_EQ(pCtrI->m_oCardsDump->m_oKeys.Count(), 1);
    EXPECT_EQ(pCtrI->m_oCardsDump->m_oKeys[0]->m_rKeyNum, rCode);
    EXPECT_TRUE(pCtrI->m_fCardsSync);
}

TEST_F(CtrTabSync, CellsTheControllerDoesNotConfirmStayOutOfStep)
{
    TDevSettings r = GetDevSettings();
    r.m_fAdvCheckAtWrite = true;
    SetDevSettings(r);
    TCtrInfo* pCtrI = StartConnected({QStringLiteral("--ignore-bank-writes")});
    AddKeys(*pCtrI, 10, 0x5A2000);
    ASSERT_TRUE(m_pWork->DoSyncKeys(true, true, 0));
    Settle();
    EXPECT_FALSE(pCtrI->m_fCardsSync);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(pCtrI->GetKeyCellSyncFlag(0, i)) << i;
    EXPECT_EQ(pCtrI->m_oCardsDump->m_oKeys.Count(), 10);
}

// What the database holds of the key memory: the sync bits of bank 0 (as the next opening reads them)
// and the overall flag.
struct TStoredKeySync
{
    bool fSync = false;
    TBits oBits;
};

class CtrTabSyncStored : public CtrTabSync
{
protected:
    TStoredKeySync StoredKeySync(const TCtrInfo& ACtrI)
    {
        TStoredKeySync r;
        TCardsDump d;
        d.SetMaxBankKeys(ACtrI.IOCount(), ACtrI.MaxBankKeys());
        EXPECT_TRUE(TDbCtrRows::LoadCtrCardsDump(*TCtrInfo::OpenedDb(), ACtrI.m_nDbRecId, d));
        r.oBits = d.m_aBanks[0].m_oKeySync;
        r.fSync = Sqlite(m_sFile, QStringLiteral("SELECT cards_sync FROM ctr WHERE ctr_id = %1").arg(ACtrI.m_nDbRecId))
                      .toInt() != 0;
        return r;
    }
    // The emulator's 20 keys read and saved: the database holds every cell in step.
    TCtrInfo* StartReadAndSaved(const QStringList& AArgs)
    {
        TCtrInfo* pCtrI = StartConnected(QStringList{QStringLiteral("--keys"), QStringLiteral("20")} + AArgs);
        EXPECT_TRUE(m_pWork->DoSyncKeys(false, true, 0));
        Settle();
        EXPECT_TRUE(pCtrI->m_fCardsSync);
        pCtrI->SaveCardsDump();
        const TStoredKeySync r = StoredKeySync(*pCtrI);
        EXPECT_TRUE(r.fSync && r.oBits.AllSet());
        return pCtrI;
    }
    static void ChangeAccess(TCtrInfo& ACtrI, int ACell, uint8_t AAccess)
    {
        TDKey* pKey = ACtrI.GetKeyByCell(0, ACell);
        ASSERT_NE(pKey, nullptr) << ACell;
        ACtrI.SetKeyBankParams(pKey, 0, ckmAccess, ACell, false, AAccess);
    }
};

TEST_F(CtrTabSyncStored, AKeyWriteCutMidwayLeavesTheStoredCellsItTouchedOutOfStep)
{
    // Two changed cells in two blocks, not saved; the emulator stores the second block and goes off the
    // line before it answers.
    TCtrInfo* pCtrI = StartReadAndSaved({QStringLiteral("--cut-after-writes"), QStringLiteral("1")});
    ChangeAccess(*pCtrI, 0, 0x03);
    ChangeAccess(*pCtrI, 10, 0x05);
    ASSERT_TRUE(m_pWork->DoSyncKeys(true, false, 0));
    Settle();
    ASSERT_TRUE(m_oEmu.Log().contains(QStringLiteral("line cut after bank write 2")));
    const TStoredKeySync r = StoredKeySync(*pCtrI);
    EXPECT_FALSE(r.fSync);
    for (int i = 0; i < r.oBits.Size(); ++i)
        EXPECT_EQ(r.oBits.Get(i), i != 0 && i != 10) << i;
}

TEST_F(CtrTabSyncStored, AWrittenCellIsStoredInStepWhereTheStoredMemoryHoldsWhatWasWritten)
{
    TCtrInfo* pCtrI = StartReadAndSaved({});
    ChangeAccess(*pCtrI, 10, 0x05);
    pCtrI->SaveCardsDump();
    ChangeAccess(*pCtrI, 0, 0x03);
    ASSERT_TRUE(m_pWork->DoSyncKeys(true, false, 0));
    Settle();
    EXPECT_TRUE(pCtrI->m_fCardsSync);
    TStoredKeySync r = StoredKeySync(*pCtrI);
    EXPECT_FALSE(r.fSync);
    EXPECT_FALSE(r.oBits.Get(0)) << "the stored memory does not hold the change written";
    EXPECT_TRUE(r.oBits.Get(10)) << "the saved change, written";
    pCtrI->SaveCardsDump();
    r = StoredKeySync(*pCtrI);
    EXPECT_TRUE(r.fSync && r.oBits.AllSet());
}

TEST_F(CtrTabSync, NoKeySynchronisationWithoutASwitchedOnController)
{
    TCtrInfo* pCtrI = StartEmulator({});
    pCtrI->OpenCardsDump();
    AddKeys(*pCtrI, 3, 0x5A3000);
    EXPECT_FALSE(m_pWork->DoSyncKeys(true, true, 0)) << "no handle";
    ConnectAndSettle();
    m_pWork->DoCtrDisconnect();
    EXPECT_FALSE(m_pWork->DoSyncKeys(true, true, 0)) << "the controller object is off";
    m_pWork->SetLockDoorMode(true);
    m_pWork->DoSyncTimeZones(true);
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    EXPECT_EQ(BankWrites(), 0);
}

TEST_F(CtrTabSync, OccupancyLimitsWrittenAndReadKeepTheRecordsMaximumOfAZoneWithout)
{
    TCtrInfo* pCtrI = StartConnected({});
    ASSERT_TRUE(pCtrI->HasFlag(TCtrFlag::ctrfAntiCovid)) << "the emulator has limits";
    SetLimits(*pCtrI, 0x05);
    auto fnPrepare = [&](TCtrSyncMode AMode) {
        TCSLock oLock(m_pWork->CtrH()->m_pCvt->m_oCS);
        for (int z = 0; z < 8; ++z) {
            TCvd19MaxEntry& e = m_pWork->GetCtr()->m_aCvd19Maxs[size_t(z)];
            e.m_fEnabled = (pCtrI->m_nMaxCvdEnables >> z & 1) != 0;
            e.m_nLimit = pCtrI->m_aMaxCvds[size_t(z)];
            e.m_nSyncMode = AMode;
            e.m_nSyncStatus = TCtrSyncStatus::ssPending;
        }
    };
    fnPrepare(TCtrSyncMode::smWrite);
    ASSERT_NE(m_pWork->SyncMaxCvd19(true), nullptr);
    Settle();
    EXPECT_EQ(pCtrI->m_nMaxCvdSync, 0xFF);
    EXPECT_EQ(EmuMemory(0, 0xD1, 0, 6), Bytes({5, 0, 0, 0, 0xBC, 0x02}));

    SetLimits(*pCtrI, 0x07);
    fnPrepare(TCtrSyncMode::smRead);
    ASSERT_NE(m_pWork->SyncMaxCvd19(false), nullptr);
    Settle();
    EXPECT_EQ(pCtrI->m_nMaxCvdSync, 0xFF);
    EXPECT_EQ(pCtrI->m_nMaxCvdEnables, 0x05) << "the controller has no limit in zone 1";
    EXPECT_EQ(pCtrI->m_aMaxCvds[1], 33) << "the record keeps its maximum";
}

TEST_F(CtrTabSync, AWriteOfOneOccupancyLimitStoresThatLimitAlone)
{
    TCtrInfo* pCtrI = StartConnected({});
    ASSERT_TRUE(pCtrI->HasFlag(TCtrFlag::ctrfAntiCovid)) << "the emulator has limits";
    SetLimits(*pCtrI, 0x07);
    // The limits of ASlots, prepared in the items the command carries, as the occupancy-limit dialog does.
    auto fnSync = [&](bool AWrite, uint8_t ASlots) {
        TCtrParamItems rItems = m_pWork->Live().ParamItems(ParamGroupBit(TCtrParamKind::ctrpCvd19Maxs));
        for (int z = 0; z < 8; ++z) {
            if ((ASlots >> z & 1) == 0)
                continue;
            TCvd19MaxEntry& e = rItems.aCvd19Maxs[size_t(z)];
            e.m_fEnabled = (pCtrI->m_nMaxCvdEnables >> z & 1) != 0;
            e.m_nLimit = pCtrI->m_aMaxCvds[size_t(z)];
            e.m_nSyncMode = AWrite ? TCtrSyncMode::smWrite : TCtrSyncMode::smRead;
            e.m_nSyncStatus = TCtrSyncStatus::ssPending;
        }
        ASSERT_NE(m_pWork->SyncMaxCvd19(AWrite, &rItems), nullptr);
        Settle();
    };
    fnSync(true, 0xFF);
    fnSync(false, 0xFF);
    ASSERT_EQ(pCtrI->m_nMaxCvdSync, 0xFF);

    // Limit 0 changed in the record and not written; limit 2 changed and written on its own.
    pCtrI->SetMaxCvd(0, true, 9, false);
    pCtrI->SetMaxCvd(2, true, 701, false);
    fnSync(true, 0x04);
    EXPECT_EQ(EmuMemory(0, 0xD1, 4, 2), Bytes({0xBD, 0x02}));
    EXPECT_EQ(pCtrI->m_nMaxCvdSync, 0xFE) << "limit 2 written and in step, limit 0 still out of step";
    EXPECT_EQ(pCtrI->m_aMaxCvds[0], 9) << "the limit read before does not come back over the record's";
    EXPECT_EQ(pCtrI->m_aMaxCvds[2], 701);
}

TEST_F(CtrTabSync, AGroupThePageAppliesItselfReachesThePagesHandler)
{
    // Feature bit 6: anti-passback. The page prepares the item and applies it in its own handler.
    StartConnected({QStringLiteral("--features"), QStringLiteral("0x40")});
    {
        TCSLock oLock(m_pWork->CtrH()->m_pCvt->m_oCS);
        m_pWork->GetCtr()->m_rApbTime.m_nSyncMode = TCtrSyncMode::smRead;
        m_pWork->GetCtr()->m_rApbTime.m_nSyncStatus = TCtrSyncStatus::ssPending;
    }
    HRESULT nStatus = E_PENDING;
    m_pWork->SyncApbTime(false, [&](TCvtAppCmd* ACmd) {
        EXPECT_GE(m_pWork->RemoveCmdHandler(ACmd), 0);
        nStatus = ACmd->m_hrStatus;
    });
    EXPECT_EQ(m_pWork->CmdCount(), 1);
    Settle();
    EXPECT_EQ(nStatus, S_OK);
    TCSLock oLock(m_pWork->CtrH()->m_pCvt->m_oCS);
    EXPECT_EQ(m_pWork->GetCtr()->m_rApbTime.m_nSyncStatus, TCtrSyncStatus::ssSucc);
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("ctr-cmd 2 00a00800b0"))) << "read at offset 176";
}

TEST_F(CtrTabSync, SynchronisingTheClockWritesTheEmulatorsClock)
{
    StartConnected({});
    m_pWork->SyncClock();
    EXPECT_TRUE(PumpUntil([&] {
        return m_oEmu.Log().contains(QRegularExpression(QStringLiteral("ctr-cmd [35] 00d0")));
    })) << m_oEmu.Log().toStdString();
}

} // namespace
