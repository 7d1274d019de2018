#pragma once

// The device search: the one object that knows which serial ports of recognised USB devices are
// present, probes ports for converters and desktop card readers, writes what it finds into the
// document's device model, tells its listeners when ports come and go, and runs asynchronous port
// commands (open, close, proxy serial numbers, reboot of a network converter) on its thread.
//
// Threads: TDevSearch lives on the main thread. Its search thread (TDevSearchThread) shares data
// with it only under m_oCS; it wakes the main thread by posting message 1025 to the hidden window,
// and the main thread wakes it only through PostThreadMsg. Other threads call OpenPortAsync,
// ClosePortAsync and RemoveAsyncCmd, wait on their own event and then read the command's status
// and port.

#include "devices/uConverterPortOpener.h"
#include "devices/uDevSearchThread.h"
#include "foundation/uAppSettingsFields.h"
#include "foundation/uAppTypes.h"
#include "foundation/uNotifier.h"
#include "foundation/uReturnCodes.h"
#include "foundation/uSet.h"
#include "platform/uCriticalSection.h"
#include "platform/uMessageWindow.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TAppSettings;
class TCvtInfo;
class TCvtPortInfo;
class TComPortEnum;
class TComPortWatcher;
class TDbDoc;
class TDevPort;
class TEvent;
class TSimpleNotifier;

// One asynchronous command of the device search. Status (m_nStatus, E_PENDING while pending) and
// flags change only under the search's lock; the status leaves E_PENDING exactly once. Owned by the
// search from its ...Async call until the thread frees it after RemoveAsyncCmd.
class TDevSearchCmd : public TPortOpenCmd
{
public:
    enum class TCvtDtcCmdKind : uint8_t
    {
        CvtDtcCmdUndef,
        CvtDtcCmdOpenPort,
        CvtDtcCmdClosePort,
        CvtDtcCmdGetProxySn,
        CvtDtcCmdRebootIP
    };
    enum class TCvtDtcCmdFlag : uint8_t
    {
        cdcfDeleted,  // not kept in m_nFlags: see m_fDeleted
        cdcfScanPort, // waits for a probe of the same port to end and hand its port over
        cdcfSend,
        cdcfReceive,
        cdcfConnect,
        cdcfAuth
    };
    using TCvtDtcCmdFlags = TSet<TCvtDtcCmdFlag, 8>;
    // Called on the main thread when a command without done event ends; must call RemoveAsyncCmd.
    using TDoneEvent = std::function<void(TDevSearchCmd* ASender)>;

    TCvtDtcCmdKind m_nKind = TCvtDtcCmdKind::CvtDtcCmdUndef;
    // Not owned; signalled by the thread when the command ends.
    TEvent* m_hDoneEvent = nullptr;
    TDoneEvent m_pDoneEvent;
    // The thread's own progress flags: only the search thread changes them.
    TCvtDtcCmdFlags m_nFlags;
    // Removed by its owner (on the main thread, while the thread may be working on it); the thread
    // drops it.
    std::atomic<bool> m_fDeleted{false};
    uint32_t m_nTick = 0;
    int32_t m_nTries = 0;
    int32_t m_nProxySn = 0;
    TPortType m_nPortType = TPortType::ptPortUndef;
    // The port, or the proxy or converter address.
    QString m_sPortName;
    uint32_t m_nAuthKey = 0;
    // The serial numbers a proxy reported.
    std::vector<int32_t> m_oProxySn;
};

// A present serial port of a recognised USB device.
struct TDevComPortInfo
{
    QString m_sPortName;
    bool m_fDeskReader = false;
    TCvtModel m_nCvtModel = TCvtModel::CvtModelUndef;
    TRdModel m_nRdModel = TRdModel::rmModelUndef;
};

// A listening port opened or closed by the thread, queued for the main thread.
struct TCvtLMsg
{
    uint16_t m_nTcpPort = 0;
    bool m_fOpenMode = false;
    HRESULT m_nStatus = S_OK;
    int32_t m_nTries = 0;
};

// The search thread's copy of the settings (TDevSearchSettings, with the thread).
TDevSearchSettings DevSearchSettingsFrom(const TAppSettings& ASettings);

