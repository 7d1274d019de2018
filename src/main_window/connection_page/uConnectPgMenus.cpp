// The connection page's context menus: the device tree's and the controller table's (each with its
// sort submenu, one item per column with the column's hint in brackets) and the split-ratio menu;
// the page's actions and the main window's actions carry the other items.

#include "main_window/connection_page/ConnectPg.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "main_window/connection_page/uConnectPgActions.h"
#include "main_window/connection_page/uConnectPgHints.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>

namespace {

using K = TMyActionKind;

// The sort submenu of a table whose sort the document keeps (AGet, ASet, ASetCol: the document's).
template <class TColumnId>
TSortMenu* BuildDocSortMenu(QMenu* AParent, TMyTableId ATable, int32_t (TDbDoc::*AGet)() const,
                                void (TDbDoc::*ASet)(int32_t), void (TDbDoc::*ASetCol)(TColumnId))
{
    // The menu is built once, while the document may come and go. The callbacks therefore keep
    // only the member pointers and look up g_pDbDoc each time they run. Without a document the
    // sort reads as 0 and a click changes nothing. The menu hands back a plain column number,
    // which is cast to the table's own column type.
    return TSortMenu::Build(
        AParent, ATable, 1, [AGet] { return g_pDbDoc ? (g_pDbDoc->*AGet)() : 0; },
        [ASet](int v) {
            if (g_pDbDoc)
                (g_pDbDoc->*ASet)(v);
        },
        [ASetCol](int id) {
            if (g_pDbDoc)
                (g_pDbDoc->*ASetCol)(TColumnId(id));
        });
}

void TickSortMenu(QMenu* AMenu, int ASort)
{
    // A menu for which no TSortMenu is found is left as it is.
    if (const TSortMenu* r = TSortMenu::Of(AMenu))
        r->Tick(ASort);
}

void AddMainActions(const IPageHost& AHost, QMenu* AMenu, const std::vector<K>& AKinds)
{
    // A kind for which the host has no action is skipped, so a menu can be shorter than its list.
    // The items are the main window's own QAction objects, not copies: enabling or ticking one
    // there shows in each menu that holds it.
    for (K k : AKinds)
        if (QAction* a = AHost.MainAction(k))
            AMenu->addAction(a);
}

void AddCheckedItem(QMenu* AMenu, const QString& ACaption, const char* AName, std::function<void()> AClick)
{
    QAction* a = AMenu->addAction(ACaption, std::move(AClick));
    // The name is how the popup handlers find the item again to set its tick, so it must match the
    // string they compare with.
    a->setObjectName(QString::fromLatin1(AName));
    a->setCheckable(true);
}

// A table's filter submenu: its "Enabled" item (named AEnabledName, AToggle on a click), then the
// filter's actions.
void AddFilterMenu(QMenu* AParent, const char* AEnabledName, std::function<void()> AToggle,
                   std::initializer_list<QAction*> AActions)
{
    QMenu* pFilter = AParent->addMenu(QObject::tr("Filter"));
    // The click changes the setting through AToggle. The tick is set from the setting again each
    // time the context menu opens, so it follows changes made elsewhere, such as from the main
    // window's filter action.
    AddCheckedItem(pFilter, QObject::tr("Enabled"), AEnabledName, std::move(AToggle));
    pFilter->addSeparator();
    for (QAction* p : AActions)
        pFilter->addAction(p);
}

} // namespace

