/*
 * Passes the main window's calls on to a tab's page, and remembers which control had the focus
 * there. Forwarding depends on m_iTab, which may be null, while the page and the remembered
 * control are held in guarded pointers that turn null when the widget is destroyed.
 */
#include "ui_kit/uDocTabData.h"

#include <QApplication>

TDocTabData::TDocTabData(TDocTabType AType, TSmartTab* ATab, QWidget* APage, IDocTab* AInterface)
    : m_nType(AType), m_pTab(ATab), m_pPage(APage), m_iTab(AInterface)
{
}

TDocTabData::~TDocTabData()
{
    // Cleared first, so a call that arrives while the page is being destroyed finds no interface.
    m_iTab = nullptr;
    delete m_pPage.data();
}

void TDocTabData::OnAppSettingsChange()
{
    if (m_iTab)
        m_iTab->OnAppSettingsChange();
}

void TDocTabData::OnDbChange()
{
    if (m_iTab)
        m_iTab->OnDbChange();
}

bool TDocTabData::MyActionExecute(TMyActionKind AType)
{
    return m_iTab && m_iTab->MyActionExecute(AType);
}

bool TDocTabData::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    return m_iTab && m_iTab->MyActionUpdate(AType, AAction);
}

bool TDocTabData::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    return m_iTab && m_iTab->UpdateMyToolMenu(AType, AMenu);
}

void TDocTabData::UpdateMainToolBar()
{
    if (m_iTab)
        m_iTab->UpdateMainToolBar();
}

bool TDocTabData::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    return m_iTab && m_iTab->TryGetMainVarValue(AVar, VValue);
}

void TDocTabData::RememberActiveCtrl()
{
    m_hActiveCtrl = QApplication::focusWidget();
}

bool TDocTabData::RestoreActiveCtrl() const
{
    QWidget* control = m_hActiveCtrl;
    // isVisible is false while a parent is hidden, so the page must be showing before this is
    // called.
    if (!control || !control->isEnabled() || !control->isVisible() || control->focusPolicy() == Qt::NoFocus)
        return false;
    control->setFocus();
    return true;
}
