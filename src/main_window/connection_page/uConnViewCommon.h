#pragma once

// What the two tables of the connection page share: the pictures of the page's image list by
// position, the status and description cells, and the building and storing of a table's columns
// from its settings entry. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "ui_kit/uTableCtrlTypes.h"

#include <QString>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <vector>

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

// The layout of a table from its settings entry: columns rebuilt (the list emptied first), the
// visible columns' mask (bit id - 1), the column id by native index, and each column's cell
// options from AOptionsOf. With ASave the list's widths, alignment and order go back to the
// settings (marked modified when they differ).
struct TConnColumnLayout
{
    uint64_t m_nVisCols = 0; // 64 bits: the controller table has 37 columns
    std::vector<int> m_aColTags; // native index -> column id
};
void UpdateConnColumnState(TCustomListView* ALV, bool ASave, TMyTableId ATable,
                           const std::function<TMyColumnOptions(int AColId)>& AOptionsOf,
                           TConnColumnLayout& VLayout);

// The cells of the rows the list last asked for, filled once per hinted range.
template <class TItem> class TConnRowCache
{
public:
    // Makes the cache cover rows AStart to AEnd; false when it covered them already.
    bool Cover(int AStart, int AEnd)
    {
        if (AEnd < AStart || (m_nStart >= 0 && AStart >= m_nStart && AEnd < m_nStart + int(m_aItems.size())))
            return false;
        m_nStart = AStart;
        m_aItems.resize(size_t(AEnd - AStart + 1));
        return true;
    }
    // Cuts the cache to the rows below ACount, then fills every cached row with AFill (row, item).
    template <class F> void Refill(int ACount, F&& AFill)
    {
        if (m_nStart < 0)
            return;
        const int nAvail = std::max(0, ACount - m_nStart);
        if (int(m_aItems.size()) > nAvail)
            m_aItems.resize(size_t(nAvail));
        for (size_t i = 0; i < m_aItems.size(); ++i)
            AFill(m_nStart + int(i), m_aItems[i]);
    }
    // The cached item of ARow, or null.
    TItem* Find(int ARow)
    {
        const int n = ARow - m_nStart;
        return m_nStart >= 0 && n >= 0 && n < int(m_aItems.size()) ? &m_aItems[size_t(n)] : nullptr;
    }
    void Clear()
    {
        m_nStart = -1;
        m_aItems.clear();
    }
    std::vector<TItem>& Items() { return m_aItems; }

private:
    int m_nStart = -1;
    std::vector<TItem> m_aItems;
};
