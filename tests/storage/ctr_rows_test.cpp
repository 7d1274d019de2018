// Controller rows against a real database file: every write-through survives a close and a reload, a
// refused write leaves the record as it was, and the stored key memory is read whole or not at all.

#include "app/uApp.h"
#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbCtrPlumbing.h"
#include "model/uDbCtrRows.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"
#include "support/CtrTestUtil.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using F = TCtrFlag;
using P = TDbCtrPlumbing;

// Checks controller records, their doors, time zones and stored key memory against a SQLite file
// in a temporary folder. The fixture inserts a converter row and a port row, and tests then add
// controllers, call their setters and read the result back by SQL or through a reload into new
// objects. Triggers that abort a write stand in for a failing database, and the tests then compare
// memory with a snapshot taken before. The port object owns the controllers, so a reload or a
// change of document invalidates references taken earlier.
class CtrRows : public ::testing::Test
{
protected:
    // Inserts the parent rows by plain SQL, converter first, because the port row refers to its
    // id. The port object is not loaded from the file: it gets just the record id, under which
    // NewStoredCtr() stores controllers and ReloadAll() finds them.
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        m_sFile = m_oDir.filePath(QStringLiteral("ctr_2.db"));
        m_pOldDoc = g_pDbDoc;
        OpenDoc();
        TDb& db = m_oDoc->Db();
        const int64_t nCvt = P::Insert(db, QStringLiteral("INSERT INTO cvt(model, sn) VALUES(:p0, :p1)"), {1, 55});
        m_nPortId = P::Insert(
            db, QStringLiteral("INSERT INTO port(port_type, port_name, cvt_id) VALUES(2, 'x:1', :p0)"), {nCvt});
        m_oPort = std::make_unique<TCvtPortInfo>();
        m_oPort->m_nDbRecId = m_nPortId;
    }
    // The port goes first because it owns the controllers, which are thus freed while their
    // document still exists. The global pointer is put back last.
    void TearDown() override
    {
        m_oPort.reset();
        m_oDoc.reset();
        g_pDbDoc = m_pOldDoc;
    }

    // Also used by ReloadAll(), so it first frees the controllers of the previous document. After
    // it m_oPort is null, and the caller has to make a new port before it adds or loads
    // controllers.
    void OpenDoc()
    {
        m_oPort.reset();
        m_oDoc = std::make_unique<TDbDoc>();
        g_pDbDoc = m_oDoc.get();
        m_oDoc->Db().SetFileName(m_sFile);
        m_oDoc->Db().Open();
        m_oDoc->Db().Prepare();
    }

    // Stores the row before the port takes ownership. The reference stays good when more
    // controllers are added, since the list holds pointers and the object itself does not move; it
    // ends with the next reload. Controllers that share a port need different serial numbers,
    // because the id is made from the serial.
    TCtrInfo& NewStoredCtr(TCtrFlags AFlags, uint32_t ABankSize = 8192, uint16_t ASerial = 1234)
    {
        auto p = std::make_unique<TCtrInfo>(m_oPort.get());
        p->SetId(MakeCtrId(0x25, ASerial, 0), ABankSize);
        p->SetBankSizeAndFlags(ABankSize, AFlags);
        TDbCtrRows::AddCtr(m_oDoc->Db(), *p, false);
        m_oPort->m_oCtrs.push_back(std::move(p));
        return *m_oPort->m_oCtrs.back();
    }

    // Closes the file, opens it in a new document and loads the port's controllers.
    auto& ReloadAll(THistoryFlags AHistory = THistoryFlags::FromBits(0x1FF))
    {
        // The old connection is closed before the file is opened again, so what the loader finds
        // has come from the file and not from objects in memory. References returned by
        // NewStoredCtr() or an earlier reload are dangling afterwards.
        m_oDoc->Db().Close();
        OpenDoc();
        m_oPort = std::make_unique<TCvtPortInfo>();
        m_oPort->m_nDbRecId = m_nPortId;
        // The loader also fills an index by controller id. The tests look at the port's list
        // instead, so the index is dropped on return.
        QHash<uint32_t, TCtrInfo*> map;
        TDbCtrRows::GetPortCtrs(m_oDoc->Db(), *m_oPort, {}, {}, false, AHistory, map);
        return m_oPort->m_oCtrs;
    }

    // The same for a port of one controller.
    TCtrInfo& Reload(THistoryFlags AHistory = THistoryFlags::FromBits(0x1FF))
    {
        auto& aCtrs = ReloadAll(AHistory);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a reference.
        EXPECT_EQ(aCtrs.size(), 1u);
        return *aCtrs.front();
    }

    // Returns the first column of the first row, or an empty string when there is no row. Queries
    // that must tell NULL from an empty text therefore wrap the column in quote(). It asks through
    // the open document, so a check that data survives closing the file needs Reload() as well.
    QString Scalar(const QString& ASql)
    {
        auto q = P::Query(m_oDoc->Db());
        q->SetText(ASql);
        q->Open();
        const QString s = q->Eof() ? QString() : q->AsString(0);
        q->Close();
        return s;
    }

    // Declared before the document and the port, hence destroyed after them: the folder is removed
    // when the database file is no longer in use.
    QTemporaryDir m_oDir;
    QString m_sFile;
    std::unique_ptr<TDbDoc> m_oDoc;
    std::unique_ptr<TCvtPortInfo> m_oPort;
    int64_t m_nPortId = 0;
    TDbDoc* m_pOldDoc = nullptr;
};

// Everything of a record that its row, doors and zones keep.
QString StoredState(const TCtrInfo& c)
{
    // The result is one string, so two records are compared with a single EXPECT_EQ and a failure
    // prints both in full. A new stored field has to be added here, or the reload and
    // refused-write tests will not notice it.
    QStringList a;
    // The firmware date is printed with six decimals of a day, about 0.09 seconds, so rounding
    // below that on the way through the file does not count as a difference.
    a << QString::number(c.m_nId, 16) << QString::number(c.m_nSn) << QString::number(c.m_nAddress) << c.m_sName
      << c.m_sDescription << QString::number(CtrFlagsToInt(c.m_nCtrFlags)) << QString::number(c.m_nBankSize)
      << QString::number(c.m_nFwVersion) << QString::number(c.m_dtFwBuild, 'f', 6) << QString::number(int(c.m_nFwType))
      << QString::number(int(c.m_nPassPoint)) << c.m_sInfoLines << QString::number(int(c.m_nCtrMode))
      << QString::number(c.m_nOptions.ToBits()) << QString::number(c.m_nFireSrcFlags) << QString::number(c.m_nFireTemp)
      << QString::number(c.m_fFireSync) << QString::number(c.m_nSecSrcFlags) << QString::number(c.m_nSecAlarmTime)
      << QString::number(c.m_fSecSync) << QString::number(c.m_fApbEnable) << QString::number(c.m_nApbTime)
      << QString::number(c.m_fApbSync) << QString::number(c.m_nEcFlags) << QString::number(c.m_nEcDelay)
      << QString::number(c.m_fEcSync) << QString::number(c.m_nMaxCvdEnables) << QString::number(c.m_nMaxCvdSync)
      << QString::number(c.m_fCardsUpdated) << QString::number(c.m_nKeyNumFlags.ToBits());
    for (uint16_t n : c.m_aMaxCvds)
        a << QString::number(n);
    a << QString::number(c.IOCount()) << QString::number(c.m_nModeTzSync);
    // The description is filled in last: arg() replaces the lowest marker left in the text, so a
    // percent sign followed by a digit inside a description would otherwise be taken for a marker.
    auto Zone = [&a](const TDbTimeZone& z) {
        a << QStringLiteral("tz%1.%2:%3 %4 %5:%6-%7:%8 %9 %10")
                 .arg(z.m_nBank)
                 .arg(z.m_nIdx)
                 .arg(z.m_fEnabled)
                 .arg(z.m_nDows)
                 .arg(z.m_nBeginHour)
                 .arg(z.m_nBeginMinute)
                 .arg(z.m_nEndHour)
                 .arg(z.m_nEndMinute)
                 .arg(int(z.m_nCtrMode))
                 .arg(z.m_sDescription);
    };
    for (int d = 0; d < c.IOCount(); ++d) {
        const TCtrIO& io = *c.m_aIOs[static_cast<std::size_t>(d)];
        // The prefix "io0:" of the first door is also where the DoorsAndZones helper cuts this
        // string, so changing it affects that test too.
        a << QStringLiteral("io%1:%2 %3 %4 %5 %6 %7")
                 .arg(d)
                 .arg(io.m_fBigTime)
                 .arg(io.m_aLTimes[0])
                 .arg(io.m_aLTimes[1])
                 .arg(io.m_aLTimes[2])
                 .arg(io.m_nLTimeSync)
                 .arg(io.m_nTzSync);
        for (const TDbTimeZone& z : io.m_aTimeZones)
            Zone(z);
    }
    for (const TDbTimeZone& z : c.m_aModeTzs)
        Zone(z);
    return a.join(QLatin1Char('|'));
}

