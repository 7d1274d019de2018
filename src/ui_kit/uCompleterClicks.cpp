#include "ui_kit/uCompleterClicks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The visible top-level widget under AGlobal other than AExcept, and its child there.
QWidget* WidgetUnder(const QPoint& AGlobal, const QWidget* AExcept)
{
    for (QWidget* pTop : QApplication::topLevelWidgets()) {
        if (pTop == AExcept || !pTop->isVisible() || !pTop->geometry().contains(AGlobal))
            continue;
        QWidget* pChild = pTop->childAt(pTop->mapFromGlobal(AGlobal));
        return pChild != nullptr ? pChild : pTop;
    }
    return nullptr;
}

// Watches the popup ahead of the completer (filters run newest first).
class TPopupClickRelay : public QObject
{
public:
    explicit TPopupClickRelay(QWidget* APopup) : QObject(APopup), m_pPopup(APopup)
    {
        // Qt's own replay, where a platform has one, would deliver the press a second time.
        APopup->setAttribute(Qt::WA_NoMouseReplay);
        APopup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AWatched != m_pPopup || AEvent->type() != QEvent::MouseButtonPress)
            return false;
        const auto* pPress = static_cast<QMouseEvent*>(AEvent);
        const QPoint global = pPress->globalPosition().toPoint();
        if (m_pPopup->rect().contains(m_pPopup->mapFromGlobal(global)))
            return false; // a suggestion chosen: the completer's
        m_pPopup->hide();
        QPointer<QWidget> pTarget = WidgetUnder(global, m_pPopup);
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
    QWidget* m_pPopup;
};

} // namespace

void PassOnClicksOutsidePopup(QCompleter* ACompleter)
{
    // popup() makes the completer's list (and its filter) when it has none yet.
    new TPopupClickRelay(ACompleter->popup());
}
