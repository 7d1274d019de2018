// The controller record without a database: identity, limits from the bank size, doors, update brackets
// and observers, key attributes and lookups, time zones and the reported states.

#include "foundation/uAppSettings.h"
#include "foundation/uCtrTypes.h"
#include "model/uDbTypesFacTrees.h"
#include "support/CtrTestUtil.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using F = TCtrFlag;
using U = TCtrIUFlag;

// The fixture supplies the port m_oPort, the document m_oDoc and NewCtr. Records made by NewCtr
// stand in m_oDoc.m_oCtrs, while a TCtrInfo declared in a test is given the port only.
class CtrInfo : public CtrDocFixture
{
};

// Pins the values a record holds before anything is read or set. Serial number, address and event
// read index start at -1, because 0 could be taken for a real value.
TEST_F(CtrInfo, NewRecordDefaults)
{
    TCtrInfo c(&m_oPort);
    EXPECT_EQ(c.m_nSn, -1);
    EXPECT_EQ(c.m_nAddress, -1);
    EXPECT_EQ(c.m_nEvRdIdx, -1);
    EXPECT_EQ(c.m_nConnectStatus, TConnectionStatus::csDisconnected);
    EXPECT_EQ(c.IOCount(), 1);
    const TCtrIO& io = *c.m_aIOs[0];
    EXPECT_EQ(io.m_aLTimes, (std::array<uint16_t, 3>{30, 0, 0}));
    EXPECT_EQ(io.m_nLTimeSync, 0);
    // A zone starts disabled but already ends at 23:59, so enabling one without setting times does
    // not leave it ending at 0:00.
    for (const TDbTimeZone& z : io.m_aTimeZones) {
        EXPECT_FALSE(z.m_fEnabled);
        EXPECT_EQ(z.m_nEndHour, 23);
        EXPECT_EQ(z.m_nEndMinute, 59);
        EXPECT_EQ(z.m_nCtrMode, TCtrMode::cmNormal);
    }
    EXPECT_EQ(io.m_rNeverTimeZone.m_nIdx, -2);
    EXPECT_EQ(io.m_rEverTimeZone.m_nEndHour, 23);
    // The mode zones have their own indexes, 7 and 8 for array positions 0 and 1, so position and
    // m_nIdx must not be mixed up.
    EXPECT_EQ(c.m_aModeTzs[0].m_nIdx, 7);
    EXPECT_EQ(c.m_aModeTzs[1].m_nIdx, 8);
    EXPECT_TRUE(c.GetCtrModeName().isEmpty());
    EXPECT_TRUE(c.GetPassagePointName().isEmpty());
}

// Applies three forms of identity to the same record in turn, so each step also shows which fields
// of the previous one survive.
TEST_F(CtrInfo, SetIdTakesModelCodeSerialNumberAndAddress)
{
    TCtrInfo c(&m_oPort);
    c.SetId(MakeCtrId(0x25, -1, 7), 8192); // address form
    EXPECT_EQ(c.m_nModelCode, 0x25);
    EXPECT_EQ(c.m_nSn, -1);
    EXPECT_EQ(c.m_nAddress, 7);
    c.SetId(MakeCtrId(0x25, 1234, 0), 8192); // short serial number: the address stays
    EXPECT_EQ(c.m_nSn, 1234);
    EXPECT_EQ(c.m_nAddress, 7);
    c.SetId(MakeCtrId(0, 12345678, 0), 8192); // long form: the model code is the top byte
    // Model code 0 was passed, yet 0x25 is replaced by 12, so the code comes out of the serial
    // number itself: 12 is the whole part of 12345678 / 1000000.
    EXPECT_EQ(c.m_nModelCode, 12);
    EXPECT_EQ(c.m_nSn, 12345678);
}

// One row of the limits table: a bank size and flags go in, three limits are expected out.
struct TLimitCase
{
    uint32_t nBankSize;
    TCtrFlags nFlags;
    // nBankKeys is the limit of a single bank and nMaxKeys that of the whole record. They differ
    // only when two banks are joined.
    int32_t nBankKeys, nMaxKeys, nEvents;
};

TEST_F(CtrInfo, LimitsFollowTheBankSize)
{
    // The rows fit size / 8 for events, rounded down (100 gives 12), and (size - 192) / 8 for
    // keys, never below 0 (200 gives 1, 8192 gives 1000). ctrfX2 doubles the keys. Two banks
    // double the total only together with ctrfJoin; without it both banks hold the same limit of
    // 1000.
    const TLimitCase aCases[] = {
        {100, {}, 0, 0, 12},
        {192, {}, 0, 0, 24},
        {200, {}, 1, 1, 25},
        {200, {F::ctrfX2}, 2, 2, 25},
        {8192, {}, 1000, 1000, 1024},
        {8192, {F::ctrfTwoBanks, F::ctrfJoin}, 1000, 2000, 1024},
        {8192, {F::ctrfTwoBanks}, 1000, 1000, 1024},
    };
    for (const TLimitCase& tc : aCases) {
        TCtrInfo c(&m_oPort);
        EXPECT_TRUE(c.SetBankSizeAndFlags(tc.nBankSize, tc.nFlags));
        EXPECT_EQ(c.MaxBankKeys(), tc.nBankKeys) << tc.nBankSize;
        EXPECT_EQ(c.MaxKeys(), tc.nMaxKeys) << tc.nBankSize;
        EXPECT_EQ(c.MaxEvents(), tc.nEvents) << tc.nBankSize;
        // Setting the same size and flags again reports no change, which is how callers can tell
        // whether anything has to be refreshed.
        EXPECT_FALSE(c.SetBankSizeAndFlags(tc.nBankSize, tc.nFlags));
    }
}

