// Statements addressed by a table tag, and the value conventions every statement follows.

#include "storage/DbTestUtil.h"

namespace {

// Runs the table-tag statements and the parameter and field conventions of TDb against a real
// database file. SetUp opens and prepares the file and fills it with a small set of linked rows;
// the tests change them through m_oDb and read the outcome back as text, mostly with Scalar, and
// TearDown closes the connection. The fixed ids lie in a different range for each table (10 and 11
// for ar, 30 and 31 for emp), so a statement that hits the wrong table or row shows in the value
// read. Later tests leave the rows alone and look at bound parameters, typed reads and separate
// query objects.
class DbGenericTest : public DbFileTest
{
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        m_oDb.SetFileName(MakeCurrentDb());
        m_oDb.Open();
        m_oDb.Prepare();
        // Foreign keys are enforced on this connection, so parents go in before the rows that
        // refer to them: fac before ar, dep and emp, emp before card, cvt before port.
        Exec("INSERT INTO fac (fac_id, title, list_order) VALUES (1, 'F1', 0)");
        Exec("INSERT INTO fac (fac_id, title, list_order) VALUES (2, 'F2', 1)");
        Exec("INSERT INTO ar (ar_id, title, fac_id) VALUES (10, 'AR', 1)");
        Exec("INSERT INTO ar (ar_id, title, fac_id) VALUES (11, 'AR2', 2)");
        Exec("INSERT INTO dep (dep_id, title, fac_id) VALUES (20, 'D', 1)");
        Exec("INSERT INTO emp (emp_id, first_name, last_name, second_name, fac_id) VALUES (30, 'a', 'b', 'c', 1)");
        Exec("INSERT INTO emp (emp_id, first_name, last_name, second_name, fac_id) VALUES (31, 'd', 'e', 'f', 2)");
        Exec("INSERT INTO card (card_id, card_number, emp_Id, fac_id) VALUES (40, 1, 30, 1)");
        Exec("INSERT INTO cvt (cvt_id) VALUES (50)");
        Exec("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (60, 1, 'COM1', 50)");
        Exec("INSERT INTO ctrgr (ctrgr_id, title) VALUES (70, 'G')");
        Exec("INSERT INTO task (task_id, title, description, error_text) VALUES (80, 'T', '', '')");
    }
    void TearDown() override { m_oDb.Close(); }

    void Exec(const char* sSql) { m_oDb.ExecSql(QString::fromUtf8(sSql)); }
    QString Scalar(const char* sSql) { return m_oDb.Scalar(QString::fromUtf8(sSql)); }

    TTestDb m_oDb;
};

TEST_F(DbGenericTest, TitleDescriptionAndCollapsedByTag)
{
    // The quotes and the semicolon would break a statement that had the title pasted into its
    // text. The title has to come back unchanged, which it does when it travels as a bound value.
    const QString sTitle = QStringLiteral("It's \"new\"; DROP TABLE cvt");
    // No row of these four tables has id 1, so the loop shows two things: the tag is accepted, and
    // an update that matches no row is no error.
    for (const char* sTag : {"ctr", "ctrgr", "cvt", "task"}) {
        SCOPED_TRACE(sTag);
        EXPECT_NO_THROW(m_oDb.SetTitle(QString::fromLatin1(sTag), 1, sTitle));
    }
    m_oDb.SetTitle(QStringLiteral("cvt"), 50, sTitle);
    m_oDb.SetTitle(QStringLiteral("task"), 80, QStringLiteral("Task 2"));
    EXPECT_EQ(Scalar("SELECT title FROM cvt WHERE cvt_id = 50"), sTitle);
    EXPECT_EQ(Scalar("SELECT title FROM task"), QStringLiteral("Task 2"));

    m_oDb.SetDescription(QStringLiteral("emp"), 30, QStringLiteral("desc \u00e9"));
    m_oDb.SetDescription(QStringLiteral("ctrgr"), 70, QStringLiteral("g"));
    EXPECT_EQ(Scalar("SELECT description FROM emp WHERE emp_id = 30"), QStringLiteral("desc \u00e9"));
    // Row 31 has to stay without a description; an update lacking its id condition would show
    // here. A null QString compares equal to an empty one.
    EXPECT_EQ(Scalar("SELECT description FROM emp WHERE emp_id = 31"), QString());
    EXPECT_EQ(Scalar("SELECT description FROM ctrgr"), QStringLiteral("g"));

    m_oDb.SetCollapsed(QStringLiteral("port"), 60, true);
    m_oDb.SetCollapsed(QStringLiteral("ar"), 10, true);
    EXPECT_EQ(Scalar("SELECT collapsed FROM port"), QStringLiteral("1"));
    EXPECT_EQ(Scalar("SELECT group_concat(collapsed) FROM ar"), QStringLiteral("1,0"));
    m_oDb.SetCollapsed(QStringLiteral("port"), 60, false);
    EXPECT_EQ(Scalar("SELECT collapsed FROM port"), QStringLiteral("0"));
}

