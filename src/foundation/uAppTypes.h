#pragma once

// The shared vocabulary of devices: models, modes, port kinds, card technologies, event types and the
// other small kinds that the database, the JSON documents, the protocols and the pages exchange as
// numbers (the ordinals below are the stored values: never reorder or insert), their display names,
// and the 32-bit controller id.

#include "foundation/uDateTime.h"
#include "foundation/uSet.h"

#include <QString>
#include <array>
#include <cstdint>

enum class TKeyType : uint8_t; // foundation/uBKey.h

enum class TPortType : uint8_t
{
    ptPortUndef,
    ptComPort,
    ptServer,
    ptClient,
    ptProxy,
    ptCCID
};

enum class TConnectionStatus : uint8_t
{
    csUndef,
    csDisconnected,
    csConnected,
    csConnecting
};

enum class TReaderType : uint8_t
{
    rUsbReader,
    rCcidReader
};

enum class TRdModel : uint8_t
{
    rmModelUndef,
    rmQ5Usb,
    rmOstrel3RdAll,
    rmQ5UsbMf,
    rmOstrel3Net,
    rmCpQ5Mf,
    rmQ5Ehr,
    rmQ5Base,
    rmOstrelV,
    rmRf7305,
    rmQ5RdAll,
    rmQ5UsbMFI,
    rmQ5MfCcid,
};

enum class TCardType : uint8_t
{
    cCardUndef,
    cEmMarine,
    cHID,
    cICode,
    cCod433,
    cCod433Fix,
    cCame433,
    cDallas,
    cTemic,
    cMifareUL,
    cMifareMini,
    cMifare1K,
    cMifare2K,
    cMifare4K,
    cMifarePlus,
    cMifarePlus1K,
    cMifarePlus2K,
    cMifarePlus4K,
    cSMXMifare1K,
    cSMXMifare4K,
    cMifareDesfire,
    cMifareProX,
};

enum class TCtrScanMethod : uint8_t
{
    ctrsmAuto,
    ctrsmFast,
    ctrsmPollAddrs
};

enum class TCvtScanDevice : uint8_t
{
    csdNetController,
    csdELock
};
using TCvtScanDevices = TSet<TCvtScanDevice, 2>;

enum class TCtrModel : uint8_t
{
    ctrModelUndef,
    ctrmPortan4000,
    ctrmPortan2000,
    ctrmOstrel2Net,
    ctrmQ7tNet,
    ctrmOstrel3Net,
    ctrmVoskNet,
    ctrmQ7tWeb,
    ctrmOstrel2WiFi,
    ctrmTrunsade,
    ctrmQ3,
    ctrmOstrel6Nfc,
    ctrmOstrel6Ehk,
    ctrmOstrel6WiFi,
    ctrmQ7tWebBT,
    ctrmQ7tWiFi,
    ctrmOstrel2EhWeb,
    ctrmOstrel6EhWeb,
    ctrmQ7tWebMini,
    ctrmOstrel6NfcWiFi,
    ctrmQ7TNet16k,
    ctrmCpQ5EhKRelay,
    ctrmCpQ5EhK,
    ctrmQ7tNet8k,
};

enum class TCtrFlag : uint8_t
{
    ctrfTwoBanks,
    ctrfWiegand,
    ctrfJoin,
    ctrfX2,
    ctrfElectro,
    ctrfModes,
    ctrfDualZone,
    ctrfOldEmergOpen,
    ctrfConfig,
    ctrfExtAsk,
    ctrfAPB,
    ctrfBigTime,
    ctrfAntiCovid,
    ctrfDualCard,
};
using TCtrFlags = TSet<TCtrFlag, 14>;

enum class TCtrMode : uint8_t
{
    cmInactive,
    cmNormal,
    cmBlock,
    cmFree,
    cmWait
};

enum class TPassPointType : uint8_t
{
    pptUndef,
    pptDoor,
    pptTurnstile,
    pptGateway,
    pptBarrier,
    pptEMagnetic,
    pptEMechanical,
    pptTurnstile2,
    pptMotorTwoRelays,
    pptMotorOneRelays,
    pptElectroControl,
    pptAutoControl,
};

enum class TCtrFwType : uint8_t
{
    ctrfwUnknown,
    ctrfwStandard,
    ctrfwBlk,
    ctrfwFire,
    ctrfwExpanded,
    ctrfwExtended
};

