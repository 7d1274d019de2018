// Event-log settings and controller documents against a real database file: what they write survives
// a reload, and a document that fails half-way leaves the database as it was.

#include "app/uApp.h"
#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodePage.h"
#include "model/uDbCtrPlumbing.h"
#include "model/uDbCtrRows.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using P = TDbCtrPlumbing;

// Runs each test on a document opened on a file in a temporary folder, with one converter row and
// one port row already in it. A test stores a controller through NewStoredCtr, changes it and
// calls Reload, which reopens the file and builds new objects from its rows, so what is then
// compared comes from the database. The document, settings and application object are installed in
// globals for the length of a test and put back afterwards.
class CtrDocDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        m_sFile = m_oDir.filePath(QStringLiteral("ctr_2.db"));
        m_pOldDoc = g_pDbDoc;
        m_pOldSettings = g_pAppSettings;
        m_pOldApp = g_pApp;
        m_oSettings.m_sDocDir = m_oDir.path();
        // The log view has to be both saved and loaded for it to survive Reload; the first test
        // later takes out the save half alone.
        m_oSettings.m_nSaveParams.Include(THistoryFlag::hfEventLogView);
        m_oSettings.m_nLoadParams.Include(THistoryFlag::hfEventLogView);
        g_pAppSettings = &m_oSettings;
        g_pApp = &m_oApp;
        OpenDoc();
        TDb& db = m_oDoc->Db();
        // The converter goes in first because the port row refers to its id.
        const int64_t nCvt = P::Insert(db, QStringLiteral("INSERT INTO cvt(model, sn) VALUES(:p0, :p1)"), {1, 55});
        m_nPortId = P::Insert(
            db, QStringLiteral("INSERT INTO port(port_type, port_name, cvt_id) VALUES(2, 'x:1', :p0)"), {nCvt});
        m_oPort = std::make_unique<TCvtPortInfo>();
        m_oPort->m_nDbRecId = m_nPortId;
    }
    void TearDown() override
    {
        m_oPort.reset();
        m_oDoc.reset();
        g_pDbDoc = m_pOldDoc;
        g_pApp = m_pOldApp;
        g_pAppSettings = m_pOldSettings;
    }

    void OpenDoc()
    {
        // The port owns the controllers, so they are destroyed while the previous document still
        // exists.
        m_oPort.reset();
        m_oDoc = std::make_unique<TDbDoc>();
        g_pDbDoc = m_oDoc.get();
        m_oDoc->Db().SetFileName(m_sFile);
        m_oDoc->Db().Open();
        m_oDoc->Db().Prepare();
    }

    // Id, bank size and flags are set before AddCtr, so the new row is written with them. The list
    // holds pointers, so the returned reference stays valid until the port is replaced.
    TCtrInfo& NewStoredCtr(TCtrFlags AFlags)
    {
        auto p = std::make_unique<TCtrInfo>(m_oPort.get());
        p->SetId(MakeCtrId(0x25, 1234, 0), 8192);
        p->SetBankSizeAndFlags(8192, AFlags);
        TDbCtrRows::AddCtr(m_oDoc->Db(), *p, false);
        m_oPort->m_oCtrs.push_back(std::move(p));
        return *m_oPort->m_oCtrs.back();
    }

    // Destroys the old port and its controllers, so a reference obtained earlier must not be used
    // after this call. It expects exactly one controller under the port, hence one NewStoredCtr
    // per test.
    TCtrInfo& Reload()
    {
        m_oDoc->Db().Close();
        OpenDoc();
        m_oPort = std::make_unique<TCvtPortInfo>();
        m_oPort->m_nDbRecId = m_nPortId;
        QHash<uint32_t, TCtrInfo*> map;
        TDbCtrRows::GetPortCtrs(m_oDoc->Db(), *m_oPort, {}, {}, false, m_oSettings.m_nLoadParams, map);
        EXPECT_EQ(m_oPort->m_oCtrs.size(), 1u);
        return *m_oPort->m_oCtrs.front();
    }

    QTemporaryDir m_oDir;
    QString m_sFile;
    TAppSettings m_oSettings{false};
    TApp m_oApp;
    std::unique_ptr<TDbDoc> m_oDoc;
    std::unique_ptr<TCvtPortInfo> m_oPort;
    int64_t m_nPortId = 0;
    TDbDoc* m_pOldDoc = nullptr;
    TAppSettings* m_pOldSettings = nullptr;
    TApp* m_pOldApp = nullptr;
};

