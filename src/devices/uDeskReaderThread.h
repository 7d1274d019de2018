#pragma once

// The thread of one desktop card reader: it gets the reader's port from the device search, learns
// the reader's model when none is known, chooses the reader's protocol and configures it, then
// follows the card on the reader, reading the lines that text-protocol readers send by themselves
// or polling the others every 333 ms. It keeps the connection state, the reader information and
// the current card for the main thread.
//
// Threads: the getters take the thread's lock and may be called from any thread. The two callbacks
// run on the reader's thread without the lock; the main window's only post a message (PostTo).
// DoPortReady runs on the main thread, where the device search fires its events.

#include "devices/uRdProto.h"
#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uDebugLog.h"
#include "foundation/uKeyNum.h"
#include "foundation/uNotifier.h"
#include "foundation/uSet.h"
#include "platform/uCriticalSection.h"
#include "platform/uEvent.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TDevPort;
class TDevSearchEvents;
class THWnd;

class TDeskReaderThread
{
public:
    enum class TStateFlag : uint8_t
    {
        sfMifSpeed, // the reader is switched to 230400 baud
        sfNoRats,   // the card refused RATS
        sfRatsMode  // RATS was already sent to the selected card
    };
    using TStateFlags = TSet<TStateFlag, 8>;
    using TNotifyEvent = std::function<void(TDeskReaderThread* ASender)>;

    // What the thread takes from the settings when it is created (a worker reads no settings).
    struct TOptions
    {
        uint8_t m_nStopBits = 2;
        bool m_fZI100Mod = true;
    };

    // The poll period of readers that do not send their cards by themselves, ms.
    static constexpr uint32_t kScanPeriod = 333;
    // The keep-alive of frame-mode readers, ms.
    static constexpr uint32_t kKeepAlivePeriod = 18000;
    // Every request's send and answer time-out, ms.
    static constexpr uint32_t kRequestTO = 2000;

    // AModel, ASn, AFwVersion and ABuild are what the document holds for the reader (ASn -1: none).
    // ASearch is the device search whose OnPortReady starts a new connection (g_pDevSearch when
    // null; none when there is no search). Starts the thread.
    TDeskReaderThread(TPortType APortType, const QString& APortName, bool AWiegand, TNotifyEvent AOnConnectChange,
                      TNotifyEvent AOnCardInsert, TRdModel AModel, int32_t ASn, uint32_t AFwVersion,
                      TDateTime ABuild, const TOptions& AOptions, TZMultiCaster* ASearch = nullptr);
    // Stops the thread and gives the port back.
    ~TDeskReaderThread();
    TDeskReaderThread(const TDeskReaderThread&) = delete;
    TDeskReaderThread& operator=(const TDeskReaderThread&) = delete;

    // Ends the thread; a wait in the middle of a request ends at once.
    void StopThread();

    void GetConnectionState(TConnectionStatus& VStatus, bool& VAfterError) const;
    void GetReaderInfo(TRdModel& VModel, int32_t& VSn, uint32_t& VFwVersion, TDateTime& VFwBuild) const;
    void GetCardInfo(TCardType& VType, TCardNum& VNum, bool& VPresent) const;

    // The device search reports a port ready: for this reader's port a new connection starts.
    void DoPortReady(TPortType APortType, const QString& APortName);

    // Callbacks that post WM_USER + 3 to the window with the sub-kind 4 (connection changed) or 5
    // (card presented) and the thread in lParam.
    static TNotifyEvent PostTo(const THWnd& AWnd, uintptr_t ASubKind);

    const TPortType m_nPortType;
    const QString m_sPortName;

private:
    void Execute();
    void HandleError();
    bool IsLoggable(TLogLevel ALevel) const;
    void AddLog(TLogMsgType AType, const QString& AText) const;
    void LogError(const QString& AText) const;

    // Waits at most AMs for one of the four events and serves the port's; raises EAbort when the
    // thread is terminated.
    void WaitEvents(uint32_t AMs);
    void SendRequest(const QByteArray& ARequest);
    // Receives until the input is not empty and AComplete holds (true) or the time-out passed (false).
    bool WaitResponse(const std::function<bool()>& AComplete);
    void Purge();

