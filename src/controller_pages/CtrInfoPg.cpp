/*
 * Shows a controller's record and live state on one scrolling page and passes edits and commands
 * on to the record or to the tab's work object. Init fills the page, and afterwards the On...
 * handlers refresh the parts that a change touches. Texts set by the page itself are written under
 * TLockCtrlEvents, so that the edit handlers do not store them back. While the page is hidden,
 * status changes are just marked and no information lines are read on connecting; showEvent
 * catches up on both. List rows are found by number through m_aInfoRows and m_aStatusRows, and
 * each row item carries its number for the mouse and key handlers.
 */
#include "controller_pages/CtrInfoPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uMaxCvd19Dlg.h"
#include "controller_pages/uSubPageActions.h"
#include "devices/uDevDispatcher.h"
#include "foundation/uAppSettings.h"
#include "main_window/converter_page/uConverterPgRows.h"
#include "main_window/uDevFirmware.h"
#include "main_window/uMainActions.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"
#include "platform/uCriticalSection.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uDescriptionEdit.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uInfoRowList.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uValidateMaskEdit.h"
#include "foundation/uTextUtils.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Least height of the information-lines box in pixels, used when the box is created and when it is
// fitted to its text.
constexpr int kMinLinesBox = 100;
const QColor kHighlightColor(255, 255, 192);

// The names are indexed by the enum's value, so their order has to follow TCtrInfoButton, and a
// new button needs its name at the matching place. The empty first entry belongs to btnNone, which
// returns before the lookup.
QIcon InfoButtonIcon(TCtrInfoButton AButton)
{
    static const char* const kNames[] = {"", "rEditChange", "rCtrUpdateFW", "rConverter", "rConnect", "rDisconnect"};
    if (AButton == TCtrInfoButton::btnNone)
        return {};
    return TMainActions::NamedIcon(QString::fromLatin1(kNames[int(AButton)]), 16);
}

// Builds a read-only list of captions and values. Its scroll bars are off because FitListHeight
// makes it as high as its rows, and its groups cannot be folded, so that height does not change by
// a click.
QTreeWidget* NewInfoList(const QString& AName, QWidget* AParent)
{
    auto* p = new QTreeWidget(AParent);
    p->setObjectName(AName);
    p->setColumnCount(2);
    p->setHeaderHidden(true);
    p->setRootIsDecorated(false);
    p->setItemsExpandable(false);
    p->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p->setContextMenuPolicy(Qt::CustomContextMenu);
    return p;
}

// The item is created inside the list, because spanning and expanding take effect only on an item
// that already belongs to a tree. With ItemIsEnabled as its single flag the heading cannot be
// selected.
QTreeWidgetItem* NewGroupItem(QTreeWidget* AList, const QString& ACaption)
{
    auto* p = new QTreeWidgetItem(AList, {ACaption});
    p->setFirstColumnSpanned(true);
    QFont f = AList->font();
    f.setBold(true);
    p->setFont(0, f);
    p->setFlags(Qt::ItemIsEnabled);
    p->setExpanded(true);
    return p;
}

// The row number is stored in column 1 under kInfoRowRole. Group headings carry none, so an
// invalid value there tells the handlers that no row was hit.
QTreeWidgetItem* NewRowItem(QTreeWidgetItem* AGroup, int ARow)
{
    auto* p = new QTreeWidgetItem(AGroup);
    p->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    p->setData(1, kInfoRowRole, ARow);
    return p;
}

// A list as high as its shown rows, so that the page, not the list, scrolls.
void FitListHeight(QTreeWidget* AList)
{
    int nHeight = 0;
    for (int g = 0; g < AList->topLevelItemCount(); ++g) {
        QTreeWidgetItem* pGroup = AList->topLevelItem(g);
        // A hidden group is skipped together with its rows, even if these are not hidden
        // themselves.
        if (pGroup->isHidden())
            continue;
        nHeight += AList->visualItemRect(pGroup).height();
        // A row counts for at least the height hint of the first row: a rectangle of height 0 with
        // a hint of 18 adds 18.
        for (int i = 0; i < pGroup->childCount(); ++i)
            if (!pGroup->child(i)->isHidden())
                nHeight += std::max(AList->visualItemRect(pGroup->child(i)).height(), AList->sizeHintForRow(0));
    }
    // Frame and a small reserve are added: a heading of 20 and three rows of 18 make 74, and with
    // a frame width of 1 the list becomes 78 pixels high.
    AList->setFixedHeight(nHeight + 2 * AList->frameWidth() + 2);
}

} // namespace

// The actions come first because CreateMenus puts them into the menus. The controls refer to the
// menus only when a click opens one, so they may be built before them. Values are left to Init.
TfmCtrInfoPg::TfmCtrInfoPg(TfmControllerPg& AOwner) : m_rOwner(AOwner)
{
    setObjectName(QStringLiteral("fmCtrInfoPg"));
    CreateActions();
    CreateControls();
    CreateMenus();
}

TfmCtrInfoPg::~TfmCtrInfoPg() = default;

// The tab has to have a controller record whenever this is called. The reference is writable
// although the method is const, since the record belongs to the tab and not to the page.
TCtrInfo& TfmCtrInfoPg::CtrI() const
{
    return *m_rOwner.CtrInfo();
}

// Tells whether the tab holds a controller handle, not whether the controller can be used;
// IsCtrOpen asks for the latter. The connection row decides by this between connecting and
// disconnecting.
bool TfmCtrInfoPg::HasHandle() const
{
    return m_rOwner.Work().CtrH() != nullptr;
}

bool TfmCtrInfoPg::IsCtrOpen() const
{
    return m_rOwner.HasCtr() && m_rOwner.Work().CtrEnabled();
}

// A link without a controller counts as read, so callers that test for unread lines start no read
// when there is nothing to read from.
bool TfmCtrInfoPg::InfoLinesRead() const
{
    const TCtrLink oLink = m_rOwner.Work().Link();
    return !oLink.Exists() || oLink.Status().fInfoLinesInit;
}

bool TfmCtrInfoPg::CvtAdvancedMode() const
{
    return m_rOwner.Work().Link().CvtAdvancedMode();
}

// ---- controls ----------------------------------------------------------------------------------------

