// The main window's rules that need no screen.

#include "main_window/uMainWndRules.h"

#include "app/uApp.h"
#include "foundation/Zyb.Application.h"
#include "platform/uTick.h"

#include <QCoreApplication>
#include <algorithm>

// The window is hidden only if it is minimised, "minimise to the tray" is on, the icon is not a
// permanent one and a tray exists. With a permanent icon, a minimised window stays minimised in
// the ordinary way.
TTrayState TrayRule(bool ATrayMinimize, bool ATrayIconAlways, bool AMinimized, bool ABalloonShowing,
                    bool ATrayAvailable)
{
    TTrayState r;
    r.m_fIconVisible = ATrayIconAlways || (ATrayMinimize && AMinimized) || ABalloonShowing;
    // Without a tray the window must remain visible, as no icon would be there to bring it back.
    r.m_fWindowVisible = !(ATrayMinimize && !ATrayIconAlways && AMinimized) || !ATrayAvailable;
    if (!ATrayAvailable)
        r.m_fIconVisible = false;
    return r;
}

// Fills a column of slots from the chosen corner, then the next column. For 300 x 100 popups at
// the bottom right of a 1920 x 1040 area at 0,0 there are 10 rows and 6 columns; slot 12 is column
// 1, row 2, at x 1316, y 734. Slot 60 wraps round onto slot 0.
QRect PopupMsgRect(int ASlot, QSize ASize, const QRect& AWorkArea, TPopupPlacement APlace)
{
    const int w = ASize.width();
    const int h = ASize.height();
    // Each popup takes its size and a gap of 2, with one more gap at the edge. The minimum of 1
    // prevents a division by zero when the popup is larger than the area.
    const int nRows = std::max(1, (AWorkArea.height() - 2) / (h + 2));
    const int nCols = std::max(1, (AWorkArea.width() - 2) / (w + 2));
    const int c = (ASlot / nRows) % nCols;
    const int r = ASlot % nRows;
    // QRect's right and bottom are the last pixel inside; the work area's edges lie one beyond.
    const int nAreaRight = AWorkArea.x() + AWorkArea.width();
    const int nAreaBottom = AWorkArea.y() + AWorkArea.height();
    const bool fLeft = APlace == TPopupPlacement::ppTopLeft || APlace == TPopupPlacement::ppBottomLeft;
    const bool fTop = APlace == TPopupPlacement::ppTopLeft || APlace == TPopupPlacement::ppTopRight;
    const int x = fLeft ? AWorkArea.x() + 2 + c * (w + 2) : nAreaRight - c * (w + 2) - w - 2;
    const int y = fTop ? AWorkArea.y() + 2 + r * (h + 2) : nAreaBottom - r * (h + 2) - h - 2;
    return QRect(x, y, w, h);
}


uint32_t AppMsgShowTimeMs(TLogMsgType AType)
{
    switch (AType) {
    case TLogMsgType::lmError:
        return 5000;
    case TLogMsgType::lmWarning:
        return 4000;
    default:
        return 3000;
    }
}

// The last message alone counts: a warning stamped at tick 1000 is over at 5000. The empty test
// comes first because back() needs an element.
bool AppMsgShowTimeOver(const TApp& AApp, uint32_t ANowTick)
{
    return AApp.m_oAppMsgs.empty() ||
           TickDiff(AApp.m_nAppMsgTick, ANowTick) >= AppMsgShowTimeMs(AApp.m_oAppMsgs.back().m_nType);
}

// 5 of 20 gives 0.25. A total of 0 or less gives -1, which marks progress as unknown; a position
// beyond the total is not cut off and gives more than 1.
float ProgressFraction(int64_t APos, int64_t AMax)
{
    return AMax <= 0 ? -1.0f : static_cast<float>(static_cast<double>(APos) / static_cast<double>(AMax));
}

// The first that applies wins: a recent message, the command at the head of the queue, the
// document's status, "Ready".
TStatusTextChoice ChooseStatusText(const TApp& AApp, uint32_t ANowTick, TStatusBarMode ACurrentMode,
                                   const TDocStatusInfo* ADocStatus)
{
    TStatusTextChoice r;
    r.m_fWrite = true;
    if (!AppMsgShowTimeOver(AApp, ANowTick)) {
        // A message exists here, since AppMsgShowTimeOver returns true for an empty list.
        const TAppCmdMsg& rMsg = AApp.m_oAppMsgs.back();
        r.m_nMode = TStatusBarMode::sbmAppMsg;
        r.m_sText = rMsg.m_sSource + QStringLiteral(": ") + rMsg.m_sText;
        r.m_fTimer = true;
    } else if (!AApp.m_oCmds.empty()) {
        const TZAppCmd* pCmd = AApp.m_oCmds.front();
        r.m_nMode = TStatusBarMode::sbmCmdPending;
        r.m_sText = pCmd->GetStatusText(false);
        r.m_nProgress = ProgressFraction(pCmd->m_nPos, pCmd->m_nMax);
        r.m_fTimer = true;
    } else if (ADocStatus != nullptr) {
        r.m_nMode = TStatusBarMode::sbmDocStatus;
        r.m_sText = ADocStatus->pStatus;
        r.m_nProgress = ProgressFraction(ADocStatus->nCurrent, ADocStatus->nTotal);
        r.m_fTimer = true;
    } else {
        r.m_nMode = TStatusBarMode::sbmReady;
        // "Ready" is written only on a change to that mode, so an idle window does not rewrite its
        // text over and over.
        r.m_fWrite = ACurrentMode != TStatusBarMode::sbmReady;
        r.m_sText = QCoreApplication::translate("TfmMain", "Ready");
    }
    return r;
}
