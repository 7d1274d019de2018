// The write-through statements of controller rows, their doors and their time zones.

#include "storage/DbTestUtil.h"

#include "foundation/uKeyFormat.h"

#include <functional>

namespace {

// Drives the controller setters of TDb against a real file and reads the written columns back with
// plain SQL. SetUp creates the smallest row tree the tests need: a facility with two areas, a
// converter with two ports, controllers 10 and 11, and a door with a time zone under controller
// 10. The tests write to controller 10, while controller 11 starts out alike and shows when a
// statement reaches beyond its row. The text form of the occupancy limits is also checked on its
// own, with no database.
class DbCtrRowsTest : public DbFileTest
{
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        m_oDb.SetFileName(MakeCurrentDb());
        m_oDb.Open();
        m_oDb.Prepare();
        // Parents go in before the rows that refer to them: facility, areas, converter, ports,
        // controllers, door, time zone. The ids are fixed here and the tests use them as bare
        // numbers.
        Exec("INSERT INTO fac (fac_id, title, list_order) VALUES (1, 'F', 0)");
        Exec("INSERT INTO area (area_id, title, fac_id) VALUES (5, 'in', 1)");
        Exec("INSERT INTO area (area_id, title, fac_id) VALUES (6, 'out', 1)");
        Exec("INSERT INTO cvt (cvt_id) VALUES (1)");
        Exec("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (1, 1, 'COM1', 1)");
        Exec("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (2, 1, 'COM2', 1)");
        // Both controllers sit on port 1, so moving controller 10 to port 2 is a visible change.
        // The id doubles as the serial number.
        for (int nId : {10, 11})
            m_oDb.ExecSql(QStringLiteral("INSERT INTO ctr (ctr_id, model_code, sn, addr, bank_size, ctr_flags, "
                                         "pass_point, port_id) VALUES (:p0, 1, :p1, -1, 1024, 0, 0, 1)"),
                          {nId, nId});
        Exec("INSERT INTO io (io_id, ctr_id) VALUES (20, 10)");
        Exec("INSERT INTO tz (tz_id, io_id, idx) VALUES (30, 20, 0)");
    }
    void TearDown() override { m_oDb.Close(); }

    void Exec(const char* sSql) { m_oDb.ExecSql(QString::fromUtf8(sSql)); }
    // Columns of controller 10 as text, "|"-separated, NULL as "NULL".
    QString Ctr(const char* sColumns)
    {
        // Wraps every column in quote() before joining, because in SQL one NULL operand would turn
        // the whole || chain into NULL. "in_area_id, out_area_id" becomes quote(in_area_id) || '|'
        // || quote(out_area_id) and may give NULL|6. Text comes back in single quotes, which tells
        // '5' from 5. The list is split at commas, so an expression containing a comma cannot be
        // passed.
        QStringList aCols = QString::fromLatin1(sColumns).split(QLatin1Char(','));
        for (QString& s : aCols)
            s = QStringLiteral("quote(%1)").arg(s.trimmed());
        return m_oDb.Scalar(QStringLiteral("SELECT ") + aCols.join(QStringLiteral(" || '|' || ")) +
                            QStringLiteral(" FROM ctr WHERE ctr_id = 10"));
    }

    TTestDb m_oDb;
};