void TfmCtrInfoPg::CreateActions()
{
    const TSubPageActions add(this);
    actConnect = add(QStringLiteral("actConnect"), tr("Connect"), [this] { Guarded([&] { m_rOwner.DoCtrConnect(); }); });
    actConnect->setToolTip(tr("Connect to the controller"));
    actConnect->setIcon(TMainActions::NamedIcon(QStringLiteral("rConnect"), 16));
    actDisconnect = add(QStringLiteral("actDisconnect"), tr("Disconnect"),
                        [this] { Guarded([&] { m_rOwner.DoCtrDisconnect(); }); });
    actDisconnect->setToolTip(tr("Disconnect from the controller"));
    actDisconnect->setIcon(TMainActions::NamedIcon(QStringLiteral("rDisconnect"), 16));
    // Both conditions are tested again when the action runs: the controller may have gone since
    // the menu opened, and a second read must not start during the first.
    actLinesRead = add(QStringLiteral("actLinesRead"), tr("Read from contoller"), [this] {
        if (IsCtrOpen() && !m_fReadingLines)
            StartReadLines();
    });
    // The choice is kept in the application settings and not in this controller's record, so other
    // pages that ask for the flag follow it too.
    actReReadLines = add(QStringLiteral("actReReadLines"), tr("Reread from the controller when connected"),
                         [](bool AChecked) {
                             if (g_pAppSettings != nullptr)
                                 g_pAppSettings->SetCtrRACParamsFlag(TCtrParamKind::ctrpInfoLines, AChecked);
                         });
    actReReadLines->setCheckable(true);
    actLinesCopy = add(QStringLiteral("actLinesCopy"), tr("Copy"), [this] { mmCtrLines->copy(); });
    actLinesSelectAll = add(QStringLiteral("actLinesSelectAll"), tr("Select &All"), [this] { mmCtrLines->selectAll(); });
    actChangeCtrAddr = add(QStringLiteral("actChangeCtrAddr"), tr("Change the network address..."),
                           [this] { ShowControllerDlg(); });
    actCtrInfoCopy = add(QStringLiteral("actCtrInfoCopy"), tr("Copy"), [this] { CopyCtrInfo(); });
    actAntiCovidCopy = add(QStringLiteral("actAntiCovidCopy"), tr("Copy"), [this] { CopyCtrStatus(); });
    actImportFromJson = add(QStringLiteral("actImportFromJson"), tr("Import from JSON file..."),
                            [this] { DoImportFromJsonFile(); });
    actExportToJson = add(QStringLiteral("actExportToJson"), tr("Export to JSON file..."), [this] { DoExportToJsonFile(); });
    // The dialog takes a slot counted from 0, so the number of the first such row is subtracted:
    // the third of these rows gives slot 2.
    actChangeMax = add(QStringLiteral("actChangeMax"), tr("Change the maximum..."), [this] {
        const int nRow = InfoRowCurrent(lvCtrStatus);
        if (IsCvdStatusRow(nRow))
            DoChangeMaxCvd19Dlg(nRow - kCtrFirstCvdRow);
    });
    actReadMaxs = add(QStringLiteral("actReadMaxs"), tr("Read all the maximums from the controller"),
                      [this] { DoSyncAllMaxCvd19(false); });
    actWriteMaxs = add(QStringLiteral("actWriteMaxs"), tr("Write all maximums to the controller"),
                       [this] { DoSyncAllMaxCvd19(true); });
    // The two status queries are independent: a controller may support one, both or neither, and
    // without a connection nothing is asked.
    actRefresh = add(QStringLiteral("actRefresh"), tr("Refresh"), [this] {
        if (!m_rOwner.IsCtrConnected())
            return;
        Guarded([&] {
            if (CtrI().ExtAskSupport())
                m_rOwner.Work().RefreshExtAskInfo();
            if (CtrI().HasFlag(TCtrFlag::ctrfAntiCovid))
                m_rOwner.Work().RefreshACvdStatus();
        });
    });
    // Modes and names are matched by position, and PrepareStatusMenu repeats the same order of
    // modes. A change of order or count has to be made in each of these arrays and in the size of
    // m_aModeActions. QT_TR_NOOP only marks the texts; tr() translates them in the loop.
    static const TCtrMode kModes[] = {TCtrMode::cmNormal, TCtrMode::cmBlock, TCtrMode::cmFree, TCtrMode::cmWait};
    static const char* const kModeNames[] = {QT_TR_NOOP("Normal"), QT_TR_NOOP("Block"), QT_TR_NOOP("Free"),
                                             QT_TR_NOOP("Wait")};
    // The group lets one mode at a time carry the tick. A click sets it before the controller has
    // answered; PrepareStatusMenu takes it from the record again at the next opening.
    auto* pModes = new QActionGroup(this);
    for (size_t i = 0; i < m_aModeActions.size(); ++i) {
        const TCtrMode nMode = kModes[i];
        QAction* a = add(QStringLiteral("actMode%1").arg(i), tr(kModeNames[i]),
                         [this, nMode] { Guarded([&] { m_rOwner.Work().SetCtrMode(nMode); }); });
        a->setCheckable(true);
        pModes->addAction(a);
        m_aModeActions[i] = a;
    }
}

void TfmCtrInfoPg::CreateControls()
{
    auto* pOuter = new QVBoxLayout(this);
    pOuter->setContentsMargins(0, 0, 0, 0);
    sbFrame = new QScrollArea(this);
    sbFrame->setObjectName(QStringLiteral("sbFrame"));
    // The content follows the width of the page, so scrolling is needed for the height; the
    // stretch at the end keeps the groups at the top.
    sbFrame->setWidgetResizable(true);
    sbFrame->setFrameShape(QFrame::NoFrame);
    pOuter->addWidget(sbFrame);
    auto* pContent = new QWidget(sbFrame);
    auto* pMain = new QVBoxLayout(pContent);
    pMain->addWidget(CreateNameGroup(pContent));
    pMain->addWidget(CreateFacilityGroup(pContent));
    pMain->addWidget(CreateInfoGroup(pContent));
    pMain->addWidget(CreateLinesGroup(pContent));
    pMain->addWidget(CreateStatusGroup(pContent));
    pMain->addStretch();
    sbFrame->setWidget(pContent);
}

QWidget* TfmCtrInfoPg::CreateNameGroup(QWidget* AParent)
{
    auto* g = new QGroupBox(tr("Name and description of the controller"), AParent);
    auto* pLayout = new QVBoxLayout(g);
    edtName = new TValidateMaskEdit(g);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtDescription = new QPlainTextEdit(g);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setMaximumHeight(80);
    // The first callback stores the text, the second supplies the description as the record holds
    // it.
    InstallDescriptionKeys(edtDescription, [this] { StoreDescription(); }, [this] { return CtrI().m_sDescription; });
    // While the page itself fills the edit the lock is above 0 and nothing is stored. The lock is
    // then held during SetCtrName, so that a change reported back to the page does not start
    // another store.
    edtName->OnValidateEdit = [this](TValidateMaskEdit*) {
        if (g_nLockCtrlEvents == 0) {
            TLockCtrlEvents oLock;
            Guarded([&] { CtrI().SetCtrName(edtName->text()); });
            edtName->setModified(false);
        }
        return true;
    };
    pLayout->addWidget(edtName);
    pLayout->addWidget(edtDescription);
    return g;
}

