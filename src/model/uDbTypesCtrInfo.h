#pragma once

// TCtrInfo: the in-memory record of one door controller, owned by the controller list of its port.
// Every persistent setter follows the write-through rule: compare; open the record's bracket (which
// opens the document's); write the database first when it is open; change the fields; raise the
// change flags; close the bracket. A failing database write raises and leaves the fields as they were,
// except for the few operations documented as writing after the change. Main thread only.
//
// Observers subscribe with AddNotifyHandler; they are called once per outermost bracket that raised
// flags and read them from m_nU (the sender is the record's notifier; TCtrInfo::FromSender gives the
// record). The document's observers are called first.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uKeyNum.h"
#include "foundation/uNotifier.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrIO.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

class TArea;
class TBTableExport;
class TBTableImport;
class TCvtPortInfo;
class TCurrEvLogFile;
class TDb;
class TEmployee;
class TFacKey;
class TFacility;
class TKeyFormat;
class TKeyFormatList;
struct TCtrEvent;

// Progress of a long key operation: the record, the current value and the total; false stops it.
using TKeyProgressProc = std::function<bool(const TCtrInfo* AInfo, int64_t ACurrent, int64_t ATotal)>;

class TCtrInfo
{
public:
    // Creates the record for a port (it does not put itself into the port's list).
    explicit TCtrInfo(TCvtPortInfo* APort);
    // Frees doors, key memory, event-log file and notifier without notifying anybody.
    virtual ~TCtrInfo();
    TCtrInfo(const TCtrInfo&) = delete;
    TCtrInfo& operator=(const TCtrInfo&) = delete;

    // ---- fields ------------------------------------------------------------------------------
    uint32_t m_nId = 0;
    TCtrFlags m_nCtrFlags;
    uint32_t m_nBankSize = 0;
    int32_t m_nMaxBankKeys = 0;
    int32_t m_nMaxKeys = 0;
    int32_t m_nMaxEvents = 0;
    bool m_fUpdateCardSyncFlag = false;
    int64_t m_nDbRecId = 0;
    TArea* m_pInArea = nullptr;
    TArea* m_pOutArea = nullptr;
    TCvtPortInfo* m_pPort = nullptr;
    QString m_sName;
    QString m_sDescription;
    TCtrModel m_nModel = TCtrModel::ctrModelUndef;
    uint8_t m_nModelCode = 0;
    int32_t m_nSn = -1;
    int32_t m_nAddress = -1;
    uint32_t m_nFwVersion = 0;
    TDateTime m_dtFwBuild = 0;
    TCtrFwType m_nFwType = TCtrFwType::ctrfwUnknown;
    uint32_t m_nNewFwVersion = 0;
    TPassPointType m_nPassPoint = TPassPointType::pptUndef;
    QString m_sInfoLines;
    TCtrMode m_nCtrMode = TCtrMode::cmInactive;
    uint8_t m_nEcState = 0;
    uint8_t m_nExtAskState = 0;
    uint8_t m_n12V = 0;         // 0.1 V
    uint8_t m_nTemperature = 0; // degrees Celsius + 64
    uint8_t m_nCR2032 = 0;      // 0.02 V
    int16_t m_nEvRdIdx = -1;
    int16_t m_nEvWrIdx = -1;
    TCtrInfoOptions m_nOptions;
    TCtrInfoState m_nState;
    TConnectionStatus m_nConnectStatus = TConnectionStatus::csDisconnected;
    TDateTime m_dtConnectDate = 0;
    QString m_sEvLogDir;
    TEvLogSplitMode m_nEvLogSplit = TEvLogSplitMode::elsNone;
    TKeyFormat* m_pEvLogKeyFmt = nullptr;
    int32_t m_nEvLogMin = 0;
    int32_t m_nEvLogIdx = -1;
    TDateTime m_dtEvLogShow = 0;
    uint8_t m_nFireSrcFlags = 0;
    uint8_t m_nFireTemp = 0;
    bool m_fFireSync = false;
    uint8_t m_nSecSrcFlags = 0;
    uint8_t m_nSecAlarmTime = 0;
    bool m_fSecSync = false;
    bool m_fApbEnable = false;
    uint16_t m_nApbTime = 0;
    bool m_fApbSync = false;
    uint8_t m_nEcFlags = 0;
    uint8_t m_nEcDelay = 0;
    bool m_fEcSync = false;
    uint8_t m_nMaxCvdEnables = 0;
    TMaxCvdArray m_aMaxCvds{};
    uint8_t m_nMaxCvdSync = 0;
    std::array<std::unique_ptr<TCtrIO>, 2> m_aIOs;
    std::array<TDbTimeZone, 2> m_aModeTzs;
    uint8_t m_nModeTzSync = 0;
    std::unique_ptr<TCardsDump> m_oCardsDump;
    bool m_fCardsSync = false;
    bool m_fCardsUpdated = false;
    TKeyFormat* m_pKeyViewFmt = nullptr;
    TKeyFormat* m_pKeyEditFmt = nullptr;
    TKeyNumFlags m_nKeyNumFlags;
    std::unique_ptr<TCurrEvLogFile> m_oCurrEvLog;
    uint8_t m_nCurrPageN = 0;
    uint8_t m_nDbCurrPageN = 0;
    TCtrIUFlags m_nUpdates;
    std::unique_ptr<TSimpleNotifier> m_oNotifyer;
    int32_t m_nUpdate = 0;
    TCtrIUFlags m_nU;

