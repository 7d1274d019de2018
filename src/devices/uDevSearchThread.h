#pragma once

// The worker thread of the device search. On every pass it serves its owner's messages, the
// asynchronous commands (open and close a port for another thread, a proxy's serial numbers, the
// reboot of a network converter) and the probes of ports for converters and desktop card readers;
// then it waits on its events for at most m_nWait ms. It never blocks inside a pass: opening,
// sending and receiving are driven by the port events and by deadlines that lower m_nWait.
//
// Threads: the thread and the main thread share the owner's m_oCS. Under it live the message mask,
// the notification bits, the new, running and done probe lists, and the owner's command list with
// every command's status. The thread never touches the document or the settings object; it reports
// by notification bits and message 1025 (WM_USER + 1) to the owner's hidden window.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uDebugLog.h"
#include "foundation/uReturnCodes.h"
#include "foundation/uSet.h"
#include "platform/uCriticalSection.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <thread>
#include <vector>

class TCvtListener;
class TDevPort;
class TDevSearch;
class TDevSearchCmd;
class TEvent;
class TUdpScanPort;

// The settings the search thread works with: a copy the main thread publishes under the lock, since
// a worker must not read the settings object. Times in ms; -1 (or INFINITE) means no limit.
struct TDevSearchSettings
{
    uint8_t m_nCvtStopBits = 2;
    uint32_t m_nOpenPortPeriod = 1000;
    int32_t m_nCvtConnectTO = 30000;
    int32_t m_nCvtRequestTO = 5000;
    int32_t m_nCvtRequestTries = 1;
    uint32_t m_nCvtCheckPeriod = 0xFFFFFFFFu;
    // Listening ports and their clients.
    bool m_fForwardPorts = false;
    uint32_t m_nOpenListenerPeriod = 5000;
    uint32_t m_nAllClientTimeout = 2000;
    // The UDP search; m_nUdpScanPeriod -1: searches only when the owner asks.
    int32_t m_nUdpScanPeriod = 5000;
    int32_t m_nUdpRequestTO = 2000;
    int32_t m_nUdpTries = 2;
    // Where the search request goes: the converters' UDP port and the broadcast address (host byte
    // order). Fixed for the program; tests point them at loopback.
    uint16_t m_nUdpPort = 9000;
    uint32_t m_nUdpBroadcast = 0xFFFFFFFFu;
    // The owner searches network converters (cvtIP).
    bool m_fCvtIP = false;
};
// One probe of a port for a converter or a desktop card reader.
class TDevScanPort
{
public:
    enum class TCvtScanPortFlag : uint8_t
    {
        cspfDeleted,     // taken by the owner (a finished probe) or to be dropped (a running one)
        cspfSend,        // the request is being sent
        cspfReceive,     // waiting for the answer
        cspfOpenPortCmd, // an open-port command waits for this probe's port
        cspfReconnect,   // a client connected again
        cspfRdAskDone    // the reader request was given up; the converter request is used
    };
    using TCvtScanPortFlags = TSet<TCvtScanPortFlag, 8>;

    TDevScanPort(TPortType APortType, const QString& APortName, bool ADeskReader, TRdModel AConnRdModel);
    ~TDevScanPort();

    TPortType m_nPortType;
    QString m_sPortName;
    // Only the reader request is tried.
    bool m_fDeskReader;
    // The reader model known from the USB identity; sets the speed of the reader request.
    TRdModel m_nConnRdModel;
    std::unique_ptr<TDevPort> m_oPort;
    TCvtScanPortFlags m_nFlags;
    uint32_t m_nRequestTick = 0;
    int32_t m_nTries = 0;
    // E_PENDING while running, then S_OK (a device answered) or a failure code.
    HRESULT m_nStatus = E_PENDING;
    TCvtModel m_nCvtModel = TCvtModel::CvtModelUndef;
    TRdModel m_nRdModel = TRdModel::rmModelUndef;
    int32_t m_nSn = -1;
    uint32_t m_nFwVersion = 0;
    TDateTime m_dtFwBuild = 0;
    TCvtMode m_nMode = TCvtMode::CvtModeUndef;
    int64_t m_nAuthKey = -1;
    // The device's information lines.
    QString m_sInfo;
};

// A server port whose host the thread resolves: the address it found and whether the host lies
// in a local subnet (the broadcast reaches it) or must be asked directly.
struct TCvtIpInfo
{
    // Host, ":" and TCP port.
    QString m_sPortName;
    bool m_fAlwaysPresent = false;
    // The resolved address as dotted text.
    QString m_sIP;
    bool m_fBroadcast = false;
    // E_PENDING while not resolved.
    HRESULT m_nStatus = E_PENDING;
};

