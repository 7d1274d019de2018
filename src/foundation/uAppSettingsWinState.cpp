// Remembering and restoring window places.

#include "foundation/uAppSettingsWinState.h"

#include "foundation/uAppSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <limits>

// Carries window places between live forms and the settings store, and applies the stored dialog
// font. SaveWinState reads a form's placement into m_aWinPos, m_aWinSize and m_aWinState and sets
// m_fModified when a value changes. RestoreWinState goes the other way, centring a window whose
// place is unknown and pulling back one that would be out of sight, with work areas from an
// IScreenAreas. Both rely on m_fDlgRelativePos to tell whether positions count from the main
// form's corner, so SetDlgRelativePos converts the stored positions when it flips that flag.
std::optional<QRect> TGuiScreenAreas::PrimaryWorkArea() const
{
    // The cast also yields null when no application object exists or when it is a plain
    // QCoreApplication, so a console program gets no area instead of a screen query.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return std::nullopt;
    return screen->availableGeometry();
}

std::optional<QRect> TGuiScreenAreas::WorkAreaOf(const QRect& ARect) const
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const QRect common = g.intersected(ARect);
        // Widened to 64 bits before multiplying, so large rectangles cannot overflow the product.
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        const QPoint d = g.center() - ARect.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        // Overlap beats distance: the second condition applies only while no screen seen so far
        // overlaps ARect. Once one does, only a strictly larger overlap replaces it, so on a tie
        // the earlier screen stays.
        if (area > bestArea || (bestArea == 0 && area == 0 && distance < bestDistance)) {
            best = screen;
            bestArea = area;
            bestDistance = distance;
        }
    }
    if (best == nullptr)
        return PrimaryWorkArea();
    return best->availableGeometry();
}

namespace {

bool Unknown(int32_t v)
{
    return v == WinPosUnknown;
}

// Moves an extent [AValue, AValue + ALen) inside [AAreaLo, AAreaHi): the far edge first, so an
// extent larger than the area shows its near edge.
int32_t ClampCoord(int32_t AValue, int32_t ALen, int32_t AAreaLo, int32_t AAreaHi)
{
    // In an area of 0 to 1920, a 400 long extent at 1800 moves to 1520. One 2500 long first goes
    // to -580, then the near edge check brings it to 0.
    if (AValue + ALen > AAreaHi)
        AValue = AAreaHi - ALen;
    if (AValue < AAreaLo)
        AValue = AAreaLo;
    return AValue;
}

// Centres an extent of length ALen over [ARefLo, ARefHi), kept inside the area when there is one.
int32_t CentreCoord(int32_t ARefLo, int32_t ARefHi, int32_t ALen, const std::optional<std::pair<int, int>>& AArea)
{
    // For a reference of 0 to 1920 and a length of 600 this gives 960 - 300 = 660.
    const int32_t v = (ARefLo + ARefHi) / 2 - ALen / 2;
    return AArea ? ClampCoord(v, ALen, AArea->first, AArea->second) : v;
}

} // namespace

void TAppSettings::SaveWinState(const IWinStateForm& AForm, TSavePosWin AWin, const IWinStateForm* AMainForm)
{
    using enum THistoryFlag;
    const bool main = AWin == TSavePosWin::spwMain;
    const bool wantPos = m_nSaveParams.Contains(main ? hfMainFormPos : hfDialogPos);
    const bool wantSize = m_nSaveParams.Contains(main ? hfMainFormSize : hfDialogSize);
    const bool wantState = main && m_nSaveParams.Contains(hfMainFormState);
    if (!wantPos && !wantSize && !wantState)
        return;
    const size_t idx = Ord(AWin);
    if (idx >= m_aWinPos.size())
        return;
    const TWinPlacement p = AForm.GetPlacement();

    if (wantState) {
        TWinStateFlags state;
        // Minimized and maximized can both be stored, for a window that was maximized before it
        // was minimized. Any other show command leaves the set empty, which restores as normal.
        if (p.m_nShowCmd == TShowCmd::scMinimized) {
            state.Include(TWinStateFlag::wsfMinimazed);
            if (p.m_fRestoreMaximized)
                state.Include(TWinStateFlag::wsfMaximized);
        } else if (p.m_nShowCmd == TShowCmd::scMaximized) {
            state.Include(TWinStateFlag::wsfMaximized);
        }
        if (!(m_aWinState[0] == state)) {
            m_aWinState[0] = state;
            m_fModified = true;
        }
    }
    if (wantPos) {
        // The normal rectangle is stored even while the window is maximized or minimized, so the
        // place it returns to is not lost.
        QPoint pos = p.m_rNormal.topLeft();
        // A dialog at (500, 300) over a main form at (200, 100) is stored as (300, 200). The main
        // form itself is never made relative to its own corner.
        if (m_fDlgRelativePos && AMainForm != nullptr && AMainForm != &AForm)
            pos -= AMainForm->GetPlacement().m_rNormal.topLeft();
        if (m_aWinPos[idx] != pos) {
            m_aWinPos[idx] = pos;
            m_fModified = true;
        }
    }
    if (wantSize) {
        const QSize size = p.m_rNormal.size();
        if (m_aWinSize[idx] != size) {
            m_aWinSize[idx] = size;
            m_fModified = true;
        }
    }
}

