#pragma once

// The database statements of converters, their ports and the controller groups: tables cvt, port,
// ctrgr and ctr_ctrgr. Loaders fill the in-memory objects; adders insert a row and store its id as the
// object's record id; setters update one row by record id. Every engine error raises EDbError.
// Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "model/uDbTypesCvtInfo.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDb;
class TCtrGroup;
class TCtrInfo;

namespace TDbDevRows {
// Depth limit of the group loader: the top level is level 1; deeper groups are not loaded.
constexpr int CtrGroupDepthLimit = 8;

using TCvtOwnList = std::vector<std::unique_ptr<TCvtInfo>>;
using TCtrGroupOwnList = std::vector<std::unique_ptr<TCtrGroup>>;

// Loads the controllers of one port (the controller rows are kept by the controller record's unit).
using TLoadPortCtrsProc = std::function<void(TDb& ADb, TCvtPortInfo& APort)>;

// ---- loaders ----
// Every converter with its ports, in the engine's table order. Converters of a model outside 0 to 15,
// and a second converter with the same id (model and serial number), are skipped; so are ports of a
// kind outside 0 to 5, serial ports stored by another computer (pc_name differs from AComputerName),
// and a second port of the same kind and name. Then, for every port in the order of the port map,
// ALoadCtrs (when set) loads its controllers. The outputs are emptied first; on a failure the
// converter being built is taken out again and the error passed on.
void GetDevices(TDb& ADb, const QString& AComputerName, bool ALoadConnectDates, bool ALoadCollapse, TCvtOwnList& VCvts,
                TCvtIdToObjMap& VCvtMap, TCvtPortToInfoMap& VPortMap, const TLoadPortCtrsProc& ALoadCtrs);
// The group tree down to CtrGroupDepthLimit levels, with the members found in ACtrMap (controllers by
// record id). VList holds the top-level groups; VMap every loaded group by record id.
void GetCtrGroups(TDb& ADb, TCtrGroupOwnList& VList, QHash<int64_t, TCtrGroup*>& VMap,
                  const QHash<int64_t, TCtrInfo*>& ACtrMap);

// ---- converters ----
void AddCvt(TDb& ADb, TCvtInfo& ACvt);
void SetCvtDeviceInfo(TDb& ADb, int64_t AId, uint32_t AFwVersion, TDateTime AFwBuild, TCvtFwType AFwType,
                      int64_t AAuthKey, TCvtMode AMode, const QString& AInfoLines);
void SetCvtProperties(TDb& ADb, int64_t AId, const QString& AName, const QString& AComment, bool AHidden,
                      bool AUseNormalMode, TCvtFwType AFwType, int64_t AAuthKey, TCtrScanMethod AScanMethod,
                      TCvtScanDevices ADevs);
void SetCvtFwType(TDb& ADb, int64_t AId, TCvtFwType AType);
void SetCvtFwVersionAndLockState(TDb& ADb, int64_t AId, uint32_t AFwVersion, TDateTime AFwBuild, TCvtFwType AFwType,
                                 int8_t ALockState);
void SetCvtCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed);
void SetAllCvtPortsCollapseFlag(TDb& ADb, int64_t ACvtId, bool ACollapsed);
void SetAllCvtsCollapseFlag(TDb& ADb, bool ACollapsed);
void SetCvtScanParams(TDb& ADb, int64_t AId, TCvtScanDevices ADevs, TCtrScanMethod AMethod);
void SetCvtRestoreConnectFlag(TDb& ADb, int64_t AId, bool AValue);
void SetCvtAutoConnectFlag(TDb& ADb, int64_t AId, bool AValue);
void RemoveCvt(TDb& ADb, int64_t AId);

// ---- ports ----
// AComputerName is stored with a serial port (ptComPort), which is then loaded on that computer only.
void AddPort(TDb& ADb, TCvtPortInfo& APort, bool ASaveConnectDate, const QString& AComputerName);
void SetPortDefaultFlag(TDb& ADb, int64_t AId, bool AValue);
void SetPortSpeedAndAlwaysPresentFlag(TDb& ADb, int64_t AId, int32_t ASpeed, bool AAlwaysPresent);
void SetPortSpeedAndAuthKey(TDb& ADb, int64_t AId, int32_t ASpeed, int64_t AAuthKey);
void SetPortConnectDate(TDb& ADb, int64_t AId, TDateTime ADate);
void SetPortRestoreConnectFlag(TDb& ADb, int64_t AId, bool AValue);
void SetPortAutoConnectFlag(TDb& ADb, int64_t AId, bool AValue);
void SetPortCvt(TDb& ADb, int64_t APortId, int64_t ACvtId);
void SetPortCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed);
void SetAllPortsCollapseFlag(TDb& ADb, bool ACollapsed);
void RemovePort(TDb& ADb, int64_t AId);
// Moves every controller of port AOldPortId to port ANewPortId.
void MoveCtrs(TDb& ADb, int64_t AOldPortId, int64_t ANewPortId);
// Deletes every controller, port and converter row in one transaction.
void ClearDevices(TDb& ADb);

// ---- controller groups (parent id 0 stores NULL) ----
void AddCtrGroup(TDb& ADb, TCtrGroup& AGroup);
void AddCtrGroupCtr(TDb& ADb, int64_t AGroupId, int64_t ACtrId);
void SetCtrGroupProperties(TDb& ADb, int64_t AId, const QString& AName, int64_t AParentId, const QString& ADescription);
void SetCtrGroupCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed);
void SetCtrGroupTitle(TDb& ADb, int64_t AId, const QString& AName);
void SetCtrGroupDescription(TDb& ADb, int64_t AId, const QString& ADescription);
void RemoveCtrGroupCtr(TDb& ADb, int64_t AGroupId, int64_t ACtrId);
void ClearCtrGroupCtrs(TDb& ADb, int64_t AGroupId);
void RemoveCtrGroup(TDb& ADb, int64_t AId);
void ClearCtrGroups(TDb& ADb);
} // namespace TDbDevRows