// One network converter that answered the UDP search.
struct TUdpCvtInfo
{
    enum class TUdpCvtInfoFlag : uint8_t
    {
        ucifMark,       // not answered yet in the running search
        ucifClient,     // one of its links is connected to a port this program listens on
        ucifMaybeClient // one of its links names a listened port; whether it is connected is not known yet
    };
    using TUdpCvtInfoFlags = TSet<TUdpCvtInfoFlag, 8>;

    // The TCP ports of links 1 and 2 (0: not reported) and their connection texts.
    std::array<uint16_t, 2> m_aLPorts{};
    std::array<QString, 2> m_sLConns;
    TCvtModel m_nModel = TCvtModel::CvtModelUndef;
    int32_t m_nSn = -1;
    uint32_t m_nFwVersion = 0;
    // 0 unlocked, 1 locked, -1 not reported.
    int32_t m_nLock = -1;
    TUdpCvtInfoFlags m_nFlags;
};

// One identified client of a listening port as the owner copies it under the lock.
struct TCvtClientInfo
{
    // The remote address.
    QString m_sKey;
    // "%d@%d": serial number and listening port.
    QString m_sPortName;
    TCvtModel m_nCvtModel = TCvtModel::CvtModelUndef;
    int32_t m_nSn = -1;
    uint32_t m_nFwVersion = 0;
    TDateTime m_dtFwBuild = 0;
    TCvtMode m_nMode = TCvtMode::CvtModeUndef;
    int64_t m_nAuthKey = -1;
    QString m_sInfo;
};

class TDevSearchThread
{
public:
    enum class TCvtSTFlag : uint8_t
    {
        cstfPendingCmds,
        cstfNeedUdpScan,
        cstfUdpScan,
        cstfNeedOpenListeners,
        cstfClientInit,
        cstfUdpInfoInit
    };
    using TCvtSTFlags = TSet<TCvtSTFlag, 8>;
    // Posted by the owner, served at the start of the next pass.
    enum class TCvtSTMsg : uint8_t
    {
        cstmListenPorts,
        cstmOpenListeners,
        cstmCheckCmds,
        cstmNewScanPort,
        cstmCheckComPorts,
        cstmCheckTcpPorts,
        cstmCheckScanPorts,
        cstmScanUdp,
        cstmIpInfo
    };
    using TCvtSTMsgs = TSet<TCvtSTMsg, 16>;
    // Raised for the owner.
    enum class TCvtSTN : uint8_t
    {
        cstnScanPort,
        cstnUdpInfo,
        cstnClient,
        cstnClientReconn,
        cstnCvtLMsg,
        cstnCmdDone,
        cstnIpInfo
    };
    using TCvtSTNs = TSet<TCvtSTN, 8>;

    // The fixed events: 0 wakes the thread, 1 listening sockets, 2 TCP ports of probes and commands,
    // 3 UDP sockets; from 4 on three per COM probe slot (send done, receive done, communication).
    static constexpr int kFixedEvents = 4;
    static constexpr int kMaxComSlots = 20;

    // Starts running at once unless ASuspend (then Start).
    TDevSearchThread(TDevSearch* AOwner, bool ASuspend);
    // Stops the thread, then frees the lists and closes the events.
    ~TDevSearchThread();
    TDevSearchThread(const TDevSearchThread&) = delete;
    TDevSearchThread& operator=(const TDevSearchThread&) = delete;

    void Start();
    // Sets Terminated, wakes the thread and waits for it to end; it finishes its pass first.
    void StopThread();
    // Wakes the thread.
    void UpdateThread();
    void Lock();
    void Unlock();
    // The owner's lock, which the thread's shared lists live under.
    TCriticalSection& OwnerCS() const;

    // Main thread: ORs the messages into the pending mask under the lock and wakes the thread.
    void PostMsgs(TCvtSTMsgs AMsgs);
    // Main thread: returns and clears the notification bits (under the lock).
    TCvtSTNs GetNotification();
    // Under the lock sets the bit, then posts message 1025 to the owner's hidden window.
    void SendNotifications(TCvtSTN AMsg);
    void AddCvtLMsg(uint16_t ATcpPort, bool AOpenMode, HRESULT AStatus, int32_t ATries);

    // Index-free look-ups (under the lock): the running probe of a port, or null.
    TDevScanPort* FindComPort(const QString& APortName) const;
    TDevScanPort* FindTcpPort(const QString& APortName) const;
    // The first open-port command with that type and exactly that name, or null (under the lock).
    TDevSearchCmd* FindOpenPortCmd(TPortType APortType, const QString& APortName) const;