bool TAppSettings::HasWinPos(TSavePosWin AWin) const
{
    const size_t idx = Ord(AWin);
    if (idx >= m_aWinPos.size())
        return false;
    using enum THistoryFlag;
    // One unknown coordinate is enough to make the whole position count as missing.
    return m_nLoadParams.Contains(AWin == TSavePosWin::spwMain ? hfMainFormPos : hfDialogPos) &&
           !Unknown(m_aWinPos[idx].x()) && !Unknown(m_aWinPos[idx].y());
}

void TAppSettings::RestoreWinState(IWinStateForm& AForm, TSavePosWin AWin, const IWinStateForm* AMainForm,
                                   const IScreenAreas* AScreens) const
{
    using enum THistoryFlag;
    const size_t idx = Ord(AWin);
    if (idx >= m_aWinPos.size())
        return;
    const TGuiScreenAreas guiScreens;
    const IScreenAreas& screens = AScreens != nullptr ? *AScreens : guiScreens;
    const bool main = AWin == TSavePosWin::spwMain;
    const bool isMainForm = AMainForm != nullptr && AMainForm == &AForm;
    const TWinPlacement p = AForm.GetPlacement();

    int32_t left = p.m_rNormal.x(), top = p.m_rNormal.y();
    if (m_nLoadParams.Contains(main ? hfMainFormPos : hfDialogPos)) {
        // These may hold WinPosUnknown, which leads to the centring below.
        left = m_aWinPos[idx].x();
        top = m_aWinPos[idx].y();
    }
    int32_t width = p.m_rNormal.width(), height = p.m_rNormal.height();
    if (AForm.IsSizeable() && m_nLoadParams.Contains(main ? hfMainFormSize : hfDialogSize)) {
        // Width and height are checked separately, so an unknown one keeps the form's current
        // value.
        if (!Unknown(m_aWinSize[idx].width()))
            width = m_aWinSize[idx].width();
        if (!Unknown(m_aWinSize[idx].height()))
            height = m_aWinSize[idx].height();
    }

    if (Unknown(left) || Unknown(top)) {
        // A hidden or minimized main form is no useful reference, so the window is then centred on
        // the primary work area.
        const bool overMain =
            !isMainForm && AMainForm != nullptr && AMainForm->IsShowing() && !AMainForm->IsMinimized();
        std::optional<QRect> ref, area;
        if (overMain) {
            ref = AMainForm->GetWindowRect();
            area = screens.WorkAreaOf(*ref);
        } else {
            ref = area = screens.PrimaryWorkArea();
        }
        std::optional<std::pair<int, int>> hArea, vArea;
        if (area) {
            // The far edge is x plus width because the helpers take half-open ranges, while
            // QRect::right() would be one pixel less.
            hArea = std::make_pair(area->x(), area->x() + area->width());
            vArea = std::make_pair(area->y(), area->y() + area->height());
        }
        // Without a screen to centre on, a window keeps the place it has.
        if (Unknown(left))
            left = ref ? CentreCoord(ref->x(), ref->x() + ref->width(), width, hArea) : p.m_rNormal.x();
        if (Unknown(top))
            top = ref ? CentreCoord(ref->y(), ref->y() + ref->height(), height, vArea) : p.m_rNormal.y();
    } else if (m_fDlgRelativePos && !isMainForm && AMainForm != nullptr) {
        // Undoes the subtraction made in SaveWinState, using the same normal rectangle corner, so
        // a maximized main form does not shift the dialog.
        const QPoint origin = AMainForm->GetPlacement().m_rNormal.topLeft();
        left += origin.x();
        top += origin.y();
    }

    // A place on a monitor that is gone would leave the window out of sight.
    if (const std::optional<QRect> area = screens.WorkAreaOf(QRect(left, top, width, height));
        area && !area->intersects(QRect(left, top, width, height))) {
        // Reached only when no part of the window meets the work area; a partly visible window
        // stays where it was. With an area of 0 to 1920, a window 800 wide saved at 2500 comes
        // back at 1120.
        left = ClampCoord(left, width, area->x(), area->x() + area->width());
        top = ClampCoord(top, height, area->y(), area->y() + area->height());
    }

    TWinPlacement np = p;
    np.m_rNormal = QRect(left, top, width, height);
    if (main) {
        const TWinStateFlags state = m_aWinState[0];
        np.m_fRestoreMaximized = false;
        // Minimized is tested first, because the maximized flag beside it only tells how the
        // window comes back.
        if (state.Contains(TWinStateFlag::wsfMinimazed)) {
            np.m_nShowCmd = TShowCmd::scMinimized;
            np.m_fRestoreMaximized = state.Contains(TWinStateFlag::wsfMaximized);
        } else if (state.Contains(TWinStateFlag::wsfMaximized)) {
            np.m_nShowCmd = TShowCmd::scMaximized;
        } else {
            np.m_nShowCmd = TShowCmd::scNormal;
        }
    }
    const TShowCmd show = np.m_nShowCmd;
    // A form not yet on screen is placed with scHide so that restoring does not show it early.
    // Minimized is left out and goes through as it is.
    const bool placeHidden = !AForm.IsShowing() && show != TShowCmd::scMinimized;
    if (placeHidden)
        np.m_nShowCmd = TShowCmd::scHide;
    AForm.SetPlacement(np);
    // scHide has replaced the maximized command in the placement, so that state is requested
    // separately, after the normal rectangle is set.
    if (placeHidden && show == TShowCmd::scMaximized)
        AForm.SetMaximizedState();
}