QWidget* TfmCtrInfoPg::CreateFacilityGroup(QWidget* AParent)
{
    auto* g = new QGroupBox(tr("Facility"), AParent);
    auto* pGrid = new QGridLayout(g);
    // Builds one line of the grid and returns the box and the button through the references, which
    // are the page's members. AInner goes into the handlers by value, because they outlive this
    // call.
    const auto row = [&](int ARow, const QString& ACaption, QComboBox*& VBox, QToolButton*& VButton, bool AInner) {
        auto* pLabel = new QLabel(ACaption, g);
        VBox = new QComboBox(g);
        VBox->setObjectName(AInner ? QStringLiteral("cbInnerArea") : QStringLiteral("cbOuterArea"));
        VBox->setMinimumWidth(200);
        pLabel->setBuddy(VBox);
        VButton = new QToolButton(g);
        VButton->setObjectName(AInner ? QStringLiteral("btnInnerFacility") : QStringLiteral("btnOuterFacility"));
        VButton->setIcon(TMainActions::NamedIcon(QStringLiteral("rFacility"), 16));
        VButton->setToolTip(tr("Go to the area on the facility tab"));
        // Qt sends activated for a choice made by the user and not for setCurrentIndex, so
        // FillAreaBox does not come back through AreaChosen.
        connect(VBox, &QComboBox::activated, this, [this, AInner] { AreaChosen(AInner); });
        connect(VButton, &QToolButton::clicked, this, [this, AInner] { GotoFacility(AInner); });
        pGrid->addWidget(pLabel, ARow, 0);
        pGrid->addWidget(VBox, ARow, 1);
        pGrid->addWidget(VButton, ARow, 2);
    };
    row(0, tr("&Inner area:"), cbInnerArea, btnInnerFacility, true);
    row(1, tr("&Outer area:"), cbOuterArea, btnOuterFacility, false);
    pGrid->setColumnStretch(1, 1);
    return g;
}

QWidget* TfmCtrInfoPg::CreateInfoGroup(QWidget* AParent)
{
    auto* g = new QGroupBox(tr("Controller information"), AParent);
    auto* pLayout = new QVBoxLayout(g);
    lvCtrInfo = NewInfoList(QStringLiteral("lvCtrInfo"), g);
    // The icon is asked for when a cell is painted, so the buttons follow the handle and the
    // converter's mode without being stored anywhere.
    lvCtrInfo->setItemDelegateForColumn(1, new TInfoRowDelegate(
                                               [this](int ARow) {
                                                   return InfoButtonIcon(
                                                       CtrInfoRowButton(ARow, HasHandle(), CvtAdvancedMode()));
                                               },
                                               lvCtrInfo));
    // The first three group numbers belong to this list, so CtrInfoRowGroup has to give 0 to 2 for
    // its rows; the status list makes its own two groups.
    QTreeWidgetItem* aGroups[3] = {};
    for (int grp = 0; grp < 3; ++grp)
        aGroups[grp] = NewGroupItem(lvCtrInfo, CtrInfoGroupCaption(TCtrInfoGroup(grp)));
    // Rows are created in number order: m_aInfoRows[r] is row r, and inside a group the rows stand
    // in that same order.
    for (int r = 0; r < kCtrInfoRowCount; ++r)
        m_aInfoRows[size_t(r)] = NewRowItem(aGroups[int(CtrInfoRowGroup(r))], r);
    // Both filters are needed: mouse presses arrive at the viewport, key presses at the list
    // itself.
    lvCtrInfo->viewport()->installEventFilter(this);
    lvCtrInfo->installEventFilter(this);
    // A double click on a group heading carries no row number and does nothing.
    connect(lvCtrInfo, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* AItem) {
        const QVariant v = AItem->data(1, kInfoRowRole);
        if (v.isValid())
            RunInfoRowAction(TCtrInfoRow(v.toInt()));
    });
    // The position of the request is in viewport coordinates, so the viewport and not the list
    // converts it to the screen.
    connect(lvCtrInfo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuCtrInfo->popup(lvCtrInfo->viewport()->mapToGlobal(APos)); });
    pLayout->addWidget(lvCtrInfo);
    auto* pFlags = new QHBoxLayout;
    labCtrFlags = new QLabel(tr("Options"), g);
    labCtrFlags->setObjectName(QStringLiteral("labCtrFlags"));
    stCtrFlags = new QLabel(g);
    stCtrFlags->setObjectName(QStringLiteral("stCtrFlags"));
    stCtrFlags->setWordWrap(true);
    stCtrFlags->setFrameShape(QFrame::StyledPanel);
    stCtrFlags->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pFlags->addWidget(labCtrFlags);
    pFlags->addWidget(stCtrFlags, 1);
    pLayout->addLayout(pFlags);
    return g;
}

QWidget* TfmCtrInfoPg::CreateLinesGroup(QWidget* AParent)
{
    grCtrLines = new QGroupBox(tr("Controller information lines"), AParent);
    grCtrLines->setObjectName(QStringLiteral("grCtrLines"));
    auto* pLayout = new QVBoxLayout(grCtrLines);
    mmCtrLines = new QPlainTextEdit(grCtrLines);
    mmCtrLines->setObjectName(QStringLiteral("mmCtrLines"));
    mmCtrLines->setReadOnly(true);
    mmCtrLines->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mmCtrLines, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuLines->popup(mmCtrLines->viewport()->mapToGlobal(APos)); });
    pLayout->addWidget(mmCtrLines);
    grCtrLines->setMinimumHeight(kMinLinesBox);
    return grCtrLines;
}

QWidget* TfmCtrInfoPg::CreateStatusGroup(QWidget* AParent)
{
    grCtrStatus = new QGroupBox(tr("Controller status"), AParent);
    grCtrStatus->setObjectName(QStringLiteral("grCtrStatus"));
    auto* pLayout = new QVBoxLayout(grCtrStatus);
    lvCtrStatus = NewInfoList(QStringLiteral("lvCtrStatus"), grCtrStatus);
    // This list uses the same delegate without buttons: an empty icon is returned for every row.
    lvCtrStatus->setItemDelegateForColumn(1, new TInfoRowDelegate([](int) { return QIcon(); }, lvCtrStatus));
    m_pExtAskGroup = NewGroupItem(lvCtrStatus, CtrInfoGroupCaption(TCtrInfoGroup::grpExtAsk));
    m_pAntiCovidGroup = NewGroupItem(lvCtrStatus, CtrInfoGroupCaption(TCtrInfoGroup::grpAntiCovid));
    // The number decides the group, and m_aStatusRows[r] stays row r whichever group it goes to.
    for (int r = 0; r < kCtrStatusRowCount; ++r)
        m_aStatusRows[size_t(r)] = NewRowItem(IsCvdStatusRow(r) ? m_pAntiCovidGroup : m_pExtAskGroup, r);
    lvCtrStatus->installEventFilter(this);
    connect(lvCtrStatus, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* AItem) {
        const QVariant v = AItem->data(1, kInfoRowRole);
        if (v.isValid())
            RunStatusRowAction(v.toInt());
    });
    connect(lvCtrStatus, &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        QTreeWidgetItem* pItem = lvCtrStatus->itemAt(APos);
        // Empty space and group headings give -1. The menu is prepared before it pops up, because
        // its entries depend on the row that was hit.
        const QVariant v = pItem != nullptr ? pItem->data(1, kInfoRowRole) : QVariant();
        PrepareStatusMenu(v.isValid() ? v.toInt() : -1);
        menuCtrStatus->popup(lvCtrStatus->viewport()->mapToGlobal(APos));
    });
    pLayout->addWidget(lvCtrStatus);
    return grCtrStatus;
}

