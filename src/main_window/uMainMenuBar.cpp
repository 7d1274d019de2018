// The main window's menu bar.

#include "main_window/uMainMenuBar.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

// Names the dynamic property that keeps a caption with its "&" marks. The action's own text loses
// them outside menu mode, so it cannot serve as the source.
const char* const kFullCaptionProperty = "fullCaption";

} // namespace

QString StripHotkey(const QString& ACaption)
{
    QString s;
    s.reserve(ACaption.size());
    for (int i = 0; i < ACaption.size(); ++i) {
        if (ACaption[i] == QLatin1Char('&')) {
            // A pair is consumed whole and leaves one "&", while a single mark is dropped, even at
            // the end: "&Cut && Paste" becomes "Cut & Paste".
            if (i + 1 < ACaption.size() && ACaption[i + 1] == QLatin1Char('&')) {
                s += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        s += ACaption[i];
    }
    return s;
}

QChar CaptionAccel(const QString& ACaption)
{
    // The loop stops one character early because a trailing "&" has no letter after it. In
    // "A&&B&c" the pair is skipped and the result is 'C'.
    for (int i = 0; i + 1 < ACaption.size(); ++i) {
        if (ACaption[i] != QLatin1Char('&'))
            continue;
        if (ACaption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return ACaption[i + 1].toUpper();
    }
    return {};
}

TMainMenuBar::TMainMenuBar(QWidget* AParent) : QMenuBar(AParent)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    // A native bar would be drawn by the platform, outside the focus and key handling of this
    // class.
    setNativeMenuBar(false);
}

QMenu* TMainMenuBar::AddTopMenu(const QString& ACaption)
{
    auto* pMenu = new QMenu(ACaption, this);
    pMenu->menuAction()->setProperty(kFullCaptionProperty, ACaption);
    pMenu->menuAction()->setText(StripHotkey(ACaption));
    connect(pMenu, &QMenu::aboutToShow, this, &TMainMenuBar::EnterMenuMode);
    // aboutToHide comes while the menu is still visible, so the check waits for the event loop; by
    // then a neighbouring menu may have opened, which keeps menu mode on.
    connect(pMenu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &TMainMenuBar::CheckLeave); });
    addMenu(pMenu);
    return pMenu;
}

QAction* TMainMenuBar::FindButtonFromAccel(int AKey) const
{
    for (QAction* pAction : actions()) {
        if (!pAction->isVisible() || !pAction->isEnabled() || pAction->menu() == nullptr)
            continue;
        const QChar c = CaptionAccel(pAction->property(kFullCaptionProperty).toString());
        // Qt's key codes for Latin letters equal their upper-case characters, so Qt::Key_F matches
        // the 'F' that CaptionAccel returns for "&File".
        if (!c.isNull() && c.unicode() == static_cast<char16_t>(AKey))
            return pAction;
    }
    return nullptr;
}

bool TMainMenuBar::FormKeyDown(QKeyEvent* AKey)
{
    // Alt must be the only one of the four modifiers held. The Alt key itself is not consumed, and
    // a focused bar handles its own keys.
    if (!isVisible() || hasFocus() || AKey->key() == Qt::Key_Alt ||
        (AKey->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
            Qt::AltModifier)
        return false;
    if (QAction* pAction = FindButtonFromAccel(AKey->key())) {
        EnterMenuMode();
        setActiveAction(pAction);
    }
    return true;
}

void TMainMenuBar::EnterMenuMode()
{
    // Focus and an opening menu may both ask for menu mode; this test makes ActiveChanged fire
    // once per real change.
    if (m_fMenuActive)
        return;
    m_fMenuActive = true;
    ApplyCaptions();
    Q_EMIT ActiveChanged();
}

void TMainMenuBar::LeaveMenuMode()
{
    if (!m_fMenuActive)
        return;
    m_fMenuActive = false;
    ApplyCaptions();
    Q_EMIT ActiveChanged();
}

void TMainMenuBar::CheckLeave()
{
    // Menu mode ends only when the bar has no focus and none of its menus is visible, so several
    // queued checks do no harm.
    if (activeAction() == nullptr || !hasFocus()) {
        for (QAction* pAction : actions())
            if (pAction->menu() != nullptr && pAction->menu()->isVisible())
                return;
        if (!hasFocus())
            LeaveMenuMode();
    }
}

void TMainMenuBar::ApplyCaptions()
{
    for (QAction* pAction : actions()) {
        const QString sFull = pAction->property(kFullCaptionProperty).toString();
        // An action added without the property keeps its text.
        if (!sFull.isEmpty())
            pAction->setText(m_fMenuActive ? sFull : StripHotkey(sFull));
    }
}

void TMainMenuBar::focusInEvent(QFocusEvent* AEvent)
{
    QMenuBar::focusInEvent(AEvent);
    EnterMenuMode();
}

void TMainMenuBar::focusOutEvent(QFocusEvent* AEvent)
{
    QMenuBar::focusOutEvent(AEvent);
    QTimer::singleShot(0, this, &TMainMenuBar::CheckLeave);
}

void TMainMenuBar::keyPressEvent(QKeyEvent* AEvent)
{
    // While the active item's menu is open, Esc goes to QMenuBar instead.
    if (AEvent->key() == Qt::Key_Escape && (activeAction() == nullptr || activeAction()->menu() == nullptr ||
                                            !activeAction()->menu()->isVisible())) {
        // Esc leaves the menu: the keyboard goes back to the window.
        setActiveAction(nullptr);
        clearFocus();
        if (QWidget* pWindow = window())
            pWindow->setFocus();
        // Leaves at once; the check queued by losing the focus then finds menu mode already off.
        LeaveMenuMode();
        return;
    }
    QMenuBar::keyPressEvent(AEvent);
}
