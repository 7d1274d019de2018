#pragma once

// The document's device lists: the converters (owning their ports and controllers), the converters by
// converter id, the index of all ports, and the controller-group tree; with the operations that the
// converter, port and group records call on the document. The document holds one of these and points
// g_pDocDevices at it while it lives. Main thread only.

#include "foundation/uAppTypes.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCvtInfo.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDb;
class TCtrInfo;

// This computer's name, stored with serial ports (which are loaded only on the computer that stored them).
QString DocComputerName();

class TDbDocDevices
{
public:
    TDbDocDevices();
    ~TDbDocDevices();
    TDbDocDevices(const TDbDocDevices&) = delete;
    TDbDocDevices& operator=(const TDbDocDevices&) = delete;

    TCvtList m_oCvts;
    QHash<uint64_t, TCvtInfo*> m_oCvtMap;
    TCvtPortToInfoMap m_oPortMap;
    TCtrGroupList m_oCtrGroups;
    QHash<int64_t, TCtrGroup*> m_oCtrGroupMap;
    // Group change flags collected since the document last took them.
    TCtrGrUFlags m_nCtrGrUpdates;

    // What the task list and the facilities do when a group or a controller goes away; unset until those
    // lists exist. Each returns whether something changed.
    std::function<bool(TCtrGroup*)> m_fnRemoveCtrGroupFromTasks;
    std::function<bool(TCtrInfo*)> m_fnRemoveCtrFromTasks;
    std::function<void(TCtrInfo*)> m_fnRemoveCtrFromAccessRights;

    // Frees every device and group (no database write).
    void Clear();
    // Loads the devices and groups; ALoadCtrs loads the controllers of one port and fills ACtrsByRecId.
    void Load(TDb& ADb, bool ALoadConnectDates, bool ALoadCollapse,
              const std::function<void(TDb&, TCvtPortInfo&)>& ALoadCtrs, const QHash<int64_t, TCtrInfo*>* ACtrsByRecId);

    // ---- converters and ports ----
    TCvtInfo* GetCvtInfo(TCvtModel AModel, int32_t ASn) const;
    TCvtInfo* NewCvtInfo(TCvtModel AModel, int32_t ASn, const QString& AName, const QString& ADescription,
                         bool AUseNormalMode, bool ACollapsed, bool ARestoreConnect, TCvtFwType AFwType,
                         int64_t AAuthKey, int8_t ALockState, uint32_t AFwVersion, TDateTime AFwBuild,
                         TCvtMode ACvtMode, TCvtScanDevices AScanDevs, TCtrScanMethod AScanMethod);
    // The placeholder converter (model undefined), created when missing and allowed.
    TCvtInfo* GetUnknownCvtInfo(bool ACanCreate);
    // ASpeed -1 gives 57600; ACvtI null puts the port on the placeholder converter.
    TCvtPortInfo* NewPortInfo(TPortType APortType, const QString& APortName, int32_t ASpeed, bool AAlwaysPresent,
                              bool ACollapsed, bool ARestoreConnect, int64_t AAuthKey, TCvtInfo* ACvtI);
    // The placeholder port (kind ptPortUndef, empty name) of the placeholder converter.
    TCvtPortInfo* GetUnknownPortInfo(bool ACanCreate);
    // Deletes the converter with its ports and controllers, and its row; false when it is not listed.
    bool RemoveCvtInfo(TCvtInfo* ACvtI);
    void DeleteCvtInfo(int ACvtIdx);
    // Asks the document to sort the device tree again.
    void RequestDevSort();

    // ---- controller groups ----
    // A new group under AParent (null: top level) at AInsertIdx (-1: the end), stored when the database
    // is open. ACollapsed has no effect.
    TCtrGroup* NewCtrGroup(const QString& AName, const QString& ADescription, bool ACollapsed, TCtrGroup* AParent,
                           int AInsertIdx);
    void DeleteCtrGroup(int AIdx);
    // A group at any level; false when it is in no list.
    bool RemoveCtrGroup(TCtrGroup* AGroup);
    // The list that holds AGroup: its parent's children or the top level.
    TCtrGroupList& GroupListOf(TCtrGroup* AParent) { return AParent ? AParent->m_oGroups : m_oCtrGroups; }
    // Clears the trigger selections naming AGroup or any group below it.
    bool RemoveCtrGroupTreeFromTasks(TCtrGroup* AGroup);
    // Deletes every membership of ACtrI in AGroups and below (last entry first, depth first).
    void _RemoveCtrFromGroups(TCtrGroupList& AGroups, TCtrInfo* ACtrI);
    void AddCtrGroupUpdateFlag(TCtrGrUFlag AFlag);
    // The group of this path (names joined by "\", empty segments skipped, names compared exactly).
    TCtrGroup* FindCtrGroupByPath(const QString& APath) const;
};

// The device lists of the open document; null while there is none.
extern TDbDocDevices* g_pDocDevices;