void TfmCtrInfoPg::CreateMenus()
{
    menuLines = new QMenu(this);
    menuLines->addAction(actLinesRead);
    menuLines->addSeparator();
    menuLines->addAction(actReReadLines);
    menuLines->addSeparator();
    menuLines->addAction(actLinesCopy);
    menuLines->addSeparator();
    menuLines->addAction(actLinesSelectAll);
    menuCtrInfo = new QMenu(this);
    menuCtrInfo->addAction(actChangeCtrAddr);
    menuCtrInfo->addSeparator();
    menuCtrInfo->addAction(actCtrInfoCopy);
    menuCtrStatus = new QMenu(this);
    menuCtrStatus->addAction(actChangeMax);
    // The default entry is the one that a double click on such a row runs as well.
    menuCtrStatus->setDefaultAction(actChangeMax);
    menuCtrStatus->addSeparator();
    menuCtrStatus->addAction(actReadMaxs);
    menuCtrStatus->addAction(actWriteMaxs);
    menuCtrStatus->addSeparator();
    menuCtrMode = menuCtrStatus->addMenu(tr("Controller mode"));
    for (QAction* a : m_aModeActions)
        menuCtrMode->addAction(a);
    menuCtrStatus->addSeparator();
    menuCtrStatus->addAction(actRefresh);
    menuCtrStatus->addSeparator();
    menuCtrStatus->addAction(actAntiCovidCopy);
}

// ---- ICtrDocTab ----------------------------------------------------------------------------------------

void TfmCtrInfoPg::Init()
{
    setProperty("helpContext", HelpContext::hcCtrInfo);
    UpdateConnectStatus();
    UpdateCaptions();
    UpdateNameAndDesc(false);
    // Both boxes are filled in turn, since filling one may rebuild the other and lose its
    // selection.
    FillAreaBox(cbInnerArea, CtrI().m_pInArea, false);
    FillAreaBox(cbOuterArea, CtrI().m_pOutArea, false);
    FillCtrInfo();
    UpdateInfoLines();
    // This sets which status groups exist, not their values; the values are filled by
    // UpdateCtrStatus, which showEvent calls while m_fCtrStatusInit is not set.
    UpdateStatusGroups();
    UpdateActions();
}

void TfmCtrInfoPg::Save()
{
    // Writes what was typed but not yet stored; unmodified edits leave the record alone.
    Guarded([&] { UpdateNameAndDesc(true); });
}

void TfmCtrInfoPg::OnAppSettingsChange()
{
    UpdateFonts();
    UpdateActions();
}

void TfmCtrInfoPg::OnDbChange()
{
    using F = TDbDoc::TDbDocUFlag;
    const TDbDoc::TUpdateInfo* pInfo = g_pDbDoc != nullptr ? g_pDbDoc->U() : nullptr;
    if (pInfo == nullptr)
        return;
    // One matching flag is enough: both boxes are filled and the loop is left, so a change that
    // sets several flags does not repeat the work.
    for (F f : {F::ddufFacList, F::ddufFacility, F::ddufAreaList, F::ddufArea})
        if (pInfo->m_nFlags.Contains(f)) {
            FillAreaBox(cbInnerArea, CtrI().m_pInArea, false);
            FillAreaBox(cbOuterArea, CtrI().m_pOutArea, false);
            return;
        }
}

void TfmCtrInfoPg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    using F = TCtrIUFlag;
    if (AUpdates.Contains(F::ciufName)) {
        // The text is set by the page and not typed, so it must not be stored again. Clearing the
        // modified mark keeps a later Save from writing it back.
        TLockCtrlEvents oLock;
        edtName->setText(CtrI().m_sName);
        edtName->setModified(false);
    }
    if (AUpdates.Contains(F::ciufDescription)) {
        TLockCtrlEvents oLock;
        edtDescription->setPlainText(CtrI().m_sDescription);
        edtDescription->document()->setModified(false);
    }
    // The list of areas has not changed here, so true just moves the selection.
    if (AUpdates.Contains(F::ciufInnerArea))
        FillAreaBox(cbInnerArea, CtrI().m_pInArea, true);
    if (AUpdates.Contains(F::ciufOuterArea))
        FillAreaBox(cbOuterArea, CtrI().m_pOutArea, true);
    // These fields share one list that is filled as a whole, so the first flag found ends the
    // loop.
    for (F f : {F::ciufCtrFlags, F::ciufBankSize, F::ciufAddress, F::ciufFwInfo, F::ciufPassPoint, F::ciufConnect})
        if (AUpdates.Contains(f)) {
            FillCtrInfo();
            break;
        }
    if (AUpdates.Contains(F::ciufInfoLines))
        UpdateInfoLines();
    for (F f : {F::ciufExtAsk, F::ciufLockDoor, F::ciufEvacuation, F::ciufSecurityMode, F::ciufAlarmMode, F::ciufMaxCvds,
                F::ciufCtrMode})
        if (AUpdates.Contains(f)) {
            UpdateCtrStatus();
            break;
        }
    // The flags decide which status groups are shown, and with them the height of the list.
    if (AUpdates.Contains(F::ciufCtrFlags))
        UpdateStatusGroups();
    UpdateActions();
}

void TfmCtrInfoPg::OnCtrNotify(TCtrNotifs AMsgs)
{
    using N = TCtrNotification;
    if (AMsgs.Contains(N::ctrnConnectChanged))
        CtrNotifyConnectChanged();
    if (AMsgs.Contains(N::ctrnInfoLinesChanged))
        UpdateInfoLines();
    // Unlike OnCtrInfoChange, these messages go through RefreshStatusOrMark, so a hidden page does
    // no work for them.
    for (N n : {N::ctrnCntCvd19Changed, N::ctrnExtAskChanged, N::ctrnLockDoorChanged, N::ctrnOldEmergOpenChanged,
                N::ctrnSecurityModeChanged})
        if (AMsgs.Contains(n)) {
            RefreshStatusOrMark();
            break;
        }
    UpdateActions();
}

