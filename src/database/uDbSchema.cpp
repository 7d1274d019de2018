/*
 * Holds the current database schema as SQL text and brings an empty file, or one of the previous
 * version, to it. Creation runs the table definitions from top to bottom; the upgrade picks them
 * by tag, first for tables that are new, then for four that are rebuilt around their old rows.
 * Both paths go on to add the task indexes, insert the default key formats and write the version
 * inside one transaction, so a failure rolls all of that back together. A file that is already
 * current gets only its missing indexes, in a separate transaction.
 */
#include "database/uDb.h"

#include "database/uDbAccess.h"
#include "database/uDbIndexes.h"
#include "foundation/uDebugLog.h"
#include "foundation/uKeyFormat.h"

// Schema creation and upgrade.

#include <QStringList>
#include <iterator>
#include <utility>

namespace {

// Both members point to string literals, so nothing is owned or freed. A column changed in an
// entry reaches newly created files and tables rebuilt by the upgrade alike.
struct TTableDef
{
    // Must equal the table name inside sCreate: CreateTable finds the entry by it, and
    // UpgradeSchema puts the same text into its DROP and INSERT statements.
    const char* sTag;
    // One whole statement without IF NOT EXISTS, so running it while the table is present raises
    // the engine's error. The text is converted as Latin-1 and should stay plain ASCII.
    const char* sCreate;
};

// The tables of the current schema, in creation order.
const TTableDef TableDefs[] = {
    {"keyfmt", "CREATE TABLE keyfmt (\n"
               "    keyfmt_id INTEGER PRIMARY KEY,\n"
               "    title TEXT NOT NULL,\n"
               "    f_pattern6 TEXT NOT NULL,\n"
               "    f_params6 TEXT NOT NULL,\n"
               "    f_pattern3 TEXT NOT NULL,\n"
               "    f_params3 TEXT NOT NULL,\n"
               "    p_pattern6 TEXT NOT NULL,\n"
               "    p_params6 TEXT NOT NULL,\n"
               "    p_pattern3 TEXT NOT NULL,\n"
               "    p_params3 TEXT NOT NULL,\n"
               "    valid_chars TEXT NOT NULL DEFAULT ''\n"
               ")"},
    {"rd", "CREATE TABLE rd (\n"
           "    rd_id INTEGER PRIMARY KEY,\n"
           "    port_type INTEGER NOT NULL,\n"
           "    port_name TEXT NOT NULL,\n"
           "    model INTEGER NOT NULL,\n"
           "    sn INTEGER NOT NULL DEFAULT -1,\n"
           "    fw_version INTEGER NOT NULL DEFAULT 0,\n"
           "    fw_build INTEGER NOT NULL DEFAULT 0\n"
           ")"},
    {"fac", "CREATE TABLE fac (\n"
            "    fac_id INTEGER PRIMARY KEY,\n"
            "    title TEXT NOT NULL,\n"
            "    description TEXT NOT NULL DEFAULT '',\n"
            "    list_order INTEGER NOT NULL,\n"
            "    area_sort INTEGER NOT NULL DEFAULT 0,\n"
            "    dep_sort INTEGER NOT NULL DEFAULT 0,\n"
            "    emp_sort INTEGER NOT NULL DEFAULT 0,\n"
            "    card_sort INTEGER NOT NULL DEFAULT 0,\n"
            "    ar_sort INTEGER NOT NULL DEFAULT 0,\n"
            "    current_page INTEGER NOT NULL DEFAULT 0\n"
            ")"},
    {"area", "CREATE TABLE area (\n"
             "    area_id INTEGER PRIMARY KEY,\n"
             "    title TEXT NOT NULL,\n"
             "    description TEXT NOT NULL DEFAULT '',\n"
             "    collapsed INTEGER NOT NULL DEFAULT 0,\n"
             "    parent_area_id INTEGER REFERENCES area(area_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
             "    fac_id INTEGER NOT NULL REFERENCES fac(fac_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
             ")"},
    {"cvt", "CREATE TABLE cvt (\n"
            "    cvt_id INTEGER PRIMARY KEY,\n"
            "    model INTEGER NOT NULL DEFAULT 0,\n"
            "    sn INTEGER NOT NULL DEFAULT -1,\n"
            "    title TEXT NOT NULL DEFAULT '',\n"
            "    description TEXT NOT NULL DEFAULT '',\n"
            "    auth_key INTEGER NOT NULL DEFAULT -1,\n"
            "    fw_version INTEGER NOT NULL DEFAULT 0,\n"
            "    fw_build INTEGER NOT NULL DEFAULT 0,\n"
            "    fw_type INTEGER NOT NULL DEFAULT 0,\n"
            "    lock_state INTEGER NOT NULL DEFAULT -1,\n"
            "    cvt_mode INTEGER NOT NULL DEFAULT 0,\n"
            "    info_lines TEXT NOT NULL DEFAULT '',\n"
            "    restore_connect INTEGER NOT NULL DEFAULT 0,\n"
            "    auto_connect INTEGER NOT NULL DEFAULT 0,\n"
            "    collapsed INTEGER NOT NULL DEFAULT 0,\n"
            "    hidden INTEGER NOT NULL DEFAULT 0,\n"
            "    use_normal_mode INTEGER NOT NULL DEFAULT 0,\n"
            "    scan_devs INTEGER NOT NULL DEFAULT 3,\n"
            "    scan_method INTEGER NOT NULL DEFAULT 0\n"
            ")"},
    {"port", "CREATE TABLE port (\n"
             "    port_id INTEGER PRIMARY KEY,\n"
             "    port_type INTEGER NOT NULL,\n"
             "    port_name TEXT NOT NULL,\n"
             "    speed INTEGER NOT NULL DEFAULT 57600,\n"
             "    always_present INTEGER NOT NULL DEFAULT 0,\n"
             "    collapsed INTEGER NOT NULL DEFAULT 0,\n"
             "    restore_connect INTEGER NOT NULL DEFAULT 0,\n"
             "    auto_connect INTEGER NOT NULL DEFAULT 0,\n"
             "    connect_date INTEGER NOT NULL DEFAULT 0,\n"
             "    cvt_id INTEGER NOT NULL REFERENCES cvt(cvt_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
             "    auth_key INTEGER NOT NULL DEFAULT -1,\n"
             "    pc_name TEXT NOT NULL DEFAULT '',\n"
             "    is_default INTEGER NOT NULL DEFAULT 0\n"
             ")"},
    {"ctr", "CREATE TABLE ctr (\n"
            "    ctr_id INTEGER PRIMARY KEY,\n"
            "    model_code INTEGER NOT NULL,\n"
            "    sn INTEGER NOT NULL,\n"
            "    addr INTEGER NOT NULL,\n"
            "    title TEXT NOT NULL DEFAULT '',\n"
            "    description TEXT NOT NULL DEFAULT '',\n"
            "    fw_version INTEGER NOT NULL DEFAULT 0,\n"
            "    fw_build INTEGER NOT NULL DEFAULT 0,\n"
            "    fw_type INTEGER NOT NULL DEFAULT 0,\n"
            "    bank_size INTEGER NOT NULL,\n"
            "    ctr_flags INTEGER NOT NULL,\n"
            "    pass_point INTEGER NOT NULL,\n"
            "    info_lines TEXT NOT NULL DEFAULT '',\n"
            "    ctr_mode INTEGER NOT NULL DEFAULT 0,\n"
            "    port_id INTEGER NOT NULL REFERENCES port(port_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
            "    in_area_id INTEGER REFERENCES area(area_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    out_area_id INTEGER REFERENCES area(area_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    always_present INTEGER NOT NULL DEFAULT 0,\n"
            "    restore_connect INTEGER NOT NULL DEFAULT 0,\n"
            "    auto_connect INTEGER NOT NULL DEFAULT 0,\n"
            "    connect_date INTEGER NOT NULL DEFAULT 0,\n"
            "    hidden INTEGER NOT NULL DEFAULT 0,\n"
            "    auto_sync_clock INTEGER NOT NULL DEFAULT 0,\n"
            "    one_reader INTEGER NOT NULL DEFAULT 0,\n"
            "    invert_readers INTEGER NOT NULL DEFAULT 0,\n"
            "    quick_event INTEGER NOT NULL DEFAULT 0,\n"
            "    evmon_enable INTEGER NOT NULL DEFAULT 0,\n"
            "    evlog_enable INTEGER NOT NULL DEFAULT 0,\n"
            "    evlog_individual INTEGER NOT NULL DEFAULT 0,\n"
            "    evlog_dir TEXT NOT NULL DEFAULT '',\n"
            "    evlog_min INTEGER NOT NULL DEFAULT 0,\n"
            "    evlog_split INTEGER NOT NULL DEFAULT 1,\n"
            "    evlog_keyfmt_id INTEGER REFERENCES keyfmt(keyfmt_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    evlog_Idx INTEGER NOT NULL DEFAULT -1,\n"
            "    evlog_showdate INTEGER NOT NULL DEFAULT 0,\n"
            "    fire_flags INTEGER NOT NULL DEFAULT 0,\n"
            "    fire_temp INTEGER NOT NULL DEFAULT 0,\n"
            "    fire_sync INTEGER NOT NULL DEFAULT 0,\n"
            "    sec_flags INTEGER NOT NULL DEFAULT 0,\n"
            "    sec_time INTEGER NOT NULL DEFAULT 0,\n"
            "    sec_sync INTEGER NOT NULL DEFAULT 0,\n"
            "    apb_enable INTEGER NOT NULL DEFAULT 0,\n"
            "    apb_time INTEGER NOT NULL DEFAULT 0,\n"
            "    apb_sync INTEGER NOT NULL DEFAULT 0,\n"
            "    electro_flags INTEGER NOT NULL DEFAULT 0,\n"
            "    electro_delay INTEGER NOT NULL DEFAULT 0,\n"
            "    electro_sync INTEGER NOT NULL DEFAULT 0,\n"
            "    maxcvd_config TEXT NOT NULL DEFAULT 0,\n"
            "    maxcvd_sync INTEGER NOT NULL DEFAULT 0,\n"
            "    cards_dump BLOB,\n"
            "    cards_sync INTEGER NOT NULL DEFAULT 0,\n"
            "    cards_updated INTEGER NOT NULL DEFAULT 0,\n"
            "    show_cells INTEGER NOT NULL DEFAULT 0,\n"
            "    key_view_fmt_id INTEGER REFERENCES keyfmt(keyfmt_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    key_edit_fmt_id INTEGER REFERENCES keyfmt(keyfmt_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    keynum_flags INTEGER NOT NULL DEFAULT 2,\n"
            "    current_page INTEGER NOT NULL DEFAULT 0\n"
            ")"},
    {"io", "CREATE TABLE io (\n"
           "    io_id INTEGER PRIMARY KEY,\n"
           "    ctr_id INTEGER NOT NULL REFERENCES ctr(ctr_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
           "    idx INTEGER NOT NULL DEFAULT 0,\n"
           "    big_time INTEGER NOT NULL DEFAULT 0,\n"
           "    open_time INTEGER NOT NULL DEFAULT 0,\n"
           "    let_time INTEGER NOT NULL DEFAULT 0,\n"
           "    max_time INTEGER NOT NULL DEFAULT 0,\n"
           "    lock_times_sync INTEGER NOT NULL DEFAULT 0\n"
           ")"},
    {"tz", "CREATE TABLE tz (\n"
           "    tz_id INTEGER PRIMARY KEY,\n"
           "    io_id INTEGER NOT NULL REFERENCES io(io_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
           "    enable INTEGER NOT NULL DEFAULT 1,\n"
           "    idx INTEGER NOT NULL,\n"
           "    dows INTEGER NOT NULL DEFAULT 127,\n"
           "    begin_hour INTEGER NOT NULL DEFAULT 0,\n"
           "    begin_minute INTEGER NOT NULL DEFAULT 0,\n"
           "    end_hour INTEGER NOT NULL DEFAULT 23,\n"
           "    end_minute INTEGER NOT NULL DEFAULT 59,\n"
           "    ctr_mode INTEGER NOT NULL DEFAULT 0,\n"
           "    sync INTEGER NOT NULL DEFAULT 0,\n"
           "    description TEXT NOT NULL DEFAULT ''\n"
           ")"},
    {"dep", "CREATE TABLE dep (\n"
            "    dep_id INTEGER PRIMARY KEY,\n"
            "    title TEXT NOT NULL,\n"
            "    description TEXT NOT NULL DEFAULT '',\n"
            "    collapsed INTEGER NOT NULL DEFAULT 0,\n"
            "    parent_dep_id INTEGER REFERENCES dep(dep_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
            "    ar_id INTEGER REFERENCES ar(ar_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    fac_id INTEGER NOT NULL REFERENCES fac(fac_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
            ")"},
    {"post", "CREATE TABLE post (\n"
             "    post_id INTEGER PRIMARY KEY,\n"
             "    title TEXT NOT NULL,\n"
             "    fac_id INTEGER NOT NULL REFERENCES fac(fac_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
             ")"},
    {"emp", "CREATE TABLE emp (\n"
            "    emp_id INTEGER PRIMARY KEY,\n"
            "    first_name TEXT NOT NULL,\n"
            "    last_name TEXT NOT NULL,\n"
            "    second_name TEXT NOT NULL,\n"
            "    birth_date INTEGER NOT NULL DEFAULT 0,\n"
            "    post_id INTEGER REFERENCES post(post_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    phone_number TEXT NOT NULL DEFAULT '',\n"
            "    email TEXT NOT NULL DEFAULT '',\n"
            "    photo TEXT NOT NULL DEFAULT '',\n"
            "    description TEXT NOT NULL DEFAULT '',\n"
            "    dep_id INTEGER REFERENCES dep(dep_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    ar_individual INTEGER NOT NULL DEFAULT 0,\n"
            "    ar_id INTEGER REFERENCES ar(ar_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
            "    fac_id INTEGER NOT NULL REFERENCES fac(fac_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
            ")"},
    {"card", "CREATE TABLE card (\n"
             "    card_id INTEGER PRIMARY KEY,\n"
             "    card_number INTEGER NOT NULL,\n"
             "    func INTEGER NOT NULL DEFAULT 0,\n"
             "    card_type INTEGER NOT NULL DEFAULT 0,\n"
             "    created INTEGER NOT NULL DEFAULT 0,\n"
             "    description TEXT NOT NULL DEFAULT '',\n"
             "    emp_Id INTEGER REFERENCES emp(emp_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
             "    ar_individual INTEGER NOT NULL DEFAULT 0,\n"
             "    ar_id INTEGER REFERENCES ar(ar_id) ON DELETE SET NULL ON UPDATE CASCADE,\n"
             "    fac_id INTEGER NOT NULL REFERENCES fac(fac_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
             ")"},
    {"ar", "CREATE TABLE ar (\n"
           "    ar_id INTEGER PRIMARY KEY,\n"
           "    title TEXT NOT NULL,\n"
           "    description TEXT NOT NULL DEFAULT '',\n"
           "    collapsed INTEGER NOT NULL DEFAULT 0,\n"
           "    parent_ar_id INTEGER REFERENCES ar(ar_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
           "    fac_id INTEGER NOT NULL REFERENCES fac(fac_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
           ")"},
    {"ar_ctr", "CREATE TABLE ar_ctr (\n"
               "    ar_id INTEGER REFERENCES ar(ar_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
               "    ctr_id INTEGER NOT NULL REFERENCES ctr(ctr_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
               "    in_tzs INTEGER NOT NULL DEFAULT 0,\n"
               "    out_tzs INTEGER NOT NULL DEFAULT 0\n"
               ")"},
    {"cvtgr", "CREATE TABLE cvtgr (\n"
              "    cvtgr_id INTEGER PRIMARY KEY,\n"
              "    title TEXT NOT NULL,\n"
              "    description TEXT NOT NULL DEFAULT '',\n"
              "    collapsed INTEGER NOT NULL DEFAULT 0,\n"
              "    parent_cvtgr_id INTEGER REFERENCES cvtgr(cvtgr_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
              ")"},
    {"cvt_cvtgr", "CREATE TABLE cvt_cvtgr (\n"
                  "    cvt_id INTEGER NOT NULL REFERENCES cvt(cvt_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
                  "    cvtgr_id INTEGER NOT NULL REFERENCES cvtgr(cvtgr_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
                  ")"},
    {"ctrgr", "CREATE TABLE ctrgr (\n"
              "    ctrgr_id INTEGER PRIMARY KEY,\n"
              "    title TEXT NOT NULL,\n"
              "    description TEXT NOT NULL DEFAULT '',\n"
              "    collapsed INTEGER NOT NULL DEFAULT 0,\n"
              "    parent_ctrgr_id INTEGER REFERENCES ctrgr(ctrgr_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
              ")"},
    {"ctr_ctrgr", "CREATE TABLE ctr_ctrgr (\n"
                  "    ctr_id INTEGER NOT NULL REFERENCES ctr(ctr_id) ON DELETE CASCADE ON UPDATE CASCADE,\n"
                  "    ctrgr_id INTEGER NOT NULL REFERENCES ctrgr(ctrgr_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
                  ")"},
    {"task", "CREATE TABLE task (\n"
             "    task_id INTEGER PRIMARY KEY,\n"
             "    enable INTEGER NOT NULL DEFAULT 1,\n"
             "    title TEXT NOT NULL,\n"
             "    description TEXT NOT NULL,\n"
             "    swa INTEGER NOT NULL DEFAULT 0,\n"
             "    run_once INTEGER NOT NULL DEFAULT 0,\n"
             "    last_time INTEGER NOT NULL DEFAULT 0,\n"
             "    last_status INTEGER NOT NULL DEFAULT 0,\n"
             "    error_text TEXT NOT NULL\n"
             ")"},
    {"trig", "CREATE TABLE trig (\n"
             "    trig_id INTEGER PRIMARY KEY,\n"
             "    trig_type INTEGER NOT NULL,\n"
             "    list_order Integer NOT NULL,\n"
             "    params TEXT NOT NULL,\n"
             "    task_id INTEGER NOT NULL REFERENCES task(task_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
             ")"},
    {"act", "CREATE TABLE act (\n"
            "    act_id INTEGER PRIMARY KEY,\n"
            "    act_type INTEGER NOT NULL,\n"
            "    list_order INTEGER NOT NULL,\n"
            "    params TEXT NOT NULL,\n"
            "    task_id INTEGER NOT NULL REFERENCES task(task_id) ON DELETE CASCADE ON UPDATE CASCADE\n"
            ")"},
};

// The indexes beyond the tables' keys: a task's triggers and actions are found by its id, when the
// tasks are loaded and when a task's rows go with it. Files of the current version written before
// they existed get them when they are prepared; readers of the version do not depend on them.
const char* const IndexDefs[] = {
    "CREATE INDEX IF NOT EXISTS trig_task_id ON trig(task_id)",
    "CREATE INDEX IF NOT EXISTS act_task_id ON act(task_id)",
};

} // namespace