// A listener of the device search; handlers run on the main thread, the last attached listener first.
class TDevSearchEvents : public TZEvents
{
public:
    using TDevPortExistEvent =
        std::function<void(void* ASender, TPortType APortType, const QString& APortName, bool ADeskReader)>;
    using TDevListenerEvent = std::function<void(void* ASender, uint16_t ATcpPort, HRESULT AStatus, int32_t ATries)>;

    TDevPortExistEvent OnPortInsert;
    TDevPortExistEvent OnPortRemove;
    TDevPortExistEvent OnPortReady;
    TDevListenerEvent OnOpenListener;
    TDevListenerEvent OnCloseListener;
};

// The model a USB device's product text names: the first two rows of the product-text table give
// converters, the other six desktop readers; exact, case-sensitive comparison.
TCvtModel UsbNameToCvtModel(const QString& AName);
TRdModel UsbNameToRdModel(const QString& AName);
// The table of recognised USB identities: false for a pair not in it; else whether it is a desktop
// reader, and the reader model when the identity alone tells it.
bool LookupUsbIdentity(uint16_t AVendor, uint16_t AProduct, bool& VDeskReader, TRdModel& VRdModel);

class TDevSearch : public TZMultiCaster, public IDevPortOpener
{
public:
    // The document and settings default to the program's (g_pDbDoc, g_pAppSettings); the COM port
    // list is read from ASysRoot ("/sys") and the device nodes are followed in ADevRoot ("/dev").
    explicit TDevSearch(TDbDoc* ADoc = nullptr, TAppSettings* ASettings = nullptr,
                        const QString& ASysRoot = QStringLiteral("/sys"),
                        const QString& ADevRoot = QStringLiteral("/dev"));
    // Stops the search first.
    ~TDevSearch() override;

    bool Enabled() const { return m_fEnabled; }
    // Starts or stops the search; an exception while starting disables it again and travels on.
    void SetEnabled(bool Value);

    void Lock() { m_oCS.Enter(); }
    void Unlock() { m_oCS.Leave(); }
    TCriticalSection& CS() { return m_oCS; }

    // A user-requested new search for converters and/or desktop readers.
    void Rescan(bool ACvts, bool ARds);

    // Any thread. The thread opens the port (a proxy port also through the proxy) and signals hEvent.
    // On success m_oPort holds the open port; the caller takes it out, then calls RemoveAsyncCmd.
    TDevSearchCmd* OpenPortAsync(TPortType APortType, const QString& APortName, uint32_t AuthKey,
                                 TEvent* hEvent) override;
    // Any thread. Hands a port back (the command owns it from now on) and signals hEvent when done.
    TDevSearchCmd* ClosePortAsync(TPortType APortType, const QString& APortName, std::unique_ptr<TDevPort> APort,
                                  TEvent* hEvent) override;
    // Main thread. ADoneEvent runs on the main thread when the command ends.
    TDevSearchCmd* GetProxySnAsync(const QString& AProxyAddr, uint32_t AAuthKey, TDevSearchCmd::TDoneEvent ADoneEvent);
    TDevSearchCmd* RebootIPAsync(const QString& AAddr, uint32_t AAuthKey, TDevSearchCmd::TDoneEvent ADoneEvent);
    // Any thread. A pending command ends with E_ABORT; the caller must not use the command afterwards.
    // A command that is no longer listed (removed before) is left alone.
    void RemoveAsyncCmd(TPortOpenCmd* ACmd) override;

    // Where the UDP search sends its request: the converters' UDP port (9000) and the broadcast
    // address (255.255.255.255, host byte order). Tests point them at loopback.
    void SetUdpTarget(uint16_t APort, uint32_t ABroadcast);

    // The asynchronous commands not yet freed by the thread; under the lock.
    int CmdCount() const { return static_cast<int>(m_oCmds.size()); }

    // The present recognised COM ports, ascending by name; read under the lock.
    std::vector<TDevComPortInfo> m_oComPorts;

private:
    friend class TDevSearchThread;