enum class TCtrParamKind : uint8_t
{
    ctrpUndef,
    ctrpInfoLines,
    ctrpLockTimes,
    ctrpTimeZones,
    ctrpKeys,
    ctrpEC,
    ctrpSecurity,
    ctrpFire,
    ctrpApbTime,
    ctrpCvd19Maxs,
};

enum class TTzListId : uint8_t
{
    TzListIdInOut,
    TzListIdOut,
    TzListIdMode
};

enum class TCtrEventType : uint8_t
{
    ceUndef,
    ceUnknown,
    ceButtonOpen,
    ceKeyNotFound,
    ceKeyOpen,
    ceKeyAccess,
    ceRemoteOpen,
    ceKeyDoorBlock,
    ceButtonDoorBlock,
    ceNoOpen,
    ceNoClose,
    cePassage,
    ceReboot,
    ceButtonBlock,
    ceDblPassage,
    ceOpen,
    ceClose,
    ceLostPower,
    cePowerAppered,
    ceLockConnect,
    ceLockDisconnect,
    ceElectroState,
    ceModeState,
    ceFireState,
    ceSecurityState,
    ceGatewayPass,
    ceGatewayBlock,
    ceGatewayAllowed,
    ceAntiPassback,
    ceHotel40,
    ceHotel41,
    ceKeyNumber,
};

enum class TPassageDirection : uint8_t
{
    pdUndef,
    pdIn,
    pdOut
};

enum class TEvLogSplitMode : uint8_t
{
    elsNone,
    elsByDay,
    elsByMonth
};

enum class TCvtModel : uint8_t
{
    CvtModelUndef,
    CvtModelQ814,
    CvtModelKorvo,
    CvtModelQ814Vosk,
    CvtModelQ814IP,
    CvtModelQ814Web,
    CvtModelQ7tWeb,
    CvtModelOstrel2WiFi,
    CvtModelOstrel6WiFi,
    CvtModelQ7tWebBT,
    CvtModelQ7tWiFi,
    CvtModelOstrel2EhWeb,
    CvtModelOstrel6EhWeb,
    CvtModelQ7tWebMini,
    CvtModelOstrel6NfcWiFi,
    CvtModelKorvo115,
};

enum class TCvtMode : uint8_t
{
    CvtModeUndef,
    CvtModeNormal,
    CvtModeAdvanced,
    CvtModeTest,
    CvtModeAccept
};

enum class TCvtFwType : uint8_t
{
    cvtfwUnknown,
    cvtfwStandard,
    cvtfwFire
};

enum class TCvtType : uint8_t
{
    cvtUSB,
    cvtIP
};
using TCvtTypes = TSet<TCvtType, 2>;

enum class TTaskTriggerType : uint8_t
{
    tttUndef,
    tttCtrEvent,
    tttCtrConnectLost,
    tttCtrConnectRestore,
    tttDateTime,
    tttAppStartedAndReady,
};

enum class TTaskActionType : uint8_t
{
    tatUndef,
    tatRunProg,
    tatPlaySound,
    tatSendEMail,
    tatShowNotification,
    tatSendTelegram,
    tatCreateBackup,
    tatExitBrelvapp,
    tatRestartBrelvapp,
    tatDelay,
};

enum class TNotificationType : uint8_t
{
    ntUndef,
    ntNotificationsWnd,
    ntPopupWindow,
    ntBalloonTip
};

enum class THistoryFlag : uint8_t
{
    hfMainFormPos,
    hfMainFormSize,
    hfMainFormState,
    hfDialogPos,
    hfDialogSize,
    hfAmpCollapsed,
    hfAmpSize,
    hfCtrCurrPage,
    hfEventLogView,
    hfFacCurrPage,
};
using THistoryFlags = TSet<THistoryFlag, 10>;

enum class TAppEventType : uint8_t
{
    aeUndef,
    aeNewCtrEvent,
    aeCtrConnectLost,
    aeCtrConnectRest
};

enum class TBackupStorageMode : uint8_t
{
    bsmAll,
    bsmDuration,
    bsmMax
};

enum class TEvLogParam : uint8_t
{
    EvLogParamUndef,
    elpEventIdx,
    elpEventType,
    elpEventDate,
    elpDirection,
    elpKeyNumber,
    elpEmployeeName,
    elpEventRaw,
    elpEventSubType,
    elpEventFlags,
    elpMode,
    elpKeyBankN,
    elpKeyIdx,
    elpKeyType,
    elpKeyFlags,
    elpKeyAccess,
    elpKeyDescription,
};
using TEvLogParsOrder = std::array<TEvLogParam, 15>;

