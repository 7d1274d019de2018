#pragma once

// Converters and their ports: the change flags and the part of the port record that controller records
// rely on (their owning list, presence and connection counts, change flags). The converter record and
// the rest of the port record come with the converters.

#include "foundation/uAppTypes.h"
#include "foundation/uSet.h"
#include "model/uDbTypesCtrFlags.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TCtrInfo;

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
    TCvtPortInfo();
    virtual ~TCvtPortInfo();
    TCvtPortInfo(const TCvtPortInfo&) = delete;
    TCvtPortInfo& operator=(const TCvtPortInfo&) = delete;

    int64_t m_nDbRecId = 0;
    TPortType m_nPortType = TPortType::ptPortUndef;
    QString m_sPortName;
    std::vector<std::unique_ptr<TCtrInfo>> m_oCtrs;
    int32_t m_nPresentCtrs = 0; // controllers found or always present
    int32_t m_nConnectCtrs = 0; // controllers activated
    TPortIUFlags m_nUpdates;

    // Opens and closes the document's bracket around the port's changes.
    void BeginUpdate();
    void EndUpdate();
    // Collects the flag and reports it to the document.
    void AddUpdateFlag(TPortIUFlag AFlag);

    int CtrCount() const { return static_cast<int>(m_oCtrs.size()); }
    int IndexOfCtr(const TCtrInfo* ACtrI) const;
    // Appends and raises piufCtrList.
    void _AddCtr(std::unique_ptr<TCtrInfo> ACtrI);
    // Takes the controller out without freeing it; null when it is not in the list.
    std::unique_ptr<TCtrInfo> _RemoveCtr(const TCtrInfo* ACtrI);

    // Called by the controller record after its activated state, presence or always-present option
    // changed; keep the counts.
    void CallCtrActivateFlagChanged(TCtrInfo* ACtrI);
    void CallCtrPresentFlagChanged(TCtrInfo* ACtrI, TCtrInfoState AOldState);
    void CallCtrAlwaysPresentChanged(TCtrInfo* ACtrI);
};
