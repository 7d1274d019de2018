#pragma once

// The one document: it owns every data-model object the database holds, opens, loads, saves and closes
// the database file, makes and restores backups, and collects change flags in nested update brackets
// that call its observers once per outermost bracket. Main thread only.
//
// Units: uDbDoc.cpp (brackets, key formats), uDbDocOpen.cpp (open, load, save, close, reset),
// uDbDocBackup.cpp (backups, restore, the database-open dialog's logic), uDbDocFacs.cpp (facility
// list, reader records), uDbDocSave.cpp (collapsed states and current pages), uDbDocTree.cpp and
// uDbDocTreeFlags.cpp (device-tree operations), uDbDocSort.cpp (sort orders of devices and controllers).

#include "foundation/uJson.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCvt.h"
#include "model/uTaskTypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TDbDocDevices;
class TCvtInfo;
class TCvtPortInfo;
class TCtrTaskTrigger;
class TDbOpenErrorDlgLogic;
struct TDbBackupInfo;

class TArea;
class TBTableExport;
class TCtrInfo;
class TFacility;
class TKeyFormat;

class TDbDoc : public TDbDocBase
{
public:
    TDbDoc();
    ~TDbDoc() override;

    bool Opened() const { return m_fOpened; }
    QString FileName() const;
    void SetFileName(const QString& AValue);
    // The device lists (converters, ports, controller groups); the document owns them.
    TDbDocDevices& Devs() const { return *m_oDevs; }

    // ---- lifecycle ----
    // Shows the database-open dialog after a failed Open (see TDbOpenErrorDlgLogic). Returns true for
    // OK (an action of the dialog succeeded), false when the user chose to exit.
    using TDbOpenErrorDlgProc = std::function<bool(TDbOpenErrorDlgLogic& ADlg)>;
    // Installed by the GUI; without it a failure to open is passed on to DoOpen's caller.
    TDbOpenErrorDlgProc m_fnDbOpenErrorDlg;
    // Shows an error message box (restore failures while the document stays open); may be unset.
    std::function<void(const QString& AText)> m_fnErrorMsgBox;

    // Opens the database at start-up, showing the database-open dialog after each failure. True when the
    // document is open, false when the user chose to exit.
    bool DoOpen(QObject* AParent = nullptr);
    // Opens and loads; raises on failure (the database is then closed). AAfterError: the opening is
    // retried after an error, so no backup is made before a schema change.
    void Open(bool AAfterError);
    // Reads everything from the open database (ALoadOldData has no effect).
    void Load(bool ALoadOldData);
    // Writes the state that Modified covers (collapsed nodes, current pages) in one transaction; only
    // objects whose state differs from the stored one are written. Modified stays set on failure.
    void Save();
    // Closes the database, saving first when ASave and Modified. The objects stay in memory.
    void Close(bool ASave);
    // Empties the document of tasks, devices and facilities, in memory only (no row is deleted).
    void Reset();

    // ---- backups (uDbDocBackup.cpp) ----
    // The next numbered backup of the open database in the backup folder (created when missing); its
    // path once it is complete on disk. Raises when it could not be written.
    QString CreateBackup();
    // Restores the database file from APath and loads it; on a failed load the previous file is put back
    // and reopened before the failure is passed on.
    void RestoreBackup(const QString& APath);
    void RestoreBackup(int32_t AId);
    // RestoreBackup with error reporting (message box while open, the database-open dialog otherwise).
    // Returns whether the document is open.
    bool DoRestoreBackup(const QString& APath, QObject* AParent = nullptr);
    bool DoRestoreBackup(int32_t AId, QObject* AParent = nullptr);
    // The backup path of number AId (the folder is not created).
    QString GetBackupPath(int32_t AId);
    // Deletes old backups as the settings' keep mode says (all kept; by age in days; by count); deletion
    // failures are ignored. ANow is the local time to measure ages from.
    void CleanOldBackups(TBackupStorageMode AMode, int32_t ADuration, int32_t AMax, TDateTime ANow);

