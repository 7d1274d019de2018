#pragma once

// What the connection page's current selection allows, recomputed when the application goes idle
// and read by the page's actions and context menus; and the geometry of the controller table's
// caption strip (its three layout buttons and the splitter above it). Plain functions over the
// tables' data sources and the model objects. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uSet.h"
#include "main_window/connection_page/uDevViewData.h"

#include <QRect>

class TCtrInfo;
class TCtrViewData;

enum class TPropFlag : uint8_t
{
    pfConnect,
    pfDisconnect,
    pfOpenTab,
    pfCloseTab,
    pfCvtSetFW,
    pfCvtUpgradeFW,
    pfCvtReboot,
    pfCtrSetFW,
    pfCtrUpgradeFW,
    pfCtrCmd,
    pfCtrModeCmd,
    pfCtrEcCmd,
    pfLockDoorChecked,
    pfCtrEvacCmd,
    pfCtrEvacChecked,
    pfCtrSecurityCmd
};
using TPropFlags = TSet<TPropFlag, 16>;

// The summary of a selection.
struct TConnSelInfo
{
    TDvdItemTypes m_nSelItemTypes;
    TPropFlags m_nSelItemFlags;
    TCvtScanDevices m_nCtrsScanTypes;
    TCtrScanMethod m_nCtrScanMethod = TCtrScanMethod::ctrsmAuto;
    TCtrMode m_nCtrMode = TCtrMode::cmInactive;
    bool m_fChangeDevice = false; // "Change..." is enabled
    bool m_fAnySelected = false;

    bool Has(TPropFlag AFlag) const { return m_nSelItemFlags.Contains(AFlag); }
};

// The summary of the device tree's selected rows.
TConnSelInfo DevSelectInfo(const TDevViewData& AData);
// The summary of the controller table's selected controller rows (group rows count only as a selection).
TConnSelInfo CtrSelectInfo(const TCtrViewData& AData);

// The layout buttons of the controller table's caption strip.
enum class TCapBtnId : uint8_t
{
    cbiUndef,
    cbiMinimize,
    cbiRestore,
    cbiMaximize
};
constexpr int kCapBtnWidth = 16;
constexpr int kCapBtnHeight = 8;
// The button at (X, Y) in the strip's client rectangle ARect.
TCapBtnId CapBtnHitTest(const QRect& ARect, int X, int Y);
// The rectangle of a button's glyph in ARect.
QRect CapBtnRect(const QRect& ARect, TCapBtnId AId);

// The device panel's height while the splitter is dragged: at least 50 pixels, and at most what leaves
// 50 pixels below the caption strip of height AStripHeight in a client area of AClientHeight.
int SplitDragHeight(int AWanted, int AClientHeight, int AStripHeight);
