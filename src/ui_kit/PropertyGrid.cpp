/*
 * Shows the items of a TPropertyGridData in a QTreeView and turns mouse, keyboard and resize
 * events into changes of that data. The data reports back through two callbacks: RowsChanged
 * rebuilds the model and restores widths and selection, while CurrentChanged moves the view's
 * selection; both end by placing the owner's editor again. Cell geometry for hit tests and parts
 * goes through CellInput, which packs a row's state for the layout helpers. Column widths can be
 * set by the program or by the user, and m_fSettingWidths tells the two apart, so code here that
 * calls resizeSection raises it first.
 */
#include "ui_kit/PropertyGrid.h"

#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uKitSetters.h"
#include "ui_kit/uTableCellLayout.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

// The grid's rows for the view: one row per listed item, the name and one column per value.
class TPropertyGridModel : public QAbstractTableModel
{
public:
    TPropertyGridModel(TPropertyGridData* AData, const TPropertyGrid* AGrid) : m_pData(AData), m_pGrid(AGrid) {}

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override
    {
        // The rows are flat, so a valid parent has no children; nesting shows through the item's
        // level and not through the model.
        return AParent.isValid() ? 0 : m_pData->RowCount();
    }
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override
    {
        return AParent.isValid() ? 0 : 1 + m_pData->ValueCount();
    }
    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        // Roles other than the display text get nothing, since the grid paints fonts, colours and
        // pictures itself.
        if (ARole != Qt::DisplayRole || !AIndex.isValid())
            return {};
        TPropertyItem* item = m_pData->RowItems(AIndex.row());
        if (!item)
            return {};
        // Column 0 is the name, so value n sits in column n + 1: column 2 reads m_aValues index 1.
        // value() yields an empty string when the list is shorter.
        return AIndex.column() == 0 ? item->Name()
                                    : m_pData->RetrieveItem(AIndex.row()).m_aValues.value(AIndex.column() - 1);
    }
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
    {
        if (AOrientation != Qt::Horizontal)
            return {};
        // The alignment role is answered before the display-role test below, which would otherwise
        // turn it away. The header thus follows the same alignment as the cells under it.
        if (ARole == Qt::TextAlignmentRole)
            return QVariant::fromValue(HorzAlignment(m_pGrid->ColumnAlignment(ASection)) | Qt::AlignVCenter);
        if (ARole != Qt::DisplayRole)
            return {};
        return ASection == 0 ? QApplication::translate("PropertyGrid", "Name")
                             : QApplication::translate("PropertyGrid", "Value");
    }
    // Makes the view and the header ask for the counts and texts again. The model keeps no copy of
    // the rows, so there is nothing to update between the two calls.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    void HeaderChanged(int ASection) { Q_EMIT headerDataChanged(Qt::Horizontal, ASection, ASection); }

private:
    // Not owned; the grid owns both the data and this model.
    TPropertyGridData* m_pData;
    const TPropertyGrid* m_pGrid;
};

namespace {

// Rows are as high as the fonts, the category font, the pictures and the minimum row height ask.
class TPropertyRowDelegate : public QStyledItemDelegate
{
public:
    TPropertyRowDelegate(TPropertyGrid* AGrid) : QStyledItemDelegate(AGrid), m_pGrid(AGrid) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // A capital and a letter with a descender together stand for the full height of a text
        // line.
        const QString sSample = QStringLiteral("Wg");
        // The index is ignored, so all rows get one height, as setUniformRowHeights requires. With
        // fonts 13 and 15 high, no pictures and a minimum of 16, the result is 16; pictures 20
        // high would raise it to 20.
        const int h = std::max({m_pGrid->fontMetrics().boundingRect(sSample).height(),
                                QFontMetrics(m_pGrid->CategoryFont()).boundingRect(sSample).height(),
                                m_pGrid->SmallImages() ? m_pGrid->SmallImages()->Height() : 0,
                                m_pGrid->MinRowHeight()});
        return QSize(10, h);
    }

private:
    TPropertyGrid* m_pGrid;
};

// Least width in pixels of a column, used by the header, by dragging and by the fitting of the
// value columns.
constexpr int c_nMinColumnWidth = 10;

} // namespace

