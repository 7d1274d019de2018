#pragma once

// Converters and their ports: the change flags and the port record (TCvtPortInfo). A port owns the
// records of the controllers behind it and refers back to its converter (model/uDbTypesCvtInfo.h).
// Port setters open the document's bracket around their work; a flag raised on the converter's current
// port is also collected by the converter. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uSet.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCvtFlags.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TCtrInfo;
class TCvtInfo;
class TDb;

enum class TCvtIUFlag : uint8_t
{
    cviufName,
    cviufDescription,
    cviufPresent,
    cviufActivated,
    cviufConnect,
    cviufFwInfo,
    cviufInfoLines,
    cviufCvtMode,
    cviufLockState,
    cviufScanCtrs,
    cviufCurrPort,
    cviufCurrPortParam,
    cviufPortList,
    cviufCtrCount,
    cviufPresentCtrs,
    cviufConnectCtrs,
    cviufDevCollapsed,
    cviufHidden,
    cviufXParam,
};
using TCvtIUFlags = TSet<TCvtIUFlag, 32>;

enum class TPortIUFlag : uint8_t
{
    piufName,
    piufPresent,
    piufActivated,
    piufConnect,
    piufRemoteIP,
    piufBusy,
    piufCtrList,
    piufPresentCtrs,
    piufConnectCtrs,
    piufDevCollapsed,
    piufXParam,
};
using TPortIUFlags = TSet<TPortIUFlag, 16>;

// A port of a converter, owning the records of the controllers behind it. Main thread only.
class TCvtPortInfo
{
public:
    // A port for ACvt (null: none yet); the document adds it to the converter's list.
    explicit TCvtPortInfo(TCvtInfo* ACvt = nullptr);
    // Frees the controllers.
    virtual ~TCvtPortInfo();
    TCvtPortInfo(const TCvtPortInfo&) = delete;
    TCvtPortInfo& operator=(const TCvtPortInfo&) = delete;

    int64_t m_nDbRecId = 0;
    TCvtInfo* m_pCvtInfo = nullptr;
    TPortType m_nPortType = TPortType::ptPortUndef;
    QString m_sPortName;
    int64_t m_nAuthKey = -1;
    QString m_sRemoteIP;
    int32_t m_nSpeed = 57600;
    QString m_sBusy;
    TConnectionStatus m_nConnectStatus = TConnectionStatus::csDisconnected;
    TDateTime m_dtConnectDate = 0;
    int32_t m_nPresentCtrs = 0; // controllers found or always present
    int32_t m_nConnectCtrs = 0; // controllers activated
    std::vector<std::unique_ptr<TCtrInfo>> m_oCtrs;
    TPortInfoOptions m_nOptions;
    TPortInfoStates m_nState;
    int32_t m_nCtrSelected = 0; // kept by the pages
    TPortIUFlags m_nUpdates;

    // Opens and closes the document's bracket around the port's changes.
    void BeginUpdate();
    void EndUpdate();
    // Passes the flag to the converter when this is its current port, then reports it to the document.
    void AddUpdateFlag(TPortIUFlag AFlag);
    static bool IsDevColumnChanged(TDevColumnId AColId, TPortIUFlags AUpdates);
    // "Unknown port" for the placeholder port, else "Port #n" (position in the converter's list + 1).
    QString GetDisplayName() const;
    QString GetDisplayName(int APortIdx) const;