// Needs an open key memory, since it reads through m_oCardsDump. Creation dates are compared in
// whole Unix seconds, and the sync bits of both banks are written as rows of 0 and 1, cell 0
// first.
QString KeysState(const TCtrInfo& c)
{
    QStringList a;
    const TCardsDump& d = *c.m_oCardsDump;
    a << QString::number(d.m_nKeySort) << QString::number(c.m_fCardsSync);
    for (const auto& k : d.m_oKeys)
        a << QStringLiteral("%1 %2 %3 %4 %5/%6/%7 %8/%9/%10")
                 .arg(k->m_rKeyNum.GetData(), 16, 16, QLatin1Char('0'))
                 .arg(int(k->m_nKeyType))
                 .arg(k->m_nKeyFlags)
                 .arg(DateTimeToUnix(k->m_dtCreateDate))
                 .arg(k->m_aBanks[0].m_nCell)
                 .arg(k->m_aBanks[0].m_fBlocked)
                 .arg(k->m_aBanks[0].m_nAccess)
                 .arg(k->m_aBanks[1].m_nCell)
                 .arg(k->m_aBanks[1].m_fBlocked)
                 .arg(k->m_aBanks[1].m_nAccess);
    for (int b = 0; b < 2; ++b) {
        QString s;
        for (int i = 0; i < d.m_aBanks[static_cast<std::size_t>(b)].m_oKeySync.Size(); ++i)
            s += d.m_aBanks[static_cast<std::size_t>(b)].m_oKeySync.Get(i) ? QLatin1Char('1') : QLatin1Char('0');
        a << s;
    }
    return a.join(QLatin1Char('|'));
}

// Calls the setters one after another with values that differ from the current ones, so that each
// returns true, then compares the record and its keys with what a reload gives. A setter that
// changes memory but misses its column shows up as a difference between the two strings.
TEST_F(CtrRows, EveryWriteThroughSurvivesAReload)
{
    TCtrInfo& c = NewStoredCtr({F::ctrfTwoBanks, F::ctrfBigTime}, BankSizeForCells(6));
    EXPECT_TRUE(c.SetCtrName(QStringLiteral("Front")));
    EXPECT_TRUE(c.SetDescription(QStringLiteral("Main door")));
    // The name and description differ from those set just above, so this call has something to
    // change. The tab in the description must come back from the file unaltered.
    EXPECT_TRUE(c.SetProperties(QStringLiteral("Front door"), QStringLiteral("Main\tdoor"), nullptr, nullptr, true,
                                true, true, true, TCtrFwType::ctrfwFire));
    EXPECT_TRUE(c.EnableAutoSyncClock(true));
    EXPECT_TRUE(c.SetReaderOptions(true, false));
    EXPECT_TRUE(c.EnableEventMonitor(true));
    EXPECT_TRUE(c.EnableShowCells(true));
    EXPECT_TRUE(c.EnableEventLog(false));
    EXPECT_TRUE(c.SetCardsUpdated(true));
    EXPECT_TRUE(c.SetRestoreConnectFlag(true));
    EXPECT_TRUE(c.SetAutoConnectFlag(true));
    EXPECT_TRUE(c.SetKeyEditFmt(nullptr, {TKeyNumFlag::knfDual}));
    EXPECT_TRUE(c.SetFireParams(3, 70, true));
    EXPECT_TRUE(c.SetSecurityParams(5, 9, false));
    EXPECT_TRUE(c.SetApbTime(true, 300, true));
    EXPECT_TRUE(c.SetEcParams(0x21, 15, true));
    EXPECT_TRUE(c.SetMaxCvds(0x05, {10, 5, 7, 0, 0, 0, 0, 65535}, 0x03));
    EXPECT_TRUE(c.SetMaxCvd(7, true, 65535, true));
    const QString sInfo = QStringLiteral("line 1\r\nline 2");
    // Reports the mode as cmFree so that the SetCtrMode(cmBlock) that follows is a real change and
    // returns true.
    EXPECT_TRUE(c.SetDeviceInfo(-1, {F::ctrfTwoBanks, F::ctrfBigTime, F::ctrfModes}, 0x00030201,
                                EncodeDateTime(2024, 2, 29, 13, 14, 15, 0), BankSizeForCells(6),
                                TPassPointType::pptTurnstile, TCtrMode::cmFree, &sInfo));
    EXPECT_TRUE(c.SetCtrMode(TCtrMode::cmBlock));
    // 600 does not fit in one byte, so a narrowing anywhere between the setter, the column and the
    // loader would show. The 5 is the mask of lock times in sync, bits 0 and 2.
    EXPECT_TRUE(c.SetLockTimes(1, true, 600, 20, 30, 5, false));
    EXPECT_TRUE(c.SetLockTime(0, 2, 44, true));
    EXPECT_TRUE(c.SetTz(0, 3, true, 8, 15, 17, 45, 0x1F, false, true));
    EXPECT_TRUE(c.SetTzDescription(0, 3, QStringLiteral("Office hours")));
    EXPECT_TRUE(c.SetTz(1, 6, true, 0, 0, 12, 0, 0x60, true, false));
    EXPECT_TRUE(c.EnableAllTz(1, true, false));
    // This zone runs from 22:00 to 06:00, past midnight. Begin and end are kept as given and are
    // not swapped.
    EXPECT_TRUE(c.SetModeTz(0, true, 22, 0, 6, 0, 0x7F, TCtrMode::cmBlock, false, true));
    EXPECT_TRUE(c.SetModeTzDescription(1, QStringLiteral("Night")));

    c.OpenCardsDump();
    c.AddKey(TKeyNum(0x0000ABCDEF012345ull), TKeyType::ktMaster, 0x22, EncodeDateTime(2025, 1, 2, 3, 4, 5, 0));
    c.AddKey(TKeyNum(0x0000000000112233ull), TKeyType::ktSimple, 0x04, 0);
    TKeyNum n3(0x0000000000445566ull);
    // A key number carries its own length besides its digits; this one is three bytes long.
    n3.SetLength(3);
    c.AddKey(n3, TKeyType::ktBlocking, 0x20, 0);
    // Gives the keys their cells before bank parameters and sync flags are set by hand, so that
    // the assignment does not overwrite them.
    c.DoAutoSetKeyCell();
    TDKey* k1 = c.m_oCardsDump->m_oKeys[1];
    // The mask names the fields to change: here blocked, access and cell. Cell 5 is the last of
    // the six that the bank size was chosen for, as is the one flagged in bank 1 below.
    c.SetKeyBankParams(k1, 1, ckmBlockedOut | ckmAccessOut | ckmCellOut, 5, true, 0x41);
    c.SetKeyCellSyncFlag(0, 0, true);
    c.SetKeyCellSyncFlag(1, 5, true);
    // The sort column is a signed number, so the minus sign has to survive the file as well.
    c.SetKeysSort(-static_cast<int32_t>(TCtrKeyColumnId::ckciType));
    // Taken while the key memory is open; closing with true then saves it.
    const QString sKeys = KeysState(c);
    c.CloseCardsDump(true);

    const QString sBefore = StoredState(c);
    // From here on c is gone, and the comparison uses the strings saved before.
    TCtrInfo& r = Reload();
    EXPECT_EQ(StoredState(r), sBefore);
    // A freshly loaded record is marked as still needing a look at the supplied firmware, which
    // UpdateAutoParams() does later.
    EXPECT_TRUE(r.HasState(TCtrIStateFlag::ctrisNewFwVersion));
    r.OpenCardsDump();
    EXPECT_EQ(KeysState(r), sKeys);
    r.CloseCardsDump(false);
}

