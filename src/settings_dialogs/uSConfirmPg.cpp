/*
 * Shows the confirmations as a list of checkable rows and hands every tick, bulk check or reset to
 * m_oData, which writes it into the dialog's working copy. Init builds the rows, so it has to run
 * once and before UpdateCtrlData(false), which only sets the state of rows already there. Bulk
 * changes go the other way round: the data changes first, then UpdateConfirmCheckBoxes copies it
 * back to the rows under TLockCtrlEvents, so that the refresh is not taken for user edits.
 */
#include "settings_dialogs/uSConfirmPg.h"

#include "foundation/uAppSettings.h"
#include "settings_dialogs/uSettingsPageKit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"

#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

TfmSConfirmPg::TfmSConfirmPg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    lvConfirm = new QListWidget(this);
    lvConfirm->setObjectName(QStringLiteral("lvConfirm"));
    // Extended selection lets "Select All" mark more than one row.
    lvConfirm->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvConfirm->setContextMenuPolicy(Qt::CustomContextMenu);
    menuConfirm = new QMenu(lvConfirm);
    menuConfirm->setObjectName(QStringLiteral("menuConfirm"));
    miCheckAll = NewMenuAction(menuConfirm, "miCheckAll", tr("Check all"));
    miUncheckAll = NewMenuAction(menuConfirm, "miUncheckAll", tr("Uncheck All"));
    menuConfirm->addSeparator();
    miSelectAll = NewMenuAction(menuConfirm, "miSelectAll", tr("Select All"));
    auto* page = new QVBoxLayout(this);
    page->addWidget(lvConfirm);
}

void TfmSConfirmPg::Init()
{
    // Without application settings the action simply has no shortcut.
    if (g_pAppSettings != nullptr)
        miSelectAll->setShortcut(ShortCutToKeySequence(g_pAppSettings->m_rShortcuts[TMyActionKind::maSelectAll].m_nHK));
    {
        TLockCtrlEvents lock;
        const QStringList& captions = m_oData.Captions();
        // The handbook decides the number of rows; a row beyond the known confirmations gets an
        // empty tip.
        for (int row = 0; row < captions.size(); ++row) {
            auto* item = new QListWidgetItem(captions[row], lvConfirm);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // An item shows a box only once it has a check state; the real one comes with
            // UpdateCtrlData(false).
            item->setCheckState(Qt::Unchecked);
            item->setToolTip(TSConfirmPgData::RowTip(row));
        }
    }
    // itemChanged also fires for setCheckState calls in code, hence the test of the lock counter.
    connect(lvConfirm, &QListWidget::itemChanged, this, [this](QListWidgetItem* AItem) {
        if (g_nLockCtrlEvents == 0)
            m_oData.SetRowChecked(lvConfirm->row(AItem), AItem->checkState() == Qt::Checked);
    });
    // The position arrives in viewport coordinates, so the viewport does the mapping.
    connect(lvConfirm, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& APos) { menuConfirm->popup(lvConfirm->viewport()->mapToGlobal(APos)); });
    connect(miCheckAll, &QAction::triggered, this, [this] {
        if (m_oData.SetConfirms(TSConfirmPgData::kAllConfirms))
            UpdateConfirmCheckBoxes();
    });
    connect(miUncheckAll, &QAction::triggered, this, [this] {
        if (m_oData.SetConfirms(0))
            UpdateConfirmCheckBoxes();
    });
    // Highlights the rows; their ticks stay as they are.
    connect(miSelectAll, &QAction::triggered, lvConfirm, &QListWidget::selectAll);
}

void TfmSConfirmPg::UpdateConfirmCheckBoxes()
{
    TLockCtrlEvents lock;
    for (int row = 0; row < lvConfirm->count(); ++row)
        lvConfirm->item(row)->setCheckState(m_oData.RowChecked(row) ? Qt::Checked : Qt::Unchecked);
}

void TfmSConfirmPg::UpdateCtrlData(bool ASave)
{
    // Loading is the only direction with work to do.
    if (!ASave)
        UpdateConfirmCheckBoxes();
}

void TfmSConfirmPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateConfirmCheckBoxes();
}