    // ---- notification ------------------------------------------------------------------------
    void BeginUpdate();
    // Closes the document's bracket first, then this one; the outermost close delivers the collected
    // flags to the observers, or keeps them when there is no observer.
    void EndUpdate();
    void AddUpdateFlag(TCtrIUFlag AFlag);
    void AddNotifyHandler(const TNotifyEvent& AEvent);
    template <auto AMethod, class C> void AddNotifyHandler(C* AObject)
    {
        AddNotifyHandler(TNotifyEvent::Bind<AMethod>(AObject));
    }
    void RemoveNotifyHandler(const void* AObject);
    // The record whose notifier is ASender; null for another sender.
    static TCtrInfo* FromSender(TSimpleNotifier* ASender);
    static bool IsDevColumnChanged(TDevColumnId AColId, TCtrIUFlags AUpdates);
    static bool IsCtrColumnChanged(TCtrColumnId AColId, TCtrIUFlags AUpdates);

    // ---- options and state -------------------------------------------------------------------
    bool HasOption(TCtrInfoOption AOpt) const { return m_nOptions.Contains(AOpt); }
    void SetOption(TCtrInfoOption AOpt, bool AValue);
    bool HasState(TCtrIStateFlag AFlag) const { return m_nState.Contains(AFlag); }
    void SetState(TCtrIStateFlag AFlag, bool AValue);
    bool AlwaysPresent() const { return HasOption(TCtrInfoOption::ctrioAlwaysPresent); }
    void SetAlwaysPresent(bool v) { SetOption(TCtrInfoOption::ctrioAlwaysPresent, v); }
    bool RestoreConnect() const { return HasOption(TCtrInfoOption::ctrioRestoreConnect); }
    void SetRestoreConnect(bool v) { SetOption(TCtrInfoOption::ctrioRestoreConnect, v); }
    bool AutoSyncClock() const { return HasOption(TCtrInfoOption::ctrioAutoSyncClock); }
    void SetAutoSyncClock(bool v) { SetOption(TCtrInfoOption::ctrioAutoSyncClock, v); }
    bool OneReader() const { return HasOption(TCtrInfoOption::ctrioOneReader); }
    void SetOneReader(bool v) { SetOption(TCtrInfoOption::ctrioOneReader, v); }
    bool InvertReaders() const { return HasOption(TCtrInfoOption::ctrioInvertReaders); }
    void SetInvertReaders(bool v) { SetOption(TCtrInfoOption::ctrioInvertReaders, v); }
    bool QuickEvent() const { return HasOption(TCtrInfoOption::ctrioQuickEvent); }
    void SetQuickEvent(bool v) { SetOption(TCtrInfoOption::ctrioQuickEvent, v); }
    bool EventMonitor() const { return HasOption(TCtrInfoOption::ctrioEventMonitor); }
    void SetEventMonitor(bool v) { SetOption(TCtrInfoOption::ctrioEventMonitor, v); }
    bool EventLog() const { return HasOption(TCtrInfoOption::ctrioEventLog); }
    void SetEventLog(bool v) { SetOption(TCtrInfoOption::ctrioEventLog, v); }
    bool EvLogIndividual() const { return HasOption(TCtrInfoOption::ctrioEvLogIndividual); }
    void SetEvLogIndividual(bool v) { SetOption(TCtrInfoOption::ctrioEvLogIndividual, v); }
    bool EvLogShowEnabled() const { return HasOption(TCtrInfoOption::ctrioEvLogShow); }
    void SetEvLogShowEnabled(bool v) { SetOption(TCtrInfoOption::ctrioEvLogShow, v); }
    bool ShowCells() const { return HasOption(TCtrInfoOption::ctrioShowCells); }
    void SetShowCells(bool v) { SetOption(TCtrInfoOption::ctrioShowCells, v); }
    bool Hidden() const { return HasOption(TCtrInfoOption::ctrioHidden); }
    void SetHidden(bool v) { SetOption(TCtrInfoOption::ctrioHidden, v); }
    bool AutoConnect() const { return HasOption(TCtrInfoOption::ctrioAutoConnect); }
    void SetAutoConnect(bool v) { SetOption(TCtrInfoOption::ctrioAutoConnect, v); }
    bool DevSelected() const { return HasState(TCtrIStateFlag::ctrisDevSelected); }
    bool CtrSelected() const { return HasState(TCtrIStateFlag::ctrisCtrSelected); }
    bool Activated() const { return HasState(TCtrIStateFlag::ctrisActivated); }
    bool AutoConnectOk() const { return HasState(TCtrIStateFlag::ctrisAutoConnectOk); }
    bool TabOpened() const { return HasState(TCtrIStateFlag::ctrisTabOpened); }
    bool IsPresent() const
    {
        return HasState(TCtrIStateFlag::ctrisPresentInit) && HasState(TCtrIStateFlag::ctrisPresent);
    }

