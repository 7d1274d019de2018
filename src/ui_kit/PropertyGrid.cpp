#include "ui_kit/PropertyGrid.h"

#include "ui_kit/uKitLook.h"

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
    explicit TPropertyGridModel(TPropertyGridData* AData) : m_pData(AData) {}

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override
    {
        return AParent.isValid() ? 0 : m_pData->RowCount();
    }
    int columnCount(const QModelIndex& AParent = QModelIndex()) const override
    {
        return AParent.isValid() ? 0 : 1 + m_pData->ValueCount();
    }
    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        if (ARole != Qt::DisplayRole || !AIndex.isValid())
            return {};
        TPropertyItem* item = m_pData->RowItems(AIndex.row());
        if (!item)
            return {};
        return AIndex.column() == 0 ? item->Name()
                                    : m_pData->RetrieveItem(AIndex.row()).m_aValues.value(AIndex.column() - 1);
    }
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
    {
        if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
            return {};
        return ASection == 0 ? QApplication::translate("PropertyGrid", "Name")
                             : QApplication::translate("PropertyGrid", "Value");
    }
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TPropertyGridData* m_pData;
};

namespace {

// Rows are as high as the fonts, the category font and the minimum row height ask.
class TPropertyRowDelegate : public QStyledItemDelegate
{
public:
    TPropertyRowDelegate(TPropertyGrid* AGrid) : QStyledItemDelegate(AGrid), m_pGrid(AGrid) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        QFont bold = m_pGrid->font();
        bold.setBold(true);
        const int h =
            std::max({m_pGrid->fontMetrics().boundingRect(QStringLiteral("Wg")).height(),
                      QFontMetrics(bold).boundingRect(QStringLiteral("Wg")).height(), m_pGrid->MinRowHeight()});
        return QSize(10, h);
    }

private:
    TPropertyGrid* m_pGrid;
};

constexpr int c_nIndent = 16;
constexpr int c_nMinColumnWidth = 10;

} // namespace

TPropertyGrid::TPropertyGrid(QWidget* AParent)
    : QTreeView(AParent), m_oData(std::make_unique<TPropertyGridData>()),
      m_pModel(std::make_unique<TPropertyGridModel>(m_oData.get()))
{
    setModel(m_pModel.get());
    setItemDelegate(new TPropertyRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(c_nMinColumnWidth);
    header()->setDefaultSectionSize(150);
    m_oData->OnRowsChanged = [this](TPropertyGridData*) { RowsChanged(); };
    m_oData->OnCurrentChanged = [this](TPropertyGridData*) { CurrentChanged(); };
    connect(header(), &QHeaderView::sectionResized, this, [this](int ASection) {
        if (!m_fSettingWidths)
            UserResizedColumn(ASection);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& ACurrent) {
        if (!ACurrent.isValid())
            return;
        TPropertyItem* item = m_oData->RowItems(ACurrent.row());
        if (!item || item == m_oData->CurrentProperty())
            return;
        int idx = m_oData->CurrentValueIdx();
        if (idx < 0 || idx >= ValueColumnCount())
            idx = 0;
        m_oData->SetCurrent(item, idx, true);
    });
    m_oData->SetValueCount(1);
    m_pModel->Reset();
}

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
    FEditor = Value;
    PlaceEditor();
}

void TPropertyGrid::SetMinRowHeight(int Value)
{
    if (Value == FMinRowHeight)
        return;
    FMinRowHeight = Value;
    m_pModel->Reset();
    RowsChanged();
}

void TPropertyGrid::SetCurrent(TPropertyItem* AProp, int AValueIdx, bool ANotify)
{
    m_oData->SetCurrent(AProp, AValueIdx, ANotify);
}

void TPropertyGrid::RowsChanged()
{
    m_pModel->Reset();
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
        scrollTo(index);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else
        selectionModel()->clearSelection();
    viewport()->update();
    PlaceEditor();
}

int TPropertyGrid::Indent(int ARow) const
{
    TPropertyItem* item = m_oData->RowItems(ARow);
    const int level = m_oData->RetrieveItem(ARow).m_nLevel;
    return (level + 1) * c_nIndent + 2 - (item && item->Count() == 0 ? c_nIndent : 0);
}

QRect TPropertyGrid::CellRect(int ARow, int AColumn) const
{
    const QRect row = visualRect(m_pModel->index(ARow, 0));
    TPropertyItem* item = m_oData->RowItems(ARow);
    if (item && item->PropType() == TPropItemType::pitCategory)
        return QRect(0, row.y(), viewport()->width(), row.height());
    return QRect(header()->sectionViewportPosition(AColumn), row.y(), header()->sectionSize(AColumn), row.height());
}

QRect TPropertyGrid::CheckBoxRect(const QRect& ACell) const
{
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    return QRect(ACell.x() + 4, ACell.y() + (ACell.height() - h) / 2, w, h);
}

