// PC/SC readers through pcsc-lite: the context, the reader records, the watch thread and the card
// read from its answer to reset and the get-data command.

#include "devices/uCcidConnection.h"

#include "devices/uATRParser.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "foundation/uLateLib.h"
#include "platform/uMessageWindow.h"

#include <winscard.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace {

// pcsc-lite is opened when a smart-card reader is first used (foundation/uLateLib.h).
struct TPcscApi
{
    // The types come from the winscard.h declarations, so they always match the header, and
    // decltype alone creates no link-time need for the library.
    decltype(&::SCardEstablishContext) SCardEstablishContext = nullptr;
    decltype(&::SCardReleaseContext) SCardReleaseContext = nullptr;
    decltype(&::SCardCancel) SCardCancel = nullptr;
    decltype(&::SCardListReaders) SCardListReaders = nullptr;
    decltype(&::SCardFreeMemory) SCardFreeMemory = nullptr;
    decltype(&::SCardGetStatusChange) SCardGetStatusChange = nullptr;
    decltype(&::SCardConnect) SCardConnect = nullptr;
    decltype(&::SCardDisconnect) SCardDisconnect = nullptr;
    decltype(&::SCardTransmit) SCardTransmit = nullptr;
    // The library's protocol control records (SCARD_PCI_T0, SCARD_PCI_T1).
    const SCARD_IO_REQUEST* pPciT0 = nullptr;
    const SCARD_IO_REQUEST* pPciT1 = nullptr;
};

TLateApi<TPcscApi>& PcscLib()
{
    // Constructed on the first call and shared from then on; C++ makes this initialisation safe
    // when threads arrive together.
    static TLateApi<TPcscApi> s_oApi("libpcsclite.so.1", QStringLiteral("Reading cards on smart-card readers"),
                                     [](TLateLib& ALib, TPcscApi& VApi) {
                                         ALib.Get("SCardEstablishContext", VApi.SCardEstablishContext);
                                         ALib.Get("SCardReleaseContext", VApi.SCardReleaseContext);
                                         ALib.Get("SCardCancel", VApi.SCardCancel);
                                         ALib.Get("SCardListReaders", VApi.SCardListReaders);
                                         ALib.Get("SCardFreeMemory", VApi.SCardFreeMemory);
                                         ALib.Get("SCardGetStatusChange", VApi.SCardGetStatusChange);
                                         ALib.Get("SCardConnect", VApi.SCardConnect);
                                         ALib.Get("SCardDisconnect", VApi.SCardDisconnect);
                                         ALib.Get("SCardTransmit", VApi.SCardTransmit);
                                         // These two are data objects, not functions. The
                                         // SCARD_PCI_T0 and SCARD_PCI_T1 macros would refer to
                                         // them at link time, so their addresses are looked up by
                                         // name instead.
                                         ALib.Get("g_rgSCardT0Pci", VApi.pPciT0);
                                         ALib.Get("g_rgSCardT1Pci", VApi.pPciT1);
                                     });
    return s_oApi;
}

// The library's functions once a context was established: every other call needs one, so it comes
// after the open (the watch thread starts after it too).
std::atomic<const TPcscApi*> g_pPcsc{nullptr};

const TPcscApi& Pcsc()
{
    // There is no null check: OpenLibrary must have succeeded before. The acquire pairs with its
    // release store, so a thread that sees the pointer also sees the filled table.
    return *g_pPcsc.load(std::memory_order_acquire);
}

// Pause of the watch thread after a failed wait, so that a lasting failure does not turn the loop
// into a busy one.
constexpr uint32_t kWaitAfterFailureMs = 1000;
constexpr uint32_t kCancelRetryMs = 100;
// These three values tell the receiving window what changed; they travel as the first argument of
// the posted message.
constexpr uintptr_t kRdListChanged = 1;
constexpr uintptr_t kRdStateChanged = 2;
constexpr uintptr_t kCardChanged = 3;
constexpr uint8_t kGetUid[] = {0xFF, 0xCA, 0x00, 0x00, 0x00};
// Room for the identifier and the two status bytes behind it, so an identifier can have up to 22
// bytes.
constexpr int kGetUidAnswerSize = 24;
// A fresh record: nothing known yet, so the first wait reports the reader's state at once.
constexpr DWORD kNewRecordEventState = SCARD_STATE_UNKNOWN;

} // namespace

