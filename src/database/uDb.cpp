#include "database/uDb.h"

#include "database/uDbIndexes.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString TransName(uint32_t nNumber)
{
    return QStringLiteral("TRANS%1").arg(nNumber);
}

// Forces a written file and the folder entry that names it to the disk.
void SyncToDisk(const QString& sPath)
{
    for (const QString& s : {sPath, QFileInfo(sPath).absolutePath()}) {
        const int fd = ::open(QFile::encodeName(s).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

} // namespace

QString MakeDbFileName(const QString& sExeName)
{
    return Format(QStringLiteral("%s_%d%s"), {sExeName, static_cast<int>(DbSchemaVersion), ".db"});
}

// ---- TDbTransaction ----

TDbTransaction::~TDbTransaction()
{
    if (m_pDb != nullptr) {
        m_pDb->ForgetHandle(this);
        m_pDb->RollbackLevel(m_nNumber);
    }
}

// ---- TDb: lifecycle ----

TDb::TDb() : SQLConnection1(std::make_unique<TDbConnection>())
{
    SQLDataSet1 = std::make_unique<TDbQuery>(*SQLConnection1);
}

TDb::~TDb()
{
    for (TDbTransaction* p : m_aHandles)
        p->m_pDb = nullptr;
    SQLDataSet1.reset();
    SQLConnection1.reset();
}

QString TDb::GetFileName() const
{
    return SQLConnection1->GetDatabase();
}

void TDb::SetFileName(const QString& sFileName)
{
    SQLConnection1->SetDatabase(sFileName);
}

bool TDb::GetOpened() const
{
    return SQLConnection1->Connected();
}

void TDb::Open()
{
    if (GetOpened())
        return;
    m_fPrepared = false;
    m_aTransLevels.clear();
    SQLConnection1->Open();
    try {
        const EDbError eNotWritable(QCoreApplication::translate("TDb", "The database is not writable."));
        try {
            ReadVersion();
        } catch (const EDbError&) {
            // A read-only file whose journal cannot be opened fails to read; say why.
            if (SQLConnection1->IsReadOnly("main"))
                throw eNotWritable;
            throw;
        }
        if (SQLConnection1->IsReadOnly("main"))
            throw eNotWritable;
    } catch (...) {
        SQLDataSet1->Unprepare();
        SQLConnection1->Close();
        throw;
    }
}

void TDb::Prepare()
{
    if (!GetOpened())
        throw EDbError(QCoreApplication::translate("TDb", "The database is not open."));
    if (m_nVersion > DbSchemaVersion)
        throw EDbError(QCoreApplication::translate("TDb", "Database format is not supported"));
    if (m_nVersion == 0)
        CreateSchema();
    else if (m_nVersion == 1)
        UpgradeSchema();
    else
        AddMissingTaskIndexes(*this);
    SetPragmas();
    m_fPrepared = true;
}

void TDb::SetPragmas()
{
    ExecSql(QStringLiteral("PRAGMA foreign_keys = ON"));
    // A journal on disk, so that a crash or a power loss at any moment leaves the last committed state.
    TDbQuery& q = OpenSql(QStringLiteral("PRAGMA journal_mode = WAL"));
    const QString sMode = q.Eof() ? QString() : q.AsString(0);
    q.Close();
    // Where the folder cannot hold the write-ahead log's shared memory, the engine keeps its rollback
    // journal, which is on disk as well.
    if (sMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 &&
        DebugLog().IsLoggable(TLogLevel::llWarning, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmWarning, QStringLiteral("Db"),
                          QStringLiteral("Journal mode \"%1\" kept for %2").arg(sMode, GetFileName()));
    ExecSql(QStringLiteral("PRAGMA synchronous = FULL"));
    ExecSql(QStringLiteral("PRAGMA temp_store = 2"));
}

void TDb::Close()
{
    if (!GetOpened())
        return;
    const bool fOptimize = m_fPrepared;
    m_fPrepared = false;
    m_aTransLevels.clear();
    try {
        // A file of another version is left exactly as it was.
        if (fOptimize) {
            ExecSql(QStringLiteral("PRAGMA analysis_limit=400"));
            ExecSql(QStringLiteral("PRAGMA optimize"));
        }
    } catch (...) {
        SQLDataSet1->Unprepare();
        SQLConnection1->Close();
        throw;
    }
    SQLDataSet1->Unprepare();
    SQLConnection1->Close();
}

void TDb::ReadVersion()
{
    TDbQuery& q = OpenSql(QStringLiteral("PRAGMA User_version"));
    // The header holds a signed 32-bit number; read it as unsigned, so that -1 counts as 4294967295.
    const uint32_t nVersion = q.Eof() ? 0 : static_cast<uint32_t>(q.AsInt64(0));
    q.Close();
    m_nVersion = nVersion;
}

void TDb::WriteVersion(uint32_t nVersion)
{
    ExecSql(Format(QStringLiteral("PRAGMA User_version = %d"), {static_cast<int32_t>(nVersion)}));
    m_nVersion = nVersion;
}

// ---- TDb: transactions ----

TDbTransactionPtr TDb::BeginTransaction()
{
    const uint32_t nNumber = ++m_nLastTrans;
    ExecSql(QStringLiteral("SAVEPOINT ") + TransName(nNumber));
    m_aTransLevels.push_back(nNumber);
    TDbTransactionPtr pTrans(new TDbTransaction(this, nNumber));
    m_aHandles.push_back(pTrans.get());
    return pTrans;
}

void TDb::ForgetHandle(TDbTransaction* pTrans)
{
    m_aHandles.erase(std::remove(m_aHandles.begin(), m_aHandles.end(), pTrans), m_aHandles.end());
}

void TDb::EndTransaction(TDbTransactionPtr& pTrans, bool fCommit)
{
    if (!pTrans)
        return;
    const uint32_t nNumber = pTrans->m_nNumber;
    if (pTrans->m_pDb != this) {
        pTrans.reset(); // a handle of a TDb that no longer exists (or of another one, which rolls it back)
        return;
    }
    ForgetHandle(pTrans.get());
    pTrans->m_pDb = nullptr;
    pTrans.reset();
    EndLevel(nNumber, fCommit);
}

void TDb::EndLevel(uint32_t nNumber, bool fCommit)
{
    const auto it = std::find(m_aTransLevels.begin(), m_aTransLevels.end(), nNumber);
    // Not open any more: the connection was closed, or an enclosing level already ended.
    if (it == m_aTransLevels.end())
        return;
    const size_t nIdx = static_cast<size_t>(it - m_aTransLevels.begin());
    const QString sName = TransName(nNumber);
    try {
        if (fCommit) {
            ExecSql(QStringLiteral("RELEASE SAVEPOINT ") + sName);
        } else if (nIdx == 0) {
            // The outermost level is the whole transaction: end it without writing anything.
            ExecSql(QStringLiteral("ROLLBACK"));
        } else {
            ExecSql(QStringLiteral("ROLLBACK TO ") + sName);
            // Rolling back to a savepoint keeps it open; release it so that no level stays open.
            ExecSql(QStringLiteral("RELEASE SAVEPOINT ") + sName);
        }
    } catch (...) {
        // A failed commit must not leave the level open either.
        if (fCommit)
            RollbackLevel(nNumber);
        else
            m_aTransLevels.resize(std::min(nIdx, m_aTransLevels.size()));
        // Some errors make the engine roll back the whole transaction by itself.
        if (!SQLConnection1->InTransaction())
            m_aTransLevels.clear();
        throw;
    }
    // Ending a level ends the levels opened inside it as well.
    m_aTransLevels.resize(nIdx);
}

void TDb::RollbackLevel(uint32_t nNumber) noexcept
{
    try {
        EndLevel(nNumber, false);
    } catch (...) {
        // The level is dropped by EndLevel; nothing else can be done here.
    }
}

// ---- TDb: backups ----

void TDb::CreateBackup(const QString& sFileName)
{
    if (!GetOpened())
        throw EDbError(QCoreApplication::translate("TDb", "The database is not open."));
    // The engine's own rule and text: the target must not exist.
    if (QFileInfo::exists(sFileName) || QFileInfo(sFileName).isSymLink())
        throw EDbError(QStringLiteral("output file already exists"));
    // Written under a temporary name and renamed when complete, so that an interrupted backup never
    // looks like a finished one.
    const QString sPart = sFileName + QStringLiteral(".part");
    QFile::remove(sPart);
    try {
        // Made empty first, readable by its owner only: the engine fills an empty target.
        CreateOwnerOnlyFile(sPart);
        ExecSql(QStringLiteral("VACUUM INTO :p1"), {QDir::toNativeSeparators(sPart)});
        SyncToDisk(sPart);
        if (!QFile::rename(sPart, sFileName))
            throw EDbError(QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(sPart, sFileName));
        SyncToDisk(sFileName);
    } catch (...) {
        QFile::remove(sPart);
        throw;
    }
}

bool TDb::CheckpointFile(const QString& sFileName) noexcept
{
    try {
        TDbConnection oConn;
        oConn.SetDatabase(sFileName);
        oConn.Open();
        TDbQuery q(oConn);
        q.SetText(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.ExecSQL();
        // Closing the last connection folds the rest in and removes the log.
        q.Unprepare();
        oConn.Close();
        return true;
    } catch (...) {
        return false;
    }
}

// ---- TDb: generic statements by table tag ----

const std::vector<QString>& TDb::TableTags()
{
    static const std::vector<QString> aTags = {
        QStringLiteral("keyfmt"),    QStringLiteral("rd"),    QStringLiteral("fac"),       QStringLiteral("area"),
        QStringLiteral("cvt"),       QStringLiteral("port"),  QStringLiteral("ctr"),       QStringLiteral("io"),
        QStringLiteral("tz"),        QStringLiteral("dep"),   QStringLiteral("post"),      QStringLiteral("emp"),
        QStringLiteral("card"),      QStringLiteral("ar"),    QStringLiteral("ar_ctr"),    QStringLiteral("cvtgr"),
        QStringLiteral("cvt_cvtgr"), QStringLiteral("ctrgr"), QStringLiteral("ctr_ctrgr"), QStringLiteral("task"),
        QStringLiteral("trig"),      QStringLiteral("act")};
    return aTags;
}

bool TDb::IsTableTag(const QString& sTag)
{
    const auto& aTags = TableTags();
    return std::find(aTags.begin(), aTags.end(), sTag) != aTags.end();
}

void TDb::CheckTag(const QString& sTag) const
{
    // Tags are pasted into SQL text, so only the schema's own table names may pass.
    if (!IsTableTag(sTag))
        throw EDbError(QStringLiteral("Unknown table \"%1\"").arg(sTag));
}

void TDb::DeleteRecord(const QString& sTag, int64_t nId)
{
    CheckTag(sTag);
    ExecSql(QStringLiteral("DELETE FROM ") + sTag + QStringLiteral(" WHERE ") + sTag + QStringLiteral("_id=:p0"),
            {nId});
}

void TDb::DeleteAllRecords(const QString& sTag)
{
    CheckTag(sTag);
    ExecSql(QStringLiteral("DELETE FROM ") + sTag);
}

void TDb::DeleteFacRecords(int64_t nFacId, const QString& sTag)
{
    CheckTag(sTag);
    ExecSql(QStringLiteral("DELETE FROM ") + sTag + QStringLiteral(" WHERE fac_id=:p0"), {nFacId});
}

void TDb::SetTitle(const QString& sTag, int64_t nId, const QString& sTitle)
{
    CheckTag(sTag);
    ExecSql(QStringLiteral("UPDATE ") + sTag + QStringLiteral(" SET title=:p0 WHERE ") + sTag +
                QStringLiteral("_id=:p1"),
            {sTitle, nId});
}

void TDb::SetDescription(const QString& sTag, int64_t nId, const QString& sText)
{
    CheckTag(sTag);
    ExecSql(QStringLiteral("UPDATE ") + sTag + QStringLiteral(" SET description=:p1 WHERE ") + sTag +
                QStringLiteral("_id=:p2"),
            {sText, nId});
}

void TDb::SetCollapsed(const QString& sTag, int64_t nId, bool fCollapsed)
{
    CheckTag(sTag);
    ExecSql(QStringLiteral("UPDATE ") + sTag + QStringLiteral(" SET collapsed=:p1 WHERE ") + sTag +
                QStringLiteral("_id=:p2"),
            {fCollapsed, nId});
}

void TDb::SetAccessRight(const QString& sTag, int64_t nId, int64_t nArId)
{
    CheckTag(sTag);
    ExecSql(QStringLiteral("UPDATE ") + sTag + QStringLiteral(" SET ar_id=:p1 WHERE ") + sTag +
                QStringLiteral("_id=:p2"),
            {IdValue(nArId), nId});
}

// ---- TDb: values ----

TDbValue TDb::DateTimeValue(TDateTime dt)
{
    return dt == 0 ? int64_t(0) : DateTimeToUnix(dt);
}

TDbValue TDb::IdValue(int64_t nId)
{
    return nId == 0 ? TDbValue() : TDbValue(nId);
}

void TDb::SetParamDateTime(TDbQuery& q, TDateTime dt)
{
    q.AddParam(DateTimeValue(dt));
}

TDateTime TDb::GetFieldDateTime(const TDbQuery& q, int nField)
{
    const int64_t nSecs = q.AsInt64(nField);
    return nSecs == 0 ? TDateTime(0) : UnixToDateTime(nSecs);
}

void TDb::SetParamId(TDbQuery& q, int64_t nId)
{
    q.AddParam(IdValue(nId));
}

bool TDb::TryGetFieldId(const TDbQuery& q, int nField, int64_t& nId)
{
    switch (q.FieldKind(nField)) {
    case TDbValue::TKind::Int:
        nId = q.AsInt64(nField);
        return true;
    case TDbValue::TKind::Text: {
        bool fOk = false;
        const qlonglong n = q.AsString(nField).toLongLong(&fOk, 10);
        if (fOk)
            nId = n;
        return fOk;
    }
    default:
        return false;
    }
}

// ---- TDb: statement plumbing ----

int64_t TDb::ExecSql(const QString& sText, std::initializer_list<TDbValue> aValues)
{
    TDbQuery& q = *SQLDataSet1;
    q.SetText(sText);
    q.ClearParams();
    for (const TDbValue& v : aValues)
        q.AddParam(v);
    return q.ExecSQL();
}

int64_t TDb::InsertSql(const QString& sText, std::initializer_list<TDbValue> aValues)
{
    ExecSql(sText, aValues);
    return LastInsertRowId();
}

TDbQuery& TDb::OpenSql(const QString& sText, std::initializer_list<TDbValue> aValues)
{
    TDbQuery& q = *SQLDataSet1;
    q.SetText(sText);
    q.ClearParams();
    for (const TDbValue& v : aValues)
        q.AddParam(v);
    q.Open();
    return q;
}

std::unique_ptr<TDbQuery> TDb::NewQuery()
{
    return std::make_unique<TDbQuery>(*SQLConnection1);
}

int64_t TDb::LastInsertRowId() const
{
    return SQLConnection1->LastInsertRowId();
}