    // Under the lock: a pending command takes AStatus; then its done event is signalled, or
    // cstnCmdDone is raised for a command with a done callback.
    void StopCmd(TDevSearchCmd* ACmd, HRESULT AStatus);
    // Ends a probe: hands its open port to a waiting open-port command or frees it, sets the final
    // status, raises cstnScanPort and, with AMoveInDone, moves it to the done list.
    void StopScanPort(TDevScanPort* AScanPort, HRESULT AStatus, bool AMoveInDone);

    // The listener of a TCP port, or null (thread, or under the lock).
    TCvtListener* FindListenerByPort(uint16_t ATcpPort) const;
    // Main thread, under the lock: the identified clients of every listening port.
    std::vector<TCvtClientInfo> IdentifiedClients() const;
    // Main thread, under the lock: the names of identified clients that connected again since the
    // last call (their reconnection flag is cleared).
    QStringList TakeReconnectedClients();

    bool IsLoggable(TLogLevel ALevel) const;
    // One debug-log line with the tags "CvtSearch " + ATags.
    void AddLog(TLogMsgType AMsgType, const QString& ATags, const QString& AMsgText) const;

    // The result code an exception stands for: an EDevPortError its code, a system error
    // 0x80070000 | (errno & 0xFFFF) (0 for 0), anything else E_FAIL.
    static HRESULT ExceptionToStatus(const std::exception_ptr& AError);

    // Shared with the owner under its lock.
    std::vector<std::unique_ptr<TDevScanPort>> m_oNewPorts;
    std::vector<std::unique_ptr<TDevScanPort>> m_oDonePorts;
    std::map<QString, std::unique_ptr<TDevScanPort>> m_oComPorts;
    std::map<QString, std::unique_ptr<TDevScanPort>> m_oTcpPorts;
    TCvtSTFlags m_nFlags;
    // UDP answers keyed by the sender's address, "_" and the decimal serial number.
    std::map<QString, TUdpCvtInfo> m_oUdpInfos;
    // Server ports to resolve, handed over by the owner (m_fIpInfsNew: a list not yet taken), and
    // the resolved ones for the owner to take.
    std::vector<TCvtIpInfo> m_oIpInfsReq;
    bool m_fIpInfsNew = false;
    std::vector<TCvtIpInfo> m_oIpInfs;

private:
    friend class TCvtListener;

    void Execute();
    // One pass of the main loop: messages, commands, probes, then the wait on the events.
    void RunPass();
    void HandleException(const std::exception_ptr& AError);
    // Lowers m_nWait to the time left until ATick + APeriod; false when that deadline has passed.
    bool WaitUntil(uint32_t ATick, uint32_t APeriod);
    void LowerWait(uint32_t AMs);
    // m_nFlags under the lock (the main thread reads them).
    bool HasFlag(TCvtSTFlag AFlag) const;
    void SetFlag(TCvtSTFlag AFlag, bool AOn);
    void ProcessTMsgs();

    // Probes.
    void ProcessNewScanPort();
    void CheckComPorts();
    void CheckTcpPorts();
    void CheckDonePorts();
    bool _TryAddComScan(TDevScanPort* AScanPort, int& VSlot);
    void _RemoveComScan(TDevScanPort* AScanPort);
    void ProcessComPorts();
    void ProcessTcpPorts();
    void ProcessComPortSendEvent(int ASlot);
    void ProcessComPortReceiveEvent(int ASlot);
    void ProcessComPortRxEvent(int ASlot);
    void ProcessTcpPortEvent();
    // Runs AHandle on the port of the probe in the slot; a failure ends the probe.
    void ProcessComSlotEvent(int ASlot, void (*AHandle)(TDevPort&));
    void ProcessProbes(const std::map<QString, std::unique_ptr<TDevScanPort>>& AProbes);
    void DropDeletedProbes(std::map<QString, std::unique_ptr<TDevScanPort>>& AProbes);
    void ProcessScanPort(TDevScanPort* AScanPort);
    // Steps of ProcessScanPort: E_PENDING while the probe goes on (or after it was ended here),
    // else the result of this try.
    HRESULT StepScanPort(TDevScanPort* AScanPort);
    bool PrepareScanPort(TDevScanPort* AScanPort, HRESULT& VStatus);
    HRESULT SendScanRequest(TDevScanPort* AScanPort);
    HRESULT ReceiveScanAnswer(TDevScanPort* AScanPort);
    // A failed try: the status for the next try (E_PENDING) or the final one.
    HRESULT RetryScanPort(TDevScanPort* AScanPort, HRESULT AStatus);
    std::unique_ptr<TDevPort> NewPort(TPortType APortType) const;