// The reader-state records the watch thread waits on, with the reader names they point to.
struct TCcidConnection::TStates
{
    // Both vectors run in parallel: the name at an index belongs to the record at the same index.
    // They are changed only while the watch thread is stopped, which is why they have no lock.
    std::vector<SCARD_READERSTATE> aRecords;
    // Each string has its own allocation because the records keep its c_str(). Strings stored
    // directly in the vector would move when it grows, and short ones would take their characters
    // with them.
    std::vector<std::unique_ptr<std::string>> aNames;
    // Wakes the wait when readers arrive, while the owner watches no reader list itself.
    SCARD_READERSTATE rWake{};

    TStates() { rWake.szReader = TCcidConnection::kPnPNotification; }

    void Add(const QString& AReader, uintptr_t AHandle)
    {
        aNames.push_back(std::make_unique<std::string>(AReader.toStdString()));
        SCARD_READERSTATE r{};
        r.szReader = aNames.back()->c_str();
        // The handle travels in the record's user data. Handle 0 marks the record for the reader
        // list itself.
        r.pvUserData = reinterpret_cast<void*>(AHandle);
        r.dwCurrentState = 0;
        r.dwEventState = kNewRecordEventState;
        aRecords.push_back(r);
    }
    void RemoveByHandle(uintptr_t AHandle)
    {
        for (size_t i = 0; i < aRecords.size(); ++i) {
            if (reinterpret_cast<uintptr_t>(aRecords[i].pvUserData) == AHandle) {
                // Both erasures are needed to keep the indexes in step.
                aRecords.erase(aRecords.begin() + static_cast<ptrdiff_t>(i));
                aNames.erase(aNames.begin() + static_cast<ptrdiff_t>(i));
                return;
            }
        }
    }
    bool Empty() const { return aRecords.empty(); }
};

TCcidConnection::TCcidConnection() : m_oStates(std::make_unique<TStates>()) {}

TCcidConnection::~TCcidConnection()
{
    // The thread has to be joined before the members go, since destroying a joinable std::thread
    // ends the program.
    StopWatch(true);
}

// Turns the exception for a missing library into a result and a text. Calling it again is
// harmless, as it stores the same table.
bool TCcidConnection::OpenLibrary(QString& VError)
{
    try {
        g_pPcsc.store(&PcscLib().Get(), std::memory_order_release);
        return true;
    } catch (const ELibraryMissing& e) {
        VError = e.Message();
        return false;
    }
}

bool TCcidConnection::PrepareScardContext()
{
    // The context is made once and kept across restarts of the watch; 0 means there is none.
    if (m_hSC != 0)
        return true;
    QString sMissing;
    if (!OpenLibrary(sMissing)) {
        // What a machine without pcsc-lite lacks is the smart-card service.
        SetError(static_cast<HRESULT>(SCARD_E_NO_SERVICE), sMissing);
        return false;
    }
    SCARDCONTEXT hContext = 0;
    if (!CheckResult(Pcsc().SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &hContext)))
        return false;
    m_hSC = static_cast<intptr_t>(hContext);
    return true;
}

// Starts the watch thread unless it is already running, which also counts as success.
bool TCcidConnection::StartWatch()
{
    if (!PrepareScardContext())
        return false;
    if (!m_oThread.joinable()) {
        // StopWatch leaves the flag and both events set. A stale stop event would cut short the
        // pause after a failure, and a stale ended event would stop the cancel loop before the new
        // thread has finished.
        m_fTerminated = false;
        m_oStopEvent.Reset();
        m_oEndedEvent.Reset();
        m_oThread = std::thread([this] { WatchLoop(); });
    }
    return true;
}