// The model takes a raw pointer to the data, which relies on m_oData being declared before
// m_pModel: it is built first and destroyed last.
TPropertyGrid::TPropertyGrid(QWidget* AParent)
    : QTreeView(AParent), m_oData(std::make_unique<TPropertyGridData>()),
      m_pModel(std::make_unique<TPropertyGridModel>(m_oData.get(), this))
{
    m_oCategoryFont = font();
    m_oCategoryFont.setBold(true);
    // setModel gives the view a new selection model, so the connection to selectionModel() below
    // has to come after it.
    setModel(m_pModel.get());
    setItemDelegate(new TPropertyRowDelegate(this));
    // Branch signs, indentation and expanding by the tree are switched off, because the grid draws
    // and handles them from the items' levels.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without mouse tracking, moves arrive only while a button is down, and the cursor could not
    // change over a column edge.
    setMouseTracking(true);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(c_nMinColumnWidth);
    header()->setDefaultSectionSize(150);
    m_oData->OnRowsChanged = [this](TPropertyGridData*) { RowsChanged(); };
    m_oData->OnCurrentChanged = [this](TPropertyGridData*) { CurrentChanged(); };
    // resizeSection emits this signal for the program's own changes too. The flag keeps those from
    // being taken for the user's and from overwriting the saved ratios.
    connect(header(), &QHeaderView::sectionResized, this, [this](int ASection) {
        if (!m_fSettingWidths)
            UserResizedColumn(ASection);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& ACurrent) {
        if (!ACurrent.isValid())
            return;
        TPropertyItem* item = m_oData->RowItems(ACurrent.row());
        // CurrentChanged selects the row of the item that is already current and so comes back
        // here; stopping on the same item breaks that loop.
        if (!item || item == m_oData->CurrentProperty())
            return;
        // Moving to another row keeps the value column the user was in, or falls back to the first
        // value when the old index is out of range.
        int idx = m_oData->CurrentValueIdx();
        if (idx < 0 || idx >= ValueColumnCount())
            idx = 0;
        m_oData->SetCurrent(item, idx, true);
    });
    m_oData->SetValueCount(1);
    m_pModel->Reset();
}

// The callbacks and connections capture this, so they are cut before the members go. The model is
// taken from the view because the QTreeView base is destroyed after m_pModel.
TPropertyGrid::~TPropertyGrid()
{
    m_oData->OnRowsChanged = nullptr;
    m_oData->OnCurrentChanged = nullptr;
    // The header and the selection model outlive the rows they would report on.
    disconnect(header(), nullptr, this, nullptr);
    disconnect(selectionModel(), nullptr, this, nullptr);
    setModel(nullptr);
}

void TPropertyGrid::SetValueColumnCount(int ACount)
{
    // Counts below 1 are raised to 1, so there is always a value column.
    m_oData->SetValueCount(std::max(ACount, 1));
    m_pModel->Reset();
    PostFit();
}

void TPropertyGrid::SetEditor(QWidget* Value)
{
    if (FEditor == Value)
        return;
    if (FEditor)
        FEditor->hide();
    // The grid does not own the editor: the previous one is just hidden, and the QPointer turns
    // null if the owner deletes the new one.
    FEditor = Value;
    PlaceEditor();
}

void TPropertyGrid::SetMinRowHeight(int Value)
{
    AssignChanged(FMinRowHeight, Value, [this] {
        m_pModel->Reset();
        RowsChanged();
    });
}

void TPropertyGrid::SetSmallImages(TImageList* Value)
{
    if (m_pSmallImages == Value)
        return;
    m_pSmallImages = Value;
    m_pModel->Reset();
    RowsChanged();
}

void TPropertyGrid::SetCategoryFont(const QFont& Value)
{
    AssignChanged(m_oCategoryFont, Value, [this] {
        m_pModel->Reset();
        RowsChanged();
    });
}

TAlignment TPropertyGrid::ColumnAlignment(int AColumn) const
{
    return AColumn >= 0 && size_t(AColumn) < m_aColumnAlign.size() ? m_aColumnAlign[size_t(AColumn)]
                                                                    : TAlignment::taLeftJustify;
}

void TPropertyGrid::SetColumnAlignment(int AColumn, TAlignment Value)
{
    if (AColumn < 0 || ColumnAlignment(AColumn) == Value)
        return;
    // The list grows only as far as needed, with left alignment in the gaps: setting column 2 on
    // an empty list makes three entries.
    if (size_t(AColumn) >= m_aColumnAlign.size())
        m_aColumnAlign.resize(size_t(AColumn) + 1, TAlignment::taLeftJustify);
    m_aColumnAlign[size_t(AColumn)] = Value;
    // The header learns of the change through the model's signal, while the cells are painted by
    // the grid and need their own update.
    m_pModel->HeaderChanged(AColumn);
    viewport()->update();
}

