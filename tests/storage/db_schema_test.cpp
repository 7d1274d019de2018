// Opening, creating, refusing and closing database files, looked at with the sqlite3 program.

#include "storage/DbTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {


using DbSchemaTest = DbFileTest;

// Open by itself leaves a new file at version 0; Prepare builds the schema and sets version 2. The
// checks after Close start a separate program on the file, so they see what was really written and
// not the state of the connection.
TEST_F(DbSchemaTest, AMissingFileIsCreatedWithTheWholeSchema)
{
    const QString sFile = Path(QStringLiteral("new_2.db"));
    TDb db;
    db.SetFileName(sFile);
    EXPECT_FALSE(db.Opened());
    db.Open();
    EXPECT_TRUE(db.Opened());
    EXPECT_EQ(db.Version(), 0u);
    db.Prepare();
    EXPECT_EQ(db.Version(), 2u);
    db.Close();
    EXPECT_FALSE(db.Opened());

    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA encoding")), QStringLiteral("UTF-8"));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The tables in their creation order, the indexes by which a task's triggers and actions are found,
    // and nothing else: no view or trigger.
    EXPECT_EQ(
        Sqlite(sFile,
               QStringLiteral(
                   "SELECT group_concat(name, ' ') FROM "
                   "(SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid)")),
        QStringLiteral("keyfmt rd fac area cvt port ctr io tz dep post emp card ar ar_ctr cvtgr cvt_cvtgr "
                       "ctrgr ctr_ctrgr task trig act"));
    // Everything that is not a table is listed with its type, so a view or trigger would appear
    // beside the two indexes. Names that start with sqlite_ belong to the engine and are left out.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT group_concat(type || ' ' || name || ' ' || tbl_name, ', ') FROM "
                                           "sqlite_schema WHERE type <> 'table' AND name NOT LIKE 'sqlite_%'")),
              QStringLiteral("index trig_task_id trig, index act_task_id act"));
    // The expected columns and foreign keys are text files among the test data. A change to the
    // schema has to go into those files as well.
    EXPECT_EQ(Sqlite(sFile, ColumnsQuery), ReadTestData(QStringLiteral("schema_v2_columns.txt")));
    EXPECT_EQ(Sqlite(sFile, ForeignKeysQuery), ReadTestData(QStringLiteral("schema_v2_fkeys.txt")));
    // The engine reports declared types in upper case; the one type written otherwise stays so in the text.
    EXPECT_TRUE(Sqlite(sFile, QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'trig'"))
                    .contains(QStringLiteral("list_order Integer NOT NULL")));
    // The built-in key formats, in the order of the sorted format list, with all their texts.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT group_concat(title, '|') FROM "
                                           "(SELECT title FROM keyfmt ORDER BY keyfmt_id)")),
              QStringLiteral("Dallas|Decimal|Decimal (R)|Em-Marine|Em-Marine + Facility|Phone"));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT f_pattern6, f_params6, f_pattern3, f_params3, p_pattern6, "
                                           "p_params6, p_pattern3, p_params3, valid_chars FROM keyfmt "
                                           "WHERE title = 'Em-Marine'")),
              QStringLiteral("%.3u,%.5u|b2 w01|%.3u,%.5u|b2 w01|(\\d{1,3})\\,(\\d{1,5})|(d[0] << 16) | d[1]|"
                             "(\\d{1,3})\\,(\\d{1,5})|(d[0] << 16) | d[1]|"));
    // Joining with || gives NULL as soon as one side is NULL, so the slash with nothing after it
    // also shows that p_pattern3 is stored as empty text and not as NULL.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT valid_chars || '/' || p_pattern3 FROM keyfmt "
                                           "WHERE title = 'Phone'")),
              QStringLiteral("+0123456789_/"));
    // The journal is kept on disk.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