void TfmCtrInfoPg::OnPgNotify(TCtrPgNotifMsg AMsg)
{
    // Opening or closing the handle changes the button in the connection row as well as the status
    // values.
    if (AMsg == TCtrPgNotifMsg::cpnmCtrHOpenState) {
        UpdateConnectStatus();
        RefreshStatusOrMark();
    }
    UpdateActions();
}

bool TfmCtrInfoPg::MyActionExecute(TMyActionKind AType)
{
    switch (AType) {
    case TMyActionKind::maFileImport: DoImportFromJsonFile(); return true;
    case TMyActionKind::maFileExport: DoExportToJsonFile(); return true;
    default: return false;
    }
}

bool TfmCtrInfoPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    switch (AType) {
    case TMyActionKind::maFileImport:
    case TMyActionKind::maFileExport: AAction->setEnabled(true); return true;
    default: return false;
    }
}

bool TfmCtrInfoPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    QAction* pItem = nullptr;
    switch (AType) {
    case TMyToolType::mtImport: pItem = actImportFromJson; break;
    case TMyToolType::mtExport: pItem = actExportToJson; break;
    default: return false;
    }
    // A call without a menu just asks whether the tool has one; it gets the same answer and
    // changes nothing.
    if (AMenu != nullptr) {
        AMenu->clear();
        AMenu->addAction(pItem);
        AMenu->setDefaultAction(pItem);
    }
    return true;
}

// ---- the lists --------------------------------------------------------------------------------------------

void TfmCtrInfoPg::UpdateCaptions()
{
    // The captions are collected to fit the first column to them. The width depends on the font,
    // which is why UpdateFonts calls this again.
    QStringList aInfo, aStatus;
    for (int r = 0; r < kCtrInfoRowCount; ++r) {
        m_aInfoRows[size_t(r)]->setText(0, CtrInfoRowCaption(r));
        aInfo << CtrInfoRowCaption(r);
    }
    for (int r = 0; r < kCtrStatusRowCount; ++r) {
        m_aStatusRows[size_t(r)]->setText(0, CtrStatusRowCaption(r));
        aStatus << CtrStatusRowCaption(r);
    }
    SizeInfoCaptionColumn(lvCtrInfo, aInfo);
    SizeInfoCaptionColumn(lvCtrStatus, aStatus);
}

// The order matters: the fonts decide the caption width, and the row heights can be measured only
// after both lists have their new font.
void TfmCtrInfoPg::UpdateFonts()
{
    m_rOwner.PageHost().UpdateCtrlFont(TAppFontElementId::afeTables, lvCtrInfo);
    m_rOwner.PageHost().UpdateCtrlFont(TAppFontElementId::afeTables, lvCtrStatus);
    UpdateCaptions();
    FitLists();
}

void TfmCtrInfoPg::FillCtrInfo()
{
    for (int r = 0; r < kCtrInfoRowCount; ++r)
        m_aInfoRows[size_t(r)]->setText(1, CtrInfoRowValue(CtrI(), r));
    stCtrFlags->setText(CtrFlagsToStr(CtrI().m_nCtrFlags));
    // Comes after the loop, so that the connection row ends with the link's live state whatever
    // the loop wrote there.
    UpdateConnectStatus();
}

// Returns the text as it stands in the list, so it is as fresh as the last fill.
QString TfmCtrInfoPg::InfoValue(TCtrInfoRow ARow) const
{
    return m_aInfoRows[size_t(ARow)]->text(1);
}

QString TfmCtrInfoPg::StatusValue(int ARow) const
{
    return m_aStatusRows[size_t(ARow)]->text(1);
}

// A row can be hidden by itself, with its group or with the whole box. isHidden() is used because
// it does not turn true merely because the page is out of sight.
bool TfmCtrInfoPg::StatusRowHidden(int ARow) const
{
    const QTreeWidgetItem* p = m_aStatusRows[size_t(ARow)];
    return grCtrStatus->isHidden() || p->isHidden() || p->parent()->isHidden();
}

void TfmCtrInfoPg::UpdateConnectStatus()
{
    m_aInfoRows[size_t(TCtrInfoRow::rowConnectStatus)]->setText(
        1, ConnectionStatusText(m_rOwner.Work().Link().ConnectionStatus()));
    // The buttons depend on the handle and the converter's mode, not on the cell's text, so a
    // repaint is asked for even if the text has stayed the same.
    lvCtrInfo->viewport()->update();
}

void TfmCtrInfoPg::UpdateCtrStatus()
{
    // The live counts are taken only while there is a controller; without one a null pointer is
    // passed below, which keeps "no counts" apart from counts of 0.
    std::array<uint16_t, 8> aCounts{};
    const bool fCtr = m_rOwner.HasCtr();
    if (fCtr) {
        aCounts = Cvd19Counts(m_rOwner.Work().Live().Status().aCvd19Cnts);
    }
    // From here the status counts as current, and showEvent does not fill it again until
    // RefreshStatusOrMark clears the mark.
    m_fCtrStatusInit = true;
    UpdateCtrStatusView(CtrI(), fCtr ? &aCounts : nullptr, m_oStatus);
    for (int r = 0; r < kCtrStatusRowCount; ++r) {
        QTreeWidgetItem* p = m_aStatusRows[size_t(r)];
        p->setText(1, m_oStatus.aValues[size_t(r)]);
        // Bit r stands for row r: a value of 5, binary 101, highlights rows 0 and 2.
        const bool fHighlight = (m_oStatus.nHighlight >> r & 1) != 0;
        // An empty brush gives the cell its normal colours back. Black text goes with the pale
        // background, so that it stays readable when the desktop uses light text.
        p->setBackground(1, fHighlight ? QBrush(kHighlightColor) : QBrush());
        p->setForeground(1, fHighlight ? QBrush(Qt::black) : QBrush());
        // The font starts from the list's own each time, so the bold of a row that no longer
        // differs goes away.
        QFont f = lvCtrStatus->font();
        f.setBold(CtrI().HasFlag(TCtrFlag::ctrfAntiCovid) && CvdRowUnsynced(CtrI(), r));
        p->setFont(1, f);
    }
}

// On a hidden page any number of changes costs a single refresh, made by the next showEvent.
void TfmCtrInfoPg::RefreshStatusOrMark()
{
    if (isVisible())
        UpdateCtrStatus();
    else
        m_fCtrStatusInit = false;
}

void TfmCtrInfoPg::UpdateStatusGroups()
{
    const bool fExtAsk = CtrI().HasFlag(TCtrFlag::ctrfExtAsk);
    const bool fCvd = CtrI().HasFlag(TCtrFlag::ctrfAntiCovid);
    // The box is shown if at least one of its groups is. The lists are fitted last, because hidden
    // groups do not count in the height.
    grCtrStatus->setVisible(fExtAsk || fCvd);
    m_pExtAskGroup->setHidden(!fExtAsk);
    m_pAntiCovidGroup->setHidden(!fCvd);
    FitLists();
}