// Switches the dual-zone flag on and off through SetDeviceInfo and checks that the list of doors
// follows it in both directions.
TEST_F(CtrInfo, DualZoneCreatesAndRemovesTheSecondDoor)
{
    TCtrInfo& c = NewCtr({}, 4);
    TCtrObserver obs;
    // The observer is added after NewCtr, so the calls counted below come from SetDeviceInfo
    // alone.
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    EXPECT_TRUE(c.SetDeviceInfo(-1, {F::ctrfDualZone}, 0, 0, BankSizeForCells(4), TPassPointType::pptUndef,
                                TCtrMode::cmInactive, nullptr));
    EXPECT_EQ(c.IOCount(), 2);
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_TRUE(obs.m_aCtrCalls[0].Contains(U::ciufCtrFlags));
    // The size equals the one the record already has for 4 cells, so only the flags count as
    // changed.
    EXPECT_FALSE(obs.m_aCtrCalls[0].Contains(U::ciufBankSize));
    // The zones of the new door must carry its own bank number, 1; zone 3 stands as the sample.
    EXPECT_EQ(c.m_aIOs[1]->m_aTimeZones[3].m_nBank, 1);
    c.SetDeviceInfo(-1, {}, 0, 0, BankSizeForCells(4), TPassPointType::pptUndef, TCtrMode::cmInactive, nullptr);
    EXPECT_EQ(c.IOCount(), 1);
    // The slot itself becomes null, so code that reaches for the second door has to check IOCount
    // or the pointer first.
    EXPECT_EQ(c.m_aIOs[1], nullptr);
}

// Shows that setters inside an open bracket only collect flags, and that closing the outermost
// bracket delivers them in one call to each observer.
TEST_F(CtrInfo, ObserversAreCalledOncePerOutermostBracketDocumentFirst)
{
    TCtrInfo& c = NewCtr();
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    m_oDoc.AddNotifyHandler<&TCtrObserver::OnDoc>(&obs);
    {
        // The guard holds the bracket open until the end of this block; nothing may reach the
        // observers before its destructor runs.
        TCtrUpdateGuard upd(c);
        EXPECT_TRUE(c.SetCtrName(QStringLiteral("Gate")));
        EXPECT_TRUE(c.SetDescription(QStringLiteral("North")));
        // An equal value returns false and raises no flag, so it cannot cause a notification by
        // itself.
        EXPECT_FALSE(c.SetCtrName(QStringLiteral("Gate")));
        EXPECT_TRUE(obs.m_aCtrCalls.empty());
        EXPECT_TRUE(obs.m_aDocCalls.empty());
    }
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    // The flags of both setters arrive merged in a single call.
    EXPECT_EQ(obs.m_aCtrCalls[0], (TCtrIUFlags{U::ciufName, U::ciufDescription}));
    ASSERT_EQ(obs.m_aDocCalls.size(), 1u);
    EXPECT_EQ(obs.m_aDocCalls[0], (TCtrIUFlags{U::ciufName, U::ciufDescription}));
    EXPECT_EQ(obs.m_aOrder, (std::vector<char>{'d', 'c'}));
    // The document notifies at every outermost close; the record only when a flag was raised.
    {
        TCtrUpdateGuard upd(c);
    }
    EXPECT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_EQ(obs.m_aDocCalls.size(), 2u);
    // The document belongs to the fixture and outlives the local observer, so the handlers are
    // taken off before obs is destroyed.
    c.RemoveNotifyHandler(&obs);
    m_oDoc.RemoveNotifyHandler(&obs);
}

// A change made while nobody listens must not be lost: its flag stays in m_nUpdates until a
// notification can carry it.
TEST_F(CtrInfo, FlagsRaisedWithoutObserversWaitForTheFirstOne)
{
    TCtrInfo& c = NewCtr();
    EXPECT_TRUE(c.EnableAutoSyncClock(true));
    EXPECT_TRUE(c.m_nUpdates.Contains(U::ciufOptions));
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    c.SetPresentFlag(true, true);
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    // The older options flag travels with the new presence flag; after delivery m_nUpdates is
    // empty, so neither is sent twice.
    EXPECT_EQ(obs.m_aCtrCalls[0], (TCtrIUFlags{U::ciufOptions, U::ciufPresent}));
    EXPECT_TRUE(c.m_nUpdates.IsEmpty());
}

// The column checks are static: they map update flags to table columns without needing a record. A
// set of flags affects a column if one of them concerns it.
TEST_F(CtrInfo, ColumnsAffectedByFlags)
{
    EXPECT_TRUE(TCtrInfo::IsDevColumnChanged(TDevColumnId::dciFwBuild, {U::ciufFwInfo}));
    EXPECT_FALSE(TCtrInfo::IsDevColumnChanged(TDevColumnId::dciModel, {U::ciufFwInfo, U::ciufName}));
    // The key limit is computed from both the bank size and the flags, so either flag alone must
    // refresh this column.
    EXPECT_TRUE(TCtrInfo::IsCtrColumnChanged(TCtrColumnId::cciMaxKeys, {U::ciufBankSize}));
    EXPECT_TRUE(TCtrInfo::IsCtrColumnChanged(TCtrColumnId::cciMaxKeys, {U::ciufCtrFlags}));
    EXPECT_TRUE(TCtrInfo::IsCtrColumnChanged(TCtrColumnId::cciTemperature, {U::ciufExtAsk}));
    EXPECT_FALSE(TCtrInfo::IsCtrColumnChanged(TCtrColumnId::cciKeyBanks, {U::ciufCtrFlags, U::ciufBankSize}));
}