void TfmConnectPg::CreateWorkParts()
{
    // The lists must exist before this runs, and the action set must come before the menus, which
    // take their items from it. Running it a second time would build second menus and replace the
    // actions that the first ones show.
    m_oLvEditor = std::make_unique<TMyListViewEditor>();
    m_oActions = std::make_unique<TConnPgActions>(*this);
    TConnPgActions& a = *m_oActions;
    for (TListView* pList : {m_pLvDevices, m_pLvCtrs}) {
        // In a Qt item view the mouse events of the rows go to the viewport and not to the view,
        // so the filter is installed there and separately on the header.
        pList->viewport()->installEventFilter(this);
        pList->header()->installEventFilter(this);
        // Turns off Qt's own context menu handling; the right button then arrives as ordinary
        // mouse events, and the page opens its menus itself through ShowTableContextMenu.
        pList->setContextMenuPolicy(Qt::PreventContextMenu);
    }
    m_pLvCtrs->setAcceptDrops(true);
    // Drops over the rows land on the viewport, so accepting them on the list alone isn't enough.
    m_pLvCtrs->viewport()->setAcceptDrops(true);
    BindColumnHints(*m_pLvDevices, TMyTableId::mtiDevices);
    BindColumnHints(*m_pLvCtrs, TMyTableId::mtiCtrs);

    BindDevCommentHints(*m_pLvDevices, m_oDevVD);
    BindCtrCommentHints(*m_pLvCtrs, m_oCtrVD);

    m_pMenuSplitter = new QMenu(this);
    m_pMenuSplitter->setObjectName(QStringLiteral("menuSplitter"));
    // Gives seven items, from 20/80 to 80/20. The first number is the device panel's share and is
    // what SetSplitRatio gets. It is captured by value, since the loop variable is gone by the
    // time of a click.
    for (int n = 20; n <= 80; n += 10)
        m_pMenuSplitter->addAction(QStringLiteral("%1/%2").arg(n).arg(100 - n), this, [this, n] { SetSplitRatio(n); });

    // The device tree's menu.
    m_pMenuDevices = new QMenu(this);
    m_pMenuDevices->setObjectName(QStringLiteral("menuDevices"));
    QAction* pConnect = m_pMenuDevices->addAction(tr("Connect"));
    // menuDevicesPopup recognises the item by this name when it enables or disables it. The same
    // goes for the other names it looks up, so a renamed item would silently stop being updated.
    pConnect->setObjectName(QStringLiteral("miDevConnect"));
    m_pMenuDevices->setDefaultAction(pConnect);
    m_pMenuDevices->addSeparator();
    m_pMenuDevices->addAction(a.actChangeDevice);
    m_pMenuDevices->addSeparator();
    m_pMenuDevices->addAction(a.actExpandAll);
    m_pMenuDevices->addAction(a.actCollapseAll);
    m_pMenuDevices->addSeparator();
    BuildDocSortMenu(m_pMenuDevices, TMyTableId::mtiDevices, &TDbDoc::GetDevSort, &TDbDoc::SetDevSort,
                     &TDbDoc::SetDevSortCol)
        ->pMenu->setObjectName(QStringLiteral("miDevSort"));
    // The toggle captures nothing and reads the flags at the click, so it flips the setting as it
    // is then and not as it was when the menu was built.
    AddFilterMenu(m_pMenuDevices, "miFilterEnabled",
                  [] {
                      g_pAppSettings->SetDevFilterFlag(
                          TDevFilterFlag::dffEnabled,
                          !g_pAppSettings->m_nDevFilterFlags.Contains(TDevFilterFlag::dffEnabled));
                  },
                  {a.actShowNotPresentCvts, a.actShowNotPresentPorts, a.acShowNotPresentCtrs, a.actShowUnknownCvts,
                   a.actShowPortsAdvanced, a.actShowPortsNormal, a.actShowHiddenCvts, a.actShowHiddenCtrs});
    // The host owns this submenu and may have none; the item is then left out.
    if (QMenu* pCvtSearch = Host().CvtSearchMenu())
        m_pMenuDevices->addMenu(pCvtSearch);
    QMenu* pCvt = m_pMenuDevices->addMenu(tr("C&onverter"));
    AddMainActions(Host(), pCvt, {K::maCvtUpgradeFW, K::maCvtSetFirmware, K::maCvtRebootIP});
    QMenu* pCtrSearch = m_pMenuDevices->addMenu(tr("Search for controllers"));
    pCtrSearch->setObjectName(QStringLiteral("miCtrSearch"));
    QMenu* pTypes = pCtrSearch->addMenu(tr("Device types"));
    for (QAction* p : {a.actCtrSearchNetCtrTypes, a.actCtrSearchELockTypes, a.actCtrSearchAllTypes})
        pTypes->addAction(p);
    QMenu* pMethod = pCtrSearch->addMenu(tr("Scanning method"));
    for (QAction* p : {a.actCtrSearchAuto, a.actCtrSearchScanQuick, a.actCtrSearchScanPoolAddrs})
        pMethod->addAction(p);
    pCtrSearch->addAction(a.actRescanCtrs);
    pCtrSearch->addSeparator();
    QAction* pCtrSearchSettings =
        pCtrSearch->addAction(tr("Settings..."), this, [this] { Host().ShowSettingsDlg(8, 0); });
    pCtrSearchSettings->setObjectName(QStringLiteral("miCtrSearchSettings"));
    // Whether the settings dialog can be shown may change while the program runs, so it is asked
    // each time the submenu opens.
    connect(pCtrSearch, &QMenu::aboutToShow, this,
            [this, pCtrSearchSettings] { pCtrSearchSettings->setEnabled(Host().CanShowSettingsDlg()); });
    QMenu* pCtr = m_pMenuDevices->addMenu(tr("&Controller"));
    // Groups of the controller's commands, a separator after each.
    const std::vector<std::vector<K>> aCtrGroups{{K::maCtrSetFirmware, K::maCtrUpgradeFW},
                                                 {K::maOpenToEnter, K::maOpenToExit},
                                                 {K::maLockDoor, K::maUnlockDoor},
                                                 {K::maCtrEvacuationOn, K::maCtrEvacuationOff},
                                                 {K::maCtrSecurityOn, K::maCtrSecurityOff},
                                                 {K::maCtrAlarmOn, K::maCtrAlarmOff},
                                                 {K::maCtrPowerOn, K::maCtrPowerOff},
                                                 {K::maCtrSyncClock}};
    // The separator after the last group divides the commands from the mode submenu added next.
    for (const std::vector<K>& aGroup : aCtrGroups) {
        AddMainActions(Host(), pCtr, aGroup);
        pCtr->addSeparator();
    }
    AddMainActions(Host(), pCtr->addMenu(tr("Controller mode")),
                   {K::maCtrModeNormal, K::maCtrModeBlock, K::maCtrModeFree, K::maCtrModeWait});
    QMenu* pExtras = m_pMenuDevices->addMenu(tr("Extras"));
    for (QAction* p : {a.actAutoOpenCvtPage, a.actAutoCloseCvtPage, a.actCvtAutoCloseCtrs})
        pExtras->addAction(p);
    m_pMenuDevices->addSeparator();
    AddMainActions(Host(), m_pMenuDevices, {K::maViewRefresh});
    m_pMenuDevices->addSeparator();
    QAction* pDelete = m_pMenuDevices->addAction(tr("&Delete"));
    pDelete->setObjectName(QStringLiteral("miDevDelete"));
    connect(pDelete, &QAction::triggered, this, [this] { DevDeleteItems(false); });
    // Connected only here although the item stands first in the menu; the order of the connections
    // has no bearing on the order of the items.
    connect(pConnect, &QAction::triggered, this, [this] { DevConnectItem(false, true); });
    // aboutToShow is emitted before the menu appears, so the handler's changes are in place when
    // the user sees the items.
    connect(m_pMenuDevices, &QMenu::aboutToShow, this, &TfmConnectPg::menuDevicesPopup);

    // The controller table's menu.
    m_pMenuCtrs = new QMenu(this);
    m_pMenuCtrs->setObjectName(QStringLiteral("menuCtrs"));
    QAction* pCtrConnect = m_pMenuCtrs->addAction(tr("Connect"));
    pCtrConnect->setObjectName(QStringLiteral("miCtrConnect"));
    m_pMenuCtrs->setDefaultAction(pCtrConnect);
    connect(pCtrConnect, &QAction::triggered, this, [this] { CtrConnectItem(false, true); });
    AddMainActions(Host(), m_pMenuCtrs, {K::maCtrSyncClock, K::maCtrSetFirmware, K::maCtrUpgradeFW});
    m_pMenuCtrs->addSeparator();
    m_pMenuCtrs->addAction(a.actCtrOpenToEnter);
    m_pMenuCtrs->addAction(a.actCtrOpenToExit);
    m_pMenuCtrs->addSeparator();
    m_pMenuCtrs->addAction(a.actChangeDevice);
    m_pMenuCtrs->addAction(a.actAddGroup);
    m_pMenuCtrs->addSeparator();
    BuildDocSortMenu(m_pMenuCtrs, TMyTableId::mtiCtrs, &TDbDoc::GetCtrSort, &TDbDoc::SetCtrSort,
                     &TDbDoc::SetCtrSortCol)
        ->pMenu->setObjectName(QStringLiteral("miCtrSort"));
    AddFilterMenu(m_pMenuCtrs, "miCtrFilterEnabled",
                  [] {
                      g_pAppSettings->SetCtrFilterFlag(
                          TCtrFilterFlag::cffEnabled,
                          !g_pAppSettings->m_nCtrFilterFlags.Contains(TCtrFilterFlag::cffEnabled));
                  },
                  {a.actCtrFilterNotPresent, a.actCtrFilterUnknownCvt, a.actCtrFilterHidden, a.actCtrFilterGroups});
    QMenu* pExport = m_pMenuCtrs->addMenu(tr("Export"));
    for (QAction* p : {a.actCtrExportToCsv, a.actCtrExportToExcel, a.actCtrExportToOoCalc})
        pExport->addAction(p);
    // One row for each mode submenu: its caption, the action that toggles the mode, and the two
    // that set it on or off.
    struct TModeMenu
    {
        const char* pCaption;
        K nToggle, nOn, nOff;
    };
    for (const TModeMenu& m : {TModeMenu{"Door lock mode", K::maLockDoorMode, K::maLockDoor, K::maUnlockDoor},
                               TModeMenu{"Emergency evacuation mode", K::maEvacuationMode, K::maCtrEvacuationOn,
                                         K::maCtrEvacuationOff},
                               TModeMenu{"Security mode", K::maCtrSecurityMode, K::maCtrSecurityOn, K::maCtrSecurityOff},
                               TModeMenu{"Alarm mode", K::maCtrAlarmMode, K::maCtrAlarmOn, K::maCtrAlarmOff}}) {
        QMenu* pMode = m_pMenuCtrs->addMenu(tr(m.pCaption));
        // Each submenu shows the toggle, a separator, then the two fixed commands. For the door
        // lock these are maLockDoorMode, then maLockDoor and maUnlockDoor.
        AddMainActions(Host(), pMode, {m.nToggle});
        pMode->addSeparator();
        AddMainActions(Host(), pMode, {m.nOn, m.nOff});
    }
    AddMainActions(Host(), m_pMenuCtrs->addMenu(tr("Power (Electro-control)")), {K::maCtrPowerOn, K::maCtrPowerOff});
    AddMainActions(Host(), m_pMenuCtrs->addMenu(tr("Controller mode")),
                   {K::maCtrModeNormal, K::maCtrModeBlock, K::maCtrModeFree, K::maCtrModeWait});
    m_pMenuCtrs->addSeparator();
    // Refreshes the controller table only, unlike the device menu, which carries the main window's
    // refresh action.
    m_pMenuCtrs->addAction(tr("Refresh"), this, [this] { CtrRefresh(); });
    m_pMenuCtrs->addSeparator();
    QAction* pCtrDelete = m_pMenuCtrs->addAction(tr("&Delete"));
    pCtrDelete->setObjectName(QStringLiteral("miCtrDelete"));
    connect(pCtrDelete, &QAction::triggered, this, [this] { CtrDeleteItems(false); });
    connect(m_pMenuCtrs, &QMenu::aboutToShow, this, &TfmConnectPg::menuCtrsPopup);
}