void TfmCtrInfoPg::FitLists()
{
    FitListHeight(lvCtrInfo);
    FitListHeight(lvCtrStatus);
}

// ---- information lines --------------------------------------------------------------------------------------

void TfmCtrInfoPg::UpdateInfoLines()
{
    // The text comes from the record, so this also replaces a "Loading..." left by StartReadLines.
    mmCtrLines->setPlainText(CtrI().m_sInfoLines);
    FitInfoLinesBox(grCtrLines, mmCtrLines, kMinLinesBox);
}

void TfmCtrInfoPg::StartReadLines()
{
    mmCtrLines->setPlainText(tr("Loading..."));
    Guarded([&] {
        // The page may be gone when the read ends; the handler is then removed through rWork,
        // which therefore has to outlive the command.
        const QPointer<TfmCtrInfoPg> pSelf(this);
        TCtrTabWork& rWork = m_rOwner.Work();
        rWork.ReadInfoLines(
            [pSelf, &rWork](TCvtAppCmd* ACmd) {
                if (pSelf)
                    pSelf->ReadLinesDone(ACmd);
                else
                    rWork.RemoveCmdHandler(ACmd);
            },
            true);
        // Set after the call, so a call that throws leaves the flag clear and a later read is
        // possible. This relies on the handler running after ReadInfoLines has returned.
        m_fReadingLines = true;
    });
}

void TfmCtrInfoPg::ReadLinesDone(TCvtAppCmd* ACmd)
{
    // Cleared before the checks, so that a failed read does not block the next one.
    m_fReadingLines = false;
    const HRESULT nStatus = ACmd->m_hrStatus;
    m_rOwner.Work().RemoveCmdHandler(ACmd);
    // A negative status is a failure. The box is emptied, as otherwise "Loading..." would stay in
    // it.
    if (nStatus < 0 || m_rOwner.Work().CtrH() == nullptr) {
        mmCtrLines->clear();
        return;
    }
    // Version, build date and lines are taken from one status copy, so they belong together.
    const TCtrStatus st = m_rOwner.Work().Live().Status();
    const uint32_t nFw = st.nFwVersion;
    const TDateTime dtBuild = st.dtFwBuild;
    QString sLines = st.sInfoLines;
    Guarded([&] {
        const TCtrInfo& r = CtrI();
        // The record takes the device data as a whole, so the fields that were not read are passed
        // back as they are. On false the box is filled here, so that "Loading..." does not stay;
        // on true the page counts on the change reaching OnCtrInfoChange.
        if (!CtrI().SetDeviceInfo(r.m_nAddress, r.m_nCtrFlags, nFw, dtBuild, r.m_nBankSize, r.m_nPassPoint, r.m_nCtrMode,
                                  &sLines))
            UpdateInfoLines();
    });
}

bool TfmCtrInfoPg::RereadLinesWanted() const
{
    return g_pAppSettings != nullptr && g_pAppSettings->m_nCtrRACParams.Contains(TCtrParamKind::ctrpInfoLines);
}

void TfmCtrInfoPg::CtrNotifyConnectChanged()
{
    UpdateConnectStatus();
    // After a disconnect the connection row changes, while the information read before stays on
    // view.
    if (!m_rOwner.IsCtrConnected())
        return;
    FillCtrInfo();
    UpdateCtrStatus();
    // The lines are read only if the user wants it, the page is visible, they are still unread and
    // no read is running. A hidden page makes the same check in showEvent.
    if (RereadLinesWanted() && isVisible() && !InfoLinesRead() && !m_fReadingLines)
        StartReadLines();
}

// ---- name, description, areas -----------------------------------------------------------------------------

void TfmCtrInfoPg::UpdateNameAndDesc(bool ASave)
{
    TLockCtrlEvents oLock;
    TCtrInfo& r = CtrI();
    if (!ASave) {
        edtName->setText(r.m_sName);
        edtName->setModified(false);
        edtDescription->setPlainText(r.m_sDescription);
        edtDescription->document()->setModified(false);
        return;
    }
    // If neither text was touched, the record is not written at all, and no change is announced
    // for it.
    if (!edtName->isModified() && !edtDescription->document()->isModified())
        return;
    // SetProperties takes the full set, so everything except the two texts is passed back
    // unchanged.
    r.SetProperties(edtName->text(), MemoTextToStored(edtDescription->toPlainText()), r.m_pInArea, r.m_pOutArea, r.Hidden(),
                    r.AlwaysPresent(), r.EventLog(), r.QuickEvent(), r.m_nFwType);
    edtName->setModified(false);
    edtDescription->document()->setModified(false);
}

// Stores the description alone, before the page is saved; the cleared mark keeps Save from writing
// it a second time.
void TfmCtrInfoPg::StoreDescription()
{
    if (!edtDescription->document()->isModified())
        return;
    TLockCtrlEvents oLock;
    Guarded([&] { CtrI().SetDescription(MemoTextToStored(edtDescription->toPlainText())); });
    edtDescription->document()->setModified(false);
}

// With AOnlySelect the items stay and only the selection moves. Without it the shared list is
// built again, and callers then fill both boxes, because rebuilding the other box here loses its
// selection.
void TfmCtrInfoPg::FillAreaBox(QComboBox* ABox, TArea* AArea, bool AOnlySelect)
{
    TLockCtrlEvents oLock;
    if (!AOnlySelect) {
        if (g_pDbDoc != nullptr)
            m_aAreaItems = TControllerDlgData::AreaItems(g_pDbDoc->m_oFacs, true);
        else
            m_aAreaItems = {{tr("<None>"), nullptr}};
        // Both boxes list the same items; the list is kept once.
        for (QComboBox* p : {cbInnerArea, cbOuterArea}) {
            // The requested box is refilled in any case, the other one only if its length differs:
            // when the list grows from 5 to 6 items, both are rebuilt, so that positions in either
            // box match m_aAreaItems.
            if (p != ABox && p->count() == int(m_aAreaItems.size()))
                continue;
            p->clear();
            for (const auto& item : m_aAreaItems)
                p->addItem(item.m_sText);
        }
    }
    // The box has to hold the same items as m_aAreaItems, since the index found in the list is
    // used as the position in the box.
    const int nIdx = TControllerDlgData::AreaItemIndex(m_aAreaItems, AArea);
    ABox->setCurrentIndex(nIdx);
    // The tooltip names the facility and the path of a real area; index 0 or below clears it.
    ABox->setToolTip(AArea != nullptr && nIdx > 0 && AArea->m_pFacility != nullptr
                         ? AArea->m_pFacility->m_sName + QStringLiteral(": ") + AArea->GetPath()
                         : QString());
}