// Checks that a change re-sorts the controllers only if it touches the column they are sorted by.
TEST_F(CtrInfo, ASortedColumnThatChangedAsksTheDocumentForANewOrder)
{
    TAppSettings settings(false);
    TAppSettings* pOld = g_pAppSettings;
    // The sort settings are read through this global, so it points at a local object for the
    // length of the test. Use only EXPECT checks until it is restored: a failing ASSERT would
    // return early and leave it pointing at a destroyed object.
    g_pAppSettings = &settings;
    // The sign carries the direction and the absolute value the column, so this means by name,
    // descending.
    settings.m_nCtrSort = -static_cast<int32_t>(TCtrColumnId::cciName);
    // The device list is sorted by another column, which is why m_fSortDevs has to stay false when
    // the name changes.
    settings.m_nDevSort = static_cast<int32_t>(TDevColumnId::dciHidden);
    TCtrInfo& c = NewCtr();
    TCtrInfo& d = NewCtr();
    // Writing the field directly bypasses SetCtrName, so no flag is raised and no sort is started
    // here.
    d.m_sName = QStringLiteral("C");
    c.SetDescription(QStringLiteral("not a sorted column"));
    EXPECT_EQ(m_oDoc.m_oCtrs, (std::vector<TCtrInfo*>{&c, &d}));
    EXPECT_FALSE(m_oDoc.m_fSortDevs);
    // The flat list is sorted again when the bracket of the change closes: names descending.
    c.SetCtrName(QStringLiteral("B"));
    // Descending order puts "C" before "B", so d moves ahead of c. The request flag is false again
    // because the sort has already been done.
    EXPECT_EQ(m_oDoc.m_oCtrs, (std::vector<TCtrInfo*>{&d, &c}));
    EXPECT_FALSE(m_oDoc.m_fSortCtrs);
    EXPECT_FALSE(m_oDoc.m_fSortDevs);
    g_pAppSettings = pOld;
}

// Follows the side effects of SetProperties: the controller counters of the areas, the links from
// keys to the facility, the automatic connection state and the port's count of present
// controllers.
TEST_F(CtrInfo, PropertiesCountAreasAndDropKeyLinks)
{
    TCtrInfo& c = NewCtr();
    c.OpenCardsDump();
    TDKey* k = c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(0x55ull), TKeyType::ktSimple, 0, 0)];
    // The mark is set by hand so that its removal by SetProperties can be seen.
    k->m_nFlags |= dkmFacKeyKnown;
    TArea aIn, aOut;
    // These values equal those of a new record, so nothing changes. It also proves that the later
    // true result comes from the new values.
    EXPECT_FALSE(
        c.SetProperties(QString(), QString(), nullptr, nullptr, false, false, false, false, TCtrFwType::ctrfwUnknown));
    c.SetState(TCtrIStateFlag::ctrisAutoConnectOk, true);
    EXPECT_TRUE(c.SetProperties(QStringLiteral("A"), QString(), &aIn, &aOut, false, true, false, false,
                                TCtrFwType::ctrfwUnknown));
    EXPECT_EQ(aIn.m_nControllers, 1);
    EXPECT_EQ(aOut.m_nControllers, 1);
    EXPECT_EQ(k->m_nFlags & dkmFacKeyKnown, 0u); // the facility may be another one now
    // The links were dropped straight in the open dump, with no document-wide reset requested.
    EXPECT_FALSE(m_oDoc.m_fResetKeyLinks);
    EXPECT_FALSE(c.AutoConnectOk());
    EXPECT_EQ(m_oPort.m_nPresentCtrs, 1); // always present, not found: counted now
    // Replacing the entry area with null gives back its count, so the counter returns from 1 to 0.
    EXPECT_TRUE(c.SetAreas(nullptr, &aOut, false));
    EXPECT_EQ(aIn.m_nControllers, 0);
    EXPECT_EQ(c.m_pInArea, nullptr);
}