TEST_F(DbSchemaTest, ACurrentFileOnlyGetsThePragmas)
{
    const QString sFile = MakeCurrentDb();
    // The statement texts are taken before the file is opened, to be compared after Close with
    // what Prepare left.
    const QString sSchema = Sqlite(sFile, QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_schema"));

    TTestDb db;
    db.SetFileName(sFile);
    db.Open();
    EXPECT_EQ(db.Version(), 2u);
    db.Prepare();
    // foreign_keys, synchronous and temp_store belong to a connection and not to the file. They
    // have to be asked on the connection that Prepare set up; the sqlite3 program would report its
    // own values.
    EXPECT_EQ(db.Scalar(QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
    EXPECT_EQ(db.Scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(db.Scalar(QStringLiteral("PRAGMA synchronous")), QStringLiteral("2")); // FULL
    EXPECT_EQ(db.Scalar(QStringLiteral("PRAGMA temp_store")), QStringLiteral("2"));
    db.Close();

    // Still six key formats: Prepare does not insert the built-in ones again into a file that has
    // its schema.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT count(*) FROM keyfmt")), QStringLiteral("6"));
    // The sqlite_stat tables hold the engine's own statistics; if they appear, that does not count
    // as a change of the schema.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_schema "
                                           "WHERE name NOT LIKE 'sqlite_stat%'")),
              sSchema);
}

// A file of the current version written before the task indexes existed gets them when it is prepared,
// in one transaction, its rows kept; the loader finds a task's rows through them.
TEST_F(DbSchemaTest, ACurrentFileWithoutTheTaskIndexesGetsThem)
{
    const QString sFile = MakeCurrentDb();
    // Dropping both indexes gives the file its earlier form while user_version stays 2, so the
    // version number cannot tell Prepare that something is missing. The rows show that the data
    // outlives the addition.
    Sqlite(sFile, QStringLiteral("DROP INDEX trig_task_id; DROP INDEX act_task_id; "
                                 "INSERT INTO task (task_id, title, description, error_text) VALUES (7, 't', '', ''); "
                                 "INSERT INTO trig (trig_type, list_order, params, task_id) VALUES (4, 0, '{}', 7); "
                                 "INSERT INTO act (act_type, list_order, params, task_id) VALUES (9, 0, '{}', 7)"));
    ASSERT_EQ(Sqlite(sFile, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'index' "
                                           "AND name NOT LIKE 'sqlite_%'")),
              QStringLiteral("0"));
    TDb db;
    db.SetFileName(sFile);
    db.Open();
    db.Prepare();
    db.Close();
    // The schema table lists objects as they were created, so the expected text also fixes the
    // order: the index of trig first, then that of act.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT group_concat(name || ' ' || tbl_name, ', ') FROM sqlite_schema "
                                           "WHERE type = 'index' AND name NOT LIKE 'sqlite_%'")),
              QStringLiteral("trig_task_id trig, act_task_id act"));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT (SELECT count(*) FROM trig WHERE task_id = 7) || ',' || "
                                           "(SELECT count(*) FROM act WHERE task_id = 7)")),
              QStringLiteral("1,1"));
    // The query plan names the index it uses, which shows that the lookup by task_id no longer
    // scans the table.
    EXPECT_TRUE(Sqlite(sFile, QStringLiteral("EXPLAIN QUERY PLAN SELECT trig_id FROM trig WHERE task_id = 7"))
                    .contains(QStringLiteral("trig_task_id")));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

TEST_F(DbSchemaTest, NewerVersionsAreRefusedAndTheFileIsLeftUntouched)
{
    // The header holds a signed 32-bit number: -1 is version 4294967295.
    for (const char* sVersion : {"3", "100", "-2147483648", "-1"}) {
        SCOPED_TRACE(sVersion);
        const QString sFile = Path(QStringLiteral("v%1.db").arg(QLatin1String(sVersion)));
        Sqlite(sFile, QStringLiteral("CREATE TABLE other (x); INSERT INTO other VALUES (1); PRAGMA user_version = %1")
                          .arg(QLatin1String(sVersion)));
        // The hash covers the file header too. Switching a database to the write-ahead log
        // rewrites bytes there, so Prepare has to refuse the version before it sets the journal
        // mode.
        const QByteArray aHash = FileHash(sFile);

        TDb db;
        db.SetFileName(sFile);
        db.Open();
        // The signed text is turned into the unsigned number that Version reports: -2147483648
        // becomes 2147483648 and -1 becomes 4294967295. Compared as signed numbers, both would
        // look older than version 2.
        EXPECT_EQ(db.Version(), static_cast<uint32_t>(QByteArray(sVersion).toLongLong()));
        // The exception is caught by hand because its message is checked as well as its type.
        try {
            db.Prepare();
            ADD_FAILURE() << "Prepare accepted version " << sVersion;
        } catch (const EDbError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Database format is not supported"));
        }
        EXPECT_TRUE(db.Opened()); // the caller closes it
        db.Close();
        EXPECT_EQ(FileHash(sFile), aHash);
        EXPECT_FALSE(QFileInfo::exists(sFile + QStringLiteral("-wal")));
    }
}

