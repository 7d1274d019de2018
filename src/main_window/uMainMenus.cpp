/*
 * Builds the window's drop-down menus and brings their items up to date from the settings, the
 * application and the document when they are about to show. Items that switch an option write it
 * through g_pAppSettings, and the ticks are computed from there at the next popup, so the menus
 * keep almost no state of their own. Column edits end in SetColumnsChanged, which follows a change
 * to the stored table settings. The settings dialog is reached through a callback, and its items
 * stay disabled while that is unset.
 */
#include "main_window/uMainMenus.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "app/uLocaleIds.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uDebugLog.h"
#include "foundation/uKeyFormat.h"
#include "storage/uDbDoc.h"
#include "ui_kit/ColumnsDlg.h"
#include "ui_kit/uNextAnswer.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

namespace {

constexpr uint32_t c_nInternalLanguage = 0xFFFFFFFFu; // the built-in English texts
// The low ten bits of a locale id name its primary language, the rest the regional variant: 0x0409
// and 0x0809 both give 0x09, English.
constexpr uint32_t c_nPrimaryLangMask = 0x3FF;

// The order must follow TLogLevel, whose value is the index here plus 1.
const char* const c_aLogLevelNames[] = {"Assert", "Error", "Warning", "Info", "Debug", "Verbose"};

struct TMainMenusComponent
{
    TLogComponent m_nComp;
    const char* m_sCaption;
};
// This table feeds both the component items and "Check All", so a component left out of it can be
// ticked by neither.
const TMainMenusComponent c_aLogComponents[] = {
    {TLogComponent::lcDevSearch, "Device search"},
    {TLogComponent::lcCvt, "Working with the converter"},
    {TLogComponent::lcCtrSearch, "Search for controllers"},
    {TLogComponent::lcCtr, "Working with the controller"},
    {TLogComponent::lcDeskRd, "Working with a desktop reader"},
};

// The settings pages in order (page n is entry n - 1); the pages under another are indented.
const char* const c_aSettingsPages[] = {
    "General",       "Data",         "Interface",  "Fonts",         "Converter",   "Converter search",
    "Controller",    "Controller search", "Events", "Event log",     "Photo verification", "Notifications",
    "Hot keys",      "History",      "Confirmations", "Advanced",
};

// Page numbers start at 1: 6 is "Converter search", and 8 to 11 run from "Controller search" to
// "Photo verification". Inserting a page into c_aSettingsPages shifts these numbers.
bool IsIndentedSettingsPage(int APage)
{
    return APage == 6 || APage == 8 || APage == 9 || APage == 10 || APage == 11;
}

} // namespace

TMainMenus::TMainMenus(QWidget* AOwner, TMainActions& AActions) : m_pOwner(AOwner), m_rActions(AActions)
{
    // A default that the window or a test can replace later; UpdateLanguageMenu calls it at each
    // popup.
    OnSystemLCID = [] { return GetSystemDefaultLCID(); };
    CreateDebugLogMenu();
    CreateLanguageMenu();
    CreateColumnsMenu();
    CreateToolMenus();
}

TMainMenus::~TMainMenus() = default;

QMenu* TMainMenus::NewMenu(const char* AName)
{
    // The owner widget deletes the menu as its child, which is why the destructor frees nothing.
    // Handlers on these menus capture this object, so it has to live as long as they can be
    // triggered.
    auto* menu = new QMenu(m_pOwner);
    menu->setObjectName(QString::fromLatin1(AName));
    return menu;
}

QMenu* TMainMenus::ToolMenu(TMyToolType AType) const
{
    const auto it = m_aToolMenus.find(AType);
    return it == m_aToolMenus.end() ? nullptr : it->second;
}

// ---- Debug log ----

namespace {

void TellDebugLogMissing()
{
    AppMsgBox(QObject::tr("The debug log \"%1\" has not been written yet: switch the debug log on first.")
                  .arg(g_pApp->GetFullDebugLogPath(false)),
              TMsgBoxIcon::Information, TMsgBoxButtons::Ok);
}

} // namespace