// Needs the trig and act tables to exist already. An index that is present under its name is left
// alone, so a repeated call changes nothing.
void AddTaskIndexes(TDb& ADb)
{
    for (const char* sCreate : IndexDefs)
        TDbPlumbing::Exec(ADb, QString::fromLatin1(sCreate));
}

// Counts the expected indexes first, so that a file that has them is not written to. The count
// runs outside the try block: an error there reaches the caller, while a failure to create the
// indexes does not.
void AddMissingTaskIndexes(TDb& ADb)
{
    // The names repeat those in IndexDefs. A new index has to be added in both places, or the
    // count below can no longer match the size of the array.
    TDbQuery& q = TDbPlumbing::Open(ADb, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'index' "
                                                         "AND name IN ('trig_task_id', 'act_task_id')"));
    // With both indexes present the count is 2, the size of IndexDefs, and nothing is left to do.
    // With only one present it is 1, so both statements run and IF NOT EXISTS skips the one
    // already there.
    const bool fAll = !q.Eof() && q.AsInt64(0) == int64_t(std::size(IndexDefs));
    // The reading statement is closed on both paths, and before the transaction below begins, so
    // that it is not still open while the schema changes.
    q.Close();
    if (fAll)
        return;
    // Without them the file is read as well, only slower: a file that cannot take them (a full disk)
    // is still opened.
    try {
        // Declared inside the try block, so when a statement throws, the transaction object is
        // released during unwinding, before the handler logs anything.
        TDbTransactionPtr pTrans = ADb.BeginTransaction();
        AddTaskIndexes(ADb);
        ADb.EndTransaction(pTrans, true);
    } catch (const std::exception& e) {
        // The handler ends without rethrowing, which makes the failure invisible to the caller
        // except through the log. The message is built only if warnings are enabled.
        if (DebugLog().IsLoggable(TLogLevel::llWarning, TLogComponent::lcUndef))
            DebugLog().AddMsg(
                TLogMsgType::lmWarning, QStringLiteral("Db"),
                QStringLiteral("Indexes not added to %1: %2").arg(ADb.GetFileName(), QString::fromUtf8(e.what())));
    }
}

