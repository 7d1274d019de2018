#pragma once

// What the two tables of the connection page share: the pictures of the page's image list by
// position, the status and description cells. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"

#include <QString>

#include <cstdint>

// Positions in the page's image list (filled in this order by the page).
namespace ConnImg {
constexpr int kDevType = 0;   // + 0 serial converter, 1 network converter, 2 controller, 3 unknown
constexpr int kPortType = 4;  // + 0 serial, 1 server, 2 client, 3 proxy
constexpr int kStatus = 8;    // + 0 inactive, 1 disconnected, 2 connected, 3 connecting
constexpr int kDescMark = 12; // the description has more lines
constexpr int kLockDoor = 13;
constexpr int kEvacuation = 14;
constexpr int kSecurity = 15;
constexpr int kAlarm = 16;
constexpr int kPower = 17;
constexpr int kGroup = 18; // + 0 collapsed group, 1 expanded group
constexpr int kCount = 20;
} // namespace ConnImg

// The colours the tables paint rows with (0x00BBGGRR).
constexpr TColor kPresentTextColor = 0xFF0000;  // blue
constexpr TColor kSelectedBkColor = 0xD0FFFF;   // pale yellow
constexpr TColor kNewVersionColor = 0x0000FF;   // red
constexpr TColor kClockOutOfSyncColor = 0xCBC0FF; // pink

// The status cell of a device: an activated one shows its connection status, an inactive one
// that reconnects at start "Inactive", any other nothing.
struct TStatusCell
{
    int m_nImg = -1;
    QString m_sText;
};
TStatusCell DeviceStatusCell(bool AActivated, TConnectionStatus AStatus, bool ARestoreConnect);

// The description as a cell shows it: the text up to the first CR, and the mark when there is more
// and the comment hints are on.
void DescriptionCell(const QString& ADescription, QString& VText, int& VImg);

// The names of the firmware types (empty without the application object).
QString CvtFwTypeName(TCvtFwType AType);
QString CtrFwTypeName(TCtrFwType AType);

// A date-time in the locale's short date and long time; empty for 0.
QString ConnDateTimeText(TDateTime ADateTime);