enum class TLogLevel : uint8_t
{
    llDisabled,
    llAssert,
    llError,
    llWarning,
    llInfo,
    llDebug,
    llVerbose
};

enum class TLogComponent : uint8_t
{
    lcUndef,
    lcDevSearch,
    lcCvt,
    lcCtrSearch,
    lcCtr,
    lcDeskRd
};
using TLogComponents = TSet<TLogComponent, 6>;

enum class TLogMsgType : uint8_t
{
    lmUndef,
    lmInfo,
    lmWarning,
    lmError
};

enum class TEMailSSLMode : uint8_t
{
    emsNone,
    emsStartTLS,
    emsTLS
};

enum class TTgTextFormat : uint8_t
{
    ttfPlainText,
    ttfMarkdown,
    ttfHTML
};

// ---- Records -----------------------------------------------------------------------------------

// One desktop reader.
struct TRdInfo
{
    int64_t m_nDbRecId = 0;
    TPortType m_nPortType = TPortType::ptPortUndef;
    QString m_sPortName;
    TRdModel m_nModel = TRdModel::rmModelUndef;
    int32_t m_nSn = -1;        // -1: none read
    uint32_t m_nFwVersion = 0; // packed version
    TDateTime m_dtFwBuild = 0;
    bool m_fPresent = false;
    bool m_fMark = false;

    void Clear() { *this = TRdInfo(); }
};

// A converter firmware file.
struct TCvtFwInfo
{
    uint32_t m_nVersion = 0;
    TDateTime m_dtBuild = 0;
    TCvtFwType m_nType = TCvtFwType::cvtfwUnknown;
    QString m_sFilename;
};

// A controller firmware file.
struct TCtrFwInfo
{
    uint32_t m_nVersion = 0;
    TDateTime m_dtBuild = 0;
    TCtrFwType m_nType = TCtrFwType::ctrfwUnknown;
    QString m_sFilename;
};

// A TCP port on which converters are accepted.
struct TListenItem
{
    bool m_fActive = false;
    uint16_t m_nTcpPort = 0;
};

// An interface language.
struct TLangInfo
{
    QString m_sFileExt;
    uint32_t m_nLocale = 0;
    QString m_sDisplay;
};

// ---- Controller ids ----------------------------------------------------------------------------
//
// A 32-bit id in one of three forms:
//   bus address          0 | model code | 0xFF | address
//   short serial number  0 | model code | serial number (16 bits, below 65280)
//   long serial number   serial number div 1 000 000 | serial number mod 1 000 000 (24 bits)
// The model code of any id is bits 16-23 below 0x1000000, else bits 24-31; the long form serves
// serial numbers from 1 000 000 to 255 999 999, whose millions are the model code.

constexpr int32_t CtrIdMaxShortSn = 65279;
constexpr int32_t CtrIdMinLongSn = 1000000;
constexpr int32_t CtrIdMaxLongSn = 255999999;

// True when the serial number can be held by an id and read back (0..65279, 1 000 000..255 999 999).
bool IsCtrIdSnValid(int32_t nSn);
// A negative serial number gives the bus-address form; otherwise the serial-number form (the model
// code is not used by the long form). False, leaving nId unchanged, for a serial number that cannot
// be read back from an id (65280..999 999 or above 255 999 999).
bool TryMakeCtrId(uint8_t nModelCode, int32_t nSn, uint8_t nAddr, uint32_t& nId);
// The same; raises EConvertError for a serial number that an id cannot hold. Use TryMakeCtrId for
// numbers that come from outside (devices, files, the database).
uint32_t MakeCtrId(uint8_t nModelCode, int32_t nSn, uint8_t nAddr);
// The serial number, or -1 for a bus-address id.
int32_t CtrIdToSn(uint32_t nId);
// The bus address, or -1 for a serial-number id.
int32_t CtrIdToAddr(uint32_t nId);
uint8_t CtrIdToModelCode(uint32_t nId);
// True when an id is one that the database's model code, serial number and address give back as it is.
bool IsCtrIdStorable(uint32_t nId);
// An old 16-bit id (model code << 8 | address, below 0x10000) becomes the bus-address form; other
// ids are returned unchanged.
uint32_t UpgradeOldCtrId(uint32_t nId);
// "z%u.%.2x" (serial number, model code) or "g%u.%.2x" (bus address, model code).
QString CtrIdToStr(uint32_t nId);
// Reads the text of CtrIdToStr ("g" or "z" in either case). Fails, leaving nId unchanged, for an
// empty or malformed text and for numbers the form cannot hold (a negative serial number, a serial
// number that TryMakeCtrId refuses, an address or model code above 255).
bool TryStrToCtrId(const QString& sText, uint32_t& nId);

