#pragma once

// A private Firebird server started by a test (firebird_server.sh): its own folder, a free loopback
// port, a SYSDBA password of the test's choosing. The test process takes the server's folder as its
// Firebird root too, so that files opened through the embedded engine share the server's lock files.
// isql-fb is the independent peer that makes and reads the databases. Needs the packages
// firebird3.0-server and firebird3.0-utils.

#include "ChildProcess.h"
#include "TestPaths.h"
#include "WaitBudget.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

class TFirebirdTestServer
{
    static constexpr int kServerEndGraceMs = 5000;

public:
    explicit TFirebirdTestServer(const QString& APassword) : m_sPassword(APassword)
    {
        if (!m_oDir.isValid()) {
            m_sError = QStringLiteral("no temporary folder");
            return;
        }
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) {
                m_sError = QStringLiteral("no free port");
                return;
            }
            m_nPort = probe.serverPort();
        }
        qputenv("FIREBIRD", QFile::encodeName(m_oDir.path()));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(m_oDir.path() + QStringLiteral("/lock")));
        qputenv("FIREBIRD_TMP", QFile::encodeName(m_oDir.path()));
        m_nPid = SpawnChild({QStringLiteral("bash"), ScriptPath(), m_oDir.path(), QString::number(m_nPort), APassword},
                            -1, -1, m_oDir.path() + QStringLiteral(".log"));
        if (m_nPid < 0) {
            m_sError = QStringLiteral("firebird_server.sh did not start");
            return;
        }
        const QDeadlineTimer deadline(kWaitBudgetMs);
        while (!deadline.hasExpired()) {
            if (ChildEnded(m_nPid)) {
                m_nPid = -1;
                m_sError = QStringLiteral("the server ended: ") + ReadLog();
                return;
            }
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_nPort);
            if (s.waitForConnected(200)) {
                m_fReady = true;
                return;
            }
            QThread::msleep(50);
        }
        m_sError = QStringLiteral("the server did not listen: ") + ReadLog();
    }
    ~TFirebirdTestServer()
    {
        if (m_nPid > 0) {
            // With several servers running side by side, one now and then stays up after SIGTERM
            // (idle, no attachment left); its folder holds nothing the tests need, so it gets a few
            // seconds to end by itself and is killed then.
            ::kill(m_nPid, SIGTERM);
            WaitOrKillChild(m_nPid, kServerEndGraceMs);
        }
        QFile::remove(m_oDir.path() + QStringLiteral(".log"));
    }
    TFirebirdTestServer(const TFirebirdTestServer&) = delete;
    TFirebirdTestServer& operator=(const TFirebirdTestServer&) = delete;

    bool Ready() const { return m_fReady; }
    const QString& Error() const { return m_sError; }
    const QString& Password() const { return m_sPassword; }
    QString Dir() const { return m_oDir.path(); }
    // The name through which the client reaches AFile of the server's folder.
    QString RemoteName(const QString& AFile) const
    {
        return QStringLiteral("localhost/%1:%2/%3").arg(m_nPort).arg(m_oDir.path(), AFile);
    }
    // A plain file of the server's folder (opened through the embedded engine).
    QString LocalName(const QString& AFile) const { return m_oDir.path() + QLatin1Char('/') + AFile; }

    // Runs the isql-fb script ASql, with ADatabase given on its command line unless empty (the script
    // then creates or connects itself); its output, and VOk false when it failed.
    QString Isql(const QString& ADatabase, const QString& ASql, bool* VOk = nullptr) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Texts in and out as UTF-8.
        QStringList args{QStringLiteral("-q"),        QStringLiteral("-b"),     QStringLiteral("-ch"),
                         QStringLiteral("UTF8"),      QStringLiteral("-user"),  QStringLiteral("SYSDBA"),
                         QStringLiteral("-password"), m_sPassword};
        if (!ADatabase.isEmpty())
            args << ADatabase;
        p.start(QStringLiteral("isql-fb"), args);
        p.write(ASql.toUtf8());
        p.closeWriteChannel();
        const bool fOk = p.waitForFinished(kWaitBudgetMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (VOk)
            *VOk = fOk;
        return QString::fromUtf8(p.readAll());
    }

private:
    // As the device emulator's script is found (EmuProcess.h): the benchmarks have no test paths.
    static QString ScriptPath()
    {
#ifdef BRELV_HAS_TEST_PATHS
        return TestSourceDir() + QStringLiteral("/support/firebird_server.sh");
#else
        return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/firebird_server.sh");
#endif
    }
    QString ReadLog() const
    {
        QFile f(m_oDir.path() + QStringLiteral(".log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    QString m_sPassword;
    QTemporaryDir m_oDir;
    quint16 m_nPort = 0;
    pid_t m_nPid = -1;
    bool m_fReady = false;
    QString m_sError;
};