    // ---- options and state (the setters flip the bit only) ----
    bool HasOption(TPortInfoOption AOpt) const { return m_nOptions.Contains(AOpt); }
    void SetOption(TPortInfoOption AOpt, bool AValue);
    bool HasState(TPortInfoState AFlag) const { return m_nState.Contains(AFlag); }
    void SetState(TPortInfoState AFlag, bool AValue);
    bool AlwaysPresent() const { return HasOption(TPortInfoOption::pioAlwaysPresent); }
    bool GetAlwaysPresent() const { return AlwaysPresent(); }
    void SetAlwaysPresent(bool v) { SetOption(TPortInfoOption::pioAlwaysPresent, v); }
    bool RestoreConnect() const { return HasOption(TPortInfoOption::pioRestoreConnect); }
    void SetRestoreConnect(bool v) { SetOption(TPortInfoOption::pioRestoreConnect, v); }
    bool AutoConnect() const { return HasOption(TPortInfoOption::pioAutoConnect); }
    void SetAutoConnect(bool v) { SetOption(TPortInfoOption::pioAutoConnect, v); }
    bool DevCollapsed() const { return HasState(TPortInfoState::pisDevCollapsed); }
    void SetDevCollapsed(bool v) { SetState(TPortInfoState::pisDevCollapsed, v); }
    bool DevSelected() const { return HasState(TPortInfoState::pisDevSelected); }
    void SetDevSelected(bool v) { SetState(TPortInfoState::pisDevSelected, v); }
    bool Activated() const { return HasState(TPortInfoState::pisActivated); }
    void SetActivated(bool v) { SetState(TPortInfoState::pisActivated, v); }
    bool AutoConnectOk() const { return HasState(TPortInfoState::pisAutoConnectOk); }
    void SetAutoConnectOk(bool v) { SetState(TPortInfoState::pisAutoConnectOk, v); }
    // Both presence bits; the always-present option is not part of this test.
    bool IsPresent() const { return HasState(TPortInfoState::pisPresentInit) && HasState(TPortInfoState::pisPresent); }
    int32_t GetMissingCtrs() const { return CtrCount() - m_nPresentCtrs; }

    // ---- write-through setters (false, writing nothing, when nothing changes) ----
    bool SetSpeedAndAlwaysPresentFlag(int32_t ASpeed, bool AAlwaysPresent);
    bool SetSpeedAndAuthKey(int32_t ASpeed, int64_t AAuthKey);
    // csConnected stamps the port and the converter with the current time (stored with "saveConnectDate").
    bool SetConnectionStatus(TConnectionStatus AStatus);
    bool SetConnectDate(TDateTime Value);
    bool SetRestoreConnectFlag(bool Value);
    bool SetAutoConnectFlag(bool Value);
    bool SetActivateFlag(bool Value, bool AUpdateAuto);
    bool SetPresentFlag(bool APresentInit, bool APresent, bool AUpdateCvtPresent);
    bool SetDevCollapseFlag(bool ACollapsed);
    // Run time only.
    bool SetRemoteIP(const QString& ARemoteIP);
    bool SetBusy(const QString& ABusy);
    // Moves the port to ACvtI; a converter left without ports is removed from the document in the same
    // transaction. False when the port already belongs there.
    bool SetCvt(TCvtInfo* ACvtI);

    // ---- controllers ----
    // Recount; true when the count changed.
    bool UpdatePresentCtrCount();
    bool UpdateConnectCtrCount();
    int CtrCount() const { return static_cast<int>(m_oCtrs.size()); }
    int IndexOfCtr(const TCtrInfo* ACtrI) const;
    // Deletes the controller with its permissions, memberships, trigger selections and row, in one
    // transaction.
    void DeleteCtrInfo(int Index);
    // With AMoveToUnkPort (and a port of a defined kind) the controllers move to the placeholder port;
    // otherwise each is deleted, last first.
    void ClearCtrs(bool AMoveToUnkPort);
    int FindCtrByAddress(int32_t Address) const;
    // Appends and raises piufCtrList; the converter's controller count rises by one.
    void _AddCtr(std::unique_ptr<TCtrInfo> ACtrI);
    // Takes the controller out without freeing it (the converter's count falls by one); null when it is
    // not in the list.
    std::unique_ptr<TCtrInfo> _RemoveCtr(const TCtrInfo* ACtrI);

    // Called by the controller record after its activated state, presence or always-present option
    // changed; keep the counts of the port and of its converter.
    void CallCtrActivateFlagChanged(TCtrInfo* ACtrI);
    void CallCtrPresentFlagChanged(TCtrInfo* ACtrI, TCtrInfoState AOldState);
    void CallCtrAlwaysPresentChanged(TCtrInfo* ACtrI);

private:
    // The database the connect date is stored in: none while the dates are not kept.
    TDb* ConnectDateDb() const;
};