bool TPropertyGrid::OnCheckBox(int ARow, int AColumn, const QPoint& APos) const
{
    TPropertyItem* item = m_oData->RowItems(ARow);
    return item && AColumn >= 1 && item->PropType() == TPropItemType::pitCheckbox &&
           CheckBoxRect(CellRect(ARow, AColumn)).contains(APos);
}

void TPropertyGrid::paintEvent(QPaintEvent* AEvent)
{
    const int first = indexAt(QPoint(0, 0)).row();
    const int last = indexAt(QPoint(0, viewport()->height() - 1)).row();
    if (first >= 0)
        m_oData->DataHint(first, last >= 0 ? last : m_oData->RowCount() - 1);
    QTreeView::paintEvent(AEvent);
}

void TPropertyGrid::drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    const int row = AIndex.row();
    TPropertyItem* item = m_oData->RowItems(row);
    if (!item)
        return;
    QPainter& p = *APainter;
    p.save();
    const QRect r(0, AOption.rect.y(), std::max(viewport()->width(), header()->length()), AOption.rect.height());
    const int x1 = r.x() + Indent(row);
    const bool current = item == m_oData->CurrentProperty();
    p.fillRect(QRect(r.x(), r.y(), x1 - r.x(), r.height()), StateAreaColor);
    if (item->Count() > 0) {
        const QRect glyph(x1 - c_nIndent + (c_nIndent - 9) / 2, r.y() + (r.height() - 9) / 2, 9, 9);
        p.setPen(TColorToQColor(clBtnShadow));
        p.setBrush(TColorToQColor(clWindow));
        p.drawRect(glyph.adjusted(0, 0, -1, -1));
        p.setPen(TColorToQColor(clWindowText));
        const int mid = glyph.y() + 4;
        p.drawLine(glyph.x() + 2, mid, glyph.x() + 6, mid);
        if (!item->Expanded())
            p.drawLine(glyph.x() + 4, glyph.y() + 2, glyph.x() + 4, glyph.y() + 6);
    }
    const QColor text = palette().color(QPalette::Text);
    const QColor grey = TColorToQColor(clGrayText);
    if (item->PropType() == TPropItemType::pitCategory) {
        p.fillRect(QRect(x1, r.y(), r.width() - x1, r.height()), CategoryColor);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const int width = QFontMetrics(bold).horizontalAdvance(item->Name());
        if (current) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = QRect(x1, r.y() + 1, std::min(r.width() - 1, x1 + width + 7) - x1, r.height() - 2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
        p.setPen(text);
        p.drawText(QRect(x1 + 4, r.y(), r.width() - x1 - 4, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(bold).elidedText(item->Name(), Qt::ElideRight, r.width() - x1 - 4));
    } else {
        p.fillRect(QRect(x1, r.y(), r.width() - x1, r.height()), palette().color(QPalette::Base));
        const TPropCacheItem& cache = m_oData->RetrieveItem(row);
        for (int column = 0; column < m_pModel->columnCount(); ++column) {
            const QRect cell = CellRect(row, column);
            if (column == 0) {
                QRect name(x1 + 2, cell.y(), cell.x() + cell.width() - x1 - 3, cell.height());
                QColor color = item->ReadOnly() ? grey : text;
                if (current) {
                    p.fillRect(QRect(x1 + 2, cell.y(), cell.x() + cell.width() - x1 - 2, cell.height()),
                               palette().color(QPalette::Highlight));
                    color = palette().color(QPalette::HighlightedText);
                }
                p.setPen(color);
                p.drawText(name.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           fontMetrics().elidedText(item->Name(), Qt::ElideRight, std::max(name.width() - 2, 0)));
            } else {
                const int idx = column - 1;
                const QString value = cache.m_aValues.value(idx);
                if (current && idx == m_oData->CurrentValueIdx() && !item->ReadOnly()) {
                    QStyleOptionFocusRect focus;
                    focus.initFrom(this);
                    focus.rect = cell.adjusted(0, 0, -1, -1);
                    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
                }
                if (item->PropType() == TPropItemType::pitCheckbox) {
                    QStyleOptionButton box;
                    box.initFrom(this);
                    box.rect = CheckBoxRect(cell);
                    box.state = (item->ReadOnly() ? QStyle::State_None : QStyle::State_Enabled) |
                                (value.isEmpty() ? QStyle::State_Off : QStyle::State_On);
                    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
                } else if (!value.isEmpty()) {
                    p.setPen(item->ReadOnly() ? grey : text);
                    const QRect area = cell.adjusted(4, 0, -1, 0);
                    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                               fontMetrics().elidedText(value, Qt::ElideRight, std::max(area.width(), 0)));
                }
            }
            if (column + 1 < m_pModel->columnCount()) {
                p.setPen(GridLinesColor);
                const int x = cell.x() + cell.width() - 1;
                p.drawLine(x, r.y(), x, r.y() + r.height() - 1);
            }
        }
    }
    p.setPen(GridLinesColor);
    p.drawLine(x1, r.y() + r.height() - 1, r.x() + r.width(), r.y() + r.height() - 1);
    p.restore();
}

