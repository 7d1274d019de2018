// Opening the document's database file: missing, current, older and broken files, the database-open
// dialog driven by a scripted user, and restoring backups (also ones that fail to load).

#include "database/uDbBackup.h"
#include "storage/DocTestUtil.h"

#include "model/uDbTypesFacility.h"

#include <QFileInfo>

namespace {

using A = TDbOpenErrorDlgLogic;

// Tests build their files with the helpers and never through m_pDoc, then compare what the
// document loaded with what the sqlite3 program or the raw bytes show on disk. That catches a
// change that stays only in memory or only in the file.
class DocOpenTest : public DocFileTest
{
protected:
    // A version-1 file made by the sqlite3 program from the old schema and its rows.
    void MakeV1Db(const QString& sFile)
    {
        // The schema has to run first, as the rows need its tables. Each run is checked by itself
        // so that a failure names the script it came from. The helper must return void, because
        // ASSERT_EQ leaves it with a plain return.
        TSqliteResult r = RunSqlite(sFile, QString(), TestDataPath(QStringLiteral("schema_v1.sql")));
        ASSERT_EQ(r.nExitCode, 0) << r.sErr.toStdString();
        r = RunSqlite(sFile, QString(), TestDataPath(QStringLiteral("data_v1.sql")));
        ASSERT_EQ(r.nExitCode, 0) << r.sErr.toStdString();
    }
    // A current database at sFile holding one facility named sFac besides the default one.
    void MakeDbWithFacility(const QString& sFile, const QString& sFac)
    {
        TDbDoc doc;
        doc.SetFileName(sFile);
        // The global document pointer names the local document while that one works. It is put
        // back before doc goes out of scope, since it would otherwise point at a destroyed object
        // while the test goes on with m_pDoc.
        TDbDoc* pOld = g_pDbDoc;
        g_pDbDoc = &doc;
        // With true, opening makes no backup, so the helper adds nothing to the backup folder that
        // the tests count.
        doc.Open(true);
        doc.NewFacility(sFac, QString(), -1);
        doc.Close(false);
        g_pDbDoc = pOld;
    }
    QString Version(const QString& sFile) { return Sqlite(sFile, QStringLiteral("PRAGMA user_version")); }
};

TEST_F(DocOpenTest, ANewDatabaseHoldsOnlyTheDefaultFacilityAndIsNotBackedUp)
{
    // A backup of the file just made would only offer an empty database as a restore point.
    m_pDoc->Open(false);
    EXPECT_TRUE(m_pDoc->Opened());
    EXPECT_EQ(FacNames(), QStringList{QStringLiteral("Facility")});
    // Read from the file by SQL, which shows that the default facility was stored and not just
    // built in memory.
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT title FROM fac")), QStringLiteral("Facility"));
    EXPECT_TRUE(Backups().isEmpty());
    // The built-in key formats the new schema holds are there on the first start, not only the next.
    const int nBuiltIn = m_pDoc->m_oKeyFmts.Count();
    EXPECT_GT(nBuiltIn, 0);
    // The loaded count is compared with the rows of the table, not with a fixed number, so adding
    // a built-in format does not break the test.
    EXPECT_EQ(QString::number(nBuiltIn), Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM keyfmt")));
    EXPECT_NE(m_pDoc->m_pKeyViewFmt, nullptr);
    EXPECT_NE(m_pDoc->m_pKeyEditFmt, nullptr);
    EXPECT_NE(m_pDoc->m_pEvLogKeyFmt, nullptr);

    // The next start finds the current version: no backup either; the same key formats load.
    Reopen();
    EXPECT_TRUE(Backups().isEmpty());
    EXPECT_EQ(FacNames(), QStringList{QStringLiteral("Facility")});
    EXPECT_EQ(m_pDoc->m_oKeyFmts.Count(), nBuiltIn);
    EXPECT_NE(m_pDoc->m_pKeyViewFmt, nullptr);
}

TEST_F(DocOpenTest, AMissingFileIsCopiedFromTheEarlierNameButAnExistingOneIsNeverOverwritten)
{
    const QString sEarlier = Path(QStringLiteral("Brelvapp.db"));
    MakeDbWithFacility(sEarlier, QStringLiteral("Earlier"));
    // Taken before the document opens and compared at the end. An equal hash shows that the
    // earlier file was copied, neither moved nor opened in place.
    const QByteArray aEarlierHash = FileHash(sEarlier);
    m_pDoc->Open(false);
    EXPECT_TRUE(FacNames().contains(QStringLiteral("Earlier")));
    EXPECT_TRUE(Backups().isEmpty()); // the copy is of the current version
    EXPECT_EQ(FileHash(sEarlier), aEarlierHash);

    NewDoc();
    QFile::remove(m_sFile);
    QFile::remove(sEarlier);
    // Now both files exist with different facilities, so the name that loads tells which one was
    // opened: "Current" if m_sFile was left alone, "Earlier" if it was copied over.
    MakeDbWithFacility(m_sFile, QStringLiteral("Current"));
    MakeDbWithFacility(sEarlier, QStringLiteral("Earlier"));
    m_pDoc->Open(false);
    EXPECT_TRUE(FacNames().contains(QStringLiteral("Current")));
    EXPECT_FALSE(FacNames().contains(QStringLiteral("Earlier")));
}

TEST_F(DocOpenTest, AVersion1FileIsBackedUpAsItWasThenUpgradedAndLoaded)
{
    MakeV1Db(m_sFile);
    m_pDoc->Open(false);
    ASSERT_EQ(Backups(), QStringList{QStringLiteral("Brelvapp_2.db_1.bak")});
    // The backup still says 1 while the live file says 2, so the copy was made before the upgrade
    // touched the file.
    EXPECT_EQ(Version(BakDir() + QStringLiteral("/Brelvapp_2.db_1.bak")), QStringLiteral("1"));
    EXPECT_EQ(Version(m_sFile), QStringLiteral("2"));
    EXPECT_EQ(FacNames(), (QStringList{QStringLiteral("Main site"), QStringLiteral("Second")}));
    EXPECT_EQ(m_pDoc->m_oAreaMap.size(), 2);
    EXPECT_EQ(m_pDoc->m_oTasks.Count(), 1);
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), static_cast<std::size_t>(m_pDoc->m_oCtrMap.size()));
    Reopen();
    // The second start finds version 2 and has nothing to upgrade, so the one backup of the first
    // start stays the only one.
    EXPECT_EQ(Backups().size(), 1);
    EXPECT_EQ(FacNames().size(), 2);
}

