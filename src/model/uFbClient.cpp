/*
 * Wraps the Firebird C interface in attachment, transaction and prepared-statement objects that
 * release their handles when destroyed. A call goes through the function table of the late-loaded
 * library, and Check turns a failed status into an EFbError. A statement is described once when
 * prepared, with buffers set up for its columns; after that the caller sets the parameters, runs
 * Execute and reads rows with Fetch and the getters. Statements and transactions use the
 * attachment's handle, so the database object must outlive them.
 */
#include "model/uFbClient.h"

#include "foundation/uLateLib.h"

#include <QFile>
#include <QStringList>

#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

// The class header declares its handles as uint32_t and hands out pointers to them, which the
// client functions take as their own handle types; another width there would break these calls.
static_assert(std::is_same_v<isc_db_handle, uint32_t> && std::is_same_v<isc_tr_handle, uint32_t>,
              "the header keeps the handles as 32-bit values");

namespace {

// The client library's functions that the layer calls. The library is opened at the first attachment:
// only the key export into the external key database needs it.
struct TFbApi
{
    decltype(&::fb_interpret) fb_interpret = nullptr;
    decltype(&::isc_attach_database) isc_attach_database = nullptr;
    decltype(&::isc_commit_transaction) isc_commit_transaction = nullptr;
    decltype(&::isc_detach_database) isc_detach_database = nullptr;
    decltype(&::isc_dsql_allocate_statement) isc_dsql_allocate_statement = nullptr;
    decltype(&::isc_dsql_describe) isc_dsql_describe = nullptr;
    decltype(&::isc_dsql_describe_bind) isc_dsql_describe_bind = nullptr;
    decltype(&::isc_dsql_execute) isc_dsql_execute = nullptr;
    decltype(&::isc_dsql_fetch) isc_dsql_fetch = nullptr;
    decltype(&::isc_dsql_free_statement) isc_dsql_free_statement = nullptr;
    decltype(&::isc_dsql_prepare) isc_dsql_prepare = nullptr;
    decltype(&::isc_rollback_transaction) isc_rollback_transaction = nullptr;
    decltype(&::isc_start_transaction) isc_start_transaction = nullptr;
};

// One table for the whole program, filled by name. A further client function needs both a member
// in TFbApi and a Get line here, else its pointer stays null.
const TFbApi& FbClient()
{
    static TLateApi<TFbApi> s_oApi("libfbclient.so.2", QStringLiteral("The export into a Firebird key database"),
                                   [](TLateLib& ALib, TFbApi& VApi) {
                                       ALib.Get("fb_interpret", VApi.fb_interpret);
                                       ALib.Get("isc_attach_database", VApi.isc_attach_database);
                                       ALib.Get("isc_commit_transaction", VApi.isc_commit_transaction);
                                       ALib.Get("isc_detach_database", VApi.isc_detach_database);
                                       ALib.Get("isc_dsql_allocate_statement", VApi.isc_dsql_allocate_statement);
                                       ALib.Get("isc_dsql_describe", VApi.isc_dsql_describe);
                                       ALib.Get("isc_dsql_describe_bind", VApi.isc_dsql_describe_bind);
                                       ALib.Get("isc_dsql_execute", VApi.isc_dsql_execute);
                                       ALib.Get("isc_dsql_fetch", VApi.isc_dsql_fetch);
                                       ALib.Get("isc_dsql_free_statement", VApi.isc_dsql_free_statement);
                                       ALib.Get("isc_dsql_prepare", VApi.isc_dsql_prepare);
                                       ALib.Get("isc_rollback_transaction", VApi.isc_rollback_transaction);
                                       ALib.Get("isc_start_transaction", VApi.isc_start_transaction);
                                   });
    return s_oApi.Get();
}

// The client's messages of a failed call, joined.
[[noreturn]] void RaiseFbError(const ISC_STATUS* AStatus)
{
    QStringList aLines;
    const ISC_STATUS* p = AStatus;
    char sBuf[512];
    // fb_interpret moves p on through the status vector and returns 0 once no message is left.
    while (FbClient().fb_interpret(sBuf, sizeof(sBuf), &p) > 0)
        aLines << QString::fromLocal8Bit(sBuf);
    throw EFbError(aLines.isEmpty() ? QStringLiteral("Database error.") : aLines.join(QLatin1Char('\n')));
}

void Check(const ISC_STATUS* AStatus)
{
    // A vector that starts with 1 and a nonzero code is an error. A zero code is success, even
    // when warnings follow it.
    if (AStatus[0] == 1 && AStatus[1] != 0)
        RaiseFbError(AStatus);
}

// One item of a parameter block: tag, length byte, value. A value too long for the length byte is refused.
void AddDpbItem(std::vector<char>& VBlock, char ATag, const QByteArray& AValue)
{
    if (AValue.size() > 255)
        throw EFbError(QStringLiteral("A connection parameter is longer than 255 bytes."));
    VBlock.push_back(ATag);
    // The cast keeps the bit pattern: a length of 200 is stored as the byte 0xC8, whether char is
    // signed or not.
    VBlock.push_back(static_cast<char>(AValue.size()));
    VBlock.insert(VBlock.end(), AValue.begin(), AValue.end());
}

// An XSQLDA of ACount variables.
struct TSqlDaFree
{
    void operator()(XSQLDA* p) const { std::free(p); }
};
using TSqlDa = std::unique_ptr<XSQLDA, TSqlDaFree>;

// Allocated with calloc, so that data and indicator pointers start as null, and therefore released
// with free. At least one slot is made, since the structure itself contains one.
TSqlDa NewSqlDa(int ACount)
{
    const int n = ACount < 1 ? 1 : ACount;
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (p == nullptr)
        throw std::bad_alloc();
    p->version = SQLDA_VERSION1;
    // sqln is the number of slots there are; the client reports the number it needs in sqld.
    p->sqln = static_cast<ISC_SHORT>(n);
    return TSqlDa(p);
}

} // namespace

