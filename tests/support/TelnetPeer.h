#pragma once

#include "WaitBudget.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A TCP server on 127.0.0.1 for the port tests, playing a serial-to-network adapter. It accepts
// clients on its own thread, keeps what the current client sends, and in Telnet mode decodes it
// on its own (doubled 0xFF, commands, negotiations, subnegotiations), checks every RFC 2217
// COM-PORT subnegotiation, and answers SET-BAUDRATE as an access server does (command 101 with the
// rate). It shares no code with the ports it tests.
class TTelnetPeer
{
public:
    // fTelnet false: a plain TCP peer, bytes taken as they come. sGreeting is sent to each new
    // client at once (a Telnet server's opening negotiation, for instance). sHost and nPort: the
    // IPv4 address and port to listen on (0: any free port); throws when it cannot listen there.
    explicit TTelnetPeer(bool fTelnet = true, QByteArray sGreeting = {}, const char* sHost = "127.0.0.1",
                         uint16_t nPort = 0);
    ~TTelnetPeer();
    TTelnetPeer(const TTelnetPeer&) = delete;
    TTelnetPeer& operator=(const TTelnetPeer&) = delete;

    uint16_t Port() const { return m_nPort; }
    QString Address() const { return QStringLiteral("%1:%2").arg(m_sHost).arg(m_nPort); }

    // Wait up to nMs for the condition; true when it holds.
    bool WaitClient(int nMs = kWaitBudgetMs);
    bool WaitData(int nBytes, int nMs = kWaitBudgetMs);
    bool WaitBaudRates(size_t nCount, int nMs = kWaitBudgetMs);
    bool WaitClientClosed(int nMs = kWaitBudgetMs);

    // Everything the client sent, as it came.
    QByteArray Raw() const;
    // The data bytes after Telnet decoding (the raw bytes in plain mode).
    QByteArray Data() const;
    // The SET-BAUDRATE rates asked for, in order.
    std::vector<uint32_t> BaudRates() const;
    // Malformed Telnet or RFC 2217 sequences met, one text each.
    std::vector<QString> Errors() const;
    int ClientCount() const;

    // Sends to the current client as given.
    void SendRaw(const QByteArray& a);
    // Stops or resumes reading, so that the client's sends back up.
    void SetReading(bool fOn);
    // Closes the current client: an orderly close, or a reset (RST) with fReset.
    void CloseClient(bool fReset = false);

private:
    void Run();
    void TakeBytes(const char* p, int n);
    void OnSubnegotiation(const QByteArray& a);

    const bool m_fTelnet;
    const QByteArray m_sGreeting;
    const QString m_sHost;
    int m_hListen = -1;
    int m_aWake[2] = {-1, -1};
    uint16_t m_nPort = 0;
    std::thread m_oThread;

    mutable std::mutex m_oLock;
    std::condition_variable m_oCond;
    int m_hClient = -1;
    int m_nClients = 0;
    bool m_fClientClosed = false;
    bool m_fReading = true;
    bool m_fStop = false;
    QByteArray m_aRaw, m_aData, m_aSub;
    std::vector<uint32_t> m_aRates;
    std::vector<QString> m_aErrors;
    // Telnet decoder state: 0 data, 1 after IAC, 2 option byte, 3 in subnegotiation, 4 IAC in it.
    int m_nState = 0;
};