    void StartSearch();
    void StopSearch();
    void SetDeviceNotify(bool AOn);
    void PostThreadMsg(TDevSearchThread::TCvtSTMsgs AMsgs);
    void LoadListenPorts();
    void UpdateSearchSettings();
    void ReloadSettings();
    void SettingsChanged(TSimpleNotifier* ASender);
    void PublishSettings();
    // m_nCvtTypes and m_nRdTypes from the settings.
    void UpdateSearchTypes();
    void UpdateComPorts(bool AInit, bool ARescanCvts, bool ARescanRds);
    // The present recognised COM ports, ascending by name.
    std::vector<TDevComPortInfo> EnumComPorts() const;
    bool IsDelayedCom(const QString& AName) const;
    void AddDelayedCom(const QString& AName);
    void RemoveDelayedCom(const QString& AName);
    void ProcessDelayedComPorts();
    bool BindPortToCvt(TCvtModel AModel, int32_t ASn, TPortType APortType, const QString& APortName);
    // The converter record of (model, serial number): a port's own converter when it is that one (also
    // one without a serial number), else the document's, else a new one with these values.
    TCvtInfo* TakeCvtInfo(TCvtPortInfo* APortI, TCvtModel AModel, int32_t ASn, int64_t AAuthKey, uint32_t AFwVersion,
                          TDateTime AFwBuild, TCvtMode AMode, bool* VCreated = nullptr);
    bool TryStartScanPort(TPortType APortType, const QString& APortName, bool ADeskReader, TRdModel ARdModel);
    void StartScanPort(TPortType APortType, const QString& APortName, bool ADeskReader, TRdModel ARdModel);
    void WndProc(TMessage& AMessage);
    void UMSearchNotify();
    void ProcessDonePorts();
    void ProcessListenerMsgs();
    // The network side: server ports to resolve, their addresses, and the network port records
    // from the UDP answers and the identified clients of the listening ports.
    void RequestIpInfos();
    void ApplyIpInfos();
    void UpdateNetPorts(bool AInit);
    void ProcessReconnectedClients();
    bool NetSearched() const;
    void ProcessDoneCmds();
    // The first ended command with a done callback that is not in ACalled.
    TDevSearchCmd* ExtractDoneCmd(const std::vector<TDevSearchCmd*>& ACalled);
    void AppIdle();
    void DeviceChanged();
    // Ends every pending command with E_ABORT once no thread serves them.
    void AbortPendingCmds();
    bool UsbSearched() const;
    void ReportException(const char* AWhere);
    TDevSearchCmd* AddAsyncCmd(std::unique_ptr<TDevSearchCmd> ACmd);

    // Calls that handler of every listener that has one, the last attached first.
    template <class THandler, class... TArgs>
    void FireEvent(THandler TDevSearchEvents::*AHandler, const TArgs&... AArgs);
    void DoPortInsert(TPortType APortType, const QString& APortName, bool ADeskReader);
    void DoPortRemove(TPortType APortType, const QString& APortName, bool ADeskReader);
    void DoPortReady(TPortType APortType, const QString& APortName, bool ADeskReader);
    void DoOpenListener(uint16_t ATcpPort, HRESULT AStatus, int32_t ATries);
    void DoCloseListener(uint16_t ATcpPort);

    TDbDoc& Doc() const;
    TAppSettings& Settings() const;

    bool m_fEnabled = false;
    TCriticalSection m_oCS;
    std::unique_ptr<TDevSearchThread> m_oTr;
    // The hidden window, and the handle the thread posts to (safe after the window is gone).
    std::unique_ptr<TMessageWindow> m_oWnd;
    THWnd m_hWnd;
    // The device-change notification: a watch on the device folder.
    std::unique_ptr<TComPortWatcher> m_hNotify;
    std::vector<std::unique_ptr<TDevSearchCmd>> m_oCmds;
    std::unique_ptr<TComPortEnum> m_oComPortEnum;
    bool m_fUpdateComPorts = false;
    // Inserted COM ports waiting for the insert delay: name and tick at insertion, ascending by name.
    std::vector<std::pair<QString, uint32_t>> m_oDelayedCom;
    std::unique_ptr<QTimer> m_oDelayedComTimer;
    std::unique_ptr<QTimer> m_oIdleTimer;
    std::vector<TCvtLMsg> m_oCvtLMsgs;
    TCvtTypes m_nCvtTypes;
    TReaderTypes m_nRdTypes;
    std::vector<uint16_t> m_oListenPorts;
    // Read by the thread under m_oCS.
    TDevSearchSettings m_rSettings;
    uint16_t m_nUdpPort = 9000;
    uint32_t m_nUdpBroadcast = 0xFFFFFFFFu;

    TDbDoc* m_pDoc;
    TAppSettings* m_pSettings;
};

// The program's one device search; null while there is none. The start-up sets it.
extern TDevSearch* g_pDevSearch;