// Three controllers are loaded for the port in one go, and rows must not slip from one to its
// neighbour. The one without door rows sits in the middle, where it would pick up the values of
// another if the loader lost its place; it has to come back with the defaults it had when it was
// made.
TEST_F(CtrRows, EachControllerOfAPortReloadsItsOwnDoorsAndZones)
{
    // The middle controller has no door or zone of its own stored.
    struct TCase
    {
        uint16_t nSerial;
        bool fDoors;
        uint16_t nOpen;
        int nZone;
        uint8_t nBeginHour;
    };
    const TCase aCases[] = {{1001, true, 600, 3, 8}, {1002, false, 0, 0, 0}, {1003, true, 45, 6, 21}};
    // The part of the stored state that the doors and their zones make.
    auto DoorsAndZones = [](const TCtrInfo& c) {
        // Cuts the string at the first door, which drops the controller's own fields; the mode
        // zones at the end remain. std::string lets a failed comparison print as readable text.
        const QString s = StoredState(c);
        return s.mid(s.indexOf(QStringLiteral("|io0:"))).toStdString();
    };
    QHash<uint32_t, std::string> aBefore;
    for (const TCase& t : aCases) {
        TCtrInfo& c = NewStoredCtr({F::ctrfTwoBanks}, BankSizeForCells(6), t.nSerial);
        if (t.fDoors) {
            // Lock times go to door 1 and the zone to door 0, so both doors of the controller take
            // part.
            EXPECT_TRUE(c.SetLockTimes(1, false, t.nOpen, 20, 30, 5, false));
            EXPECT_TRUE(c.SetTz(0, t.nZone, true, t.nBeginHour, 0, 23, 0, 0x1F, false, true));
            EXPECT_TRUE(c.SetTzDescription(0, t.nZone, QStringLiteral("zone of %1").arg(t.nSerial)));
        }
        aBefore.insert(c.m_nId, DoorsAndZones(c));
    }
    // Two controllers with the same id would share one entry, so a size of three proves the ids
    // distinct.
    ASSERT_EQ(aBefore.size(), qsizetype(std::size(aCases)));
    auto& aCtrs = ReloadAll();
    ASSERT_EQ(aCtrs.size(), std::size(aCases));
    // Compared by id, so the order in which the controllers load does not matter. An unknown id
    // gives an empty string and fails.
    for (const auto& p : aCtrs)
        EXPECT_EQ(DoorsAndZones(*p), aBefore.value(p->m_nId));
}