    bool Connect();
    void OpenPort();
    void ClosePort();
    void ReleasePort();
    void Disconnect(bool AAfterError);
    void SetConnectStatus(TConnectionStatus AStatus, bool AAfterError);
    bool AskInfo();
    void SetReaderInfo(TRdModel AModel, int32_t ASn, uint32_t AFwVersion, TDateTime ABuild);
    bool SetCard(TCardType AType, const TCardNum& ANum, bool AFire);
    bool CardRecorded() const;

    // The text protocol.
    void Ascii_Command(const char* AName, const QByteArray& AText);
    void Ascii_GetCard();
    void Ascii_Poll(bool AFirst);
    void Ascii_ProcessInput();
    // Handles the complete lines of the input; with AFire each parsed line is recorded.
    void Ascii_TakeLines(bool ARecord, bool AFire);

    // The STX protocol.
    QByteArray Mif_Exec(uint8_t ACommand, const QByteArray& AData);
    bool MifReplyComplete();
    void Mif_SetAsciiMode(bool AToText, int ASpeedIdx);
    void Mif_Reset1356(uint16_t AMs);
    void Mif_PowerOff();
    void Mif_Sign(uint8_t ACode, uint8_t AArg);
    void Mif_RAS(uint16_t& VAtqa, uint8_t& VSak, TCardNum& VUid);
    bool Mif_RR(const TCardNum& AUid);
    bool Mif_Rats(QByteArray& VAts);
    bool Mif_Auth(uint8_t ABlock, const QByteArray& AKey);
    bool Mif_Transceive(const QByteArray& AData, QByteArray& VAnswer);
    bool Mif_PlusAuth(uint16_t AKeyNo, const QByteArray& AKey);
    // The whole ATS and its historical bytes (both empty when the card has none).
    void Mif_GetAts(QByteArray& VAts, QByteArray& VHist);
    bool Mif_ProbeSl3();
    bool Mif_ProbeSl0();
    void Mif_GetCard(bool AFirst);
    // The card type of a new card from SAK, ATQA and ATS; 0 in VType when undetermined.
    TCardType MifTypeOfNewCard(uint16_t AAtqa, uint8_t ASak, const TCardNum& AUid);
    void Mif_Poll();

    // The C0 protocol.
    bool Rf73_Exec(uint8_t ACommand, const QByteArray& AData, QByteArray& VData);
    void Rf73_ReadCards(TCardNum& VTemic, TCardNum& VEmMarine);
    void Rf73_Sign(uint8_t A, uint8_t B);
    void Rf73_GetCard(bool AFirst);
    void Rf73_Poll();

    const bool m_fWiegand;
    const TNotifyEvent FOnConnectChange;
    const TNotifyEvent FOnCardInsert;
    const TOptions m_rOptions;
    std::unique_ptr<TDevSearchEvents> m_oDSEvents;
    TZMultiCaster* m_pSearch = nullptr;
    mutable TCriticalSection m_oCrit;
    std::array<TEvent, 4> m_aEvents;
    std::atomic<bool> m_fTerminated{false};
    std::atomic<bool> m_fNeedConnect{true};
    std::thread m_oThread;

    uint32_t m_nWait = INFINITE;
    std::unique_ptr<TDevPort> m_oPort;
    QString m_sLogTags;
    HRESULT m_nErrorCode = 0;
    TConnectionStatus m_nConnectStatus = TConnectionStatus::csDisconnected;
    bool m_fAfterConnectError = false;
    uint32_t m_nConnectTick = 0;
    TRdModel m_nModel;
    int32_t m_nSn;
    uint32_t m_nFwVersion;
    TDateTime m_dtFwBuild;
    TRdProto m_nProto = TRdProto::rpAscii;
    TStateFlags m_nState;
    uint32_t m_nScanPeriod = kScanPeriod;
    uint32_t m_nScanTick = 0;
    uint8_t m_nMifPkId = 0;
    uint32_t m_nRequestTick = 0;
    uint8_t m_nMifError = 0;
    TCardType m_nCardType = TCardType::cCardUndef;
    TCardNum m_rCardNum;
    bool m_fCardPresent = false;
    // The ATS of the selected card, once asked.
    QByteArray m_aAts;
    QByteArray m_aHist;
};