TEST_F(CtrDocDb, EventLogSettingsSurviveAReload)
{
    TCtrInfo& c = NewStoredCtr({});
    c.SetEvLogParams(true, true, QStringLiteral("logs/a"), 25, TEvLogSplitMode::elsByMonth, nullptr, 9);
    c.SetEvLogIdx(11);
    c.SetEvLogShow(true, EncodeDate(2024, 6, 7));
    TCtrInfo& r = Reload();
    EXPECT_TRUE(r.EventLog());
    EXPECT_TRUE(r.EvLogIndividual());
    EXPECT_EQ(r.m_sEvLogDir, QStringLiteral("logs/a"));
    EXPECT_EQ(r.m_nEvLogMin, 25);
    EXPECT_EQ(r.m_nEvLogSplit, TEvLogSplitMode::elsByMonth);
    EXPECT_EQ(r.m_nEvLogIdx, 11);
    EXPECT_TRUE(r.EvLogShowEnabled());
    EXPECT_EQ(r.m_dtEvLogShow, EncodeDate(2024, 6, 7));

    // Without keeping the view between sessions the switch changes in memory only.
    m_oSettings.m_nSaveParams.Exclude(THistoryFlag::hfEventLogView);
    r.SetEvLogShow(false, 0);
    EXPECT_FALSE(r.EvLogShowEnabled());
    // The load flag is still set, so the view is read from the row, which holds the true stored
    // before the save flag was removed.
    TCtrInfo& r2 = Reload();
    EXPECT_TRUE(r2.EvLogShowEnabled());
}

TEST_F(CtrDocDb, AnImportedDocumentReachesTheDatabaseWithItsKeys)
{
    TCtrInfo& a = NewStoredCtr(TCtrFlags({TCtrFlag::ctrfAntiCovid}));
    a.SetReaderOptions(true, false);
    a.SetTz(0, 2, true, 6, 0, 7, 0, 3, false, true);
    TMaxCvdArray aMax{9, 8, 7, 6, 5, 4, 3, 2};
    a.SetMaxCvds(0xFF, aMax, 0);
    // The key is added to the open dump, and the export runs before the dump is closed.
    a.OpenCardsDump();
    a.AddKey(TKeyNum(0x4F2A91), TKeyType::ktSimple, 0, 0);
    const QString sFile = m_oDir.filePath(QStringLiteral("c.json"));
    a.ExportToJsonFile(sFile);
    a.CloseCardsDump(false);

    TCtrInfo& b = Reload();
    // Overwrites the reader options and the maxima, so the values found after the next reload must
    // have come from the document.
    b.SetReaderOptions(false, false);
    b.SetMaxCvds(0, TMaxCvdArray{}, 0);
    ASSERT_TRUE(b.ImportFromJsonFile(sFile, true));
    EXPECT_EQ(b.m_oCardsDump, nullptr); // opened for the import only, and saved

    // A second reload, so the checks see what the import wrote to the file and not what it left in
    // b.
    TCtrInfo& r = Reload();
    EXPECT_TRUE(r.OneReader());
    EXPECT_TRUE(r.m_aIOs[0]->m_aTimeZones[2].m_fEnabled);
    EXPECT_EQ(r.m_aMaxCvds, aMax);
    r.OpenCardsDump();
    ASSERT_EQ(r.m_oCardsDump->m_oKeys.Count(), 1);
    EXPECT_EQ(r.m_oCardsDump->m_oKeys[0]->m_rKeyNum, TKeyNum(0x4F2A91));
}

TEST_F(CtrDocDb, ADocumentThatFailsHalfWayLeavesTheDatabaseAsItWas)
{
    TCtrInfo& c = NewStoredCtr({});
    c.OpenCardsDump();
    c.AddKey(TKeyNum(0x11), TKeyType::ktSimple, 0, 0);
    const QString sFile = m_oDir.filePath(QStringLiteral("c.json"));
    {
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The reader option comes with the "main" section and the zone with "schedule"; the first
        // can be written, the second is refused by the triggers below.
        f.write(R"({"info":{"name":"Brelvapp.Ctr","version":"1.4"},"main":{"oneReader":true},)"
                R"("schedule":{"timeZones":[{"enabled":true}]}})");
    }
    // The zone rows cannot be written: the reader options written before them go back too.
    P::Exec(m_oDoc->Db(),
            QStringLiteral("CREATE TRIGGER no_tz BEFORE INSERT ON tz BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // Updates are refused as well as inserts, so the import fails whichever way it writes a zone.
    P::Exec(m_oDoc->Db(),
            QStringLiteral("CREATE TRIGGER no_tz2 BEFORE UPDATE ON tz BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_ANY_THROW(c.ImportFromJsonFile(sFile, true));
    // The counter must be back at 0 even though the import was left by an exception.
    EXPECT_EQ(c.m_nUpdate, 0);
    ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), 1);
    // Key 0x11 is not in the document; after the failure it must still be in the open dump and
    // carry no delete mark.
    EXPECT_EQ(c.m_oCardsDump->m_oKeys[0]->m_nFlags & dkmDelete, 0u);
    // Queries the row directly, since the object in memory would not prove what the database
    // holds. The controller was stored with no flags, so false is the old value and true would be
    // the document's.
    auto q = P::Query(m_oDoc->Db());
    q->SetText(QStringLiteral("SELECT one_reader FROM ctr"));
    q->Open();
    ASSERT_FALSE(q->Eof());
    EXPECT_FALSE(q->AsBoolean(0));
    q->Close();
}

} // namespace