// ---- database ----

TFbDatabase::TFbDatabase(const QString& ADatabase, const QString& AUser, const QString& APassword,
                         std::string_view ACharset)
{
    // The block starts with its version byte; the items follow it.
    std::vector<char> dpb{static_cast<char>(isc_dpb_version1)};
    AddDpbItem(dpb, isc_dpb_lc_ctype, QByteArray(ACharset.data(), qsizetype(ACharset.size())));
    AddDpbItem(dpb, isc_dpb_user_name, AUser.toUtf8());
    AddDpbItem(dpb, isc_dpb_password, APassword.toUtf8());
    const QByteArray sName = QFile::encodeName(ADatabase);
    // The length is passed as a short, which ends at 32767.
    if (sName.size() > 32767)
        throw EFbError(QStringLiteral("The database name is too long."));
    ISC_STATUS_ARRAY status{};
    FbClient().isc_attach_database(status, static_cast<short>(sName.size()), sName.constData(), &m_nHandle,
                                   static_cast<short>(dpb.size()), dpb.data());
    Check(status);
}

// The status is ignored, as a destructor must not throw. Firebird refuses to detach while a
// transaction is open, so transactions have to end first.
TFbDatabase::~TFbDatabase()
{
    if (m_nHandle != 0) {
        ISC_STATUS_ARRAY status{};
        FbClient().isc_detach_database(status, &m_nHandle);
    }
}

// ---- transaction ----