void TfmCtrInfoPg::AreaChosen(bool AInner)
{
    if (g_nLockCtrlEvents > 0)
        return;
    QComboBox* pBox = AInner ? cbInnerArea : cbOuterArea;
    const int nIdx = pBox->currentIndex();
    // The position in the box is the index into m_aAreaItems. Anything outside the list gives
    // null, which means no area.
    TArea* pArea = nIdx >= 0 && nIdx < int(m_aAreaItems.size()) ? m_aAreaItems[size_t(nIdx)].m_pArea : nullptr;
    Guarded([&] {
        TCtrInfo& r = CtrI();
        // Both areas are set in one call, so the one that was not chosen is passed back as the
        // record holds it.
        r.SetAreas(AInner ? pArea : r.m_pInArea, AInner ? r.m_pOutArea : pArea, true);
    });
}

void TfmCtrInfoPg::GotoFacility(bool AInner)
{
    Guarded([&] {
        TArea* pArea = AInner ? CtrI().m_pInArea : CtrI().m_pOutArea;
        if (pArea != nullptr) {
            m_rOwner.PageHost().GotoArea(pArea);
            return;
        }
        // Without an area the button still leads somewhere: to the default facility, if the
        // database is open and has one.
        TFacility* pFac = g_pDbDoc != nullptr ? g_pDbDoc->GetDefFacility(true) : nullptr;
        if (pFac != nullptr)
            m_rOwner.PageHost().OpenFacility(pFac);
    });
}

// ---- row actions ---------------------------------------------------------------------------------------------

void TfmCtrInfoPg::ShowControllerDlg()
{
    Guarded([&] {
        // The editing mark is taken from all controllers first, so that just this one carries it
        // when the dialog opens.
        if (g_pDbDoc != nullptr)
            g_pDbDoc->ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisEditing);
        CtrI().SetState(TCtrIStateFlag::ctrisEditing, true);
        m_rOwner.PageHost().ShowControllerDlg(m_rOwner.Work().CtrH());
    });
}

// Double click, button click and the space bar all end here, so each row checks its own
// conditions.
void TfmCtrInfoPg::RunInfoRowAction(TCtrInfoRow ARow)
{
    switch (ARow) {
    case TCtrInfoRow::rowAddress:
        // The address can be changed only with an open controller behind an enabled converter that
        // is not in advanced mode.
        if (IsCtrOpen() && m_rOwner.Work().Link().CvtEnabled() && !CvtAdvancedMode())
            ShowControllerDlg();
        break;
    case TCtrInfoRow::rowFwVersion: DoUpdateFirmware(); break;
    case TCtrInfoRow::rowFwType: ShowControllerDlg(); break;
    case TCtrInfoRow::rowConverter:
        // Port and converter are optional links of the record; without them there is no tab to
        // open.
        if (CtrI().m_pPort != nullptr && CtrI().m_pPort->m_pCvtInfo != nullptr)
            Guarded([&] { m_rOwner.PageHost().OpenConverterTab(CtrI().m_pPort->m_pCvtInfo, true); });
        break;
    case TCtrInfoRow::rowConnectStatus:
        Guarded([&] {
            // An existing handle means disconnect, even while the controller itself is not
            // enabled.
            if (HasHandle())
                m_rOwner.DoCtrDisconnect();
            else
                m_rOwner.DoCtrConnect();
        });
        break;
    default: break;
    }
}

void TfmCtrInfoPg::RunStatusRowAction(int ARow)
{
    // These rows come before the connection check, so their dialog is offered without a connection
    // too; the rows below send commands and need one.
    if (IsCvdStatusRow(ARow)) {
        DoChangeMaxCvd19Dlg(ARow - kCtrFirstCvdRow);
        return;
    }
    if (!m_rOwner.IsCtrConnected())
        return;
    const TCtrInfo& r = CtrI();
    Guarded([&] {
        switch (TCtrStatusRow(ARow)) {
        case TCtrStatusRow::rowLockDoor:
            // The command asks for the opposite of the state in the record: with the door lock set
            // it is switched off, otherwise on.
            m_rOwner.Work().SetLockDoorMode(!r.HasState(TCtrIStateFlag::ctrisLockDoor));
            break;
        case TCtrStatusRow::rowSecurity:
            if (r.HasFlag(TCtrFlag::ctrfExtAsk))
                m_rOwner.Work().SetSecurityMode(!r.HasState(TCtrIStateFlag::ctrisSecurityMode));
            break;
        case TCtrStatusRow::rowEmergency: m_rOwner.Work().SetEvacuationMode(CtrEvacuationTarget(r)); break;
        default: break;
        }
    });
}

bool TfmCtrInfoPg::DoChangeMaxCvd19Dlg(int ASlot)
{
    // Stays false if the guarded block does not get as far as the result.
    bool fOk = false;
    Guarded([&] { fOk = ShowMaxCvd19Dlg(m_rOwner.PageHost().DialogParent(this), m_rOwner, ASlot); });
    return fOk;
}

// True says that the transfer was started, not that it has ended. ASave chooses the direction:
// true writes to the controller, false reads from it.
bool TfmCtrInfoPg::DoSyncAllMaxCvd19(bool ASave)
{
    bool fStarted = false;
    Guarded([&] { fStarted = StartMaxCvd19Sync(m_rOwner.Work(), ASave); });
    return fStarted;
}

void TfmCtrInfoPg::PrepareStatusMenu(int ARow)
{
    m_fAntiCovidMenu = IsCvdStatusRow(ARow);
    // "Change the maximum..." works on the current row, so the row that was clicked is made
    // current before the menu opens.
    if (ARow >= 0)
        lvCtrStatus->setCurrentItem(m_aStatusRows[size_t(ARow)]);
    const bool fConnected = m_rOwner.IsCtrConnected();
    const TCtrStatusMenu m = CtrStatusMenuState(CtrI(), m_fAntiCovidMenu, fConnected);
    menuCtrMode->menuAction()->setVisible(m.fModesVisible);
    // The same order as in CreateActions, since m_aModeActions is matched with it by position.
    static const TCtrMode kModes[] = {TCtrMode::cmNormal, TCtrMode::cmBlock, TCtrMode::cmFree, TCtrMode::cmWait};
    for (size_t i = 0; i < m_aModeActions.size(); ++i) {
        m_aModeActions[i]->setEnabled(m.fModesEnabled);
        // The tick follows the mode in the record, which also corrects a tick set by a click that
        // did not change the mode.
        m_aModeActions[i]->setChecked(CtrI().m_nCtrMode == kModes[i]);
    }
    actChangeMax->setVisible(m.fCvdVisible);
    actReadMaxs->setVisible(m.fCvdVisible);
    actWriteMaxs->setVisible(m.fCvdVisible);
    actReadMaxs->setEnabled(m.fCvdSyncEnabled);
    actWriteMaxs->setEnabled(m.fCvdSyncEnabled);
}