    // Commands.
    void CheckCmds();
    void ProcessCmds();
    void ProcessOpenPortCmd(TDevSearchCmd* ACmd);
    void _StopOpenPortCmd(TDevSearchCmd* ACmd, HRESULT AStatus);
    void ProcessClosePortCmd(TDevSearchCmd* ACmd);
    // The channel through a proxy: the last step of an open-port command for a ptProxy port.
    void ProcessProxyChannel(TDevSearchCmd* ACmd);
    void ProcessGetProxySnCmd(TDevSearchCmd* ACmd);
    // Sends a proxy request once and waits until it has gone: true when the answer is awaited; a
    // request that cannot be sent within the request time-out ends the command.
    bool _SendRequest(TDevSearchCmd* ACmd, TDevPort& APort, const QString& ARequest);
    void ProcessRebootIPCmd(TDevSearchCmd* ACmd);
    void _StopRebootIPCmd(TDevSearchCmd* ACmd, HRESULT AStatus);
    // Steps of ProcessOpenPortCmd for ports the thread opens itself; false when the command waits or ended.
    bool GetOpenCmdPort(TDevSearchCmd* ACmd);
    bool OpenCmdPort(TDevSearchCmd* ACmd);
    // When the thread ends: ports of commands still pending stop selecting on the thread's events.
    void DetachCmdPorts();
    // Open and close commands for clients of listening ports.
    void ProcessOpenClientCmd(TDevSearchCmd* ACmd);
    void ProcessCloseClientCmd(TDevSearchCmd* ACmd);
    // Gives a client's connection that a command holds back to the client, unless the client has
    // a new one.
    void ReturnClientPort(TDevSearchCmd* ACmd);

    // Listening ports.
    void UpdateListenPorts();
    void ProcessClients();
    void ProcessClientEvent();
    void CloseListeners();
    // Serves every client of the listener with AServe, last first, and removes those it lets go.
    void ServeClients(TCvtListener* AListener, bool (TCvtListener::*AServe)(TDevScanPort*));
    // Removes and frees a client of a listening port.
    void RemoveClient(TCvtListener* AListener, const QString& AKey);
    // The identified client of a listening port with that serial number, or null.
    TDevScanPort* FindIdentifiedClient(uint16_t ATcpPort, int32_t ASn) const;

    // The UDP search.
    void UdpStartScan();
    void UdpScan();
    // Sends one round: false when no adapter has an address of that index (the direct round was sent).
    bool UdpSendRound();
    void UdpStopScan();
    void UdpFreePorts();
    void _UdpInitAddrs();
    void ProcessUdpPort(TUdpScanPort* AUdpScan, bool& VNotify);
    // Takes one answer from the address; false when nothing changed.
    bool TakeUdpAnswer(const QString& AAddr, const QByteArray& ADatagram);
    void ProcessUdpPortEvent();
    void UpdateUdpCvtInfos();
    void UpdateIpInfos();

    TDevSearch* FOwner;
    std::thread m_oThread;
    std::atomic<bool> m_fTerminated{false};
    std::vector<std::unique_ptr<TEvent>> m_oEvents;
    // Events 0 and 2, which other threads and ports use while slot events come and go.
    TEvent* m_hWake = nullptr;
    TEvent* m_hTcpEvent = nullptr;
    std::vector<TDevScanPort*> m_oComScans;
    uint32_t m_nWait = 0;
    TCvtSTMsgs m_nTMsgs;
    TCvtSTNs m_nNotifs;
    // The owner's published settings, copied under the lock at the start of every pass.
    TDevSearchSettings m_rSettings;

    // Listening ports, ascending by TCP port (changed under the lock, read by the thread without it).
    std::vector<std::unique_ptr<TCvtListener>> m_oListeners;
    uint32_t m_nClientInitTick = 0;
    // Event 1, which the listening sockets and their clients signal.
    TEvent* m_hListenEvent = nullptr;
    // Event 3, which the UDP sockets signal.
    TEvent* m_hUdpEvent = nullptr;

    // The UDP search: per adapter its addresses (address, netmask), the round's address index (-1
    // before the first round, INT32_MAX after the direct round), the sockets, the tick of the
    // last round and the tries of this search; the addresses asked directly, ascending.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> m_oUdpAddrs;
    int32_t m_nUdpI = -1;
    std::vector<std::unique_ptr<TUdpScanPort>> m_oUdpPorts;
    std::unique_ptr<TUdpScanPort> m_oSingleUdp;
    uint32_t m_nUdpTick = 0;
    int32_t m_nUdpTries = 0;
    std::vector<uint32_t> m_oUdpIps;
};