TFbTransaction::TFbTransaction(TFbDatabase& ADb, bool AReadOnly)
{
    // With rec_version a read takes the latest committed version of a row that another transaction
    // is changing; with wait a conflicting write waits for that transaction to end.
    const char aTpb[] = {isc_tpb_version3, static_cast<char>(AReadOnly ? isc_tpb_read : isc_tpb_write),
                         isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS_ARRAY status{};
    // The 1 is the number of databases; the handle, length and parameter block of that one follow.
    FbClient().isc_start_transaction(status, &m_nHandle, 1, ADb.Handle(), static_cast<unsigned short>(sizeof(aTpb)),
                                     aTpb);
    Check(status);
}

TFbTransaction::~TFbTransaction()
{
    // The client zeroes the handle when a commit or rollback succeeds, so only a transaction still
    // open is rolled back, including one whose Commit failed.
    if (m_nHandle != 0) {
        ISC_STATUS_ARRAY status{};
        FbClient().isc_rollback_transaction(status, &m_nHandle);
    }
}

void TFbTransaction::Commit()
{
    ISC_STATUS_ARRAY status{};
    FbClient().isc_commit_transaction(status, &m_nHandle);
    Check(status);
}

void TFbTransaction::Rollback()
{
    ISC_STATUS_ARRAY status{};
    FbClient().isc_rollback_transaction(status, &m_nHandle);
    Check(status);
}

// ---- statement ----

struct TFbStatement::TData
{
    isc_stmt_handle hStmt = 0;
    // Points into the transaction object and is not owned; that object must be alive at each
    // Execute, or be replaced through SetTransaction first.
    isc_tr_handle* pTrans = nullptr;
    TSqlDa pIn;
    TSqlDa pOut;
    // The descriptors hold raw pointers into these three vectors, which are therefore sized once,
    // in the constructor, and not resized afterwards.
    std::vector<QByteArray> aInBuf;
    std::vector<std::vector<char>> aOutBuf;
    std::vector<short> aOutNull;
    bool fSelect = false;
    // True while a cursor is open on the server, between Execute of a select and the end of its
    // rows.
    bool fCursor = false;

    XSQLVAR& InVar(int AParam)
    {
        if (AParam < 0 || AParam >= pIn->sqld)
            throw EFbError(QStringLiteral("No statement parameter %1.").arg(AParam));
        return pIn->sqlvar[AParam];
    }
    const XSQLVAR& OutVar(int AColumn) const
    {
        if (AColumn < 0 || AColumn >= pOut->sqld)
            throw EFbError(QStringLiteral("No result column %1.").arg(AColumn));
        return pOut->sqlvar[AColumn];
    }
    // The low bit of sqltype marks a column that can be NULL (496 is a plain 32-bit integer, 497 a
    // nullable one); only then does a negative indicator mean NULL.
    bool IsNull(int AColumn) const
    {
        const XSQLVAR& v = OutVar(AColumn);
        return (v.sqltype & 1) != 0 && *v.sqlind < 0;
    }
};

TFbStatement::TFbStatement(TFbDatabase& ADb, TFbTransaction& ATrans, const char* ASql)
    : m_pData(std::make_unique<TData>())
{
    TData& d = *m_pData;
    d.pTrans = ATrans.Handle();
    ISC_STATUS_ARRAY status{};
    FbClient().isc_dsql_allocate_statement(status, ADb.Handle(), &d.hStmt);
    Check(status);
    // One slot is enough to learn the column count: for a select of five columns sqld becomes 5
    // against sqln 1, and the description is repeated with five slots.
    d.pOut = NewSqlDa(1);
    // Length 0 tells the client that the SQL text ends with a null character.
    FbClient().isc_dsql_prepare(status, d.pTrans, &d.hStmt, 0, ASql, SQL_DIALECT_V6, d.pOut.get());
    Check(status);
    if (d.pOut->sqld > d.pOut->sqln) {
        d.pOut = NewSqlDa(d.pOut->sqld);
        FbClient().isc_dsql_describe(status, &d.hStmt, SQL_DIALECT_V6, d.pOut.get());
        Check(status);
    }
    // Having output columns is what makes a statement a select here.
    d.fSelect = d.pOut->sqld > 0;
    // Results: integers as 64-bit values, texts as the server describes them.
    d.aOutBuf.resize(size_t(d.pOut->sqld));
    d.aOutNull.assign(size_t(d.pOut->sqld), 0);
    for (int i = 0; i < d.pOut->sqld; ++i) {
        XSQLVAR& v = d.pOut->sqlvar[i];
        // Masks out the nullable bit to compare the bare type; the bit is put back below so that
        // NULLs still show. The client converts the narrower integers on fetch, which leaves
        // GetInt a single type to read.
        const int nType = v.sqltype & ~1;
        if (nType == SQL_SHORT || nType == SQL_LONG || nType == SQL_INT64) {
            v.sqltype = static_cast<ISC_SHORT>(SQL_INT64 | (v.sqltype & 1));
            v.sqllen = sizeof(ISC_INT64);
        }
        // The two extra bytes are for the length that precedes a VARCHAR's data: one with sqllen
        // 16 takes 18 bytes.
        d.aOutBuf[size_t(i)].assign(size_t(v.sqllen) + 2, 0);
        v.sqldata = d.aOutBuf[size_t(i)].data();
        v.sqlind = &d.aOutNull[size_t(i)];
    }
    // Parameters are described in the same two steps as the columns.
    d.pIn = NewSqlDa(1);
    FbClient().isc_dsql_describe_bind(status, &d.hStmt, SQL_DIALECT_V6, d.pIn.get());
    Check(status);
    if (d.pIn->sqld > d.pIn->sqln) {
        d.pIn = NewSqlDa(d.pIn->sqld);
        FbClient().isc_dsql_describe_bind(status, &d.hStmt, SQL_DIALECT_V6, d.pIn.get());
        Check(status);
    }
    d.aInBuf.resize(size_t(d.pIn->sqld));
    for (int i = 0; i < d.pIn->sqld; ++i) {
        // Null data marks a parameter without a value, which Execute refuses.
        d.pIn->sqlvar[i].sqldata = nullptr;
        d.pIn->sqlvar[i].sqlind = nullptr;
    }
}

// Drops the statement together with a cursor still open, so the attachment must still exist.
TFbStatement::~TFbStatement()
{
    ISC_STATUS_ARRAY status{};
    if (m_pData->hStmt != 0)
        FbClient().isc_dsql_free_statement(status, &m_pData->hStmt, DSQL_drop);
}

void TFbStatement::SetTransaction(TFbTransaction& ATrans)
{
    m_pData->pTrans = ATrans.Handle();
}

// Replaces the described type with a 32-bit integer, and the server converts it to the column's
// type. A parameter set this way is not NULL.
void TFbStatement::SetInt(int AParam, int32_t AValue)
{
    XSQLVAR& v = m_pData->InVar(AParam);
    QByteArray& buf = m_pData->aInBuf[size_t(AParam)];
    buf = QByteArray(reinterpret_cast<const char*>(&AValue), sizeof(AValue));
    v.sqltype = SQL_LONG;
    // A described scale of -2 would otherwise make the value 5 count as 0.05.
    v.sqlscale = 0;
    v.sqllen = sizeof(ISC_LONG);
    v.sqldata = buf.data();
    v.sqlind = nullptr;
}

void TFbStatement::SetText(int AParam, const QByteArray& AText)
{
    XSQLVAR& v = m_pData->InVar(AParam);
    if (AText.size() > 32765)
        throw EFbError(QStringLiteral("A text parameter is too long."));
    QByteArray& buf = m_pData->aInBuf[size_t(AParam)];
    buf = AText;
    // Keeps the described character set (the low byte of sqlsubtype).
    v.sqltype = SQL_TEXT;
    v.sqllen = static_cast<ISC_SHORT>(buf.size());
    // The non-const data() gives the buffer bytes of its own, so the pointer does not depend on
    // the caller's array.
    v.sqldata = buf.data();
    v.sqlind = nullptr;
}

// Parameter values stay set between runs, so a repeated run needs only the changed ones.
void TFbStatement::Execute()
{
    TData& d = *m_pData;
    for (int i = 0; i < d.pIn->sqld; ++i)
        if (d.pIn->sqlvar[i].sqldata == nullptr)
            throw EFbError(QStringLiteral("Statement parameter %1 has no value.").arg(i));
    ISC_STATUS_ARRAY status{};
    // Rows left unread by the previous run keep its cursor open, and Firebird does not execute a
    // statement with an open cursor.
    if (d.fCursor) {
        FbClient().isc_dsql_free_statement(status, &d.hStmt, DSQL_close);
        d.fCursor = false;
    }
    FbClient().isc_dsql_execute(status, d.pTrans, &d.hStmt, SQL_DIALECT_V6, d.pIn->sqld > 0 ? d.pIn.get() : nullptr);
    Check(status);
    d.fCursor = d.fSelect;
}

bool TFbStatement::Fetch()
{
    TData& d = *m_pData;
    if (!d.fCursor)
        return false;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS r = FbClient().isc_dsql_fetch(status, &d.hStmt, SQL_DIALECT_V6, d.pOut.get());
    // 100 is the client's code for the end of the rows. Closing the cursor here makes further
    // calls return false without asking the server again.
    if (r == 100) {
        FbClient().isc_dsql_free_statement(status, &d.hStmt, DSQL_close);
        d.fCursor = false;
        return false;
    }
    Check(status);
    return true;
}

// A NULL gives 0 before the type is looked at; any other column that is not an integer raises.
int64_t TFbStatement::GetInt(int AColumn) const
{
    const XSQLVAR& v = m_pData->OutVar(AColumn);
    if (m_pData->IsNull(AColumn))
        return 0;
    if ((v.sqltype & ~1) != SQL_INT64)
        throw EFbError(QStringLiteral("Result column %1 is not an integer.").arg(AColumn));
    ISC_INT64 n = 0;
    // Copied bytewise, as the buffer is an array of char.
    std::memcpy(&n, v.sqldata, sizeof(n));
    return n;
}

QByteArray TFbStatement::GetText(int AColumn) const
{
    const XSQLVAR& v = m_pData->OutVar(AColumn);
    if (m_pData->IsNull(AColumn))
        return QByteArray();
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        // A VARCHAR arrives as a 16-bit length followed by that many bytes.
        ISC_USHORT nLen = 0;
        std::memcpy(&nLen, v.sqldata, sizeof(nLen));
        return QByteArray(v.sqldata + sizeof(nLen), qsizetype(nLen));
    }
    case SQL_TEXT:
        // A CHAR column is padded with blanks.
        {
            // sqllen is the full column width: "AB" in a CHAR(5) arrives with three blanks and is
            // returned as two bytes. Trailing blanks that belong to the value go as well.
            qsizetype n = v.sqllen;
            while (n > 0 && v.sqldata[n - 1] == ' ')
                --n;
            return QByteArray(v.sqldata, n);
        }
    default:
        throw EFbError(QStringLiteral("Result column %1 is not a text.").arg(AColumn));
    }
}
