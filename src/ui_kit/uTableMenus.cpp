/*
 * Builds the sort submenu of a table, answers hover questions for its header and cell images, and
 * paints its small pictures. A TSortMenu hangs on its QMenu by a dynamic property: Build stores it
 * there, Of finds it again, and Tick sets its marks from the signed sort column. Clicks leave
 * through the callbacks given to Build, so the sort state itself lives with the caller. Menu items
 * and header hints draw on the same two-part caption resources. The hint functions touch the hint
 * data only after their checks have passed.
 */
#include "ui_kit/uTableMenus.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "ui_kit/uHintWindows.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uTableCtrl.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>

QString SortItemText(TMyTableId ATable, int AColId)
{
    const QString s = LoadResString(GetTableColumnCaption(ATable, AColId));
    const QString sHint = ResHintPart(s);
    return sHint.isEmpty() ? ResCaptionPart(s) : ResCaptionPart(s) + QStringLiteral(" (") + sHint + QStringLiteral(")");
}

// Clicks reach the caller through the callbacks, and nothing here calls Tick, so the owner must
// call it to bring the marks and the enabled state of the directions in line with the sort.
TSortMenu* TSortMenu::Build(QMenu* AParent, TMyTableId ATable, int AFirstCol, std::function<int()> AGetSort,
                            std::function<void(int)> ASetSort, std::function<void(int)> ASetSortCol)
{
    auto* r = new TSortMenu;
    r->pMenu = AParent->addMenu(QObject::tr("Sort"));
    // One exclusive group holds "No Sort" and the columns, and a second one the directions, so
    // that a column and a direction can be checked together.
    auto* pGroup = new QActionGroup(r->pMenu);
    r->pNoSort = r->pMenu->addAction(QObject::tr("No Sort"), [ASetSort] { ASetSort(0); });
    r->pNoSort->setCheckable(true);
    pGroup->addAction(r->pNoSort);
    r->pMenu->addSeparator();
    // The column count is itself a valid id, hence <=: with AFirstCol 2 and five columns the items
    // are 2, 3, 4 and 5.
    for (int id = AFirstCol; id <= GetTableColumnCount(ATable); ++id) {
        QAction* a = r->pMenu->addAction(SortItemText(ATable, id), [ASetSortCol, id] { ASetSortCol(id); });
        a->setCheckable(true);
        // Tick reads this id back to find the item of the sorted column.
        a->setData(id);
        pGroup->addAction(a);
        r->aColumns.push_back(a);
    }
    r->pMenu->addSeparator();
    auto* pDir = new QActionGroup(r->pMenu);
    // The directions keep the column and set its sign: from -3, Ascending stores 3 and Descending
    // -3. A sort of 0 stays 0 either way, so a direction can't start a sort.
    r->pAsc = r->pMenu->addAction(QObject::tr("Ascending"), [AGetSort, ASetSort] { ASetSort(std::abs(AGetSort())); });
    r->pDesc =
        r->pMenu->addAction(QObject::tr("Descending"), [AGetSort, ASetSort] { ASetSort(-std::abs(AGetSort())); });
    for (QAction* a : {r->pAsc, r->pDesc}) {
        a->setCheckable(true);
        pDir->addAction(a);
    }
    r->pMenu->setProperty("brelvSortMenu", QVariant::fromValue(static_cast<void*>(r)));
    // The struct dies with its menu, so a pointer from Build or Of must not be kept beyond the
    // menu's life.
    QObject::connect(r->pMenu, &QObject::destroyed, [r] { delete r; });
    return r;
}

TSortMenu* TSortMenu::Of(const QMenu* AMenu)
{
    // A menu without the property yields an invalid QVariant, which converts to a null pointer.
    return AMenu != nullptr ? static_cast<TSortMenu*>(AMenu->property("brelvSortMenu").value<void*>()) : nullptr;
}

// Setting a check mark emits toggled and not triggered, so none of the callbacks run from here.
// For -3 the item with id 3 and Descending are checked.
void TSortMenu::Tick(int ASort) const
{
    for (QAction* a : aColumns)
        a->setChecked(a->data().toInt() == std::abs(ASort));
    pNoSort->setChecked(ASort == 0);
    pAsc->setEnabled(ASort != 0);
    pDesc->setEnabled(ASort != 0);
    pAsc->setChecked(ASort > 0);
    pDesc->setChecked(ASort < 0);
}

