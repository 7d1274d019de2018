// The drop-down menus of the main window's tools: those the current page fills, the quick-search
// options, the status bar's menu, the converter search, tasks and external tools.
#include "main_window/uMainMenus.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainToolBars.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// Pairs a tool with the name handed to NewMenu. CreateToolMenus walks the table and ties each
// menu's opening to UpdatePageMenu with that row's type, so a row is all that connects a tool to
// the current page.
struct TPageMenuDef
{
    TMyToolType m_nType;
    const char* m_sName;
};
// Filled by the current page when they pop up.
const TPageMenuDef c_aPageMenus[] = {
    {TMyToolType::mtFilter, "menuFilter"},
    {TMyToolType::mtImport, "menuImport"},
    {TMyToolType::mtExport, "menuExport"},
    {TMyToolType::mtCtrRead, "menuCtrRead"},
    {TMyToolType::mtCtrReadChanges, "menuCtrReadChanges"},
    {TMyToolType::mtCtrWrite, "menuCtrWrite"},
    {TMyToolType::mtCtrWriteChanges, "menuCtrWriteChanges"},
};

// Must equal the number of entries CreateToolMenus puts into m_pListenPorts.
// UpdateCvtSearchListeningMenu deletes everything from this index on, so a fourth fixed item added
// without raising the count would vanish the first time the menu opens.
constexpr int c_nListenPortsFixedItems = 3; // "Check All", "Uncheck All", separator

} // namespace