void TPropertyGrid::SetCurrent(TPropertyItem* AProp, int AValueIdx, bool ANotify)
{
    m_oData->SetCurrent(AProp, AValueIdx, ANotify);
}

// Brings the view in line after the data's rows changed. Widths are read before the model reset
// and put back after it, then the selection, a deferred fit and the editor follow, since they
// depend on the new rows.
void TPropertyGrid::RowsChanged()
{
    // A model reset puts the header's sections back to their default size: the widths the user or
    // the owner gave the columns stay across a rebuild of the rows (a filter, a fold).
    std::vector<int> widths;
    for (int c = 0; c < header()->count(); ++c)
        widths.push_back(header()->sectionSize(c));
    m_pModel->Reset();
    // With a different number of columns the old widths no longer belong to the same columns, so
    // they are dropped and left to the fit.
    if (int(widths.size()) == header()->count()) {
        m_fSettingWidths = true;
        for (int c = 0; c < int(widths.size()); ++c)
            header()->resizeSection(c, widths[size_t(c)]);
        m_fSettingWidths = false;
    }
    // A row below 0 means the current item is not listed, for instance after a filter, so there is
    // nothing to select.
    if (TPropertyItem* current = m_oData->CurrentProperty(); current && current->Row() >= 0)
        selectionModel()->setCurrentIndex(m_pModel->index(current->Row(), 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    PostFit();
    viewport()->update();
    PlaceEditor();
}

void TPropertyGrid::CurrentChanged()
{
    TPropertyItem* current = m_oData->CurrentProperty();
    if (current && current->Row() >= 0) {
        const QModelIndex index = m_pModel->index(current->Row(), 0);
        // The row is scrolled into view before PlaceEditor runs, because the editor is hidden when
        // its cell lies outside the viewport.
        scrollTo(index);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else
        selectionModel()->clearSelection();
    viewport()->update();
    PlaceEditor();
}

// The vertical extent comes from the row's first column and the horizontal one from the header,
// which already takes scrolling into account. For a category the column is ignored.
QRect TPropertyGrid::CellRect(int ARow, int AColumn) const
{
    const QRect row = visualRect(m_pModel->index(ARow, 0));
    TPropertyItem* item = m_oData->RowItems(ARow);
    if (item && item->PropType() == TPropItemType::pitCategory)
        return QRect(0, row.y(), viewport()->width(), row.height());
    return QRect(header()->sectionViewportPosition(AColumn), row.y(), header()->sectionSize(AColumn), row.height());
}

QSize TPropertyGrid::CheckSize() const
{
    return QSize(style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
                 style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this));
}

TPropCellInput TPropertyGrid::CellInput(int ARow, int AColumn) const
{
    TPropCellInput in;
    TPropertyItem* item = m_oData->RowItems(ARow);
    in.rcCell = CellRect(ARow, AColumn);
    // Scrolled 40 pixels to the right, the row starts at -40 in the viewport.
    in.nRowLeft = -header()->offset();
    in.nColumn = AColumn;
    in.nLevel = m_oData->RetrieveItem(ARow).m_nLevel;
    in.fHasChildren = item && item->Count() > 0;
    in.fCategory = item && item->PropType() == TPropItemType::pitCategory;
    in.fCheckbox = item && item->PropType() == TPropItemType::pitCheckbox;
    in.nAlign = ColumnAlignment(AColumn);
    if (m_pSmallImages)
        in.szImages = m_pSmallImages->Size();
    in.fItemImage = item && item->ImageIndex() >= 0;
    in.szCheck = CheckSize();
    return in;
}

bool TPropertyGrid::GetSubItemRect(int ARow, int AColumn, TDisplayCode ACode, QRect& Rect) const
{
    Rect = QRect();
    TPropertyItem* item = m_oData->RowItems(ARow);
    if (ARow < 0 || ARow >= m_oData->RowCount() || !item || AColumn < 0 || AColumn >= m_pModel->columnCount())
        return false;
    // A category has one cell across the row, so whichever column is asked for, its parts are laid
    // out as column 0.
    Rect = PropCellPartRect(CellInput(ARow, item->PropType() == TPropItemType::pitCategory ? 0 : AColumn), ACode);
    return true;
}

// Finds the row from the view and the column from the header, then lets PropHitTestCell name the
// part. Outside the viewport, or where no item or column lies, both outputs stay -1.
THitTests TPropertyGrid::HitTest(int X, int Y, int& VItem, int& VColumn, bool ACheckTextWidth) const
{
    VItem = VColumn = -1;
    THitTests r = OutsideViewport(viewport()->size(), X, Y);
    if (!r.IsEmpty())
        return r;
    const QModelIndex index = indexAt(QPoint(X, Y));
    const int nColumn = header()->logicalIndexAt(X);
    TPropertyItem* item = index.isValid() ? m_oData->RowItems(index.row()) : nullptr;
    if (!item || nColumn < 0)
        return r.Include(THitTest::htNowhere);
    VItem = index.row();
    VColumn = nColumn;
    const bool fCategory = item->PropType() == TPropItemType::pitCategory;
    // The layout uses column 0 for a category, but VColumn still reports the column under the
    // mouse.
    const TPropCellInput in = CellInput(VItem, fCategory ? 0 : nColumn);
    if (!ACheckTextWidth)
        return PropHitTestCell(in, QPoint(X, Y), nullptr);
    const QFontMetrics fm(fCategory ? m_oCategoryFont : font());
    const QString text = fCategory || nColumn == 0 ? item->Name() : m_oData->RetrieveItem(VItem).m_aValues.value(nColumn - 1);
    // With an extent the label counts only where its text is; the null pointer above leaves out
    // that check. The font must be the one the row is painted with.
    const QSize extent(fm.horizontalAdvance(text), fm.height());
    return PropHitTestCell(in, QPoint(X, Y), &extent);
}

void TPropertyGrid::paintEvent(QPaintEvent* AEvent)
{
    const int first = indexAt(QPoint(0, 0)).row();
    const int last = indexAt(QPoint(0, viewport()->height() - 1)).row();
    // Tells the data which rows are about to be painted. When the rows end above the viewport's
    // bottom, indexAt finds none there and the last row is used; in an empty grid first is -1 and
    // no hint is given.
    if (first >= 0)
        m_oData->DataHint(first, last >= 0 ? last : m_oData->RowCount() - 1);
    QTreeView::paintEvent(AEvent);
}

void TPropertyGrid::PlaceEditor()
{
    if (!FEditor)
        return;
    TPropertyItem* item = m_oData->CurrentProperty();
    const int idx = m_oData->CurrentValueIdx();
    // The editor shows only for a listed, writable custom item with a valid value index; otherwise
    // it is hidden.
    bool show = item && item->Row() >= 0 && item->PropType() == TPropItemType::pitCustom && !item->ReadOnly() &&
                idx >= 0 && idx < ValueColumnCount();
    QRect cell;
    if (show) {
        cell = CellRect(item->Row(), idx + 1);
        // Under the header (above the viewport) or below the rows shown: hidden.
        show = cell.y() >= 0 && cell.y() < viewport()->height();
    }
    if (show) {
        QWidget* parent = FEditor->parentWidget();
        // The editor need not be a child of the viewport, so the cell's corner is converted
        // through global co-ordinates into the parent's.
        const QPoint at = parent ? parent->mapFromGlobal(viewport()->mapToGlobal(cell.topLeft())) : cell.topLeft();
        FEditor->setGeometry(QRect(at, cell.size()));
        FEditor->show();
        FEditor->raise();
        return;
    }
    // Focus is read before hiding, since a hidden widget loses it. The grid then takes it back, so
    // that the keyboard keeps working in the list.
    const bool hadFocus = FEditor->hasFocus() || FEditor->isAncestorOf(QApplication::focusWidget());
    FEditor->hide();
    if (hadFocus)
        setFocus();
}

// Merges requests: several resizes and rebuilds before the event loop runs lead to one fit. The
// timer is bound to this and lapses if the grid is destroyed first.
void TPropertyGrid::PostFit()
{
    if (m_fFitPosted)
        return;
    m_fFitPosted = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before fitting, so a request made during the fit can post another one.
        m_fFitPosted = false;
        FitColumns();
    });
}

