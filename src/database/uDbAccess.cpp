/*
 * Runs SQL against one SQLite database through two classes: a connection that owns the engine's
 * handle and a query that owns one compiled statement. A query gets its text and values first;
 * Open or ExecSQL then calls Prepare, which compiles or reuses the statement and binds the values,
 * and Step, which moves to the next row or the end. Failures in opening, compiling, binding and
 * stepping are raised as EDbError. The connection has to be opened before a query runs, by the
 * same thread; Prepare checks both.
 */
#include "database/uDbAccess.h"

#include "foundation/uStrUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// How long a statement waits for a lock that another program holds on the file.
constexpr int BusyTimeoutMs = 5000;

// The connection's message is more detailed but describes its latest failure, so it is used only
// when its code matches nCode. Otherwise, or without a handle, the general text for the code is
// returned.
QString EngineMessage(sqlite3* pDb, int nCode)
{
    if (pDb != nullptr && sqlite3_errcode(pDb) == nCode)
        return QString::fromUtf8(sqlite3_errmsg(pDb));
    return QString::fromUtf8(sqlite3_errstr(nCode));
}

// For "SELECT 1;" and a line break the tail passes; for "SELECT 1; SELECT 2" it fails at the
// second "S". The unsigned cast keeps bytes above 127 from counting as negative and so as blanks.
bool IsBlankTail(const char* p)
{
    // What may follow the statement: blanks, line breaks, semicolons and comments the engine skipped.
    for (; p != nullptr && *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) > ' ' && *p != ';')
            return false;
    return true;
}

} // namespace

// ---- TDbConnection ----

TDbConnection::~TDbConnection()
{
    Close();
}

