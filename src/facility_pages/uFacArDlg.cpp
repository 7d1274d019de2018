/*
 * Puts a window around TFacArDlgData: it lays out the inherited name, base and description
 * controls, adds the permission grid with its menu and status line, and passes clicks on to the
 * grid's view data. Opened applies the saved columns, runs the base opening and then subscribes to
 * the settings and the document; the destructor takes the subscriptions back. A change of
 * permissions ends in GridChanged, which redraws, recounts and marks the dialog modified, while
 * collapsing rows and controller updates from the document leave that mark alone.
 */
#include "facility_pages/uFacArDlg.h"

#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

TfmFacAccessRightDlg::TfmFacAccessRightDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent)
    : TFacTreeDlg(AHost, std::make_unique<TFacArDlgData>(AFacility, ACreateMode),
                  {tr("Access right properties"), tr("Base access right:"), TSavePosWin::spwFacAccessRightDlg,
                   HelpContext::hcAccessRight},
                  AParent)
{
    setObjectName(QStringLiteral("fmFacAccessRightDlg"));
    setMinimumSize(310, 300);
    CreateControls();
    FinishCreate();
}

// Handlers are removed only if Opened registered them, and each global is tested first because it
// may already be null.
TfmFacAccessRightDlg::~TfmFacAccessRightDlg()
{
    if (m_fSubscribed) {
        if (g_pAppSettings != nullptr)
            g_pAppSettings->RemoveNotifyHandler(this);
        if (g_pDbDoc != nullptr)
            g_pDbDoc->RemoveNotifyHandler(this);
    }
    // The grid goes before the view data it shows.
    delete lvCtrs;
    lvCtrs = nullptr;
}

void TfmFacAccessRightDlg::CreateControls()
{
    auto* pMain = new QVBoxLayout(this);
    auto* pTop = new QGridLayout;
    pTop->addWidget(labName, 0, 0);
    pTop->addWidget(edtName, 1, 0);
    pTop->addLayout(ParentLine(), 2, 0);
    pTop->addWidget(cbParent, 3, 0);
    // Row 4 holds nothing on the left. The description box spans rows 0 to 4, so its extra height
    // goes into this stretching row and the name and base controls stay packed at the top.
    pTop->setRowStretch(4, 1);
    pTop->addWidget(grDescription, 0, 1, 5, 1);
    pTop->setColumnStretch(0, 1);
    pTop->setColumnStretch(1, 1);
    pMain->addLayout(pTop);

    grPermissions = new QGroupBox(tr("Permissions"), this);
    auto* pPerms = new QVBoxLayout(grPermissions);
    lvCtrs = new TListView(grPermissions);
    lvCtrs->SetOptions({TTableOption::toTreeMode, TTableOption::toExpColBtn, TTableOption::toHasLines,
                        TTableOption::toAutoAltRowColor});
    lvCtrs->SetAltRowColor(TColor(0xF8F8E0));
    lvCtrs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvCtrs->setContextMenuPolicy(Qt::CustomContextMenu);
    lvCtrs->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    labPermissionsStatus = new QLabel(grPermissions);
    pPerms->addWidget(lvCtrs, 1);
    pPerms->addWidget(labPermissionsStatus);
    pMain->addWidget(grPermissions, 1);
    pMain->addLayout(ButtonRow());

    menuCtrs = new QMenu(this);
    menuCtrs->addAction(tr("Expand All"), this, [this] { Data().Grid().SetAllCollapsed(false); });
    menuCtrs->addAction(tr("Collapse All"), this, [this] { Data().Grid().SetAllCollapsed(true); });
    menuCtrs->addSeparator();
    menuCtrs->addAction(tr("Clear Permissions"), this, [this] { ClearPermissions(); });

    const std::pair<QObject*, const char*> aNames[] = {{grPermissions, "grPermissions"},
                                                       {lvCtrs, "lvCtrs"},
                                                       {labPermissionsStatus, "labPermissionsStatus"},
                                                       {menuCtrs, "menuCtrs"}};
    for (const auto& [pObj, sName] : aNames)
        pObj->setObjectName(QLatin1String(sName));
    resize(620, 520);

    TArCtrViewData& grid = Data().Grid();
    // The selection is restored after UpdateView because it has to be applied to the rows the list
    // has by then, not to those before the rebuild.
    grid.OnUpdateAllView = [this](TVirtualListViewData*) {
        lvCtrs->UpdateView();
        Data().Grid().RestoreSelect(lvCtrs);
    };
    lvCtrs->SetViewData(&grid);
    // Qt delivers the mouse events of a scroll area to its viewport, so the filter sits there and
    // not on the list itself.
    m_pGridViewport = lvCtrs->viewport();
    m_pGridViewport->installEventFilter(this);
    // For a scroll area Qt gives this position in viewport co-ordinates, hence the mapping through
    // the viewport; the header below maps through itself.
    connect(lvCtrs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuCtrs->popup(lvCtrs->viewport()->mapToGlobal(APos)); });
    connect(lvCtrs->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& APos) {
        const TListColumns columns = lvCtrs->GetColumns();
        Host().ShowColumnsMenu(TMyTableId::mtiArCtrs, lvCtrs->header()->mapToGlobal(APos), &columns, false);
    });
    // Passing true stores the list's columns, passing false applies the stored ones. The lock test
    // keeps moves made while control events are locked from being stored as if the user had
    // dragged a column.
    connect(lvCtrs->header(), &QHeaderView::sectionMoved, this, [this] {
        if (g_nLockCtrlEvents == 0)
            Data().Grid().UpdateColumnState(lvCtrs, true);
    });
}