void TPropertyGrid::FitColumns()
{
    const int count = ValueColumnCount();
    m_fSettingWidths = true;
    if (m_fColWidthByContent) {
        // Widths by content ignore the viewport, and the columns may end short of it or run past
        // it.
        for (int c = 1; c <= count; ++c)
            header()->resizeSection(c, GetAutoColumnWidth(c));
    } else {
        const std::vector<int> mins(size_t(count), c_nMinColumnWidth);
        // Space left once the name column and the value columns' minimums are taken: 400 wide, a
        // name of 150 and two values give 400 - 150 - 20 = 230.
        const int available = viewport()->width() - header()->sectionSize(0) - count * c_nMinColumnWidth;
        std::vector<int> widths;
        if (FitValueColumns(m_aValColRatio, mins, available, widths))
            for (int c = 1; c <= count; ++c)
                header()->resizeSection(c, widths[size_t(c - 1)]);
    }
    m_fSettingWidths = false;
    PlaceEditor();
}

// Settles the columns after the user changed one: the widths are redistributed within the
// viewport, and the value columns' shares are saved for later fits. With widths by content the
// column keeps the width it was given.
void TPropertyGrid::UserResizedColumn(int AColumn)
{
    if (m_fColWidthByContent)
        return;
    const int count = m_pModel->columnCount();
    std::vector<int> widths;
    for (int c = 0; c < count; ++c)
        widths.push_back(header()->sectionSize(c));
    const std::vector<int> mins(size_t(count), c_nMinColumnWidth);
    bool changed = false;
    RedistributeColumns(widths, mins, viewport()->width(), AColumn, changed);
    m_fSettingWidths = true;
    for (int c = 0; c < count; ++c)
        header()->resizeSection(c, widths[size_t(c)]);
    m_fSettingWidths = false;
    // Ratios cover the value columns only, so the name column's width at index 0 is left out.
    if (changed)
        SaveValueColumnRatios(std::vector<int>(widths.begin() + 1, widths.end()), m_aValColRatio);
    PlaceEditor();
}

