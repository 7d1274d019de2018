#pragma once

// What the database tests share: a temporary folder, the sqlite3 command-line program to look at a
// file as another program would, and a TDb that lets a test issue statements of its own.

#include "database/uDb.h"
#include "support/ChildProcess.h"
#include "support/QStringPrint.h"
#include "support/TestPaths.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// TDb with its statement plumbing opened up for tests.
class TTestDb : public TDb
{
public:
    using TDb::ExecSql;
    using TDb::InsertSql;
    using TDb::LastInsertRowId;
    using TDb::NewQuery;
    using TDb::OpenSql;
    using TDb::SQLConnection;

    // The first column of the first row of a query, as text ("" when there is no row).
    QString Scalar(const QString& sSql, std::initializer_list<TDbValue> aValues = {})
    {
        TDbQuery& q = OpenSql(sSql, aValues);
        const QString s = q.Eof() ? QString() : q.AsString(0);
        q.Close();
        return s;
    }
};

struct TSqliteResult
{
    int nExitCode = -1;
    QString sOut;
    QString sErr;
};

// Runs "sqlite3 -batch <file> <sql>" (or the script given as standard input when sSql is empty). It
// starts through posix_spawn, as every child of the tests does (support/ChildProcess.h).
inline TSqliteResult RunSqlite(const QString& sFile, const QString& sSql, const QString& sInputFile = QString())
{
    TSqliteResult r;
    QTemporaryDir dir;
    const QString sOutFile = dir.filePath(QStringLiteral("out"));
    const QString sErrFile = dir.filePath(QStringLiteral("err"));
    const int nIn = sInputFile.isEmpty() ? -1 : ::open(QFile::encodeName(sInputFile).constData(), O_RDONLY);
    const int nOut = ::open(QFile::encodeName(sOutFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QStringList aArgs = {QStringLiteral("sqlite3"), QStringLiteral("-batch"), QStringLiteral("-bail"), sFile};
    if (!sSql.isEmpty())
        aArgs << sSql;
    const bool fInputOk = sInputFile.isEmpty() || nIn >= 0;
    const pid_t nPid = fInputOk && nOut >= 0 ? SpawnChild(aArgs, nIn, nOut, sErrFile) : -1;
    for (int fd : {nIn, nOut})
        if (fd >= 0)
            ::close(fd);
    if (nPid < 0) {
        r.sErr = QStringLiteral("sqlite3 did not run");
        return r;
    }
    r.nExitCode = WaitOrKillChild(nPid, 60000);
    const auto ReadAll = [](const QString& APath) {
        QFile f(APath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    };
    r.sOut = ReadAll(sOutFile);
    r.sErr = ReadAll(sErrFile);
    return r;
}

// The output of sqlite3 for a query that must succeed.
inline QString Sqlite(const QString& sFile, const QString& sSql)
{
    const TSqliteResult r = RunSqlite(sFile, sSql);
    EXPECT_EQ(r.nExitCode, 0) << "sqlite3 failed on " << sSql.toStdString() << ": " << r.sErr.toStdString();
    return r.sOut;
}

// The schema as the sqlite3 program reports it: every table's columns, and its foreign keys.
inline const QString ColumnsQuery = QStringLiteral(
    "SELECT m.name, p.cid, p.name, p.type, p.\"notnull\", ifnull(p.dflt_value, '-'), p.pk "
    "FROM sqlite_schema m, pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' "
    "ORDER BY m.name, p.cid");
inline const QString ForeignKeysQuery =
    QStringLiteral("SELECT m.name, f.\"from\", f.\"table\", f.\"to\", f.on_update, f.on_delete "
                   "FROM sqlite_schema m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' "
                   "ORDER BY m.name, f.\"from\"");

inline QString ReadTestData(const QString& sName)
{
    QFile f(TestDataFile(QStringLiteral("storage/") + sName));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << sName.toStdString();
    return QString::fromUtf8(f.readAll()).trimmed();
}

inline QString TestDataPath(const QString& sName)
{
    return TestDataFile(QStringLiteral("storage/") + sName);
}

inline QByteArray FileHash(const QString& sPath)
{
    QFile f(sPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Each test in its own temporary folder.
class DbFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_oDir.isValid()); }
    QString Path(const QString& sName) const { return m_oDir.filePath(sName); }

    // A new database file of the current schema, prepared and closed again.
    QString MakeCurrentDb(const QString& sName = QStringLiteral("test_2.db"))
    {
        const QString sFile = Path(sName);
        TDb db;
        db.SetFileName(sFile);
        db.Open();
        db.Prepare();
        db.Close();
        return sFile;
    }

    QTemporaryDir m_oDir;
};