    // ---- key formats ----
    bool SearchKeyFormatByName(const QString& AName, TKeyFormat*& VFmt) const;
    void SetKeyViewFormat(TKeyFormat* Value);
    void SetKeyEditFormat(TKeyFormat* Value);
    void SetEvLogKeyFmt(TKeyFormat* Value);
    int AddKeyFormat(const QString& AName, const QString& AFPattern6, const QString& AFParams6,
                     const QString& AFPattern3, const QString& AFParams3, const QString& APPattern6,
                     const QString& APParams6, const QString& APPattern3, const QString& APParams3,
                     const QString& AValidChars);
    bool SetKeyFormatParams(int32_t AIdx, const QString& AName, const QString& AFPattern6, const QString& AFParams6,
                            const QString& AFPattern3, const QString& AFParams3, const QString& APPattern6,
                            const QString& APParams6, const QString& APPattern3, const QString& APParams3,
                            const QString& AValidChars);
    // A format that is current (view, edit, event log) is replaced by the first remaining one; the
    // controllers that name it name none any more, as their rows do. Announced as a change of the list.
    void DeleteKeyFormat(int32_t AIdx);
    // The formats as the database holds them (after a rolled-back change): a format keeps its object
    // while its row is there and takes the row's name and texts; formats without a row go, rows
    // without a format come back. Nothing when the database is closed.
    void ReloadKeyFormats();

    // ---- facility list (uDbDocFacs.cpp) ----
    TFacility* NewFacility(const QString& AName, const QString& ADescription, int32_t AInsertIdx);
    int FindFacilityByName(const QString& AName) const;
    int FindFacilityById(int64_t AId) const;
    // Deletes the facility's record and the controllers' links to its areas, then the facility. With
    // VKeep the facility is not freed but kept there, so that RestoreFacListState can put it back.
    struct TFacListState;
    void DeleteFacility(int AIdx, TFacListState* VKeep = nullptr);
    bool ClearFacilities();
    // Moves a facility to another place of the list, in memory only (its order is stored with its
    // properties).
    void MoveFacility(int AFrom, int ATo);
    // The facility list as it stands (order, names, descriptions, deleted flags), and that state put
    // back in memory after a rolled-back transaction: facilities added since leave the list, those
    // still there or deleted into the state get their place, names, descriptions and flags again (a
    // deleted one also its areas and the controllers' links to them).
    struct TFacListState
    {
        struct TEntry
        {
            TFacility* m_pFac;
            QString m_sName;
            QString m_sDescription;
            bool m_fDeleted;
        };
        // A controller's areas as they were before a deletion dropped its link to one of them.
        struct TCtrAreas
        {
            TCtrInfo* m_pCtr;
            TArea* m_pIn;
            TArea* m_pOut;
        };
        std::vector<TEntry> m_aFacs;
        std::vector<std::unique_ptr<TFacility>> m_aDeleted;
        std::vector<TCtrAreas> m_aCtrAreas;
    };
    TFacListState SaveFacListState() const;
    void RestoreFacListState(TFacListState& AState);
    template <class TList> void _RemoveFromAreaMap(const TList& AList)
    {
        for (const auto& pArea : AList) {
            m_oAreaMap.remove(pArea->m_nDbRecId);
            _RemoveFromAreaMap(pArea->m_oAreas);
        }
    }
    template <class TList> void _AddToAreaMap(const TList& AList)
    {
        for (const auto& pArea : AList) {
            m_oAreaMap.insert(pArea->m_nDbRecId, pArea);
            _AddToAreaMap(pArea->m_oAreas);
        }
    }