    // ---- features ----------------------------------------------------------------------------
    bool HasFlag(TCtrFlag AFlag) const { return m_nCtrFlags.Contains(AFlag); }
    int KeyBankCount() const { return HasFlag(TCtrFlag::ctrfTwoBanks) ? 2 : 1; }
    int LockIOCount() const { return KeyBankCount(); }
    bool Wiegand() const { return HasFlag(TCtrFlag::ctrfWiegand); }
    bool JoinMode() const { return HasFlag(TCtrFlag::ctrfTwoBanks) && HasFlag(TCtrFlag::ctrfJoin); }
    bool OutKeyMode() const { return HasFlag(TCtrFlag::ctrfTwoBanks) && !HasFlag(TCtrFlag::ctrfJoin); }
    bool X2Mode() const { return HasFlag(TCtrFlag::ctrfX2); }
    bool ModesSupport() const { return HasFlag(TCtrFlag::ctrfModes); }
    bool DualZones() const { return HasFlag(TCtrFlag::ctrfDualZone); }
    int ScheduleIOCount() const { return NeedIOCount(); }
    int NeedIOCount() const { return NeedIOCount(m_nCtrFlags); }
    // The doors that controllers with the flags AFlags have.
    static int NeedIOCount(TCtrFlags AFlags)
    {
        return AFlags.Contains(TCtrFlag::ctrfTwoBanks) || AFlags.Contains(TCtrFlag::ctrfDualZone) ? 2 : 1;
    }
    bool ExtAskSupport() const { return HasFlag(TCtrFlag::ctrfExtAsk); }
    bool ApbSupport() const { return HasFlag(TCtrFlag::ctrfAPB); }
    bool BigTimeSupport() const { return HasFlag(TCtrFlag::ctrfBigTime); }
    bool DualCard() const { return HasFlag(TCtrFlag::ctrfDualCard); }
    int IOCount() const { return m_aIOs[1] ? 2 : 1; }
    uint32_t Id() const { return m_nId; }
    TCtrModel Model() const { return m_nModel; }
    TCtrFlags CtrFlags() const { return m_nCtrFlags; }
    uint32_t BankSize() const { return m_nBankSize; }
    int32_t MaxBankKeys() const { return m_nMaxBankKeys; }
    int32_t MaxKeys() const { return m_nMaxKeys; }
    int32_t MaxEvents() const { return m_nMaxEvents; }
    TCtrInfoState State() const { return m_nState; }

