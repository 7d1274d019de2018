#pragma once

// TCvtInfo: the in-memory record of a converter, owning its ports (which own their controllers), and
// TCvtPortToInfoMap, the index of all known ports by kind and name. The document creates and owns the
// records. Persistent setters compare, open the converter's bracket (which opens the document's), write
// the database when it is open, change the fields, raise change flags and close the bracket; they return
// false, writing nothing, when nothing changed. Main thread only.
//
// Observers subscribe with AddNotifyHandler and read the flags from m_nU and m_nPU; the converter calls
// them when its outermost bracket closes (also when no flag was raised) and only then closes the
// document's bracket, so its own observers come first.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uNotifier.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtFlags.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TCvtInfo
{
public:
    TCvtInfo();
    // Frees the notifier and the ports with their controllers, notifying nobody.
    virtual ~TCvtInfo();
    TCvtInfo(const TCvtInfo&) = delete;
    TCvtInfo& operator=(const TCvtInfo&) = delete;

    int64_t m_nDbRecId = 0;
    QString m_sName;
    QString m_sDescription;
    std::vector<std::unique_ptr<TCvtPortInfo>> m_oPorts;
    TCvtPortInfo* m_pDefaultPort = nullptr;
    TCvtPortInfo* m_pCurrentPort = nullptr;
    TCvtModel m_nModel = TCvtModel::CvtModelUndef;
    int32_t m_nSn = -1;
    TCvtMode m_nCvtMode = TCvtMode::CvtModeUndef;
    int8_t m_nLock = -1; // -1 unknown, 0 unlocked, 1 locked
    uint32_t m_nFwVersion = 0;
    TDateTime m_dtFwBuild = 0;
    int64_t m_nAuthKey = -1;
    QString m_sInfoLines;
    uint32_t m_nNewFwVersion = 0;
    TCvtFwType m_nFwType = TCvtFwType::cvtfwUnknown;
    TCvtScanDevices m_nCtrsScanTypes{TCvtScanDevice::csdNetController};
    TCtrScanMethod m_nCtrScanMethod = TCtrScanMethod::ctrsmAuto;
    TCvtInfoOptions m_nOptions;
    TCvtInfoStates m_nState;
    TCvtIUFlags m_nUpdates;
    TPortIUFlags m_nPortUpdates;
    std::unique_ptr<TSimpleNotifier> m_oNotifier;
    int32_t m_nUpdate = 0;
    TCvtIUFlags m_nU;
    TPortIUFlags m_nPU;
    TConnectionStatus m_nConnectStatus = TConnectionStatus::csDisconnected;
    TDateTime m_dtConnectDate = 0;
    int32_t m_nCtrCount = 0;
    int32_t m_nPresentCtrs = 0;
    int32_t m_nConnectCtrs = 0;

    // ---- observers and brackets ----
    void AddNotifyHandler(const TNotifyEvent& AHandler);
    template <auto AMethod, class C> void AddNotifyHandler(C* AObject)
    {
        AddNotifyHandler(TNotifyEvent::Bind<AMethod>(AObject));
    }
    void RemoveNotifyHandler(const void* AObject);
    // The converter whose notifier is ASender; null for another sender.
    static TCvtInfo* FromSender(TSimpleNotifier* ASender);
    void BeginUpdate();
    void EndUpdate();
    void AddUpdateFlag(TCvtIUFlag AFlag);
    void AddCurrPortUpdateFlag(TPortIUFlag AFlag);

    // ---- options and state (the setters flip the bit only) ----
    bool HasState(TCvtInfoState AFlag) const { return m_nState.Contains(AFlag); }
    void SetState(TCvtInfoState AFlag, bool AValue);
    bool HasOption(TCvtInfoOption AOpt) const { return m_nOptions.Contains(AOpt); }
    void SetOption(TCvtInfoOption AOpt, bool AValue);
    bool DevCollapsed() const { return HasState(TCvtInfoState::cvisDevCollapsed); }
    void SetDevCollapsed(bool v) { SetState(TCvtInfoState::cvisDevCollapsed, v); }
    bool DevSelected() const { return HasState(TCvtInfoState::cvisDevSelected); }
    void SetDevSelected(bool v) { SetState(TCvtInfoState::cvisDevSelected, v); }
    bool RestoreConnect() const { return HasState(TCvtInfoState::cvisRestoreConnect); }
    void SetRestoreConnect(bool v) { SetState(TCvtInfoState::cvisRestoreConnect, v); }
    bool AutoConnect() const { return HasOption(TCvtInfoOption::cvioAutoConnect); }
    void SetAutoConnect(bool v) { SetOption(TCvtInfoOption::cvioAutoConnect, v); }
    bool Hidden() const { return HasOption(TCvtInfoOption::cvioHidden); }
    void SetHidden(bool v) { SetOption(TCvtInfoOption::cvioHidden, v); }
    bool UseNormalMode() const { return HasOption(TCvtInfoOption::cvioUseNormalMode); }
    bool GetUseNormalMode() const { return UseNormalMode(); }
    void SetUseNormalMode(bool v) { SetOption(TCvtInfoOption::cvioUseNormalMode, v); }
    bool AutoConnectOk() const { return HasState(TCvtInfoState::cvisAutoConnectOk); }
    void SetAutoConnectOk(bool v) { SetState(TCvtInfoState::cvisAutoConnectOk, v); }
    bool Activated() const { return HasState(TCvtInfoState::cvisActivated); }
    bool AlwaysPresent() const { return HasState(TCvtInfoState::cvisAlwaysPresent); }
    TCvtPortInfo* DefaultPort() const { return m_pDefaultPort; }
    TCvtPortInfo* CurrentPort() const { return m_pCurrentPort; }
    int PortCount() const { return static_cast<int>(m_oPorts.size()); }
    int IndexOfPort(const TCvtPortInfo* APortI) const;

    // ---- write-through setters ----
    bool SetCvtName(const QString& AName);
    bool SetDescription(const QString& AText);
    // What the converter reported: the row first, then memory (a new version looks up the newest
    // supplied firmware).
    bool SetDeviceInfo(uint32_t AFwVersion, TDateTime AFwBuild, int64_t AAuthKey, TCvtMode ACvtMode,
                       const QString& AInfoLines);
    bool SetFwVersion(uint32_t AFwVersion);
    // A new version clears the build date and looks up the newest firmware; the row first, then memory.
    bool SetFwVersionAndLockState(uint32_t AFwVersion, int8_t ALockState);
    bool SetProperties(const QString& AName, const QString& ADescription, bool AHidden, bool AUseNormalMode,
                       TCvtFwType AFwType, int64_t AAuthKey, TCtrScanMethod AScanMethod, TCvtScanDevices ADevTypes);
    void UpdateNewFwVersion();
    // One transaction moves the stored default flag; a failure rolls it back and leaves memory as it was.
    bool SetDefaultPort(TCvtPortInfo* APortI, bool AUpdateCurrPort);
    bool SetScanParams(TCvtScanDevices ADevs, TCtrScanMethod AMethod);
    bool SetRestoreConnectFlag(bool Value);
    bool SetAutoConnectFlag(bool Value);
    bool SetActivateFlag(bool AActivated, bool AUpdateCurrentPort);
    bool SetDevCollapseFlag(bool ACollapsed);

    // ---- derived values ----
    void UpdateAutoParams(bool AForce);
    bool UpdatePresentFlag(bool AUpdateCurrPort);
    bool IsPresent() const { return HasState(TCvtInfoState::cvisPresentInit) && HasState(TCvtInfoState::cvisPresent); }
    bool UpdateCurrentPort();
    // Picks the current port; with ARaiseFlag raises cviufCurrPort when something changed.
    bool _UpdateCurrentPort(bool ARaiseFlag);
    bool UpdatePresentCtrCount(bool AUpdatePort);
    bool UpdateConnectCtrCount(bool AUpdatePort);
    bool UpdateCtrCount();
    bool _UpdateConnectDate();
    int32_t GetMissingCtrs() const { return m_nCtrCount - m_nPresentCtrs; }

    // ---- called by the ports ----
    void CallPortAddCtr(TCvtPortInfo* APortI, TCtrInfo* ACtrI);
    void CallPortPreRemoveCtr(TCvtPortInfo* APortI, TCtrInfo* ACtrI);
    void CallPortPresentCtrsChanged(TCvtPortInfo* APortI, int32_t AOldCount);
    void CallPortConnectCtrsChanged(TCvtPortInfo* APortI, int32_t AOldCount);

    static bool IsDevColumnChanged(TDevColumnId AColId, TCvtIUFlags AUpdates);
    QString GetDisplayName() const;
    QString GetModelName() const;
    QString GetCvtModeName() const;

private:
    // A new firmware version stored with its build time, type and the newest supplied firmware.
    void StoreFwVersion(uint32_t AFwVersion, TDateTime AFwBuild, TCvtFwType AFwType, uint32_t ANewFwVersion);
};