bool CreateOwnerOnlyFile(const QString& AFileName) noexcept
{
    // O_EXCL makes the call fail on an existing file, so its content and permissions stay
    // untouched. Mode 0600 lets only the owner read and write.
    const int fd = ::open(QFile::encodeName(AFileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void TDbConnection::Open()
{
    if (m_pDb != nullptr)
        return;
    // The engine would open a private temporary database for an empty name, and lose it on closing.
    if (m_sDatabase.isEmpty())
        throw EDbError(QStringLiteral("unable to open database file"), SQLITE_CANTOPEN);
    // Done before the engine opens the file, since the engine would create a missing one with its
    // own default permissions. The result is ignored: an empty file is a valid new database, and a
    // real failure shows up in the open below.
    if (m_sDatabase != QLatin1String(":memory:"))
        CreateOwnerOnlyFile(m_sDatabase); // a file that exists keeps its permissions
    sqlite3* pDb = nullptr;
    // No URI names: the file name is taken literally. No connection mutex: only the opening thread uses
    // the connection (CheckThread), and the engine's own shared state keeps its locks.
    const int nRes = sqlite3_open_v2(m_sDatabase.toUtf8().constData(), &pDb,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE |
                                         SQLITE_OPEN_NOMUTEX,
                                     nullptr);
    if (nRes != SQLITE_OK) {
        const QString sMsg = EngineMessage(pDb, nRes);
        // The engine usually hands back a handle even when opening fails, and it must still be
        // closed. The message is copied first because it belongs to that handle.
        sqlite3_close_v2(pDb);
        throw EDbError(sMsg, nRes);
    }
    sqlite3_busy_timeout(pDb, BusyTimeoutMs);
    // Stored only after success, so a failed Open leaves the object closed and it can be tried
    // again.
    m_pDb = pDb;
    m_nOwner = std::this_thread::get_id();
}

void TDbConnection::Close() noexcept
{
    if (m_pDb == nullptr)
        return;
    // Statements still open on the connection are finalised by the engine when it closes.
    sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

// A closed connection and an unknown database name both count as read-only, so a caller sees
// "writable" only when the engine confirms it.
bool TDbConnection::IsReadOnly(const char* sDbName) const
{
    if (m_pDb == nullptr)
        return true;
    return sqlite3_db_readonly(m_pDb, sDbName) != 0; // -1: no such database
}

int64_t TDbConnection::LastInsertRowId() const
{
    return m_pDb != nullptr ? sqlite3_last_insert_rowid(m_pDb) : 0;
}

int64_t TDbConnection::Changes() const
{
    return m_pDb != nullptr ? sqlite3_changes64(m_pDb) : 0;
}

bool TDbConnection::InTransaction() const
{
    // The engine switches autocommit off while a BEGIN or an outermost SAVEPOINT is open.
    return m_pDb != nullptr && sqlite3_get_autocommit(m_pDb) == 0;
}

void TDbConnection::CheckThread() const
{
    if (m_pDb != nullptr && std::this_thread::get_id() != m_nOwner)
        throw EDbError(QStringLiteral("The database connection is used by a thread that did not open it."));
}

void TDbConnection::Check(int nCode) const
{
    if (nCode == SQLITE_OK || nCode == SQLITE_ROW || nCode == SQLITE_DONE)
        return;
    throw EDbError(EngineMessage(m_pDb, nCode), nCode);
}

// ---- TDbQuery ----

TDbQuery::~TDbQuery()
{
    Unprepare();
}

// An unchanged text keeps the compiled statement, so running it again with other values skips
// compilation. The values are not touched here.
void TDbQuery::SetText(const QString& sSql)
{
    if (sSql != m_sText) {
        Unprepare();
        m_sText = sSql;
    } else {
        Close();
    }
}

// Only rewinds the statement, which stays compiled for the next run. The reset's result is ignored
// because it merely repeats the error of the last step.
void TDbQuery::Close() noexcept
{
    // A reset statement holds no lock and no read snapshot.
    if (m_pStmt != nullptr)
        sqlite3_reset(m_pStmt);
    m_fActive = false;
    m_fEof = true;
    m_nColumns = 0;
}

void TDbQuery::Unprepare() noexcept
{
    Close();
    if (m_pStmt != nullptr) {
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
    }
}

void TDbQuery::Prepare()
{
    // Before anything reaches the engine, the reset of the last walk included.
    m_oConn.CheckThread();
    // The engine refuses new bindings on a statement that is still in the middle of a walk, so it
    // is reset first.
    Close();
    sqlite3* pDb = m_oConn.Handle();
    if (pDb == nullptr) {
        Unprepare();
        throw EDbError(QCoreApplication::translate("TDb", "The database is not open."));
    }
    // Reuse is possible only on the connection that compiled the statement; after a close and
    // reopen the handles differ and the text is compiled again.
    if (m_pStmt != nullptr && sqlite3_db_handle(m_pStmt) == pDb) {
        sqlite3_clear_bindings(m_pStmt);
        Bind();
        return;
    }
    Unprepare();
    const QByteArray aSql = m_sText.toUtf8();
    const char* pTail = nullptr;
    sqlite3_stmt* pStmt = nullptr;
    const int nRes = sqlite3_prepare_v2(pDb, aSql.constData(), static_cast<int>(aSql.size()) + 1, &pStmt, &pTail);
    if (nRes != SQLITE_OK) {
        sqlite3_finalize(pStmt);
        m_oConn.Check(nRes);
    }
    // The statement is null when the text is empty or holds only comments. A non-blank tail means
    // a second statement, which the engine would otherwise leave unexecuted without an error.
    if (pStmt == nullptr || !IsBlankTail(pTail)) {
        sqlite3_finalize(pStmt);
        throw EDbError(QStringLiteral("Expected exactly one SQL statement: %1").arg(m_sText));
    }
    m_pStmt = pStmt;
    Bind();
}

void TDbQuery::Bind()
{
    // With plain "?" marks this is their number: "a = ? AND b = ?" needs two values. A mismatch is
    // refused, because the engine would treat an unbound placeholder as NULL.
    const int nCount = sqlite3_bind_parameter_count(m_pStmt);
    if (nCount != ParamCount()) {
        Unprepare();
        throw EDbError(QStringLiteral("The statement has %1 placeholders but %2 values were given: %3")
                           .arg(nCount)
                           .arg(ParamCount())
                           .arg(m_sText));
    }
    // The engine numbers placeholders in the order of their first appearance in the text, so the
    // n-th value goes to placeholder n.
    for (int i = 0; i < nCount; ++i) {
        const TDbValue& v = m_aParams[static_cast<size_t>(i)];
        int nBind = SQLITE_OK;
        switch (v.Kind()) {
        case TDbValue::TKind::Null:
            nBind = sqlite3_bind_null(m_pStmt, i + 1);
            break;
        case TDbValue::TKind::Int:
            nBind = sqlite3_bind_int64(m_pStmt, i + 1, v.AsInt());
            break;
        case TDbValue::TKind::Float:
            nBind = sqlite3_bind_double(m_pStmt, i + 1, v.AsFloat());
            break;
        case TDbValue::TKind::Text: {
            // UTF-8 cannot carry a lone surrogate: it would be stored as another character than the
            // one in memory, so the text is refused instead.
            if (HasUnpairedSurrogate(v.AsText())) {
                Unprepare();
                throw EDbError(QStringLiteral("A text with an unpaired UTF-16 surrogate cannot be stored."));
            }
            const QByteArray a = v.AsText().toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because the local
            // array is gone before the statement is stepped.
            nBind = sqlite3_bind_text64(m_pStmt, i + 1, a.constData(), static_cast<sqlite3_uint64>(a.size()),
                                        SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case TDbValue::TKind::Blob: {
            const QByteArray& a = v.AsBlob();
            // An empty blob stays a (zero-length) blob, not NULL.
            nBind = a.isEmpty() ? sqlite3_bind_zeroblob(m_pStmt, i + 1, 0)
                                : sqlite3_bind_blob64(m_pStmt, i + 1, a.constData(),
                                                      static_cast<sqlite3_uint64>(a.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (nBind != SQLITE_OK) {
            const QString sMsg = EngineMessage(m_oConn.Handle(), nBind);
            Unprepare();
            throw EDbError(sMsg, nBind);
        }
    }
}

// An error drops the compiled statement before raising, so the next run starts from a fresh
// compilation.
void TDbQuery::Step()
{
    const int nRes = sqlite3_step(m_pStmt);
    if (nRes == SQLITE_ROW) {
        m_fEof = false;
        return;
    }
    m_fEof = true;
    if (nRes != SQLITE_DONE) {
        // Take the message before finalising clears it.
        const QString sMsg = EngineMessage(m_oConn.Handle(), nRes);
        Unprepare();
        throw EDbError(sMsg, nRes);
    }
}

int64_t TDbQuery::ExecSQL()
{
    Prepare();
    // Stepping to the end is what completes the statement; rows it returns on the way are
    // discarded.
    do {
        Step();
    } while (!m_fEof);
    const int64_t nChanges = m_oConn.Changes();
    Close();
    return nChanges;
}

void TDbQuery::OpenWith(const QString& sSql, std::initializer_list<TDbValue> aValues)
{
    SetText(sSql);
    m_aParams.assign(aValues.begin(), aValues.end());
    Open();
}

// The first step is taken here, so the caller reads fields at once and calls Next only afterwards.
// An empty result is active but already at its end.
void TDbQuery::Open()
{
    Prepare();
    m_fActive = true;
    m_nColumns = sqlite3_column_count(m_pStmt);
    Step();
}

void TDbQuery::Next()
{
    // Without this test, a step past the end would make the engine restart the statement from its
    // first row.
    if (!m_fActive || m_fEof)
        return;
    Step();
}

int TDbQuery::FieldCount() const
{
    return m_nColumns;
}

// Ignores case and returns the first match when two columns share a name. A closed query has no
// columns, so the answer is -1 without touching the statement.
int TDbQuery::FindField(const QString& sName) const
{
    const int nCount = FieldCount();
    for (int i = 0; i < nCount; ++i)
        if (QString::fromUtf8(sqlite3_column_name(m_pStmt, i)).compare(sName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDbQuery::FieldIndex(const QString& sName) const
{
    const int n = FindField(sName);
    if (n < 0)
        throw EDbError(QStringLiteral("Field '%1' not found").arg(sName));
    return n;
}

void TDbQuery::RaiseNoField(int nField)
{
    throw EDbError(QStringLiteral("No value for column %1").arg(nField));
}

// Reports the type of the value in the current row, not the column's declared type. Call it before
// reading the value, since a converting read can leave the reported type undefined.
TDbValue::TKind TDbQuery::FieldKind(int nField) const
{
    CheckField(nField);
    switch (sqlite3_column_type(m_pStmt, nField)) {
    case SQLITE_INTEGER:
        return TDbValue::TKind::Int;
    case SQLITE_FLOAT:
        return TDbValue::TKind::Float;
    case SQLITE_TEXT:
        return TDbValue::TKind::Text;
    case SQLITE_BLOB:
        return TDbValue::TKind::Blob;
    default:
        return TDbValue::TKind::Null;
    }
}

// The engine converts other types: NULL gives 0 and the text "12ab" gives 12. Use FieldKind to
// tell NULL from a stored 0.
int64_t TDbQuery::AsInt64(int nField) const
{
    CheckField(nField);
    return sqlite3_column_int64(m_pStmt, nField);
}

double TDbQuery::AsFloat(int nField) const
{
    CheckField(nField);
    return sqlite3_column_double(m_pStmt, nField);
}

QString TDbQuery::AsString(int nField) const
{
    CheckField(nField);
    // The text is fetched before its length, because fetching may convert the value to UTF-8 and
    // the length must be that of the converted bytes.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, nField));
    if (p == nullptr)
        return QString();
    return Utf8TextToStr(QByteArrayView(p, sqlite3_column_bytes(m_pStmt, nField)));
}

// The view points into the engine's memory without a copy, so it is valid only until the query
// steps, closes or converts this column again.
QByteArrayView TDbQuery::AsUtf8(int nField) const
{
    CheckField(nField);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, nField));
    return p != nullptr ? QByteArrayView(p, sqlite3_column_bytes(m_pStmt, nField)) : QByteArrayView();
}

QByteArray TDbQuery::AsBlob(int nField) const
{
    CheckField(nField);
    const void* p = sqlite3_column_blob(m_pStmt, nField);
    // The engine returns a null pointer for a zero-length blob as well as for NULL, so both give
    // an empty array; FieldKind tells them apart.
    return p != nullptr ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_pStmt, nField)) : QByteArray();
}