void TMainMenus::CreateDebugLogMenu()
{
    m_pDebugLog = NewMenu("menuDebugLog");
    QMenu* menu = m_pDebugLog;
    // UpdateDebugLogMenu finds the items by these object names, so a name changed here must be
    // changed there too.
    const auto item = [menu](const char* AName, const QString& ACaption, auto AHandler) {
        QAction* action = menu->addAction(ACaption, AHandler);
        action->setObjectName(QString::fromLatin1(AName));
        return action;
    };
    // Neither may fail unseen: a log that was never written, or a desktop that cannot show it.
    item("miDLogOpen", QObject::tr("Open log file"), [] {
        if (!g_pApp->DoOpenDLogFile())
            TellDebugLogMissing();
    });
    item("miDLogExplore", QObject::tr("Show in the file manager"), [] {
        // The missing file is ruled out first, so that a false result from DoExploreDLogFile can
        // be reported as a failure of the file manager.
        if (!QFileInfo::exists(g_pApp->GetFullDebugLogPath(false)))
            TellDebugLogMissing();
        else if (!g_pApp->DoExploreDLogFile())
            AppMsgBox(QObject::tr("The file manager could not show \"%1\".").arg(g_pApp->GetFullDebugLogPath(false)),
                      TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    });
    item("miDLogCopyPath", QObject::tr("Copy Full Path"),
         [] { QGuiApplication::clipboard()->setText(g_pApp->GetFullDebugLogPath(false)); });
    item("miDLogClear", QObject::tr("Clear log file"), [] { DebugLog().ClearLog(); });
    item("miDLogDelete", QObject::tr("Delete log file"), [] { g_pApp->DeleteDLogFile(); });
    menu->addSeparator();
    // The handler flips the stored flag and ignores the action's own tick, which
    // UpdateDebugLogMenu sets from the setting before the menu shows.
    QAction* clear = item("miDLogClearOnStart", QObject::tr("Clear the log on Brelvane startup"),
                          [] { g_pAppSettings->SetDLogClear(!g_pAppSettings->m_fDLogClear); });
    clear->setCheckable(true);

    QMenu* levels = menu->addMenu(QObject::tr("Log level"));
    levels->setObjectName(QStringLiteral("miDLogLevel"));
    // An action group is exclusive by default, so ticking one level clears the others.
    auto* levelGroup = new QActionGroup(levels);
    // The count must equal the length of c_aLogLevelNames. "Warning" at i = 2 stores level 3 and
    // carries 3 as its data, the number UpdateDebugLogMenu compares with the setting.
    for (int i = 0; i < 6; ++i) {
        QAction* level = levels->addAction(QObject::tr(c_aLogLevelNames[i]), [i] {
            g_pAppSettings->SetDLogLevel(static_cast<TLogLevel>(i + 1));
        });
        level->setCheckable(true);
        level->setData(i + 1);
        levelGroup->addAction(level);
    }

    QMenu* comps = menu->addMenu(QObject::tr("Components"));
    comps->setObjectName(QStringLiteral("miDLogComponents"));
    for (const TMainMenusComponent& c : c_aLogComponents) {
        const TLogComponent comp = c.m_nComp;
        QAction* a = comps->addAction(QObject::tr(c.m_sCaption), [comp] {
            g_pAppSettings->SetDLogComponent(comp, !g_pAppSettings->m_nDLogComponents.Contains(comp));
        });
        a->setCheckable(true);
        a->setData(int(comp));
    }
    comps->addSeparator();
    comps->addAction(QObject::tr("Check All"), [] {
        // The full set is built first and stored with one call rather than one call per component.
        TLogComponents all;
        for (const TMainMenusComponent& c : c_aLogComponents)
            all.Include(c.m_nComp);
        g_pAppSettings->SetDLogComponents(all);
    })->setObjectName(QStringLiteral("miDLogCheckAll"));
    comps->addAction(QObject::tr("Uncheck All"), [] { g_pAppSettings->SetDLogComponents({}); })
        ->setObjectName(QStringLiteral("miDLogUncheckAll"));
    menu->addSeparator();
    // Page 16 is "Advanced", the last settings page. The item starts disabled because the callback
    // that runs the dialog is not set during construction; the popup handler enables it.
    QAction* settings = item("miDLogSettings", QObject::tr("Settings..."), [this] { OpenSettings(16, 9); });
    settings->setEnabled(false);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this] { UpdateDebugLogMenu(); });
}

