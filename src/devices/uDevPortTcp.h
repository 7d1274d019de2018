#pragma once

#include "devices/uDevPort.h"
#include "platform/uEvent.h"

#include <QByteArray>

#include <deque>

// A TCP device port: network converters, serial-to-network adapters, proxies, and converters that
// connect in to a listening port (adopted with Attach).
//
// It connects without blocking (psConnecting until the connection is made or refused; the owner
// times the attempt out), keeps the connection alive (first probe after 60 s of silence, then every
// 10 s), and is driven by one event: the socket is selected on the main event like a socket's event
// selection, for the connection, for data to read, for room to write while output waits, and for the
// peer's close. Each selected condition signals once and is re-armed by ProcessEvents.
//
// With Telnet framing (m_fUseNvt, fixed at creation) every 0xFF sent is doubled, Telnet commands,
// option negotiations and subnegotiations are stripped from what arrives, and a baud rate is set on
// the remote serial port with the RFC 2217 SET-BAUDRATE request. Without it, bytes pass unchanged
// both ways and no rate is sent.
class TDevTcpPort : public TDevPort
{
public:
    explicit TDevTcpPort(TEvent* AEvent = nullptr, bool AUseNvt = true);
    ~TDevTcpPort() override;

    void SetEvents(TEvent* AEvent, TEvent* ASendEvent, TEvent* AReceiveEvent) override;
    bool TryOpen() override;
    void Close() override;
    bool IsOpened() const override { return m_hPort >= 0; }
    bool CanSetBaud(uint32_t) override { return true; }
    void SetConfig(uint32_t ABaud, uint8_t AStopBits, uint8_t AEventChar) override;
    void ProcessEvents() override;
    void Send(const void* AData, int32_t ACount) override;
    void ProcessSendEvent() override { ProcessEvents(); }
    void Clear(bool AIn, bool AOut) override;
    int32_t GetInCount() override;
    bool Receive() override;
    void ProcessReceiveEvent() override { ProcessEvents(); }

    // Adopts a connected socket (closing its own connection first) and from then on owns it.
    void Attach(int h);
    // Hands back the socket, leaving the port closed without touching the connection.
    int Detach();
    // Keep-alive on: first probe after 60000 ms of silence, then every 10000 ms.
    void PrepareSocket();

    // Host and service of a port name split at its last ":" (brackets around an IPv6 literal are
    // removed); false for a name without ":", with nothing before or after it, or with a port
    // number above 65535.
    static bool SplitPortName(const QString& AName, QString& AHost, QString& AService);
    // The RFC 2217 SET-BAUDRATE request for a rate: FF FA 2C 01, the rate big-endian, FF F0, with
    // every 0xFF among the option, command and rate bytes doubled.
    static QByteArray BaudRequest(uint32_t ABaud);

    const bool m_fUseNvt;

protected:
    void _Close();
    void _SendBaud(uint32_t ABaud);
    void _DoSend();
    bool _DoReceive();
    void _AddInData(const uint8_t* AData, int32_t ACount);
    int32_t _FindEventChar(int32_t AOffset) const;
    // Raises for a failed call (AStatus < 0) with the socket error.
    void CheckSockStatus(int AStatus);
    // True when the failed call (AStatus < 0) would have blocked; raises for any other failure.
    bool CheckWouldBlock(int AStatus);
    // Nothing for 0; a connection aborted, reset, broken or timed out by the keep-alive sets psDown
    // and raises 0x80040229, any other error 0x80040207; logged as "Error %d".
    void ProcessSockError(int AError);

    int m_hPort = -1;
    std::deque<QByteArray> m_oOut;
    uint8_t m_aReadBuf[512];
    bool m_fBsMode = false;
    bool m_fLongNvtCmd = false;
    // The byte after a negotiation command (WILL, WONT, DO, DONT) is its option, dropped with it.
    bool m_fNvtOption = false;
    // The peer closed its side and everything it sent has been read.
    bool m_fPeerClosed = false;

private:
    // Selects on the main event what the state asks for: the connection while connecting, else
    // data and close, plus room to write while output waits.
    void SelectEvents();
    bool OnSocketReady(short nRevents);
    int SocketError() const;

    TEventSelection m_oSel;
};