void TAppSettings::SetDlgRelativePos(bool Value, const IWinStateForm* AMainForm)
{
    // Converting twice would shift the positions by the origin again.
    if (m_fDlgRelativePos == Value)
        return;
    const QPoint origin = AMainForm != nullptr ? AMainForm->GetPlacement().m_rNormal.topLeft() : QPoint();
    const int sign = Value ? -1 : 1;
    // Starts at 1 because entry 0 stays in screen coordinates.
    for (int i = 1; i < SavePosWinCount; ++i) {
        QPoint& pos = m_aWinPos[static_cast<size_t>(i)];
        // Shifting the unknown marker would turn it into what looks like a real coordinate.
        if (!Unknown(pos.x()))
            pos.setX(pos.x() + sign * origin.x());
        if (!Unknown(pos.y()))
            pos.setY(pos.y() + sign * origin.y());
    }
    m_fDlgRelativePos = Value;
    m_fModified = true;
}

void TAppSettings::UpdateDialogFont(IDialogFontForm& AForm) const
{
    TAppThemeFont font;
    GetElementFont(TAppFontElementId::afeDialogs, font, true);
    if (!font.m_sFontName.isEmpty())
        AForm.SetFontName(font.m_sFontName);
    if (font.m_nFontSize > 0 && font.m_nFontSize != AForm.FontSize()) {
        // Rounded as the system's multiply-divide: to the nearest, halves away from zero.
        const int64_t num = int64_t(font.m_nFontSize) * AForm.PixelsPerInch();
        // Adding 36, half of 72, before the division rounds to nearest: 11 points at 96 pixels per
        // inch give 1056, then 1092 / 72 = 15.
        const int newHeight = static_cast<int>((num + 36) / 72);
        // Read before SetFontSize, since the scale needs the height the layout has now.
        const int oldHeight = AForm.FontPixelHeight();
        // A height of zero or less cannot serve as the divisor, so the layout is then left
        // unscaled while the font size is still set.
        if (oldHeight > 0 && newHeight != oldHeight)
            AForm.ScaleBy(newHeight, oldHeight);
        AForm.SetFontSize(font.m_nFontSize);
    }
}