    // ---- device tree (uDbDocTree.cpp); converters and ports are created through Devs() ----
    TCvtInfo* GetCvtInfo(TCvtModel AModel, int32_t ASn) const;
    TCvtInfo* GetCvtInfo(TPortType APortType, const QString& APortName) const;
    TCvtPortInfo* GetPortInfo(TPortType APortType, const QString& APortName) const;
    QString GetCvtName(TCvtModel AModel, int32_t ASn) const;
    QString GetCvtName(TPortType APortType, const QString& APortName) const;
    QString GetDisplayCvtName(TCvtModel AModel, int32_t ASn, TPortType APortType, const QString& APortName) const;
    QString GetCtrName(uint32_t ACtrId) const;
    bool SetCtrName(uint32_t ACtrId, const QString& Value);
    QString GetDisplayCtrName(uint32_t ACtrId, uint32_t ABankSize) const;
    // Top-level group named exactly AName, -1 when none.
    int FindCtrGroupByName(const QString& AName) const;
    // Names separated by "", top level first; null as soon as one is not found.
    TCtrGroup* GetCtrGroupByPath(const QString& APath) const;
    using TCtrGroupFunc = std::function<bool(TCtrGroup*)>;
    // Every group depth first, parent before children; AFunc false skips the rest of that one list.
    static void _EnumAllCtrGroups(const TCtrGroupList& AList, const TCtrGroupFunc& AFunc);

    // APortI null puts the controller on the unknown port. A controller id already present fails.
    TCtrInfo* NewCtrInfo(uint32_t ACtrId, int32_t AAddress, uint32_t ABankSize, TCtrFlags ACtrFlags,
                         uint32_t AFwVersion, TDateTime AFwBuild, TPassPointType APassPoint, bool AAlwaysPresent,
                         TCvtPortInfo* APortI, const QString& AName, const QString& ADescription);
    // Registers a converter on a port as the user declared it; returns the port. ASpeed -1 is 57600.
    TCvtPortInfo* AddOrUpdateCvt(TPortType APortType, const QString& APortName, TCvtModel AModel, int32_t ASpeed,
                                 bool AAlwaysPresent, TCvtFwType AFwType, int64_t AAuthKey, bool AUseNormalMode);
    // Deletes the port; its controllers move to the unknown port (those of the unknown port are deleted).
    void DeletePortInfo(TCvtInfo* ACvtI, int APortIdx);
    bool RemovePortInfo(TCvtPortInfo* APortI);
    // Empty the controllers (groups stay, emptied) or the whole device tree; false when nothing was there.
    bool ClearCtrs();
    bool ClearDevices();
    static void _ClearCtrInGroups(TCtrGroupList& AGroups);
    bool DeleteMarkedDevices();
    void ResetCvtsPresent(bool AResetCtrs);
    void ResetCtrsPresent(TCvtPortInfo* APortI);
    void SetAllCtrGroupAndCtrSelectFlag(bool ASelected);
    void SetAllDevicesCollapseFlag(bool ACollapsed);
    void SetSelDevicesCollapseFlag(bool ACollapsed);
    void ExpandBranchSelDevices();
    // Triggers that select the group, the controller, or a controller with that state flag are reset to
    // no selection; true when a trigger changed.
    bool RemoveCtrGroupFromTasks(TCtrGroup* AGroup);
    bool RemoveCtrFromTasks(TCtrInfo* ACtrI);
    bool RemoveCtrWithStateFromTasks(TCtrIStateFlag AFlag);

    // ---- task list (uDbDocTasks.cpp) and the tasks document (uDbDocTasksJson.cpp) ----
    // Lists of many rows are written in one transaction before memory changes: a refused write leaves
    // the list as it was.
    void ClearTasks();
    void RemoveSelectedTasks();
    // Stores the task with its triggers and actions (when the database is open), then inserts it at
    // AInsertIdx (-1 or out of range: the end); returns the index used.
    int InsertTask(std::unique_ptr<TTask> ATask, int AInsertIdx);
    // True when a task changed.
    bool EnableAllTasks(bool AEnable);
    // The task sort (a TTaskColumnId, negative descending, 0 unsorted) kept in the settings.
    int32_t GetTaskSort() const;
    void SetTaskSort(int32_t ASort);
    void SetTasksSortCol(TTaskColumnId AColId);
    // The document "Brelvapp.Tasks" of every task, or (ACheckFlag) of the tasks whose state holds AFlag.
    TJSONObject ExportTasksToJson(bool ACheckFlag, TTaskState AFlag) const;
    void ExportTasksToJsonFile(const QString& AFilename) const;
    // Inserts the tasks of a parsed document at AInsertIdx (-1: the end) in document order; a document
    // without the "tasks" nesting inserts nothing. Any name and version are taken. On a failure no task
    // of the document stays, in the list or in the database, and the error passes on.
    void ImportTasksFromJson(const TJSONValue& AJson, int AInsertIdx);
    // Reads the file first (a file that is no JSON raises and changes nothing), then clears the list when
    // AClear and imports at the end, all in one transaction: a failure brings the cleared tasks back.
    void ImportTasksFromJsonFile(const QString& AFilename, bool AClear);