TEST_F(DbCtrRowsTest, SettersWriteTheirColumnsOfTheOneRow)
{
    // A case is a write, the columns to read afterwards and their expected text in the form Ctr
    // returns.
    struct TCase
    {
        const char* sName;
        std::function<void(TDb&)> fSet;
        const char* sColumns;
        const char* sExpected;
    };
    // The fields are stored as Unix seconds with no time zone shift: 07:08:09 is 25689 seconds
    // after 1714953600, the midnight that starts 2024-05-06 in UTC.
    const TDateTime dt = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); // 1714979289
    // The cases run in this order on the same row, so a later one sees what earlier ones left. In
    // the evlog_showdate cases one column carries both the switch and the date: 0 means not shown,
    // and a log shown without a date gets 946684800, the start of 2000 in UTC, which keeps it
    // distinct from 0.
    const TCase aCases[] = {
        {"properties",
         [](TDb& db) {
             // An area id of 0 means no area and is stored as NULL, here for the way out. The
             // single false among the four switches lands in evlog_enable, so a shifted argument
             // would show.
             db.SetCtrProperties(10, QStringLiteral("Door"), QStringLiteral("main"), 5, 0, true, true, false, true,
                                 TCtrFwType::ctrfwStandard);
         },
         "title, description, in_area_id, out_area_id, hidden, always_present, evlog_enable, quick_event, fw_type",
         "'Door'|'main'|5|NULL|1|1|0|1|1"},
        {"areas", [](TDb& db) { db.SetCtrAreas(10, 0, 6); }, "in_area_id, out_area_id", "NULL|6"},
        {"port", [](TDb& db) { db.SetCtrPort(10, 2); }, "port_id", "2"},
        {"mode", [](TDb& db) { db.SetCtrMode(10, TCtrMode::cmFree); }, "ctr_mode", "3"},
        {"firmware type", [](TDb& db) { db.SetCtrFwType(10, TCtrFwType::ctrfwStandard); }, "fw_type", "1"},
        {"connect date", [dt](TDb& db) { db.SetCtrConnectDate(10, dt); }, "connect_date", "1714979289"},
        {"flags",
         [](TDb& db) {
             // SetCtrReaderOptions writes two columns at once; its false and true must arrive as
             // one_reader 0 and invert_readers 1.
             db.SetCtrRestoreConnectFlag(10, true);
             db.SetCtrAutoConnectFlag(10, true);
             db.SetCtrAutoSyncClock(10, true);
             db.SetCtrQuickEventPolling(10, true);
             db.SetCtrEventMonitor(10, true);
             db.SetEventLog(10, true);
             db.SetCtrShowCells(10, true);
             db.SetCtrCardsUpdated(10, true);
             db.SetCtrReaderOptions(10, false, true);
         },
         "restore_connect, auto_connect, auto_sync_clock, quick_event, evmon_enable, evlog_enable, show_cells, "
         "cards_updated, one_reader, invert_readers",
         "1|1|1|1|1|1|1|1|0|1"},
        {"current page", [](TDb& db) { db.SetCtrCurrPageN(10, 8); }, "current_page", "8"},
        {"device info with lines",
         [dt](TDb& db) {
             // The lines are passed by pointer, and a non-null pointer replaces the stored text.
             // Flags 0 and 2 become bits 1 + 4 = 5, and 0x0304 reads back as 772.
             const QString sLines = QStringLiteral("S/N: 10");
             db.SetCtrDeviceInfo(10, 7, TCtrFlags({TCtrFlag(0), TCtrFlag(2)}), 0x0304, dt, TCtrFwType::ctrfwStandard,
                                 2048, TPassPointType(3), TCtrMode::cmNormal, &sLines);
         },
         "addr, ctr_flags, fw_version, fw_build, fw_type, bank_size, pass_point, ctr_mode, info_lines",
         "7|5|772|1714979289|1|2048|3|1|'S/N: 10'"},
        {"device info without lines",
         [](TDb& db) {
             // A null pointer leaves info_lines alone, so the text of the preceding case must
             // still be there; this case depends on running after it. An empty flag set and a zero
             // build date are both stored as 0.
             db.SetCtrDeviceInfo(10, -1, TCtrFlags(), 1, 0, TCtrFwType::ctrfwUnknown, 1024, TPassPointType(0),
                                 TCtrMode::cmInactive, nullptr);
         },
         "addr, ctr_flags, fw_build, info_lines", "-1|0|0|'S/N: 10'"},
        {"fire", [](TDb& db) { db.SetCtrFireParams(10, 3, 70, true); }, "fire_flags, fire_temp, fire_sync", "3|70|1"},
        {"security", [](TDb& db) { db.SetCtrSecurityParams(10, 4, 9, true); }, "sec_flags, sec_time, sec_sync",
         "4|9|1"},
        {"anti-passback", [](TDb& db) { db.SetCtrApbTime(10, true, 65535, false); }, "apb_enable, apb_time, apb_sync",
         "1|65535|0"},
        {"electro", [](TDb& db) { db.SetCtrEcParams(10, 6, 200, true); }, "electro_flags, electro_delay, electro_sync",
         "6|200|1"},
        {"occupancy limits",
         [](TDb& db) {
             // A set bit in the mask keeps its limit positive and a clear bit negates it. Bits 0,
             // 2 and 7 are set here, so limits 1, 3 and 65535 stay positive and the other five
             // turn negative. The last argument, 0x81, is stored as 129.
             db.SetCtrMaxCvds(10, 0b10000101, {1, 2, 3, 4, 5, 6, 7, 65535}, 0x81);
         },
         "maxcvd_config, maxcvd_sync", "'1;-2;3;-4;-5;-6;-7;65535;'|129"},
        {"event log",
         [](TDb& db) {
             // A null key format is stored as NULL, whereas the index -1 is stored as the number
             // itself.
             db.SetCtrEvLogParams(10, true, true, QStringLiteral("/logs"), 50, TEvLogSplitMode::elsByMonth, nullptr,
                                  -1);
         },
         "evlog_enable, evlog_individual, evlog_dir, evlog_min, evlog_split, evlog_keyfmt_id, evlog_Idx",
         "1|1|'/logs'|50|2|NULL|-1"},
        {"event log index", [](TDb& db) { db.SetCtrEvLogIdx(10, 1234); }, "evlog_Idx", "1234"},
        {"event log shown with a date", [dt](TDb& db) { db.SetCtrEvLogShow(10, true, dt); }, "evlog_showdate",
         "1714979289"},
        {"event log shown without a date", [](TDb& db) { db.SetCtrEvLogShow(10, true, 0); }, "evlog_showdate",
         "946684800"},
        {"event log not shown", [dt](TDb& db) { db.SetCtrEvLogShow(10, false, dt); }, "evlog_showdate", "0"},
        {"name and description",
         [](TDb& db) {
             db.SetCtrName(10, QStringLiteral("N"));
             db.SetCtrDescription(10, QStringLiteral("D"));
         },
         "title, description", "'N'|'D'"},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sName);
        c.fSet(m_oDb);
        EXPECT_EQ(Ctr(c.sColumns), QString::fromUtf8(c.sExpected));
    }
    // The other controller was never touched.
    EXPECT_EQ(m_oDb.Scalar(QStringLiteral("SELECT title || port_id || restore_connect || maxcvd_config FROM ctr "
                                          "WHERE ctr_id = 11")),
              QStringLiteral("100"));
}

