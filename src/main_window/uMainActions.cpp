/*
 * Builds one QAction per named action kind and routes triggers and state updates by the kind
 * number kept in the action's data. That number leads to the current tab's page, to the page first
 * with a fallback, or to the handlers installed with SetOwnAction. Constant tables give a kind its
 * object name and its picture, and list the kinds that belong to the page. Icons are loaded on
 * first request into a small and a big image list that share one index. Callbacks and handlers
 * should be in place before the first UpdateAll, which disables window actions that have none.
 */
#include "main_window/uMainActions.h"

#include "main_window/uMainActionTexts.h"
#include "ui_kit/uAppImages.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uImageList.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPixmap>

#include <algorithm>
#include <utility>

// Resources of a static library are registered by hand, outside any namespace.
static void InitActionIconResources()
{
    // The static local runs the registration on the first call and skips it afterwards, so this
    // can be called before each resource access.
    static const bool s_fDone = [] {
        Q_INIT_RESOURCE(uActionIcons);
        return true;
    }();
    (void)s_fDone;
}

namespace {

// A row of the two tables below: the string is an object name in the first and a picture name in
// the second.
struct TMainActionName
{
    TMyActionKind m_nKind;
    const char* m_sName;
};

// Object names do not always follow the enumerator names (maAddTask is "actNewTask", maAppExit is
// "actFileExit"), so look them up here rather than derive them. A kind without a row gets no
// QAction: the constructor skips it and Action returns null for it, so a new kind needs a row.
const TMainActionName c_aMainActionNames[] = {
    {TMyActionKind::maOpenItems, "actOpenItems"},
    {TMyActionKind::maCloseItems, "actCloseItems"},
    {TMyActionKind::maTasks, "actTasks"},
    {TMyActionKind::maFacility, "actFacility"},
    {TMyActionKind::maFileClose, "actFileClose"},
    {TMyActionKind::maFileCloseAll, "actFileCloseAll"},
    {TMyActionKind::maFileSave, "actFileSave"},
    {TMyActionKind::maFileSaveAll, "actFileSaveAll"},
    {TMyActionKind::maFileImport, "actFileImport"},
    {TMyActionKind::maFileExport, "actFileExport"},
    {TMyActionKind::maAppExit, "actFileExit"},
    {TMyActionKind::maAppExitWS, "actFileExitWS"},
    {TMyActionKind::maEditCut, "actEditCut"},
    {TMyActionKind::maEditCopy, "actEditCopy"},
    {TMyActionKind::maEditPaste, "actEditPaste"},
    {TMyActionKind::maEditAdd, "actEditAdd"},
    {TMyActionKind::maEditChange, "actEditChange"},
    {TMyActionKind::maEditDelete, "actEditDelete"},
    {TMyActionKind::maEditClear, "actEditClear"},
    {TMyActionKind::maSelectAll, "actSelectAll"},
    {TMyActionKind::maPrimaryCheckbox, "actPrimaryCheckbox"},
    {TMyActionKind::maAddTask, "actNewTask"},
    {TMyActionKind::maViewRefresh, "actViewRefresh"},
    {TMyActionKind::maKeyFormat, "actKeyFormat"},
    {TMyActionKind::maExpandAll, "actViewExpandAll"},
    {TMyActionKind::maCollapseAll, "actViewCollapseAll"},
    {TMyActionKind::maExpand, "actViewExpand"},
    {TMyActionKind::maCollapse, "actViewCollapse"},
    {TMyActionKind::maExpandBranch, "actViewExpandBranch"},
    {TMyActionKind::maFilter, "actViewFilter"},
    {TMyActionKind::maAppMsgPanel, "actViewAppMsgsPanel"},
    {TMyActionKind::maQuickSearch, "actQuickSearch"},
    {TMyActionKind::maKeyCells, "actKeyCells"},
    {TMyActionKind::maConnect, "actConnect"},
    {TMyActionKind::maDisconnect, "actDisconnect"},
    {TMyActionKind::maCvtSearch, "actCvtSearch"},
    {TMyActionKind::maCvtAdd, "actCvtAdd"},
    {TMyActionKind::maCvtSetFirmware, "actCvtSetFirmware"},
    {TMyActionKind::maCvtRebootIP, "actCvtRebootIP"},
    {TMyActionKind::maCtrSearch, "actCtrSearch"},
    {TMyActionKind::maCtrSetFirmware, "actCtrSetFirmware"},
    {TMyActionKind::maOpenToEnter, "actOpenToEnter"},
    {TMyActionKind::maOpenToExit, "actOpenToExit"},
    {TMyActionKind::maLockDoor, "actLockDoor"},
    {TMyActionKind::maUnlockDoor, "actUnblockLock"},
    {TMyActionKind::maLockDoorMode, "actLockDoorMode"},
    {TMyActionKind::maCtrEvacuationOff, "actCtrEvacuationOff"},
    {TMyActionKind::maCtrEvacuationOn, "actCtrEvacuationOn"},
    {TMyActionKind::maEvacuationMode, "actCtrEvacuationMode"},
    {TMyActionKind::maCtrSecurityOff, "actCtrSecureModeOff"},
    {TMyActionKind::maCtrSecurityOn, "actCtrSecureModeOn"},
    {TMyActionKind::maCtrSecurityMode, "actCtrSecureMode"},
    {TMyActionKind::maCtrAlarmOff, "actCtrAlarmModeOff"},
    {TMyActionKind::maCtrAlarmOn, "actCtrAlarmModeOn"},
    {TMyActionKind::maCtrAlarmMode, "actCtrAlarmMode"},
    {TMyActionKind::maCtrPowerOff, "actPowerOff"},
    {TMyActionKind::maCtrPowerOn, "actPowerOn"},
    {TMyActionKind::maCtrPowerMode, "actCtrPowerMode"},
    {TMyActionKind::maCtrSyncClock, "actCtrSyncClock"},
    {TMyActionKind::maCtrRead, "actCtrRead"},
    {TMyActionKind::maCtrReadChanges, "actCtrReadChanges"},
    {TMyActionKind::maCtrWrite, "actCtrWrite"},
    {TMyActionKind::maCtrWriteChanges, "actCtrWriteChanges"},
    {TMyActionKind::maCtrPosRead, "actCtrPosRead"},
    {TMyActionKind::maCtrPosWrite, "actCtrPosWrite"},
    {TMyActionKind::maCtrReadNewEvents, "actCtrReadNewEvents"},
    {TMyActionKind::maRefreshHandbook, "actRefreshHandbook"},
    {TMyActionKind::maPhotoVerif, "actPhotoVerif"},
    {TMyActionKind::maCtrLastKey, "actCtrLastKey"},
    {TMyActionKind::maExtTools, "actExternalTools"},
    {TMyActionKind::maWebCam, "actWebcam"},
    {TMyActionKind::maDebugLog, "actDebugLog"},
    {TMyActionKind::maSaveSettings, "actSaveSettings"},
    {TMyActionKind::maSettings, "actSettings"},
    {TMyActionKind::maPrevTab, "actPrevTab"},
    {TMyActionKind::maNextTab, "actNextTab"},
    {TMyActionKind::maHelpContents, "actHelpContents"},
    {TMyActionKind::maHelpAbout, "actHelpAbout"},
    {TMyActionKind::maCtrTabOpenToEnter, "actCtrTabOpenToEnter"},
    {TMyActionKind::maCtrTabOpenToExit, "actCtrTabOpenToExit"},
    {TMyActionKind::maEditTableMode, "actEditTableMode"},
    {TMyActionKind::maReaderMode, "actReaderMode"},
    {TMyActionKind::maRdModeSearch, "actRdModeSearch"},
    {TMyActionKind::maRdModeAdd, "actRdModeAdd"},
    {TMyActionKind::maRdModeRemove, "actRdModeRemove"},
    {TMyActionKind::maRdModeUpdate, "actRdModeUpdate"},
    {TMyActionKind::maCtrModeNormal, "actCtrModeNormal"},
    {TMyActionKind::maCtrModeBlock, "actCtrModeBlock"},
    {TMyActionKind::maCtrModeFree, "actCtrModeFree"},
    {TMyActionKind::maCtrModeWait, "actCtrModeWait"},
    {TMyActionKind::maCvtUpgradeFW, "actCvtUpgradeFirmware"},
    {TMyActionKind::maCtrUpgradeFW, "actCtrUpgradeFirmware"},
    {TMyActionKind::maAddGroup, "actAddGroup"},
    {TMyActionKind::maMainMenu, "actMainMenu"},
    {TMyActionKind::maExtTool1, "actExternalTool1"},
    {TMyActionKind::maExtTool2, "actExternalTool2"},
    {TMyActionKind::maExtTool3, "actExternalTool3"},
    {TMyActionKind::maExtTool4, "actExternalTool4"},
    {TMyActionKind::maExtTool5, "actExternalTool5"},
    {TMyActionKind::maExtTool6, "actExternalTool6"},
    {TMyActionKind::maExtTool7, "actExternalTool7"},
    {TMyActionKind::maExtTool8, "actExternalTool8"},
    {TMyActionKind::maTab1, "actTab1"},
    {TMyActionKind::maTab2, "actTab2"},
    {TMyActionKind::maTab3, "actTab3"},
    {TMyActionKind::maTab4, "actTab4"},
    {TMyActionKind::maTab5, "actTab5"},
    {TMyActionKind::maTab6, "actTab6"},
    {TMyActionKind::maTab7, "actTab7"},
    {TMyActionKind::maTab8, "actTab8"},
    {TMyActionKind::maTab9, "actTab9"},
};

// Several kinds may share a picture, as maFileSave and maSaveSettings share "rSave". A kind left
// out, such as maUnlockDoor, has no icon: IconName gives an empty string for it and
// GetActIconIndex gives -1.
const TMainActionName c_aMainActionIcons[] = {
    {TMyActionKind::maOpenItems, "rTabOpen"},
    {TMyActionKind::maCloseItems, "rTabClose"},
    {TMyActionKind::maTasks, "rTasks"},
    {TMyActionKind::maFacility, "rFacility"},
    {TMyActionKind::maFileClose, "rClose"},
    {TMyActionKind::maFileCloseAll, "rCloseAll"},
    {TMyActionKind::maFileSave, "rSave"},
    {TMyActionKind::maSaveSettings, "rSave"},
    {TMyActionKind::maFileSaveAll, "rSaveAll"},
    {TMyActionKind::maFileImport, "rTableImport"},
    {TMyActionKind::maFileExport, "rTableExport"},
    {TMyActionKind::maEditCut, "rEditCut"},
    {TMyActionKind::maEditCopy, "rEditCopy"},
    {TMyActionKind::maEditPaste, "rEditPaste"},
    {TMyActionKind::maEditAdd, "rEditAdd"},
    {TMyActionKind::maEditChange, "rEditChange"},
    {TMyActionKind::maEditDelete, "rEditDelete"},
    {TMyActionKind::maEditClear, "rEditClear"},
    {TMyActionKind::maAddTask, "rAddTask"},
    {TMyActionKind::maViewRefresh, "rRefresh"},
    {TMyActionKind::maRefreshHandbook, "rRefresh"},
    {TMyActionKind::maKeyFormat, "rKeyFormat"},
    {TMyActionKind::maFilter, "rFilter"},
    {TMyActionKind::maKeyCells, "rKeyCells"},
    {TMyActionKind::maConnect, "rConnect"},
    {TMyActionKind::maDisconnect, "rDisconnect"},
    {TMyActionKind::maCvtSearch, "rCvtSearch"},
    {TMyActionKind::maCvtAdd, "rCvtAdd"},
    {TMyActionKind::maCvtSetFirmware, "rCvtUpdateFW"},
    {TMyActionKind::maCvtUpgradeFW, "rCvtUpdateFW"},
    {TMyActionKind::maCtrSearch, "rCtrSearch"},
    {TMyActionKind::maCtrSetFirmware, "rCtrUpdateFW"},
    {TMyActionKind::maCtrUpgradeFW, "rCtrUpdateFW"},
    {TMyActionKind::maOpenToEnter, "rDoorIn"},
    {TMyActionKind::maCtrTabOpenToEnter, "rDoorIn"},
    {TMyActionKind::maOpenToExit, "rDoorOut"},
    {TMyActionKind::maCtrTabOpenToExit, "rDoorOut"},
    {TMyActionKind::maLockDoor, "rLockDoor"},
    {TMyActionKind::maLockDoorMode, "rLockDoor"},
    {TMyActionKind::maCtrEvacuationOn, "rEvacuation"},
    {TMyActionKind::maEvacuationMode, "rEvacuation"},
    {TMyActionKind::maCtrSecurityOn, "rSecurity"},
    {TMyActionKind::maCtrSecurityMode, "rSecurity"},
    {TMyActionKind::maCtrAlarmOn, "rAlarm"},
    {TMyActionKind::maCtrAlarmMode, "rAlarm"},
    {TMyActionKind::maCtrPowerOff, "rPowerOff"},
    {TMyActionKind::maCtrPowerOn, "rPowerOn"},
    {TMyActionKind::maCtrPowerMode, "rPowerOn"},
    {TMyActionKind::maCtrSyncClock, "rSyncTime"},
    {TMyActionKind::maCtrRead, "rCtrRead"},
    {TMyActionKind::maCtrReadChanges, "rCtrReadChanges"},
    {TMyActionKind::maCtrReadNewEvents, "rCtrReadChanges"},
    {TMyActionKind::maCtrWrite, "rCtrWrite"},
    {TMyActionKind::maCtrWriteChanges, "rCtrWriteChanges"},
    {TMyActionKind::maCtrPosRead, "rPosRead"},
    {TMyActionKind::maCtrPosWrite, "rPosWrite"},
    {TMyActionKind::maPhotoVerif, "rPhotoVerif"},
    {TMyActionKind::maCtrLastKey, "rKey"},
    {TMyActionKind::maExtTools, "rTool"},
    {TMyActionKind::maWebCam, "rCamera"},
    {TMyActionKind::maDebugLog, "rLog"},
    {TMyActionKind::maSettings, "rSettings"},
    {TMyActionKind::maHelpContents, "rHelp"},
    {TMyActionKind::maHelpAbout, "MainIcon"},
    {TMyActionKind::maRdModeSearch, "rRdModeSearch"},
    {TMyActionKind::maRdModeAdd, "rRdModeAdd"},
    {TMyActionKind::maRdModeRemove, "rRdModeRemove"},
    {TMyActionKind::maRdModeUpdate, "rRdModeUpdate"},
    {TMyActionKind::maAddGroup, "rGroupAdd"},
    {TMyActionKind::maMainMenu, "rMainMenu"},
};

// Passed to the current page; enabled only when the page says so.
constexpr TMyActionKind c_aDocumentActions[] = {
    TMyActionKind::maOpenItems,        TMyActionKind::maCloseItems,      TMyActionKind::maFileImport,
    TMyActionKind::maFileExport,       TMyActionKind::maEditCut,         TMyActionKind::maEditCopy,
    TMyActionKind::maEditPaste,        TMyActionKind::maEditAdd,         TMyActionKind::maEditChange,
    TMyActionKind::maEditDelete,       TMyActionKind::maEditClear,       TMyActionKind::maEditTableMode,
    TMyActionKind::maAddGroup,         TMyActionKind::maViewRefresh,     TMyActionKind::maExpandAll,
    TMyActionKind::maCollapseAll,      TMyActionKind::maExpand,          TMyActionKind::maCollapse,
    TMyActionKind::maExpandBranch,     TMyActionKind::maFilter,          TMyActionKind::maKeyCells,
    TMyActionKind::maConnect,          TMyActionKind::maDisconnect,      TMyActionKind::maCvtSetFirmware,
    TMyActionKind::maCvtUpgradeFW,     TMyActionKind::maCvtRebootIP,     TMyActionKind::maCtrSetFirmware,
    TMyActionKind::maCtrUpgradeFW,     TMyActionKind::maOpenToEnter,     TMyActionKind::maOpenToExit,
    TMyActionKind::maLockDoor,         TMyActionKind::maUnlockDoor,      TMyActionKind::maLockDoorMode,
    TMyActionKind::maCtrEvacuationOff, TMyActionKind::maEvacuationMode,  TMyActionKind::maCtrSecurityOn,
    TMyActionKind::maCtrSecurityOff,   TMyActionKind::maCtrSecurityMode, TMyActionKind::maCtrAlarmOn,
    TMyActionKind::maCtrAlarmOff,      TMyActionKind::maCtrAlarmMode,    TMyActionKind::maCtrPowerOn,
    TMyActionKind::maCtrPowerOff,      TMyActionKind::maCtrPowerMode,    TMyActionKind::maCtrSyncClock,
    TMyActionKind::maCtrModeNormal,    TMyActionKind::maCtrModeBlock,    TMyActionKind::maCtrModeFree,
    TMyActionKind::maCtrModeWait,      TMyActionKind::maCtrRead,         TMyActionKind::maCtrReadChanges,
    TMyActionKind::maCtrWrite,         TMyActionKind::maCtrWriteChanges, TMyActionKind::maCtrPosRead,
    TMyActionKind::maCtrPosWrite,      TMyActionKind::maCtrReadNewEvents, TMyActionKind::maRefreshHandbook,
    TMyActionKind::maPhotoVerif,
};

// Scans the rows in order, so the first row of a kind wins over a later duplicate. Returns null
// when the kind has no row; ActionName and IconName pass that to QString::fromLatin1, which turns
// it into an empty string.
const char* MainActionLookup(const TMainActionName* ABegin, const TMainActionName* AEnd, TMyActionKind AKind)
{
    const auto* it = std::find_if(ABegin, AEnd, [AKind](const TMainActionName& e) { return e.m_nKind == AKind; });
    return it == AEnd ? nullptr : it->m_sName;
}

// The icon theme's picture of that size (compiled in), else the program's own picture.
QIcon MainActionResourceIcon(const QString& AName, int ASize)
{
    // Must come before the first look at a resource path, because the static KindIcon and
    // NamedIcon can get here before a TMainActions has been built.
    InitActionIconResources();
    // For "rSave" at 16 this is ":/actions/16/rSave.png"; if that is missing, the fallback is
    // ":/images/rSave.png", whose path does not depend on the size.
    QString path = QStringLiteral(":/actions/%1/%2.png").arg(ASize).arg(AName);
    if (!QFile::exists(path)) {
        // This name has a picture made by AppMainIconPixmap instead of a file under :/images, but
        // a theme picture still comes first.
        if (AName == QLatin1String("MainIcon"))
            return QIcon(AppMainIconPixmap(ASize));
        path = QStringLiteral(":/images/%1.png").arg(AName);
    }
    // Tests whichever path was chosen last, so a name found in neither place gives an empty icon.
    if (!QFile::exists(path))
        return {};
    // Fits the picture into a square of ASize without distorting it: 48 x 24 at size 16 becomes 16
    // x 8.
    return QIcon(QPixmap(path).scaled(ASize, ASize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

// No icon is loaded here, so the owner may still replace OnLoadIcon before the first AssignIcons
// or GetActIconIndex. The map keeps plain pointers to actions that AOwner deletes, so AOwner must
// outlive the last call of UpdateAll or AssignIcons.
TMainActions::TMainActions(QObject* AOwner)
    : m_pSmall(std::make_unique<TImageList>(QSize(16, 16))), m_pBig(std::make_unique<TImageList>(QSize(32, 32)))
{
    OnLoadIcon = MainActionResourceIcon;
    // With no focused widget the cast of null gives null, so the answer is false.
    OnActiveControlIsList = [] { return qobject_cast<QAbstractItemView*>(QApplication::focusWidget()) != nullptr; };
    for (int i = 0; i < MyActionKindCount; ++i) {
        const auto kind = static_cast<TMyActionKind>(i);
        // The unused ordinal has no name and stays null in m_aMyActMap, which is why the loops
        // over the map test for null.
        const QString name = ActionName(kind);
        if (name.isEmpty())
            continue;
        auto* action = new QAction(AOwner);
        action->setObjectName(name);
        // This number is the link from an action to its kind: KindOf reads it back, so the data
        // must not be used for anything else.
        action->setData(i);
        const TMainActionText text = MainActionText(kind);
        action->setText(QCoreApplication::translate(kMainActionTextContext, text.m_sCaption));
        const QString hint = QCoreApplication::translate(kMainActionTextContext, text.m_sHint);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        // The action is the context object, so the connection ends with it. The lambda also holds
        // this, so the TMainActions must live as long as its actions can be triggered.
        QObject::connect(action, &QAction::triggered, action, [this, action] { MyActionExecute(action); });
        m_aMyActMap[size_t(i)] = action;
    }
}

// Defined here because destroying the image lists needs the full TImageList type, which the header
// just declares. The actions are left to their owner.
TMainActions::~TMainActions() = default;

// An action without data reads as 0, which is taken as the kind with ordinal 0 and not as an
// error, so a copy needs its data set first.
TMyActionKind TMainActions::KindOf(const QAction* AAction)
{
    return static_cast<TMyActionKind>(AAction->data().toInt());
}

QString TMainActions::ActionName(TMyActionKind AKind)
{
    return QString::fromLatin1(MainActionLookup(std::begin(c_aMainActionNames), std::end(c_aMainActionNames), AKind));
}

QString TMainActions::IconName(TMyActionKind AKind)
{
    return QString::fromLatin1(MainActionLookup(std::begin(c_aMainActionIcons), std::end(c_aMainActionIcons), AKind));
}

// Reads the picture anew on each call, past OnLoadIcon and the image lists, so a replaced loader
// has no effect here.
QIcon TMainActions::KindIcon(TMyActionKind AKind, int ASize)
{
    const QString sName = IconName(AKind);
    return sName.isEmpty() ? QIcon() : MainActionResourceIcon(sName, ASize);
}

// Needs no kind, so it also serves pictures that have no row in c_aMainActionIcons.
QIcon TMainActions::NamedIcon(const QString& AName, int ASize)
{
    return MainActionResourceIcon(AName, ASize);
}

// False for maPrimaryCheckbox and maCtrEvacuationOn although the page serves them too; Execute and
// Update name those two themselves.
bool TMainActions::IsDocumentAction(TMyActionKind AKind)
{
    return std::find(std::begin(c_aDocumentActions), std::end(c_aDocumentActions), AKind) != std::end(c_aDocumentActions);
}

// Replaces both handlers at once, so leaving out AUpdate also clears one installed earlier.
// Install an AExecute without AUpdate before the first UpdateAll: Update disables a window action
// that has no handlers, and it does not enable it again when just an execute handler appears.
void TMainActions::SetOwnAction(TMyActionKind AKind, TExecute AExecute, TUpdate AUpdate)
{
    m_aOwn[size_t(AKind)] = {std::move(AExecute), std::move(AUpdate)};
}

// False covers three cases alike: no OnCurrentTab callback, no current tab, or a page that
// declines.
bool TMainActions::PageExecute(TMyActionKind AKind)
{
    TDocTabData* tab = OnCurrentTab ? OnCurrentTab() : nullptr;
    return tab && tab->MyActionExecute(AKind);
}

// True means the page has taken charge of the action's state and the caller leaves it alone; false
// leaves the state to the caller.
bool TMainActions::PageUpdate(TMyActionKind AKind, QAction* AAction)
{
    TDocTabData* tab = OnCurrentTab ? OnCurrentTab() : nullptr;
    return tab && tab->MyActionUpdate(AKind, AAction);
}

// Routes by the data of AAction and hands on that same object, so a copy takes the same route as
// the original and the handler can tell which one was triggered.
void TMainActions::MyActionExecute(QAction* AAction)
{
    Execute(KindOf(AAction), AAction);
}

void TMainActions::MyActionUpdate(QAction* AAction)
{
    Update(KindOf(AAction), AAction);
}

void TMainActions::UpdateAll()
{
    for (QAction* action : m_aMyActMap)
        if (action)
            MyActionUpdate(action);
    // A copy deleted elsewhere turns its QPointer null and is skipped, while its entry stays in
    // the list. An update handler must not call AddCopy, which could reallocate the vector during
    // this loop.
    for (const QPointer<QAction>& copy : m_aCopies)
        if (copy)
            MyActionUpdate(copy);
}

// Holds the action weakly and takes no ownership, so a menu may delete its copies at will.
void TMainActions::AddCopy(QAction* AAction)
{
    m_aCopies.emplace_back(AAction);
}

// Tries the routes in a fixed order: page kinds, the two controller tab kinds, page-first kinds,
// then the window's own handler. The earlier routes return, so a handler installed with
// SetOwnAction for a page kind is not called.
void TMainActions::Execute(TMyActionKind AKind, QAction* AAction)
{
    using K = TMyActionKind;
    // The page's answer is dropped: if it declines or there is no tab, the trigger has no effect.
    if (IsDocumentAction(AKind) || AKind == K::maPrimaryCheckbox || AKind == K::maCtrEvacuationOn) {
        PageExecute(AKind);
        return;
    }
    if (AKind == K::maCtrTabOpenToEnter || AKind == K::maCtrTabOpenToExit) {
        TDocTabData* tab = OnCurrentTab ? OnCurrentTab() : nullptr;
        // The page is asked for the plain open kind instead of the tab kind. On another type of
        // tab nothing happens, even if its page could handle that kind.
        if (tab && tab->m_nType == TDocTabType::DocTabController)
            tab->MyActionExecute(AKind == K::maCtrTabOpenToEnter ? K::maOpenToEnter : K::maOpenToExit);
        return;
    }
    const bool pageFirst = AKind == K::maSelectAll || AKind == K::maQuickSearch || AKind == K::maCtrLastKey ||
                           AKind == K::maAddTask;
    // For maSelectAll a page that returns true ends it here; one that returns false leads to
    // OnSelectAllInActiveControl below.
    if (pageFirst && PageExecute(AKind))
        return;
    // The callbacks are optional, and calling an empty std::function would throw.
    const auto call = [](const std::function<void()>& AFn) {
        if (AFn)
            AFn();
    };
    // The four page-first kinds return even when their callback is empty, so they rely on these
    // callbacks and not on an execute handler in m_aOwn.
    switch (AKind) {
    case K::maSelectAll:
        call(OnSelectAllInActiveControl);
        return;
    case K::maQuickSearch:
        call(OnGotoQuickSearch);
        return;
    case K::maCtrLastKey:
        call(OnGotoLastKeyEdit);
        return;
    case K::maAddTask:
        call(OnAddTaskDlg);
        return;
    default:
        break;
    }
    // This refers to the stored function and not to a copy, so a handler must not call
    // SetOwnAction for its own kind while it runs. If none is installed, the trigger is ignored.
    if (const TExecute& own = m_aOwn[size_t(AKind)].m_fnExecute)
        own(AAction);
}

// Follows the routes of Execute, so that the state is decided by the side that would run the
// action.
void TMainActions::Update(TMyActionKind AKind, QAction* AAction)
{
    using K = TMyActionKind;
    if (IsDocumentAction(AKind) || AKind == K::maCtrEvacuationOn) {
        if (!PageUpdate(AKind, AAction))
            AAction->setEnabled(false);
        return;
    }
    switch (AKind) {
    case K::maPrimaryCheckbox:
        if (!PageUpdate(AKind, AAction)) {
            const QString disabled = QStringLiteral("rDisabled");
            // The iconName property records which picture is shown, so repeated update passes do
            // not load the icon and set the text again. Code that gives this action another icon
            // must change the property too, or this test takes the disabled look as still in
            // place.
            if (AAction->property("iconName").toString() != disabled) {
                AAction->setProperty("iconName", disabled);
                AAction->setIcon(OnLoadIcon ? OnLoadIcon(disabled, 16) : QIcon());
                AAction->setText(QStringLiteral("Disabled"));
            }
            // Kept outside the test above, so the action is disabled again even when the picture
            // is already the right one.
            AAction->setEnabled(false);
        }
        return;
    case K::maCtrTabOpenToEnter:
    case K::maCtrTabOpenToExit: {
        TDocTabData* tab = OnCurrentTab ? OnCurrentTab() : nullptr;
        // The page judges the plain open kind, but AAction is the tab action, so the resulting
        // state lands on that one.
        if (tab && tab->m_nType == TDocTabType::DocTabController)
            tab->MyActionUpdate(AKind == K::maCtrTabOpenToEnter ? K::maOpenToEnter : K::maOpenToExit, AAction);
        return;
    }
    case K::maSelectAll:
        // If the page declines, the state depends on the focus. An OnActiveControlIsList that was
        // cleared counts as no list.
        if (!PageUpdate(AKind, AAction))
            AAction->setEnabled(OnActiveControlIsList && OnActiveControlIsList());
        return;
    case K::maQuickSearch:
    case K::maCtrLastKey:
    case K::maAddTask:
        // If the page declines, control goes on to the shared rules below, unlike maSelectAll,
        // which is settled in its own case.
        if (PageUpdate(AKind, AAction))
            return;
        break;
    default:
        break;
    }
    // The first match wins: the own update handler, then for maAddTask whether OnAddTaskDlg is
    // set, then disabling for want of an execute handler. maQuickSearch and maCtrLastKey are
    // exempt from the last, as their fallbacks are callbacks outside m_aOwn. An action with just
    // an execute handler keeps its present state.
    const TOwnHandlers& own = m_aOwn[size_t(AKind)];
    if (own.m_fnUpdate)
        own.m_fnUpdate(AAction);
    else if (AKind == K::maAddTask)
        AAction->setEnabled(bool(OnAddTaskDlg));
    else if (!own.m_fnExecute && AKind != K::maQuickSearch && AKind != K::maCtrLastKey)
        AAction->setEnabled(false); // its page or dialog is not there yet
}

// Walks the map of the kinds' own actions; those registered with AddCopy get no icon here.
void TMainActions::AssignIcons()
{
    for (int i = 0; i < MyActionKindCount; ++i) {
        QAction* action = m_aMyActMap[size_t(i)];
        if (action == nullptr || action->isChecked())
            continue;
        const int index = GetActIconIndex(static_cast<TMyActionKind>(i));
        if (index < 0)
            continue;
        // One QIcon carries both sizes, so Qt can pick the fitting one where the action is shown.
        QIcon icon(m_pSmall->Image(index));
        icon.addPixmap(m_pBig->Image(index));
        action->setIcon(icon);
    }
}

// On a miss, loads both sizes and adds one entry to each list. The cache goes by kind and not by
// picture name, so maFileSave and maSaveSettings each add their own "rSave".
int TMainActions::GetActIconIndex(TMyActionKind AKind)
{
    // A reference into the array, so the assignment near the end fills the cache. Index 0 is
    // stored as 1 and comes back as 1 - 1 = 0; without the shift it would look like an entry not
    // loaded yet.
    int& cached = m_aActImagesMap[size_t(AKind)];
    if (cached > 0)
        return cached - 1;
    const QString name = IconName(AKind);
    // This result is not cached, so a kind without a picture repeats the name lookup on each call
    // but loads nothing.
    if (name.isEmpty())
        return -1;
    // Counts loads by kind: the two sizes together add one, even when the loader gives nothing.
    ++m_nIconLoads;
    const QIcon icon = OnLoadIcon ? OnLoadIcon(name, 16) : QIcon();
    const QIcon big = OnLoadIcon ? OnLoadIcon(name, 32) : QIcon();
    // A size that could not be loaded gets a blank pixmap, so that both lists still grow by one.
    QPixmap small = icon.isNull() ? QPixmap(16, 16) : icon.pixmap(16, 16);
    QPixmap large = big.isNull() ? QPixmap(32, 32) : big.pixmap(32, 32);
    // A new QPixmap has undefined contents until it is filled.
    if (icon.isNull())
        small.fill(Qt::transparent);
    if (big.isNull())
        large.fill(Qt::transparent);
    // The lists must be equally long at this point, since just the small list's index is kept. An
    // image added to one of them alone through SmallImages or BigImages would pair later icons
    // wrongly.
    const int index = m_pSmall->Add(small);
    m_pBig->Add(large);
    cached = index + 1;
    return index;
}
