// The statement layer under TDb: positional binding, value kinds, statement checks.

#include "storage/DbTestUtil.h"

#include <limits>
#include <sqlite3.h>
#include <thread>

namespace {

// Runs SQL through TDbQuery on a fresh SQLite file and checks both the values that come back and
// the errors that are raised. Each test starts with m_oConn open and an empty table t; most writes
// go through Exec, while reads walk a TDbQuery with Open, Eof and Next. Where a test must know
// what really reached the table, it counts rows through Sqlite, which gets the file's path and not
// the connection under test.
class DbAccessTest : public DbFileTest
{
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        m_oConn.SetDatabase(Path(QStringLiteral("access.db")));
        m_oConn.Open();
        // a, b and c have no declared type, so SQLite converts nothing and keeps the kind each
        // value was bound with. id is an alias of the rowid, so it is filled in when an insert
        // leaves it out.
        Exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b, c)"));
    }

    // A new query for each call, so no text or value carries over from an earlier one. The result
    // is ExecSQL's count of changed rows, and an EDbError passes through to the test.
    int64_t Exec(const QString& sSql, std::initializer_list<TDbValue> aValues = {})
    {
        TDbQuery q(m_oConn);
        q.SetText(sSql);
        for (const TDbValue& v : aValues)
            q.AddParam(v);
        return q.ExecSQL();
    }

    TDbConnection m_oConn;
};