    // ---- the devices document (uDbDocDevicesJson.cpp) ----
    // The document "Brelvapp.Devices" of the device tree; with AMarked only the marked converters, their
    // marked ports and those ports' marked controllers.
    TJSONObject ExportDevicesToJson(bool AMarked) const;
    void ExportDevicesToJsonFile(const QString& AFilename) const;
    // Replaces the device tree with the one the file describes: what the file names is updated or
    // created, everything else is deleted. A file that cannot be read, is no devices document of a
    // version up to 1.4 or holds no converter list raises and changes nothing. A failure while the tree
    // is changed rolls the database back and loads the document again from it, then passes on.
    void ImportDevicesFromJson(const QString& AFilename);

    // ---- controllers across the document (uDbDocCtrs.cpp, uDbDocCtrExport.cpp) ----
    // In-memory state bits of every converter, port or controller; no bracket, no change flag. A flag
    // number beyond the set's width changes nothing.
    void ExcludeAllCvtStateFlag(TCvtInfoState AFlag);
    void AddAllPortStateFlag(TPortInfoState AFlag);
    void ExcludeAllCtrStateFlag(TCtrIStateFlag AFlag);
    // Every controller with AFindFlag gets all of ASetFlags, every other one loses them.
    void SetXCtrStateFlag(TCtrIStateFlag AFindFlag, TCtrInfoState ASetFlags);
    // The converters' derived values (presence, current port, connection date, counts) computed again.
    void UpdateCvtsAutoParams();
    // Removes the controller with its access-right permissions, group memberships and trigger selections,
    // and deletes it when it is in the flat list; returns its index there, or -1 (then only the references
    // go). All rows change in one transaction before memory does: a refused write changes nothing.
    int32_t RemoveCtrInfo(TCtrInfo* ACtrI);
    // The same for every controller with AFlag; true when a controller was deleted.
    bool DeleteCtrWithStateFlag(TCtrIStateFlag AFlag);
    // The flat controller list, a title row (the first line of each column's caption) and a row per
    // controller, columns in ACols order. A failed export closes the writer with abort and passes on.
    void ExportCtrs(const QString& AFilename, TBTableExport& Exporter, const std::vector<TCtrColumnId>& ACols) const;
    void ExportCtrsToCsv(const QString& Filename, const std::vector<TCtrColumnId>& ACols) const;
    // An empty file name leaves the workbook open in the desktop's spreadsheet program.
    void ExportCtrsToExcel(const QString& AFilename, const std::vector<TCtrColumnId>& ACols, bool AExcel8) const;
    void ExportCtrsToOoCalc(const QString& AFilename, const std::vector<TCtrColumnId>& ACols) const;
    // The text of one cell of the controller export.
    static QString CtrColumnText(const TCtrInfo& ACtrI, TCtrColumnId ACol);

    // ---- sort orders of the device tree and the controller list (uDbDocSort.cpp) ----
    // A signed column number each (TDevColumnId, TCtrColumnId): 0 unsorted, negative descending; kept in
    // the settings. A new value asks for a sort (not 0) and raises the lists' flags; the sort itself runs
    // in the next notification. The ...SortCol setters keep the present direction.
    int32_t GetDevSort() const;
    void SetDevSort(int32_t Value);
    void SetDevSortCol(TDevColumnId AColId);
    int32_t GetCtrSort() const;
    void SetCtrSort(int32_t Value);
    void SetCtrSortCol(TCtrColumnId AColId);