// Ends the watch thread and returns after it is gone. It must not be called from a reader or
// reader-list callback: these run on the watch thread, which would then wait for its own end.
void TCcidConnection::StopWatch(bool AReleaseContext)
{
    if (m_oThread.joinable()) {
        // The flag comes before the event and the cancel, so that the thread, once woken by
        // either, sees that it should finish.
        m_fTerminated = true;
        m_oStopEvent.Set();
        // A cancel that comes before the thread enters its wait is lost: repeat it until the thread ends.
        do {
            Pcsc().SCardCancel(static_cast<SCARDCONTEXT>(m_hSC));
        } while (!m_oEndedEvent.Wait(kCancelRetryMs));
        m_oThread.join();
    }
    // Released only after the join, because the thread uses the context until its end. Callers
    // that merely restart the watch pass false and keep it.
    if (AReleaseContext && m_hSC != 0) {
        Pcsc().SCardReleaseContext(static_cast<SCARDCONTEXT>(m_hSC));
        m_hSC = 0;
    }
}

bool TCcidConnection::EnableRdDetect(bool AEnable)
{
    if (AEnable == m_fRdDetector)
        return true;
    // The records may be changed only while no thread is reading them; the context is kept for the
    // restart.
    StopWatch(false);
    if (AEnable) {
        if (!PrepareScardContext())
            return false;
        m_oStates->Add(QString::fromLatin1(kPnPNotification), 0);
    } else {
        m_oStates->RemoveByHandle(0);
    }
    m_fRdDetector = AEnable;
    // Without records there is nothing to watch, so leaving the thread stopped is a success.
    return m_oStates->Empty() || StartWatch();
}

// Takes the first free slot or adds one, then restarts the watch with the new record. The handle
// is the slot index plus one, which keeps 0 for the reader list.
bool TCcidConnection::ConnectReader(const QString& AReader, TCcidNotifyEvent AEvent, uintptr_t& VHandle)
{
    VHandle = 0;
    StopWatch(false);
    if (!PrepareScardContext())
        return false;
    // An empty name marks a slot freed by DisconnectReader. If the second of three readers was
    // disconnected, the next one connected gets handle 2 again.
    const auto itFree = std::find_if(m_oReaders.begin(), m_oReaders.end(),
                                     [](const std::unique_ptr<TRdHandle>& p) { return p->m_sReader.isEmpty(); });
    const bool fReused = itFree != m_oReaders.end();
    const size_t nIdx = fReused ? static_cast<size_t>(itFree - m_oReaders.begin()) : m_oReaders.size();
    try {
        if (!fReused)
            m_oReaders.push_back(std::make_unique<TRdHandle>());
        TRdHandle& r = *m_oReaders[nIdx];
        {
            TCSLock oLock(m_oLock);
            r.m_sReader = AReader;
            // Assumed present at first: if the reader turns out to be absent, the change from true
            // to false is what fires the ceReaderState event.
            r.m_fRdPresent = true;
            r.m_oEvent = std::move(AEvent);
            r.m_rCardInfo = TCcidCardInfo();
            r.m_fCardPresent = false;
        }
        m_oStates->Add(AReader, nIdx + 1);
    } catch (...) {
        // Undoes a half-made entry. A reused slot is blanked, since removing it would shift the
        // handles behind it; a new one is last and can be erased, provided the push_back itself
        // had succeeded.
        if (fReused) {
            TCSLock oLock(m_oLock);
            *m_oReaders[nIdx] = TRdHandle();
        } else if (m_oReaders.size() > nIdx) {
            m_oReaders.erase(m_oReaders.begin() + static_cast<ptrdiff_t>(nIdx));
        }
        throw;
    }
    // Set before the thread starts, so the caller's variable already holds the handle when the
    // first event comes.
    VHandle = nIdx + 1;
    return StartWatch();
}