    // ---- identity and device information ----------------------------------------------------
    void SetId(uint32_t Id, uint32_t ABankSize);
    QString GetDisplayName() const;
    QString GetModelName() const;
    QString GetCtrModeName() const;
    QString GetPassagePointName() const;
    // Writes the database after the change.
    bool SetDeviceInfo(int32_t AAddress, TCtrFlags ACtrFlags, uint32_t AFwVersion, TDateTime AFwBuild,
                       uint32_t ABankSize, TPassPointType APassPoint, TCtrMode ACtrMode, const QString* AInfoLines);
    bool SetBankSizeAndFlags(uint32_t ABankSize, TCtrFlags ACtrFlags);
    bool UpdateIOCount();
    void UpdateNewFwVersion();
    void UpdateAutoParams();

    // ---- general properties (write-through) ---------------------------------------------------
    bool SetCtrName(const QString& Value);
    bool SetDescription(const QString& Value);
    bool SetProperties(const QString& AName, const QString& ADescription, TArea* AInArea, TArea* AOutArea, bool AHidden,
                       bool AAlwaysPresent, bool AEventLog, bool AQuickEvent, TCtrFwType AFwType);
    bool SetAreas(TArea* AInArea, TArea* AOutArea, bool ASaveDb);
    // Writes the database after the change.
    bool SetPort(TCvtPortInfo* APortI);
    bool SetCurrPageN(uint8_t APage);
    bool SetKeyViewFmt(TKeyFormat* AFmt);
    bool SetKeyEditFmt(TKeyFormat* AFmt, TKeyNumFlags ANumFlags);
    bool SetCardsUpdated(bool Value);
    bool EnableAutoSyncClock(bool Value);
    bool SetReaderOptions(bool AOneReader, bool AInvertReaders);
    bool SetQuickEventPolling(bool Value);
    bool EnableEventMonitor(bool AEnable);
    // Writes the database after the change.
    bool EnableEventLog(bool AEnabled);
    bool EnableShowCells(bool AEnable);

    // ---- key memory ---------------------------------------------------------------------------
    // Opens (loading it from the database) or shares the key memory.
    TCardsDump* OpenCardsDump();
    // Releases one holder; the last saves when asked (and modified) and frees the memory.
    void CloseCardsDump(bool ASave);
    void SaveCardsDump();
    void ReloadCardsDump();
    bool SetCardsDumpModifiedFlag(bool Value);
    void DoAutoSetKeyCell();
    void SetKeyCell(TDKey* AKey, uint8_t ABank, int32_t ACell);
    void SetKeyBankParams(TDKey* AKey, uint8_t ABank, uint32_t AMask, int32_t ACell, bool ABlocked, uint8_t AAccess);
    void SetKeyBlocked(TDKey* AKey, uint8_t ABank, bool ABlocked);
    bool GetKeyCellSyncFlag(uint8_t ABank, int32_t ACell) const;
    bool SetKeyCellSyncFlag(uint8_t ABank, int32_t ACell, bool AValue);
    bool UpdateCardsSyncFlag();
    int32_t FindFreeKeyCell(uint8_t ABank) const;
    bool FindFreeKeyCell(uint8_t& VBank, int32_t& VCell) const;
    void DeleteKey(int AIdx);
    bool DeleteKeysWithFlag(uint32_t AFlag, bool AUpdateSyncFlag);
    void ClearKeys();
    // True when the last load of the key memory failed: such a memory is never saved over the stored one.
    bool CardsDumpLoadFailed() const { return m_fCardsDumpLoadFailed; }
    // Changes the sync bits of the stored key memory (the one last saved, which the open memory may
    // differ from) and stores them at once with the overall flag (all bits set), leaving the stored keys
    // as they are. AChange gets the stored memory as an opening would find it (cells placed, before any
    // automatic cell). Without a stored memory this program reads, no cell can be in step: only the
    // overall flag is stored, false. Nothing without an open database; an engine error raises.
    void ChangeStoredKeySync(const std::function<void(TCardsDump& AStored)>& AChange);