// A setter must write the row first and change memory after it, or put memory back. The trigger
// makes any UPDATE of ctr fail, so each call has to throw and leave the fields, the pending
// notification flags and the update counters as they were.
TEST_F(CtrRows, ARefusedWriteLeavesTheRecordAsItWas)
{
    TCtrInfo& c = NewStoredCtr({F::ctrfTwoBanks});
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    // The trigger stops updates and not inserts, and it is made after the controller has been
    // stored.
    P::Exec(m_oDoc->Db(), QStringLiteral("CREATE TRIGGER refuse_ctr BEFORE UPDATE ON ctr "
                                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    // Each call has to ask for a real change: a setter that sees the same value may return without
    // writing, and then nothing throws. Hence the negated EventLog(). A new write-through setter
    // belongs in this list.
    const std::vector<std::pair<const char*, std::function<void()>>> aWrites = {
        {"SetCtrName", [&] { c.SetCtrName(QStringLiteral("x")); }},
        {"SetDescription", [&] { c.SetDescription(QStringLiteral("x")); }},
        {"SetProperties",
         [&] {
             c.SetProperties(QStringLiteral("x"), {}, nullptr, nullptr, true, true, true, true, TCtrFwType::ctrfwBlk);
         }},
        {"EnableAutoSyncClock", [&] { c.EnableAutoSyncClock(true); }},
        {"SetReaderOptions", [&] { c.SetReaderOptions(true, true); }},
        {"SetQuickEventPolling", [&] { c.SetQuickEventPolling(true); }},
        {"EnableEventMonitor", [&] { c.EnableEventMonitor(true); }},
        {"EnableShowCells", [&] { c.EnableShowCells(true); }},
        {"EnableEventLog", [&] { c.EnableEventLog(!c.EventLog()); }},
        {"SetCardsUpdated", [&] { c.SetCardsUpdated(true); }},
        {"SetKeyEditFmt", [&] { c.SetKeyEditFmt(nullptr, {TKeyNumFlag::knfKeybCode2}); }},
        {"SetRestoreConnectFlag", [&] { c.SetRestoreConnectFlag(true); }},
        {"SetAutoConnectFlag", [&] { c.SetAutoConnectFlag(true); }},
        {"SetFireParams", [&] { c.SetFireParams(1, 2, true); }},
        {"SetSecurityParams", [&] { c.SetSecurityParams(1, 2, true); }},
        {"SetApbTime", [&] { c.SetApbTime(true, 2, true); }},
        {"SetEcParams", [&] { c.SetEcParams(1, 2, true); }},
        {"SetMaxCvds",
         [&] {
             c.SetMaxCvds(1, {1, 2, 3, 4, 5, 6, 7, 8}, 1);
         }},
        {"SetMaxCvd", [&] { c.SetMaxCvd(2, true, 9, true); }},
        {"SetCtrMode", [&] { c.SetCtrMode(TCtrMode::cmFree); }},
        {"SetDeviceInfo",
         [&] {
             const QString sLines = QStringLiteral("lines");
             c.SetDeviceInfo(7, {}, 0x0305, 1.5, 4096, TPassPointType::pptUndef, TCtrMode::cmBlock, &sLines);
         }},
    };
    const QString sBefore = StoredState(c);
    for (const auto& [sName, fnWrite] : aWrites) {
        EXPECT_THROW(fnWrite(), EDbError) << sName;
        EXPECT_EQ(StoredState(c), sBefore) << sName;
        // An exception must also unwind the update brackets. A counter left above zero would hold
        // back later notifications, and a flag left behind would be announced with some unrelated
        // change.
        EXPECT_TRUE(c.m_nUpdates.IsEmpty()) << sName;
        EXPECT_EQ(c.m_nUpdate, 0) << sName;
        EXPECT_EQ(m_oDoc->UpdateCount(), 0) << sName;
    }
    EXPECT_TRUE(obs.m_aCtrCalls.empty());
    // The observer lives on the stack of the test while the controller lives until TearDown(), so
    // it must be unsubscribed before the body ends.
    c.RemoveNotifyHandler(&obs);
}

// Going from two doors to one updates the ctr row and deletes an io row. The trigger refuses just
// the deletion, so the update of ctr may already have succeeded and has to be rolled back with it.
TEST_F(CtrRows, ARefusedDoorDeletionLeavesTheDeviceInfoAsItWas)
{
    TCtrInfo& c = NewStoredCtr({F::ctrfTwoBanks});
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    c.SetLockTime(1, 0, 70, false);
    // Without a stored second door there would be no row to delete, the trigger would not fire and
    // the test would prove nothing.
    ASSERT_NE(c.m_aIOs[1]->m_nDbRecId, 0);
    // Forgets the notification of the lock time change, so that the later check sees just what
    // SetDeviceInfo() sends.
    obs.m_aCtrCalls.clear();
    P::Exec(m_oDoc->Db(), QStringLiteral("CREATE TRIGGER refuse_io BEFORE DELETE ON io "
                                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    const QString sBefore = StoredState(c);
    const QString sIoRows = Scalar(QStringLiteral("SELECT count(*) FROM io"));
    // One door only: the second door's row goes with the record's, or neither does.
    EXPECT_THROW(c.SetDeviceInfo(7, {}, 0x0305, 1.5, 4096, TPassPointType::pptUndef, TCtrMode::cmBlock, nullptr),
                 EDbError);
    EXPECT_EQ(StoredState(c), sBefore);
    // The row still has the old address and the bank size of 8192 that NewStoredCtr() uses by
    // default, not the 7 and 4096 of the refused call.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT addr || ',' || bank_size FROM ctr")),
              QStringLiteral("%1,8192").arg(c.m_nAddress));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM io")), sIoRows);
    EXPECT_TRUE(obs.m_aCtrCalls.empty());

    // Allowed, both rows change and the door goes once.
    P::Exec(m_oDoc->Db(), QStringLiteral("DROP TRIGGER refuse_io"));
    EXPECT_TRUE(c.SetDeviceInfo(7, {}, 0x0305, 1.5, 4096, TPassPointType::pptUndef, TCtrMode::cmBlock, nullptr));
    EXPECT_EQ(c.IOCount(), 1);
    // Exactly one door row has gone; the comparison is with the count taken before the refused
    // attempt.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM io")), QString::number(sIoRows.toInt() - 1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT addr || ',' || bank_size || ',' || ctr_mode FROM ctr")),
              QStringLiteral("7,4096,%1").arg(int(TCtrMode::cmBlock)));
    c.RemoveNotifyHandler(&obs);
}

// Door rows are made on demand: a new controller has doors in memory with record id 0, meaning not
// stored. The first change inserts the row and fills in the id, and losing the door deletes the
// row again.
TEST_F(CtrRows, FirstLockTimeChangeCreatesTheDoorRow)
{
    TCtrInfo& c = NewStoredCtr({});
    EXPECT_EQ(c.m_aIOs[0]->m_nDbRecId, 0);
    c.SetLockTimes(0, false, 50, 0, 0, 3, false);
    ASSERT_NE(c.m_aIOs[0]->m_nDbRecId, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT open_time || ',' || lock_times_sync FROM io")), QStringLiteral("50,3"));
    // Dropping the second door deletes its row.
    c.SetDeviceInfo(-1, {F::ctrfDualZone}, 0, 0, 8192, TPassPointType::pptUndef, TCtrMode::cmInactive, nullptr);
    // The dual zone flag has given the controller a second door, but its row comes only with this
    // change, which makes two.
    c.SetLockTime(1, 0, 70, false);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM io")), QStringLiteral("2"));
    c.SetDeviceInfo(-1, {}, 0, 0, 8192, TPassPointType::pptUndef, TCtrMode::cmInactive, nullptr);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM io")), QStringLiteral("1"));
}

// Puts values into the file that the setters would not write and checks how the loader reads them.
// The two setter calls come first to create the mode zone row, the door row and the door's zone
// row that the SQL below alters or refers to.
TEST_F(CtrRows, LoaderRules)
{
    TCtrInfo& c = NewStoredCtr({});
    c.SetModeTz(0, true, 1, 2, 3, 4, 5, TCtrMode::cmWait, false, false);
    c.SetTz(0, 1, true, 1, 2, 3, 4, 5, false, true);
    TDb& db = m_oDoc->Db();
    const int64_t nIo = c.m_aIOs[0]->m_nDbRecId;
    // In this list the sign carries the enable bit and the magnitude the value: 10 loads as value
    // 10 with bit 0 set, and -5 as value 5 with bit 1 clear, so the enable mask is 0x01. The show
    // date of 1 January 2000 loads as "shown, without a date", that is, enabled with date 0.
    P::Exec(db, QStringLiteral("UPDATE ctr SET maxcvd_config='10;-5;0;0;0;0;0;0;', evlog_showdate=:p0"),
            {DateTimeToUnix(EncodeDate(2000, 1, 1))});
    // Mode zones share the tz table with the door zones; the first of them is stored as idx 7 and
    // the second as 8.
    P::Exec(db, QStringLiteral("UPDATE tz SET ctr_mode=0 WHERE idx=7"));
    // Indexes 9 and -3 lie outside the door's zones. The loader has to skip such rows rather than
    // use the index on the array.
    P::Exec(db, QStringLiteral("INSERT INTO tz(io_id, idx, enable, description) VALUES(:p0, 9, 1, 'nine')"), {nIo});
    P::Exec(db, QStringLiteral("INSERT INTO tz(io_id, idx, enable, description) VALUES(:p0, -3, 1, 'minus')"), {nIo});
    TCtrInfo& r = Reload();
    EXPECT_EQ(r.m_nMaxCvdEnables, 0x01);
    EXPECT_EQ(r.m_aMaxCvds[0], 10);
    EXPECT_EQ(r.m_aMaxCvds[1], 5);
    EXPECT_TRUE(r.EvLogShowEnabled());
    EXPECT_EQ(r.m_dtEvLogShow, 0);
    EXPECT_EQ(r.m_aModeTzs[0].m_nCtrMode, TCtrMode::cmNormal); // 0 is not a mode: the default stays
    EXPECT_TRUE(r.m_aModeTzs[0].m_fEnabled);
    // Only zone 1 was stored as in sync, and bit 1 is 0x02. The rows with foreign indexes add no
    // bit.
    EXPECT_EQ(r.m_aIOs[0]->m_nTzSync, 0x02);
    for (const TDbTimeZone& z : r.m_aIOs[0]->m_aTimeZones)
        EXPECT_NE(z.m_sDescription, QStringLiteral("nine"));
    // Without the history flag the show date is ignored.
    TCtrInfo& r2 = Reload(THistoryFlags());
    EXPECT_FALSE(r2.EvLogShowEnabled());
}

// ---- the stored key memory ----------------------------------------------------------------------

QByteArray Blob(std::initializer_list<int> ABytes)
{
    // Takes ints because a value such as 0xFF in a braced list of signed chars would be a
    // narrowing error; the cast keeps the low byte.
    QByteArray a;
    for (int b : ABytes)
        a.append(static_cast<char>(b));
    return a;
}

// Pins the stored format byte by byte, since files already written must stay readable. A header of
// 8 bytes is followed by 26 bytes for each key and then the sync bits of both banks. Here that is
// 8 + 26 + 2 * 2 = 38 bytes, as ten cells need two bytes in each bank.
TEST(CardsDumpBlob, RoundTripAndByteLayout)
{
    TCardsDump d;
    d.SetMaxBankKeys(2, 10);
    d.m_nKeySort = -7;
    auto k = std::make_unique<TDKey>();
    k->m_rKeyNum = TKeyNum(0x0000010203040506ull);
    k->m_nKeyType = TKeyType::ktBlocking;
    k->m_aBanks = {TDKeyBankParams{3, true, 0x7F}, TDKeyBankParams{-1, false, 255}};
    k->m_dtCreateDate = UnixToDateTime(-86400); // before 1970
    d.m_oKeys.Add(std::move(k));
    d.m_aBanks[0].m_oKeySync.Set(9, true);
    d.m_aBanks[1].m_oKeySync.Set(0, true);
    const QByteArray a = TDbCtrRows::CardsDumpToBlob(d);
    ASSERT_EQ(a.size(), 8 + 26 + 2 * 2);
    // Byte 0 is the format, byte 1 the signed sort column (-7 is 0xF9), and bytes 2 to 5 hold the
    // key count, low byte first.
    EXPECT_EQ(a.left(8), Blob({1, 0xF9, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(static_cast<uint8_t>(a[8 + 20]), 0xFF); // blocked
    EXPECT_EQ(a.mid(8 + 18, 2), Blob({3, 0}));
    // The cell is a signed 16-bit number, and -1, a key without a cell in this bank, becomes FF
    // FF.
    EXPECT_EQ(a.mid(8 + 22, 2), Blob({0xFF, 0xFF}));
    // The date is a signed 64-bit count of Unix seconds, low byte first: -86400 is
    // FFFFFFFFFFFEAE80 in hexadecimal.
    EXPECT_EQ(a.mid(8 + 10, 8), Blob({0x80, 0xAE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Cell 9 is bit 1 of the second byte, hence 00 02 for bank 0; cell 0 of bank 1 gives 01 00.
    EXPECT_EQ(a.right(4), Blob({0, 0x02, 0x01, 0}));

    QByteArray b = a;
    b[8 + 20] = 1; // any non-zero byte reads as blocked
    TCardsDump r;
    // The blob does not hold the number of cells, so the receiving memory must be sized before it
    // is read.
    r.SetMaxBankKeys(2, 10);
    ASSERT_EQ(TDbCtrRows::BlobToCardsDump(b, false, r), TDbCtrRows::TBlobLoadResult::blrLoaded);
    ASSERT_EQ(r.m_oKeys.Count(), 1);
    EXPECT_EQ(r.m_nKeySort, -7);
    EXPECT_TRUE(r.m_oKeys[0]->m_aBanks[0].m_fBlocked);
    EXPECT_EQ(r.m_oKeys[0]->m_aBanks[1].m_nCell, -1);
    EXPECT_EQ(DateTimeToUnix(r.m_oKeys[0]->m_dtCreateDate), -86400);
    EXPECT_TRUE(r.m_aBanks[0].m_oKeySync.Get(9));
    EXPECT_TRUE(r.m_aBanks[1].m_oKeySync.Get(0));
}

// A blob is taken whole or not at all: whatever is wrong with it, the result is blrRefused, no key
// remains and a reason is given. The huge count, 0x7FFFFFFF, times 26 does not fit in 32 bits, so
// the length check must not be done in 32-bit arithmetic.
TEST(CardsDumpBlob, BlobsThatDoNotFitTheirLengthAreRefusedWhole)
{
    QByteArray aKey = Blob({3, 1, 2, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // A header with a count of one and one record, 34 bytes, without any sync area. That is
    // accepted, as the end of the test shows. One more byte is not, since the area holds two banks
    // and one byte cannot be shared between them.
    const QByteArray aOne = Blob({1, 0, 1, 0, 0, 0, 0, 0}) + aKey;
    const struct
    {
        const char* sName;
        QByteArray a;
    } aCases[] = {
        {"shorter than the header", Blob({1, 0, 0, 0, 0})},
        {"unknown format", Blob({2, 0, 0, 0, 0, 0, 0, 0})},
        {"negative count", Blob({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {"count beyond the length", Blob({1, 0, 2, 0, 0, 0, 0, 0}) + aKey},
        {"huge count", Blob({1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}) + aKey},
        {"record cut short", aOne.left(aOne.size() - 1)},
        {"odd sync area", aOne + Blob({0xFF})},
        {"key number too long", Blob({1, 0, 1, 0, 0, 0, 0, 0}) + Blob({9}) + aKey.mid(1)},
    };
    for (const auto& tc : aCases) {
        TCardsDump d;
        d.SetMaxBankKeys(1, 8);
        // The reason is an optional output; other calls in these tests leave it out.
        QString sReason;
        EXPECT_EQ(TDbCtrRows::BlobToCardsDump(tc.a, false, d, &sReason), TDbCtrRows::TBlobLoadResult::blrRefused)
            << tc.sName;
        EXPECT_EQ(d.m_oKeys.Count(), 0) << tc.sName;
        EXPECT_FALSE(sReason.isEmpty()) << tc.sName;
    }
    TCardsDump d;
    d.SetMaxBankKeys(1, 8);
    EXPECT_EQ(TDbCtrRows::BlobToCardsDump(aOne, false, d), TDbCtrRows::TBlobLoadResult::blrLoaded);
    EXPECT_EQ(d.m_oKeys.Count(), 1);
    // An absent memory is reported as blrEmpty and not as a refusal. It also removes the key that
    // the previous call loaded into d.
    EXPECT_EQ(TDbCtrRows::BlobToCardsDump(QByteArray(), true, d), TDbCtrRows::TBlobLoadResult::blrEmpty);
    EXPECT_EQ(d.m_oKeys.Count(), 0);
}

// When the stored bytes cannot be read, the open memory is empty but flagged as failed. Saving it
// would replace the user's keys with next to nothing, so both SaveCardsDump() and
// CloseCardsDump(true) must leave the column alone, even after a key has been added.
TEST_F(CtrRows, AKeyMemoryThatFailedToLoadIsNeverSavedOverTheStoredKeys)
{
    TCtrInfo& c = NewStoredCtr({});
    TDb& db = m_oDoc->Db();
    // The header announces five keys, which need 130 bytes, and three bytes follow.
    const QByteArray aBad = Blob({1, 0, 5, 0, 0, 0, 0, 0, 1, 2, 3});
    P::Exec(db, QStringLiteral("UPDATE ctr SET cards_dump=:p0"), {aBad});
    c.OpenCardsDump();
    EXPECT_TRUE(c.CardsDumpLoadFailed());
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 0);
    c.AddKey(TKeyNum(0x99ull), TKeyType::ktSimple, 0, 0);
    c.SaveCardsDump();
    c.CloseCardsDump(true);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT hex(cards_dump) FROM ctr")), QString::fromLatin1(aBad.toHex().toUpper()));

    // A readable memory is saved as usual.
    P::Exec(db, QStringLiteral("UPDATE ctr SET cards_dump=NULL"));
    c.OpenCardsDump();
    EXPECT_FALSE(c.CardsDumpLoadFailed());
    c.AddKey(TKeyNum(0x99ull), TKeyType::ktSimple, 0, 0);
    c.CloseCardsDump(true);
    // 8 for the header, 26 for the key and 125 sync bytes for each of two banks, 284 in all. Both
    // banks are stored even though this controller uses one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT length(cards_dump) FROM ctr")), QString::number(8 + 26 + 2 * 125));
}

// ChangeStoredKeySync() works on a copy read from the file, not on the open memory. It hands the
// copy to the callback, writes back the sync bits and sets cards_sync to tell whether all cells
// are in step. Unsaved edits in the open memory must not reach the file this way.
TEST_F(CtrRows, TheStoredSyncBitsChangeAloneAndTheStoredKeysStayByteForByte)
{
    TCtrInfo& c = NewStoredCtr({});
    c.OpenCardsDump();
    c.AddKey(TKeyNum(0x99ull), TKeyType::ktSimple, 0, 0);
    c.AddKey(TKeyNum(0x98ull), TKeyType::ktSimple, 0, 0);
    c.DoAutoSetKeyCell();
    c.SetKeyCellSyncFlag(0, 0, true);
    c.SetKeyCellSyncFlag(0, 1, true);
    c.SaveCardsDump();
    // The header and two records, 60 bytes, which is the part in front of the sync bits. SQL
    // substr() counts from 1.
    const QString sKeysSql = QStringLiteral("SELECT hex(substr(cards_dump, 1, 8 + 2 * 26)) FROM ctr");
    const QString sKeys = Scalar(sKeysSql);
    // Reads the memory from the database afresh at each call, so it shows the stored bit and not
    // that of the open memory.
    const auto StoredBit = [&](int ACell) {
        TCardsDump d;
        d.SetMaxBankKeys(1, c.MaxBankKeys());
        EXPECT_TRUE(TDbCtrRows::LoadCtrCardsDump(m_oDoc->Db(), c.m_nDbRecId, d));
        return d.m_aBanks[0].m_oKeySync.Get(ACell);
    };

    // The open memory changes without being saved; the stored memory's bits change alone.
    c.AddKey(TKeyNum(0x97ull), TKeyType::ktSimple, 0, 0);
    // The open memory now has three keys and the stored one two, so the count shows which of them
    // the callback receives. Cell 0 is cleared and cell 5 set, while cell 1 is left alone to prove
    // that untouched bits survive.
    c.ChangeStoredKeySync([](TCardsDump& AStored) {
        EXPECT_EQ(AStored.m_oKeys.Count(), 2) << "the stored memory, not the open one";
        EXPECT_NE(AStored.m_aBanks[0].m_aKeyCells[1], nullptr) << "its keys in their cells";
        AStored.m_aBanks[0].m_oKeySync.Set(0, false);
        AStored.m_aBanks[0].m_oKeySync.Set(5, true);
    });
    EXPECT_EQ(Scalar(sKeysSql), sKeys);
    EXPECT_FALSE(StoredBit(0));
    EXPECT_TRUE(StoredBit(1));
    EXPECT_TRUE(StoredBit(5));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT cards_sync FROM ctr")), QStringLiteral("0"));
    // Every cell in step: so is the stored memory.
    c.ChangeStoredKeySync([](TCardsDump& AStored) {
        // All bits of the bank must be set before cards_sync turns to 1; the earlier change left
        // most of them clear.
        for (int i = 0; i < AStored.m_aBanks[0].m_oKeySync.Size(); ++i)
            AStored.m_aBanks[0].m_oKeySync.Set(i, true);
    });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT cards_sync FROM ctr")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(sKeysSql), sKeys);

    // A stored memory this program does not read has no cell in step: its flag goes, its bytes stay.
    const QByteArray aBad = Blob({1, 0, 5, 0, 0, 0, 0, 0, 1, 2, 3});
    P::Exec(m_oDoc->Db(), QStringLiteral("UPDATE ctr SET cards_dump=:p0"), {aBad});
    // The callback must not run at all for an unreadable memory, so reaching it is a failure.
    c.ChangeStoredKeySync([](TCardsDump&) { ADD_FAILURE() << "nothing to change"; });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT cards_sync FROM ctr")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT hex(cards_dump) FROM ctr")), QString::fromLatin1(aBad.toHex().toUpper()));
    // Closes without saving, so the third key is dropped.
    c.CloseCardsDump(false);
}

// Enabling all zones has to update the zones that have a row and insert the others, as one change.
// The first half checks that both kinds are stored, the second that a failure halfway undoes what
// was already written.
TEST_F(CtrRows, EnablingAllZonesStoresZonesWithAndWithoutRowsInOneTransaction)
{
    TCtrInfo& c = NewStoredCtr({});
    // Mode zone 0 has a row, mode zone 1 has none yet.
    EXPECT_TRUE(c.SetModeTzDescription(0, QStringLiteral("stored")));
    // Setting a description was enough to create the row of mode zone 0, and it made none for its
    // neighbour.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM tz")), QStringLiteral("1"));
    EXPECT_TRUE(c.EnableAllModeTz(true, true));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(idx || ':' || enable, ',') FROM tz ORDER BY idx")),
              QStringLiteral("7:1,8:1"));
    TCtrInfo& r = Reload();
    EXPECT_TRUE(r.m_aModeTzs[0].m_fEnabled);
    EXPECT_TRUE(r.m_aModeTzs[1].m_fEnabled);
    EXPECT_EQ(r.m_aModeTzs[0].m_sDescription, QStringLiteral("stored"));

    // A refused insert of a later zone takes back the update of an earlier one.
    EXPECT_TRUE(r.SetTzDescription(0, 0, QStringLiteral("first")));
    // Door zone 0 now has a row and is merely updated, which this trigger allows. The next zone
    // without a row needs an insert, which is refused, so zone 0 must end up disabled again.
    P::Exec(m_oDoc->Db(), QStringLiteral("CREATE TRIGGER refuse_tz BEFORE INSERT ON tz "
                                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    EXPECT_THROW(r.EnableAllTz(0, true, true), EDbError);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT enable FROM tz WHERE idx = 0")), QStringLiteral("0"));
    EXPECT_EQ(r.m_nUpdate, 0);
    EXPECT_EQ(m_oDoc->UpdateCount(), 0);
}

// A saved key and an unsaved one tell the two sources apart: after ReloadCardsDump() just the
// saved key is left, and the modified flag is clear because memory equals the file again.
TEST_F(CtrRows, ReloadReadsTheStoredKeysAgain)
{
    TCtrInfo& c = NewStoredCtr({});
    c.OpenCardsDump();
    c.AddKey(TKeyNum(0x1ull), TKeyType::ktSimple, 0, 0);
    c.SaveCardsDump();
    EXPECT_FALSE(c.m_oCardsDump->m_fModified);
    c.AddKey(TKeyNum(0x2ull), TKeyType::ktSimple, 0, 0);
    c.ReloadCardsDump();
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 1);
    EXPECT_FALSE(c.m_oCardsDump->m_fModified);
    c.CloseCardsDump(false);
}

// Installs settings and an application object with a firmware catalogue for one test.
class CtrRowsWithApp : public CtrRows
{
protected:
    // The base class opens the document first; the settings and the application object are
    // installed before any controller is made.
    void SetUp() override
    {
        CtrRows::SetUp();
        m_pOldSettings = g_pAppSettings;
        m_pOldApp = g_pApp;
        g_pAppSettings = &m_oSettings;
        g_pApp = &m_oApp;
    }
    // Undoes SetUp() in reverse order.
    void TearDown() override
    {
        g_pApp = m_pOldApp;
        g_pAppSettings = m_pOldSettings;
        CtrRows::TearDown();
    }
    // Offers a standard and a fire firmware for the controller's model.
    void SupplyFirmware(TCtrModel AModel, uint32_t AStandard, uint32_t AFire)
    {
        // Slot 0 holds the standard firmware and slot 2 the fire one; the other slots stay empty.
        // The lists are cleared first, so a second call replaces the offer, and the map leads from
        // the model to entry 0 of the list.
        TApp::TCtrFwTypeToInfoMap slots{};
        slots[0] = TCtrFwInfo{AStandard, 0, TCtrFwType::ctrfwStandard, QStringLiteral("std.rom")};
        slots[2] = TCtrFwInfo{AFire, 0, TCtrFwType::ctrfwFire, QStringLiteral("fire.rom")};
        m_oApp.m_oCtrFws.clear();
        m_oApp.m_oCtrFwMap.clear();
        m_oApp.m_oCtrFws.push_back(slots);
        m_oApp.m_oCtrFwMap[AModel] = 0;
    }

    TAppSettings m_oSettings{false};
    TApp m_oApp;
    TAppSettings* m_pOldSettings = nullptr;
    TApp* m_pOldApp = nullptr;
};

// The date in memory follows each connection, while the column is written only when
// m_fSaveConnectDate is on. quote() is used because the column may be NULL, which Scalar() alone
// could not tell from an empty text.
TEST_F(CtrRowsWithApp, TheConnectionDateReachesTheFileOnlyWhenTheSettingsKeepIt)
{
    TCtrInfo& c = NewStoredCtr({});
    const QString sStored = Scalar(QStringLiteral("SELECT quote(connect_date) FROM ctr"));
    m_oSettings.m_fSaveConnectDate = false;
    EXPECT_TRUE(c.SetConnectionStatus(TConnectionStatus::csConnected));
    EXPECT_NE(c.m_dtConnectDate, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT quote(connect_date) FROM ctr")), sStored);
    EXPECT_TRUE(c.SetConnectDate(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0)));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT quote(connect_date) FROM ctr")), sStored);

    m_oSettings.m_fSaveConnectDate = true;
    // The controller is still connected from above, so it has to be disconnected before connecting
    // again counts as a change and sets a new date. Repeating the same status returns false.
    EXPECT_TRUE(c.SetConnectionStatus(TConnectionStatus::csDisconnected));
    EXPECT_FALSE(c.SetConnectionStatus(TConnectionStatus::csDisconnected));
    EXPECT_TRUE(c.SetConnectionStatus(TConnectionStatus::csConnected));
    const int64_t nConnected = DateTimeToUnix(c.m_dtConnectDate);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT connect_date FROM ctr")), QString::number(nConnected));
}

// These setters write a row only when the settings ask for it, so both settings are switched on
// first; otherwise nothing would reach the trigger and no call would throw. StoredState() does not
// cover these fields, so they are compared one by one.
TEST_F(CtrRowsWithApp, ConnectionAndEventLogViewWriteTheRowBeforeMemory)
{
    TCtrInfo& c = NewStoredCtr({});
    m_oSettings.m_fSaveConnectDate = true;
    m_oSettings.m_nSaveParams = {THistoryFlag::hfEventLogView};
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    P::Exec(m_oDoc->Db(), QStringLiteral("CREATE TRIGGER refuse_ctr BEFORE UPDATE ON ctr "
                                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    const std::vector<std::pair<const char*, std::function<void()>>> aWrites = {
        {"SetConnectionStatus", [&] { c.SetConnectionStatus(TConnectionStatus::csConnected); }},
        {"SetConnectDate", [&] { c.SetConnectDate(EncodeDateTime(2024, 5, 6, 7, 8, 9, 0)); }},
        {"SetEvLogShow", [&] { c.SetEvLogShow(!c.EvLogShowEnabled(), EncodeDateTime(2024, 1, 2, 3, 4, 5, 0)); }},
        {"SetEvLogIdx", [&] { c.SetEvLogIdx(c.m_nEvLogIdx + 7); }},
    };
    const TConnectionStatus nStatus = c.m_nConnectStatus;
    const TDateTime dtConnect = c.m_dtConnectDate;
    const bool fShow = c.EvLogShowEnabled();
    const TDateTime dtShow = c.m_dtEvLogShow;
    const int32_t nEvLogIdx = c.m_nEvLogIdx;
    for (const auto& [sName, fnWrite] : aWrites) {
        EXPECT_THROW(fnWrite(), EDbError) << sName;
        EXPECT_EQ(c.m_nConnectStatus, nStatus) << sName;
        EXPECT_EQ(c.m_dtConnectDate, dtConnect) << sName;
        EXPECT_EQ(c.EvLogShowEnabled(), fShow) << sName;
        EXPECT_EQ(c.m_dtEvLogShow, dtShow) << sName;
        EXPECT_EQ(c.m_nEvLogIdx, nEvLogIdx) << sName;
        EXPECT_TRUE(c.m_nUpdates.IsEmpty()) << sName;
        EXPECT_EQ(c.m_nUpdate, 0) << sName;
    }
    EXPECT_TRUE(obs.m_aCtrCalls.empty());
    // Without a row to write (the settings keep neither), memory changes alone.
    m_oSettings.m_fSaveConnectDate = false;
    // The trigger is still in place, so the calls below can succeed only if they send no UPDATE to
    // ctr.
    m_oSettings.m_nSaveParams = {};
    EXPECT_TRUE(c.SetConnectionStatus(TConnectionStatus::csConnected));
    EXPECT_NE(c.m_dtConnectDate, dtConnect);
    EXPECT_TRUE(c.SetEvLogShow(!fShow, dtShow));
    EXPECT_EQ(c.EvLogShowEnabled(), !fShow);
    c.RemoveNotifyHandler(&obs);
}

// Changing the page alters memory in any case, but marks the document as modified only when the
// settings keep pages and the page really differs. The second SetCurrPageN(2) shows that switching
// the setting on does not make an unchanged page count.
TEST_F(CtrRowsWithApp, TheCurrentPageMarksTheDocumentOnlyWhenPagesAreKept)
{
    TCtrInfo& c = NewStoredCtr({});
    m_oSettings.m_nSaveParams = {};
    EXPECT_TRUE(c.SetCurrPageN(2));
    EXPECT_FALSE(m_oDoc->Modified());
    m_oSettings.m_nSaveParams = {THistoryFlag::hfCtrCurrPage};
    EXPECT_FALSE(c.SetCurrPageN(2));
    EXPECT_FALSE(m_oDoc->Modified());
    EXPECT_TRUE(c.SetCurrPageN(3));
    EXPECT_TRUE(m_oDoc->Modified());
    EXPECT_EQ(c.m_nCurrPageN, 3);
}

// Follows the firmware lookup through its stages. While the type is unknown, it is learnt from a
// supplied version equal to the running one; once known, the type picks the slot, even when the
// versions no longer match.
TEST_F(CtrRowsWithApp, TheSuppliedFirmwareTeachesTheTypeWhichIsStored)
{
    TCtrInfo& c = NewStoredCtr({});
    SupplyFirmware(c.m_nModel, 0x0201, 0x0305);
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);

    // The controller runs the supplied fire firmware: its type is learnt and written.
    c.m_nFwVersion = 0x0305;
    // The version is assigned directly and the pending state set by hand, because SetDeviceInfo()
    // would do the lookup at once. UpdateAutoParams() is what carries out the pending one.
    c.SetState(TCtrIStateFlag::ctrisNewFwVersion, true);
    c.UpdateAutoParams();
    EXPECT_FALSE(c.HasState(TCtrIStateFlag::ctrisNewFwVersion));
    EXPECT_EQ(c.m_nFwType, TCtrFwType::ctrfwFire);
    EXPECT_EQ(c.m_nNewFwVersion, 0x0305u);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT fw_type FROM ctr")), QString::number(int(TCtrFwType::ctrfwFire)));
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_EQ(obs.m_aCtrCalls[0], TCtrIUFlags{TCtrIUFlag::ciufFwInfo});

    // Nothing new: no notification.
    c.UpdateNewFwVersion();
    EXPECT_EQ(obs.m_aCtrCalls.size(), 1u);

    // A newer fire firmware is supplied; the known type keeps its slot.
    SupplyFirmware(c.m_nModel, 0x0201, 0x0306);
    c.UpdateNewFwVersion();
    // The controller still runs 0x0305, which is no longer on offer, so the new version can be
    // found only through the learnt fire type.
    EXPECT_EQ(c.m_nNewFwVersion, 0x0306u);
    EXPECT_EQ(c.m_nFwType, TCtrFwType::ctrfwFire);

    // A reported firmware version looks the supplied one up at once and clears the pending lookup.
    c.SetState(TCtrIStateFlag::ctrisNewFwVersion, true);
    EXPECT_TRUE(c.SetDeviceInfo(c.m_nAddress, c.m_nCtrFlags, 0x0300, c.m_dtFwBuild, c.m_nBankSize, c.m_nPassPoint,
                                c.m_nCtrMode, nullptr));
    EXPECT_FALSE(c.HasState(TCtrIStateFlag::ctrisNewFwVersion));
    EXPECT_EQ(c.m_nNewFwVersion, 0x0306u);

    // Choosing the standard type looks up its firmware too.
    EXPECT_TRUE(c.SetProperties(c.m_sName, c.m_sDescription, nullptr, nullptr, false, false, c.EventLog(),
                                c.QuickEvent(), TCtrFwType::ctrfwStandard));
    // With the type changed from fire to standard the lookup moves to slot 0, whose version is
    // 0x0201, although it is lower than the one found before.
    EXPECT_EQ(c.m_nNewFwVersion, 0x0201u);
    // Reloading frees the record, so the observer leaves it first.
    c.RemoveNotifyHandler(&obs);
    EXPECT_EQ(Reload().m_nFwType, TCtrFwType::ctrfwStandard);
}

// Learning the type needs a write, and here that write fails. The pending state must stay set and
// the found version must not be kept, so that a later call can do the whole lookup again.
TEST_F(CtrRowsWithApp, ARefusedFirmwareTypeLeavesTheLookupPending)
{
    TCtrInfo& c = NewStoredCtr({});
    SupplyFirmware(c.m_nModel, 0x0201, 0x0305);
    c.m_nFwVersion = 0x0305;
    c.SetState(TCtrIStateFlag::ctrisNewFwVersion, true);
    const uint32_t nNewBefore = c.m_nNewFwVersion;
    const TCtrFwType nTypeBefore = c.m_nFwType;
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    P::Exec(m_oDoc->Db(), QStringLiteral("CREATE TRIGGER refuse_ctr BEFORE UPDATE ON ctr "
                                         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    EXPECT_THROW(c.UpdateNewFwVersion(), EDbError);
    EXPECT_EQ(c.m_nNewFwVersion, nNewBefore);
    EXPECT_EQ(c.m_nFwType, nTypeBefore);
    EXPECT_TRUE(c.HasState(TCtrIStateFlag::ctrisNewFwVersion));
    EXPECT_TRUE(obs.m_aCtrCalls.empty());
    c.RemoveNotifyHandler(&obs);
}

// Moving hands the controller from one port's list to the other's, updates port_id and asks the
// document to sort its devices again. Moving to the port it is already on does nothing and returns
// false.
TEST_F(CtrRows, MovingToAnotherPortMovesTheRecordAndItsRow)
{
    TCtrInfo& c = NewStoredCtr({});
    TDb& db = m_oDoc->Db();
    // Read before the second port is inserted, while the table still has a single row.
    const int64_t nCvt = Scalar(QStringLiteral("SELECT cvt_id FROM port")).toLongLong();
    TCvtPortInfo oOther;
    oOther.m_nDbRecId =
        P::Insert(db, QStringLiteral("INSERT INTO port(port_type, port_name, cvt_id) VALUES(2, 'y:1', :p0)"), {nCvt});
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    // Cleared so that the request made by SetPort() can be seen.
    m_oDoc->m_fSortDevs = false;

    EXPECT_FALSE(c.SetPort(m_oPort.get()));
    {
        // The request for a new order is carried out when the document's bracket closes.
        TUpdateGuard<TDbDoc> upd(*m_oDoc);
        EXPECT_TRUE(c.SetPort(&oOther));
        EXPECT_TRUE(m_oDoc->m_fSortDevs);
    }
    EXPECT_EQ(c.m_pPort, &oOther);
    EXPECT_TRUE(m_oPort->m_oCtrs.empty());
    ASSERT_EQ(oOther.m_oCtrs.size(), 1u);
    // The same object has moved, not a copy, so references and subscribed observers remain valid.
    EXPECT_EQ(oOther.m_oCtrs[0].get(), &c);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT port_id FROM ctr")), QString::number(oOther.m_nDbRecId));
    ASSERT_EQ(obs.m_aCtrCalls.size(), 1u);
    EXPECT_EQ(obs.m_aCtrCalls[0], TCtrIUFlags{TCtrIUFlag::ciufPort});

    // Back again, so that the fixture's port owns it when the test ends.
    EXPECT_TRUE(c.SetPort(m_oPort.get()));
    c.RemoveNotifyHandler(&obs);
    EXPECT_EQ(m_oPort->m_oCtrs.size(), 1u);
}

// The view format changes how key numbers are shown, and so their order when the list is sorted by
// number. Sorted by type, the list needs no new order. The sort request is a flag that
// UpdateKeysSort() carries out and clears.
TEST_F(CtrRows, AnotherViewFormatAsksANumberSortedKeyListForANewOrder)
{
    TCtrInfo& c = NewStoredCtr({});
    TKeyFormatList fmts;
    // The format comes from a list local to this test, so the record has to let go of it before
    // the end; setting the format to nullptr below does that.
    TKeyFormat* pFmt = fmts.Items(fmts.AddFormat(QStringLiteral("Mine")));
    c.OpenCardsDump();
    c.SetKeysSort(static_cast<int32_t>(TCtrKeyColumnId::ckciType));
    c.UpdateKeysSort();
    EXPECT_FALSE(c.m_oCardsDump->m_fNeedSortKeys);
    EXPECT_TRUE(c.SetKeyViewFmt(pFmt));
    EXPECT_FALSE(c.m_oCardsDump->m_fNeedSortKeys);
    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    // A negative column number asks for the same column in the opposite direction, and a list
    // sorted by number must be recognised with either sign.
    c.SetKeysSort(-static_cast<int32_t>(TCtrKeyColumnId::ckciNumber));
    c.UpdateKeysSort();
    // Counted here because the sorting calls above may have notified as well; the format change
    // must add exactly one notification.
    const std::size_t nCalls = obs.m_aCtrCalls.size();
    EXPECT_FALSE(c.SetKeyViewFmt(pFmt));
    EXPECT_TRUE(c.SetKeyViewFmt(nullptr));
    EXPECT_TRUE(c.m_oCardsDump->m_fNeedSortKeys);
    ASSERT_EQ(obs.m_aCtrCalls.size(), nCalls + 1);
    EXPECT_EQ(obs.m_aCtrCalls.back(), (TCtrIUFlags{TCtrIUFlag::ciufKeyViewFmt, TCtrIUFlag::ciufKeys}));
    // No format is stored as NULL, not as 0 or an id that does not exist.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT quote(key_view_fmt_id) FROM ctr")), QStringLiteral("NULL"));
    c.RemoveNotifyHandler(&obs);
    c.CloseCardsDump(false);
}

} // namespace