// Builds the menus once and files the tools' menus in m_aToolMenus, from where RegisterToolMenus
// hands them to the tool bars. Whatever can change later (check marks, enabled states, port lists)
// is left to the aboutToShow handlers, which read the settings and callbacks afresh at each
// opening.
void TMainMenus::CreateToolMenus()
{
    for (const TPageMenuDef& d : c_aPageMenus) {
        QMenu* menu = NewMenu(d.m_sName);
        const TMyToolType type = d.m_nType;
        // The menu itself is the connection's context, so the handler disappears with it. The
        // captured this is a bare pointer, so this object has to live as long as its menus can
        // open.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, type] { UpdatePageMenu(type); });
        m_aToolMenus[type] = menu;
    }

    m_pKeyFormat = NewMenu("menuKeyFormat");
    QObject::connect(m_pKeyFormat, &QMenu::aboutToShow, m_pKeyFormat, [this] { UpdateKeyFormatMenu(); });
    m_aToolMenus[TMyToolType::mtKeyFormat] = m_pKeyFormat;

    m_pSettings = NewMenu("menuSettings");
    m_pSettings->addSeparator();
    m_pSettings->addAction(m_rActions.Action(TMyActionKind::maSaveSettings));
    QObject::connect(m_pSettings, &QMenu::aboutToShow, m_pSettings, [this] { UpdateSettingsMenu(); });
    m_aToolMenus[TMyToolType::mtSettings] = m_pSettings;
    // Copies the pointer as it stands now: m_pDebugLog is not assigned in this method, so it has
    // to be set beforehand, and a later assignment would not reach the map.
    m_aToolMenus[TMyToolType::mtDebugLog] = m_pDebugLog;

    QMenu* tasks = NewMenu("menuTasks");
    tasks->addAction(m_rActions.Action(TMyActionKind::maAddTask));
    m_aToolMenus[TMyToolType::mtTasks] = tasks;

    // Photo verification: its automatic showing and hiding, and its settings page.
    QMenu* photoVerif = NewMenu("menuPhotoVerif");
    // The handler flips the stored setting and ignores the action's own check mark. The two agree
    // because the mark is reloaded from the setting whenever the menu opens.
    QAction* pvAutoShow = photoVerif->addAction(QObject::tr("Auto show"),
                                                [] { g_pAppSettings->SetPvAutoShow(!g_pAppSettings->m_fPVAutoShow); });
    pvAutoShow->setObjectName(QStringLiteral("miPVAutoShow"));
    QAction* pvAutoHide = photoVerif->addAction(QObject::tr("Auto hide"),
                                                [] { g_pAppSettings->SetPvAutoHide(!g_pAppSettings->m_fPvAutoHide); });
    pvAutoHide->setObjectName(QStringLiteral("miPVAutoHide"));
    for (QAction* a : {pvAutoShow, pvAutoHide})
        a->setCheckable(true);
    QAction* pvSettings = photoVerif->addAction(QObject::tr("Settings..."), [this] { OpenSettings(11); });
    pvSettings->setObjectName(QStringLiteral("miPVSettings"));
    // setChecked emits toggled but not triggered, so bringing the marks up to date here does not
    // run the handlers above and flip the settings back.
    QObject::connect(photoVerif, &QMenu::aboutToShow, photoVerif, [this, pvAutoShow, pvAutoHide, pvSettings] {
        pvAutoShow->setChecked(g_pAppSettings->m_fPVAutoShow);
        pvAutoHide->setChecked(g_pAppSettings->m_fPvAutoHide);
        // Tested at each opening rather than at creation, so OnExecSettingsDlg may be assigned
        // after the menus are built.
        pvSettings->setEnabled(bool(OnExecSettingsDlg));
    });
    m_aToolMenus[TMyToolType::mtPhotoVerif] = photoVerif;

    QMenu* extTools = NewMenu("menuExtTools");
    // Relies on the eight external tool kinds being consecutive in TMyActionKind: i = 0 gives
    // maExtTool1 itself and i = 7 the seventh value after it. Inserting another kind between them
    // would put a wrong action into this menu.
    for (int i = 0; i < 8; ++i)
        extTools->addAction(m_rActions.Action(static_cast<TMyActionKind>(int(TMyActionKind::maExtTool1) + i)));
    m_aToolMenus[TMyToolType::mtExtTools] = extTools;

    // Converter search: device types, listening ports and the converter commands.
    m_pCvtSearch = NewMenu("menuCvtSearch");
    // Its caption shows where it is added as a submenu (the device tree's popup menu).
    m_pCvtSearch->setTitle(QObject::tr("Search for converters"));
    QMenu* types = m_pCvtSearch->addMenu(QObject::tr("Device types"));
    auto* typeGroup = new QActionGroup(types);
    const struct
    {
        const char* m_sCaption;
        TCvtTypes m_nTypes;
    } typeItems[] = {{"USB", {TCvtType::cvtUSB}}, {"IP", {TCvtType::cvtIP}}, {"All", {TCvtType::cvtUSB, TCvtType::cvtIP}}};
    for (const auto& t : typeItems) {
        const TCvtTypes value = t.m_nTypes;
        QAction* a = types->addAction(QObject::tr(t.m_sCaption), [value] { g_pAppSettings->SetCvtSearchTypes(value); });
        a->setCheckable(true);
        // The item carries its whole set as a bit mask, which the opening handler compares for
        // equality. With only cvtUSB stored, "USB" is ticked and "All" is not, since "All" needs
        // both bits. The mask passes through an int, so its bits have to fit there.
        a->setData(int(value.ToBits()));
        typeGroup->addAction(a);
    }
    QObject::connect(types, &QMenu::aboutToShow, types, [types] {
        for (QAction* a : types->actions())
            a->setChecked(uint64_t(a->data().toInt()) == g_pAppSettings->m_nCvtSearchTypes.ToBits());
    });
    m_pListenPorts = m_pCvtSearch->addMenu(QObject::tr("Listening ports"));
    m_pListenPorts->setObjectName(QStringLiteral("miListenPorts"));
    m_pListenPorts->addAction(QObject::tr("Check All"), [] { g_pAppSettings->SetAllListenPortCheck(true); });
    m_pListenPorts->addAction(QObject::tr("Uncheck All"), [] { g_pAppSettings->SetAllListenPortCheck(false); });
    m_pListenPorts->addSeparator();
    m_pCvtSearch->addSeparator();
    // Placeholders of the window's own actions (it puts them in their places).
    for (const char* caption : {"Rescan converters", "Add a converter..."})
        m_pCvtSearch->addAction(QObject::tr(caption))->setEnabled(false);
    m_pCvtSearch->addAction(QObject::tr("Settings..."), [this] { OpenSettings(6); })
        ->setObjectName(QStringLiteral("miCvtSearchSettings"));
    // Counts from the end, where the last three entries are rescan, add and settings. With the six
    // entries added above, separator included, these are indexes 3 and 4. An entry appended after
    // "Settings..." before this point would shift the names onto the wrong items. The names matter
    // because TMainToolsActions::ReplaceItem finds placeholders by object name.
    m_pCvtSearch->actions().at(m_pCvtSearch->actions().size() - 3)->setObjectName(QStringLiteral("miCvtSearchRescan"));
    m_pCvtSearch->actions().at(m_pCvtSearch->actions().size() - 2)->setObjectName(QStringLiteral("miCvtSearchAdd"));
    QObject::connect(m_pCvtSearch, &QMenu::aboutToShow, m_pCvtSearch, [this] { UpdateCvtSearchListeningMenu(); });
    m_aToolMenus[TMyToolType::mtCvtSearch] = m_pCvtSearch;

    // Controller search: device types and scanning method of the selected converters (the connection
    // page's scan actions, put in when it pops up) and the settings.
    m_pCtrSearch = NewMenu("menuCtrSearch");
    m_pCtrSearch->setTitle(QObject::tr("Search for controllers"));
    // Both submenus stay empty here; UpdateCtrSearchMenu refills them at every opening.
    m_pCtrSearchTypes = m_pCtrSearch->addMenu(QObject::tr("Device types"));
    m_pCtrSearchTypes->setObjectName(QStringLiteral("miCtrSearchTypes"));
    m_pCtrSearchMethods = m_pCtrSearch->addMenu(QObject::tr("Scanning method"));
    m_pCtrSearchMethods->setObjectName(QStringLiteral("miCtrSearchMethods"));
    m_pCtrSearch->addSeparator();
    m_pCtrSearch->addAction(QObject::tr("Settings..."), [this] { OpenSettings(8); })
        ->setObjectName(QStringLiteral("miCtrSearchSettings"));
    QObject::connect(m_pCtrSearch, &QMenu::aboutToShow, m_pCtrSearch, [this] { UpdateCtrSearchMenu(); });
    m_aToolMenus[TMyToolType::mtCtrSearch] = m_pCtrSearch;

    // The status bar's menu.
    m_pStatusBar = NewMenu("menuStatusBar");
    // Has no handler and stays disabled: it only holds a place and a name by which ReplaceItem can
    // find it and put a working action there.
    QAction* pBreakAll = m_pStatusBar->addAction(QObject::tr("Abort all current commands"));
    pBreakAll->setObjectName(QStringLiteral("miBreakAllCmd"));
    pBreakAll->setEnabled(false);
    m_pStatusBar->addAction(QObject::tr("Hide"), [] {
        g_pAppSettings->SetShowBarFlag(TShowBarFlag::sbfStatusBar, false);
    })->setObjectName(QStringLiteral("miStatusBarHide"));
    m_pStatusBar->addSeparator();
    m_pStatusBar->addAction(QObject::tr("Show program messages"), [] { g_pAppSettings->SetAmPanelCollapsed(false); })
        ->setObjectName(QStringLiteral("miAmPanelShow"));
    m_pStatusBar->addAction(QObject::tr("Hide program messages"), [] { g_pAppSettings->SetAmPanelCollapsed(true); })
        ->setObjectName(QStringLiteral("miAmPanelHide"));
    QObject::connect(m_pStatusBar, &QMenu::aboutToShow, m_pStatusBar, [this] { UpdateStatusBarMenu(); });
}

