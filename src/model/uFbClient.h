#pragma once

// A thin layer over the Firebird client library (fbclient): a database attachment, transactions and
// prepared statements with "?" parameters, enough for the key export into the external Korvo key
// database. A database name of the form "host/port:path" reaches a server; a plain file name opens
// the database through the embedded engine. Every failure raises EFbError with the client's message;
// the client library is opened at the first attachment, and a machine without it gets ELibraryMissing.
// Texts pass as bytes in the attachment's character set: the caller converts them. Main thread only.

#include "foundation/uException.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

class EFbError : public Exception
{
public:
    using Exception::Exception;
};

class TFbDatabase
{
public:
    // Attaches ADatabase as AUser with APassword and the connection character set ACharset. The
    // parameter block is built item by item, so that no value can add parameters of its own.
    TFbDatabase(const QString& ADatabase, const QString& AUser, const QString& APassword,
                std::string_view ACharset);
    ~TFbDatabase();
    TFbDatabase(const TFbDatabase&) = delete;
    TFbDatabase& operator=(const TFbDatabase&) = delete;

    uint32_t* Handle() { return &m_nHandle; }

private:
    uint32_t m_nHandle = 0;
};

class TFbTransaction
{
public:
    // Starts a read-committed transaction, read-only or read-write.
    TFbTransaction(TFbDatabase& ADb, bool AReadOnly);
    // Rolls back a transaction still open.
    ~TFbTransaction();
    TFbTransaction(const TFbTransaction&) = delete;
    TFbTransaction& operator=(const TFbTransaction&) = delete;

    void Commit();
    void Rollback();
    uint32_t* Handle() { return &m_nHandle; }

private:
    uint32_t m_nHandle = 0;
};

class TFbStatement
{
public:
    // Prepares ASql (SQL dialect 3) in the transaction; its "?" parameters are numbered from 0.
    TFbStatement(TFbDatabase& ADb, TFbTransaction& ATrans, const char* ASql);
    ~TFbStatement();
    TFbStatement(const TFbStatement&) = delete;
    TFbStatement& operator=(const TFbStatement&) = delete;

    // Later runs of the prepared statement go in ATrans (a statement outlives the transaction it was
    // prepared in).
    void SetTransaction(TFbTransaction& ATrans);
    void SetInt(int AParam, int32_t AValue);
    // AText in the attachment's character set.
    void SetText(int AParam, const QByteArray& AText);
    // Runs the statement; a select then delivers its rows through Fetch.
    void Execute();
    // Moves to the next row; false after the last.
    bool Fetch();
    // The current row's column (from 0): an integer column, or a text column's bytes; NULL gives 0 or
    // an empty text.
    int64_t GetInt(int AColumn) const;
    QByteArray GetText(int AColumn) const;

private:
    struct TData;
    std::unique_ptr<TData> m_pData;
};
