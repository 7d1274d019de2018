#pragma once

// The thin layer between TDb and the SQLite engine: one connection, statements whose values are
// bound by position, and the column readers. Only TDb (and tests) use it.

#include "foundation/uException.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <thread>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failure of the database engine or of this layer; the message is the engine's own text.
class EDbError : public Exception
{
public:
    explicit EDbError(const QString& sMessage, int nCode = 0) : Exception(sMessage), m_nCode(nCode) {}
    // The engine's extended result code, 0 when the error did not come from the engine.
    int Code() const noexcept { return m_nCode; }

private:
    int m_nCode;
};

// One value bound to a placeholder: NULL, a 64-bit integer, a double, a text or a blob.
// Booleans become 1 or 0, enumerations their ordinals, unsigned 64-bit values their bit pattern.
class TDbValue
{
public:
    enum class TKind : uint8_t
    {
        Null,
        Int,
        Float,
        Text,
        Blob
    };

    TDbValue() = default;
    TDbValue(std::nullptr_t) {}
    TDbValue(bool f) : m_kind(TKind::Int), m_nInt(f ? 1 : 0) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    TDbValue(T n) : m_kind(TKind::Int), m_nInt(static_cast<int64_t>(n))
    {
    }
    template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    TDbValue(T e) : TDbValue(static_cast<std::underlying_type_t<T>>(e))
    {
    }
    TDbValue(double r) : m_kind(TKind::Float), m_rFloat(r) {}
    TDbValue(const QString& s) : m_kind(TKind::Text), m_sText(s) {}
    TDbValue(const char* s) : m_kind(TKind::Text), m_sText(QString::fromUtf8(s)) {}
    TDbValue(const char16_t* s) : m_kind(TKind::Text), m_sText(QString::fromUtf16(s)) {}
    // A QByteArray is always a blob; texts are QString.
    TDbValue(const QByteArray& a) : m_kind(TKind::Blob), m_aBlob(a) {}

    TKind Kind() const { return m_kind; }
    int64_t AsInt() const { return m_nInt; }
    double AsFloat() const { return m_rFloat; }
    const QString& AsText() const { return m_sText; }
    const QByteArray& AsBlob() const { return m_aBlob; }

private:
    TKind m_kind = TKind::Null;
    int64_t m_nInt = 0;
    double m_rFloat = 0;
    QString m_sText;
    QByteArray m_aBlob;
};

// One SQLite connection. Opening a missing file creates an empty database ("FailIfMissing" false).
// Not copyable. The destructor closes the connection without further statements.
// Creates AFileName empty, readable and writable by its owner only, when it does not exist (an empty
// file is an empty database to the engine). The database and its backups hold authorisation keys; the
// engine's journal files take the database file's permissions. False when it could not be created.
bool CreateOwnerOnlyFile(const QString& AFileName) noexcept;

// Threads: the connection belongs to the thread that opened it (the main thread for the document's
// database) and is opened without the engine's connection mutex, so no statement pays for a lock that
// nothing needs. A statement started on another thread raises EDbError before it reaches the engine.
class TDbConnection
{
public:
    TDbConnection() = default;
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // The connection parameter "Database": the file name; used by the next Open.
    const QString& GetDatabase() const { return m_sDatabase; }
    void SetDatabase(const QString& sFileName) { m_sDatabase = sFileName; }

    // Opens the file for reading and writing, creating it when missing; raises EDbError.
    void Open();
    // Closes the connection, finalising any statement left; does nothing when closed.
    void Close() noexcept;
    bool Connected() const { return m_pDb != nullptr; }
    sqlite3* Handle() const { return m_pDb; }

    // True when the named database of the connection is read-only or does not exist.
    bool IsReadOnly(const char* sDbName = "main") const;
    int64_t LastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int64_t Changes() const;
    // True while a transaction (or savepoint) is open on the connection.
    bool InTransaction() const;

    // Raises EDbError with the connection's last error message when nCode is a failure code.
    void Check(int nCode) const;
    // Raises EDbError when the calling thread is not the one that opened the connection.
    void CheckThread() const;

private:
    QString m_sDatabase;
    sqlite3* m_pDb = nullptr;
    std::thread::id m_nOwner;
};

// A statement object on a connection: set the text, clear the values, append the values in order,
// then execute (ExecSQL) or open and walk the rows (Open, Eof, Next, Close).
// The n-th value appended is bound to the n-th placeholder of the text, whatever its name; the
// number of values must equal the number of placeholders. One SQL statement per text.
// The compiled statement is kept while the text stays the same, so a statement repeated with new
// values is compiled once; Unprepare drops it (done before the connection closes).
class TDbQuery
{
public:
    explicit TDbQuery(TDbConnection& oConn) : m_oConn(oConn) {}
    ~TDbQuery();
    TDbQuery(const TDbQuery&) = delete;
    TDbQuery& operator=(const TDbQuery&) = delete;

    // Sets the text; an open query is closed first.
    void SetText(const QString& sSql);
    const QString& Text() const { return m_sText; }
    void ClearParams() { m_aParams.clear(); }
    void AddParam(const TDbValue& v) { m_aParams.push_back(v); }
    int ParamCount() const { return static_cast<int>(m_aParams.size()); }

    // Executes the statement to its end, rows ignored; returns the rows it changed.
    int64_t ExecSQL();
    // Executes and positions on the first row (Eof when there is none).
    void Open();
    // Sets the text and the values in order, then opens.
    void OpenWith(const QString& sSql, std::initializer_list<TDbValue> aValues);
    bool Active() const { return m_fActive; }
    bool Eof() const { return m_fEof; }
    void Next();
    // Ends the walk (the statement stays compiled for the next use of the same text).
    void Close() noexcept;
    void Unprepare() noexcept;

    // Columns of the current row, 0-based. Reading a column past the row count raises EDbError.
    int FieldCount() const;
    // The index of the named column (ASCII case-insensitive), -1 when there is none.
    int FindField(const QString& sName) const;
    // As FindField, raising EDbError for a missing column.
    int FieldIndex(const QString& sName) const;
    TDbValue::TKind FieldKind(int nField) const;
    bool IsNull(int nField) const { return FieldKind(nField) == TDbValue::TKind::Null; }
    int64_t AsInt64(int nField) const;
    int32_t AsInteger(int nField) const { return static_cast<int32_t>(AsInt64(nField)); }
    bool AsBoolean(int nField) const { return AsInt64(nField) != 0; }
    double AsFloat(int nField) const;
    QString AsString(int nField) const;
    // The UTF-8 bytes that AsString decodes, undecoded; valid until the walk moves on.
    QByteArrayView AsUtf8(int nField) const;
    QByteArray AsBlob(int nField) const;

private:
    void Prepare();
    void Bind();
    void Step();
    void CheckField(int nField) const
    {
        // One compare per column read: the column count of a compiled statement never changes.
        if (m_fEof || static_cast<unsigned>(nField) >= static_cast<unsigned>(m_nColumns))
            RaiseNoField(nField);
    }
    [[noreturn]] static void RaiseNoField(int nField);

    TDbConnection& m_oConn;
    QString m_sText;
    std::vector<TDbValue> m_aParams;
    sqlite3_stmt* m_pStmt = nullptr;
    // Columns of the compiled statement while a walk is active, else 0.
    int m_nColumns = 0;
    bool m_fActive = false;
    bool m_fEof = true;
};
