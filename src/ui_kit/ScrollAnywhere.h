#pragma once

// Wheel events go to the widget under the mouse pointer, not to the focused one. Qt already delivers
// them there; the interceptor only sends them to the widget that grabs the mouse, when one does.
// One interceptor serves the whole application. Main thread only.

#include <QObject>

class TWheelInterceptor : public QObject
{
    Q_OBJECT
public:
    // Installs the application's interceptor once (a child of the application object).
    static TWheelInterceptor* Install();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    using QObject::QObject;
    bool m_fForwarding = false;
};
