#pragma once

// TDb: the program's only access to its SQLite database. Every SQL text of the program lives in the
// storage folder: in this class (connection, schema, transactions, backups, generic statements by
// table tag, controller rows in uDbCtr.cpp) and in the row families that reach its statement
// plumbing through TDbPlumbing.

#include "database/uDbAccess.h"
#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TDb;
class TKeyFormat;

// The schema version this program writes and reads ("PRAGMA User_version").
constexpr uint32_t DbSchemaVersion = 2;

// The database file name for an executable named sExeName (without folder and extension):
// "<name>_2.db".
QString MakeDbFileName(const QString& sExeName);

// One level of a nested transaction (a savepoint). Obtained from TDb::BeginTransaction and ended
// with TDb::EndTransaction; a handle destroyed without being ended rolls its level back, so an
// exception cannot leave a transaction open. A handle that outlives its TDb does nothing.
class TDbTransaction
{
public:
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;

    uint32_t Number() const { return m_nNumber; }

private:
    friend class TDb;
    TDbTransaction(TDb* pDb, uint32_t nNumber) : m_pDb(pDb), m_nNumber(nNumber) {}

    TDb* m_pDb;
    uint32_t m_nNumber;
};

using TDbTransactionPtr = std::unique_ptr<TDbTransaction>;

// One connection and one shared statement object. Main thread only; no lock.
// Lifecycle: SetFileName, Open (reads Version), Prepare (creates or upgrades the schema, sets the
// connection's pragmas), statements, Close. Every failure raises EDbError with the engine's message.
class TDb
{
public:
    TDb();
    // Frees the statement object, then the connection. The owner closes the database first.
    ~TDb();
    TDb(const TDb&) = delete;
    TDb& operator=(const TDb&) = delete;

    QString GetFileName() const;
    void SetFileName(const QString& sFileName);
    // True while the connection is open. Write-through callers test it and write nothing when false.
    bool GetOpened() const;
    bool Opened() const { return GetOpened(); }
    uint32_t Version() const { return m_nVersion; }

    // Opens the connection (a missing file is created empty) and reads Version. A read-only file
    // fails with "The database is not writable." and leaves the connection closed. Does nothing
    // when already open.
    void Open();
    // Version 0: creates the schema; 1: upgrades it; 2: nothing; above 2: fails with "Database format
    // is not supported" without touching the file (the connection stays open). Then sets the pragmas.
    void Prepare();
    // Updates the query statistics (when the schema was prepared) and closes; nothing when closed.
    void Close();

    // Opens one level of a nested transaction; EndTransaction commits it into the enclosing level or
    // rolls back its own changes, and empties the caller's handle. An ended level is never left open.
    TDbTransactionPtr BeginTransaction();
    void EndTransaction(TDbTransactionPtr& pTrans, bool fCommit);

    // Writes a compacted copy of the open database to a new file; fails when the file exists.
    void CreateBackup(const QString& sFileName);
    // Writes what a closed database file still holds in its write-ahead log into the file itself
    // (through a connection of its own). False when the file could not be opened or checkpointed.
    static bool CheckpointFile(const QString& sFileName) noexcept;

    // Generic statements by table tag (the table's name; its id column is the tag and "_id").
    // Only the program's own tags are accepted: an unknown tag raises EDbError before any SQL is built.
    void DeleteRecord(const QString& sTag, int64_t nId);
    void DeleteAllRecords(const QString& sTag);
    void DeleteFacRecords(int64_t nFacId, const QString& sTag);
    void SetTitle(const QString& sTag, int64_t nId, const QString& sTitle);
    void SetDescription(const QString& sTag, int64_t nId, const QString& sText);
    void SetCollapsed(const QString& sTag, int64_t nId, bool fCollapsed);
    // nArId 0 stores NULL (no access right).
    void SetAccessRight(const QString& sTag, int64_t nId, int64_t nArId);

