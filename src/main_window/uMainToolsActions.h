#pragma once

// The main window's own commands of the Tools and Help menus and of the small menus that the
// actions table names outside the map of action kinds: "Key number formats...", "Webcam...", "Create Backup", "Abort all
// current commands", "Rescan converters", "Check for Updates...", "Contents" and "About...". Actions
// outside the map are brought up to date whenever a menu holding them opens. Main thread only.

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class TMainActions;

class TMainToolsActions : public QObject
{
    Q_OBJECT
public:
    struct THooks
    {
        std::function<void()> m_fnShowCheckUpdates;
        std::function<void()> m_fnShowAbout;
        std::function<bool(int AContext)> m_fnShowHelp;
        std::function<void()> m_fnShowKeyFormats;
    };

    // AWindow: the parent of the dialogs. Binds the mapped own actions (web cam, help, about) in AActions.
    TMainToolsActions(QWidget* AWindow, TMainActions& AActions, THooks AHooks);

    QAction* CreateBackup() const { return m_pCreateBackup; }
    QAction* BreakAllCmds() const { return m_pBreakAllCmds; }
    QAction* CvtSearchRescan() const { return m_pCvtSearchRescan; }
    QAction* CheckForUpdates() const { return m_pCheckForUpdates; }
    QAction* KeyFormats() const { return m_pKeyFormats; }

    // Fills the Tools menu (which this class keeps up to date when it opens) and the Help menu.
    void FillToolsMenu(QMenu* AMenu);
    void FillHelpMenu(QMenu* AMenu);
    // Puts AAction in the place of AMenu's item named APlaceholder (removed) and keeps it up to date.
    void ReplaceItem(QMenu* AMenu, const char* APlaceholder, QAction* AAction);
    // Keeps these actions up to date whenever AMenu opens.
    void UpdateOnShow(QMenu* AMenu);
    // Enabled states of the actions outside the map.
    void Update();

private:
    QAction* NewAction(const char* AName, const QString& ACaption, std::function<void()> AExecute);

    QWidget* FWindow;
    TMainActions& FActions;
    THooks FHooks;
    QAction* m_pCreateBackup = nullptr;
    QAction* m_pBreakAllCmds = nullptr;
    QAction* m_pCvtSearchRescan = nullptr;
    QAction* m_pCheckForUpdates = nullptr;
    QAction* m_pKeyFormats = nullptr;
};