// Walks one key through adding, shortening, searching, assigning a cell and changing number flags.
// The steps build on each other, so their order matters.
TEST_F(CtrInfo, KeyAttributesAndLookups)
{
    TCtrInfo& c = NewCtr({}, 4);
    c.OpenCardsDump();
    TDateTime dtNow = EncodeDateTime(2026, 5, 1, 10, 0, 0, 0);
    // SetNowProvider returns the previous provider. The clock is fixed only around the two
    // insertions and restored before the first ASSERT, so a failure cannot leave it replaced for
    // other tests.
    const TNowProvider old = SetNowProvider([dtNow] { return dtNow; });
    TKeyNum n6(0x0000123456ABCDEFull);
    const int i0 = c.AddKey(n6, TKeyType::ktSimple, 0, 0);
    // This key goes in at the front and moves the first one up by a place, so the index in i0 is
    // stale afterwards and i0 + 1 is used below.
    const int i1 = c.InsertKey(TKeyNum(0x777777ull), TKeyType::ktMaster, 0, 0, 0);
    SetNowProvider(old);
    TCardsDump& d = *c.m_oCardsDump;
    EXPECT_EQ(i1, 0);
    TDKey* k6 = c.GetKeyByNum(n6, true, 0);
    ASSERT_NE(k6, nullptr);
    EXPECT_EQ(k6->m_dtCreateDate, 0);               // AddKey keeps 0
    EXPECT_EQ(d.m_oKeys[0]->m_dtCreateDate, dtNow); // InsertKey takes now
    EXPECT_EQ(d.m_oKeys[i0 + 1], k6);

    // A short flag on a 6-byte simple number cuts it to 3 bytes.
    c.SetKey(k6, ckmShort, nullptr, TKeyType::ktSimple, dkfShort);
    EXPECT_EQ(k6->m_rKeyNum.GetLength(), 3);
    // 0x123456ABCDEF keeps only its low three bytes, 0xABCDEF; the upper part is gone from the
    // key.
    EXPECT_EQ(k6->m_rKeyNum.GetAsUInt64(), 0xABCDEFull);
    // Not exact: a number whose low three bytes match finds it, whatever its flags.
    TKeyNum nSearch(0x0000999999ABCDEFull);
    // Length 3 limits the search to the low bytes, so the 0x999999 above them does not matter.
    nSearch.SetLength(3);
    nSearch.nNumFlags = 4;
    EXPECT_EQ(c.GetKeyByNum(nSearch, false, 0), k6);
    // The exact search turns down the very number the loose one accepted.
    EXPECT_EQ(c.GetKeyByNum(nSearch, true, 0), nullptr);

    // A keypad-code flag alone keeps the sync bits; the dual flag clears them.
    c.DoAutoSetKeyCell();
    // The cell is read back rather than assumed, because DoAutoSetKeyCell chose it.
    const int32_t nCell = k6->m_aBanks[0].m_nCell;
    // The bit is set by hand so that keeping or losing it shows in the two steps below.
    c.SetKeyCellSyncFlag(0, nCell, true);
    TKeyNum nFlag = k6->m_rKeyNum;
    nFlag.nNumFlags = 2;
    EXPECT_TRUE(c.SetKeyNum(k6, nFlag));
    EXPECT_TRUE(c.GetKeyCellSyncFlag(0, nCell));
    // From 2 to 3 only bit 0x01, the dual flag, is added, so the loss of the sync bit is due to
    // that flag alone.
    nFlag.nNumFlags = 3;
    EXPECT_TRUE(c.SetKeyNum(k6, nFlag));
    EXPECT_FALSE(c.GetKeyCellSyncFlag(0, nCell));

    EXPECT_EQ(c.GetKeyByCell(0, nCell), k6);
    // Cell -1 and bank 2, beyond banks 0 and 1, give null rather than an access outside the
    // arrays.
    EXPECT_EQ(c.GetKeyByCell(0, -1), nullptr);
    EXPECT_EQ(c.GetKeyByCell(2, 0), nullptr);
    // Here cell and number must both match: the cell is occupied, but by another number.
    EXPECT_EQ(c.GetKeyByCellAndNum(0, nCell, TKeyNum(0x1ull)), nullptr);
}

// Covers two lookups: GetKeyForUpdate, which tries the given cells before the number, and
// FindDualHiNum, which searches the upper half of dual numbers.
TEST_F(CtrInfo, KeysReadFromACellAndSecondPartsOfDualNumbers)
{
    TCtrInfo& c = NewCtr({F::ctrfTwoBanks}, 4);
    c.OpenCardsDump();
    const TKeyNum nA(0x111111ull), nB(0x222222ull);
    c.AddKey(nA, TKeyType::ktSimple, 0, 0);
    c.AddKey(nB, TKeyType::ktSimple, 0, 0);
    c.DoAutoSetKeyCell();
    TDKey* a = c.GetKeyByNum(nA, true, 0);
    TDKey* b = c.GetKeyByNum(nB, true, 0);
    ASSERT_TRUE(a && b);
    // The calls below name these cells by number, so the test stops here if the automatic
    // assignment gave others.
    ASSERT_EQ(a->m_aBanks[0].m_nCell, 0);
    ASSERT_EQ(b->m_aBanks[1].m_nCell, 1);

    EXPECT_EQ(c.GetKeyForUpdate(1, -1, nB, 0), b);  // bank 0 cell
    EXPECT_EQ(c.GetKeyForUpdate(-1, 0, nA, 0), a);  // bank 1 cell
    // Cell 0 holds 0x111111, not the 0x222222 asked for, so the cell is passed over and the search
    // by number finds b.
    EXPECT_EQ(c.GetKeyForUpdate(0, -1, nB, 0), b);  // the cell holds another number: found by number
    EXPECT_EQ(c.GetKeyForUpdate(-1, -1, nA, 0), a); // no cell: by number
    // From here on the last argument matters: the search by number finds the key when asked for
    // mark 0x04, which it carries, and not for 0x08.
    a->m_nFlags = 0x04;
    EXPECT_EQ(c.GetKeyForUpdate(-1, -1, nA, 0x04), a);
    EXPECT_EQ(c.GetKeyForUpdate(-1, -1, nA, 0x08), nullptr);
    EXPECT_EQ(c.GetKeyForUpdate(0, -1, nA, 0x08), a); // a matching cell ignores the marks
    // Cell 3 is empty and the number is unknown, so both ways fail and the result is null.
    EXPECT_EQ(c.GetKeyForUpdate(3, -1, TKeyNum(0x333333ull), 0), nullptr);

    // Dual numbers carry a second number in their upper bytes.
    TKeyNum nPlain(0x0000AAAAAA000001ull);
    // Both numbers have the same upper bytes, 0xAAAAAA, but only this one is dual. The plain one
    // is added first, so a search that ignored the flag would stop at it.
    TKeyNum nDual(0x0000AAAAAA000002ull);
    nDual.SetDual(true);
    c.AddKey(nPlain, TKeyType::ktSimple, 0, 0);
    const int iDual = c.AddKey(nDual, TKeyType::ktSimple, dkfDual, 0);
    TKeyNum nHi(0xAAAAAAull);
    nHi.SetLength(3);
    EXPECT_EQ(c.FindDualHiNum(nHi, 0), iDual);
    // The second argument is the index to start from and is itself included, so a caller continues
    // a search with the last hit + 1.
    EXPECT_EQ(c.FindDualHiNum(nHi, iDual), iDual);
    // The dual key is the last one, so starting behind it gives -1.
    EXPECT_EQ(c.FindDualHiNum(nHi, iDual + 1), -1);
    EXPECT_EQ(c.FindDualHiNum(TKeyNum(0xBBBBBBull), 0), -1);
    c.CloseCardsDump(false);
}