void TfmConnectPg::menuDevicesPopup()
{
    // The shared actions are updated first, the host's and then the page's. The rest of the
    // handler sets the items that belong to the menu alone. All of it relies on m_oSelInfo being
    // current, which ShowTableContextMenu sees to.
    Host().UpdateMainActions();
    m_oActions->UpdateAll();
    // findChild searches the whole tree below the menu by object name. Without a document the tick
    // goes to sort 0, the same value the sort menu's own getter gives.
    if (auto* pSort = m_pMenuDevices->findChild<QMenu*>(QStringLiteral("miDevSort")))
        TickSortMenu(pSort, g_pDbDoc ? g_pDbDoc->GetDevSort() : 0);
    const bool fAny = m_oSelInfo.m_fAnySelected;
    // The search goes down into the submenus as well, which is how the filter's "Enabled" item is
    // reached from the top menu. Actions with other names pass through untouched.
    for (QAction* a : m_pMenuDevices->findChildren<QAction*>()) {
        const QString s = a->objectName();
        // Connecting asks for the selection's pfConnect flag, while deleting is offered for any
        // selection.
        if (s == QLatin1String("miDevConnect"))
            a->setEnabled(m_oSelInfo.Has(TPropFlag::pfConnect));
        else if (s == QLatin1String("miDevDelete"))
            a->setEnabled(fAny);
        else if (s == QLatin1String("miFilterEnabled"))
            a->setChecked(g_pAppSettings->m_nDevFilterFlags.Contains(TDevFilterFlag::dffEnabled));
    }
    // Device types and scanning method apply to converters, so both submenus are disabled unless a
    // converter is among the selected items. Only the nested menus are touched; the rescan and
    // settings items beside them keep their own state.
    if (auto* p = m_pMenuDevices->findChild<QMenu*>(QStringLiteral("miCtrSearch")))
        for (QMenu* pSub : p->findChildren<QMenu*>())
            pSub->setEnabled(m_oSelInfo.m_nSelItemTypes.Contains(TDvdItemType::DvdItemCvt));
    Host().UpdateCvtSearchMenu();
}