void TPropertyGrid::PlaceEditor()
{
    if (!FEditor)
        return;
    TPropertyItem* item = m_oData->CurrentProperty();
    const int idx = m_oData->CurrentValueIdx();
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
        const QPoint at = parent ? parent->mapFromGlobal(viewport()->mapToGlobal(cell.topLeft())) : cell.topLeft();
        FEditor->setGeometry(QRect(at, cell.size()));
        FEditor->show();
        FEditor->raise();
        return;
    }
    const bool hadFocus = FEditor->hasFocus() || FEditor->isAncestorOf(QApplication::focusWidget());
    FEditor->hide();
    if (hadFocus)
        setFocus();
}

void TPropertyGrid::PostFit()
{
    if (m_fFitPosted)
        return;
    m_fFitPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_fFitPosted = false;
        FitColumns();
    });
}

void TPropertyGrid::FitColumns()
{
    const int count = ValueColumnCount();
    m_fSettingWidths = true;
    if (m_fColWidthByContent) {
        for (int c = 1; c <= count; ++c)
            header()->resizeSection(c, GetAutoColumnWidth(c));
    } else {
        const std::vector<int> mins(size_t(count), c_nMinColumnWidth);
        const int available = viewport()->width() - header()->sectionSize(0) - count * c_nMinColumnWidth;
        std::vector<int> widths;
        if (FitValueColumns(m_aValColRatio, mins, available, widths))
            for (int c = 1; c <= count; ++c)
                header()->resizeSection(c, widths[size_t(c - 1)]);
    }
    m_fSettingWidths = false;
    PlaceEditor();
}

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
    if (changed)
        SaveValueColumnRatios(std::vector<int>(widths.begin() + 1, widths.end()), m_aValColRatio);
    PlaceEditor();
}

int TPropertyGrid::GetAutoColumnWidth(int AColumn) const
{
    int widest = 0;
    QFont bold = font();
    bold.setBold(true);
    for (int row = 0; row < m_oData->RowCount(); ++row) {
        TPropertyItem* item = m_oData->RowItems(row);
        if (!item)
            continue;
        int w = 0;
        if (AColumn == 0) {
            const bool category = item->PropType() == TPropItemType::pitCategory;
            w = m_oData->RetrieveItem(row).m_nLevel * c_nIndent + 2 + (item->Count() > 0 ? c_nIndent : 0) +
                QFontMetrics(category ? bold : font()).horizontalAdvance(item->Name()) + 5;
        } else if (item->PropType() == TPropItemType::pitCheckbox)
            w = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 3;
        else
            w = fontMetrics().horizontalAdvance(m_oData->RetrieveItem(row).m_aValues.value(AColumn - 1)) + 5 + 4;
        widest = std::max(widest, w);
    }
    return widest;
}

int TPropertyGrid::ColumnEdgeAt(int X) const
{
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
    if (m_nResizingCol < 0)
        PostFit();
    PlaceEditor();
}

void TPropertyGrid::scrollContentsBy(int ADx, int ADy)
{
    QTreeView::scrollContentsBy(ADx, ADy);
    PlaceEditor();
}

void TPropertyGrid::mousePressEvent(QMouseEvent* AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    if (AEvent->button() == Qt::LeftButton) {
        const int edge = ColumnEdgeAt(pos.x());
        if (edge >= 0) {
            m_nResizingCol = edge;
            m_nResizingX = pos.x() - header()->sectionSize(edge);
            return;
        }
    }
    const QModelIndex index = indexAt(pos);
    TPropertyItem* item = index.isValid() ? m_oData->RowItems(index.row()) : nullptr;
    if (item && AEvent->button() == Qt::LeftButton) {
        const int x1 = Indent(index.row());
        if (item->Count() > 0 && pos.x() >= x1 - c_nIndent && pos.x() < x1) {
            item->SetExpanded(!item->Expanded());
            return;
        }
        if (pos.x() < m_oData->RetrieveItem(index.row()).m_nLevel * c_nIndent + 2)
            return;
    }
    QTreeView::mousePressEvent(AEvent);
    if (!item || item->PropType() == TPropItemType::pitCategory || index.column() < 1)
        return;
    m_oData->SetCurrent(item, index.column() - 1, true);
    if (FEditor && FEditor->isVisible() && hasFocus())
        FEditor->setFocus();
    if (OnCheckBox(index.row(), index.column(), pos) && OnPropertyCheck)
        OnPropertyCheck(this, item, index.column() - 1);
}

void TPropertyGrid::mouseMoveEvent(QMouseEvent* AEvent)
{
    const QPoint pos = AEvent->position().toPoint();
    if (m_nResizingCol >= 0) {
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
            m_oData->KeyLeftRight(AEvent->key() == Qt::Key_Right);
            AEvent->accept();
            return;
        case Qt::Key_Space:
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