// Checks the stored sort setting, the order of the keys after UpdateKeysSort and the comparer for
// single columns.
TEST_F(CtrInfo, SortingByColumns)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    c.AddKey(TKeyNum(0x30ull), TKeyType::ktSimple, 0, 0);
    c.AddKey(TKeyNum(0x10ull), TKeyType::ktMaster, 0, 0);
    c.AddKey(TKeyNum(0x20ull), TKeyType::ktBlocking, 0, 0);
    TCardsDump& d = *c.m_oCardsDump;
    // Reads the numbers in list order, so the checks see how the keys really lie in the dump.
    auto Nums = [&d] {
        std::vector<uint64_t> a;
        for (const auto& p : d.m_oKeys)
            a.push_back(p->m_rKeyNum.GetAsUInt64());
        return a;
    };
    // SetKeysSort takes a signed column, negative for descending. The list is looked at only after
    // UpdateKeysSort has applied it.
    EXPECT_TRUE(c.SetKeysSort(static_cast<int32_t>(TCtrKeyColumnId::ckciNumber)));
    c.UpdateKeysSort();
    EXPECT_EQ(Nums(), (std::vector<uint64_t>{0x10, 0x20, 0x30}));
    EXPECT_TRUE(c.SetKeysSort(-static_cast<int32_t>(TCtrKeyColumnId::ckciNumber)));
    EXPECT_TRUE(c.SetKeysSortCol(TCtrKeyColumnId::ckciType)); // keeps the direction
    EXPECT_EQ(d.m_nKeySort, -static_cast<int32_t>(TCtrKeyColumnId::ckciType));
    c.UpdateKeysSort();
    EXPECT_EQ(Nums(), (std::vector<uint64_t>{0x10, 0x20, 0x30})); // master, blocking, simple
    // Outside joined mode the bank column gives no order.
    EXPECT_FALSE(c.GetKeysComparer(TCtrKeyColumnId::ckciBank, true));
    // The exit-bank access orders by the blocked flag first.
    TDKey* a = d.m_oKeys[0];
    TDKey* b = d.m_oKeys[1];
    // Cell and access are the same in both keys, so the blocked flag alone decides: the blocked
    // key a comes after b.
    a->m_aBanks[1] = TDKeyBankParams{-1, true, 1};
    b->m_aBanks[1] = TDKeyBankParams{-1, false, 1};
    const auto cmp = c.GetKeysComparer(TCtrKeyColumnId::ckciAccessOut, true);
    EXPECT_GT(cmp(a, b), 0);
}

// One case per key-table column: the first key sorts before the second in ascending order.
struct TKeyOrderCase
{
    TCtrKeyColumnId nCol;
    // Selects the record whose comparer is used: the one with joined banks or the plain one.
    bool fJoin;
    // Each function changes a fresh default key, so the two keys differ only by what the row sets.
    std::function<void(TDKey&)> fnLo, fnHi;
};