void TMainMenus::UpdateDebugLogMenu()
{
    const bool exists = QFileInfo::exists(g_pApp->GetFullDebugLogPath(false));
    // These four need an existing file. Copying the path, the level and the components stay
    // available without one, so logging can be set up before the first write.
    for (const char* name : {"miDLogOpen", "miDLogExplore", "miDLogClear", "miDLogDelete"})
        if (QAction* a = m_pDebugLog->findChild<QAction*>(QString::fromLatin1(name)))
            a->setEnabled(exists);
    const TAppSettings& s = *g_pAppSettings;
    for (QAction* a : m_pDebugLog->actions()) {
        if (a->objectName() == QStringLiteral("miDLogClearOnStart"))
            a->setChecked(s.m_fDLogClear);
        else if (a->objectName() == QStringLiteral("miDLogSettings"))
            a->setEnabled(bool(OnExecSettingsDlg));
        else if (QMenu* sub = a->menu()) {
            for (QAction* x : sub->actions()) {
                // Passes over the separator, "Check All" and "Uncheck All", which stand for no
                // single component.
                if (!x->isCheckable())
                    continue;
                // The submenu's name decides how an item's number is read: as a log level or as a
                // component.
                if (sub->objectName() == QStringLiteral("miDLogLevel"))
                    x->setChecked(x->data().toInt() == int(s.m_nDLogLevel));
                else
                    x->setChecked(s.m_nDLogComponents.Contains(static_cast<TLogComponent>(x->data().toInt())));
            }
        }
    }
}

// ---- Language ----

void TMainMenus::CreateLanguageMenu()
{
    m_pLanguage = NewMenu("miLanguage");
    m_pLanguage->setTitle(QObject::tr("&Language"));
    // The two fixed items and the separator must stay at positions 0 to 2, where
    // UpdateLanguageMenu expects them; the languages follow from position 3.
    m_pLanguage->addAction(QObject::tr("<Auto>"));
    m_pLanguage->addAction(QObject::tr("Internal [English]"));
    m_pLanguage->addSeparator();
    QObject::connect(m_pLanguage, &QMenu::aboutToShow, m_pLanguage, [this] { UpdateLanguageMenu(); });
}

QString TMainMenus::AutoLanguageCaption(uint32_t ALCID)
{
    return AutoLanguageCaption(ALCID, g_pApp->m_aLanguages);
}

QString TMainMenus::AutoLanguageCaption(uint32_t ALCID, const std::vector<TLangInfo>& ALanguages)
{
    QString name;
    const std::vector<TLangInfo>& langs = ALanguages;
    // An exact locale wins, then the first language with the same primary id, then the built-in
    // English. If only 0x0809 is listed, a 0x0409 system fails here but matches in the second
    // pass. An entry with an empty display name counts as not found.
    for (const TLangInfo& l : langs)
        if (l.m_nLocale == ALCID) {
            name = l.m_sDisplay;
            break;
        }
    if (name.isEmpty())
        for (const TLangInfo& l : langs)
            if ((l.m_nLocale & c_nPrimaryLangMask) == (ALCID & c_nPrimaryLangMask)) {
                name = l.m_sDisplay;
                break;
            }
    if (name.isEmpty())
        name = QObject::tr("Internal English");
    return QObject::tr("<Auto>") + QStringLiteral(" [") + name + QLatin1Char(']');
}

void TMainMenus::UpdateLanguageMenu()
{
    const QList<QAction*> items = m_pLanguage->actions();
    // Runs once, at the first popup, when the application's language list is read; later popups
    // only renew the ticks and the first caption.
    if (!m_fLangMenuInit && items.size() >= 3) {
        // Deleting an action also takes it out of the menu. The list is a copy, so its indexes
        // stay valid meanwhile.
        for (qsizetype i = 3; i < items.size(); ++i)
            delete items[i];
        auto* group = new QActionGroup(m_pLanguage);
        const auto radio = [this, group](QAction* AItem, uint32_t ATag) {
            AItem->setCheckable(true);
            AItem->setData(ATag);
            group->addAction(AItem);
            QObject::connect(AItem, &QAction::triggered, m_pLanguage, [ATag] {
                // ApplyLanguage takes no argument, so the choice has to be stored before it runs.
                g_pAppSettings->SetLanguage(ATag);
                g_pApp->ApplyLanguage();
            });
        };
        // Tag 0 stands for the automatic choice; the other items carry c_nInternalLanguage or a
        // locale id, and the tick goes to the tag equal to the stored language.
        radio(items[0], 0);
        items[1]->setText(QObject::tr("Internal English"));
        radio(items[1], c_nInternalLanguage);
        for (const TLangInfo& l : g_pApp->m_aLanguages)
            radio(m_pLanguage->addAction(l.m_sDisplay), l.m_nLocale);
        m_fLangMenuInit = true;
    }
    const uint32_t current = g_pAppSettings->m_nLanguage;
    for (QAction* a : m_pLanguage->actions())
        if (a->isCheckable())
            a->setChecked(a->data().toUInt() == current);
    if (!m_pLanguage->actions().isEmpty())
        m_pLanguage->actions().first()->setText(AutoLanguageCaption(OnSystemLCID ? OnSystemLCID() : 0));
}