    // ---- key attributes, lookups, sorting -----------------------------------------------------
    int32_t AddKey(const TKeyNum& ANum, TKeyType AKeyType, uint8_t AKeyFlags, TDateTime ACreateDate);
    int32_t InsertKey(const TKeyNum& ANum, TKeyType AKeyType, uint8_t AKeyFlags, TDateTime ACreateDate, int32_t AIdx);
    void SetKey(TDKey* AKey, uint32_t AMask, const TKeyNum* ANum, TKeyType AKeyType, uint8_t AKeyFlags);
    bool SetKeyNum(TDKey* AKey, const TKeyNum& ANewKeyNum);
    bool SetKeyCreateDate(TDKey* AKey, TDateTime ADate);
    TDKey* GetKeyByNum(const TKeyNum& AKeyNum, bool AExact, uint32_t AWithFlag) const;
    TDKey* GetKeyByCell(uint8_t ABank, int32_t ACell) const;
    TDKey* GetKeyByCellAndNum(uint8_t ABank, int32_t ACell, const TKeyNum& AKeyNum) const;
    TDKey* GetKeyForUpdate(int32_t ACell1, int32_t ACell2, const TKeyNum& AKeyNum, uint32_t AWithFlag) const;
    int32_t FindDualHiNum(const TKeyNum& AKeyNum, int32_t AStart) const;
    bool SetKeysSort(int32_t ASort);
    bool SetKeysSortCol(TCtrKeyColumnId AColId);
    void UpdateKeysSort();
    using TKeysComparer = std::function<int(const TDKey*, const TDKey*)>;
    // Empty for a column that gives no order. The holder and facility-key columns look the links up.
    TKeysComparer GetKeysComparer(TCtrKeyColumnId AColId, bool AAscending);

    // ---- links to the facility ----------------------------------------------------------------
    // The facility of the inner area, else of the outer area, else the document's default facility
    // (created when there is none).
    TFacility* GetFacility() const;
    // The facility key of the key's number, looked up once and remembered in the key.
    TFacKey* GetFacKey(TDKey* AKey);
    TFacKey* GetFacKey(const TKeyNum& ANum, bool AExact) const;
    TEmployee* GetEmployee(TDKey* AKey);
    TEmployee* GetEmployee(const TKeyNum& ANum, bool AExact) const;
    // Sets holder (ckmEmployee), description (ckmDescription) and photo (ckmPhoto) through the facility,
    // creating the facility key and the employee when needed, in one transaction. True when the
    // description changed.
    bool SetKeyEmployee(TDKey* Key, uint32_t AMask, const QString& AName, const QString& ADescription,
                        const QString& APhoto);
    // Sets the holder by three names; none when all three are empty.
    bool SetKeyEmployee2(TDKey* AKey, const QString& AFirstName, const QString& ALastName, const QString& ASecondName);