// ---- Models and display names ------------------------------------------------------------------

QString CvtModelToStr(TCvtModel nModel);
// Model name and a blank (when defined), then "s/n:%d", or sAltText when the serial number is -1.
QString GetCvtDisplayName(TCvtModel nModel, int32_t nSn, const QString& sAltText);
// First equal display name in the lookup order; false (and CvtModelUndef) for none.
bool TryStrToCvtModel(const QString& sText, TCvtModel& nModel);

// The model code byte a controller of this model reports; 0 for ctrModelUndef.
uint8_t CtrModelToCode(TCtrModel nModel);
QString CtrModelToStr(TCtrModel nModel);
// The display name, or "[0x%.2X]" of the model code for ctrModelUndef.
QString CtrModelToStrEx(TCtrModel nModel, uint8_t nModelCode);
// Name and blank (or "[0x%.2X] "), then "s/n:%d" for a serial number of 0 or above, else "#%d".
QString GetCtrDisplayName(TCtrModel nModel, uint8_t nModelCode, int32_t nSn, int32_t nAddr);
QString CtrIdToDisplayName(uint32_t nId, uint32_t nBankSize);
QString CtrIdModelToDisplayName(uint32_t nId, TCtrModel nModel);
// Code 0x25 gives ctrmQ7tNet8k when the bank size is exactly 0x10000, else ctrmQ7tNet.
TCtrModel CtrModelCodeToModel(uint8_t nModelCode, uint32_t nBankSize);
bool TryStrToCtrModel(const QString& sText, TCtrModel& nModel);
// Empty text fails; otherwise the mode whose display name (as shown, or the built-in English one)
// equals the text.
bool TryStrToCtrMode(const QString& sText, TCtrMode& nMode);

QString CvtModeToStr(TCvtMode nMode);
QString CvtFwTypeToStr(TCvtFwType nType);
QString ConnectionStatusToStr(TConnectionStatus nStatus);
QString CtrModeToStr(TCtrMode nMode);
QString PassPointTypeToStr(TPassPointType nType);
QString CtrFwTypeToStr(TCtrFwType nType);
QString KeyTypeToStr(TKeyType nType);
QString PassageDirectionToStr(TPassageDirection nDir);
QString AppEventTypeToStr(TAppEventType nType);
QString LogLevelToStr(TLogLevel nLevel);
QString RdModelToStr(TRdModel nModel);
QString CardTypeToStr(TCardType nType);
QString CtrEventTypeToStr(TCtrEventType nType);
// ceUndef for a code that is not an event.
TCtrEventType CtrEventCodeToType(uint8_t nCode);

// ---- Sets as stored integers -------------------------------------------------------------------

uint32_t CtrFlagsToInt(TCtrFlags flags);
TCtrFlags IntToCtrFlags(uint32_t n);
uint32_t CtrScanTypesToInt(TCvtScanDevices devices);
TCvtScanDevices IntToCtrScanTypes(uint32_t n);
uint32_t HistoryFlagsToInt(THistoryFlags flags);
THistoryFlags IntToHistoryFlags(uint32_t n);
// The set features joined by ", " ("X2, Join, Modes, ..."); two banks and Wiegand are not listed.
QString CtrFlagsToStr(TCtrFlags flags);

// ---- Port kinds from names ---------------------------------------------------------------------

// True for a serial port name: "COM" and decimal digits (any letter case, optionally after a
// "\\.\" prefix), or a device path beginning with "/dev/".
bool IsSerialPortName(const QString& sName);
// The guess for a last-used converter port name without its kind: empty gives ptPortUndef; a serial
// port name, or a name whose upper-case form ScanStr reads with "COM%d", ptComPort; no "@" ptServer;
// a name ScanStr reads with "%d@%d" as two numbers ptClient, any other name with "@" ptProxy. Loose on
// purpose, as the scanner searches the format's letters forward: "123@10.0.0.5:25001" guesses a client.
TPortType PortNameToPortType(const QString& sName);
// For desktop readers: empty or beginning with a digit ptPortUndef; a serial port name ptComPort;
// anything else is a smart-card reader name (ptCCID).
TPortType RdPortNameToPortType(const QString& sName);
