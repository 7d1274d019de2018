// Upgrading a file of the previous schema, built by the sqlite3 program and checked with it afterwards.

#include "storage/DbTestUtil.h"

namespace {

// The inner query sorts the names so that two snapshots of the same schema give the same text.
// There is no filter on type, so a leftover index shows up as well as a leftover table.
const QString TablesQuery =
    QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema ORDER BY name)");

// Open() leaves an old file at its version, and Prepare() either upgrades it or throws. The tests
// therefore build a version-1 file with the sqlite3 program, run Open() and Prepare() on it and
// look at the outcome. Most checks go through Sqlite() after the connection is closed, so they
// rest on what is stored in the file and not on the state of the object that did the upgrade.
class DbUpgradeTest : public DbFileTest
{
protected:
    // A version-1 file made by the sqlite3 program from the old schema (optionally edited) and rows.
    QString MakeV1Db(const QString& sName, const QString& sSchemaFile = TestDataPath(QStringLiteral("schema_v1.sql")))
    {
        const QString sFile = Path(sName);
        // The schema goes in first and the rows in a second run, because the inserts need the
        // tables to exist.
        TSqliteResult r = RunSqlite(sFile, QString(), sSchemaFile);
        // EXPECT is used here because the ASSERT macros of GoogleTest return without a value and
        // can't be used in a function that returns a QString.
        EXPECT_EQ(r.nExitCode, 0) << r.sErr.toStdString();
        r = RunSqlite(sFile, QString(), TestDataPath(QStringLiteral("data_v1.sql")));
        EXPECT_EQ(r.nExitCode, 0) << r.sErr.toStdString();
        // The version has to come from the scripts themselves; without it the tests would not
        // start from the state they mean to upgrade.
        EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
        return sFile;
    }
};

