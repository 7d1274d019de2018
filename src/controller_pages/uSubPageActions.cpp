/*
 * Creates actions as children of the page, which deletes them, and connects their handlers with
 * the page as context, so that a handler's connection ends with the page.
 */
#include "controller_pages/uSubPageActions.h"

#include <QAction>
#include <QWidget>

QAction* TSubPageActions::operator()(const QString& AName, const QString& AText, std::function<void()> AHandler) const
{
    QAction* pAction = NewAction(AName, AText);
    QObject::connect(pAction, &QAction::triggered, m_pPage, std::move(AHandler));
    return pAction;
}

// The action is not made checkable here; the caller does that on the returned pointer.
QAction* TSubPageActions::operator()(const QString& AName, const QString& AText,
                                     std::function<void(bool)> AHandler) const
{
    QAction* pAction = NewAction(AName, AText);
    QObject::connect(pAction, &QAction::triggered, m_pPage, std::move(AHandler));
    return pAction;
}

QAction* TSubPageActions::NewAction(const QString& AName, const QString& AText) const
{
    auto* pAction = new QAction(AText, m_pPage);
    pAction->setObjectName(AName);
    return pAction;
}
