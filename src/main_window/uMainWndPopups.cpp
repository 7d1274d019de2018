// The main window's popup messages: how many, which slot, where on the screen.

#include "main_window/uMainWnd.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainWndRules.h"
#include "main_window/uPopupMsg.h"

#include <QApplication>
#include <QScreen>

namespace {

// Whether the window in front covers its whole screen (only the program's own windows are known).
bool ForegroundIsFullScreen()
{
    // This is null while another program is active, so popups are then allowed.
    const QWidget* pActive = QApplication::activeWindow();
    return pActive != nullptr && pActive->isFullScreen();
}

// A screen number out of range, such as that of a monitor since unplugged, falls back to the
// primary screen, and with no screen at all to a fixed rectangle, so the caller always gets a
// usable area.
QRect PopupWorkArea(int AScreen)
{
    const QList<QScreen*> aScreens = QGuiApplication::screens();
    if (AScreen >= 0 && AScreen < aScreens.size())
        return aScreens[AScreen]->availableGeometry();
    const QScreen* pPrimary = QGuiApplication::primaryScreen();
    return pPrimary != nullptr ? pPrimary->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Returns false when no popup was shown: a full-screen window is in front, or the limit leaves no
// room. With a limit of 0 the loop closes all the popups and then gives up.
bool TfmMain::ShowPopupMsg(int AIconType, const QString& ATitle, const QString& AText)
{
    const TAppSettings& rSettings = *g_pAppSettings;
    if (rSettings.m_fPopupNoFullscr && ForegroundIsFullScreen())
        return false;
    while (m_nPopupMsgCount >= rSettings.m_nPopupMax) {
        // The oldest popup gives way.
        auto itOldest = m_oPopupMsgs.end();
        // Empty slots are null and have to be skipped; the end iterator means that nothing has
        // been found yet.
        for (auto it = m_oPopupMsgs.begin(); it != m_oPopupMsgs.end(); ++it)
            if (*it != nullptr && (itOldest == m_oPopupMsgs.end() || (*it)->FShowTime < (*itOldest)->FShowTime))
                itOldest = it;
        if (itOldest == m_oPopupMsgs.end())
            return false;
        TfmPopupMsg* pOldest = *itOldest;
        *itOldest = nullptr;
        --m_nPopupMsgCount;
        delete pOldest;
    }
    // The lowest free slot is used, so a new popup fills the gap that a closed one left on the
    // screen.
    std::size_t nSlot = 0;
    while (nSlot < m_oPopupMsgs.size() && m_oPopupMsgs[nSlot] != nullptr)
        ++nSlot;

    auto pPopup = std::make_unique<TfmPopupMsg>(Handle(), rSettings.m_nPopupTimeout,
                                                [this](TfmPopupMsg* APopup) { CallPopupMsgClick(APopup); });
    pPopup->FIconType = static_cast<TLogMsgType>(AIconType);
    pPopup->FTitle = ATitle;
    pPopup->FMessage = AText;
    pPopup->FShowTime = Now();
    pPopup->resize(rSettings.m_nPopupWidth, rSettings.m_nPopupHeight);
    const QRect rPlace = PopupMsgRect(static_cast<int>(nSlot), pPopup->size(), PopupWorkArea(rSettings.m_nPopupScreen),
                                      rSettings.m_nPopupPlace);
    pPopup->move(rPlace.topLeft());
    pPopup->show();
    pPopup->StartTiming();
    // The list grows while the unique_ptr still owns the popup, so a failure to allocate does not
    // leak it. After release() the slot is the owner.
    if (nSlot == m_oPopupMsgs.size())
        m_oPopupMsgs.push_back(nullptr);
    m_oPopupMsgs[nSlot] = pPopup.release();
    ++m_nPopupMsgCount;
    return true;
}

// Deletes the popups that are no longer visible and frees their slots. A gap in the middle stays
// as null, because the index of a popup fixes its place on the screen; only empty slots at the end
// are removed.
void TfmMain::CheckClosePopupMsgs()
{
    for (TfmPopupMsg*& pPopup : m_oPopupMsgs) {
        if (pPopup != nullptr && !pPopup->isVisible()) {
            pPopup->deleteLater();
            pPopup = nullptr;
            --m_nPopupMsgCount;
        }
    }
    while (!m_oPopupMsgs.empty() && m_oPopupMsgs.back() == nullptr)
        m_oPopupMsgs.pop_back();
}

void TfmMain::CallPopupMsgClick(TfmPopupMsg* APopup)
{
    // Only closed, not deleted, since this runs from the popup's own click; CheckClosePopupMsgs
    // finds it hidden and deletes it later.
    APopup->close();
    ShowAppForm();
}
