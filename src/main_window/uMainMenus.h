#pragma once

// The main window's smaller menus: the debug-log drop-down, the interface-language submenu, the
// table-columns menu and dialog, the key-number-format drop-down, the settings drop-down, and the
// drop-down menus of the tools (those the current page fills, the quick-search options, the
// status bar's menu, the converter search, tasks and external tools). Each menu is brought up to
// date when it is about to show. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uListColumns.h"

#include <QPoint>

#include <functional>
#include <map>

class QAction;
class QMenu;
class QWidget;
class TDocTabData;
class TKeyFormat;
class TMainActions;
class TMainToolBars;
class TQuickSearchMenu;

class TMainMenus
{
public:
    static constexpr int SettingsPageCount = 16;

    TMainMenus(QWidget* AOwner, TMainActions& AActions);
    ~TMainMenus();
    TMainMenus(const TMainMenus&) = delete;
    TMainMenus& operator=(const TMainMenus&) = delete;

    // The current tab's record, or null.
    std::function<TDocTabData*()> OnCurrentTab;
    // The current controller tab's key view format and its setter; null without a controller tab.
    std::function<TKeyFormat*()> OnCtrKeyViewFmt;
    std::function<void(TKeyFormat*)> OnSetCtrKeyViewFmt;
    // Runs the settings dialog at a page with a property selected; unset while there is no dialog
    // (its items are then disabled).
    std::function<bool(int APage, int AProperty)> OnExecSettingsDlg;
    // Shortcuts off (false) and on again (true) around the settings dialog.
    std::function<void(bool AActive)> OnShortcutsActive;
    // The system's locale id (default: the system's).
    std::function<uint32_t()> OnSystemLCID;
    // Whether the program-messages panel is collapsed.
    std::function<bool()> OnAmPanelCollapsed;
    // Fills the controller search's "Device types" and "Scanning method" when it pops up; unset (or
    // leaving them empty) while there is no connection page, whose scan actions they hold.
    std::function<void(QMenu* ATypes, QMenu* AMethods)> OnFillCtrSearchMenu;

    // Registers the tool drop-downs with the tool bars and wires the quick-search menu.
    void RegisterToolMenus(TMainToolBars& AToolBars, TQuickSearchMenu* AQuickSearch);

    QMenu* DebugLogMenu() const { return m_pDebugLog; }
    QMenu* LanguageMenu() const { return m_pLanguage; }
    QMenu* ColumnsMenu() const { return m_pColumns; }
    QMenu* KeyFormatMenu() const { return m_pKeyFormat; }
    QMenu* SettingsMenu() const { return m_pSettings; }
    QMenu* StatusBarMenu() const { return m_pStatusBar; }
    QMenu* CvtSearchMenu() const { return m_pCvtSearch; }
    QMenu* CtrSearchMenu() const { return m_pCtrSearch; }
    // The menu a tool drops down (the page-filled ones included), or null.
    QMenu* ToolMenu(TMyToolType AType) const;

    // The popup handlers (run on aboutToShow; public for the window and tests).
    void UpdateDebugLogMenu();
    void UpdateLanguageMenu();
    void UpdateKeyFormatMenu();
    void UpdateSettingsMenu();
    void UpdatePageMenu(TMyToolType AType);
    void UpdateStatusBarMenu();
    void UpdateCvtSearchListeningMenu();
    void UpdateCtrSearchMenu();
    // Which "Device types" item of the controller search is ticked for the selected converters' scan
    // types: "All" for both kinds, else network controllers when they are among them, else electronic
    // locks when they are; none for none.
    enum class TCtrSearchTypeItem : uint8_t
    {
        None,
        NetControllers,
        ELocks,
        All
    };
    static TCtrSearchTypeItem CheckedCtrSearchType(TCvtScanDevices ATypes);

    // The "<Auto> [language]" caption for the system locale ALCID.
    static QString AutoLanguageCaption(uint32_t ALCID);
    // The same for the languages given.
    static QString AutoLanguageCaption(uint32_t ALCID, const std::vector<TLangInfo>& ALanguages);
    // The key view format in force: the controller tab's, else the document's.
    TKeyFormat* KeyViewFormat() const;

    // The columns menu of a table at a screen position (AColumns: the table's columns as shown, saved
    // into its settings first when given).
    void ShowColumnsMenu(TMyTableId ATableId, const QPoint& AGlobalPos, const TListColumns* AColumns,
                         bool AAllowSortByColumn);
    // Prepares the columns menu as ShowColumnsMenu does, without popping it up.
    void PrepareColumnsMenu(TMyTableId ATableId, const TListColumns* AColumns, bool AAllowSortByColumn);
    void ShowColumnsDlg(TMyTableId ATableId, const TListColumns* AColumns);
    // Copies edited column states into the table's settings when they differ from the stored ones.
    static void ApplyColumns(TMyTableId ATableId, const TMyTableSettings& AEdited);

    // The settings dialog with the shortcuts off, switched on again also after an exception.
    bool ShowSettingsDlg(int APage, int AProperty = 0);
    // The same for the menu items and actions that open it: an error reaches the operator in a box.
    bool OpenSettings(int APage, int AProperty = 0);

private:
    void CreateDebugLogMenu();
    void CreateLanguageMenu();
    void CreateColumnsMenu();
    void CreateToolMenus();
    void SaveColumns(TMyTableId ATableId, const TListColumns* AColumns);
    QMenu* NewMenu(const char* AName);

    QWidget* m_pOwner;
    TMainActions& m_rActions;
    QMenu* m_pDebugLog = nullptr;
    QMenu* m_pLanguage = nullptr;
    QMenu* m_pColumns = nullptr;
    QMenu* m_pKeyFormat = nullptr;
    QMenu* m_pSettings = nullptr;
    QMenu* m_pStatusBar = nullptr;
    QMenu* m_pCvtSearch = nullptr;
    QMenu* m_pCtrSearch = nullptr;
    QMenu* m_pCtrSearchTypes = nullptr;
    QMenu* m_pCtrSearchMethods = nullptr;
    QMenu* m_pListenPorts = nullptr;
    QAction* m_pNoSortHeader = nullptr;
    std::map<TMyToolType, QMenu*> m_aToolMenus;
    bool m_fLangMenuInit = false;
    TMyTableId m_nCurrTableKind = TMyTableId::mtiUndef;
};
