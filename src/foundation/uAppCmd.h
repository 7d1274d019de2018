#pragma once

// Application commands: long operations (a device command, a device search, a task) that run without
// blocking the user interface, with a title, an initiator, a status in the style of an HRESULT,
// progress and timing. Main thread only.
//
// Ownership is counted: the application object holds a reference while the command runs, and so may a
// page or the progress dialog. Without a host installed (tests, tools), the last ReleaseRef frees the
// command itself.

#include "foundation/uReturnCodes.h"

#include <QString>

#include <cstdint>

class TZAppCmd;

// What keeps the running commands (the application object): told of a command's completion and of its
// last release.
class IZAppCmdHost
{
public:
    virtual ~IZAppCmdHost() = default;
    virtual void CmdDone(TZAppCmd* ACmd) = 0;
    // Removes and frees the command (its reference count reached 0).
    virtual void _RemoveCmd(TZAppCmd* ACmd) = 0;
};

class TZAppCmd
{
public:
    TZAppCmd();
    virtual ~TZAppCmd() = default;
    TZAppCmd(const TZAppCmd&) = delete;
    TZAppCmd& operator=(const TZAppCmd&) = delete;

    // Polls the underlying work and updates the fields; nothing in the base.
    virtual void UpdateStatus() {}
    // Asks the command to stop.
    virtual void BreakCmd() = 0;
    virtual QString GetStatusText(bool AForMsgBox) const;
    virtual QString GetErrorText() const;
    // What a failed command of the title AName says, with the error text AError: one line for the
    // program messages, the error on a line of its own for a message box.
    static QString FailureText(const QString& AName, const QString& AError, bool AForMsgBox);

    int32_t AddRef() { return ++m_nRefCount; }
    // At 0 the host removes and frees the command (or, without a host, it frees itself): do not touch
    // the command after a call that returned 0.
    int32_t ReleaseRef();
    // Reports the completion to the host.
    void CallAppCmdDone();

    static void SetHost(IZAppCmdHost* AHost);
    static IZAppCmdHost* Host();

    int32_t m_nRefCount = 0;
    QString m_sInitiator;
    QString m_sCmdName;
    uint32_t m_nStartTick = 0;
    uint32_t m_nTimeSpan = 0;
    int32_t m_nPos = 0;
    int32_t m_nMax = 0;
    HRESULT m_hrStatus = E_PENDING;
    bool m_fBgMode = false;
    bool m_fSkipSuccMsg = false;
    bool m_fStatusChanged = false;
    uint32_t m_nStatusChgId = 0;
};

// Holds one reference for a scope.
class TZAppCmdRef
{
public:
    explicit TZAppCmdRef(TZAppCmd* ACmd) : m_pCmd(ACmd) { m_pCmd->AddRef(); }
    ~TZAppCmdRef() { m_pCmd->ReleaseRef(); }
    TZAppCmdRef(const TZAppCmdRef&) = delete;
    TZAppCmdRef& operator=(const TZAppCmdRef&) = delete;

private:
    TZAppCmd* m_pCmd;
};