TEST_F(CtrInfo, EveryKeyColumnOrdersTwoKeysThatDifferInIt)
{
    using C = TCtrKeyColumnId;
    // Builds a setter that overwrites all the parameters of one bank. It captures by copy because
    // the returned lambda outlives the arguments.
    auto Bank = [](int b, int32_t nCell, bool fBlocked, uint8_t nAccess) {
        return [=](TDKey& k) { k.m_aBanks[static_cast<std::size_t>(b)] = TDKeyBankParams{nCell, fBlocked, nAccess}; };
    };
    // Leaves the key at its defaults, which have to sort before the key with the attribute set.
    auto None = [](TDKey&) {};
    const TKeyOrderCase aCases[] = {
        {C::ckciNumber, false, [](TDKey& k) { k.m_rKeyNum = TKeyNum(0x10ull); },
         [](TDKey& k) { k.m_rKeyNum = TKeyNum(0x20ull); }},
        {C::ckciNumSize, false, [](TDKey& k) { k.m_rKeyNum.SetLength(3); }, [](TDKey& k) { k.m_rKeyNum.SetLength(6); }},
        {C::ckciShort, false, None, [](TDKey& k) { k.m_rKeyNum.SetLength(3); }},
        {C::ckciFunctional, false, None, [](TDKey& k) { k.m_nKeyFlags = 0x02; }},
        {C::ckciDual, false, None, [](TDKey& k) { k.SetDual(true); }},
        {C::ckciType, false, [](TDKey& k) { k.m_nKeyType = TKeyType::ktSimple; },
         [](TDKey& k) { k.m_nKeyType = TKeyType::ktBlocking; }},
        {C::ckciCell, false, Bank(0, 1, false, 0), Bank(0, 5, false, 0)},
        {C::ckciBlocked, false, Bank(0, 1, false, 0), Bank(0, 1, true, 0)},
        {C::ckciAccess, false, Bank(0, 1, false, 3), Bank(0, 1, false, 7)},
        {C::ckciCellOut, false, Bank(1, 1, false, 0), Bank(1, 5, false, 0)},
        {C::ckciBlockedOut, false, Bank(1, 1, false, 0), Bank(1, 1, true, 0)},
        {C::ckciAccessOut, false, Bank(1, 1, false, 3), Bank(1, 1, false, 7)},
        {C::ckciCreated, false, [](TDKey& k) { k.m_dtCreateDate = 1.0; }, [](TDKey& k) { k.m_dtCreateDate = 2.0; }},
        // Joined banks: the bank a key lives in, and its cell and access there.
        {C::ckciBank, true, Bank(1, -1, false, 0), Bank(1, 0, false, 0)},
        {C::ckciCell, true,
         [](TDKey& k) {
             // Cell -1 means the key is not in bank 0, so its cell in bank 1 counts and 2 is
             // compared with 5.
             k.m_aBanks[0].m_nCell = -1;
             k.m_aBanks[1].m_nCell = 2;
         },
         [](TDKey& k) { k.m_aBanks[0].m_nCell = 5; }},
        {C::ckciAccess, true,
         [](TDKey& k) {
             // The access 200 is a decoy: the key is not in bank 0, so access 1 of bank 1 is
             // compared with 7. Reading bank 0 regardless would turn the order round.
             k.m_aBanks[0] = TDKeyBankParams{-1, false, 200};
             k.m_aBanks[1] = TDKeyBankParams{2, false, 1};
         },
         [](TDKey& k) {
             k.m_aBanks[0] = TDKeyBankParams{5, false, 7};
         }},
    };
    TCtrInfo& c = NewCtr({}, 8);
    TCtrInfo& j = NewCtr({F::ctrfTwoBanks, F::ctrfJoin}, 8);
    for (const TKeyOrderCase& t : aCases) {
        // The comparers take plain key pointers, so the keys need not belong to the dump of either
        // record.
        TDKey lo, hi;
        t.fnLo(lo);
        t.fnHi(hi);
        TCtrInfo& r = t.fJoin ? j : c;
        // Names the row in each failure message by column number and mode.
        const std::string sName = std::to_string(static_cast<int>(t.nCol)) + (t.fJoin ? " joined" : "");
        const auto asc = r.GetKeysComparer(t.nCol, true);
        const auto desc = r.GetKeysComparer(t.nCol, false);
        // A column without an order gives an empty comparer, and calling that would throw or
        // crash, so the row must stop here.
        ASSERT_TRUE(asc && desc) << sName;
        EXPECT_LT(asc(&lo, &hi), 0) << sName;
        EXPECT_GT(asc(&hi, &lo), 0) << sName;
        EXPECT_EQ(asc(&lo, &lo), 0) << sName;
        EXPECT_GT(desc(&lo, &hi), 0) << sName;
    }
    // Creation dates less than a millisecond apart are equal.
    TDKey a, b;
    a.m_dtCreateDate = 1.0;
    // Dates count in days, so 0.4 / MSecsPerDay adds 0.4 ms.
    b.m_dtCreateDate = 1.0 + 0.4 / MSecsPerDay;
    EXPECT_EQ(c.GetKeysComparer(C::ckciCreated, true)(&a, &b), 0);
    // No order by position or by bank outside joined mode.
    EXPECT_FALSE(c.GetKeysComparer(C::ckciIdx, true));
    EXPECT_FALSE(c.GetKeysComparer(C::ckciUndef, true));
    EXPECT_FALSE(c.GetKeysComparer(C::ckciBank, false));
}

// Covers how changes to lock times and time zones affect the sync masks, in which bit n belongs to
// time or zone n.
TEST_F(CtrInfo, LockTimesAndTimeZones)
{
    TCtrInfo& c = NewCtr();
    TCtrIO& io = *c.m_aIOs[0];
    // A new record already holds 30, 0, 0 with no sync bits, so nothing changes.
    EXPECT_FALSE(c.SetLockTimes(0, false, 30, 0, 0, 0, true));
    EXPECT_TRUE(c.SetLockTimes(0, false, 30, 0, 0, 7, true)); // only the sync bits
    EXPECT_EQ(io.m_nLTimeSync, 7);
    EXPECT_TRUE(c.SetLockTimes(0, true, 30, 0, 0, 7, true)); // big time: all three out of sync
    EXPECT_EQ(io.m_nLTimeSync, 0);
    EXPECT_TRUE(c.SetLockTimes(0, true, 30, 5, 0, 7, true));
    // Only the second time changed, from 0 to 5, so bit 1 drops out of the mask passed in: 7
    // without 2 is 5.
    EXPECT_EQ(io.m_nLTimeSync, 5);

    EXPECT_TRUE(c.SetTz(0, 2, true, 8, 0, 18, 30, 0x1F, false, true));
    // Zone 2 owns bit 1 << 2 = 0x04.
    EXPECT_EQ(io.m_nTzSync, 0x04);
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    // With the automatic flag an unchanged zone keeps its bit, but still counts as a change.
    EXPECT_TRUE(c.SetTz(0, 2, true, 8, 0, 18, 30, 0x1F, true, false));
    EXPECT_EQ(io.m_nTzSync, 0x04);
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_TRUE(obs.m_aCtrCalls[0].Contains(U::ciufTimeZone));
    EXPECT_FALSE(c.SetTz(0, 2, true, 8, 0, 18, 30, 0x1F, false, true));
    EXPECT_TRUE(c.SetTz(0, 2, true, 9, 0, 18, 30, 0x1F, true, false));
    // The start hour went from 8 to 9, and with the automatic flag a changed zone loses its bit.
    EXPECT_EQ(io.m_nTzSync, 0);

    TCtrTimeZone r;
    // A marker value: it shows below that copying a disabled zone leaves the other fields of the
    // target alone.
    r.m_nDows = 0x55;
    io.m_aTimeZones[5].CopyTo(r); // disabled: only the flag
    EXPECT_FALSE(r.m_fEnabled);
    EXPECT_EQ(r.m_nDows, 0x55);
    TCtrTimeZone r2;
    EXPECT_TRUE(io.m_aTimeZones[5].SameTimeZone(r2, true));
    io.m_aTimeZones[2].CopyTo(r);
    EXPECT_TRUE(io.m_aTimeZones[2].SameTimeZone(r, true));
    EXPECT_EQ(r.m_nBegHour, 9);

    EXPECT_TRUE(c.EnableAllTz(0, true, true));
    // All zones are enabled by now, so a second call has nothing to do.
    EXPECT_FALSE(c.EnableAllTz(0, true, true));
    EXPECT_TRUE(c.SetModeTz(1, true, 1, 2, 3, 4, 0x7F, TCtrMode::cmBlock, false, true));
    EXPECT_EQ(c.m_nModeTzSync, 0x02);
    c.RemoveNotifyHandler(&obs);
}