// Looks the tag up by a linear, case-sensitive comparison and runs the first match. It opens no
// transaction of its own; UpgradeSchema calls it inside the one it has begun, so a failed
// statement undoes the earlier ones too.
void TDb::CreateTable(const QString& sTag)
{
    for (const TTableDef& t : TableDefs)
        if (sTag == QLatin1String(t.sTag)) {
            ExecSql(QString::fromLatin1(t.sCreate));
            return;
        }
    // Reached only when no entry matched. Throwing here keeps a mistyped tag in the upgrade from
    // passing silently and leaving a table out.
    throw EDbError(QStringLiteral("Unknown table \"%1\"").arg(sTag));
}

// Expects a file without these tables, since the first one that already exists makes its statement
// fail. On failure the exception goes on to the caller after the rollback.
void TDb::CreateSchema()
{
    // Only takes effect while the file holds no table yet.
    ExecSql(QStringLiteral("PRAGMA encoding = \"UTF-8\""));
    // Declared before the try block so that the handler can still reach it and roll back
    // explicitly.
    TDbTransactionPtr pTrans = BeginTransaction();
    try {
        // The order need not follow the references: SQLite accepts a REFERENCES clause to a table
        // that does not exist yet. For example, dep refers to ar, which is created several entries
        // later.
        for (const TTableDef& t : TableDefs)
            ExecSql(QString::fromLatin1(t.sCreate));
        // Comes after the loop because CREATE INDEX needs its table; the key formats below
        // likewise need keyfmt.
        AddTaskIndexes(*this);
        AddDefaultKeyFormats();
        // Written last, within the same transaction, so the version is recorded only after every
        // table, index and default row has gone in without an error.
        WriteVersion(DbSchemaVersion);
        EndTransaction(pTrans, true);
    } catch (...) {
        // A rollback restores the file but not this member, so it is put back by hand in case the
        // failure came after the version was written.
        m_nVersion = 0;
        pTrans.reset(); // rolls the level back
        throw;
    }
}