    // ---- doors, lock times, time zones (write the database after the change) ------------------
    bool SetLockTimes(uint8_t ABank, bool ABigTime, uint16_t AOpen, uint16_t ALet, uint16_t AMax, uint8_t ASync,
                      bool AAutoResetSync);
    bool SetLockTime(uint8_t ABank, int AIdx, uint16_t ATime, bool AAutoResetSync);
    bool SetLockTimeSync(uint8_t ABank, int AIdx, bool ASync);
    bool SetTz(uint8_t ABank, int AIdx, bool AEnable, uint8_t ABeginHour, uint8_t ABeginMinute, uint8_t AEndHour,
               uint8_t AEndMinute, uint8_t ADows, bool AAutoSetSync, bool ASync);
    bool SetTzDescription(uint8_t ABank, int AIdx, const QString& ADescription);
    bool EnableAllTz(uint8_t ABank, bool AEnable, bool AAutoResetSync);
    bool SetModeTz(int AIdx, bool AEnable, uint8_t ABeginHour, uint8_t ABeginMinute, uint8_t AEndHour,
                   uint8_t AEndMinute, uint8_t ADows, TCtrMode ACtrMode, bool AAutoSetSync, bool ASync);
    bool SetModeTzDescription(int AIdx, const QString& ADescription);
    bool EnableAllModeTz(bool AEnable, bool AAutoResetSync);
    // The sync bit of a zone as stored with it: the door's bit for 0..6, the mode-zone bit for 7 and 8.
    bool GetTzSync(const TDbTimeZone& ATz) const;

    // ---- modes, states, special settings ------------------------------------------------------
    bool SetCtrMode(TCtrMode AMode);
    bool SetClockSync(bool AValid, bool AClockSync);
    bool SetLockDoorMode(bool AValid, bool AOn);
    bool SetOldEmergOpenMode(bool AValid, bool AOn);
    bool SetFireMode(bool AValid, bool AOn);
    bool SetSecurityMode(bool AValid, bool AOn);
    bool SetAlarmMode(bool AValid, bool AOn);
    bool SetEcPower(bool AValid, bool AOn);
    bool SetEcState(bool AValid, uint8_t AState);
    bool SetEventIdxs(int16_t AEvRdIdx, int16_t AEvWrIdx);
    int16_t GetEventCount() const;
    bool SetExtAskInfo(uint8_t AState, uint8_t A12V, uint8_t ACR2032, uint8_t ATemperature);
    bool ResetSensorsValidFlag();
    double Get12VValue() const { return m_n12V / 10.0; }
    double GetCR2032Value() const { return m_nCR2032 / 50.0; }
    int GetTemperature() const { return static_cast<int>(m_nTemperature) - 64; }
    bool SetConnectionStatus(TConnectionStatus AStatus);
    bool SetConnectDate(TDateTime Value);
    bool SetRestoreConnectFlag(bool Value);
    bool SetAutoConnectFlag(bool Value);
    bool SetActivateFlag(bool Value);
    bool SetPresentFlag(bool APresentInit, bool APresent);
    bool SetFireParams(uint8_t ASrcFlags, uint8_t ATemp, bool ASync);
    bool SetSecurityParams(uint8_t ASrcFlags, uint8_t AAlarmTime, bool ASync);
    bool SetApbTime(bool AEnable, uint16_t ATime, bool ASync);
    bool SetEcParams(uint8_t AFlags, uint8_t ADelay, bool ASync);
    bool SetMaxCvds(uint8_t AEnables, const TMaxCvdArray& AMaxCvds, uint8_t ASync);
    bool SetMaxCvd(int ATzIdx, bool AEnable, uint16_t AMax, bool ASync);

    // ---- event log and handbooks (uDbTypesCtrEvLog.h) ------------------------------------------
    bool SetEvLogParams(bool AEnabled, bool AIndividual, const QString& ADir, int32_t AMin, TEvLogSplitMode ASplit,
                        TKeyFormat* AKeyFmt, int32_t AReadIdx);
    bool SetEvLogIdx(int32_t Value);
    bool SetEvLogShow(bool AShow, TDateTime ADate);
    TEvLogSplitMode EvLogSplitMode() const;
    int32_t EvLogMinCount() const;
    TKeyFormat* EvLogKeyFormat() const;
    QString GetRealLogDirPath(bool ACanCreate) const;
    void InitCurrentEventLog();
    void OpenCurrEvLog();
    void CloseCurrEvLog();
    void UpdateEvLogParams();
    void SaveCurrEvLogToArchive();
    void SaveCurrEvLogToBackup();
    void AddEvLog(int32_t AEvIdx, const TCtrEvent& AEvent);
    // Appends ACount events of the controller's event ring from position AFrom on, wrapping at its
    // end, as AddEvLog would one by one; the events that land in one file take one locked write.
    void AddEvLogs(std::span<const TCtrEvent> ARing, int32_t AFrom, int32_t ACount);
    // Appends AEvents, copied in order out of a ring of ARingLen slots from position AFirstPos on, as
    // AddEvLogs would from the ring itself (the positions wrap at the ring's end).
    void AddEvLogRun(std::span<const TCtrEvent> AEvents, int32_t AFirstPos, int32_t ARingLen);
    void UpdateHandBook(bool AForce);
    void RecreateTzsHandBook();
    void RecreateKeysHandBook();
    void RecreateEvMapHandBook();
    void CreateTzsHandBook(const QString& Path) const;
    void CreateKeysHandBook(const QString& APath);
    static void CreateEvMapHandBook(const QString& Path);

