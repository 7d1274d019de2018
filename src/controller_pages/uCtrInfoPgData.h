#pragma once

// The information page's rules apart from its widgets: the rows of its two lists ("Controller
// information" and "Controller status") with their groups, captions and values for a controller
// record, the status rows' highlight bits and bold occupancy rows, the buttons of the information rows,
// the status menu's visibility rules, the copy texts and the proposed JSON file name. Main thread only.

#include "foundation/uAppTypes.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class TCtrInfo;

enum class TCtrInfoRow : uint8_t
{
    rowModel,
    rowModelCode,
    rowSn,
    rowAddress,
    rowFwVersion,
    rowFwBuild,
    rowFwType,
    rowPassPoint,
    rowBanks,
    rowMaxKeys,
    rowMaxEvents,
    rowReaderMode,
    rowConverter,
    rowPort,
    rowConnectStatus,
    rowLastConnect
};
constexpr int kCtrInfoRowCount = int(TCtrInfoRow::rowLastConnect) + 1;

enum class TCtrStatusRow : uint8_t
{
    rowDoor,
    rowButton,
    rowLockDoor,
    rowSecurity,
    rowEmergency,
    rowCtrMode,
    row12V,
    rowCR2032,
    rowTemperature,
    rowFirstCvd // the eight occupancy slots follow
};
constexpr int kCtrFirstCvdRow = int(TCtrStatusRow::rowFirstCvd);
constexpr int kCtrStatusRowCount = kCtrFirstCvdRow + 8;

enum class TCtrInfoGroup : uint8_t
{
    grpGeneral,
    grpConverter,
    grpConnection,
    grpExtAsk,
    grpAntiCovid
};

// The information rows' buttons, each with its icon: "rEditChange", "rCtrUpdateFW", "rConverter",
// "rConnect", "rDisconnect".
enum class TCtrInfoButton : uint8_t
{
    btnNone,
    btnChange,
    btnUpdateFw,
    btnConverter,
    btnConnect,
    btnDisconnect
};

TCtrInfoGroup CtrInfoRowGroup(int ARow);
TCtrInfoGroup CtrStatusRowGroup(int ARow);
QString CtrInfoGroupCaption(TCtrInfoGroup AGroup);
QString CtrInfoRowCaption(int ARow);
// "Time zone %d:" for the occupancy rows of the zones, "Ever" for the last.
QString CtrStatusRowCaption(int ARow);
bool IsCvdStatusRow(int ARow);

// The value of an information row (the connection status row: the record's status).
QString CtrInfoRowValue(const TCtrInfo& ACtrI, int ARow);
// The button a row draws: AHasHandle the page holds a controller handle, AAdvancedMode its converter is
// in advanced mode.
TCtrInfoButton CtrInfoRowButton(int ARow, bool AHasHandle, bool AAdvancedMode);

// The status list's values and highlight bits (bit per row).
struct TCtrStatusView
{
    std::array<QString, kCtrStatusRowCount> aValues;
    uint32_t nHighlight = 0;
};
// The values from the record; ACounts are the controller object's current occupancy counts, null
// without a controller object. Without the occupancy function its rows keep their texts, and the
// controller mode's highlight bit stays as it was.
void UpdateCtrStatusView(const TCtrInfo& ACtrI, const std::array<uint16_t, 8>* ACounts, TCtrStatusView& VView);
// The counts from the controller object's raw bytes (low byte first).
std::array<uint16_t, 8> Cvd19Counts(const std::array<uint8_t, 16>& ARaw);
// The occupancy row's slot is out of step with the controller (drawn bold).
bool CvdRowUnsynced(const TCtrInfo& ACtrI, int ARow);

// The status menu: the "Controller mode" submenu and the three occupancy items.
struct TCtrStatusMenu
{
    bool fModesVisible = false;
    bool fModesEnabled = false;
    bool fCvdVisible = false;
    bool fCvdSyncEnabled = false;
};
TCtrStatusMenu CtrStatusMenuState(const TCtrInfo& ACtrI, bool AOnCvdRow, bool AConnected);
// Double click on "Emergency opening:": the value the evacuation mode is switched to.
bool CtrEvacuationTarget(const TCtrInfo& ACtrI);

// Every row as caption, a tab, the value and CR LF.
QString InfoRowsCopyText(const QStringList& ACaptions, const QStringList& AValues);
// The controller's name made safe as a file name, with ".json", at most 64 characters.
QString CtrJsonFileName(const TCtrInfo& ACtrI);

class TCtrInfoTexts
{
    Q_DECLARE_TR_FUNCTIONS(TfmCtrInfoPg)
};