namespace {

// A table of the previous version rebuilt with the current definition: the columns of the new table
// and, at the same places, the old columns their values come from.
struct TRebuild
{
    // Names both the old table to be replaced and the entry of TableDefs that replaces it.
    const char* sTag;
    // An ordinary table in the same file, not a TEMP one, so the upgrade has to drop it itself.
    // The name must not clash with any table of the old file.
    const char* sTempTable;
    // Each pair is new column, then old column. The list does not own its pairs: it refers to an
    // array that lives as long as the static Rebuilds, and a copied TRebuild refers to that same
    // array.
    std::initializer_list<std::pair<const char*, const char*>> aColumns;
};

// A new column that is not listed gets its default, or NULL: fac.current_page starts at 0 and
// ctr.evlog_keyfmt_id at NULL. A column that is NOT NULL without a default must therefore be
// listed, as ctr.bank_size is. Most pairs repeat one name; the others carry a rename, such as
// connect to restore_connect or secure_flags to sec_flags.
const TRebuild Rebuilds[] = {
    {"fac",
     "temp_table2",
     {{"fac_id", "fac_id"},
      {"title", "title"},
      {"description", "description"},
      {"list_order", "list_order"},
      {"area_sort", "area_sort"},
      {"dep_sort", "dep_sort"},
      {"emp_sort", "emp_sort"},
      {"card_sort", "card_sort"},
      {"ar_sort", "ar_sort"}}},
    {"cvt",
     "temp_table3",
     {{"cvt_id", "cvt_id"},
      {"model", "model"},
      {"sn", "sn"},
      {"title", "title"},
      {"description", "description"},
      {"auth_key", "auth_key"},
      {"fw_version", "fw_version"},
      {"fw_build", "fw_build"},
      {"lock_state", "lock_state"},
      {"cvt_mode", "cvt_mode"},
      {"info_lines", "info_lines"},
      {"restore_connect", "connect"},
      {"collapsed", "collapsed"},
      {"hidden", "hidden"},
      {"use_normal_mode", "use_normal_mode"},
      {"scan_devs", "scan_devs"},
      {"scan_method", "scan_method"}}},
    {"port",
     "temp_table4",
     {{"port_id", "port_id"},
      {"port_type", "port_type"},
      {"port_name", "port_name"},
      {"speed", "speed"},
      {"always_present", "always_present"},
      {"collapsed", "collapsed"},
      {"restore_connect", "connect"},
      {"connect_date", "connect_date"},
      {"cvt_id", "cvt_id"},
      {"auth_key", "auth_key"},
      {"pc_name", "pc_name"},
      {"is_default", "is_default"}}},
    {"ctr",
     "temp_table5",
     {{"ctr_id", "ctr_id"},
      {"model_code", "model_code"},
      {"sn", "sn"},
      {"addr", "addr"},
      {"title", "title"},
      {"description", "description"},
      {"fw_version", "fw_version"},
      {"fw_build", "fw_build"},
      {"bank_size", "bank_size"},
      {"ctr_flags", "ctr_flags"},
      {"pass_point", "pass_point"},
      {"info_lines", "info_lines"},
      {"ctr_mode", "ctr_mode"},
      {"port_id", "port_id"},
      {"in_area_id", "in_area_id"},
      {"out_area_id", "out_area_id"},
      {"always_present", "always_present"},
      {"restore_connect", "connect"},
      {"connect_date", "connect_date"},
      {"hidden", "hidden"},
      {"auto_sync_clock", "auto_sync_clock"},
      {"one_reader", "o2n_one_reader"},
      {"invert_readers", "invert_readers"},
      {"quick_event", "quick_event"},
      {"evmon_enable", "evmon_enable"},
      {"evlog_enable", "evlog_enable"},
      {"evlog_individual", "evlog_individual"},
      {"evlog_dir", "evlog_dir"},
      {"evlog_min", "evlog_min"},
      {"evlog_split", "evlog_split"},
      {"evlog_Idx", "evlog_Idx"},
      {"evlog_showdate", "evlog_showdate"},
      {"fire_flags", "fire_flags"},
      {"fire_temp", "fire_temp"},
      {"fire_sync", "fire_sync"},
      {"sec_flags", "secure_flags"},
      {"sec_sync", "secure_sync"},
      {"apb_enable", "apb_enable"},
      {"apb_time", "apb_time"},
      {"apb_sync", "apb_sync"},
      {"electro_flags", "electro_flags"},
      {"electro_delay", "electro_delay"},
      {"electro_sync", "electro_sync"},
      {"maxcvd_config", "maxcvd_config"},
      {"maxcvd_sync", "maxcvd_sync"},
      {"cards_dump", "cards_dump"},
      {"cards_sync", "cards_sync"},
      {"cards_updated", "cards_updated"},
      {"show_cells", "show_cells"},
      {"current_page", "current_page"}}},
};

} // namespace