// The list is refreshed and the status counted after the base opening, so both show the opened
// state. The flag keeps a second call from registering the handlers twice.
void TfmFacAccessRightDlg::Opened()
{
    Data().Grid().UpdateColumnState(lvCtrs, false);
    TFacTreeDlg::Opened();
    lvCtrs->UpdateItems();
    if (!m_fSubscribed) {
        g_pAppSettings->AddNotifyHandler<&TfmFacAccessRightDlg::SettingsChange>(this);
        g_pDbDoc->AddNotifyHandler<&TfmFacAccessRightDlg::DbChange>(this);
        m_fSubscribed = true;
    }
    UpdateStatus();
}

void TfmFacAccessRightDlg::UpdateStatus()
{
    labPermissionsStatus->setText(Data().Grid().StatusText());
}

void TfmFacAccessRightDlg::GridChanged()
{
    lvCtrs->UpdateItems();
    UpdateStatus();
    SetModifiedFlag(true);
}

void TfmFacAccessRightDlg::ClearPermissions()
{
    Data().Grid().ClearPermissions();
    GridChanged();
}

// The expand button is tested before the cell, so a click on it never reaches a permission box; it
// also returns without GridChanged, since folding a row changes no permission. For the other cells
// the list's column index is turned into the column id by m_nTag, because ClickCell works with
// ids, which start at kColTitle = 1. A click outside the rows or columns returns false.
bool TfmFacAccessRightDlg::GridClicked(const QPoint& APos)
{
    int nRow = -1;
    int nCol = -1;
    const THitTests hit = lvCtrs->HitTest(APos.x(), APos.y(), nRow, nCol, false);
    TArCtrViewData& grid = Data().Grid();
    if (!grid.HasRow(nRow) || nCol < 0 || nCol >= lvCtrs->ColumnCount())
        return false;
    if (hit.Contains(THitTest::htOnButton))
        return grid.ToggleCollapsed(nRow);
    if (!grid.ClickCell(nRow, lvCtrs->Column(nCol).m_nTag))
        return false;
    GridChanged();
    return true;
}

bool TfmFacAccessRightDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Compared with the viewport kept at installation: the filter also sees events while the list is
    // being destroyed, when asking the list for its viewport is no longer valid.
    if (AWatched == m_pGridViewport && AEvent->type() == QEvent::MouseButtonPress) {
        auto* pMouse = static_cast<QMouseEvent*>(AEvent);
        // Clicks with Ctrl, Shift or another modifier toggle no box and are left to the list's
        // extended selection. The result is ignored and the event goes on to the base filter, so a
        // plain click can both toggle a box and select its row.
        if (pMouse->button() == Qt::LeftButton && pMouse->modifiers() == Qt::NoModifier)
            GridClicked(pMouse->position().toPoint());
    }
    return TFacTreeDlg::eventFilter(AWatched, AEvent);
}

void TfmFacAccessRightDlg::SettingsChange(TSimpleNotifier*)
{
    if (g_pAppSettings->U().m_nTables.Contains(TMyTableId::mtiArCtrs))
        Data().Grid().UpdateColumnState(lvCtrs, false);
}

// The grid depends on which controllers exist and on their names, by which it is sorted, so other
// controller changes are ignored. UpdateCtrs also drops the controllers that are gone, whose
// pointers would otherwise go into the written permissions.
void TfmFacAccessRightDlg::DbChange(TSimpleNotifier*)
{
    const TDbDoc::TUpdateInfo* u = g_pDbDoc->U();
    if (u == nullptr)
        return;
    using F = TDbDoc::TDbDocUFlag;
    if (u->m_nFlags.Contains(F::ddufCtrMap) ||
        (u->m_nFlags.Contains(F::ddufCtrInfo) && u->m_nCtrInfo.Contains(TCtrIUFlag::ciufName))) {
        Data().Grid().UpdateCtrs();
        UpdateStatus();
    }
}

// QDialog comes here for accepting as well as rejecting, so the column layout is kept even when
// the edits are cancelled.
void TfmFacAccessRightDlg::done(int AResult)
{
    if (lvCtrs != nullptr)
        Data().Grid().UpdateColumnState(lvCtrs, true);
    TFacTreeDlg::done(AResult);
}

// The new right is created through the facility or its base right, not owned by the dialog, so the
// returned pointer outlives the local dlg. It stays null when nothing was created.
TAccessRight* ExecFacAccessRightDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, TAccessRight* AParentAr,
                                    bool APresetParent, QWidget* AParent)
{
    TfmFacAccessRightDlg dlg(AHost, AFacility, ACreateMode, AParent);
    if (ACreateMode && APresetParent)
        dlg.PresetParent(AParentAr);
    ExecModalForm(dlg);
    return dlg.Data().m_pNewItem;
}
