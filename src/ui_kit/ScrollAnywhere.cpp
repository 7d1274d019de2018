/*
 * An application-wide event filter that passes a wheel event on to the mouse grabber as a
 * re-addressed copy and swallows the original.
 */
#include "ui_kit/ScrollAnywhere.h"

#include <QApplication>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

TWheelInterceptor* TWheelInterceptor::Install()
{
    static QPointer<TWheelInterceptor> s_pInstance;
    if (!s_pInstance) {
        s_pInstance = new TWheelInterceptor(qApp);
        qApp->installEventFilter(s_pInstance);
    }
    return s_pInstance;
}

bool TWheelInterceptor::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::Wheel || m_fForwarding || !AWatched->isWidgetType())
        return false;
    QWidget* grabber = QWidget::mouseGrabber();
    if (!grabber || grabber == AWatched)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(AEvent);
    // The copy needs the position in the grabber's own coordinates.
    const QPointF local = grabber->mapFromGlobal(wheel->globalPosition());
    QWheelEvent forwarded(local, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    // sendEvent runs this filter again for the copy; the flag lets that nested pass through.
    m_fForwarding = true;
    QApplication::sendEvent(grabber, &forwarded);
    m_fForwarding = false;
    return true;
}