void TfmConnectPg::menuCtrsPopup()
{
    Host().UpdateMainActions();
    m_oActions->UpdateAll();
    if (auto* pSort = m_pMenuCtrs->findChild<QMenu*>(QStringLiteral("miCtrSort")))
        TickSortMenu(pSort, g_pDbDoc ? g_pDbDoc->GetCtrSort() : 0);
    const bool fAny = m_oSelInfo.m_fAnySelected;
    for (QAction* a : m_pMenuCtrs->findChildren<QAction*>()) {
        const QString s = a->objectName();
        // Here any selection enables both items; unlike in the device tree's menu, pfConnect isn't
        // consulted for connecting.
        if (s == QLatin1String("miCtrConnect") || s == QLatin1String("miCtrDelete"))
            a->setEnabled(fAny);
        else if (s == QLatin1String("miCtrFilterEnabled"))
            a->setChecked(g_pAppSettings->m_nCtrFilterFlags.Contains(TCtrFilterFlag::cffEnabled));
    }
}

void TfmConnectPg::ShowTableContextMenu(TListView* AList, const QPoint& AGlobalPos, bool AOnHeader)
{
    const bool fDevs = AList == m_pLvDevices;
    // A click on the header brings the column menu and needs no selection, so it leaves before the
    // selection is recomputed.
    if (AOnHeader) {
        // The host gets a pointer to this local copy, which lives only until the call returns.
        const TListColumns aCols = AList->GetColumns();
        Host().ShowColumnsMenu(fDevs ? TMyTableId::mtiDevices : TMyTableId::mtiCtrs, AGlobalPos, &aCols, true);
        return;
    }
    // The selection may have changed with the very click that opens the menu, and the idle update
    // may not have run yet. Recomputing now gives the aboutToShow handlers fresh information.
    // UpdateSelectDevice goes by m_nCurrTableId and not by AList, so the clicked table must
    // already be the current one.
    UpdateSelectDevice();
    (fDevs ? m_pMenuDevices : m_pMenuCtrs)->popup(AGlobalPos);
}