// Has to run after CreateToolMenus, since it passes on only what m_aToolMenus holds by then.
// AQuickSearch may be null, in which case just the tool bars are served. Call it once per
// quick-search menu: a second call would connect the toggles again, and two flips per click cancel
// out.
void TMainMenus::RegisterToolMenus(TMainToolBars& AToolBars, TQuickSearchMenu* AQuickSearch)
{
    for (const auto& [type, menu] : m_aToolMenus)
        AToolBars.SetMyToolMenu(type, menu);
    if (!AQuickSearch)
        return;
    QAction* caseItem = AQuickSearch->CaseSensitiveItem();
    QAction* regExItem = AQuickSearch->RegExItem();
    caseItem->setCheckable(true);
    regExItem->setCheckable(true);
    QObject::connect(AQuickSearch, &QMenu::aboutToShow, AQuickSearch, [caseItem, regExItem] {
        caseItem->setChecked(g_pAppSettings->m_fQSCaseSensitive);
        regExItem->setChecked(g_pAppSettings->m_fQSRegEx);
    });
    QObject::connect(caseItem, &QAction::triggered, AQuickSearch,
                     [] { g_pAppSettings->SetQuickSearchCaseSensitive(!g_pAppSettings->m_fQSCaseSensitive); });
    QObject::connect(regExItem, &QAction::triggered, AQuickSearch,
                     [] { g_pAppSettings->SetQuickSearchRegEx(!g_pAppSettings->m_fQSRegEx); });
}

// Lets the current tab fill the menu just before it shows. Without a tab, or when the tab returns
// false, the menu ends up empty, so no items of a previously shown page linger.
void TMainMenus::UpdatePageMenu(TMyToolType AType)
{
    QMenu* menu = ToolMenu(AType);
    if (!menu)
        return;
    // Only the two write menus are emptied before the page sees them. For the other types the page
    // receives the menu with the items of its last opening still inside.
    if (AType == TMyToolType::mtCtrWrite || AType == TMyToolType::mtCtrWriteChanges)
        menu->clear();
    TDocTabData* tab = OnCurrentTab ? OnCurrentTab() : nullptr;
    if (!tab || !tab->UpdateMyToolMenu(AType, menu))
        menu->clear();
}