// ---- Columns ----

void TMainMenus::CreateColumnsMenu()
{
    m_pColumns = NewMenu("menuColumns");
    // Marks the end of the column items: PrepareColumnsMenu deletes what stands before it and
    // inserts the new items in front of it, so no other separator may precede it.
    m_pColumns->addSeparator();
    m_pNoSortHeader = m_pColumns->addAction(QObject::tr("Don't sort by click by column"),
                                            [] { g_pAppSettings->SetNoSortHeader(!g_pAppSettings->m_fNoSortHeader); });
    m_pNoSortHeader->setObjectName(QStringLiteral("miNoSortHeader"));
    m_pNoSortHeader->setCheckable(true);
    // The table is read at the click, so the dialog opens for the one the menu was last prepared
    // for. Null is enough for the columns, as preparing the menu has already saved them.
    m_pColumns->addAction(QObject::tr("&Customize..."), [this] { ShowColumnsDlg(m_nCurrTableKind, nullptr); })
        ->setObjectName(QStringLiteral("miColumnsCustomize"));
}

void TMainMenus::SaveColumns(TMyTableId ATableId, const TListColumns* AColumns)
{
    if (!AColumns)
        return;
    bool changed = false;
    // The settings are marked modified only if saving altered something, so merely opening the
    // menu does not make them dirty.
    SaveListColumns(*AColumns, g_pAppSettings->m_aTables[ATableId], &changed);
    if (changed)
        g_pAppSettings->SetModifiedFlag(true);
}

void TMainMenus::PrepareColumnsMenu(TMyTableId ATableId, const TListColumns* AColumns, bool AAllowSortByColumn)
{
    m_nCurrTableKind = ATableId;
    // Must come before the items are built, because their ticks are read from the stored states.
    SaveColumns(ATableId, AColumns);
    // Everything before the first separator is the previous table's.
    while (!m_pColumns->actions().isEmpty() && !m_pColumns->actions().first()->isSeparator())
        delete m_pColumns->actions().first();
    QAction* separator = m_pColumns->actions().first();
    const std::vector<TLvColState>& states = g_pAppSettings->m_aTables[ATableId].m_aColumns;
    for (size_t i = 0; i < states.size(); ++i) {
        const TLvColState& state = states[i];
        if (!state.GetAvailable())
            continue;
        // A two-line heading becomes one line, "Card\nnumber" giving "Card (number)"; further
        // lines are ignored, and a null caption gives an empty text.
        const QStringList lines = QString::fromUtf8(state.m_pCaption ? state.m_pCaption : "").split(QLatin1Char('\n'));
        QString caption = lines.value(0);
        if (lines.size() > 1 && !lines[1].isEmpty())
            caption += QStringLiteral(" (") + lines[1] + QLatin1Char(')');
        auto* item = new QAction(caption, m_pColumns);
        item->setData(int(i) + 1);
        item->setCheckable(true);
        item->setChecked(state.GetVisible());
        QObject::connect(item, &QAction::triggered, m_pColumns, [ATableId, i] {
            std::vector<TLvColState>& cols = g_pAppSettings->m_aTables[ATableId].m_aColumns;
            // The list is fetched again and the index checked at the click, since the stored
            // columns may have been replaced after the menu was filled.
            if (i < cols.size()) {
                cols[i].SetVisible(!cols[i].GetVisible());
                g_pAppSettings->SetColumnsChanged(ATableId);
            }
        });
        m_pColumns->insertAction(separator, item);
    }
    m_pNoSortHeader->setVisible(AAllowSortByColumn);
    m_pNoSortHeader->setChecked(g_pAppSettings->m_fNoSortHeader);
}

void TMainMenus::ShowColumnsMenu(TMyTableId ATableId, const QPoint& AGlobalPos, const TListColumns* AColumns,
                                 bool AAllowSortByColumn)
{
    PrepareColumnsMenu(ATableId, AColumns, AAllowSortByColumn);
    m_pColumns->popup(AGlobalPos);
}

void TMainMenus::ApplyColumns(TMyTableId ATableId, const TMyTableSettings& AEdited)
{
    TMyTableSettings& stored = g_pAppSettings->m_aTables[ATableId];
    // Equal settings return early, so applying an unchanged dialog sends no change notice.
    if (SameTableSettings(stored, AEdited))
        return;
    stored = AEdited;
    g_pAppSettings->SetColumnsChanged(ATableId);
}

