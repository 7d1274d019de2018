// The document's notification, key formats, backup listing and clean-up, the saved view state, the
// facility list and the desktop-reader records, against real database files.

#include "storage/DocTestUtil.h"

#include "foundation/uKeyFormat.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTranslator>

#include <memory>

namespace {

// Keeps one entry per notification, so a test can check both how often the document notified and
// which flags came with it.
struct TDocObserver
{
    std::vector<TDbDoc::TDbDocUFlags> aCalls;
    // The flags are copied during the call, because U() is null once the outermost bracket has
    // closed. A notification that carries no update record is stored as an empty set.
    void OnDoc(TSimpleNotifier* ASender)
    {
        // The cast is unchecked. It holds because Observe binds this handler to a TDbDoc and to
        // nothing else.
        const auto* pDoc = static_cast<TDbDoc*>(ASender);
        aCalls.push_back(pDoc->U() ? pDoc->U()->m_nFlags : TDbDoc::TDbDocUFlags());
    }
};

class DocStateTest : public DocFileTest
{
protected:
    // The two page flags go into the save and load settings before Open, so the document already
    // works under them while it reads its data. Without them the current page numbers would be
    // left out: the save test clears m_nSaveParams and then finds the old page still stored.
    void SetUp() override
    {
        DocFileTest::SetUp();
        for (THistoryFlag f : {THistoryFlag::hfCtrCurrPage, THistoryFlag::hfFacCurrPage}) {
            m_oSettings.m_nSaveParams.Include(f);
            m_oSettings.m_nLoadParams.Include(f);
        }
        m_pDoc->Open(true);
    }
    // Not part of SetUp, so that a test can do its preparation first and count just the
    // notifications that follow.
    void Observe() { m_pDoc->AddNotifyHandler<&TDocObserver::OnDoc>(&m_oObs); }
    void TearDown() override
    {
        // The handler points into this fixture, so it has to go before the base class takes the
        // document down. Tests that never observed, or have already removed the handler, come
        // through here too, so removing an absent handler must do no harm.
        if (m_pDoc)
            m_pDoc->RemoveNotifyHandler(&m_oObs);
        DocFileTest::TearDown();
    }
    // Makes a one-byte backup file with a chosen modification time, the value by which listing and
    // clean-up judge age.
    void Touch(const QString& sName, const QDateTime& dt)
    {
        QDir().mkpath(BakDir());
        const QString sPath = BakDir() + QLatin1Char('/') + sName;
        WriteFile(sPath, "x");
        // The time is set in a second step, after the content, because writing the file would
        // itself set the time to now. QFile can change a file time just while the file is open.
        QFile f(sPath);
        // A failing ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(dt, QFileDevice::FileModificationTime));
    }
    // A member of the derived class is destroyed before the members of its base, so the document
    // must not keep the handler beyond TearDown.
    TDocObserver m_oObs;
};

using F = TDbDoc::TDbDocUFlag;

// Checks that nested brackets collect flags until the outermost one closes, and that closing it
// notifies even when no flag was added.
TEST_F(DocStateTest, NestedBracketsNotifyOnceAndAnEmptyBracketStillNotifies)
{
    Observe();
    m_pDoc->BeginUpdate();
    m_pDoc->BeginUpdate();
    m_pDoc->AddUpdateFlag(F::ddufTasks);
    // This closes one bracket of two, so the flag added above has to wait.
    m_pDoc->EndUpdate();
    EXPECT_TRUE(m_oObs.aCalls.empty());
    // The exact comparison below fails if this number leaves any trace in the set.
    m_pDoc->AddUpdateFlag(40); // not a flag
    m_pDoc->EndUpdate();
    ASSERT_EQ(m_oObs.aCalls.size(), 1u);
    EXPECT_EQ(m_oObs.aCalls[0], TDbDoc::TDbDocUFlags{F::ddufTasks});
    m_pDoc->BeginUpdate();
    m_pDoc->EndUpdate();
    ASSERT_EQ(m_oObs.aCalls.size(), 2u);
    EXPECT_TRUE(m_oObs.aCalls[1].IsEmpty());
    // Outside a bracket there is no update record, which is why the observer tests U() before
    // reading it.
    EXPECT_EQ(m_pDoc->U(), nullptr);
}

// The records reach the document only through its base: setting the program's document is what they
// see, its database is where they write, and their brackets are the document's.
TEST_F(DocStateTest, TheRecordsSeeTheDocumentTheProgramSets)
{
    EXPECT_EQ(g_pDbDocBase, m_pDoc.get());
    EXPECT_EQ(DocOpenedDb(), &m_pDoc->Db());
    Observe();
    {
        // The guard opens a bracket when constructed and closes it at the end of the scope, hence
        // one check inside the block and another after it.
        TDocUpdateGuard upd;
        m_pDoc->AddUpdateFlag(F::ddufTasks);
        EXPECT_TRUE(m_oObs.aCalls.empty());
    }
    ASSERT_EQ(m_oObs.aCalls.size(), 1u);
    EXPECT_EQ(m_oObs.aCalls[0], TDbDoc::TDbDocUFlags{F::ddufTasks});

    // With no document set, the base pointer and the database lookup must both give null rather
    // than the previous document.
    g_pDbDoc = nullptr;
    EXPECT_EQ(g_pDbDocBase, nullptr);
    EXPECT_EQ(DocOpenedDb(), nullptr);
    {
        // This guard finds no document to bracket and must still construct and destruct without
        // harm. The flag added below is then outside any bracket, so the count of notifications
        // stays at 1.
        TDocUpdateGuard upd;
        m_pDoc->AddUpdateFlag(F::ddufFacList);
    }
    EXPECT_EQ(m_oObs.aCalls.size(), 1u);
    // Put back so that the rest of the fixture finds the pointer as it was at the start of the
    // test.
    g_pDbDoc = m_pDoc.get();
    EXPECT_EQ(static_cast<TDbDoc*>(g_pDbDoc), m_pDoc.get());
}

// Follows one format through an unchanged edit, a rename, a reopening and its deletion.
TEST_F(DocStateTest, KeyFormatParamsUnchangedDoNothingARenameMovesTheFormatAndIsStored)
{
    // The list already holds other formats, so the test uses the returned index instead of
    // assuming a place.
    const int nIdx = m_pDoc->AddKeyFormat(QStringLiteral("zz"), QStringLiteral("%d"), {}, {}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(m_pDoc->m_oKeyFmts[nIdx]->m_sName, QStringLiteral("zz"));
    Observe();
    EXPECT_FALSE(
        m_pDoc->SetKeyFormatParams(nIdx, QStringLiteral("zz"), QStringLiteral("%d"), {}, {}, {}, {}, {}, {}, {}, {}));
    EXPECT_TRUE(m_oObs.aCalls.empty());
    // The new name moves the format to the front of the list. From here on nIdx may denote another
    // format, so later steps search by name or by IndexOf.
    EXPECT_TRUE(m_pDoc->SetKeyFormatParams(nIdx, QStringLiteral("0 first"), QStringLiteral("%d"), {}, {}, {}, {}, {},
                                           {}, {}, {}));
    ASSERT_EQ(m_oObs.aCalls.size(), 1u);
    EXPECT_TRUE(m_oObs.aCalls[0].Contains(F::dduKeyFmtList));
    EXPECT_EQ(m_pDoc->m_oKeyFmts[0]->m_sName, QStringLiteral("0 first"));
    m_pDoc->RemoveNotifyHandler(&m_oObs);

    Reopen();
    TKeyFormat* pFmt = nullptr;
    // Looked up afresh after the reopening instead of keeping a pointer taken from the list before
    // it.
    ASSERT_TRUE(m_pDoc->SearchKeyFormatByName(QStringLiteral("0 first"), pFmt));
    EXPECT_EQ(pFmt->m_sFPattern6, QStringLiteral("%d"));
    // Deleting the current view format leaves another one current.
    m_pDoc->SetKeyViewFormat(pFmt);
    // The settings hold the name and not a pointer, so the choice can be found again at the next
    // start.
    EXPECT_EQ(m_oSettings.m_sKeyViewFmt, QStringLiteral("0 first"));
    // After this call pFmt no longer denotes a usable format. The last search passes it just as
    // the place for a result.
    m_pDoc->DeleteKeyFormat(m_pDoc->m_oKeyFmts.IndexOf(pFmt));
    ASSERT_NE(m_pDoc->m_pKeyViewFmt, nullptr);
    EXPECT_NE(m_pDoc->m_pKeyViewFmt->m_sName, QStringLiteral("0 first"));
    Reopen();
    EXPECT_FALSE(m_pDoc->SearchKeyFormatByName(QStringLiteral("0 first"), pFmt));
}

// Two kinds of reference are covered: pointers held by controllers, which a deletion must clear,
// and names held by the settings, which a rename must follow.
TEST_F(DocStateTest, ADeletedOrRenamedKeyFormatLeavesNoStaleReference)
{
    const int nIdx = m_pDoc->AddKeyFormat(QStringLiteral("Gone"), QStringLiteral("%u"), QStringLiteral("m012345"), {},
                                          {}, QStringLiteral("(\\d+)"), QStringLiteral("d[0]"), {}, {}, {});
    TKeyFormat* pGone = m_pDoc->m_oKeyFmts[nIdx];
    // A controller that shows, enters and logs its keys in the format (as its row names it).
    TCvtPortInfo port;
    // A local controller is enough, since the test needs just its three format pointers to be
    // reachable through the document's list.
    TCtrInfo ctr(&port);
    ctr.m_pKeyViewFmt = ctr.m_pKeyEditFmt = ctr.m_pEvLogKeyFmt = pGone;
    m_pDoc->m_oCtrs.push_back(&ctr);
    Observe();
    m_pDoc->DeleteKeyFormat(m_pDoc->m_oKeyFmts.IndexOf(pGone));
    // Taken out before the checks, as the list must not keep the address of a local object when
    // the test ends.
    m_pDoc->m_oCtrs.pop_back();
    // The three pointers become null; they are not moved to another format, unlike the document's
    // own view format in the test above.
    EXPECT_EQ(ctr.m_pKeyViewFmt, nullptr);
    EXPECT_EQ(ctr.m_pKeyEditFmt, nullptr);
    EXPECT_EQ(ctr.m_pEvLogKeyFmt, nullptr);
    ASSERT_EQ(m_oObs.aCalls.size(), 1u) << "the key-format menu is rebuilt from the list";
    EXPECT_TRUE(m_oObs.aCalls[0].Contains(F::dduKeyFmtList));
    m_pDoc->RemoveNotifyHandler(&m_oObs);

    // Renaming the formats in use keeps the settings naming them, so the next start finds them again.
    m_pDoc->AddKeyFormat(QStringLiteral("Kept"), QStringLiteral("%u"), QStringLiteral("m012345"), {}, {},
                         QStringLiteral("(\\d+)"), QStringLiteral("d[0]"), {}, {}, {});
    // Whichever format comes first will do; the one added above ensures that there is one.
    TKeyFormat* pFmt = m_pDoc->m_oKeyFmts[0];
    m_pDoc->SetKeyViewFormat(pFmt);
    m_pDoc->SetKeyEditFormat(pFmt);
    // A copy, so that the rename can pass every other field unchanged without reading them from
    // the object that the call is changing.
    const TKeyFormat f = *pFmt;
    m_pDoc->SetKeyFormatParams(0, QStringLiteral("Renamed"), f.m_sFPattern6, f.m_sFParams6, f.m_sFPattern3,
                               f.m_sFParams3, f.m_sPPattern6, f.m_sPParams6, f.m_sPPattern3, f.m_sPParams3,
                               f.m_sValidChars);
    // One format serves for both viewing and entering, so a single rename has to update both
    // settings.
    EXPECT_EQ(m_oSettings.m_sKeyViewFmt, QStringLiteral("Renamed"));
    EXPECT_EQ(m_oSettings.m_sKeyEditFmt, QStringLiteral("Renamed"));
    Reopen();
    ASSERT_NE(m_pDoc->m_pKeyViewFmt, nullptr);
    EXPECT_EQ(m_pDoc->m_pKeyViewFmt->m_sName, QStringLiteral("Renamed"));
}

// Covers the number given to a new backup, then the order and the limit of the list.
TEST_F(DocStateTest, BackupsAreNumberedAboveTheHighestAndListedNewestFirst)
{
    // Far enough in the past that the backup made by CreateBackup is newer than all the files
    // placed by hand.
    const QDateTime dtBase = QDateTime::currentDateTime().addDays(-100);
    Touch(QStringLiteral("Brelvapp_2.db_1.bak"), dtBase);
    Touch(QStringLiteral("Brelvapp_2.db_3.bak"), dtBase);
    // The part after the underscore is no number, so this file must not disturb the numbering. Of
    // 1 and 3 the highest is 3, so the next backup is _4; the free number 2 is not used.
    Touch(QStringLiteral("Brelvapp_2.db_x.bak"), dtBase);
    m_pDoc->CreateBackup();
    EXPECT_TRUE(QFileInfo::exists(BakDir() + QStringLiteral("/Brelvapp_2.db_4.bak")));

    // Adds 60 files, each one minute newer than the one before, so among them a higher number
    // means a later date.
    for (int i = 5; i <= 64; ++i)
        Touch(QStringLiteral("Brelvapp_2.db_%1.bak").arg(i), dtBase.addSecs(i * 60));
    std::vector<TDbBackupInfo> aList;
    // More than 50 files match by now, so the limit has to cut the list, and it must cut the
    // oldest.
    GetDbBackups(aList, 50);
    ASSERT_EQ(aList.size(), 50u);
    // The real backup _4 was written now: newest.
    EXPECT_EQ(aList[0].m_sFileName, QStringLiteral("Brelvapp_2.db_4.bak"));
    EXPECT_EQ(aList[1].m_sFileName, QStringLiteral("Brelvapp_2.db_64.bak"));
    // Entry 0 is _4, and entries 1 to 49 run from _64 down: 64 - 48 = 16. That _4 stands ahead of
    // _64 shows that the date decides and not the number.
    EXPECT_EQ(aList[49].m_sFileName, QStringLiteral("Brelvapp_2.db_16.bak"));
    for (std::size_t i = 1; i < aList.size(); ++i)
        EXPECT_GE(aList[i - 1].m_dtFileDate, aList[i].m_dtFileDate);
}

// The clean-up takes the mode, the number of days, the number of files and the current time. The
// calls below show which limit each mode obeys.
TEST_F(DocStateTest, OldBackupsAreCleanedByCountAndByAge)
{
    const QDateTime dtNow = QDateTime::currentDateTime();
    // File 1 is five hours old and file 5 one hour old: 3600 * (6 - i) seconds. The number and the
    // age therefore agree on which files are oldest.
    for (int i = 1; i <= 5; ++i)
        Touch(QStringLiteral("Brelvapp_2.db_%1.bak").arg(i), dtNow.addSecs(-3600 * (6 - i)));
    // The same instant that the file times are derived from, so that the time the test takes
    // cannot shift the age limits.
    const TDateTime dtNowD = QDateTimeToDateTime(dtNow);
    // A count of 0 means no limit, not that no backup may stay.
    m_pDoc->CleanOldBackups(TBackupStorageMode::bsmMax, 0, 0, dtNowD);
    EXPECT_EQ(Backups().size(), 5);
    // This mode keeps everything, even with a count of 3 passed along.
    m_pDoc->CleanOldBackups(TBackupStorageMode::bsmAll, 0, 3, dtNowD);
    EXPECT_EQ(Backups().size(), 5);
    // Same count, but now the mode obeys it: the two oldest of five go.
    m_pDoc->CleanOldBackups(TBackupStorageMode::bsmMax, 0, 3, dtNowD);
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("Brelvapp_2.db_3.bak"), QStringLiteral("Brelvapp_2.db_4.bak"),
                                      QStringLiteral("Brelvapp_2.db_5.bak")}));

    // Seven days and one minute old, just past the limit used below; the next file is a day short
    // of it. With the three files left from above there are five again.
    Touch(QStringLiteral("Brelvapp_2.db_10.bak"), dtNow.addSecs(-(7 * 86400 + 60)));
    Touch(QStringLiteral("Brelvapp_2.db_11.bak"), dtNow.addDays(-6));
    // A duration of 0 or less keeps every backup, as a count of 0 does.
    for (int nDays : {0, -1}) {
        m_pDoc->CleanOldBackups(TBackupStorageMode::bsmDuration, nDays, 0, dtNowD);
        EXPECT_EQ(Backups().size(), 5) << nDays;
    }
    // Here the count of 0 plays no part: _10 goes by its age alone.
    m_pDoc->CleanOldBackups(TBackupStorageMode::bsmDuration, 7, 0, dtNowD);
    EXPECT_FALSE(Backups().contains(QStringLiteral("Brelvapp_2.db_10.bak")));
    EXPECT_TRUE(Backups().contains(QStringLiteral("Brelvapp_2.db_11.bak")));
}

