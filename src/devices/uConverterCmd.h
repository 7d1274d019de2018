#pragma once

#include "devices/uCvtCmdArgs.h"
#include "foundation/uException.h"
#include "foundation/uReturnCodes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

class TCvtThread;
class TBController;

// A converter failure: a result code of facility 4 (negative). Message "ECvtError 0x%x".
class ECvtError : public Exception
{
public:
    explicit ECvtError(HRESULT AError);

    HRESULT m_nError;
};

// The silent abort: a request under way is abandoned because its command was broken or the
// thread is ending. Never logged as an error; a command it ends gets E_ABORT.
class EAbort : public Exception
{
public:
    EAbort();
};

// Kinds of converter-level commands (commands without a controller object).
namespace CvtCmdKind {
constexpr uint8_t Connect = 1;
constexpr uint8_t UpdateCvtFw = 6;
constexpr uint8_t UpdateCtrFw = 7;
constexpr uint8_t SetCtrAddr = 8;
constexpr uint8_t OpenDoor = 9;
constexpr uint8_t LockDoor = 10;
constexpr uint8_t OldEmergOpen = 11;
constexpr uint8_t FireMode = 12;
constexpr uint8_t Evacuation = 13;
constexpr uint8_t SecurityMode = 14;
constexpr uint8_t AlarmMode = 15;
constexpr uint8_t EcPower = 16;
constexpr uint8_t CtrMode = 17;
constexpr uint8_t SyncClock = 18;
} // namespace CvtCmdKind

// One queued device command. The queue of its converter thread owns it until the owner takes it
// out with TCvtThread::ExtractDoneCmd.
//
// Threads: the creator fills kind, arguments and data before AddCmd and does not change them
// afterwards; the converter thread writes what the command brings back into its arguments and data
// before the command ends, and the owner reads them after it has taken the ended command.
// m_nStatus, m_nCurrent and m_nTotal may be read by any thread at any time.
class TCvtCmd
{
public:
    TCvtCmd() = default;
    virtual ~TCvtCmd() = default;
    TCvtCmd(const TCvtCmd&) = delete;
    TCvtCmd& operator=(const TCvtCmd&) = delete;

    bool Pending() const { return m_nStatus.load() == E_PENDING; }
    HRESULT Status() const { return m_nStatus.load(); }
    // Asks the command's thread to break it.
    void BreakCmd();
    QString GetCmdTitle() const;
    // "Executing "%s"..."
    QString GetCmdPendingStr() const;
    // "%s completed successfully."
    QString GetCmdSuccessStr() const;
    // 'Failed to execute "%s".', with the result code's text after CR LF (message box) or ": ".
    QString GetCmdFailedStr(bool AForMsgBox) const;
    // The thread's status text while this command runs, else empty.
    QString GetCmdStatusText() const;

    // The arguments of type T; raises ECvtError(E_INVALIDARG) when the command holds others.
    template <class T> T& Args()
    {
        if (T* p = std::get_if<T>(&m_oArgs))
            return *p;
        throw ECvtError(E_INVALIDARG);
    }
    template <class T> const T* ArgsIf() const { return std::get_if<T>(&m_oArgs); }

    // The title of a converter-level command (empty for a kind without one or with other arguments).
    static QString CvtCmdTitle(uint8_t AKind, const TCvtCmdArgs& AArgs, const QString& APortName);

    TCvtThread* m_pCvt = nullptr;
    TBController* m_pCtr = nullptr;
    uint8_t m_nCmdKind = 0;
    TCvtCmdArgs m_oArgs;
    // A payload (a firmware image, a configuration block), or the bytes a read brought back.
    QByteArray m_aData;
    std::atomic<HRESULT> m_nStatus{E_PENDING};
    std::atomic<int32_t> m_nCurrent{0};
    std::atomic<int32_t> m_nTotal{0};
};
