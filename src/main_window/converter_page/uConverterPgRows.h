#pragma once

// The rows of the converter page's information list, as plain functions: their groups, captions and
// values for a converter record, which rows are shown, which carry a button and when, and the button's
// square inside a row. Main thread only.

#include "foundation/uAppTypes.h"

#include <QRect>
#include <QString>

#include <cstdint>

class TCvtInfo;

enum class TCvtPgRow : uint8_t
{
    rowModel,
    rowSn,
    rowFwVersion,
    rowFwBuild,
    rowFwType,
    rowMode,
    rowPort,
    rowSpeed,
    rowIP,
    rowBusy,
    rowConnectStatus,
    rowLastConnect,
    rowTotal,
    rowPresent,
    rowConnected
};
constexpr int kCvtPgRowCount = int(TCvtPgRow::rowConnected) + 1;

enum class TCvtPgGroup : uint8_t
{
    grpGeneral,
    grpConnection,
    grpControllers
};

enum class TCvtPgButton : uint8_t
{
    btnNone,
    btnUpdateFw, // icon "rCvtUpdateFW"
    btnChange,   // "rEditChange"
    btnConnect,  // "rConnect"
    btnDisconnect,
    btnRescan // "rRefresh"
};

TCvtPgGroup CvtPgRowGroup(TCvtPgRow ARow);
QString CvtPgGroupCaption(TCvtPgGroup AGroup);
QString CvtPgRowCaption(TCvtPgRow ARow);
// The value the record gives the row (the status row: the record's status).
QString CvtPgRowValue(const TCvtInfo& ACvtI, TCvtPgRow ARow);
// Only the "IP:" row hides: it shows for server and proxy ports.
bool CvtPgRowVisible(const TCvtInfo& ACvtI, TCvtPgRow ARow);
// The row's button while the page holds a converter handle (AHasHandle) of a connected converter.
TCvtPgButton CvtPgRowButton(TCvtPgRow ARow, bool AHasHandle, bool AConnected);
QString ConnectionStatusText(TConnectionStatus AStatus);