// Handle 0 is accepted as nothing to do; an unknown or already freed handle gives false and leaves
// the watch running.
bool TCcidConnection::DisconnectReader(uintptr_t AHandle)
{
    if (AHandle == 0)
        return true;
    if (AHandle > m_oReaders.size() || m_oReaders[AHandle - 1]->m_sReader.isEmpty())
        return false;
    StopWatch(false);
    // Only the last slot can be removed without moving others. A slot further in front is blanked
    // instead, so the remaining handles stay valid.
    if (AHandle == m_oReaders.size()) {
        m_oReaders.pop_back();
    } else {
        TCSLock oLock(m_oLock);
        *m_oReaders[AHandle - 1] = TRdHandle();
    }
    m_oStates->RemoveByHandle(AHandle);
    return m_oStates->Empty() || StartWatch();
}

// The pointer stays owned by m_oReaders and is good only while the slot exists. A blanked slot
// still gives its empty record, not null.
TCcidConnection::PRdHandle TCcidConnection::GetReaderByHandle(uintptr_t AHandle) const
{
    if (AHandle == 0 || AHandle > m_oReaders.size())
        return nullptr;
    return m_oReaders[AHandle - 1].get();
}

bool TCcidConnection::GetCardInfo(uintptr_t AHandle, TCcidCardInfo& VInfo, bool& VCardPresent, bool& VRdPresent) const
{
    const PRdHandle p = GetReaderByHandle(AHandle);
    if (p == nullptr)
        return false;
    // All three values are copied under one lock, so they belong together even while the watch
    // thread is storing a new card.
    TCSLock oLock(m_oLock);
    VInfo = p->m_rCardInfo;
    VCardPresent = p->m_fCardPresent;
    VRdPresent = p->m_fRdPresent;
    return true;
}

// Returns 0 or the library's error code. Having no readers is not an error here: it gives 0 and an
// empty list.
int32_t TCcidConnection::ListScardReaders(intptr_t AContext, QStringList& VList)
{
    VList.clear();
    char* pNames = nullptr;
    // Lets the library allocate the buffer. It then takes the address of the pointer instead of a
    // buffer, hence the cast below, and the memory must go back through SCardFreeMemory.
    DWORD nLen = SCARD_AUTOALLOCATE;
    const LONG nRes = Pcsc().SCardListReaders(static_cast<SCARDCONTEXT>(AContext), nullptr,
                                       reinterpret_cast<char*>(&pNames), &nLen);
    if (nRes == static_cast<LONG>(SCARD_E_NO_READERS_AVAILABLE))
        return 0;
    if (nRes != SCARD_S_SUCCESS)
        return static_cast<int32_t>(nRes);
    // The names follow one another, each ended by a zero, with one more zero after the last. R1
    // and R2 take seven characters, and the loop steps by three until it meets the final zero.
    for (const char* p = pNames; p < pNames + nLen && *p != '\0'; p += std::strlen(p) + 1)
        VList.append(QString::fromUtf8(p));
    Pcsc().SCardFreeMemory(static_cast<SCARDCONTEXT>(AContext), pNames);
    return 0;
}

HRESULT TCcidConnection::ErrorCode() const
{
    // The watch thread sets errors too, so reading needs the lock.
    TCSLock oLock(m_oLock);
    return m_nErrorCode;
}

QString TCcidConnection::ErrorText() const
{
    TCSLock oLock(m_oLock);
    return m_sErrorText;
}

TCcidConnection::TNotifyEvent TCcidConnection::PostRdListTo(const THWnd& AWnd)
{
    // Runs on the watch thread, so it does no more than post a message. The window is captured by
    // value and does not depend on the caller's variable.
    return [AWnd](TCcidConnection*) { PostMessage(AWnd, WM_USER + 3, kRdListChanged, 0); };
}

TCcidNotifyEvent TCcidConnection::PostReaderEventTo(const THWnd& AWnd)
{
    return [AWnd](TCcidConnection*, uintptr_t AHandle, TCcidEventType AEvent) {
        // Insertion and removal arrive as the same kind; the receiver can tell them apart by the
        // presence flag from GetCardInfo.
        const uintptr_t nKind = AEvent == TCcidEventType::ceReaderState ? kRdStateChanged : kCardChanged;
        PostMessage(AWnd, WM_USER + 3, nKind, static_cast<intptr_t>(AHandle));
    };
}