TEST_F(DbGenericTest, AccessRightZeroIsStoredAsNull)
{
    // Three tables refer to access right 10. The emp reference is cleared by hand below, which
    // leaves dep and card for the deletion at the end to clear.
    m_oDb.SetAccessRight(QStringLiteral("emp"), 30, 10);
    m_oDb.SetAccessRight(QStringLiteral("dep"), 20, 10);
    m_oDb.SetAccessRight(QStringLiteral("card"), 40, 10);
    // quote() turns a NULL into the text NULL, so a missing reference can be told from 0 and from
    // empty text.
    EXPECT_EQ(Scalar("SELECT quote(ar_id) FROM emp WHERE emp_id = 30"), QStringLiteral("10"));
    m_oDb.SetAccessRight(QStringLiteral("emp"), 30, 0);
    EXPECT_EQ(Scalar("SELECT quote(ar_id) FROM emp WHERE emp_id = 30"), QStringLiteral("NULL"));
    // A reference to a missing access right is refused by the schema.
    EXPECT_THROW(m_oDb.SetAccessRight(QStringLiteral("card"), 40, 999), EDbError);
    // Deleting the access right clears the references left.
    m_oDb.DeleteRecord(QStringLiteral("ar"), 10);
    // The refused 999 left card 40 at 10, so both NULLs read here come from the deletion.
    EXPECT_EQ(Scalar("SELECT quote(ar_id) FROM dep"), QStringLiteral("NULL"));
    EXPECT_EQ(Scalar("SELECT quote(ar_id) FROM card"), QStringLiteral("NULL"));
}

TEST_F(DbGenericTest, Deletions)
{
    // The rows are chosen by fac_id: employee 30 belongs to fac 1 and goes, employee 31 belongs to
    // fac 2 and stays.
    m_oDb.DeleteFacRecords(1, QStringLiteral("emp"));
    EXPECT_EQ(Scalar("SELECT group_concat(emp_id) FROM emp"), QStringLiteral("31"));
    // The key's holder reference went with the employee.
    EXPECT_EQ(Scalar("SELECT quote(emp_Id) FROM card"), QStringLiteral("NULL"));
    // Deleting fac 2 takes its dependants along: employee 31 and access right 11. Access right 10
    // belongs to fac 1, hence 0 employees and 1 access right.
    m_oDb.DeleteRecord(QStringLiteral("fac"), 2);
    EXPECT_EQ(Scalar("SELECT (SELECT count(*) FROM emp) || ',' || (SELECT count(*) FROM ar)"), QStringLiteral("0,1"));
    m_oDb.DeleteAllRecords(QStringLiteral("cvt"));
    EXPECT_EQ(Scalar("SELECT count(*) FROM port"), QStringLiteral("0"));
    // Deleting a row that does not exist is no error.
    EXPECT_NO_THROW(m_oDb.DeleteRecord(QStringLiteral("task"), 12345));
}