// One row for a state kept as two flags: one tells whether the state is known, the other holds its
// value.
struct TStatePairCase
{
    const char* sName;
    // A pointer to member lets one loop run the same sequence on every setter; the arguments are
    // known and on, in that order.
    bool (TCtrInfo::*fnSet)(bool, bool);
    TCtrIStateFlag nValid, nOn;
    TCtrIUFlag nFlag;
};

// Runs each setter through unknown, on, unknown and off. While the state is unknown, the passed
// value is ignored.
TEST_F(CtrInfo, ReportedStatePairsKeepTheLastValueWhenTheyBecomeUnknown)
{
    using S = TCtrIStateFlag;
    const TStatePairCase aCases[] = {
        {"clock", &TCtrInfo::SetClockSync, S::ctrisClockSyncValid, S::ctrisClockSync, U::ciufClockSync},
        {"lock door", &TCtrInfo::SetLockDoorMode, S::ctrisLockDoorValid, S::ctrisLockDoor, U::ciufLockDoor},
        {"old emergency", &TCtrInfo::SetOldEmergOpenMode, S::ctrisOldEmergOpenValid, S::ctrisOldEmergOpen,
         U::ciufEvacuation},
        {"fire", &TCtrInfo::SetFireMode, S::ctrisFireValid, S::ctrisFireMode, U::ciufEvacuation},
        {"security", &TCtrInfo::SetSecurityMode, S::ctrisSecurityValid, S::ctrisSecurityMode, U::ciufSecurityMode},
        {"alarm", &TCtrInfo::SetAlarmMode, S::ctrisAlarmModeValid, S::ctrisAlarmMode, U::ciufAlarmMode},
        {"power", &TCtrInfo::SetEcPower, S::ctrisEcPowerValid, S::ctrisEcPower, U::ciufEcState},
    };
    for (const TStatePairCase& t : aCases) {
        TCtrInfo& c = NewCtr();
        TCtrObserver obs;
        c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
        EXPECT_FALSE((c.*t.fnSet)(false, true)) << t.sName; // unknown stays unknown
        EXPECT_TRUE((c.*t.fnSet)(true, true)) << t.sName;
        EXPECT_TRUE(c.HasState(t.nValid) && c.HasState(t.nOn)) << t.sName;
        EXPECT_FALSE((c.*t.fnSet)(true, true)) << t.sName;
        EXPECT_TRUE((c.*t.fnSet)(false, false)) << t.sName;
        EXPECT_FALSE(c.HasState(t.nValid)) << t.sName;
        EXPECT_TRUE(c.HasState(t.nOn)) << t.sName; // the last known value stays
        EXPECT_TRUE((c.*t.fnSet)(true, false)) << t.sName;
        EXPECT_FALSE(c.HasState(t.nOn)) << t.sName;
        // Of the five calls only three changed something, and only those notified, each with the
        // flag of its row and no other.
        ASSERT_EQ(obs.m_aCtrCalls.size(), 3u) << t.sName;
        for (const TCtrIUFlags& f : obs.m_aCtrCalls)
            EXPECT_EQ(f, TCtrIUFlags{t.nFlag}) << t.sName;
        c.RemoveNotifyHandler(&obs);
    }

    TCtrInfo& c = NewCtr();
    // The same rule for a state that is a number instead of a flag.
    EXPECT_FALSE(c.SetEcState(false, 5));
    EXPECT_TRUE(c.SetEcState(true, 5));
    EXPECT_EQ(c.m_nEcState, 5);
    EXPECT_FALSE(c.SetEcState(true, 5));
    EXPECT_TRUE(c.SetEcState(false, 9));
    EXPECT_FALSE(c.HasState(TCtrIStateFlag::ctrisEcStateValid));
    // The 9 passed with the unknown state is dropped and the last known 5 stays.
    EXPECT_EQ(c.m_nEcState, 5);
    EXPECT_TRUE(c.SetEcState(true, 5)); // known again
}

