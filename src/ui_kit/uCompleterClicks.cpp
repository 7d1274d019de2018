#include "ui_kit/uCompleterClicks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The widget under AGlobal in the window of the completer's edit; none outside that window, so that a
// click never reaches a window that a modal dialog blocks or one hidden under another.
QWidget* WidgetUnder(const QPoint& AGlobal, const QCompleter& ACompleter)
{
    const QWidget* pEdit = ACompleter.widget();
    if (pEdit == nullptr)
        return nullptr;
    QWidget* pWindow = pEdit->window();
    const QPoint local = pWindow->mapFromGlobal(AGlobal);
    if (!pWindow->isVisible() || !pWindow->rect().contains(local))
        return nullptr;
    QWidget* pChild = pWindow->childAt(local);
    return pChild != nullptr ? pChild : pWindow;
}

// Watches the popup ahead of the completer (filters run newest first).
class TPopupClickRelay : public QObject
{
public:
    TPopupClickRelay(QCompleter* ACompleter, QWidget* APopup)
        : QObject(APopup), m_pCompleter(ACompleter), m_pPopup(APopup)
    {
        // Qt's own replay, where a platform has one, would deliver the press a second time.
        APopup->setAttribute(Qt::WA_NoMouseReplay);
        APopup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AWatched != m_pPopup || AEvent->type() != QEvent::MouseButtonPress || m_pCompleter == nullptr)
            return false;
        const auto* pPress = static_cast<QMouseEvent*>(AEvent);
        const QPoint global = pPress->globalPosition().toPoint();
        if (m_pPopup->rect().contains(m_pPopup->mapFromGlobal(global)))
            return false; // a suggestion chosen: the completer's
        m_pPopup->hide();
        QPointer<QWidget> pTarget = WidgetUnder(global, *m_pCompleter);
        if (pTarget == nullptr || !pTarget->isEnabled())
            return true;
        // The whole click: the release the system sends later goes to the closed list.
        const QPointF local = pTarget->mapFromGlobal(pPress->globalPosition());
        QMouseEvent press(QEvent::MouseButtonPress, local, pPress->globalPosition(), pPress->button(),
                          pPress->buttons(), pPress->modifiers());
        QApplication::sendEvent(pTarget, &press);
        if (pTarget == nullptr)
            return true;
        QMouseEvent release(QEvent::MouseButtonRelease, local, pPress->globalPosition(), pPress->button(),
                            pPress->buttons() & ~pPress->button(), pPress->modifiers());
        QApplication::sendEvent(pTarget, &release);
        return true;
    }

private:
    QPointer<QCompleter> m_pCompleter;
    QWidget* m_pPopup;
};

} // namespace

void PassOnClicksOutsidePopup(QCompleter* ACompleter)
{
    // popup() makes the completer's list (and its filter) when it has none yet.
    new TPopupClickRelay(ACompleter, ACompleter->popup());
}
