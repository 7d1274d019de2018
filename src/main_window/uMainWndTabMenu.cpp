// The tab bar's context menu (menuTab) and the refresh of the actions before a menu opens.
#include "main_window/uMainWnd.h"

#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uSmartTabs.h"

#include <QAction>
#include <QMenu>

// Builds the tab bar's context menu once and keeps it for reuse. A right click selects the tab
// under the mouse and then opens the menu; just before it shows, the items are enabled by asking
// the tab host what the selected tab allows. The handlers look up the current tab when clicked, so
// no tab pointer is kept between openings.
void TfmMain::CreateTabMenu()
{
    m_pTabMenu = new QMenu(this);
    m_pTabMenu->setObjectName(QStringLiteral("menuTab"));
    const auto item = [this](const char* AName, const QString& ACaption, auto AHandler) {
        QAction* action = m_pTabMenu->addAction(ACaption, this, AHandler);
        action->setObjectName(QString::fromLatin1(AName));
        return action;
    };
    QAction* save = item("miTabSave", tr("Save"), [this] {
        if (TDocTabData* tab = m_pDocTabs->CurrTabData())
            m_pDocTabs->SaveDocTab(tab);
    });
    m_pTabMenu->addSeparator();
    QAction* close = item("miCloseDocument", tr("Close"), [this] {
        if (TSmartTab* tab = m_pTabBar->SelectedTab())
            m_pDocTabs->CloseTab(tab->Index(), true, true, false);
    });
    QAction* closeAll = item("miCloseAll", tr("Close All"), [this] { m_pDocTabs->CloseAllDocTabButConnect(true, nullptr); });
    // The same call as for Close All, but with the selected tab passed as the one to spare.
    QAction* allButThis = item("miCloseAllButThis", tr("Close All But This"), [this] {
        m_pDocTabs->CloseAllDocTabButConnect(true, m_pTabBar->SelectedTab());
    });
    connect(m_pTabMenu, &QMenu::aboutToShow, this, [this, save, close, closeAll, allButThis] {
        save->setEnabled(m_pDocTabs->CanSaveSelected());
        close->setEnabled(m_pDocTabs->CanCloseSelected());
        allButThis->setEnabled(m_pDocTabs->CanCloseAllButSelected());
        closeAll->setEnabled(m_pDocTabs->CanCloseAll());
    });
    // A context menu on a tab selects it first; outside the tabs nothing happens.
    m_pTabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pTabBar, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        TSmartTab* tab = m_pTabBar->TabAt(APos.x(), APos.y());
        if (!tab)
            return;
        // The selection has to come before popup, since both the enabling and the handlers work on
        // the selected tab and not on the clicked position.
        m_pDocTabs->SelectTab(tab);
        m_pTabMenu->popup(m_pTabBar->mapToGlobal(APos));
    });
}