// Serves changes first and waits second, so fresh records and readers just marked absent are
// handled before the thread blocks.
void TCcidConnection::WatchLoop()
{
    while (!m_fTerminated.load()) {
        try {
            ServeStateChanges();
            if (m_fTerminated.load())
                break;
            const LONG nRes = WaitForChanges();
            if (nRes != SCARD_S_SUCCESS) {
                if (m_fTerminated.load())
                    break;
                // Waiting on the stop event instead of sleeping lets StopWatch end the pause at
                // once.
                m_oStopEvent.Wait(kWaitAfterFailureMs);
            }
        } catch (...) {
            // An exception that left the thread function would end the program, so even a failure
            // while logging is swallowed.
            try {
                HandleException();
            } catch (...) {
                // The log itself failed; the loop goes on.
            }
        }
    }
    // Must be the last step: it ends the cancel loop in StopWatch, which then joins the thread.
    m_oEndedEvent.Set();
}

int32_t TCcidConnection::WaitForChanges()
{
    // pcsc-lite refuses the whole wait when one record names a reader it does not know (Windows
    // reports such a reader as unavailable and waits for it): absent readers are marked
    // unavailable here, left out of the wait, and reader arrival wakes the wait.
    QStringList aPresent;
    const int32_t nList = ListScardReaders(m_hSC, aPresent);
    if (nList != 0)
        return nList;
    TStates& st = *m_oStates;
    std::vector<SCARD_READERSTATE> aWait;
    // For each copy in aWait, the index of its original record. With records 0, 1 and 2 and reader
    // 1 absent it holds 0 and 2.
    std::vector<size_t> aIdx;
    bool fAbsentChanged = false;
    bool fHasPnP = false;
    for (size_t i = 0; i < st.aRecords.size(); ++i) {
        SCARD_READERSTATE& r = st.aRecords[i];
        fHasPnP = fHasPnP || r.pvUserData == nullptr;
        if (r.pvUserData == nullptr || aPresent.contains(QString::fromUtf8(r.szReader))) {
            aWait.push_back(r);
            aIdx.push_back(i);
        } else if ((r.dwCurrentState & SCARD_STATE_UNAVAILABLE) == 0) {
            r.dwEventState = SCARD_STATE_UNAVAILABLE | SCARD_STATE_CHANGED;
            fAbsentChanged = true;
        }
    }
    // Returns without waiting, so the loop reports the absence right away and not after the next
    // unrelated change.
    if (fAbsentChanged)
        return SCARD_S_SUCCESS;
    // Added last and without an entry in aIdx, so the copy loop below skips it and back() finds
    // it.
    if (!fHasPnP)
        aWait.push_back(st.rWake);
    // Has no time limit: it ends with a change, an error or the SCardCancel from StopWatch. After
    // an error the records keep their old states.
    const LONG nRes = Pcsc().SCardGetStatusChange(static_cast<SCARDCONTEXT>(m_hSC), INFINITE, aWait.data(),
                                           static_cast<DWORD>(aWait.size()));
    if (nRes != SCARD_S_SUCCESS)
        return static_cast<int32_t>(nRes);
    for (size_t i = 0; i < aIdx.size(); ++i)
        st.aRecords[aIdx[i]] = aWait[i];
    if (!fHasPnP)
        st.rWake.dwCurrentState = aWait.back().dwEventState;
    return 0;
}

