#pragma once

// Small servers of tests/support (Python scripts) started on loopback for a test, and the
// throw-away certificates they serve.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <vector>

// The path of a file in tests/support.
QString TestSupportFile(const QString& AName);

// Makes ca.pem, server.pem/.key (signed by ca.pem) and foreign.pem/.key (signed by an unknown CA)
// in AFolder (see make_test_certs.sh); false when openssl failed.
bool MakeTestCerts(const QString& AFolder);

// The certificates of MakeTestCerts, made once per test program in a folder that lives as long as
// it; the client libraries are told to trust its CA. Empty when openssl failed.
QString SharedTestCerts();

// Polls APred every few milliseconds until it holds (true) or ASeconds have passed (false).
bool PollUntil(const std::function<bool()>& APred, int ASeconds = 20);

// One JSON object per line of a log file the scripts append to.
std::vector<QJsonObject> ReadJsonLines(const QString& AFileName);

// A script of tests/support run with the system's Python that prints "PORT <n>" once it listens and
// runs until its input closes. Ended (and waited for) with the object. Started with posix_spawn:
// QProcess starts children in a way that leaves ThreadSanitizer blind to the starting thread's
// later locks, so every lock the test thread takes afterwards would look absent and the queues it
// shares with worker threads would be reported as races.
class TLoopbackServer
{
public:
    TLoopbackServer(const QString& AScript, const QStringList& AArgs);
    ~TLoopbackServer();
    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;
    // 0 when it did not start within 20 s.
    uint16_t Port() const { return m_nPort; }
    QString ErrorOutput();

private:
    QTemporaryDir m_oDir; // the script's error output
    pid_t m_nPid = -1;
    int m_hIn = -1;
    uint16_t m_nPort = 0;
};

// tests/support/https_server.py serving the certificate of SharedTestCerts; GET serves the files of
// ARoot. Check Port() (0: it did not start).
std::unique_ptr<TLoopbackServer> StartHttpsServer(const QString& ALog, const QString& ARoot);