TEST_F(DbAccessTest, ValuesGoToPlaceholdersInTextOrderWhateverTheirNames)
{
    // Numbered from :p1, and with :p0 last: the names never decide where a value goes.
    Exec(QStringLiteral("INSERT INTO t (a, b, c) VALUES (:p1, :p2, :p0)"), {1, 2, 3});
    // By position the row is a=1, b=2, c=3; matching by the number in the name would have given
    // a=2, b=3, c=1. Below, a lone :p5 still takes the first value.
    TDbQuery q(m_oConn);
    q.SetText(QStringLiteral("SELECT a, b, c FROM t WHERE a=:p5"));
    q.AddParam(1);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInt64(0), 1);
    EXPECT_EQ(q.AsInt64(1), 2);
    EXPECT_EQ(q.AsInt64(2), 3);
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_F(DbAccessTest, ValueKindsKeepTheirExactValues)
{
    const QString sText = QStringLiteral("Zwölf \"quoted\" 'x'; DROP TABLE t; -- \u0416\U0001F600");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    const QByteArray aBlob("\x00\x01\xFF\x00", 4);
    const uint64_t nKeyBits = 0xFEDCBA9876543210ULL;
    Exec(QStringLiteral("INSERT INTO t (id, a, b, c) VALUES (:p0, :p1, :p2, :p3)"),
         {1, std::numeric_limits<int64_t>::min(), sText, aBlob});
    Exec(QStringLiteral("INSERT INTO t (id, a, b, c) VALUES (:p0, :p1, :p2, :p3)"),
         {2, nKeyBits, TDbValue(), QByteArray()});
    Exec(QStringLiteral("INSERT INTO t (id, a, b, c) VALUES (:p0, :p1, :p2, :p3)"), {3, true, false, 2.5});

    TDbQuery q(m_oConn);
    q.SetText(QStringLiteral("SELECT a, b, c FROM t ORDER BY id"));
    q.Open();
    EXPECT_EQ(q.AsInt64(0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(q.AsString(1), sText);
    EXPECT_EQ(q.FieldKind(2), TDbValue::TKind::Blob);
    EXPECT_EQ(q.AsBlob(2), aBlob);
    q.Next();
    // SQLite integers are signed 64-bit. This key has its top bit set, so it is read as a negative
    // number, and the cast brings the same bits back.
    EXPECT_EQ(static_cast<uint64_t>(q.AsInt64(0)), nKeyBits);
    EXPECT_TRUE(q.IsNull(1));
    // An empty blob is stored as a blob, not as NULL.
    EXPECT_EQ(q.FieldKind(2), TDbValue::TKind::Blob);
    EXPECT_TRUE(q.AsBlob(2).isEmpty());
    q.Next();
    // SQLite has no boolean kind: true and false come back as the integers 1 and 0.
    EXPECT_EQ(q.AsInt64(0), 1);
    EXPECT_EQ(q.AsInt64(1), 0);
    EXPECT_DOUBLE_EQ(q.AsFloat(2), 2.5);
    q.Close();
    // The text went in as a value: the table is still there.
    EXPECT_EQ(Sqlite(m_oConn.GetDatabase(), QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("3"));
}

// A text that begins with U+FEFF reads back with it; one with a surrogate without its other half,
// which UTF-8 cannot hold, is refused before anything is stored.
TEST_F(DbAccessTest, TextsReadBackAsTheyWereOrAreRefused)
{
    const QString sMark = QString(QChar(0xFEFF));
    // A decoder that takes a leading U+FEFF for a byte order mark would drop it, and the second
    // text would come back with one mark instead of two.
    const QStringList aTexts = {sMark + QStringLiteral("Anna"), sMark + sMark, QStringLiteral("a") + sMark,
                                QStringLiteral("\U0001F600")};
    for (int i = 0; i < aTexts.size(); ++i)
        Exec(QStringLiteral("INSERT INTO t (id, a) VALUES (:p0, :p1)"), {i + 1, aTexts[i]});
    TDbQuery q(m_oConn);
    q.SetText(QStringLiteral("SELECT a FROM t ORDER BY id"));
    q.Open();
    for (const QString& s : aTexts) {
        EXPECT_EQ(q.AsString(0), s);
        q.Next();
    }
    q.Close();
    // A high half between letters, a low half alone, and a pair cut after its first unit (U+1F600
    // is D83D DE00, so left(1) keeps D83D).
    for (const QString& s : {QStringLiteral("B") + QChar(0xD800) + QStringLiteral("o"), QString(QChar(0xDC00)),
                             QStringLiteral("\U0001F600").left(1)})
        EXPECT_THROW(Exec(QStringLiteral("INSERT INTO t (id, a) VALUES (99, :p0)"), {s}), EDbError);
    EXPECT_EQ(Sqlite(m_oConn.GetDatabase(), QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("4"));
}

TEST_F(DbAccessTest, WrongNumberOfValuesIsRefusedBeforeExecuting)
{
    // SQLite reads an unbound parameter as NULL, so without a check of the count this insert would
    // succeed and store a row with b empty.
    EXPECT_THROW(Exec(QStringLiteral("INSERT INTO t (a, b) VALUES (:p0, :p1)"), {1}), EDbError);
    EXPECT_THROW(Exec(QStringLiteral("INSERT INTO t (a) VALUES (:p0)"), {1, 2}), EDbError);
    EXPECT_EQ(Sqlite(m_oConn.GetDatabase(), QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
}

TEST_F(DbAccessTest, OnlyOneStatementPerText)
{
    // SQLite compiles just the first statement of a text and hands back the rest. Unchecked, the
    // insert would run and the DROP be silently ignored; the count of 0 shows that not even the
    // first part ran.
    EXPECT_THROW(Exec(QStringLiteral("INSERT INTO t (a) VALUES (1); DROP TABLE t")), EDbError);
    EXPECT_EQ(Sqlite(m_oConn.GetDatabase(), QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
    // A trailing semicolon is fine.
    EXPECT_EQ(Exec(QStringLiteral("INSERT INTO t (a) VALUES (1);")), 1);
}

TEST_F(DbAccessTest, EngineErrorsCarryTheEngineMessage)
{
    Exec(QStringLiteral("CREATE TABLE u (x INTEGER NOT NULL)"));
    try {
        Exec(QStringLiteral("INSERT INTO u (x) VALUES (:p0)"), {TDbValue()});
        FAIL() << "no error";
    } catch (const EDbError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NOT NULL constraint failed: u.x"))) << e.what();
        EXPECT_NE(e.Code(), 0);
    }
    // The constraint above fails while the statement runs, a missing table already while it is
    // compiled. Both have to arrive as EDbError with the engine's text.
    try {
        Exec(QStringLiteral("SELECT * FROM missing_table"));
        FAIL() << "no error";
    } catch (const EDbError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no such table: missing_table"))) << e.what();
    }
}

TEST_F(DbAccessTest, LastInsertRowIdAndChanges)
{
    // 2^40 does not fit in 32 bits, so an id cut to an int on the way in or out would show up
    // here. The next insert gets the largest rowid plus one.
    Exec(QStringLiteral("INSERT INTO t (id, a) VALUES (:p0, :p1)"), {int64_t(1) << 40, 1});
    EXPECT_EQ(m_oConn.LastInsertRowId(), int64_t(1) << 40);
    Exec(QStringLiteral("INSERT INTO t (a) VALUES (:p0)"), {2});
    EXPECT_EQ(m_oConn.LastInsertRowId(), (int64_t(1) << 40) + 1);
    EXPECT_EQ(Exec(QStringLiteral("UPDATE t SET b=:p0"), {7}), 2);
}

TEST_F(DbAccessTest, FieldsByNameIgnoreCaseAndMissingOnesFail)
{
    Exec(QStringLiteral("INSERT INTO t (a) VALUES (5)"));
    TDbQuery q(m_oConn);
    q.SetText(QStringLiteral("SELECT a AS evlog_Idx FROM t"));
    q.Open();
    EXPECT_EQ(q.FieldIndex(QStringLiteral("EVLOG_IDX")), 0);
    EXPECT_EQ(q.FindField(QStringLiteral("nope")), -1);
    EXPECT_THROW(q.FieldIndex(QStringLiteral("nope")), EDbError);
    // The result has one column, so index 1 is out of range and has to throw.
    EXPECT_THROW(q.AsInt64(1), EDbError);
    q.Next();
    ASSERT_TRUE(q.Eof());
    // Past the last row even a valid column throws, so a caller cannot go on reading the previous
    // row's value.
    EXPECT_THROW(q.AsInt64(0), EDbError);
}

TEST_F(DbAccessTest, AStatementOnAClosedConnectionFails)
{
    TDbConnection oClosed;
    TDbQuery q(oClosed);
    // Setting the text needs no open connection; the error is due at Open.
    q.SetText(QStringLiteral("SELECT 1"));
    EXPECT_THROW(q.Open(), EDbError);
}

TEST_F(DbAccessTest, OnlyTheOpeningThreadRunsStatementsAndTheEngineTakesNoConnectionLock)
{
    // The connection is opened without the engine's per-connection mutex.
    EXPECT_EQ(sqlite3_db_mutex(m_oConn.Handle()), nullptr);
    Exec(QStringLiteral("INSERT INTO t (a) VALUES (1)"));
    TDbQuery q(m_oConn);
    q.SetText(QStringLiteral("SELECT a FROM t"));
    q.Open();
    // A statement started on another thread is refused before it touches the walk in progress.
    bool fRefused = false;
    // The exception is caught inside the thread, since one that leaves a thread function ends the
    // program. join() comes before fRefused is read, so the two threads do not race on it.
    std::thread([&] {
        try {
            q.Open();
        } catch (const EDbError&) {
            fRefused = true;
        }
    }).join();
    EXPECT_TRUE(fRefused);
    ASSERT_TRUE(q.Active());
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInt64(0), 1);
    // Another thread's own connection to the same file works, and so does this one afterwards.
    std::thread([&] {
        // This connection is opened, used and destroyed within the one thread, as the rule of the
        // opening thread demands.
        TDbConnection oOther;
        oOther.SetDatabase(m_oConn.GetDatabase());
        oOther.Open();
        TDbQuery qOther(oOther);
        qOther.SetText(QStringLiteral("SELECT count(*) FROM t"));
        qOther.Open();
        EXPECT_EQ(qOther.AsInt64(0), 1);
    }).join();
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.AsInt64(0), 1);
}

TEST_F(DbAccessTest, ARepeatedTextTakesNewValuesEachTime)
{
    TDbQuery q(m_oConn);
    for (int i = 1; i <= 3; ++i) {
        q.SetText(QStringLiteral("INSERT INTO t (a) VALUES (:p0)"));
        q.ClearParams();
        q.AddParam(i * 10);
        q.ExecSQL();
    }
    q.SetText(QStringLiteral("SELECT group_concat(a) FROM t WHERE a > :p0"));
    q.ClearParams();
    q.AddParam(10);
    q.Open();
    EXPECT_EQ(q.AsString(0), QStringLiteral("20,30"));
    // The same text again, opened before the first walk ended.
    q.SetText(QStringLiteral("SELECT group_concat(a) FROM t WHERE a > :p0"));
    // The table holds 10, 20 and 30. If the 10 of the first walk were still bound, the result
    // would be "20,30" again.
    q.ClearParams();
    q.AddParam(20);
    q.Open();
    EXPECT_EQ(q.AsString(0), QStringLiteral("30"));
    q.Close();
    // A failing run does not spoil the next one.
    q.SetText(QStringLiteral("INSERT INTO t (id, a) VALUES (:p0, :p1)"));
    q.ClearParams();
    q.AddParam(100);
    q.AddParam(1);
    q.ExecSQL();
    // Values stay in the query after a run, so this call sends 100 and 1 once more and hits the
    // primary key.
    EXPECT_THROW(q.ExecSQL(), EDbError); // the id is taken
    q.ClearParams();
    q.AddParam(101);
    q.AddParam(2);
    EXPECT_EQ(q.ExecSQL(), 1);
}

TEST_F(DbAccessTest, AKeptStatementFollowsSchemaChangesAndNewConnections)
{
    TDbQuery q(m_oConn);
    q.SetText(QStringLiteral("SELECT count(*) FROM t"));
    q.Open();
    EXPECT_EQ(q.AsInt64(0), 0);
    q.Close();
    Exec(QStringLiteral("DROP TABLE t"));
    // The new t shares only its name with the old one. The same text must now count the new
    // table's row, not fail or answer from the dropped table.
    Exec(QStringLiteral("CREATE TABLE t (x, y)"));
    Exec(QStringLiteral("INSERT INTO t VALUES (1, 2)"));
    q.SetText(QStringLiteral("SELECT count(*) FROM t"));
    q.Open();
    EXPECT_EQ(q.AsInt64(0), 1);
    q.Unprepare();

    q.SetText(QStringLiteral("SELECT count(*) FROM t"));
    q.Open();
    q.Close();
    // A compiled statement belongs to the SQLite handle it was made on. q outlives that handle
    // here, so the same text has to be compiled again on the reopened connection.
    m_oConn.Close();
    m_oConn.Open();
    q.SetText(QStringLiteral("SELECT count(*) FROM t"));
    q.Open();
    EXPECT_EQ(q.AsInt64(0), 1);
}

} // namespace