TEST_F(DbCtrRowsTest, KeyFormatReferences)
{
    // Only the record id of the format is filled in, and that is enough for both setters. It is
    // taken from a row already in keyfmt, since SetUp inserts none.
    TKeyFormat oFmt;
    oFmt.m_nDbRecId = m_oDb.Scalar(QStringLiteral("SELECT max(keyfmt_id) FROM keyfmt")).toLongLong();
    m_oDb.SetCtrKeyViewFmt(10, &oFmt);
    m_oDb.SetCtrKeyEditFmt(10, &oFmt, TKeyNumFlags({TKeyNumFlag::knfKeybCode1, TKeyNumFlag::knfKeybCode2}));
    const QString sId = QString::number(oFmt.m_nDbRecId);
    EXPECT_EQ(Ctr("key_view_fmt_id, key_edit_fmt_id"), sId + QLatin1Char('|') + sId);
    // The column keeps the low three bits of the flag number, so the expected value is masked with
    // 7.
    EXPECT_EQ(Ctr("keynum_flags"),
              QString::number(TKeyNum::NumFlagsToUInt({TKeyNumFlag::knfKeybCode1, TKeyNumFlag::knfKeybCode2}) & 7));
    // Deleting the format clears the references.
    m_oDb.DeleteRecord(QStringLiteral("keyfmt"), oFmt.m_nDbRecId);
    EXPECT_EQ(Ctr("key_view_fmt_id, key_edit_fmt_id"), QStringLiteral("NULL|NULL"));
    // The reference is already NULL at this point; what this call still changes is the flags,
    // which an empty set writes as 0.
    m_oDb.SetCtrKeyEditFmt(10, nullptr, TKeyNumFlags());
    EXPECT_EQ(Ctr("key_edit_fmt_id, keynum_flags"), QStringLiteral("NULL|0"));
}

TEST_F(DbCtrRowsTest, RemovingControllers)
{
    m_oDb.RemoveCtr(10);
    // The door and its time zone went with the controller.
    EXPECT_EQ(m_oDb.Scalar(QStringLiteral("SELECT (SELECT count(*) FROM io) + (SELECT count(*) FROM tz)")),
              QStringLiteral("0"));
    // Controller 11 is still there for this call to remove.
    m_oDb.ClearCtrs();
    EXPECT_EQ(m_oDb.Scalar(QStringLiteral("SELECT count(*) FROM ctr")), QStringLiteral("0"));
}

TEST_F(DbCtrRowsTest, DoorsAndTimeZones)
{
    // The numbers all differ, so two swapped columns would show in the joined text.
    m_oDb.SetCtrLockTimes(20, true, 300, 20, 65535, 7);
    EXPECT_EQ(m_oDb.Scalar(QStringLiteral("SELECT big_time || '|' || open_time || '|' || let_time || '|' || "
                                          "max_time || '|' || lock_times_sync FROM io")),
              QStringLiteral("1|300|20|65535|7"));
    // This id is the time zone's own, 30, not that of door 20.
    m_oDb.SetCtrTzEnableFlag(30, false, true);
    EXPECT_EQ(m_oDb.Scalar(QStringLiteral("SELECT enable || '|' || sync FROM tz")), QStringLiteral("0|1"));
    // The time zone hangs on the door, so removing the door alone must empty both tables.
    m_oDb.RemoveCtrIO(20);
    EXPECT_EQ(m_oDb.Scalar(QStringLiteral("SELECT (SELECT count(*) FROM io) + (SELECT count(*) FROM tz)")),
              QStringLiteral("0"));
}

TEST(DbCtrValues, OccupancyLimitsText)
{
    // An empty list still gives eight entries, each closed by a semicolon. The mask is 0, yet a
    // zero limit gets no minus sign.
    EXPECT_EQ(TDb::MaxCvdsToStr(0, {}), QStringLiteral("0;0;0;0;0;0;0;0;"));
    EXPECT_EQ(TDb::MaxCvdsToStr(0xFF, {10, 0, 0, 0, 0, 0, 0, 1}), QStringLiteral("10;0;0;0;0;0;0;1;"));
    // 0xFE clears bit 0 alone, so the first limit turns into -10 while the last, under bit 7,
    // stays 1.
    EXPECT_EQ(TDb::MaxCvdsToStr(0xFE, {10, 0, 0, 0, 0, 0, 0, 1}), QStringLiteral("-10;0;0;0;0;0;0;1;"));
}

} // namespace
