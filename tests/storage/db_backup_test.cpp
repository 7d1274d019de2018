// Backups of the open database, their names and listing, and the file steps of a restore.

#include "database/uDbBackup.h"
#include "storage/DbTestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes numbered backups of an open database, finds the highest number and the newest files among
// them, and goes through the file steps around a restore, a set-aside file and an earlier file
// name. Each test gets a current database in m_sDbFile and a backup folder in m_sBakDir, and tells
// databases apart by the titles in their fac table. A restore follows a fixed order:
// SaveDbTempCopy, then ReplaceDbFile, then opening the result, with PutBackDbTempCopy as the way
// back if that fails.
class DbBackupTest : public DbFileTest
{
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        m_sDbFile = MakeCurrentDb(QStringLiteral("Brelvapp_2.db"));
        m_sBakDir = Path(QStringLiteral("backup"));
        ASSERT_TRUE(QDir().mkpath(m_sBakDir));
    }

    // Opens and closes its own connection, so the rows are in the file when a test copies or
    // replaces it next. The file is created if it does not exist, which the set-aside test relies
    // on.
    void AddFacs(const QString& sFile, std::initializer_list<const char*> aTitles)
    {
        TTestDb db;
        db.SetFileName(sFile);
        db.Open();
        db.Prepare();
        for (const char* s : aTitles)
            db.ExecSql(QStringLiteral("INSERT INTO fac (title, list_order) VALUES (:p0, 0)"), {QString::fromUtf8(s)});
        db.Close();
    }
    // The inner query sorts by title, so the order of insertion does not matter: one, two, three
    // reads as "one,three,two".
    static QString Titles(const QString& sFile)
    {
        return Sqlite(sFile, QStringLiteral("SELECT group_concat(title) FROM (SELECT title FROM fac ORDER BY 1)"));
    }
    // Creates an empty file, as the functions that number, list and clean up backups are tested on
    // names and dates. The date is set while the file is open, which setFileTime needs; without a
    // valid date the file keeps the current time.
    void Touch(const QString& sName, const QDateTime& dt = QDateTime())
    {
        QFile f(QDir(m_sBakDir).filePath(sName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (dt.isValid()) {
            ASSERT_TRUE(f.setFileTime(dt, QFileDevice::FileModificationTime));
        }
    }
    // Includes hidden files, so a stray temporary file would show up in the comparisons; folders
    // are left out.
    QStringList BakFiles() const { return QDir(m_sBakDir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QString m_sDbFile;
    QString m_sBakDir;
};

TEST_F(DbBackupTest, ABackupIsACompleteDatabaseUnderTheNextNumber)
{
    AddFacs(m_sDbFile, {"one", "two"});
    TTestDb db;
    db.SetFileName(m_sDbFile);
    db.Open();
    db.Prepare();
    const QString sFirst = NextDbBackupPath(m_sBakDir, m_sDbFile);
    EXPECT_EQ(QFileInfo(sFirst).fileName(), QStringLiteral("Brelvapp_2.db_1.bak"));
    db.CreateBackup(sFirst);
    // A change made while the database stays open reaches the next backup.
    db.ExecSql(QStringLiteral("INSERT INTO fac (title, list_order) VALUES ('three', 0)"));
    // The number comes from the files in the folder, so the path has to be asked for again once
    // the first backup exists: highest 1, next 2.
    const QString sSecond = NextDbBackupPath(m_sBakDir, m_sDbFile);
    db.CreateBackup(sSecond);
    EXPECT_TRUE(db.Opened());
    db.Close();

    EXPECT_EQ(BakFiles(), QStringList({QStringLiteral("Brelvapp_2.db_1.bak"), QStringLiteral("Brelvapp_2.db_2.bak")}));
    EXPECT_EQ(Sqlite(sFirst, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The schema version lies in the file header and not in a table, so a copy made table by table
    // would lose it.
    EXPECT_EQ(Sqlite(sFirst, QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
    EXPECT_EQ(Titles(sFirst), QStringLiteral("one,two"));
    EXPECT_EQ(Titles(sSecond), QStringLiteral("one,three,two"));
    EXPECT_EQ(Sqlite(sSecond, QStringLiteral("SELECT count(*) FROM keyfmt")), QStringLiteral("6"));
}

TEST_F(DbBackupTest, AFileIsBackedUpBeforeItsSchemaIsCreatedOrUpgraded)
{
    // Between Open and Prepare: a brand-new empty file, and a file of the previous version.
    const QString sNew = Path(QStringLiteral("New_2.db"));
    const QString sOld = Path(QStringLiteral("Old_2.db"));
    ASSERT_EQ(RunSqlite(sOld, QString(), TestDataPath(QStringLiteral("schema_v1.sql"))).nExitCode, 0);
    ASSERT_EQ(RunSqlite(sOld, QString(), TestDataPath(QStringLiteral("data_v1.sql"))).nExitCode, 0);
    for (const QString& sFile : {sNew, sOld}) {
        TDb db;
        db.SetFileName(sFile);
        db.Open();
        // Read before Prepare, which changes it: the backup must carry the version the file had
        // when it was opened.
        const uint32_t nVersion = db.Version();
        const QString sBackup = NextDbBackupPath(m_sBakDir, sFile);
        db.CreateBackup(sBackup);
        db.Prepare();
        db.Close();
        EXPECT_EQ(Sqlite(sBackup, QStringLiteral("PRAGMA user_version")), QString::number(nVersion));
        EXPECT_EQ(Sqlite(sBackup, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    // The two files have different base names, so each starts its own numbering and the backup of
    // sOld has number 1.
    EXPECT_EQ(Titles(DbBackupPath(m_sBakDir, sOld, 1)), QStringLiteral("Main site,Second"));
}

TEST_F(DbBackupTest, ABackupOntoAnExistingFileFailsAndLeavesItAsItWas)
{
    const QString sTarget = QDir(m_sBakDir).filePath(QStringLiteral("Brelvapp_2.db_1.bak"));
    QFile f(sTarget);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not to be overwritten");
    f.close();
    const QByteArray aHash = FileHash(sTarget);

    TDb db;
    db.SetFileName(m_sDbFile);
    db.Open();
    db.Prepare();
    EXPECT_THROW(db.CreateBackup(sTarget), EDbError);
    // A target folder that does not exist fails too, leaving nothing behind.
    EXPECT_THROW(db.CreateBackup(Path(QStringLiteral("missing/x.bak"))), EDbError);
    db.Close();
    EXPECT_EQ(FileHash(sTarget), aHash);
    // No half-written file may stay beside the target after either failure.
    EXPECT_EQ(BakFiles(), QStringList({QStringLiteral("Brelvapp_2.db_1.bak")}));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing"))));
}

TEST_F(DbBackupTest, NumberingSkipsNamesThatAreNoDecimalNumbers)
{
    EXPECT_EQ(GetHighestDbBackupNumber(m_sBakDir, m_sDbFile), 0);
    // Only 1 and 3 count. The others have letters, no digits, a hex prefix, a sign, another
    // ending, another database's name, or twenty digits, which is more than 64 bits can hold.
    for (const char* s : {"Brelvapp_2.db_1.bak", "Brelvapp_2.db_3.bak", "Brelvapp_2.db_x.bak", "Brelvapp_2.db_.bak",
                          "Brelvapp_2.db_0x10.bak", "Brelvapp_2.db_-9.bak", "Brelvapp_2.db_12.bak.part",
                          "Brelvapp_2.db_99.tmp", "Other_2.db_50.bak", "Brelvapp_2.db_99999999999999999999.bak"})
        Touch(QString::fromLatin1(s));
    // A folder named like a backup does not count either; otherwise the next number would be 8 and
    // not 4.
    ASSERT_TRUE(QDir(m_sBakDir).mkdir(QStringLiteral("Brelvapp_2.db_7.bak")));
    EXPECT_EQ(GetHighestDbBackupNumber(m_sBakDir, m_sDbFile), 3);
    EXPECT_EQ(NextDbBackupPath(m_sBakDir, m_sDbFile), QDir(m_sBakDir).filePath(QStringLiteral("Brelvapp_2.db_4.bak")));
    // Names are matched without regard to case.
    Touch(QStringLiteral("BRELVAPP_2.DB_5.BAK"));
    EXPECT_EQ(GetHighestDbBackupNumber(m_sBakDir, m_sDbFile), 5);
    // A missing folder has no backups.
    EXPECT_EQ(GetHighestDbBackupNumber(Path(QStringLiteral("none")), m_sDbFile), 0);
}

TEST_F(DbBackupTest, BackupsCutShortGoWithTheirJournalAtTheNextStart)
{
    for (const char* s : {"Brelvapp_2.db_3.bak", "Brelvapp_2.db_4.bak.part", "Brelvapp_2.db_4.bak.part-journal",
                          "Other_2.db_5.bak.part"})
        Touch(QString::fromLatin1(s));
    // The finished backup and the other database's unfinished one have to stay. The journal must
    // go with its .part file, since SQLite would take it for the journal of the next file written
    // under that name.
    RemoveDbLeftovers(m_sDbFile, m_sBakDir);
    EXPECT_EQ(BakFiles(),
              QStringList({QStringLiteral("Brelvapp_2.db_3.bak"), QStringLiteral("Other_2.db_5.bak.part")}));
}

TEST_F(DbBackupTest, TheListHoldsTheNewestBackupsNewestFirst)
{
    // Sixty backups whose dates do not follow their names, so neither name nor folder order helps.
    std::vector<int> aNumbers(60);
    for (int i = 0; i < 60; ++i)
        aNumbers[static_cast<size_t>(i)] = i + 1;
    // A fixed seed keeps the order the same from run to run. From here on, aNumbers[i] is the
    // number in the name of the file with the i-th oldest date.
    std::shuffle(aNumbers.begin(), aNumbers.end(), std::mt19937(7));
    const QDateTime dtBase(QDate(2024, 1, 1), QTime(12, 0));
    for (int i = 0; i < 60; ++i)
        Touch(QStringLiteral("Brelvapp_2.db_%1.bak").arg(aNumbers[static_cast<size_t>(i)]), dtBase.addSecs(60 * i));
    // Has the newest date of all but no number in its name, so it would head the list if names
    // were not checked.
    Touch(QStringLiteral("Brelvapp_2.db_zz.bak"), dtBase.addDays(10));

    std::vector<TDbBackupInfo> aList;
    ListDbBackups(m_sBakDir, m_sDbFile, aList, 50);
    ASSERT_EQ(aList.size(), 50u);
    for (size_t i = 0; i < aList.size(); ++i) {
        SCOPED_TRACE(i);
        // The dates rise with the index, so entry 0 is index 59 and entry 49 is index 10; the ten
        // oldest files, 0 to 9, fall out of the list.
        const size_t nAge = 59 - i; // index into the order of dates
        EXPECT_EQ(aList[i].m_sFileName, QStringLiteral("Brelvapp_2.db_%1.bak").arg(aNumbers[nAge]));
        // The date counts in days, so the tolerance is one second. Neighbouring files are 60
        // seconds apart, so a wrong one cannot pass.
        EXPECT_NEAR(aList[i].m_dtFileDate, QDateTimeToDateTime(dtBase.addSecs(60 * static_cast<int>(nAge))),
                    1.0 / SecsPerDay);
    }

    std::vector<TDbBackupInfo> aLatest;
    // With a limit of 1 the newest file must still be found among all of them, not the first one
    // met in the folder.
    ListDbBackups(m_sBakDir, m_sDbFile, aLatest, 1);
    ASSERT_EQ(aLatest.size(), 1u);
    EXPECT_EQ(aLatest[0].m_sFileName, aList[0].m_sFileName);

    std::vector<TDbBackupInfo> aNone;
    ListDbBackups(Path(QStringLiteral("none")), m_sDbFile, aNone, 1);
    EXPECT_TRUE(aNone.empty());
}

TEST_F(DbBackupTest, RestoreStepsReplaceTheFileAndCanPutTheOldOneBack)
{
    AddFacs(m_sDbFile, {"current"});
    const QString sBackup = Path(QStringLiteral("other.bak"));
    AddFacs(MakeCurrentDb(QStringLiteral("other_2.db")), {"restored"});
    ASSERT_TRUE(QFile::copy(Path(QStringLiteral("other_2.db")), sBackup));

    // Has to come before ReplaceDbFile, which overwrites the one file the way back depends on.
    SaveDbTempCopy(m_sDbFile);
    EXPECT_EQ(Titles(DbTempCopyPath(m_sDbFile)), QStringLiteral("current"));
    ReplaceDbFile(m_sDbFile, sBackup);
    EXPECT_EQ(Titles(m_sDbFile), QStringLiteral("restored"));

    // The restored file did not load after all: the old one comes back and no copy is left.
    EXPECT_TRUE(PutBackDbTempCopy(m_sDbFile));
    EXPECT_EQ(Titles(m_sDbFile), QStringLiteral("current"));
    EXPECT_FALSE(QFileInfo::exists(DbTempCopyPath(m_sDbFile)));
    // With no saved copy there is nothing to put back, and the result says so instead of an
    // exception.
    EXPECT_FALSE(PutBackDbTempCopy(Path(QStringLiteral("never_2.db"))));

    // A source that cannot be read leaves the database file as it was.
    const QByteArray aHash = FileHash(m_sDbFile);
    EXPECT_THROW(ReplaceDbFile(m_sDbFile, Path(QStringLiteral("missing.bak"))), EOSError);
    EXPECT_EQ(FileHash(m_sDbFile), aHash);
}

TEST_F(DbBackupTest, ARestoredOldBackupIsUpgradedInPlaceAndABrokenOneIsUndone)
{
    AddFacs(m_sDbFile, {"current"});
    const QString sOldBackup = Path(QStringLiteral("old.bak"));
    ASSERT_EQ(RunSqlite(sOldBackup, QString(), TestDataPath(QStringLiteral("schema_v1.sql"))).nExitCode, 0);
    ASSERT_EQ(RunSqlite(sOldBackup, QString(), TestDataPath(QStringLiteral("data_v1.sql"))).nExitCode, 0);
    const QString sBroken = Path(QStringLiteral("broken.bak"));
    QFile f(sBroken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two 4096-byte blocks without the SQLite header, so the file is refused when it is opened.
    f.write(QByteArray(8192, '\x5A'));
    f.close();

    // A backup of the previous schema: restored, then opened and upgraded where it lies.
    SaveDbTempCopy(m_sDbFile);
    ReplaceDbFile(m_sDbFile, sOldBackup);
    {
        TDb db;
        db.SetFileName(m_sDbFile);
        db.Open();
        EXPECT_EQ(db.Version(), 1u);
        db.Prepare();
        db.Close();
    }
    EXPECT_EQ(Sqlite(m_sDbFile, QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
    EXPECT_EQ(Titles(m_sDbFile), QStringLiteral("Main site,Second"));

    // A file that is no database: opening fails, and the file before the restore comes back.
    SaveDbTempCopy(m_sDbFile);
    ReplaceDbFile(m_sDbFile, sBroken);
    TDb db;
    db.SetFileName(m_sDbFile);
    EXPECT_THROW(db.Open(), EDbError);
    // The second SaveDbTempCopy took the place of the first, so what comes back is the upgraded
    // database with "Main site" and "Second", not the one with "current".
    EXPECT_TRUE(PutBackDbTempCopy(m_sDbFile));
    // The same object must be usable again after its failed Open.
    db.Open();
    db.Prepare();
    db.Close();
    EXPECT_EQ(Titles(m_sDbFile), QStringLiteral("Main site,Second"));
    EXPECT_FALSE(QFileInfo::exists(DbTempCopyPath(m_sDbFile)));
}

// Leaves committed rows in the write-ahead log, as a program that was killed would.
void WriteAndDie(const QString& sFile, const char* sTitle)
{
    // SQLite connections must not be carried over a fork, so callers close theirs on this file
    // first; the child opens its own.
    const pid_t pid = fork();
    if (pid == 0) {
        TTestDb db;
        db.SetFileName(sFile);
        db.Open();
        db.Prepare();
        db.ExecSql(QStringLiteral("INSERT INTO fac (title, list_order) VALUES (:p0, 0)"), {QString::fromUtf8(sTitle)});
        // Skips destructors and exit handlers. A normal close of the last connection would fold
        // the log into the file and delete it, and a child that returned would go on running the
        // tests.
        _exit(0);
    }
    int nStatus = 0;
    // Waits until the child is gone, so its row is committed and its file locks are released
    // before the caller goes on.
    waitpid(pid, &nStatus, 0);
}

TEST_F(DbBackupTest, ACrashLeftLogIsKeptInTheCopyAndNeverReplayedOverARestoredFile)
{
    AddFacs(m_sDbFile, {"a"});
    WriteAndDie(m_sDbFile, "in the log");
    // Without a log on disk the rest of this test would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(m_sDbFile + QStringLiteral("-wal")));

    SaveDbTempCopy(m_sDbFile);
    // The copy holds the logged row (its log was folded into the file or copied along).
    EXPECT_EQ(Titles(DbTempCopyPath(m_sDbFile)), QStringLiteral("a,in the log"));

    const QString sBackup = MakeCurrentDb(QStringLiteral("b_2.db"));
    AddFacs(sBackup, {"backup"});
    // Leaves a new log that belongs to the old file. If it survived the replacement, SQLite could
    // apply its pages to the restored database and damage it or bring old rows back.
    WriteAndDie(m_sDbFile, "again in the log");
    ReplaceDbFile(m_sDbFile, sBackup);
    EXPECT_FALSE(QFileInfo::exists(m_sDbFile + QStringLiteral("-wal")));
    EXPECT_EQ(Sqlite(m_sDbFile, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Titles(m_sDbFile), QStringLiteral("backup"));

    EXPECT_TRUE(PutBackDbTempCopy(m_sDbFile));
    // The copy was saved before the second log was written, so "again in the log" is not part of
    // it.
    EXPECT_EQ(Titles(m_sDbFile), QStringLiteral("a,in the log"));
}

// Each "Create a new database" keeps the broken file it sets aside: an older set-aside file stays, and
// the next one takes the next number.
TEST_F(DbBackupTest, TheBrokenFileIsSetAsideBesideTheOlderOnes)
{
    AddFacs(m_sDbFile, {"broken"});
    const QString sOld = DbSetAsidePath(m_sDbFile);
    QFile f(sOld);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("older");
    f.close();
    // The first name carries no number, so with "Brelvapp_2.db.old" taken the next one is
    // "Brelvapp_2.db.2.old".
    EXPECT_EQ(SetDbFileAside(m_sDbFile), DbSetAsidePath(m_sDbFile, 2));
    EXPECT_FALSE(QFileInfo::exists(m_sDbFile));
    EXPECT_EQ(QFileInfo(sOld).fileName(), QStringLiteral("Brelvapp_2.db.old"));
    EXPECT_EQ(QFileInfo(DbSetAsidePath(m_sDbFile, 2)).fileName(), QStringLiteral("Brelvapp_2.db.2.old"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("older"));
    f.close();
    EXPECT_EQ(Titles(DbSetAsidePath(m_sDbFile, 2)), QStringLiteral("broken"));
    // A third file set aside keeps both.
    AddFacs(m_sDbFile, {"third"});
    // The database file was moved away above, so AddFacs made a new one that holds just "third".
    EXPECT_EQ(SetDbFileAside(m_sDbFile), DbSetAsidePath(m_sDbFile, 3));
    EXPECT_EQ(Titles(DbSetAsidePath(m_sDbFile, 2)), QStringLiteral("broken"));
    EXPECT_EQ(Titles(DbSetAsidePath(m_sDbFile, 3)), QStringLiteral("third"));
}

TEST(DbEarlierFile, NameIsTheTextBeforeTheLastSeparatorWithTheExtension)
{
    EXPECT_EQ(EarlierDbFileName(QStringLiteral("/data/Brelvapp_2.db")), QStringLiteral("/data/Brelvapp.db"));
    EXPECT_EQ(EarlierDbFileName(QStringLiteral("/data/my_app_2.db")), QStringLiteral("/data/my_app.db"));
    // A slash counts as a separator as well as an underscore, and the last of either wins. Here
    // that is the slash before "app", which leaves "/some_dir" plus ".db". A name with neither
    // gives an empty result.
    EXPECT_EQ(EarlierDbFileName(QStringLiteral("/some_dir/app.db")), QStringLiteral("/some_dir.db"));
    EXPECT_EQ(EarlierDbFileName(QStringLiteral("app.db")), QString());
}

TEST_F(DbBackupTest, AnEarlierFileIsCopiedButNeverOverAnExistingOne)
{
    const QString sEarlier = Path(QStringLiteral("Brelvapp.db"));
    // This is the name EarlierDbFileName derives from m_sDbFile, which is how the copy finds its
    // source.
    AddFacs(MakeCurrentDb(QStringLiteral("Brelvapp.db")), {"earlier"});
    // The target exists: nothing happens.
    const QByteArray aHash = FileHash(m_sDbFile);
    EXPECT_FALSE(CopyEarlierDbFile(m_sDbFile));
    EXPECT_EQ(FileHash(m_sDbFile), aHash);

    ASSERT_TRUE(QFile::remove(m_sDbFile));
    EXPECT_TRUE(CopyEarlierDbFile(m_sDbFile));
    EXPECT_EQ(Titles(m_sDbFile), QStringLiteral("earlier"));
    // The earlier file is copied, not moved, so it stays usable under its own name.
    EXPECT_EQ(Titles(sEarlier), QStringLiteral("earlier"));
    EXPECT_FALSE(QFileInfo::exists(m_sDbFile + QStringLiteral(".part")));
    // No earlier file: nothing to copy.
    EXPECT_FALSE(CopyEarlierDbFile(Path(QStringLiteral("Other_2.db"))));
    // A refused copy must not leave an empty target behind: it would count as an existing database
    // and block a later copy.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("Other_2.db"))));
}

} // namespace
