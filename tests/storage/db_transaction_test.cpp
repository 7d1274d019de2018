// Nested transactions: each level a savepoint, committed into the enclosing one or rolled back alone.

#include "storage/DbTestUtil.h"

#include <stdexcept>

namespace {

// The tests judge each step from two sides: Titles() reads through m_oDb and so includes rows of
// levels still open, while CommittedTitles() reads the file through Sqlite() and shows only what
// has reached it. InTransaction() tells whether any level is still open on the connection. The
// expected strings assume that fac starts out empty for each test.
class DbTransactionTest : public DbFileTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before MakeCurrentDb() is used. The file name has to be set
        // before Open(), and Prepare() needs the open connection.
        DbFileTest::SetUp();
        m_sFile = MakeCurrentDb();
        m_oDb.SetFileName(m_sFile);
        m_oDb.Open();
        m_oDb.Prepare();
    }
    void TearDown() override { m_oDb.Close(); }

    void AddFac(const QString& sTitle)
    {
        // The only element of the list is bound to :p0; list_order is 0 for every row.
        m_oDb.ExecSql(QStringLiteral("INSERT INTO fac (title, list_order) VALUES (:p0, 0)"), {sTitle});
    }
    // Titles as this connection sees them.
    QString Titles() { return m_oDb.Scalar(QStringLiteral("SELECT group_concat(title) FROM fac")); }
    // Titles as another program sees them: only what is committed.
    QString CommittedTitles() { return Sqlite(m_sFile, QStringLiteral("SELECT group_concat(title) FROM fac")); }
    bool InTransaction() { return m_oDb.SQLConnection().InTransaction(); }

    QString m_sFile;
    TTestDb m_oDb;
};

TEST_F(DbTransactionTest, InnerCommitBecomesPartOfTheOuterLevel)
{
    TDbTransactionPtr pOuter = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("a"));
    TDbTransactionPtr pInner = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("b"));
    m_oDb.EndTransaction(pInner, true);
    // EndTransaction() clears the caller's handle, so a level can't be ended twice through it.
    EXPECT_EQ(pInner, nullptr);
    // Nothing is visible outside before the outer level commits.
    EXPECT_EQ(CommittedTitles(), QString());
    m_oDb.EndTransaction(pOuter, true);
    EXPECT_EQ(pOuter, nullptr);
    EXPECT_FALSE(InTransaction());
    // The query has no ORDER BY, so "a,b" relies on fac being read in the order of insertion.
    EXPECT_EQ(CommittedTitles(), QStringLiteral("a,b"));
}

TEST_F(DbTransactionTest, InnerRollbackUndoesOnlyItsOwnPart)
{
    TDbTransactionPtr pOuter = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("a"));
    TDbTransactionPtr pInner = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("b"));
    m_oDb.EndTransaction(pInner, false);
    EXPECT_EQ(Titles(), QStringLiteral("a"));
    // The outer level must still be usable after the inner rollback: "c" joins "a" in it, and both
    // are committed together, giving "a,c".
    AddFac(QStringLiteral("c"));
    m_oDb.EndTransaction(pOuter, true);
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(CommittedTitles(), QStringLiteral("a,c"));
}

TEST_F(DbTransactionTest, OuterRollbackUndoesCommittedInnerLevels)
{
    // No level is open yet, so this row commits by itself and lies outside what the outer rollback
    // undoes.
    AddFac(QStringLiteral("kept"));
    TDbTransactionPtr pOuter = m_oDb.BeginTransaction();
    TDbTransactionPtr pInner = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("b"));
    m_oDb.EndTransaction(pInner, true);
    m_oDb.EndTransaction(pOuter, false);
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(CommittedTitles(), QStringLiteral("kept"));
}

TEST_F(DbTransactionTest, ARolledBackLevelIsReleasedSoNothingStaysOpen)
{
    TDbTransactionPtr pTrans = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("x"));
    // In SQLite, rolling back to a savepoint leaves that savepoint open. Unless it is also
    // released, the connection stays in a transaction and "y" below would not be visible from
    // outside.
    m_oDb.EndTransaction(pTrans, false);
    EXPECT_FALSE(InTransaction());
    // Later statements commit on their own at once.
    AddFac(QStringLiteral("y"));
    EXPECT_EQ(CommittedTitles(), QStringLiteral("y"));
    // Also for a level rolled back inside another.
    TDbTransactionPtr pOuter = m_oDb.BeginTransaction();
    // Each round opens and drops a new level inside the same outer one, so none of the three "z"
    // rows may survive the outer commit.
    for (int i = 0; i < 3; ++i) {
        TDbTransactionPtr pInner = m_oDb.BeginTransaction();
        AddFac(QStringLiteral("z"));
        m_oDb.EndTransaction(pInner, false);
    }
    m_oDb.EndTransaction(pOuter, true);
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(CommittedTitles(), QStringLiteral("y"));
}