// Measures all listed rows and returns the widest, or 0 without rows. A value text of 60 pixels
// needs 60 + 5 + 4 = 69 when left-aligned and 65 otherwise; a check box needs its own width plus
// 3.
int TPropertyGrid::GetAutoColumnWidth(int AColumn) const
{
    int widest = 0;
    for (int row = 0; row < m_oData->RowCount(); ++row) {
        TPropertyItem* item = m_oData->RowItems(row);
        if (!item)
            continue;
        int w = 0;
        if (AColumn == 0) {
            const bool category = item->PropType() == TPropItemType::pitCategory;
            w = m_oData->RetrieveItem(row).m_nLevel * c_nPropIndent + 2 + (item->Count() > 0 ? c_nPropIndent : 0) +
                (m_pSmallImages ? m_pSmallImages->Width() : 0) +
                QFontMetrics(category ? m_oCategoryFont : font()).horizontalAdvance(item->Name()) + 5;
        } else if (item->PropType() == TPropItemType::pitCheckbox)
            w = CheckSize().width() + 3;
        else
            w = fontMetrics().horizontalAdvance(m_oData->RetrieveItem(row).m_aValues.value(AColumn - 1)) + 5 +
                (ColumnAlignment(AColumn) == TAlignment::taLeftJustify ? 4 : 0);
        widest = std::max(widest, w);
    }
    return widest;
}

int TPropertyGrid::ColumnEdgeAt(int X) const
{
    // The last column's right edge is not offered for dragging. A first column 150 wide,
    // unscrolled, is caught at x from 149 to 151.
    for (int c = 0; c + 1 < m_pModel->columnCount(); ++c) {
        const int edge = header()->sectionViewportPosition(c) + header()->sectionSize(c);
        if (std::abs(X - edge) <= 1)
            return c;
    }
    return -1;
}

void TPropertyGrid::resizeEvent(QResizeEvent* AEvent)
{
    QTreeView::resizeEvent(AEvent);
    // No fit is posted during a drag, as it would override the width under the user's mouse.
    if (m_nResizingCol < 0)
        PostFit();
    PlaceEditor();
}

void TPropertyGrid::scrollContentsBy(int ADx, int ADy)
{
    QTreeView::scrollContentsBy(ADx, ADy);
    PlaceEditor();
}