    // ---- controller document (uDbTypesCtrDoc.h) -----------------------------------------------
    void ExportToJsonFile(const QString& AFilename);
    bool ImportFromJsonFile(const QString& AFilename, bool AClear, const TKeyFormatList* AKeyFormats = nullptr,
                            QString* AWhy = nullptr);

    // ---- time-zone exchange (uDbTypesTzExchange.h) --------------------------------------------
    static QString TzDowsToStr(uint8_t ADows);
    static bool TryStrToTzDows(const QString& AText, uint8_t& VDows);
    static QString TzTimeToStr(int AHour, int AMinute);
    static bool TryStrToTzTime(const QString& AText, int& VHour, int& VMinute);
    nlohmann::ordered_json ExportTZsToJson(TTzListId ASetKind, uint32_t ATZMask) const;
    void ImportTZsFromJson(const nlohmann::ordered_json& AJson, TTzListId ASetKind, int AIdx);
    void ExportTZs(TTzListId AListId, const QString& Filename, TBTableExport& Exporter,
                   const std::vector<TCtrTzColumnId>& ACols) const;
    void ExportTZsToCsv(TTzListId AListId, const QString& Filename, const std::vector<TCtrTzColumnId>& ACols) const;
    void ImportTZs(TTzListId AListId, const QString& AFilename, TBTableImport& Importer, bool AClear);
    void ImportTZsFromCsv(TTzListId AListId, const QString& AFilename, bool AClear);
    void ExportTZsToMsExcel(TTzListId AListId, const QString& Filename, bool AExcel8,
                            const std::vector<TCtrTzColumnId>& ACols) const;
    void ExportTZsToOoCalc(TTzListId AListId, const QString& Filename, const std::vector<TCtrTzColumnId>& ACols) const;
    void ImportTZsFromMsExcel(TTzListId AListId, const QString& AFilename, bool AClear);
    void ImportTZsFromOOCalc(TTzListId AListId, const QString& AFilename, bool AClear);