TEST_F(DocOpenTest, OpeningRetriedAfterAnErrorMakesNoBackup)
{
    MakeV1Db(m_sFile);
    // The same version-1 file as in the test before, which was backed up there; only the argument
    // differs. The upgrade to version 2 still takes place.
    m_pDoc->Open(true);
    EXPECT_TRUE(Backups().isEmpty());
    EXPECT_EQ(Version(m_sFile), QStringLiteral("2"));
}

TEST_F(DocOpenTest, ABrokenFileShowsTheDialogAndExitLeavesTheFileAlone)
{
    // An SQLite file begins with a fixed header text. 8192 bytes of 'x' lack it, so SQLite refuses
    // the file as no database, whatever its size.
    const QByteArray aJunk(8192, 'x');
    WriteFile(m_sFile, aJunk);
    TScriptedOpenDlg dlg;
    // No steps are scripted, and the dialog then ends as if the user chose to exit: DoOpen returns
    // false instead of throwing.
    dlg.Install(*m_pDoc);
    EXPECT_FALSE(m_pDoc->DoOpen());
    EXPECT_FALSE(m_pDoc->Opened());
    EXPECT_EQ(dlg.nShown, 1);
    ASSERT_EQ(dlg.aShownErrors.size(), 1);
    EXPECT_FALSE(dlg.aShownErrors[0].isEmpty());
    // No backup exists yet, so the choice of the latest backup is offered disabled.
    EXPECT_EQ(dlg.aLatestEnabled, std::vector<bool>{false});
    EXPECT_EQ(ReadFile(m_sFile), aJunk);
}

