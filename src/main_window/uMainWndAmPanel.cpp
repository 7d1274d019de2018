// The main window's program-messages panel: opening, closing, its size and double clicks on messages.

#include "main_window/uMainWnd.h"

#include "app/uAppUpdateCheck.h"
#include "foundation/uAppSettings.h"
#include "main_window/uAppMsgsPanel.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainStatusBar.h"

#include <QVBoxLayout>
#include <algorithm>

// Shows, hides and sizes the program-messages panel, which sits either docked as the last row of
// the central layout or floating over the pages. UpdateAmPanel applies the collapsed setting by
// opening or closing, and both paths pass the new state to the status bar. The panel is created on
// first opening and then only hidden, so the other methods allow for a null pointer.
void TfmMain::OpenAppMsgsPanel(bool ASetFocus)
{
    if (m_oAppMsgsPan == nullptr) {
        m_oAppMsgsPan = new TfmAppMsgsPanel(centralWidget());
        m_oAppMsgsPan->hide();
        m_oAppMsgsPan->MaxHeight = [this] {
            const int nClient = centralWidget()->height();
            return g_pAppSettings->m_fAmpPopupMode ? nClient : nClient - TfmAppMsgsPanel::kDockedGap;
        };
        connect(m_oAppMsgsPan, &TfmAppMsgsPanel::HeightDragged, this, [this](int AHeight) {
            m_oAppMsgsPan->setFixedHeight(AHeight);
            UpdateAmPanelSize();
        });
        connect(m_oAppMsgsPan, &TfmAppMsgsPanel::MessageDoubleClicked, this, &TfmMain::AppMsgDblClick);
        connect(m_oAppMsgsPan, &TfmAppMsgsPanel::SettingsRequested, this, [this] { m_pMenus->OpenSettings(16); });
    }
    auto* pLayout = qobject_cast<QVBoxLayout*>(centralWidget()->layout());
    const bool fPopup = g_pAppSettings->m_fAmpPopupMode;
    if (fPopup) {
        // Out of the layout it stays a child of the central widget, and the layout no longer
        // overrides the geometry UpdateAmPanelSize sets.
        pLayout->removeWidget(m_oAppMsgsPan);
    } else if (pLayout->indexOf(m_oAppMsgsPan) < 0) {
        pLayout->addWidget(m_oAppMsgsPan);
    }
    // setFixedHeight also sets the minimum height, so the stored height applies on first opening
    // and a dragged height survives closing and reopening.
    if (m_oAppMsgsPan->height() <= 0 || m_oAppMsgsPan->minimumHeight() == 0)
        m_oAppMsgsPan->setFixedHeight(std::max(TfmAppMsgsPanel::kMinHeight, g_pAppSettings->m_nAmpHeight));
    m_oAppMsgsPan->show();
    // Must follow show(), because it returns at once for a hidden panel.
    UpdateAmPanelSize();
    if (ASetFocus && isVisible())
        m_oAppMsgsPan->setFocus();
    m_pStatusBar->SetAmpCollapsed(false);
}

void TfmMain::CloseAppMsgsPanel()
{
    if (m_oAppMsgsPan != nullptr)
        m_oAppMsgsPan->hide();
    m_pStatusBar->SetAmpCollapsed(true);
}

bool TfmMain::IsAppMsgsPanelCollapsed() const
{
    // isHidden() rather than !isVisible(): an open panel does not count as collapsed while the
    // main window itself is hidden.
    return m_oAppMsgsPan == nullptr || m_oAppMsgsPan->isHidden();
}

void TfmMain::UpdateAmPanel()
{
    if (g_pAppSettings->m_fAmpCollapsed) {
        CloseAppMsgsPanel();
        return;
    }
    OpenAppMsgsPanel(false);
    AddIdleFlags(ifAmpAutoHide);
}

void TfmMain::UpdateAmPanelSize()
{
    if (m_oAppMsgsPan == nullptr || m_oAppMsgsPan->isHidden())
        return;
    QWidget* pClient = centralWidget();
    if (g_pAppSettings->m_fAmpPopupMode) {
        // Floating over the pages at the bottom of the window.
        const int nHeight = std::min(m_oAppMsgsPan->height(), pClient->height());
        // A panel 200 high in a client area of 150 shrinks to 150, unless kMinHeight is larger.
        // The height is fixed first because setGeometry derives the top edge from it.
        m_oAppMsgsPan->setFixedHeight(std::max(TfmAppMsgsPanel::kMinHeight, nHeight));
        m_oAppMsgsPan->setGeometry(0, pClient->height() - m_oAppMsgsPan->height(), pClient->width(),
                                   m_oAppMsgsPan->height());
        m_oAppMsgsPan->raise();
    } else {
        // Docked: at most the client height less the gap kept above it.
        const int nMax = pClient->height() - TfmAppMsgsPanel::kDockedGap;
        // Only shrinks; with less room than kMinHeight the height stays as it is.
        if (nMax >= TfmAppMsgsPanel::kMinHeight && m_oAppMsgsPan->height() > nMax)
            m_oAppMsgsPan->setFixedHeight(nMax);
    }
}

void TfmMain::AppMsgDblClick(int AMsgIdx)
{
    if (AMsgIdx < 0 || size_t(AMsgIdx) >= g_pApp->m_oAppMsgs.size())
        return;
    // Messages from other sources ignore the double click.
    if (g_pApp->m_oAppMsgs[size_t(AMsgIdx)].m_sSource == kUpdateMsgSource)
        ShowCheckUpdatesDlg();
}