// Shows exactly one of the two message-panel items. If OnAmPanelCollapsed is not set, the panel
// counts as expanded and "Hide program messages" is the visible one.
void TMainMenus::UpdateStatusBarMenu()
{
    const bool collapsed = OnAmPanelCollapsed && OnAmPanelCollapsed();
    for (QAction* a : m_pStatusBar->actions()) {
        if (a->objectName() == QStringLiteral("miAmPanelShow"))
            a->setVisible(collapsed);
        else if (a->objectName() == QStringLiteral("miAmPanelHide"))
            a->setVisible(!collapsed);
    }
}

void TMainMenus::UpdateCtrSearchMenu()
{
    // findChild works because addAction with a text makes the menu the parent of the new action.
    // Renaming the object in CreateToolMenus would silently leave this item's state untouched.
    if (QAction* settings = m_pCtrSearch->findChild<QAction*>(QStringLiteral("miCtrSearchSettings")))
        settings->setEnabled(bool(OnExecSettingsDlg));
    // QMenu::clear deletes only actions the menu owns and no other widget shows; actions owned
    // elsewhere are merely taken out, so they can be put in again at the next opening.
    m_pCtrSearchTypes->clear();
    m_pCtrSearchMethods->clear();
    if (OnFillCtrSearchMenu)
        OnFillCtrSearchMenu(m_pCtrSearchTypes, m_pCtrSearchMethods);
    // A submenu that received nothing, for instance because OnFillCtrSearchMenu is unset, is
    // greyed out instead of opening empty.
    m_pCtrSearchTypes->setEnabled(!m_pCtrSearchTypes->isEmpty());
    m_pCtrSearchMethods->setEnabled(!m_pCtrSearchMethods->isEmpty());
}

// Reduces a set of scan devices to the one menu item that describes it. Both flags must be tested
// first, or a set with csdNetController and csdELock would come out as NetControllers rather than
// All. Other flags are ignored, so a set with neither gives None.
TMainMenus::TCtrSearchTypeItem TMainMenus::CheckedCtrSearchType(TCvtScanDevices ATypes)
{
    const bool fNet = ATypes.Contains(TCvtScanDevice::csdNetController);
    const bool fELocks = ATypes.Contains(TCvtScanDevice::csdELock);
    if (fNet && fELocks)
        return TCtrSearchTypeItem::All;
    if (fNet)
        return TCtrSearchTypeItem::NetControllers;
    return fELocks ? TCtrSearchTypeItem::ELocks : TCtrSearchTypeItem::None;
}

// Rebuilds the port items from the settings at each opening, keeping the fixed entries at the top.
void TMainMenus::UpdateCvtSearchListeningMenu()
{
    if (QAction* settings = m_pCvtSearch->findChild<QAction*>(QStringLiteral("miCvtSearchSettings")))
        settings->setEnabled(bool(OnExecSettingsDlg));
    // Works on its own copy of the list, because deleting an action also removes it from the menu.
    // With five entries, indexes 3 and 4 are deleted and the three fixed ones remain.
    const QList<QAction*> items = m_pListenPorts->actions();
    for (qsizetype i = c_nListenPortsFixedItems; i < items.size(); ++i)
        delete items[i];
    const std::vector<TListenItem>& ports = g_pAppSettings->m_aListenItems;
    for (size_t i = 0; i < ports.size(); ++i) {
        QAction* item = m_pListenPorts->addAction(QString::number(ports[i].m_nTcpPort));
        item->setData(int(i) + 1);
        item->setCheckable(true);
        item->setChecked(ports[i].m_fActive);
        // Captures the index, not a reference to the entry, since the vector may be reallocated or
        // shortened before the click. The list is fetched again and the index checked, so a click
        // on a port that no longer exists does nothing.
        QObject::connect(item, &QAction::triggered, m_pListenPorts, [i] {
            std::vector<TListenItem>& list = g_pAppSettings->m_aListenItems;
            if (i < list.size()) {
                list[i].m_fActive = !list[i].m_fActive;
                // The flag is written straight into the list without a setter, so the change has
                // to be announced separately.
                g_pAppSettings->SetCvtSearchChanged();
            }
        });
    }
}