// Runs f as an unprivileged user when the tests run as root (root writes to read-only files), in a
// child process; returns f's result.
int RunUnprivileged(const std::function<int()>& f)
{
    if (geteuid() != 0)
        return f();
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to go first: once the user id is changed, the process no longer has the
        // right to change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(90);
        // _exit ends the child without running the exit handlers and stream flushes it inherited
        // from the test program. An exit status keeps 8 bits, so f should return 0 to 255 and stay
        // clear of 90 and 99.
        _exit(f());
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    // 99 stands for a child that did not end by itself, for instance one stopped by a signal.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 99;
}

TEST_F(DbSchemaTest, AReadOnlyFileIsRefused)
{
    const QString sFile = MakeCurrentDb();
    // Group and others may enter and list the folder but not write to it. Without the execute
    // right the unprivileged user could not reach the file at all, and the test would measure the
    // wrong failure.
    ASSERT_TRUE(QFile::setPermissions(m_oDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                         QFile::ExeGroup));
    ASSERT_TRUE(QFile::setPermissions(sFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray aHash = FileHash(sFile);

    // The function may run in a forked child, where a failed expectation would be lost to the
    // parent. It therefore reports through its return value, with a separate number for each
    // outcome.
    const int nResult = RunUnprivileged([&]() -> int {
        if (!QFileInfo(sFile).isReadable())
            return 91; // the temporary folder lies where an unprivileged user cannot reach
        TDb db;
        db.SetFileName(sFile);
        try {
            db.Open();
            return 1; // opened
        } catch (const EDbError& e) {
            if (e.Message() != QStringLiteral("The database is not writable."))
                return 2;
        }
        // A refused Open must also leave the object closed; 3 reports that it did not.
        return db.Opened() ? 3 : 0;
    });
    // 90 and 91 say that the surroundings did not allow the attempt, which tells nothing about the
    // database code, so the test is skipped and not failed.
    if (nResult == 90 || nResult == 91)
        GTEST_SKIP() << "no unprivileged user to open the file as (" << nResult << ")";
    EXPECT_EQ(nResult, 0) << "1: opened, 2: other message, 3: left open";
    EXPECT_EQ(FileHash(sFile), aHash);
}

TEST_F(DbSchemaTest, AFileThatIsNoDatabaseFailsAndStaysClosed)
{
    const QString sFile = Path(QStringLiteral("text.db"));
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content matters: SQLite takes a file of zero length for a new database, while 4096 bytes
    // without its header are refused.
    f.write(QByteArray(4096, 'x'));
    f.close();
    TDb db;
    db.SetFileName(sFile);
    // The failure has to come from Open itself, so Open must read from the file and not merely
    // create a connection object.
    EXPECT_THROW(db.Open(), EDbError);
    EXPECT_FALSE(db.Opened());
    EXPECT_THROW(db.Prepare(), EDbError);
}

TEST_F(DbSchemaTest, AnEmptyFileNameIsRefused)
{
    TDb db;
    // No file name was set. SQLite itself would answer an empty name with a private temporary
    // database, and whatever was written there would be gone after closing, so Open has to refuse
    // it.
    EXPECT_THROW(db.Open(), EDbError);
    EXPECT_FALSE(db.Opened());
}

// Close may be called in any state. The file name outlives it, which is why the later Open works
// without another SetFileName.
TEST_F(DbSchemaTest, CloseTwiceOrBeforeOpenDoesNothing)
{
    TDb db;
    db.Close();
    db.SetFileName(Path(QStringLiteral("c.db")));
    db.Open();
    db.Prepare();
    db.Close();
    db.Close();
    EXPECT_FALSE(db.Opened());
    // Open twice keeps the one connection.
    db.Open();
    db.Open();
    EXPECT_TRUE(db.Opened());
    db.Close();
}

TEST_F(DbSchemaTest, AFailedCreationLeavesVersionZero)
{
    // A table of that name already exists, so creating the schema fails half-way.
    const QString sFile = Path(QStringLiteral("clash.db"));
    // The creation order puts keyfmt, rd, fac, area, cvt and port before ctr, so several tables
    // have been created by the time the name clash stops Prepare.
    Sqlite(sFile, QStringLiteral("CREATE TABLE ctr (x)"));
    TDb db;
    db.SetFileName(sFile);
    db.Open();
    EXPECT_THROW(db.Prepare(), EDbError);
    EXPECT_EQ(db.Version(), 0u);
    db.Close();
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA user_version")), QStringLiteral("0"));
    // Just the table that was there before is left: the creation runs in one transaction, and its
    // failure takes back the tables already made. With user_version still 0 the file does not pass
    // for a finished database.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT group_concat(name) FROM sqlite_schema")), QStringLiteral("ctr"));
}

TEST_F(DbSchemaTest, ForeignKeysCarryDeletionsAlong)
{
    const QString sFile = MakeCurrentDb();
    TTestDb db;
    db.SetFileName(sFile);
    db.Open();
    db.Prepare();
    // The rows form a chain, cvt to port to ctr to io to tz, and ctr also refers to an area. They
    // are inserted from the parents down, as the foreign keys demand.
    db.ExecSql(QStringLiteral("INSERT INTO fac (fac_id, title, list_order) VALUES (1, 'F', 0)"));
    db.ExecSql(QStringLiteral("INSERT INTO area (area_id, title, fac_id) VALUES (5, 'A', 1)"));
    db.ExecSql(QStringLiteral("INSERT INTO cvt (cvt_id) VALUES (1)"));
    db.ExecSql(QStringLiteral("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (1, 1, 'COM1', 1)"));
    db.ExecSql(QStringLiteral("INSERT INTO ctr (ctr_id, model_code, sn, addr, bank_size, ctr_flags, pass_point, "
                              "port_id, in_area_id) VALUES (1, 1, 5, -1, 1024, 0, 0, 1, 5)"));
    db.ExecSql(QStringLiteral("INSERT INTO io (io_id, ctr_id) VALUES (1, 1)"));
    db.ExecSql(QStringLiteral("INSERT INTO tz (tz_id, io_id, idx) VALUES (1, 1, 0)"));
    // A reference to a missing row is refused.
    EXPECT_THROW(db.ExecSql(QStringLiteral("INSERT INTO io (ctr_id) VALUES (99)")), EDbError);

    // An area is an optional reference of ctr: deleting it sets in_area_id to NULL and keeps the
    // row. That row is needed for the next step.
    db.DeleteRecord(QStringLiteral("area"), 5);
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT ifnull(in_area_id, 'null') FROM ctr")), QStringLiteral("null"));
    db.DeleteRecord(QStringLiteral("cvt"), 1);
    // Deleting the one cvt row has to carry through four levels. Counts cannot be negative, so a
    // sum of 0 means that each of the four tables is empty.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT (SELECT count(*) FROM port) + (SELECT count(*) FROM ctr) + "
                                       "(SELECT count(*) FROM io) + (SELECT count(*) FROM tz)")),
              QStringLiteral("0"));
    db.Close();
}

TEST(DbFileName, IsBuiltFromTheExecutableNameAndTheSchemaNumber)
{
    // The number in the name is the schema version that Prepare writes, so a later schema gets a
    // file of its own beside this one.
    EXPECT_EQ(MakeDbFileName(QStringLiteral("Brelvapp")), QStringLiteral("Brelvapp_2.db"));
}

} // namespace