    // ---- Controller rows (table ctr) and their doors (io) and time zones (tz); uDbCtr.cpp ----
    // Each updates the named columns of one row by record id; area, port and key-format ids of 0
    // (or no format) are stored as NULL. Errors raise EDbError.
    void SetCtrName(int64_t nId, const QString& sName) { SetTitle(QStringLiteral("ctr"), nId, sName); }
    void SetCtrDescription(int64_t nId, const QString& sText) { SetDescription(QStringLiteral("ctr"), nId, sText); }
    void SetCtrProperties(int64_t nId, const QString& sName, const QString& sDescription, int64_t nInAreaId,
                          int64_t nOutAreaId, bool fHidden, bool fAlwaysPresent, bool fEventLog, bool fQuickEvent,
                          TCtrFwType nFwType);
    void SetCtrAreas(int64_t nId, int64_t nInAreaId, int64_t nOutAreaId);
    void SetCtrPort(int64_t nId, int64_t nPortId);
    void SetCtrMode(int64_t nId, TCtrMode nMode);
    void SetCtrFwType(int64_t nId, TCtrFwType nFwType);
    void SetCtrConnectDate(int64_t nId, TDateTime dtDate);
    void SetCtrRestoreConnectFlag(int64_t nId, bool fValue);
    void SetCtrAutoConnectFlag(int64_t nId, bool fValue);
    void SetCtrAutoSyncClock(int64_t nId, bool fValue);
    void SetCtrQuickEventPolling(int64_t nId, bool fValue);
    void SetCtrEventMonitor(int64_t nId, bool fValue);
    void SetEventLog(int64_t nId, bool fValue);
    void SetCtrShowCells(int64_t nId, bool fValue);
    void SetCtrCardsUpdated(int64_t nId, bool fValue);
    void SetCtrReaderOptions(int64_t nId, bool fOneReader, bool fInvertReaders);
    void SetCtrCurrPageN(int64_t nId, int8_t nPage);
    void SetCtrKeyViewFmt(int64_t nId, const TKeyFormat* pFmt);
    // Stores the low three bits of the key-number flags.
    void SetCtrKeyEditFmt(int64_t nId, const TKeyFormat* pFmt, TKeyNumFlags nNumFlags);
    // The values the controller reported; the information lines only when given.
    void SetCtrDeviceInfo(int64_t nId, int32_t nAddress, TCtrFlags nFlags, uint32_t nFwVersion, TDateTime dtFwBuild,
                          TCtrFwType nFwType, uint32_t nBankSize, TPassPointType nPassPoint, TCtrMode nMode,
                          const QString* pInfoLines);
    void SetCtrFireParams(int64_t nId, uint8_t nSrcFlags, uint8_t nTemp, bool fSync);
    void SetCtrSecurityParams(int64_t nId, uint8_t nSrcFlags, uint8_t nAlarmTime, bool fSync);
    void SetCtrApbTime(int64_t nId, bool fEnable, uint16_t nTime, bool fSync);
    void SetCtrEcParams(int64_t nId, uint8_t nFlags, uint8_t nDelay, bool fSync);
    // The eight occupancy limits as text, each followed by ";", negated where its enable bit is clear.
    void SetCtrMaxCvds(int64_t nId, uint8_t nEnables, const std::array<uint16_t, 8>& aLimits, uint8_t nSync);
    static QString MaxCvdsToStr(uint8_t nEnables, const std::array<uint16_t, 8>& aLimits);
    void SetCtrEvLogParams(int64_t nId, bool fEnabled, bool fIndividual, const QString& sDir, int32_t nMin,
                           TEvLogSplitMode nSplit, const TKeyFormat* pFmt, int32_t nReadIdx);
    void SetCtrEvLogIdx(int64_t nId, int32_t nIdx);
    // Not shown: 0; shown without a date: 2000-01-01 00:00; else the date.
    void SetCtrEvLogShow(int64_t nId, bool fShow, TDateTime dtDate);
    void RemoveCtr(int64_t nId) { DeleteRecord(QStringLiteral("ctr"), nId); }
    void ClearCtrs() { DeleteAllRecords(QStringLiteral("ctr")); }
    void RemoveCtrIO(int64_t nIoId);
    void SetCtrLockTimes(int64_t nIoId, bool fBigTime, uint16_t nOpen, uint16_t nLet, uint16_t nMax, uint8_t nSync);
    void SetCtrTzEnableFlag(int64_t nTzId, bool fEnabled, bool fSync);

