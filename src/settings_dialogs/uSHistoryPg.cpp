/*
 * Shows the history groups as a two-level tree and turns a mouse release on a check image into an
 * edit of the working copy. Init has to come first: it makes the two check icons and builds rows
 * that carry just a name and an id. UpdateCtrlData(false) then asks m_oData for the image of each
 * row and column. A click takes the way back: eventFilter finds the row and column, m_oData
 * changes the setting, and the icons are set again from the result.
 */
#include "settings_dialogs/uSHistoryPg.h"

#include "settings_dialogs/uSettingsPageKit.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using C = TSHistoryPgData::TColumn;
constexpr int kIdRole = Qt::UserRole;

} // namespace

TfmSHistoryPg::TfmSHistoryPg(ISettingsDlg& ADlg, QWidget* AParent) : TSettingsPage(ADlg, AParent), m_oData(ADlg)
{
    lvHistory = new QTreeWidget(this);
    lvHistory->setObjectName(QStringLiteral("lvHistory"));
    lvHistory->setColumnCount(3);
    lvHistory->setHeaderLabels({tr("Parameter"), tr("Load"), tr("Save")});
    lvHistory->header()->setSectionsClickable(false);
    lvHistory->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvHistory->header()->setStretchLastSection(false);
    lvHistory->setRootIsDecorated(false);
    // The operator cannot fold a group; InitHistoryList opens them with expandAll once the rows
    // exist.
    lvHistory->setItemsExpandable(false);
    lvHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHistory->viewport()->installEventFilter(this);
    auto* page = new QVBoxLayout(this);
    page->addWidget(lvHistory);
}

void TfmSHistoryPg::Init()
{
    m_aCheck[0] = SettingsCheckImage(lvHistory, false);
    m_aCheck[1] = SettingsCheckImage(lvHistory, true);
    InitHistoryList();
}

void TfmSHistoryPg::InitHistoryList()
{
    TLockCtrlEvents lock;
    lvHistory->clear();
    for (const TSHistoryPgData::TGroup& group : m_oData.Groups()) {
        auto* header = new QTreeWidgetItem(lvHistory, {group.m_sName});
        header->setFirstColumnSpanned(true);
        // Enabled but without the selectable flag, so a group's line cannot be selected like a
        // row.
        header->setFlags(Qt::ItemIsEnabled);
        QFont font = header->font(0);
        font.setBold(true);
        header->setFont(0, font);
        for (const TSHistoryPgData::TRow& row : group.m_aRows) {
            auto* item = new QTreeWidgetItem(header, {row.m_sName});
            item->setData(0, kIdRole, row.m_nId);
        }
    }
    lvHistory->expandAll();
}

QTreeWidgetItem* TfmSHistoryPg::RowOf(int AId) const
{
    // Group lines are left out by their missing parent, as they hold no id and toInt would read
    // that as 0.
    for (QTreeWidgetItemIterator it(lvHistory); *it != nullptr; ++it)
        if ((*it)->parent() != nullptr && (*it)->data(0, kIdRole).toInt() == AId)
            return *it;
    return nullptr;
}

void TfmSHistoryPg::UpdateHistoryCheckBoxes()
{
    TLockCtrlEvents lock;
    for (QTreeWidgetItemIterator it(lvHistory); *it != nullptr; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->parent() == nullptr)
            continue;
        // The cast to TColumn needs the enum in the tree's column order: 0 is hcParameter, 1
        // hcLoad, 2 hcSave.
        for (int column = 0; column < 3; ++column) {
            const TSHistoryPgData::TImage image = m_oData.Image(item->data(0, kIdRole).toInt(), C(column));
            item->setIcon(column, image == TSHistoryPgData::TImage::hiNone
                                      ? QIcon()
                                      : m_aCheck[image == TSHistoryPgData::TImage::hiChecked ? 1 : 0]);
        }
    }
}

// AItem must be a row below a group, because its parent is used without a check. The image is
// centred in the cell's height: a cell 20 pixels high with a 16 pixel icon puts it 2 pixels below
// the top.
QRect TfmSHistoryPg::ImageRect(QTreeWidgetItem* AItem, int AColumn) const
{
    QAbstractItemModel* model = lvHistory->model();
    const QModelIndex group = model->index(lvHistory->indexOfTopLevelItem(AItem->parent()), 0);
    const QRect cell = lvHistory->visualRect(model->index(AItem->parent()->indexOfChild(AItem), AColumn, group));
    const QSize icon = lvHistory->iconSize().isValid() ? lvHistory->iconSize() : QSize(16, 16);
    const int margin = lvHistory->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvHistory) + 1;
    return QRect(cell.left() + margin, cell.top() + (cell.height() - icon.height()) / 2, icon.width(), icon.height());
}

bool TfmSHistoryPg::eventFilter(QObject* AObject, QEvent* AEvent)
{
    if (AObject == lvHistory->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent*>(AEvent)->position().toPoint();
        QTreeWidgetItem* item = lvHistory->itemAt(pos);
        const int column = lvHistory->columnAt(pos.x());
        // The parent test has to stand before ImageRect, which needs a parent. The column is -1
        // when the point lies beside the last one, and a cell without an icon has nothing to
        // click. The button is not looked at, so a release of any of them counts.
        if (item != nullptr && item->parent() != nullptr && column >= 0 && !item->icon(column).isNull() &&
            ImageRect(item, column).contains(pos) && g_nLockCtrlEvents == 0 &&
            m_oData.ImageClicked(item->data(0, kIdRole).toInt(), C(column)))
            UpdateHistoryCheckBoxes();
    }
    return TSettingsPage::eventFilter(AObject, AEvent);
}

void TfmSHistoryPg::UpdateCtrlData(bool ASave)
{
    if (!ASave)
        UpdateHistoryCheckBoxes();
}

void TfmSHistoryPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateHistoryCheckBoxes();
}
