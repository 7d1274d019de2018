/*
 * Creates five actions of its own and binds three more, for the web cam, help contents and the
 * about box, into the shared TMainActions table. A click on one of the five runs through
 * RunToolsCommand and ends in a hook or in the global application and document objects. Enabled
 * states are not pushed when something changes: Update recomputes them when a menu registered
 * through UpdateOnShow opens. The actions reach menus either by FillToolsMenu and FillHelpMenu or
 * by ReplaceItem, which swaps out a named placeholder.
 */
#include "main_window/uMainToolsActions.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "devices/uDevDispatcher.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "storage/uDbDoc.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

// Runs a command whose failure reaches the user as an error box rather than the event loop.
void RunToolsCommand(const std::function<void()>& ACommand)
{
    try {
        ACommand();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

} // namespace

// The callbacks given to AActions hold a bare this, so this object must outlive any use of those
// three actions. A hook may be left empty; its command then does nothing.
TMainToolsActions::TMainToolsActions(QWidget* AWindow, TMainActions& AActions, THooks AHooks)
    : FWindow(AWindow), FActions(AActions), FHooks(std::move(AHooks))
{
    using K = TMyActionKind;
    FActions.SetOwnAction(
        K::maWebCam,
        [this](QAction*) {
            RunToolsCommand([this] {
                QString sFileName;
                g_pApp->DoWebCamDlg(sFileName, FWindow, false, nullptr);
            });
        },
        [](QAction* AAction) { AAction->setEnabled(g_pApp != nullptr && g_pApp->m_fWebCamPresent); });
    FActions.SetOwnAction(K::maHelpContents, [this](QAction*) {
        if (FHooks.m_fnShowHelp)
            FHooks.m_fnShowHelp(0);
    });
    FActions.SetOwnAction(K::maHelpAbout, [this](QAction*) {
        if (FHooks.m_fnShowAbout)
            FHooks.m_fnShowAbout();
    });

    m_pKeyFormats = NewAction("actKeyFormats", tr("Key number formats..."), [this] {
        if (FHooks.m_fnShowKeyFormats)
            FHooks.m_fnShowKeyFormats();
    });
    // The document is tested again on the click, because the enabled state dates from the last
    // Update and g_pDbDoc may have gone since.
    m_pCreateBackup = NewAction("actCreateBackup", tr("Create Backup"), [] {
        if (g_pDbDoc == nullptr)
            return;
        const QString sPath = g_pDbDoc->CreateBackup();
        // Told once the file is complete on disk; a failure raises into the error box instead.
        if (g_pApp != nullptr)
            g_pApp->AddAppMsg(TLogMsgType::lmInfo, tr("Create Backup"),
                              tr("The backup \"%1\" has been created.").arg(sPath));
    });
    m_pBreakAllCmds = NewAction("actBreakAllCmd", tr("Abort all current commands"), [] {
        if (g_pApp != nullptr && g_pApp->m_oDevDispatcher)
            g_pApp->m_oDevDispatcher->BreakAllCmds();
    });
    m_pCvtSearchRescan = NewAction("actCvtSearchRescan", tr("Rescan converters"), [] {
        if (g_pApp != nullptr && g_pApp->m_oDevSearch)
            g_pApp->m_oDevSearch->Rescan(true, false);
    });
    m_pCheckForUpdates = NewAction("actCheckForUpdates", tr("Check for Updates..."), [this] {
        if (FHooks.m_fnShowCheckUpdates)
            FHooks.m_fnShowCheckUpdates();
    });
    // Has to stay last: Update dereferences the actions created above.
    Update();
}

// The action is a child of this object and dies with it. AExecute is moved into the connection, so
// it lives as long as the action does.
QAction* TMainToolsActions::NewAction(const char* AName, const QString& ACaption, std::function<void()> AExecute)
{
    auto* action = new QAction(ACaption, this);
    action->setObjectName(QString::fromLatin1(AName));
    connect(action, &QAction::triggered, this, [execute = std::move(AExecute)] { RunToolsCommand(execute); });
    return action;
}

// Leaves m_pCheckForUpdates alone, so that action stays enabled. The pointer tests come first in
// each condition and guard the member reads after them.
void TMainToolsActions::Update()
{
    m_pKeyFormats->setEnabled(g_pDbDoc != nullptr && static_cast<bool>(FHooks.m_fnShowKeyFormats));
    m_pCreateBackup->setEnabled(g_pDbDoc != nullptr);
    m_pBreakAllCmds->setEnabled(g_pApp != nullptr && !g_pApp->m_oCmds.empty());
    m_pCvtSearchRescan->setEnabled(g_pAppSettings != nullptr && g_pAppSettings->m_fCvtSearchOn && g_pApp != nullptr &&
                                   g_pApp->m_oDevSearch);
}

void TMainToolsActions::ReplaceItem(QMenu* AMenu, const char* APlaceholder, QAction* AAction)
{
    if (AMenu == nullptr)
        return;
    for (QAction* item : AMenu->actions())
        if (item->objectName() == QLatin1String(APlaceholder)) {
            // The new action goes in before the old one is removed, since the old item marks the
            // position. Only the first match is replaced, and without a match the menu is not
            // registered for updates either.
            AMenu->insertAction(item, AAction);
            AMenu->removeAction(item);
            // Deletion waits for the event loop, so the item may even be in the middle of emitting
            // a signal.
            item->deleteLater();
            UpdateOnShow(AMenu);
            return;
        }
}

// Each call adds another connection, so a menu with two replaced items runs Update twice per
// opening; that is harmless, as Update only sets states from current values.
void TMainToolsActions::UpdateOnShow(QMenu* AMenu)
{
    connect(AMenu, &QMenu::aboutToShow, this, &TMainToolsActions::Update);
}

void TMainToolsActions::FillToolsMenu(QMenu* AMenu)
{
    using K = TMyActionKind;
    AMenu->addAction(m_pKeyFormats);
    AMenu->addSeparator();
    AMenu->addAction(FActions.Action(K::maWebCam));
    AMenu->addSeparator();
    AMenu->addAction(m_pCreateBackup);
    AMenu->addSeparator();
    AMenu->addAction(FActions.Action(K::maSaveSettings));
    AMenu->addAction(FActions.Action(K::maSettings));
    AMenu->addSeparator();
    AMenu->addAction(m_pBreakAllCmds);
    AMenu->addAction(m_pCheckForUpdates);
    UpdateOnShow(AMenu);
}

// Needs no UpdateOnShow: Update does not touch the update-check action, and the other two belong
// to FActions. The update-check action is the same object as in the Tools menu, so a state set on
// it shows in both.
void TMainToolsActions::FillHelpMenu(QMenu* AMenu)
{
    AMenu->addAction(FActions.Action(TMyActionKind::maHelpContents));
    AMenu->addSeparator();
    AMenu->addAction(m_pCheckForUpdates);
    AMenu->addAction(FActions.Action(TMyActionKind::maHelpAbout));
}