// Compares the known state of each record with the reported one and turns differences into events.
// Callbacks are called with the lock released, so they can use GetCardInfo.
void TCcidConnection::ServeStateChanges()
{
    std::vector<SCARD_READERSTATE>& aRecords = m_oStates->aRecords;
    for (size_t i = 0; i < aRecords.size() && !m_fTerminated.load(); ++i) {
        SCARD_READERSTATE& r = aRecords[i];
        if (r.dwCurrentState == r.dwEventState)
            continue;
        const uintptr_t nHandle = reinterpret_cast<uintptr_t>(r.pvUserData);
        if (nHandle == 0) {
            if ((r.dwEventState & SCARD_STATE_CHANGED) != 0 && FOnRdListChange)
                FOnRdListChange(this);
            // Keeps the changed bit, which makes both states equal, so this notification is not
            // served a second time.
            r.dwCurrentState = r.dwEventState;
            continue;
        }
        TRdHandle& h = *m_oReaders[nHandle - 1];
        // Kept for the card check below, since the next line overwrites the known state.
        const DWORD nOld = r.dwCurrentState;
        r.dwCurrentState = r.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
        if ((r.dwEventState & SCARD_STATE_UNAVAILABLE) != 0) {
            bool fWasPresent;
            {
                TCSLock oLock(m_oLock);
                fWasPresent = h.m_fRdPresent;
                h.m_fRdPresent = false;
            }
            if (fWasPresent)
                FireEvent(nHandle, TCcidEventType::ceReaderState);
            continue;
        }
        bool fWasPresent;
        {
            TCSLock oLock(m_oLock);
            fWasPresent = h.m_fRdPresent;
            h.m_fRdPresent = true;
        }
        if (!fWasPresent) {
            // This bit in dwCurrentState would tell the library to skip the reader, and a reader
            // that has returned should be watched again.
            r.dwCurrentState &= ~static_cast<DWORD>(SCARD_STATE_IGNORE);
            FireEvent(nHandle, TCcidEventType::ceReaderState);
        }
        // Only a flip of the present bit counts. From empty (0x10) to present and changed (0x22)
        // the XOR has 0x20 set and the card is read. If another program merely starts using the
        // card, or the record is served again after a failed wait, the bit is equal on both sides.
        if ((r.dwEventState & SCARD_STATE_CHANGED) != 0
            && ((nOld ^ r.dwEventState) & SCARD_STATE_PRESENT) != 0) {
            if ((r.dwEventState & SCARD_STATE_PRESENT) != 0) {
                ReadCard(i);
            } else {
                {
                    TCSLock oLock(m_oLock);
                    // Only the flag is cleared. m_rCardInfo keeps the last card's data, so it is
                    // to be read together with the flag.
                    h.m_fCardPresent = false;
                }
                FireEvent(nHandle, TCcidEventType::ceCardRemove);
            }
        }
    }
}

void TCcidConnection::FireEvent(uintptr_t AHandle, TCcidEventType AEvent)
{
    // Called synchronously on the watch thread; a slow callback delays the other readers.
    const TCcidNotifyEvent& fn = m_oReaders[AHandle - 1]->m_oEvent;
    if (fn)
        fn(this, AHandle, AEvent);
}