    // ---- reader records (uDbDocFacs.cpp) ----
    int FindRdInfoByPort(TPortType APortType, const QString& APortName) const;
    void SetAlllRdInfoMark();
    int AddOrUpdateRdInfo(TPortType APortType, const QString& APortName);
    bool SetReaderInfo(TPortType APortType, const QString& APortName, TRdModel AModel, int32_t ASn, uint32_t AFwVersion,
                       TDateTime AFwBuild);
    bool SetReaderInfo(TRdInfo& ARdInfo, TRdModel AModel, int32_t ASn, uint32_t AFwVersion, TDateTime AFwBuild);
    void ResetRdInfoPresetFlag(bool AClearNoPresent);

    // Brings derived state up to date, then calls the observers with the collected information.
    void DoNotifyAll() override;
    // Drops the cached facility-key link of every key of every open key memory.
    void _ResetKeyLinks();

    TFacility* GetDefFacility(bool ACanCreate) override;
    static QString DefFacilityName();

    TTaskList m_oTasks;
    // Sorted by name.
    TKeyFormatList m_oKeyFmts;
    // Ordered by port type, then port name (ordinal).
    std::vector<TRdInfo> m_oReaders;

private:
    // Reads the key formats and picks the view, edit and event-log formats the settings name.
    void LoadKeyFormats();
    void _SaveCollapsedStates(std::vector<std::function<void()>>& VMirrors);
    void _SaveCtrGroupsCollapsed(TCtrGroupList& AList, std::vector<std::function<void()>>& VMirrors);
    void _SaveCtrCurrPages(std::vector<std::function<void()>>& VMirrors);
    void _SaveFacCurrPages(std::vector<std::function<void()>>& VMirrors);
    bool SearchRdInfo(TPortType APortType, const QString& APortName, int& VIdx) const;
    void _InsertRdInfo(int AIdx, TPortType APortType, const QString& APortName, TRdModel AModel, int32_t ASn,
                       uint32_t AFwVersion, TDateTime AFwBuild);
    void ReplaceDeletedKeyFormat(TKeyFormat* AFmt);
    void KeepCurrentFormatNames(const TKeyFormat* AFmt);
    bool ResetCtrTriggers(const std::function<bool(TCtrTaskTrigger&)>& AMatch);
    void _ImportCvtFromJson(const TJSONValue& AObj);
    void _ImportPortFromJson(const TJSONValue& AObj, TCvtInfo& ACvt);
    void _ImportCtrFromJson(const TJSONValue& AObj, TCvtPortInfo& APort);
    // Deletes what AMatch names (see RemoveCtrInfo); AOnlyReferences keeps the controllers themselves.
    // VIndex receives the flat-list index of the last controller deleted.
    bool _RemoveCtrs(const std::function<bool(const TCtrInfo*)>& AMatch, bool AOnlyReferences, int32_t& VIndex);
    // Run by DoNotifyAll when asked for; each clears its request.
    void _UpdateDevSort();
    void _UpdateCtrSort();

    bool m_fOpened = false;
    std::unique_ptr<TDbDocDevices> m_oDevs;
};

// The one document of the program; null while there is none. The application core sets it; tests set
// it to a document of their own. It is kept in the records' g_pDbDocBase, so that both always name the
// same document; only TDbDoc derives from that base.
class TDbDocPointer
{
public:
    TDbDocPointer& operator=(TDbDoc* ADoc)
    {
        g_pDbDocBase = ADoc;
        return *this;
    }
    operator TDbDoc*() const { return static_cast<TDbDoc*>(g_pDbDocBase); }
    TDbDoc* operator->() const { return *this; }
};
inline TDbDocPointer g_pDbDoc;
