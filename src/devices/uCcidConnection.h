#pragma once

// PC/SC smart-card readers used as desk readers. One connection holds a resource-manager context,
// watches the list of readers and the card state of every reader connected to it on a thread of its
// own, and on a new card reads the card's type from its answer to reset and its UID with the get-data
// command FF CA 00 00 00.
//
// Threads: every operation is called on the main thread. The callbacks (OnRdListChange and each
// reader's event) run on the watch thread without any lock; the main window's only post a message.
// The record lists change only while the watch thread is stopped: each operation that changes them
// stops the thread first and starts it again afterwards.

#include "foundation/uAppTypes.h"
#include "foundation/uKeyNum.h"
#include "foundation/uReturnCodes.h"
#include "platform/uCriticalSection.h"
#include "platform/uEvent.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class THWnd;

enum class TCcidEventType : uint8_t
{
    ceReaderState = 0, // the reader came or went
    ceCardInsert = 1,  // a card was read
    ceCardRemove = 2   // the card was taken away
};

struct TCcidCardInfo
{
    TCardType nCardType = TCardType::cCardUndef;
    TCardNum rCardNum;
    int8_t nSL = -1;    // security level, -1 none
    int8_t nTypeX = -1; // extra type code, -1 none
};

class TCcidConnection;
// Sender, reader handle, event.
using TCcidNotifyEvent = std::function<void(TCcidConnection* ASender, uintptr_t AHandle, TCcidEventType AEvent)>;

class TCcidConnection
{
public:
    // One connected reader; a handle is its index in the list plus 1.
    struct TRdHandle
    {
        QString m_sReader; // empty: a free slot
        bool m_fRdPresent = false;
        TCcidNotifyEvent m_oEvent;
        TCcidCardInfo m_rCardInfo;
        bool m_fCardPresent = false;
    };
    using PRdHandle = const TRdHandle*;
    using TNotifyEvent = std::function<void(TCcidConnection* ASender)>;

    // The reader name whose state record reports readers arriving and leaving.
    static constexpr char kPnPNotification[] = "\\\\?PnP?\\Notification";

    TCcidConnection();
    ~TCcidConnection();
    TCcidConnection(const TCcidConnection&) = delete;
    TCcidConnection& operator=(const TCcidConnection&) = delete;

    // Opens the smart-card client library unless it is open; false, with the message that names it in
    // VError, when it cannot be opened.
    static bool OpenLibrary(QString& VError);
    // Establishes the context (user scope) unless one exists. Without the client library the error is
    // SCARD_E_NO_SERVICE with OpenLibrary's message.
    bool PrepareScardContext();
    // Watches (or no longer watches) readers arriving and leaving.
    bool EnableRdDetect(bool AEnable);
    // Follows the reader AReader; VHandle gets its handle (0 on failure). The result is whether
    // the watch thread started.
    bool ConnectReader(const QString& AReader, TCcidNotifyEvent AEvent, uintptr_t& VHandle);
    // 0 is no reader and gives true. A freed handle is reused by the next ConnectReader.
    bool DisconnectReader(uintptr_t AHandle);
    // The handle's record, or null. Its fields change on the watch thread: read the card with
    // GetCardInfo, which copies it under the lock.
    PRdHandle GetReaderByHandle(uintptr_t AHandle) const;
    // The card on the reader and whether the reader and a card are present; false for an unknown handle.
    bool GetCardInfo(uintptr_t AHandle, TCcidCardInfo& VInfo, bool& VCardPresent, bool& VRdPresent) const;

    // The readers the resource manager knows, in its order. No reader is success with an empty
    // list. AContext must be a context no watch thread waits on (pcsc-lite serves one call of a
    // context at a time).
    static int32_t ListScardReaders(intptr_t AContext, QStringList& VList);

    intptr_t SCCxt() const { return m_hSC; }
    HRESULT ErrorCode() const;
    QString ErrorText() const;
    // Called on the watch thread when readers arrive or leave; set it while no thread runs.
    void SetOnRdListChange(TNotifyEvent AEvent) { FOnRdListChange = std::move(AEvent); }

    // The main window's callbacks: WM_USER + 3 with the sub-kind 1 (reader list changed), 2 (a
    // reader's state changed) or 3 (the card on a reader changed), the reader handle in lParam.
    static TNotifyEvent PostRdListTo(const THWnd& AWnd);
    static TCcidNotifyEvent PostReaderEventTo(const THWnd& AWnd);

private:
    struct TStates;

    bool StartWatch();
    void StopWatch(bool AReleaseContext);
    void WatchLoop();
    void ServeStateChanges();
    // One wait for changes of the records; a PC/SC result.
    int32_t WaitForChanges();
    void ReadCard(size_t AState);
    void HandleException();
    void FireEvent(uintptr_t AHandle, TCcidEventType AEvent);
    bool CheckResult(int32_t ACode);
    bool CheckResponse(const uint8_t* AAnswer, int ACount);
    void SetError(HRESULT ACode, const QString& AText);

    intptr_t m_hSC = 0;
    std::unique_ptr<TStates> m_oStates;
    bool m_fRdDetector = false;
    std::vector<std::unique_ptr<TRdHandle>> m_oReaders;
    TNotifyEvent FOnRdListChange;
    intptr_t m_hCard = 0;
    uint32_t m_nCcidProtocol = 0;
    HRESULT m_nErrorCode = 0;
    QString m_sErrorText;
    // Guards what the main thread reads while the watch thread writes: the handles' presence and
    // card fields, and the error.
    mutable TCriticalSection m_oLock;
    std::thread m_oThread;
    std::atomic<bool> m_fTerminated{false};
    TEvent m_oStopEvent;
    TEvent m_oEndedEvent;
};
