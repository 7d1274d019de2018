// The database and its backups hold converter and port authorisation keys: a database file the program
// creates, its write-ahead log and the backups it writes are readable and writable by their owner only;
// a database file that exists keeps the permissions it has. The files a restore writes (the restored
// database, the temporary copy of the one it replaces) and the copy of an earlier database file are the
// owner's only too, whatever the umask and the permissions of the file they copy.

#include "database/uDbBackup.h"
#include "storage/DbTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

class DbFileMode : public DbFileTest
{
protected:
    static int Mode(const QString& AFile)
    {
        struct stat st = {};
        if (::stat(QFile::encodeName(AFile).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 0777);
    }
};

TEST_F(DbFileMode, ANewDatabaseItsLogAndItsBackupsAreTheOwnersOnly)
{
    const mode_t nOldMask = ::umask(022);
    const QString sFile = Path(QStringLiteral("Brelvapp_2.db"));
    TTestDb db;
    db.SetFileName(sFile);
    db.Open();
    db.Prepare();
    db.ExecSql(QStringLiteral("INSERT INTO fac (title, list_order) VALUES ('one', 0)"));
    EXPECT_EQ(Mode(sFile), 0600);
    if (QFileInfo::exists(sFile + QStringLiteral("-wal"))) {
        EXPECT_EQ(Mode(sFile + QStringLiteral("-wal")), 0600);
    }
    const QString sBak = Path(QStringLiteral("Brelvapp_2.db_1.bak"));
    db.CreateBackup(sBak);
    EXPECT_EQ(Mode(sBak), 0600);
    db.Close();
    EXPECT_EQ(Sqlite(sBak, QStringLiteral("SELECT title FROM fac")), QStringLiteral("one"));

    // A file that exists is opened as it is.
    const QString sShared = Path(QStringLiteral("shared.db"));
    QFile f(sShared);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(sShared).constData(), 0640), 0);
    TDb other;
    other.SetFileName(sShared);
    other.Open();
    other.Prepare();
    other.Close();
    EXPECT_EQ(Mode(sShared), 0640);
    ::umask(nOldMask);
}

TEST_F(DbFileMode, TheFilesOfARestoreAndAnEarlierFilesCopyAreTheOwnersOnlyWhateverTheUmask)
{
    for (const mode_t nMask : {mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(nMask);
        const mode_t nOldMask = ::umask(nMask);
        const QString sDir = Path(QStringLiteral("mask%1").arg(nMask, 0, 8));
        ASSERT_TRUE(QDir().mkpath(sDir));
        const QString sFile = sDir + QStringLiteral("/Brelvapp_2.db");
        const QString sBak = sDir + QStringLiteral("/picked.bak");
        for (const QString& s : {sFile, sBak}) {
            TDb db;
            db.SetFileName(s);
            db.Open();
            db.Prepare();
            db.Close();
            // As a file made by another program, or copied in by hand, may be.
            ASSERT_EQ(::chmod(QFile::encodeName(s).constData(), 0666 & ~nMask), 0);
        }
        SaveDbTempCopy(sFile);
        EXPECT_EQ(Mode(DbTempCopyPath(sFile)), 0600);
        ReplaceDbFile(sFile, sBak);
        EXPECT_EQ(Mode(sFile), 0600);
        EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));

        const QString sLater = sDir + QStringLiteral("/Brelvapp_2_3.db");
        ASSERT_TRUE(CopyEarlierDbFile(sLater));
        EXPECT_EQ(Mode(sLater), 0600);
        ::umask(nOldMask);
    }
}

} // namespace