void TMainMenus::ShowColumnsDlg(TMyTableId ATableId, const TListColumns* AColumns)
{
    m_nCurrTableKind = ATableId;
    // Saved first so that the dialog starts from the columns as they are on screen, not from an
    // older stored state.
    SaveColumns(ATableId, AColumns);
    TfmColumnsDlg dialog(m_pOwner);
    TMyTableSettings defaults;
    GetDefaultTableSettings(ATableId, defaults);
    dialog.SetDefault(defaults);
    dialog.SetColumns(g_pAppSettings->m_aTables[ATableId].m_aColumns);
    // Edits come back through this handler alone; nothing is stored here after the dialog returns.
    // ApplyColumns is static, so the table id is all that it captures.
    dialog.OnApply = [ATableId](TfmColumnsDlg* ASender) { ApplyColumns(ATableId, ASender->Settings()); };
    ExecModalForm(dialog);
}

// ---- Settings ----

bool TMainMenus::ShowSettingsDlg(int APage, int AProperty)
{
    // Without a dialog the shortcuts are left alone and the result is false.
    if (!OnExecSettingsDlg)
        return false;
    if (OnShortcutsActive)
        OnShortcutsActive(false);
    bool result = false;
    try {
        result = OnExecSettingsDlg(APage, AProperty);
    } catch (...) {
        // The shortcuts go back on before the exception travels further; otherwise a failed dialog
        // would leave them off.
        if (OnShortcutsActive)
            OnShortcutsActive(true);
        throw;
    }
    if (OnShortcutsActive)
        OnShortcutsActive(true);
    return result;
}

bool TMainMenus::OpenSettings(int APage, int AProperty)
{
    // Menu handlers end up here, and Qt does not support exceptions leaving a slot. False can
    // therefore mean an error already shown, a missing dialog or the dialog's own answer.
    try {
        return ShowSettingsDlg(APage, AProperty);
    } catch (...) {
        ShowAppException(std::current_exception());
        return false;
    }
}

void TMainMenus::UpdateSettingsMenu()
{
    const QList<QAction*> items = m_pSettings->actions();
    // A leading separator means that the pages have not been added yet. They go in front of it one
    // by one, which keeps their order and makes this test fail on later popups.
    if (!items.isEmpty() && items.first()->isSeparator()) {
        for (int page = 1; page <= SettingsPageCount; ++page) {
            const QString indent = IsIndentedSettingsPage(page) ? QStringLiteral("    ") : QString();
            auto* item = new QAction(indent + QObject::tr(c_aSettingsPages[page - 1]) + QStringLiteral("..."),
                                     m_pSettings);
            item->setData(page);
            QObject::connect(item, &QAction::triggered, m_pSettings, [this, page] { OpenSettings(page); });
            m_pSettings->insertAction(items.first(), item);
        }
    }
    for (QAction* a : m_pSettings->actions())
        if (!a->isSeparator() && a->data().toInt() > 0)
            a->setEnabled(bool(OnExecSettingsDlg));
}

// ---- Key format ----

TKeyFormat* TMainMenus::KeyViewFormat() const
{
    // The controller tab's format comes first. An unset callback or a null answer falls back to
    // the document's format, and without a document the result is null.
    if (OnCtrKeyViewFmt)
        if (TKeyFormat* fmt = OnCtrKeyViewFmt())
            return fmt;
    return g_pDbDoc ? g_pDbDoc->m_pKeyViewFmt : nullptr;
}

void TMainMenus::UpdateKeyFormatMenu()
{
    // Rebuilt at each popup because the items hold pointers to the current document's formats;
    // with no document the menu stays empty.
    m_pKeyFormat->clear();
    if (!g_pDbDoc)
        return;
    const TKeyFormat* current = KeyViewFormat();
    auto* group = new QActionGroup(m_pKeyFormat);
    const TKeyFormatList& formats = g_pDbDoc->m_oKeyFmts;
    for (int i = 0; i < formats.Count(); ++i) {
        TKeyFormat* fmt = formats[i];
        QAction* item = m_pKeyFormat->addAction(GetFormatName(fmt));
        item->setData(i + 1);
        item->setCheckable(true);
        // Compared by address, so the format in force must be an object from this list to get the
        // tick.
        item->setChecked(fmt == current);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, m_pKeyFormat, [this, fmt] {
            // Asked again at the click: a controller tab that has a format gets the new one
            // through its setter, otherwise the document does.
            if (OnCtrKeyViewFmt && OnCtrKeyViewFmt() && OnSetCtrKeyViewFmt)
                OnSetCtrKeyViewFmt(fmt);
            else if (g_pDbDoc)
                g_pDbDoc->SetKeyViewFormat(fmt);
        });
    }
}