// Reads type and number of the card in the reader at record index AState. If a step fails, the
// method returns with no insert event and no change to the stored card.
void TCcidConnection::ReadCard(size_t AState)
{
    const SCARD_READERSTATE& r = m_oStates->aRecords[AState];
    // Without an answer to reset the card type cannot be determined.
    if (r.cbAtr == 0)
        return;
    SCARDHANDLE hCard = 0;
    DWORD nProtocol = 0;
    // Shared mode leaves the card usable for other programs. The protocol agreed on comes back in
    // nProtocol and decides which control record the transmit needs.
    if (!CheckResult(Pcsc().SCardConnect(static_cast<SCARDCONTEXT>(m_hSC), r.szReader, SCARD_SHARE_SHARED,
                                  SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &hCard, &nProtocol)))
        return;
    m_hCard = static_cast<intptr_t>(hCard);
    m_nCcidProtocol = static_cast<uint32_t>(nProtocol);
    // The card connection is closed however the read ends. The card is left as it is: a reset
    // through pcscd can fail on a reader whose presence poll runs at the same time, and pcscd then
    // loses track of the card's later removal and return.
    struct TCardCloser
    {
        SCARDHANDLE h;
        ~TCardCloser() { Pcsc().SCardDisconnect(h, SCARD_LEAVE_CARD); }
    } oCloser{hCard};

    TATRParser oAtr;
    // The length is limited to the size of rgbAtr, so the parser is not sent past the array.
    if (!oAtr.Load(r.rgbAtr, static_cast<int>(std::min<DWORD>(r.cbAtr, MAX_ATR_SIZE))))
        return;
    TCcidCardInfo rInfo;
    rInfo.nCardType = oAtr.GetKeyType(rInfo.nSL, rInfo.nTypeX);

    uint8_t aAnswer[kGetUidAnswerSize];
    // Holds the buffer's capacity going in and the number of bytes received coming out.
    DWORD nAnswer = sizeof(aAnswer);
    const SCARD_IO_REQUEST* pPci = nProtocol == SCARD_PROTOCOL_T0 ? Pcsc().pPciT0 : Pcsc().pPciT1;
    if (!CheckResult(Pcsc().SCardTransmit(hCard, pPci, kGetUid, sizeof(kGetUid), nullptr, aAnswer, &nAnswer)))
        return;
    if (!CheckResponse(aAnswer, static_cast<int>(nAnswer)))
        return;
    // Drops the two status bytes, whose presence CheckResponse has just confirmed. A six-byte
    // answer leaves a four-byte number.
    rInfo.rCardNum.SetUID(aAnswer, static_cast<int>(nAnswer) - 2);
    const uintptr_t nHandle = reinterpret_cast<uintptr_t>(r.pvUserData);
    {
        // Number and flag are stored under one lock, so GetCardInfo cannot see the flag of the new
        // card with the data of the previous one.
        TCSLock oLock(m_oLock);
        TRdHandle& h = *m_oReaders[nHandle - 1];
        h.m_rCardInfo = rInfo;
        h.m_fCardPresent = true;
    }
    FireEvent(nHandle, TCcidEventType::ceCardInsert);
}

bool TCcidConnection::CheckResult(int32_t ACode)
{
    if (ACode == 0) {
        SetError(0, QString());
        return true;
    }
    // The cast to unsigned gives the familiar eight hex digits, for example 0x8010001D for a
    // missing service, and not a negative number.
    SetError(ACode, Format(QStringLiteral("0x%.8X"), {static_cast<uint32_t>(ACode)}));
    return false;
}

// The last two bytes of an answer are its status; 90 00 means success. A success leaves the stored
// error alone, as CheckResult has already cleared it for the transmit.
bool TCcidConnection::CheckResponse(const uint8_t* AAnswer, int ACount)
{
    if (ACount < 2) {
        SetError(ZR_E_SMARTCARD, ReturnCodeToText(ZR_E_SMARTCARD));
        return false;
    }
    if (AAnswer[ACount - 2] == 0x90 && AAnswer[ACount - 1] == 0x00)
        return true;
    const uint32_t nStatus = AAnswer[ACount - 2] | (AAnswer[ACount - 1] << 8);
    SetError(E_FAIL, Format(QStringLiteral("0x%.4X"), {nStatus}));
    return false;
}

void TCcidConnection::SetError(HRESULT ACode, const QString& AText)
{
    TCSLock oLock(m_oLock);
    m_nErrorCode = ACode;
    // A success resets only the code and leaves the earlier text, so ErrorText has meaning only
    // while ErrorCode is not 0.
    if (ACode != 0)
        m_sErrorText = AText;
}

// Must be called from within a catch block, as it asks for the current exception. The level check
// comes first and saves building a text that would not be logged.
void TCcidConnection::HandleException()
{
    if (!DebugLog().IsLoggable(TLogLevel::llError, TLogComponent::lcUndef))
        return;
    const QString sClass = CurrentExceptionClassName();
    DebugLog().AddMsg(TLogMsgType::lmError, QStringLiteral("CCID"),
                      Format(QStringLiteral("Thread %s Exception: "), {sClass})
                          + ExceptionMessage(std::current_exception()));
}