// A table name cannot be bound as a parameter, so a tag becomes part of the statement text and has
// to match a known name exactly. FAC is refused although SQLite ignores case in table names, and
// sqlite_schema is refused although it exists.
TEST_F(DbGenericTest, OnlyTheSchemasTablesAreAcceptedAsTags)
{
    for (const char* sTag : {"", "fac; DROP TABLE cvt", "FAC", "sqlite_schema", "temp_table2", "fac--"}) {
        SCOPED_TRACE(sTag);
        const QString s = QString::fromUtf8(sTag);
        EXPECT_THROW(m_oDb.DeleteRecord(s, 1), EDbError);
        EXPECT_THROW(m_oDb.DeleteAllRecords(s), EDbError);
        EXPECT_THROW(m_oDb.DeleteFacRecords(1, s), EDbError);
        EXPECT_THROW(m_oDb.SetTitle(s, 1, QStringLiteral("x")), EDbError);
        EXPECT_THROW(m_oDb.SetDescription(s, 1, QStringLiteral("x")), EDbError);
        EXPECT_THROW(m_oDb.SetCollapsed(s, 1, true), EDbError);
        EXPECT_THROW(m_oDb.SetAccessRight(s, 1, 1), EDbError);
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM cvt"), QStringLiteral("1"));
    // The schema has 22 tables, keyfmt to act; a table added to the schema needs its tag in this
    // list and a new number here.
    EXPECT_EQ(TDb::TableTags().size(), 22u);
}

TEST_F(DbGenericTest, DatesAreWholeSecondsFrom1970)
{
    struct TCase
    {
        TDateTime dt;
        int64_t nStored;
    };
    // The stored values count from 1970-01-01 00:00 with no time zone shift: 2024-02-29 is day
    // 19782, and 19782 * 86400 + 45296 seconds for 12:34:56 gives 1709210096. In the last row
    // 2209161600 seconds are the 25569 days between 1899-12-30 and 1970-01-01, and 06:00 on the
    // day before lies 18 hours further back.
    const TCase aCases[] = {
        {0, 0},
        {EncodeDateTime(1970, 1, 1, 0, 0, 0, 0), 0}, // indistinguishable from no date once stored
        {EncodeDateTime(1969, 12, 31, 23, 59, 59, 0), -1},
        {EncodeDateTime(1970, 1, 1, 0, 0, 1, 0), 1},
        {EncodeDateTime(2024, 2, 29, 12, 34, 56, 0), 1709210096},
        {EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -2209161600 - 18 * 3600},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.nStored);
        std::unique_ptr<TDbQuery> q = m_oDb.NewQuery();
        // Selecting the parameter itself hands the bound value straight back, so the conversion is
        // checked both ways without a table.
        q->SetText(QStringLiteral("SELECT :p0"));
        TDb::SetParamDateTime(*q, c.dt);
        q->Open();
        EXPECT_EQ(q->AsInt64(0), c.nStored);
        // A date is a floating-point number of days, so it may come back with a rounding error;
        // 1e-9 of a day is under a tenth of a millisecond. A stored 0 reads as no date and is
        // compared exactly.
        if (c.nStored != 0)
            EXPECT_NEAR(TDb::GetFieldDateTime(*q, 0), c.dt, 1e-9);
        else
            EXPECT_EQ(TDb::GetFieldDateTime(*q, 0), 0.0);
    }
}

TEST_F(DbGenericTest, OptionalReferences)
{
    std::unique_ptr<TDbQuery> q = m_oDb.NewQuery();
    q->SetText(QStringLiteral("SELECT quote(:p0), quote(:p1)"));
    // Parameters take their places in the order they are added: the first call fills :p0, the
    // second :p1. Id 0 means no reference and is bound as NULL; 1 << 40 does not fit in 32 bits
    // and shows that the full width is kept.
    TDb::SetParamId(*q, 0);
    TDb::SetParamId(*q, int64_t(1) << 40);
    q->Open();
    EXPECT_EQ(q->AsString(0), QStringLiteral("NULL"));
    EXPECT_EQ(q->AsString(1), QStringLiteral("1099511627776"));
    q->Close();

    struct TCase
    {
        const char* sExpr;
        bool fFound;
        int64_t nId;
    };
    // Text counts as an id when the whole of it is a decimal number that fits a signed 64-bit
    // integer: 9223372036854775807 is the largest, and one more is refused. X'3132' is a blob with
    // the bytes of the characters 12, and is refused because of its type.
    const TCase aCases[] = {
        {"NULL", false, 0},
        {"12", true, 12},
        {"'12'", true, 12},
        {"'-7'", true, -7},
        {"'12x'", false, 0},
        {"'abc'", false, 0},
        {"''", false, 0},
        {"'9223372036854775807'", true, 9223372036854775807LL},
        {"'9223372036854775808'", false, 0},
        {"X'3132'", false, 0},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sExpr);
        q->SetText(QStringLiteral("SELECT ") + QString::fromLatin1(c.sExpr));
        // The query object is used again, so the parameters added for the previous text have to be
        // dropped before the new one runs.
        q->ClearParams();
        q->Open();
        // The marker -99 shows that a failed read leaves the caller's variable as it was, so a
        // caller may set its default first.
        int64_t nId = -99;
        EXPECT_EQ(TDb::TryGetFieldId(*q, 0, nId), c.fFound);
        EXPECT_EQ(nId, c.fFound ? c.nId : -99);
        q->Close();
    }

    // A reference stored as text in an id column loads as that id.
    Exec("CREATE TEMP TABLE r (x)");
    // Column x has no declared type, so SQLite stores '12' as text; an INTEGER column would have
    // turned it into a number and the text case would go untested.
    Exec("INSERT INTO r VALUES ('12')");
    q->SetText(QStringLiteral("SELECT x FROM r"));
    q->Open();
    int64_t nId = 0;
    EXPECT_TRUE(TDb::TryGetFieldId(*q, 0, nId));
    EXPECT_EQ(nId, 12);
    q->Close();
}