TEST_F(DbUpgradeTest, AVersion1FileBecomesTheCurrentSchemaWithItsRowsAndIds)
{
    const QString sFile = MakeV1Db(QStringLiteral("old.db"));
    {
        TDb db;
        db.SetFileName(sFile);
        db.Open();
        // Opening alone must not upgrade. The test stops here if the version is not 1, since the
        // later checks would then say nothing about the upgrade.
        ASSERT_EQ(db.Version(), 1u);
        db.Prepare();
        EXPECT_EQ(db.Version(), 2u);
        // The connection is closed before the file is inspected from outside.
        db.Close();
    }

    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA foreign_key_check")), QString());
    // The same schema as a new file: every column, default and reference, and no temporary table left.
    EXPECT_EQ(Sqlite(sFile, ColumnsQuery), ReadTestData(QStringLiteral("schema_v2_columns.txt")));
    EXPECT_EQ(Sqlite(sFile, ForeignKeysQuery), ReadTestData(QStringLiteral("schema_v2_fkeys.txt")));
    // The sqlite_stat tables are left out because SQLite creates them itself when it gathers
    // statistics, so they are no part of the schema.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' "
                                           "AND name NOT LIKE 'sqlite_stat%'")),
              QStringLiteral("22"));
    // Names starting with "sqlite_" belong to indexes SQLite makes for constraints. Dropping a
    // table also drops its indexes, so the two named ones must exist at the end whatever was
    // rebuilt.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT group_concat(name, ' ') FROM sqlite_schema WHERE type = 'index' "
                                           "AND name NOT LIKE 'sqlite_%'")),
              QStringLiteral("trig_task_id act_task_id"));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT count(*) FROM keyfmt")), QStringLiteral("6"));

    // Rebuilt tables: same ids and values; old "connect" flags became restore_connect; new columns
    // hold their defaults.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT * FROM fac ORDER BY fac_id")),
              QStringLiteral("3|Main site|Head office|0|1|-2|3|-4|5|0\n4|Second||1|0|0|0|0|0|0"));
    // The sqlite3 output separates columns with "|" and prints NULL and an empty string alike, so
    // an empty place between two bars does not tell which one is stored. Where that matters, the
    // queries further down use quote().
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT * FROM cvt ORDER BY cvt_id")),
              QStringLiteral("7|2|1234|Gate converter|desc|99|513|1600000000|0|1|2|S/N: 1234|1|0|1|0|1|1|2\n"
                             "8|1|-1|||-1|0|0|0|-1|0||0|0|0|1|0|3|0"));
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT * FROM port ORDER BY port_id")),
              QStringLiteral("20|1|COM3|19200|1|0|1|0|1650000000|7|-1|PC-1|1\n"
                             "21|2|10.0.0.5:1000|57600|0|1|0|0|0|8|77||0"));
    // The columns are named so that each value can be matched to its place. For controller 30,
    // port_id 20, in_area_id 10 and out_area_id 11 must come through unchanged, or the row would
    // hang on other parents.
    EXPECT_EQ(
        Sqlite(sFile,
               QStringLiteral("SELECT ctr_id, model_code, sn, addr, title, description, fw_version, fw_build, fw_type, "
                              "bank_size, ctr_flags, pass_point, info_lines, ctr_mode, port_id, in_area_id, "
                              "out_area_id, always_present, restore_connect, auto_connect, connect_date, hidden, "
                              "auto_sync_clock, one_reader, invert_readers, quick_event, evmon_enable, evlog_enable "
                              "FROM ctr WHERE ctr_id = 30")),
        QStringLiteral("30|17|4321|-1|Door|main door|259|1500000000|0|2048|37|1|info|2|20|10|11|1|1|0|"
                       "1650000001|0|1|1|1|1|1|1"));
    // The rest of the same row. quote() shows a NULL reference as NULL and not as an empty place,
    // and hex() makes the blob printable: its three bytes appear as 01FF00, including the zero
    // byte, which could cut off plain text output.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral(
                                "SELECT evlog_individual, evlog_dir, evlog_min, evlog_split, "
                                "quote(evlog_keyfmt_id), evlog_Idx, evlog_showdate, fire_flags, fire_temp, fire_sync, "
                                "sec_flags, sec_time, sec_sync, apb_enable, apb_time, apb_sync, electro_flags, "
                                "electro_delay, electro_sync, maxcvd_config, maxcvd_sync, hex(cards_dump), cards_sync, "
                                "cards_updated, show_cells, quote(key_view_fmt_id), quote(key_edit_fmt_id), "
                                "keynum_flags, current_page FROM ctr WHERE ctr_id = 30")),
              QStringLiteral("1|/logs|100|2|NULL|55|1600000002|3|60|1|5|0|1|1|15|1|6|30|1|1;-2;3;4;5;6;7;8;|255|"
                             "01FF00|1|1|1|NULL|NULL|2|4"));
    // A row that relied on the defaults of the old table.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT title, maxcvd_config, evlog_split, evlog_Idx, keynum_flags, "
                                           "quote(cards_dump), restore_connect FROM ctr WHERE ctr_id = 31")),
              QStringLiteral("|0|1|-1|2|NULL|0"));

    // Tables that were not rebuilt keep their rows.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT (SELECT count(*) FROM area) || ',' || (SELECT count(*) FROM io) "
                                           "|| ',' || (SELECT count(*) FROM tz) || ',' || (SELECT count(*) FROM ar) "
                                           "|| ',' || (SELECT count(*) FROM ar_ctr) || ',' || (SELECT count(*) FROM "
                                           "dep) || ',' || (SELECT count(*) FROM post) || ',' || (SELECT count(*) "
                                           "FROM emp) || ',' || (SELECT count(*) FROM card) || ',' || (SELECT "
                                           "count(*) FROM task) || ',' || (SELECT count(*) FROM trig) || ',' || "
                                           "(SELECT count(*) FROM act)")),
              QStringLiteral("2,1,1,2,2,1,1,1,1,1,1,1"));
}