TEST_F(DocOpenTest, CreateANewDatabaseKeepsTheBrokenFileBesideAnOlderOne)
{
    const QByteArray aJunk(8192, 'x');
    WriteFile(m_sFile, aJunk);
    WriteFile(m_sFile + QStringLiteral(".old"), "an older broken file");
    TScriptedOpenDlg dlg;
    dlg.aSteps = {{A::daNewDb, QString()}};
    dlg.Install(*m_pDoc);
    EXPECT_TRUE(m_pDoc->DoOpen());
    EXPECT_TRUE(m_pDoc->Opened());
    // The older set-aside file stays; the broken one takes the next number.
    EXPECT_EQ(ReadFile(m_sFile + QStringLiteral(".old")), QByteArray("an older broken file"));
    EXPECT_EQ(ReadFile(m_sFile + QStringLiteral(".2.old")), aJunk);
    EXPECT_EQ(FacNames(), QStringList{QStringLiteral("Facility")});
    EXPECT_TRUE(Backups().isEmpty()); // opened after an error
}

TEST_F(DocOpenTest, TryAgainFailsThenTheLatestBackupIsRestored)
{
    MakeDbWithFacility(m_sFile, QStringLiteral("Saved"));
    m_pDoc->Open(false);
    // Made by hand, because opening a file of the current version makes no backup. The document is
    // closed before its file is overwritten with junk.
    m_pDoc->CreateBackup();
    m_pDoc->Close(false);
    NewDoc();
    WriteFile(m_sFile, QByteArray(8192, 'x'));

    TScriptedOpenDlg dlg;
    // The first step opens the same junk again and fails, which adds a second error to the dialog
    // already shown. The second step restores the backup and ends the loop. That gives one
    // showing, two errors and one entry for the enabled state.
    dlg.aSteps = {{A::daTryAgain, QString()}, {A::daLatestBackup, QString()}};
    dlg.Install(*m_pDoc);
    EXPECT_TRUE(m_pDoc->DoOpen());
    EXPECT_TRUE(m_pDoc->Opened());
    EXPECT_TRUE(FacNames().contains(QStringLiteral("Saved")));
    EXPECT_EQ(dlg.nShown, 1);
    EXPECT_EQ(dlg.aShownErrors.size(), 2); // first failure, then the failed retry
    EXPECT_EQ(dlg.aLatestEnabled, std::vector<bool>{true});
}

TEST_F(DocOpenTest, RestoreFromAPickedFileAfterACancelledPick)
{
    const QString sPicked = Path(QStringLiteral("elsewhere.bak"));
    MakeDbWithFacility(sPicked, QStringLiteral("Picked"));
    WriteFile(m_sFile, QByteArray(8192, 'x'));
    TScriptedOpenDlg dlg;
    // The empty path stands for a file pick that the user cancelled. The dialog must stay up and
    // take the next step, which names a real file.
    dlg.aSteps = {{A::daFromFile, QString()}, {A::daFromFile, sPicked}};
    dlg.Install(*m_pDoc);
    EXPECT_TRUE(m_pDoc->DoOpen());
    EXPECT_TRUE(FacNames().contains(QStringLiteral("Picked")));
}

TEST_F(DocOpenTest, ANewerSchemaIsRefusedWithItsMessage)
{
    MakeDbWithFacility(m_sFile, QStringLiteral("X"));
    // The tables stay those of a sound version-2 file. Only the stored number is raised, so the
    // refusal can come from nothing but the version check.
    Sqlite(m_sFile, QStringLiteral("PRAGMA user_version=3"));
    TScriptedOpenDlg dlg;
    dlg.Install(*m_pDoc);
    EXPECT_FALSE(m_pDoc->DoOpen());
    ASSERT_EQ(dlg.aShownErrors.size(), 1);
    EXPECT_TRUE(dlg.aShownErrors[0].contains(QStringLiteral("Database format is not supported")))
        << dlg.aShownErrors[0].toStdString();
    EXPECT_EQ(Version(m_sFile), QStringLiteral("3"));
}

TEST_F(DocOpenTest, WithoutADialogTheFailureReachesTheCaller)
{
    WriteFile(m_sFile, QByteArray(8192, 'x'));
    // The same junk as in the dialog tests, but with no dialog installed there is nobody to ask,
    // so the exception passes through DoOpen.
    EXPECT_THROW(m_pDoc->DoOpen(), std::exception);
    EXPECT_FALSE(m_pDoc->Opened());
}