// ---- copies, files, firmware ---------------------------------------------------------------------------------

void TfmCtrInfoPg::CopyCtrInfo()
{
    QStringList aCaptions, aValues;
    for (QTreeWidgetItem* p : m_aInfoRows) {
        aCaptions << p->text(0);
        aValues << p->text(1);
    }
    // The options stand in a label and not in a row, so their line is added by hand: caption,
    // colon, tab, value, line end.
    QGuiApplication::clipboard()->setText(InfoRowsCopyText(aCaptions, aValues) + labCtrFlags->text() +
                                          QStringLiteral(":\t") + stCtrFlags->text() + QStringLiteral("\r\n"));
}

void TfmCtrInfoPg::CopyCtrStatus()
{
    QStringList aCaptions, aValues;
    // All status rows are handed over, those of a hidden group included.
    for (QTreeWidgetItem* p : m_aStatusRows) {
        aCaptions << p->text(0);
        aValues << p->text(1);
    }
    QGuiApplication::clipboard()->setText(InfoRowsCopyText(aCaptions, aValues) + QStringLiteral("\r\n"));
}

bool TfmCtrInfoPg::DoExportToJsonFile()
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkSave;
    request.sFilter = QStringLiteral("JSON files|*.json");
    request.sFileName = CtrJsonFileName(CtrI());
    request.sDefaultExt = QStringLiteral("json");
    const QString sPath = ExecutePathDialogForOne(this, request);
    // An empty path means that the dialog was cancelled.
    if (sPath.isEmpty())
        return false;
    bool fDone = false;
    Guarded([&] {
        CtrI().ExportToJsonFile(sPath);
        // Set after the export, so an export that throws leaves the answer false.
        fDone = true;
    });
    return fDone;
}

bool TfmCtrInfoPg::DoImportFromJsonFile()
{
    // Shift keeps the import from clearing. It is read before the dialog opens, because by the
    // time a file is chosen the key may have been released.
    const bool fClear = !QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    TPathDialogRequest request;
    request.sFilter = QStringLiteral("JSON files|*.json|All Files (*.*)|*.*");
    request.sFileName = CtrJsonFileName(CtrI());
    const QString sPath = ExecutePathDialogForOne(this, request);
    if (sPath.isEmpty())
        return false;
    Guarded([&] {
        QString sWhy;
        // The reason is shown only if the import gave one. Without an open database no key formats
        // are passed.
        if (!CtrI().ImportFromJsonFile(sPath, fClear, g_pDbDoc != nullptr ? &g_pDbDoc->m_oKeyFmts : nullptr, &sWhy) &&
            !sWhy.isEmpty())
            AppMsgBox(sWhy, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    });
    // True says that a file was chosen, whatever came of the import.
    return true;
}

void TfmCtrInfoPg::DoUpdateFirmware()
{
    Guarded([&] {
        TCtrFwInfo rInfo;
        // Without a known firmware for this model and type the command ends silently, and no file
        // dialog is opened.
        if (g_pApp == nullptr || !g_pApp->GetAutoCtrFwInfo(CtrI().m_nModel, CtrI().m_nFwType, rInfo))
            return;
        const QString sPath = ChooseFirmwareFile(m_rOwner.PageHost().DialogParent(this), rInfo.m_sFilename);
        // The chosen file may be missing by now, so its existence is checked before it is handed
        // to the tab.
        if (!sPath.isEmpty() && QFileInfo::exists(sPath))
            m_rOwner.SetFirmware(sPath);
    });
}

// ---- state ---------------------------------------------------------------------------------------------------

void TfmCtrInfoPg::UpdateActions()
{
    const TCtrLink oLink = m_rOwner.Work().Link();
    // Connect is off only when controller and converter are both enabled. With the controller
    // enabled and the converter not, it stays available, and Disconnect next to it needs just a
    // controller.
    actConnect->setEnabled(!(oLink.Enabled() && oLink.CvtEnabled()));
    actDisconnect->setEnabled(m_rOwner.HasCtr());
    actLinesRead->setEnabled(IsCtrOpen());
    // The tick follows the setting, which may have been changed elsewhere.
    actReReadLines->setChecked(RereadLinesWanted());
    actChangeCtrAddr->setEnabled(m_rOwner.IsCtrConnected() && !CvtAdvancedMode());
}

void TfmCtrInfoPg::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Fonts are set at the first show; later changes come through OnAppSettingsChange.
    if (!m_fPageInit) {
        m_fPageInit = true;
        UpdateFonts();
    }
    // Catches up on status changes that were only marked while the page was hidden.
    if (!m_fCtrStatusInit)
        UpdateCtrStatus();
    // The counterpart of the check in CtrNotifyConnectChanged, for a controller that was connected
    // while the page was out of sight.
    if (m_rOwner.IsCtrConnected() && RereadLinesWanted() && !InfoLinesRead() && !m_fReadingLines)
        StartReadLines();
    // Comes after the fonts and values are in place, as the heights are measured from the rows.
    FitLists();
    UpdateActions();
}

bool TfmCtrInfoPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The same question as in the delegate decides whether there is a button, so a press where no
    // icon is painted passes on to the list. A press on a button is consumed and does not reach
    // the list.
    if (AWatched == lvCtrInfo->viewport() && AEvent->type() == QEvent::MouseButtonPress) {
        const int nRow = InfoRowButtonAt(lvCtrInfo, static_cast<QMouseEvent*>(AEvent)->position().toPoint(), [this](int ARow) {
            return CtrInfoRowButton(ARow, HasHandle(), CvtAdvancedMode()) != TCtrInfoButton::btnNone;
        });
        if (nRow >= 0) {
            RunInfoRowAction(TCtrInfoRow(nRow));
            return true;
        }
    } else if (AEvent->type() == QEvent::KeyPress) {
        const auto* pKey = static_cast<QKeyEvent*>(AEvent);
        if (AWatched == lvCtrInfo && pKey->key() == Qt::Key_Space) {
            // The space bar runs the current row's action; a negative number means that no row is
            // current, and the key passes on.
            if (const int nRow = InfoRowCurrent(lvCtrInfo); nRow >= 0) {
                RunInfoRowAction(TCtrInfoRow(nRow));
                return true;
            }
        } else if (AWatched == lvCtrStatus && (pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter) &&
                   pKey->modifiers() == Qt::NoModifier) {
            // Enter opens the dialog for the maximum rows only. On the rows that switch a
            // controller mode it does nothing here, so a stray key sends no command.
            if (const int nRow = InfoRowCurrent(lvCtrStatus); IsCvdStatusRow(nRow)) {
                DoChangeMaxCvd19Dlg(nRow - kCtrFirstCvdRow);
                return true;
            }
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