// Works on a file of the previous version. Tables that are neither created nor rebuilt here, such
// as area or emp, keep their rows and their definitions. Those rows still find their parents
// afterwards, because the rebuilt tables keep their old ids.
void TDb::UpgradeSchema()
{
    // Foreign keys must be off while the old tables are dropped, or the drops would delete and detach
    // the rows that refer to them; the pragma has no effect inside a transaction, so it comes first.
    ExecSql(QStringLiteral("PRAGMA foreign_keys = 0;"));
    TDbTransactionPtr pTrans = BeginTransaction();
    try {
        // These must be absent from the old file, as CreateTable does not tolerate an existing
        // table. They include keyfmt, which the new ctr definition refers to and which
        // AddDefaultKeyFormats fills further down.
        for (const char* sTag : {"keyfmt", "rd", "cvtgr", "cvt_cvtgr", "ctrgr", "ctr_ctrgr"})
            CreateTable(QString::fromLatin1(sTag));
        // Each round takes one table through copy, drop, create, refill and clean-up. The order of
        // the steps matters: the old table must be gone before CreateTable can use its name, and
        // its rows must be copied before it goes.
        for (const TRebuild& r : Rebuilds) {
            const QString sTag = QString::fromLatin1(r.sTag);
            const QString sTemp = QString::fromLatin1(r.sTempTable);
            QStringList aNew, aOld;
            // Both lists grow in step, so position n in one always belongs to position n in the
            // other; the INSERT below relies on that.
            for (const auto& [sNewCol, sOldCol] : r.aColumns) {
                aNew << QString::fromLatin1(sNewCol);
                aOld << QString::fromLatin1(sOldCol);
            }
            // Copies the rows and column names but no keys, defaults or references. That is enough
            // here, as the copy is read once and then dropped.
            ExecSql(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2;").arg(sTemp, sTag));
            // SQLite drops the table's own indexes along with it, so an index on a rebuilt table
            // would have to be created again after this loop.
            ExecSql(QStringLiteral("DROP TABLE %1;").arg(sTag));
            CreateTable(sTag);
            // For port this reads INSERT INTO port (port_id, ..., restore_connect, ...) SELECT
            // port_id, ..., connect, ... FROM temp_table4. Columns are matched by position, not by
            // name. A NULL in an old column whose new one is NOT NULL raises an error, since the
            // default does not replace a NULL given explicitly, and the whole upgrade is rolled
            // back.
            ExecSql(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4;")
                        .arg(sTag, aNew.join(QStringLiteral(", ")), aOld.join(QStringLiteral(", ")), sTemp));
            ExecSql(QStringLiteral("DROP TABLE %1;").arg(sTemp));
        }
        // The trig and act tables are not among those rebuilt, so the indexes go onto the tables
        // of the old file, with their rows already in place.
        AddTaskIndexes(*this);
        AddDefaultKeyFormats();
        WriteVersion(DbSchemaVersion);
        EndTransaction(pTrans, true);
    } catch (...) {
        // Back to the previous version, which the file holds again after the rollback;
        // CreateSchema sets 0 at this point because its file had no schema before.
        m_nVersion = 1;
        pTrans.reset(); // rolls the level back
        throw;
    }
}

// Inserts without looking for existing rows, so a second call would store every format twice. Both
// callers run it once, just after keyfmt was created and inside their own transaction.
void TDb::AddDefaultKeyFormats()
{
    TKeyFormatList oList;
    oList.LoadDefaultFormats();
    for (int i = 0; i < oList.Count(); ++i) {
        const TKeyFormat& f = *oList[i];
        // No keyfmt_id is given, so SQLite assigns it; in the empty table the formats get 1, 2, 3
        // and so on in list order. The values are bound in the order of the column list: title
        // goes to :p0 and valid_chars, the tenth, to :p9. A change to one list needs the same
        // change in the other.
        ExecSql(QStringLiteral("INSERT INTO keyfmt(title, f_pattern6, f_params6, f_pattern3, f_params3, p_pattern6, "
                               "p_params6, p_pattern3, p_params3, valid_chars) VALUES(:p0, :p1, :p2, :p3, :p4, :p5, "
                               ":p6, :p7, :p8, :p9)"),
                {f.m_sName, f.m_sFPattern6, f.m_sFParams6, f.m_sFPattern3, f.m_sFParams3, f.m_sPPattern6, f.m_sPParams6,
                 f.m_sPPattern3, f.m_sPParams3, f.m_sValidChars});
    }
}
