#pragma once

#include "foundation/uByteBuffer.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "foundation/uReturnCodes.h"
#include "foundation/uSet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

class TEvent;

// The carriage return that ends the text lines of converters and readers.
inline constexpr uint8_t kLineEnd = 0x0D;
// What asks a converter who it is, and the speed it is asked at.
inline constexpr uint8_t kCvtInfoRequest[] = {0xC8, 0x0D, 0x69, 0x0D};
inline constexpr uint32_t kCvtRequestBaud = 230400;

// The listed bytes as a byte array.
QByteArray BytesOf(std::initializer_list<uint8_t> ABytes);
// The system's text for an errno value.
QString SysErrorText(int nErr);

// A port failure: the result code (0x800402xx) and the system error number: errno, the resolver's
// EAI_* code for a failed host name look-up, 0 when none.
class EDevPortError : public Exception
{
public:
    EDevPortError(HRESULT AErrorCode, int ASysError);

    HRESULT m_nError;
    int m_nSysError;
};

// A device port: moves bytes between the program and a converter or desk reader without ever
// blocking, collects received bytes in m_rIn, and wakes its owner through the owner's events.
//
// Threads: a port has no lock. One thread owns it at a time and makes every call; the owner waits
// on the events it handed over with SetEvents and, when one is signalled, calls ProcessEvents,
// ProcessSendEvent or ProcessReceiveEvent. A port passes to another thread by that thread calling
// SetEvents with its own events before anything else.
//
// Failures raise EDevPortError; the one failure reported by a result is a port in use (TryOpen
// false). After a raise with psDown set, the device or connection is gone and the owner closes.
class TDevPort
{
public:
    enum class TPortState : uint8_t
    {
        psConnecting,
        psReceiving,
        psSending,
        psDown
    };
    using TPortStates = TSet<TPortState, 8>;

    TDevPort() = default;
    virtual ~TDevPort() = default;
    TDevPort(const TDevPort&) = delete;
    TDevPort& operator=(const TDevPort&) = delete;

    // Hands the port the owner's events: AEvent for everything else (arrival of data, connection
    // events), ASendEvent when pending output can go on, AReceiveEvent when a pending read is done.
    // The events are not owned and must outlive their use by the port.
    virtual void SetEvents(TEvent* AEvent, TEvent* ASendEvent, TEvent* AReceiveEvent) = 0;
    // Opens FPortName with the stored configuration; false when the port exists but another
    // program holds it; raises on every other failure.
    virtual bool TryOpen() = 0;
    virtual void Close() = 0;
    virtual bool IsOpened() const = 0;
    virtual bool CanSetBaud(uint32_t ABaud) = 0;
    // Stores the configuration and applies it when open. ABaud 0 keeps the device's rate;
    // AStopBits 0 one stop bit, 1 one and a half, 2 two; AEventChar ends a frame (0: none).
    virtual void SetConfig(uint32_t ABaud, uint8_t AStopBits, uint8_t AEventChar) = 0;
    // Handles what the main event signalled and re-arms it.
    virtual void ProcessEvents() = 0;
    // Queues the bytes and starts writing.
    virtual void Send(const void* AData, int32_t ACount) = 0;
    virtual void ProcessSendEvent() = 0;
    // Discards buffered input (m_rIn and what the driver holds), output, or both.
    virtual void Clear(bool AIn, bool AOut) = 0;
    // Waits until the driver has put every byte sent on the line (a port without a driver queue
    // of its own returns at once).
    virtual void Drain() {}
    // Bytes available: in m_rIn plus those not yet fetched.
    virtual int32_t GetInCount() = 0;
    // Fetches what has arrived into m_rIn; true when any byte was added.
    virtual bool Receive() = 0;
    virtual void ProcessReceiveEvent() = 0;

    bool IsConnecting() const { return m_nState.Contains(TPortState::psConnecting); }
    bool IsReceiving() const { return m_nState.Contains(TPortState::psReceiving); }
    bool IsSending() const { return m_nState.Contains(TPortState::psSending); }
    bool IsDown() const { return m_nState.Contains(TPortState::psDown); }

    // Appends to m_rIn and logs the bytes as received.
    void AddToIn(const void* AData, int32_t ACount);
    void RemoveFromIn(int32_t ACount);

    bool IsLoggable(TLogLevel ALevel) const;
    // One line of the debug log with FPortName as its source.
    void AddLog(TLogMsgType AMsgType, const QString& AMsgText);
    void AddLog_Open();
    void AddLog_Close();
    void AddLog_Send(const void* AData, int32_t ACount);
    void AddLog_Clear(bool AIn, bool AOut);
    // A text (an authorisation key) that the traffic log shows as asterisks wherever it appears.
    void AddLogSecret(const QByteArray& ASecret);

    // Set by the owner right after creating the port.
    QString FPortName;
    bool FLogHex = false;
    TLogComponent FLogComponent = TLogComponent::lcUndef;

    TEvent* FEvent = nullptr;
    uint8_t FEventChar = 0;
    uint8_t FStopBits = 0;
    TByteBuffer m_rIn;
    uint32_t m_nBaud = 0;
    TPortStates m_nState;

protected:
    // ">> (%d) %s" or "<< (%d) %s" with the bytes in hexadecimal or as text, at debug level; secrets
    // and the key in a converter's information text are masked.
    void LogData(const char* APrefix, const void* AData, int32_t ACount);

private:
    std::vector<QByteArray> m_aLogSecrets;
};