int ColumnTagAt(const TListView& AList, int AColumn)
{
    // An index outside the header gives 0, the value BindColumnHints takes as no column.
    if (AColumn < 0 || AColumn >= AList.ColumnCount())
        return 0;
    return AList.Column(AList.GetColumnOrder(AColumn)).m_nTag;
}

void BindColumnHints(TListView& AList, TMyTableId ATable)
{
    AList.OnGetColumnHint = [pList = &AList, ATable](TCustomListView*, int AColumn, QString& VHint) {
        const int nTag = ColumnTagAt(*pList, AColumn);
        // Without a tag or a caption VHint keeps what it came in with.
        if (const char* pText = nTag != 0 ? GetTableColumnCaption(ATable, nTag) : nullptr)
            VHint = ResHintPart(LoadResString(pText));
    };
}

bool CellImageHint(TListView* AList, int ARow, int AColumn, int AColTag, const QString& AText,
                   THintWindowClass AWindowClass, THintInfo& VInfo)
{
    const int nOrder = AList->GetColumnOrder(AColumn);
    if (nOrder < 0 || nOrder >= AList->ColumnCount() || AList->Column(nOrder).m_nTag != AColTag)
        return false;
    QRect rcIcon;
    // The icon rectangle is in viewport coordinates, and the cursor position is compared in the
    // same ones; the results below are mapped to the screen.
    if (!AList->GetSubItemRect(ARow, nOrder, TDisplayCode::drIcon, rcIcon) || !rcIcon.contains(VInfo.CursorPos))
        return false;
    VInfo.HintStr = AText;
    VInfo.HintWindowClass = std::move(AWindowClass);
    VInfo.CursorRect = QRect(AList->viewport()->mapToGlobal(rcIcon.topLeft()), rcIcon.size());
    // QRect::bottom() is the last row inside: an icon at top 20 and 16 high ends at 35, so the
    // hint starts at 36, just below it.
    VInfo.HintPos = AList->viewport()->mapToGlobal(QPoint(rcIcon.left(), rcIcon.bottom() + 1));
    return true;
}

bool CellImageCommentHint(TListView* AList, int ARow, int AColumn, int AColTag, const QString& AText, THintInfo& VInfo)
{
    if (!g_pAppSettings || !g_pAppSettings->m_fShowCommentHint || AText.isEmpty())
        return false;
    return CellImageHint(
        AList, ARow, AColumn, AColTag, AText,
        [](QWidget* AParent) -> THintWindow* { return new TCommentHint(AParent); }, VInfo);
}

std::unique_ptr<TImageList> MakeTableImages()
{
    // Images are addressed by their position, so the order of the Add calls is part of the
    // contract; a new picture belongs at the end.
    auto pImages = std::make_unique<TImageList>(QSize(16, 16));
    const auto draw = [](const std::function<void(QPainter&)>& ADraw) {
        QPixmap pm(16, 16);
        // A new QPixmap has undefined content, so it is cleared before anything is painted.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        ADraw(p);
        return pm;
    };
    // A note with lines: the description has more lines than the cell shows.
    pImages->Add(draw([](QPainter& p) {
        p.setPen(QColor(0x80, 0x70, 0x20));
        p.setBrush(QColor(0xFF, 0xF0, 0xA0));
        p.drawRect(QRectF(3.5, 2.5, 9, 11));
        // Three text lines, at y 5, 8 and 11; the added half centres a one-pixel pen on a pixel
        // row and keeps it sharp under antialiasing.
        for (int y = 5; y <= 11; y += 3)
            p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
    }));
    // A portrait: the holder's photo file exists.
    pImages->Add(draw([](QPainter& p) {
        p.setPen(QColor(0x30, 0x50, 0x80));
        p.setBrush(QColor(0xC8, 0xDC, 0xF0));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(0x30, 0x50, 0x80));
        p.drawEllipse(QRectF(6, 4.5, 4, 4));
        // Angles count in sixteenths of a degree, so this is the upper half of the ellipse:
        // shoulders that end at y 13, inside the frame.
        p.drawChord(QRectF(4, 9, 8, 8), 0, 180 * 16);
    }));
    // A pencil: the row opens in its dialog.
    pImages->Add(draw([](QPainter& p) {
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(QColor(0xF0, 0xC0, 0x40));
        p.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(4, 10), QPointF(11, 3), QPointF(13, 5), QPointF(6, 12)}));
        p.setBrush(QColor(0x40, 0x40, 0x40));
        p.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(3.7, 11), QPointF(5, 12.3)}));
    }));
    return pImages;
}
