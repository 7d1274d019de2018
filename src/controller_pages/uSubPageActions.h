#pragma once

// The actions of a controller sub-page: add(name, text, handler) makes one owned by the page, named so
// that the tool-bar settings and the tests find it, its handler running while the page lives. Main
// thread only.

#include <QString>

#include <functional>

class QAction;
class QWidget;

class TSubPageActions
{
public:
    explicit TSubPageActions(QWidget* APage) : m_pPage(APage) {}
    QAction* operator()(const QString& AName, const QString& AText, std::function<void()> AHandler) const;
    // A checkable action's handler takes its checked state.
    QAction* operator()(const QString& AName, const QString& AText, std::function<void(bool)> AHandler) const;

private:
    QAction* NewAction(const QString& AName, const QString& AText) const;

    QWidget* m_pPage;
};
