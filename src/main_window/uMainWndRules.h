#pragma once

// The main window's rules that need no screen: which of window and tray icon are visible, where a
// popup message goes, and what the status bar's text shows. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "ui_kit/uDocTabData.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

class TApp;

struct TTrayState
{
    bool m_fIconVisible = false;
    bool m_fWindowVisible = true;
};

// The tray rule: the icon shows when it is always on, or when minimising goes to the tray and the
// window is minimised, or while a balloon shows; the window hides only when minimised with
// "minimise to the tray" on and the icon not always on. Without a tray (ATrayAvailable false) the
// window never hides, so it stays reachable.
TTrayState TrayRule(bool ATrayMinimize, bool ATrayIconAlways, bool AMinimized, bool ABalloonShowing,
                    bool ATrayAvailable);

// The place of the popup in slot ASlot (0-based) of ASize in AWorkArea: popups fill a column from the
// chosen corner, 2 pixels apart, then the next column inwards. Rows and columns count at least 1, so a
// popup larger than the work area still gets a place (the corner).
QRect PopupMsgRect(int ASlot, QSize ASize, const QRect& AWorkArea, TPopupPlacement APlace);

// What the status text currently shows.
enum class TStatusBarMode : uint8_t
{
    sbmUndef,
    sbmReady,
    sbmCmdPending,
    sbmAppMsg,
    sbmDocStatus,
    sbmAppHint
};

// How long the newest program message stays in the status bar: 5 s for an error, 4 s for a warning,
// 3 s for anything else.
uint32_t AppMsgShowTimeMs(TLogMsgType AType);


// The status text's next state, by priority: the newest program message while its time lasts, else
// the first running command, else the current page's status, else "Ready" (written only when the
// mode was another). m_fWrite false: leave the text as it is.
struct TStatusTextChoice
{
    TStatusBarMode m_nMode = TStatusBarMode::sbmUndef;
    bool m_fWrite = false;
    QString m_sText;
    float m_nProgress = -1.0f;
    bool m_fTimer = false; // timer 1 runs (330 ms) while the text may change by itself
};
TStatusTextChoice ChooseStatusText(const TApp& AApp, uint32_t ANowTick, TStatusBarMode ACurrentMode,
                                   const TDocStatusInfo* ADocStatus);
// Whether the newest program message's time has passed (or none is left).
bool AppMsgShowTimeOver(const TApp& AApp, uint32_t ANowTick);
// The progress fraction of APos of AMax: -1 (none) when AMax is 0 or less.
float ProgressFraction(int64_t APos, int64_t AMax);