TEST_F(DbGenericTest, AnInsertGivesTheNewRowId)
{
    const int64_t nId = m_oDb.InsertSql(QStringLiteral("INSERT INTO post (title, fac_id) VALUES (:p0, :p1)"),
                                        {QStringLiteral("Guard"), 1});
    EXPECT_EQ(Scalar("SELECT post_id FROM post WHERE title = 'Guard'"), QString::number(nId));
    const int64_t nNext = m_oDb.InsertSql(QStringLiteral("INSERT INTO post (title, fac_id) VALUES (:p0, :p1)"),
                                          {QStringLiteral("Clerk"), 1});
    // Nothing is deleted in between, so SQLite gives the second row the highest id plus one.
    EXPECT_EQ(nNext, nId + 1);
}

TEST_F(DbGenericTest, RowFamiliesReachThePlumbingThroughAPlainReference)
{
    // The base class reference is the point: code that knows no more than TDb reaches the
    // statements through TDbPlumbing, without deriving from the database class.
    TDb& db = m_oDb;
    const int64_t nId =
        TDbPlumbing::Insert(db, QStringLiteral("INSERT INTO post (title, fac_id) VALUES (:p0, :p1)"), {"P", 2});
    EXPECT_EQ(TDbPlumbing::LastInsertRowId(db), nId);
    // Exec returns the number of rows changed, here the one row with the new id.
    EXPECT_EQ(TDbPlumbing::Exec(db, QStringLiteral("UPDATE post SET title=:p0 WHERE post_id=:p1"), {"Q", nId}), 1);
    TDbQuery& q = TDbPlumbing::Open(db, QStringLiteral("SELECT title FROM post WHERE post_id=:p0"), {nId});
    EXPECT_EQ(q.AsString(0), QStringLiteral("Q"));
    q.Close();
    // Query hands over a statement object that the caller owns, while Open above returned a
    // reference to one that it does not.
    std::unique_ptr<TDbQuery> p = TDbPlumbing::Query(db);
    p->SetText(QStringLiteral("SELECT count(*) FROM post"));
    p->Open();
    EXPECT_EQ(p->AsInt64(0), 1);
}

TEST_F(DbGenericTest, ASecondStatementWalksChildRowsInsideAWalk)
{
    Exec("INSERT INTO area (area_id, title, fac_id) VALUES (1, 'a1', 1)");
    Exec("INSERT INTO area (area_id, title, fac_id) VALUES (2, 'a2', 2)");
    QStringList aSeen;
    TDbQuery& q = m_oDb.OpenSql(QStringLiteral("SELECT fac_id FROM fac ORDER BY fac_id"));
    // The child rows get a statement of their own, so running it again for each fac row does not
    // disturb the position of the outer walk.
    std::unique_ptr<TDbQuery> pChild = m_oDb.NewQuery();
    for (; !q.Eof(); q.Next()) {
        pChild->SetText(QStringLiteral("SELECT title FROM area WHERE fac_id=:p0"));
        pChild->ClearParams();
        pChild->AddParam(q.AsInt64(0));
        for (pChild->Open(); !pChild->Eof(); pChild->Next())
            aSeen << pChild->AsString(0);
        pChild->Close();
    }
    q.Close();
    EXPECT_EQ(aSeen.join(QLatin1Char(',')), QStringLiteral("a1,a2"));
}

} // namespace
