// A controller's key table imported with the database open: holders and descriptions reach the
// database at once, and an import stopped from its progress callback ends its transaction, so what it
// wrote is there for every other connection.

#include "FacListTestUtil.h"
#include "model/uDbTypesFacPeople.h"

namespace {

class CtrKeyTablesDb : public FacListsDocTest
{
protected:
    // The rows of a table as another connection sees them.
    int64_t CountRows(const char* ATable)
    {
        sqlite3* pConn = nullptr;
        EXPECT_EQ(sqlite3_open(m_sDbFile.toUtf8().constData(), &pConn), SQLITE_OK);
        sqlite3_stmt* pStmt = nullptr;
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + ATable;
        EXPECT_EQ(sqlite3_prepare_v2(pConn, sql.constData(), -1, &pStmt, nullptr), SQLITE_OK);
        int64_t n = -1;
        if (sqlite3_step(pStmt) == SQLITE_ROW)
            n = sqlite3_column_int64(pStmt, 0);
        sqlite3_finalize(pStmt);
        sqlite3_close(pConn);
        return n;
    }
};

TEST_F(CtrKeyTablesDb, AStoppedImportCommitsWhatItRead)
{
    OpenDb();
    TCtrInfo* c = AddStoredCtr(0x00250000u | 77u, 1);
    c->SetBankSizeAndFlags(192 + 8 * 16, {});
    c->OpenCardsDump();
    WriteText(QStringLiteral("k.csv"), "Key;Employee;Description\r\n10;Berg Ann;first\r\n20;Cole Bob;second\r\n");
    int nCalls = 0;
    c->ImportFromCsv(
        File("k.csv"), nullptr, [&](const TCtrInfo*, int64_t, int64_t) { return ++nCalls < 1; }, true);
    EXPECT_EQ(nCalls, 1);
    ASSERT_EQ(c->m_oCardsDump->m_oKeys.Count(), 1);
    EXPECT_EQ(CountRows("emp"), 1);
    EXPECT_EQ(CountRows("card"), 1);

    // The whole table: the second row's holder and key follow, each once.
    c->ImportFromCsv(File("k.csv"), nullptr, {}, true);
    EXPECT_EQ(c->m_oCardsDump->m_oKeys.Count(), 2);
    EXPECT_EQ(CountRows("emp"), 2);
    EXPECT_EQ(CountRows("card"), 2);
    c->CloseCardsDump(false);
}

} // namespace