TEST_F(DbTransactionTest, AHandleLeftByAnExceptionRollsItsLevelBack)
{
    TDbTransactionPtr pOuter = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("a"));
    try {
        // The handle lives inside the try block, so unwinding destroys it before the handler is
        // entered. Its level is already rolled back when Titles() is read, while the outer level
        // is still open.
        TDbTransactionPtr pInner = m_oDb.BeginTransaction();
        AddFac(QStringLiteral("b"));
        throw std::runtime_error("failure inside the level");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Titles(), QStringLiteral("a"));
    m_oDb.EndTransaction(pOuter, true);
    EXPECT_EQ(CommittedTitles(), QStringLiteral("a"));

    {
        // The same holds for an outermost level left at the end of a scope without an exception:
        // the row is undone and the transaction is closed.
        TDbTransactionPtr pLost = m_oDb.BeginTransaction();
        AddFac(QStringLiteral("lost"));
    }
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(CommittedTitles(), QStringLiteral("a"));
}

TEST_F(DbTransactionTest, EndingAnEmptyHandleDoesNothing)
{
    // A default-constructed handle is null. Both ways of ending it must return quietly and open no
    // transaction.
    TDbTransactionPtr pNone;
    m_oDb.EndTransaction(pNone, true);
    m_oDb.EndTransaction(pNone, false);
    EXPECT_FALSE(InTransaction());
}

TEST_F(DbTransactionTest, EndingAnOuterLevelEndsTheLevelsInsideIt)
{
    TDbTransactionPtr pOuter = m_oDb.BeginTransaction();
    TDbTransactionPtr pInner = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("a"));
    // pInner is still open here. Releasing an outer savepoint also releases those nested in it, so
    // "a", written in the inner level, is committed.
    m_oDb.EndTransaction(pOuter, true);
    EXPECT_FALSE(InTransaction());
    // The inner handle has nothing left to end.
    m_oDb.EndTransaction(pInner, false);
    EXPECT_FALSE(InTransaction());
    // Ending the stale inner handle with false came after the commit and must not take "a" back.
    EXPECT_EQ(CommittedTitles(), QStringLiteral("a"));
}

TEST_F(DbTransactionTest, AFailedStatementInsideALevelCanBeRolledBack)
{
    TDbTransactionPtr pTrans = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("a"));
    // Nothing in this test adds a converter 99 for the port to refer to. The error must leave the
    // level open, so that the rollback below can still remove "a".
    EXPECT_THROW(m_oDb.ExecSql(QStringLiteral("INSERT INTO port (port_type, port_name, cvt_id) VALUES (1, 'x', 99)")),
                 EDbError);
    m_oDb.EndTransaction(pTrans, false);
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(CommittedTitles(), QString());
}

TEST_F(DbTransactionTest, ClosingDropsOpenLevels)
{
    TDbTransactionPtr pTrans = m_oDb.BeginTransaction();
    AddFac(QStringLiteral("uncommitted"));
    // The level is deliberately not ended before closing; SQLite rolls back whatever is
    // uncommitted when a connection closes.
    m_oDb.Close();
    EXPECT_EQ(CommittedTitles(), QString());
    m_oDb.Open();
    m_oDb.Prepare();
    // The old handle no longer names an open level.
    m_oDb.EndTransaction(pTrans, true);
    EXPECT_FALSE(InTransaction());
    // group_concat over no rows yields NULL, which compares equal to an empty QString.
    EXPECT_EQ(Titles(), QString());
}

TEST_F(DbTransactionTest, AHandleThatOutlivesItsDatabaseObjectDoesNothing)
{
    // Declared outside the block so that the handle is destroyed after the database object it came
    // from.
    TDbTransactionPtr pTrans;
    {
        TTestDb db;
        db.SetFileName(m_sFile);
        db.Open();
        db.Prepare();
        pTrans = db.BeginTransaction();
        db.ExecSql(QStringLiteral("INSERT INTO fac (title, list_order) VALUES ('gone', 0)"));
        db.Close();
    }
    // This runs the handle's cleanup when db no longer exists, so the cleanup must notice that and
    // not reach for the destroyed object.
    pTrans.reset();
    EXPECT_EQ(CommittedTitles(), QString());
}

} // namespace