// Covers the setters for one lock time and for the mode zones. Their last argument decides whether
// a changed value loses its sync bit.
TEST_F(CtrInfo, LockTimeAndModeZoneSyncBits)
{
    TCtrInfo& c = NewCtr();
    TCtrIO& io = *c.m_aIOs[0];
    EXPECT_TRUE(c.SetLockTimeSync(0, 1, true));
    EXPECT_FALSE(c.SetLockTimeSync(0, 1, true));
    EXPECT_EQ(io.m_nLTimeSync, 0x02);
    EXPECT_TRUE(c.SetLockTimeSync(0, 2, true));
    EXPECT_FALSE(c.SetLockTime(0, 1, io.m_aLTimes[1], true));
    EXPECT_TRUE(c.SetLockTime(0, 1, 40, true)); // a changed time is out of sync
    // Bits 1 and 2 were set, 0x06; changing time 1 takes 0x02 away and leaves 0x04.
    EXPECT_EQ(io.m_nLTimeSync, 0x04);
    EXPECT_TRUE(c.SetLockTime(0, 2, 50, false));
    // Time 2 did change, but with false as last argument its bit 0x04 stays.
    EXPECT_EQ(io.m_nLTimeSync, 0x04);

    // Mode zones: both read in sync, then enabled by the user.
    EXPECT_TRUE(c.SetModeTz(0, false, 0, 0, 23, 59, 0, TCtrMode::cmNormal, false, true));
    EXPECT_TRUE(c.SetModeTz(1, true, 0, 0, 23, 59, 0, TCtrMode::cmNormal, false, true));
    EXPECT_EQ(c.m_nModeTzSync, 0x03);
    EXPECT_TRUE(c.EnableAllModeTz(true, true));
    EXPECT_TRUE(c.m_aModeTzs[0].m_fEnabled);
    EXPECT_EQ(c.m_nModeTzSync, 0x02); // only the changed zone lost its bit
    EXPECT_FALSE(c.EnableAllModeTz(true, true));
    // Both zones are switched off, yet false as second argument leaves the mask untouched.
    EXPECT_TRUE(c.EnableAllModeTz(false, false));
    EXPECT_EQ(c.m_nModeTzSync, 0x02);
}

TEST_F(CtrInfo, ReportedStates)
{
    TCtrInfo& c = NewCtr();
    EXPECT_FALSE(c.SetFireMode(false, true));
    EXPECT_TRUE(c.SetFireMode(true, true));
    EXPECT_TRUE(c.SetFireMode(false, false));
    EXPECT_TRUE(c.HasState(TCtrIStateFlag::ctrisFireMode));
    EXPECT_FALSE(c.HasState(TCtrIStateFlag::ctrisFireValid));

    EXPECT_TRUE(c.SetExtAskInfo(1, 120, 150, 90));
    EXPECT_FALSE(c.SetExtAskInfo(1, 120, 150, 90));
    // Once the readings are marked as not valid, the same values count as new, so the next call
    // returns true again.
    EXPECT_TRUE(c.ResetSensorsValidFlag());
    EXPECT_TRUE(c.SetExtAskInfo(1, 120, 150, 90));
    // The getters convert the raw readings: 120 becomes 12.0, 150 becomes 3.0 and 90 becomes 26.
    EXPECT_DOUBLE_EQ(c.Get12VValue(), 12.0);
    EXPECT_DOUBLE_EQ(c.GetCR2032Value(), 3.0);
    EXPECT_EQ(c.GetTemperature(), 26);

    TCtrInfo r(&m_oPort);
    r.SetBankSizeAndFlags(8192, {});
    // Without known indexes the count is -1, which is distinct from 0 events.
    EXPECT_EQ(r.GetEventCount(), -1);
    r.SetEventIdxs(1000, 10);
    // The event memory is a ring of 8192 / 8 = 1024 places: from 1000 to its end are 24, and 10
    // more after the wrap make 34.
    EXPECT_EQ(r.GetEventCount(), 34);

    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    // The clock state has to be known first, so that the disconnection below has something to
    // invalidate.
    c.SetClockSync(true, true);
    c.SetConnectionStatus(TConnectionStatus::csConnected);
    EXPECT_NE(c.m_dtConnectDate, 0);
    c.SetConnectionStatus(TConnectionStatus::csDisconnected);
    ASSERT_FALSE(obs.m_aCtrCalls.empty());
    // Losing the connection also makes the clock state unknown, and both flags come in one call.
    EXPECT_EQ(obs.m_aCtrCalls.back(), (TCtrIUFlags{U::ciufConnect, U::ciufClockSync}));

    EXPECT_TRUE(c.SetMaxCvd(3, true, 25, false));
    // Entry 3 is switched on in the mask by bit 1 << 3 = 0x08.
    EXPECT_EQ(c.m_nMaxCvdEnables, 0x08);
    EXPECT_EQ(c.m_aMaxCvds[3], 25);
    TMaxCvdArray a = c.m_aMaxCvds;
    // The values are the same; only the mask grows from 0x08 to 0x09, and that alone is a change.
    EXPECT_TRUE(c.SetMaxCvds(0x09, a, c.m_nMaxCvdSync));
    EXPECT_FALSE(c.SetMaxCvds(0x09, a, c.m_nMaxCvdSync));
    c.RemoveNotifyHandler(&obs);
}

// The port keeps counts of its active and present controllers, which the record has to raise and
// lower exactly once per change.
TEST_F(CtrInfo, ActivationAndPresenceKeepThePortCounts)
{
    TCtrInfo& c = NewCtr();
    c.SetActivateFlag(true);
    EXPECT_EQ(m_oPort.m_nConnectCtrs, 1);
    c.SetActivateFlag(false);
    EXPECT_EQ(m_oPort.m_nConnectCtrs, 0);
    // Set by hand to show that the change of presence clears it.
    c.SetState(TCtrIStateFlag::ctrisAutoConnectOk, true);
    EXPECT_TRUE(c.SetPresentFlag(true, true));
    EXPECT_EQ(m_oPort.m_nPresentCtrs, 1);
    EXPECT_FALSE(c.AutoConnectOk());
    // A repeated call changes nothing; otherwise the port would count the same controller twice.
    EXPECT_FALSE(c.SetPresentFlag(true, true));
    c.SetPresentFlag(true, false);
    EXPECT_EQ(m_oPort.m_nPresentCtrs, 0);
}

} // namespace