TEST_F(DocOpenTest, ARestoreThatFailsToLoadPutsTheOldFileBackAndStaysOpen)
{
    m_pDoc->Open(false);
    m_pDoc->NewFacility(QStringLiteral("Keep"), QString(), -1);
    const QString sBad = Path(QStringLiteral("bad.bak"));
    WriteFile(sBad, QByteArray(8192, 'x'));
    QStringList aMsgs;
    m_pDoc->m_fnErrorMsgBox = [&](const QString& s) { aMsgs << s; };

    EXPECT_THROW(m_pDoc->RestoreBackup(sBad), std::exception);
    EXPECT_TRUE(m_pDoc->Opened());
    EXPECT_TRUE(FacNames().contains(QStringLiteral("Keep")));
    // After a restore that works, the earlier file stays as .tmp. Here it went back into place, so
    // none may be left.
    EXPECT_FALSE(QFileInfo::exists(m_sFile + QStringLiteral(".tmp")));

    // True although the restore failed: the error goes to m_fnErrorMsgBox once instead of to the
    // caller, and the document is open with its former data.
    EXPECT_TRUE(m_pDoc->DoRestoreBackup(sBad));
    EXPECT_EQ(aMsgs.size(), 1);
    EXPECT_TRUE(FacNames().contains(QStringLiteral("Keep")));
    // Still written through after the failed restore.
    m_pDoc->NewFacility(QStringLiteral("After"), QString(), -1);
    Reopen();
    EXPECT_TRUE(FacNames().contains(QStringLiteral("Keep")));
    EXPECT_TRUE(FacNames().contains(QStringLiteral("After")));
}

TEST_F(DocOpenTest, RestoringAVersion1BackupUpgradesItInPlaceWithoutAFurtherBackup)
{
    m_pDoc->Open(false);
    const int nBackups = static_cast<int>(Backups().size());
    const QString sOld = Path(QStringLiteral("v1.bak"));
    MakeV1Db(sOld);
    m_pDoc->RestoreBackup(sOld);
    EXPECT_TRUE(m_pDoc->Opened());
    EXPECT_EQ(FacNames(), (QStringList{QStringLiteral("Main site"), QStringLiteral("Second")}));
    EXPECT_EQ(Version(m_sFile), QStringLiteral("2"));
    // The upgrade ran on the copy that became the live file. The picked backup keeps version 1 and
    // can be restored again.
    EXPECT_EQ(Version(sOld), QStringLiteral("1"));
    EXPECT_EQ(static_cast<int>(Backups().size()), nBackups);
    EXPECT_TRUE(QFileInfo::exists(m_sFile + QStringLiteral(".tmp")));
    // Dropped by the caller that no longer needs the earlier file: with its log and shared memory.
    for (const char* pSuffix : {"-wal", "-shm"}) {
        QFile side(m_sFile + QStringLiteral(".tmp") + QLatin1String(pSuffix));
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    }
    DropDbTempCopy(m_sFile);
    for (const char* pSuffix : {".tmp", ".tmp-wal", ".tmp-shm"})
        EXPECT_FALSE(QFileInfo::exists(m_sFile + QLatin1String(pSuffix))) << pSuffix;
}

TEST_F(DocOpenTest, RestoreByNumber)
{
    m_pDoc->Open(false); // no backup of the empty new file
    m_pDoc->NewFacility(QStringLiteral("Second state"), QString(), -1);
    m_pDoc->CreateBackup(); // backup 1
    m_pDoc->NewFacility(QStringLiteral("Third state"), QString(), -1);
    // Number 1 is the state with "Second state" only because the new, empty file was not backed
    // up. A backup on the first opening would take that number and shift the others.
    EXPECT_TRUE(m_pDoc->DoRestoreBackup(1));
    EXPECT_TRUE(FacNames().contains(QStringLiteral("Second state")));
    EXPECT_FALSE(FacNames().contains(QStringLiteral("Third state")));
}

} // namespace