// RAII bracket of a converter record.
using TCvtUpdateGuard = TUpdateGuard<TCvtInfo>;

using TCvtList = std::vector<std::unique_ptr<TCvtInfo>>;
// Converters by converter id (MakeCvtId); owns nothing.
using TCvtIdToObjMap = QHash<uint64_t, TCvtInfo*>;

// Sets and clears state bits over a list of converters, their ports and controllers. Ports are visited
// only when a port or controller mask is not empty, controllers only when a controller mask is not.
void ModifyCvtListStates(const TCvtList& AList, TCvtInfoStates ACvtSet, TCvtInfoStates ACvtClear,
                         TPortInfoStates APortSet, TPortInfoStates APortClear, TCtrInfoState ACtrSet,
                         TCtrInfoState ACtrClear);

// Port references sorted by kind (ordinal) and then by name (code unit by code unit, case counts).
// Duplicates are possible; searches find the first of equal entries. Owns nothing.
class TCvtPortToInfoMap
{
public:
    int Count() const { return static_cast<int>(m_aItems.size()); }
    TCvtPortInfo* operator[](int AIdx) const { return m_aItems[static_cast<std::size_t>(AIdx)]; }
    void Clear() { m_aItems.clear(); }

    // True when found; VFoundIdx is the first equal entry, else the insertion position.
    bool SearchPort(TPortType APortType, const QString& APortName, int& VFoundIdx) const;
    bool ContainsPort(TPortType APortType, const QString& APortName) const;
    bool TryGetPort(TPortType APortType, const QString& APortName, TCvtPortInfo*& VPort) const;
    // Inserts at the search position and returns it.
    int AddPort(TCvtPortInfo* APortI);
    // Removes the first equal entry; its former index, or -1.
    int RemovePort(TPortType APortType, const QString& APortName);
    // Removes exactly this entry (found by kind and name); its former index, or -1.
    int RemovePortInfo(const TCvtPortInfo* APortI);

private:
    std::vector<TCvtPortInfo*> m_aItems;
};
