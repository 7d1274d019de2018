#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

// Two pseudo-terminals joined by socat: the program opens Near() as its serial port, the test
// plays the device on Far(). Stopping socat (Unplug) takes the other side away from both, as an
// unplugged adapter does.
class TSocatPtyPair
{
public:
    TSocatPtyPair();
    ~TSocatPtyPair();
    TSocatPtyPair(const TSocatPtyPair&) = delete;
    TSocatPtyPair& operator=(const TSocatPtyPair&) = delete;

    bool IsReady() const { return m_fReady; }
    QString Near() const { return m_oDir.filePath(QStringLiteral("near")); }
    QString Far() const { return m_oDir.filePath(QStringLiteral("far")); }

    // The far end, opened raw and non-blocking on first use.
    int FarFd();
    void WriteFar(const QByteArray& a);
    // Reads from the far end until nBytes came or nMs passed.
    QByteArray ReadFar(int nBytes, int nMs = 3000);
    void Unplug();

private:
    QTemporaryDir m_oDir;
    QProcess m_oSocat;
    bool m_fReady = false;
    int m_hFar = -1;
};

// ser2net serving a serial device to Telnet clients with RFC 2217 on a loopback port.
class TSer2net
{
public:
    TSer2net(const QString& sDevice, uint32_t nBaud = 9600);
    ~TSer2net();
    TSer2net(const TSer2net&) = delete;
    TSer2net& operator=(const TSer2net&) = delete;

    bool IsReady() const { return m_fReady; }
    uint16_t Port() const { return m_nPort; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_nPort); }

private:
    QTemporaryDir m_oDir;
    QProcess m_oProc;
    uint16_t m_nPort = 0;
    bool m_fReady = false;
};

// A loopback port nobody listens on right now.
uint16_t FreeTcpPort();