    // Value helpers shared by every statement.
    // A date-time as signed whole seconds from 1970-01-01 00:00 (no time-zone conversion); 0 stays 0.
    static void SetParamDateTime(TDbQuery& q, TDateTime dt);
    static TDateTime GetFieldDateTime(const TDbQuery& q, int nField);
    // An optional reference: NULL for id 0.
    static void SetParamId(TDbQuery& q, int64_t nId);
    // NULL means none; an integer is the id; a text is parsed as a signed decimal 64-bit number.
    static bool TryGetFieldId(const TDbQuery& q, int nField, int64_t& nId);
    static TDbValue DateTimeValue(TDateTime dt);
    static TDbValue IdValue(int64_t nId);

    // The table tags of the schema, in creation order.
    static const std::vector<QString>& TableTags();
    static bool IsTableTag(const QString& sTag);

protected:
    // The plumbing every statement of this class goes through.
    // Sets the text of the shared statement, binds the values in order and executes it; returns
    // the number of rows changed.
    int64_t ExecSql(const QString& sText, std::initializer_list<TDbValue> aValues = {});
    // ExecSql for an INSERT; returns the new row's id (the engine's last inserted row id).
    int64_t InsertSql(const QString& sText, std::initializer_list<TDbValue> aValues);
    // Sets the text and values of the shared statement and opens it on its first row; the caller
    // walks it and closes it before the next statement.
    TDbQuery& OpenSql(const QString& sText, std::initializer_list<TDbValue> aValues = {});
    // A second statement object on the connection, for child queries inside a walk.
    std::unique_ptr<TDbQuery> NewQuery();
    // The engine's id of the last inserted row, to be taken right after the insert.
    int64_t LastInsertRowId() const;
    TDbQuery& SQLDataSet() { return *SQLDataSet1; }
    TDbConnection& SQLConnection() { return *SQLConnection1; }

private:
    friend class TDbTransaction;
    friend class TDbPlumbing;

    // Schema helpers, called only from Open and Prepare.
    void ReadVersion();
    void WriteVersion(uint32_t nVersion);
    void CreateSchema();
    void UpgradeSchema();
    void AddDefaultKeyFormats();
    void CreateTable(const QString& sTag);
    void SetPragmas();

    void CheckTag(const QString& sTag) const;
    void RollbackLevel(uint32_t nNumber) noexcept;
    void EndLevel(uint32_t nNumber, bool fCommit);
    void ForgetHandle(TDbTransaction* pTrans);

    std::unique_ptr<TDbConnection> SQLConnection1;
    std::unique_ptr<TDbQuery> SQLDataSet1;
    uint32_t m_nVersion = 0;
    // Set by Prepare; Close asks the engine to update its statistics only for a prepared schema.
    bool m_fPrepared = false;
    // Numbers of the open transaction levels, outermost first, and the last number given.
    std::vector<uint32_t> m_aTransLevels;
    uint32_t m_nLastTrans = 0;
    // Handles not ended yet; the destructor detaches them.
    std::vector<TDbTransaction*> m_aHandles;
};

// The statement plumbing of TDb for the row families that live in their own units of the storage
// folder (facility, device, task rows as free functions over a TDb&). Nothing outside storage/ uses it.
class TDbPlumbing
{
public:
    static int64_t Exec(TDb& ADb, const QString& sText, std::initializer_list<TDbValue> aValues = {})
    {
        return ADb.ExecSql(sText, aValues);
    }
    static int64_t Insert(TDb& ADb, const QString& sText, std::initializer_list<TDbValue> aValues)
    {
        return ADb.InsertSql(sText, aValues);
    }
    static TDbQuery& Open(TDb& ADb, const QString& sText, std::initializer_list<TDbValue> aValues = {})
    {
        return ADb.OpenSql(sText, aValues);
    }
    static std::unique_ptr<TDbQuery> Query(TDb& ADb) { return ADb.NewQuery(); }
    static int64_t LastInsertRowId(const TDb& ADb) { return ADb.LastInsertRowId(); }
    // The engine's handle of the open connection (nullptr when closed), for tracing its statements.
    static sqlite3* Handle(TDb& ADb) { return ADb.SQLConnection().Handle(); }
};