// Each object keeps a mirror of its stored state, such as m_fDbCollapsed, and Save writes just
// what differs from it. The test looks at no difference, at a failed write and at saving switched
// off.
TEST_F(DocStateTest, SaveWritesOnlyChangedStatesAndAFailedSaveIsTriedAgainInFull)
{
    TFacility* pFac = m_pDoc->GetDefFacility(false);
    ASSERT_NE(pFac, nullptr);
    // The area gets its row at once, so its record id can be used in the query below.
    TArea* pArea = pFac->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    const QString sAreaSql = QStringLiteral("SELECT collapsed FROM area WHERE area_id=%1").arg(pArea->m_nDbRecId);

    // Collapsed and expanded again: nothing to write (a value set behind the program's back stays).
    Sqlite(m_sFile, QStringLiteral("UPDATE area SET collapsed=7"));
    // Assigned directly, so nothing marks the document as modified; SetModified below makes Save
    // run all the same.
    pArea->m_fCollapsed = true;
    pArea->m_fCollapsed = false;
    m_pDoc->SetModified(true);
    m_pDoc->Save();
    EXPECT_FALSE(m_pDoc->Modified());
    // The program itself stores 0 or 1 here, so a remaining 7 proves that the row was not written.
    EXPECT_EQ(Sqlite(m_sFile, sAreaSql), QStringLiteral("7"));
    // Brings the row back in line with the mirror, so that the next step starts from a consistent
    // state.
    Sqlite(m_sFile, QStringLiteral("UPDATE area SET collapsed=0"));

    // A failing write rolls everything back; the mirrors keep the stored state, so the next save
    // writes it all.
    Sqlite(m_sFile,
           QStringLiteral("CREATE TRIGGER no_page BEFORE UPDATE ON fac BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    pArea->m_fCollapsed = true;
    // The trigger refuses updates of the facility row alone. The area's change belongs to the same
    // save, so it has to be undone along with the page.
    pFac->m_nCurrPageN = 3;
    m_pDoc->SetModified(true);
    EXPECT_THROW(m_pDoc->Save(), std::exception);
    // Had the flag been cleared, the document would look saved although nothing was stored.
    EXPECT_TRUE(m_pDoc->Modified());
    EXPECT_EQ(Sqlite(m_sFile, sAreaSql), QStringLiteral("0"));
    // If the mirror had taken the new value, the retry would see no difference and leave the area
    // out.
    EXPECT_FALSE(pArea->m_fDbCollapsed);
    Sqlite(m_sFile, QStringLiteral("DROP TRIGGER no_page"));
    // Nothing is changed or marked again before the retry: the state left by the failure must be
    // enough to write both values.
    m_pDoc->Save();
    EXPECT_EQ(Sqlite(m_sFile, sAreaSql), QStringLiteral("1"));
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT current_page FROM fac")), QStringLiteral("3"));

    // With the switches off nothing is written, yet Modified is cleared.
    m_oSettings.m_fTablesCollapse = false;
    // Two separate switches: the one above governs the collapsed state, this one the page number.
    m_oSettings.m_nSaveParams = THistoryFlags();
    // Both values now differ from the stored ones, so just the switches can keep the 1 and the 3
    // in the file.
    pArea->m_fCollapsed = false;
    pFac->m_nCurrPageN = 1;
    m_pDoc->SetModified(true);
    m_pDoc->Save();
    EXPECT_FALSE(m_pDoc->Modified());
    EXPECT_EQ(Sqlite(m_sFile, sAreaSql), QStringLiteral("1"));
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT current_page FROM fac")), QStringLiteral("3"));
}

// A nested group is used to show that saving reaches below the top level and leaves the parent's
// own state alone.
TEST_F(DocStateTest, ACollapsedChildGroupIsSavedAndASecondSaveWritesNothing)
{
    TCtrGroup* pTop = m_pDoc->Devs().NewCtrGroup(QStringLiteral("Top"), QString(), false, nullptr, -1);
    TCtrGroup* pChild = m_pDoc->Devs().NewCtrGroup(QStringLiteral("Child"), QString(), false, pTop, -1);
    const QString sSql = QStringLiteral("SELECT collapsed FROM ctrgr WHERE ctrgr_id=%1");
    // Clears any mark left by creating the groups, so that the check below depends on
    // SetCollapseFlag alone.
    m_pDoc->SetModified(false);
    ASSERT_TRUE(pChild->SetCollapseFlag(true));
    EXPECT_TRUE(m_pDoc->Modified());
    m_pDoc->Save();
    EXPECT_EQ(Sqlite(m_sFile, sSql.arg(pChild->m_nDbRecId)), QStringLiteral("1"));
    EXPECT_EQ(Sqlite(m_sFile, sSql.arg(pTop->m_nDbRecId)), QStringLiteral("0"));

    // Nothing differs from the stored state any more: values changed behind the program's back stay.
    Sqlite(m_sFile, QStringLiteral("UPDATE ctrgr SET collapsed=7"));
    m_pDoc->SetModified(true);
    m_pDoc->Save();
    EXPECT_FALSE(m_pDoc->Modified());
    // As with the area above, 7 is a value the program does not store itself, so it would vanish
    // with any write.
    EXPECT_EQ(Sqlite(m_sFile, sSql.arg(pChild->m_nDbRecId)), QStringLiteral("7"));
    EXPECT_EQ(Sqlite(m_sFile, sSql.arg(pTop->m_nDbRecId)), QStringLiteral("7"));
}

TEST_F(DocStateTest, CloseSavesWhenAskedAndModified)
{
    TFacility* pFac = m_pDoc->GetDefFacility(false);
    // The page is a plain field; setting it does not mark the document, so the test does that
    // itself.
    pFac->m_nCurrPageN = 2;
    m_pDoc->SetModified(true);
    // The argument asks for a save on closing.
    m_pDoc->Close(true);
    EXPECT_FALSE(m_pDoc->Opened());
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT current_page FROM fac")), QStringLiteral("2"));
    Reopen();
    // The facility is fetched again, since pFac belongs to the time before the document was
    // closed. The page comes back because SetUp switched on loading it.
    EXPECT_EQ(m_pDoc->GetDefFacility(false)->m_nCurrPageN, 2);
}

// Deletion is checked in three places that must agree: the facility list, the map of areas by
// record id and the rows.
TEST_F(DocStateTest, FacilitiesAreFoundByExactNameAndDeletedWithTheirAreas)
{
    // Position 0 puts the new facility ahead of the default one, which is why both searches below
    // give index 0.
    TFacility* pSite = m_pDoc->NewFacility(QStringLiteral("Site"), QStringLiteral("d"), 0);
    EXPECT_EQ(m_pDoc->FindFacilityByName(QStringLiteral("Site")), 0);
    // The comparison is case-sensitive, and -1 means not found.
    EXPECT_EQ(m_pDoc->FindFacilityByName(QStringLiteral("site")), -1);
    EXPECT_EQ(m_pDoc->FindFacilityById(pSite->m_nDbRecId), 0);
    TArea* pA = pSite->NewArea(QStringLiteral("A"), QString(), false, nullptr, -1);
    // A child of the first area, so that the deletion also has to reach nested areas.
    pSite->NewArea(QStringLiteral("A1"), QString(), false, pA, -1);
    // Stands in the other facility and must survive as the one area left of three.
    TArea* pOther = m_pDoc->GetDefFacility(false)->NewArea(QStringLiteral("B"), QString(), false, nullptr, -1);
    EXPECT_EQ(m_pDoc->m_oAreaMap.size(), 3);

    Observe();
    m_pDoc->DeleteFacility(0);
    // One notification for the whole deletion, however many areas go with it.
    ASSERT_EQ(m_oObs.aCalls.size(), 1u);
    EXPECT_TRUE(m_oObs.aCalls[0].Contains(F::ddufFacList));
    EXPECT_EQ(m_pDoc->m_oAreaMap.size(), 1);
    // An entry left behind for a deleted area would be a pointer to an object that is gone, so the
    // map has to shrink with the list.
    EXPECT_EQ(m_pDoc->m_oAreaMap.value(pOther->m_nDbRecId), pOther);
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM area")), QStringLiteral("1"));
    m_pDoc->RemoveNotifyHandler(&m_oObs);

    // The result tells whether there was anything to clear: the default facility goes in the first
    // call, and the second finds none.
    EXPECT_TRUE(m_pDoc->ClearFacilities());
    EXPECT_FALSE(m_pDoc->ClearFacilities());
    EXPECT_TRUE(m_pDoc->m_oAreaMap.isEmpty());
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM fac")), QStringLiteral("0"));
}

// Another interface language, as far as the default facility's name goes.
class TOtherLanguage : public QTranslator
{
public:
    // Answers for one source text. A null string makes Qt ask the next translator and finally use
    // the source text itself.
    QString translate(const char* AContext, const char* ASource, const char*, int) const override
    {
        if (qstrcmp(AContext, "TDbDoc") == 0 && qstrcmp(ASource, "Facility") == 0)
            return QStringLiteral("Objekt");
        return QString();
    }
    // Nothing has been loaded into this translator, so the inherited answer would be true, and
    // installTranslator reports failure for an empty translator.
    bool isEmpty() const override { return false; }
};

// The default facility is recognised by its translated name, so switching the language changes
// which facility counts as the default.
TEST_F(DocStateTest, TheDefaultFacilityIsLookedUpUnderTheCurrentLanguage)
{
    // QCoreApplication keeps referring to these variables, so they are declared ahead of it and
    // outlive it.
    int argc = 1;
    char sArg0[] = "test";
    char* argv[] = {sArg0, nullptr};
    std::unique_ptr<QCoreApplication> pApp;
    // A process can have just one application object, and one may already exist, so the test
    // creates its own only when there is none.
    if (!QCoreApplication::instance())
        pApp = std::make_unique<QCoreApplication>(argc, argv);
    TFacility* pDefault = m_pDoc->GetDefFacility(false);
    ASSERT_NE(pDefault, nullptr);

    TOtherLanguage oLanguage;
    ASSERT_TRUE(QCoreApplication::installTranslator(&oLanguage));
    // The argument false forbids creating, so the lookup under the new name ends in null although
    // "Facility" still exists.
    EXPECT_EQ(m_pDoc->GetDefFacility(false), nullptr);
    TFacility* pNew = m_pDoc->GetDefFacility(true);
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew, pDefault);
    EXPECT_EQ(pNew->m_sName, QStringLiteral("Objekt"));
    // Asking again must find the one just created instead of adding another.
    EXPECT_EQ(m_pDoc->GetDefFacility(true), pNew);
    EXPECT_EQ(FacNames(), (QStringList{QStringLiteral("Facility"), QStringLiteral("Objekt")}));
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM fac WHERE title='Objekt'")), QStringLiteral("1"));

    QCoreApplication::removeTranslator(&oLanguage);
    // The old facility kept its name and is found again, and the lookup gives the same object as
    // before.
    EXPECT_EQ(m_pDoc->GetDefFacility(false), pDefault);
}

// A sweep marks all records, clears the mark of each reader that is met, and then treats those
// still marked as lost.
TEST_F(DocStateTest, ReaderRecordsKeepPortOrderAndFollowTheSweeps)
{
    const TPortType pt = TPortType::ptComPort;
    EXPECT_TRUE(m_pDoc->SetReaderInfo(pt, QStringLiteral("COM3"), TRdModel::rmModelUndef, 5, 0x102, 0));
    EXPECT_TRUE(m_pDoc->SetReaderInfo(pt, QStringLiteral("COM10"), TRdModel::rmModelUndef, 6, 0, 0));
    ASSERT_EQ(m_pDoc->m_oReaders.size(), 2u);
    // Names are ordered as text: COM10 comes before COM3 because 1 sorts before 3, although it was
    // added later and has the higher number.
    EXPECT_EQ(m_pDoc->m_oReaders[0].m_sPortName, QStringLiteral("COM10"));

    // Unchanged values of a present record: false and no notification, but the mark goes.
    m_pDoc->SetAlllRdInfoMark();
    Observe();
    EXPECT_FALSE(m_pDoc->SetReaderInfo(pt, QStringLiteral("COM3"), TRdModel::rmModelUndef, 5, 0x102, 0));
    EXPECT_TRUE(m_oObs.aCalls.empty());
    // Index 1 is COM3, as COM10 stands ahead of it.
    EXPECT_FALSE(m_pDoc->m_oReaders[1].m_fMark);
    m_pDoc->RemoveNotifyHandler(&m_oObs);
    // COM10 was not met: it is lost and, on request, forgotten with its row.
    m_pDoc->ResetRdInfoPresetFlag(true);
    // The argument true asks for lost records to be deleted, not merely to be set as absent.
    ASSERT_EQ(m_pDoc->m_oReaders.size(), 1u);
    EXPECT_EQ(m_pDoc->m_oReaders[0].m_sPortName, QStringLiteral("COM3"));
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM rd")), QStringLiteral("1"));

    // Loaded records are absent; a sweep that loses nobody deletes nothing.
    m_pDoc->AddOrUpdateRdInfo(pt, QStringLiteral("COM1"));
    Reopen();
    ASSERT_EQ(m_pDoc->m_oReaders.size(), 2u);
    // The reloaded list is in port order as well: COM1 at 0, COM3 at 1.
    EXPECT_EQ(m_pDoc->FindRdInfoByPort(pt, QStringLiteral("COM1")), 0);
    EXPECT_EQ(m_pDoc->FindRdInfoByPort(pt, QStringLiteral("COM3")), 1);
    EXPECT_EQ(m_pDoc->m_oReaders[1].m_nSn, 5);
    // The stored record says what is known about a reader, not that it is there now; it counts as
    // absent until it is met.
    EXPECT_FALSE(m_pDoc->m_oReaders[1].m_fPresent);
    m_pDoc->SetAlllRdInfoMark();
    // Both records are still marked, but neither was present, so neither is lost. The mark alone
    // must not delete a record.
    m_pDoc->ResetRdInfoPresetFlag(true);
    EXPECT_EQ(m_pDoc->m_oReaders.size(), 2u);
    // Gives the index of the existing record and sets it present, without adding a second one for
    // the same port.
    EXPECT_EQ(m_pDoc->AddOrUpdateRdInfo(pt, QStringLiteral("COM3")), 1);
    EXPECT_TRUE(m_pDoc->m_oReaders[1].m_fPresent);
}

// Readers just added are present. Marked and not met, both count as lost, so the sweep tries to
// delete their rows.
TEST_F(DocStateTest, ARefusedReaderDeletionKeepsListAndRowsTogether)
{
    const TPortType pt = TPortType::ptComPort;
    m_pDoc->AddOrUpdateRdInfo(pt, QStringLiteral("COM1"));
    m_pDoc->AddOrUpdateRdInfo(pt, QStringLiteral("COM2"));
    Sqlite(m_sFile,
           QStringLiteral("CREATE TRIGGER keep_rd BEFORE DELETE ON rd BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    m_pDoc->SetAlllRdInfoMark();
    // The error has to reach the caller, since the request to forget the readers was not carried
    // out.
    EXPECT_THROW(m_pDoc->ResetRdInfoPresetFlag(true), std::exception);
    // The list may lose its entries just when the rows are really gone; otherwise the readers
    // would return at the next start.
    EXPECT_EQ(m_pDoc->m_oReaders.size(), 2u);
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM rd")), QStringLiteral("2"));
}

// A restore that fails must leave the user with the document as it was, not with a closed one.
TEST_F(DocStateTest, ARestoreFromAMissingFileLeavesTheDatabaseOpenAndWritable)
{
    EXPECT_THROW(m_pDoc->RestoreBackup(Path(QStringLiteral("missing.bak"))), std::exception);
    EXPECT_TRUE(m_pDoc->Opened());
    EXPECT_TRUE(m_pDoc->Db().GetOpened());
    // The flags alone do not prove that the database can still be used, so a facility is written
    // and its row is looked up in the file.
    m_pDoc->NewFacility(QStringLiteral("Later"), QString(), -1);
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM fac WHERE title='Later'")), QStringLiteral("1"));
}

} // namespace