TEST_F(DbUpgradeTest, ReferencesOfKeptTablesNameTheRebuiltOnes)
{
    // A reference in SQLite names its parent table, so rebuilding the parent can leave a child
    // pointing at a name that is gone. Deleting parents tests this by effect: the children
    // disappear only if their references lead to the rebuilt table.
    const QString sFile = MakeV1Db(QStringLiteral("old.db"));
    TTestDb db;
    db.SetFileName(sFile);
    db.Open();
    db.Prepare();
    // Deleting a rebuilt converter reaches its port, controller, door, time zone and permissions.
    db.DeleteRecord(QStringLiteral("cvt"), 7);
    // Counts can't be negative, so a sum of 0 proves that each part is 0. Tables counted without a
    // condition must be emptied completely; ar_ctr and ctr are limited to controller 30, because
    // other controllers may remain.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT (SELECT count(*) FROM port WHERE port_id = 20) + "
                                       "(SELECT count(*) FROM ctr WHERE ctr_id = 30) + (SELECT count(*) FROM io) + "
                                       "(SELECT count(*) FROM tz) + (SELECT count(*) FROM ar_ctr WHERE ctr_id = 30)")),
              QStringLiteral("0"));
    // Deleting a rebuilt facility reaches everything that belongs to it.
    db.DeleteRecord(QStringLiteral("fac"), 3);
    // The data starts with two rows each in area and ar and one each in dep, post, emp and card,
    // eight in all. The sum falls to 0 only if the deletion reaches all six tables.
    EXPECT_EQ(db.Scalar(QStringLiteral("SELECT (SELECT count(*) FROM area) + (SELECT count(*) FROM ar) + "
                                       "(SELECT count(*) FROM dep) + (SELECT count(*) FROM post) + "
                                       "(SELECT count(*) FROM emp) + (SELECT count(*) FROM card)")),
              QStringLiteral("0"));
    db.Close();
    // Rows left behind by either deletion would appear here as references without a parent.
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA foreign_key_check")), QString());
}

TEST_F(DbUpgradeTest, AFailedUpgradeLeavesTheFileAtVersion1)
{
    // An old file that lacks a column the upgrade reads.
    QFile f(TestDataPath(QStringLiteral("schema_v1.sql")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray aSchema = f.readAll();
    // If the script no longer held this name, the replacement below would change nothing and the
    // upgrade would succeed, so the test stops early.
    ASSERT_TRUE(aSchema.contains("o2n_one_reader"));
    aSchema.replace("o2n_one_reader", "old_one_reader");
    const QString sSchema = Path(QStringLiteral("schema_bad.sql"));
    QFile fBad(sSchema);
    ASSERT_TRUE(fBad.open(QIODevice::WriteOnly));
    fBad.write(aSchema);
    // Closing flushes the text, so that the sqlite3 process reads the whole script.
    fBad.close();
    QFile fData(TestDataPath(QStringLiteral("data_v1.sql")));
    ASSERT_TRUE(fData.open(QIODevice::ReadOnly));
    const QString sFile = Path(QStringLiteral("bad.db"));
    TSqliteResult r = RunSqlite(sFile, QString(), sSchema);
    ASSERT_EQ(r.nExitCode, 0) << r.sErr.toStdString();
    const QString sData = Path(QStringLiteral("data_bad.sql"));
    QFile fDataBad(sData);
    ASSERT_TRUE(fDataBad.open(QIODevice::WriteOnly));
    // The rows must use the renamed column too, or their insert would fail before the upgrade is
    // even tried.
    fDataBad.write(fData.readAll().replace("o2n_one_reader", "old_one_reader"));
    fDataBad.close();
    r = RunSqlite(sFile, QString(), sData);
    ASSERT_EQ(r.nExitCode, 0) << r.sErr.toStdString();
    // The names, the converter rows and the hash are taken before db touches the file; they are
    // what the state after the failure is compared with.
    const QString sTables = Sqlite(sFile, TablesQuery);
    const QString sCvtRows = Sqlite(sFile, QStringLiteral("SELECT * FROM cvt"));
    const QByteArray aHash = FileHash(sFile);

    TDb db;
    db.SetFileName(sFile);
    db.Open();
    // The missing column must surface in Prepare(), after a successful Open(), as an EDbError.
    EXPECT_THROW(db.Prepare(), EDbError);
    // The object must report the old version as well, not the one it was trying to reach.
    EXPECT_EQ(db.Version(), 1u);
    db.Close();

    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    // Equal lists mean that no helper table of the broken attempt stayed behind and no old table
    // was lost.
    EXPECT_EQ(Sqlite(sFile, TablesQuery), sTables);
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("SELECT * FROM cvt")), sCvtRows);
    EXPECT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The strictest check: the file is the same byte for byte, so even changes that the queries
    // above can't show, such as rewritten pages, would be noticed.
    EXPECT_EQ(FileHash(sFile), aHash);
}

} // namespace