    // ---- key exchange, key tables and other products' key files (uDbTypesCtrKeyExchange.h) --------
    // All of these work on the open key memory (the caller holds it; it reaches the database when its
    // holder saves it) inside the record's update bracket; holders, descriptions and photos go to the
    // database at once through the facility. AInsertIdx -1 appends.
    nlohmann::ordered_json ExportKeysToJson(uint32_t AFlag) const;
    void ImportKeysFromJson(const nlohmann::ordered_json& AJson, int32_t AInsertIdx);
    void ImportFacKeysFromJson(const nlohmann::ordered_json& AJson, int32_t AInsertIdx);
    void ExportKeysToJsonFile14(const QString& AFilename);
    // Raises EFOpenError for a file that cannot be read, and "Bad file format." before anything changes
    // for one that is no key document or holds no key this controller can take.
    void ImportKeysFromJsonFile14(const QString& AFilename, bool AClear);
    void ImportKeysFromFacility();
    void _ImportKeysFromFacility(TFacility* AFac, bool AOut);
    void ImportKeysFromCtrInfo(TCtrInfo* AInfo, bool AClear);
    void ExportKeys(const QString& Filename, TBTableExport& Exporter, const std::vector<TCtrKeyColumnId>& ACols,
                    const TKeyProgressProc& ACallback = {});
    void ExportKeysToCsv(const QString& Filename, const std::vector<TCtrKeyColumnId>& ACols,
                         const TKeyProgressProc& ACallback = {});
    void ExportKeysToExcel(const QString& Filename, bool AExcel8, const std::vector<TCtrKeyColumnId>& ACols,
                           const TKeyProgressProc& ACallback = {});
    void ExportKeysToOoCalc(const QString& Filename, const std::vector<TCtrKeyColumnId>& ACols,
                            const TKeyProgressProc& ACallback = {});
    void ImportKeys(const QString& AFilename, const TKeyFormat* ADefKType, TBTableImport& Importer,
                    const TKeyProgressProc& ACallback, bool AClear);
    void ImportFromCsv(const QString& AFilename, const TKeyFormat* ADefKType, const TKeyProgressProc& ACallback,
                       bool AClear);
    void ImportFromExcel(const QString& AFilename, const TKeyFormat* ADefKType, const TKeyProgressProc& ACallback,
                         bool AClear);
    void ImportFromOOCalc(const QString& AFilename, const TKeyFormat* ADefKType, const TKeyProgressProc& ACallback,
                          bool AClear);
    void ImportFromVizRep(const QStringList& AFileNames, const TKeyProgressProc& ACallback, bool AClear);
    void ImportFromVizBin(const QStringList& AFileNames, const TKeyProgressProc& ACallback, bool AClear);
    void ImportFromBaseQ7tDb(const QString& AFilename, bool AUserName, bool AComment, const TKeyProgressProc& ACallback,
                             bool AClear);
    void ImportKeysHesperan(const QString& AFilename, TBTableImport& Importer, const TKeyProgressProc& ACallback,
                            bool AClear);
    void ImportFromCsvHesperan(const QString& AFilename, const TKeyProgressProc& ACallback, bool AClear);
    void ImportFromOOCalcHesperan(const QString& AFilename, const TKeyProgressProc& ACallback, bool AClear);
    void ImportFromExcelHesperan(const QString& AFilename, const TKeyProgressProc& ACallback, bool AClear);

    // The document's open database, or null when there is none.
    static TDb* OpenedDb();

private:
    int32_t DoInsertKey(const TKeyNum& ANum, TKeyType AKeyType, uint8_t AKeyFlags, TDateTime ACreateDate, int32_t AIdx,
                        bool AZeroIsNow);
    bool SetStatePair(TCtrIStateFlag AValidBit, TCtrIStateFlag AOnBit, bool AValid, bool AOn, TCtrIUFlag AFlag);
    // The open database when the settings keep connection dates, else null.
    TDb* ConnectDateDb() const;
    // The controller's document bracket and the door's database row.
    void EnsureIORow(TDb& ADb, uint8_t ABank);
    void StoreLockTimes(uint8_t ABank);
    void StoreTz(const TDbTimeZone& ATz);
    void MarkKeysChanged();
    void ResortMarkIf(TCtrKeyColumnId AColId);
    void ChangeAreaCount(TArea* AOld, TArea* ANew);
    // Stores the areas that differ, with their flags and counts (after the row was written).
    void StoreAreas(TArea* AInArea, TArea* AOutArea);
    // A stored option: AWriteRow writes it, AStore keeps it in memory, AFlag announces it.
    bool WriteOption(bool AOld, bool AValue, void (TDb::*AWriteRow)(int64_t, bool), void (TCtrInfo::*AStore)(bool),
                     TCtrIUFlag AFlag);
    template <class FText> TKeysComparer HolderComparer(bool AAscending, FText AText);
    // The facility key of the key, created in the controller's facility when there is none.
    TFacKey* GetOrNewFacKey(TDKey* AKey, const QString& ADescription);
    TEmployee* FindOrNewEmployee(TFacility& AFac, const QString& AFirstName, const QString& ALastName,
                                 const QString& ASecondName, const QString& APhoto);

    bool m_fCardsDumpLoadFailed = false;
};

// RAII bracket of a controller record.
using TCtrUpdateGuard = TUpdateGuard<TCtrInfo>;