// Tries the column edge first, then the expand button and indent, and then the ordinary press. The
// first three return early, so they do not change the current row.
void TPropertyGrid::mousePressEvent(QMouseEvent* AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    if (AEvent->button() == Qt::LeftButton) {
        const int edge = ColumnEdgeAt(pos.x());
        if (edge >= 0) {
            m_nResizingCol = edge;
            // Keeps the distance between mouse and width: pressed at 151 on a column 150 wide this
            // is 1, and a move to 181 gives 180.
            m_nResizingX = pos.x() - header()->sectionSize(edge);
            return;
        }
    }
    int nRow = -1, nColumn = -1;
    const THitTests hit = HitTest(pos.x(), pos.y(), nRow, nColumn, false);
    TPropertyItem* item = nRow >= 0 ? m_oData->RowItems(nRow) : nullptr;
    if (item && AEvent->button() == Qt::LeftButton) {
        if (hit.Contains(THitTest::htOnButton)) {
            item->SetExpanded(!item->Expanded());
            return;
        }
        if (hit.Contains(THitTest::htOnIndent))
            return;
    }
    QTreeView::mousePressEvent(AEvent);
    if (!item || item->PropType() == TPropItemType::pitCategory || nColumn < 1)
        return;
    // The base press may already have made this item current with the former value index; this
    // call sets the column that was clicked.
    m_oData->SetCurrent(item, nColumn - 1, true);
    if (FEditor && FEditor->isVisible() && hasFocus())
        FEditor->setFocus();
    // The grid reports the click and leaves changing the value to the owner.
    if (hit.Contains(THitTest::htOnStateIcon) && OnPropertyCheck)
        OnPropertyCheck(this, item, nColumn - 1);
}

void TPropertyGrid::mouseMoveEvent(QMouseEvent* AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    if (m_nResizingCol >= 0) {
        // During the drag just this column changes; the others are adjusted on release.
        m_fSettingWidths = true;
        header()->resizeSection(m_nResizingCol, std::max(pos.x() - m_nResizingX, c_nMinColumnWidth));
        m_fSettingWidths = false;
        return;
    }
    if (ColumnEdgeAt(pos.x()) >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
    QTreeView::mouseMoveEvent(AEvent);
}

void TPropertyGrid::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (m_nResizingCol >= 0) {
        const int column = m_nResizingCol;
        m_nResizingCol = -1;
        UserResizedColumn(column);
        return;
    }
    QTreeView::mouseReleaseEvent(AEvent);
}

void TPropertyGrid::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    const int edge = ColumnEdgeAt(pos.x());
    if (edge >= 0) {
        // The flag holds back the signal's handler, so the redistribution runs once, with the
        // final width, through the explicit call.
        m_fSettingWidths = true;
        header()->resizeSection(edge, GetAutoColumnWidth(edge));
        m_fSettingWidths = false;
        UserResizedColumn(edge);
        return;
    }
    const QModelIndex index = indexAt(pos);
    TPropertyItem* item = index.isValid() ? m_oData->RowItems(index.row()) : nullptr;
    if (item && item->PropType() == TPropItemType::pitCategory) {
        item->SetExpanded(!item->Expanded());
        return;
    }
    QTreeView::mouseDoubleClickEvent(AEvent);
}

void TPropertyGrid::keyboardSearch(const QString& ASearch)
{
    TPropertyItem* current = m_oData->CurrentProperty();
    int nStart = 0;
    // Add decides whether there is something to search for and sets the row to start from; the
    // current row is passed as -1 when there is no current item.
    if (!m_oTypeAhead.Add(ASearch, current ? current->Row() : -1, m_oData->RowCount(), nStart))
        return;
    const int nRow = m_oData->DataFind(TItemFind::ifPartialString, m_oTypeAhead.Text(), nullptr, nStart, true);
    // Without a match the current item stays. If no value was current, index 0 is used.
    if (nRow >= 0)
        m_oData->SetCurrent(m_oData->RowItems(nRow), std::max(m_oData->CurrentValueIdx(), 0), true);
}

void TPropertyGrid::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->modifiers() == Qt::NoModifier) {
        switch (AEvent->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            if (FEditor && FEditor->isVisible()) {
                FEditor->setFocus();
                AEvent->accept();
                return;
            }
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Left and Right go to the data and are accepted, so the tree's own handling of these
            // keys does not run.
            m_oData->KeyLeftRight(AEvent->key() == Qt::Key_Right);
            AEvent->accept();
            return;
        case Qt::Key_Space:
            // Space on another kind of item falls through to the base class.
            if (TPropertyItem* item = m_oData->CurrentProperty();
                item && item->PropType() == TPropItemType::pitCheckbox) {
                if (OnPropertyCheck)
                    OnPropertyCheck(this, item, m_oData->CurrentValueIdx());
                AEvent->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    QTreeView::keyPressEvent(AEvent);
}
