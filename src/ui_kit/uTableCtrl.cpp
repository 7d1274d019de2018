/*
 * Connects a custom-painted table to Qt's tree view: it keeps the row count, the columns, the
 * selection and the scroll position, and asks a data source for one row at a time. A reload goes
 * through UpdateView, which takes the new count, resets the model, lays the view out and then puts
 * scroll position and selection back. Row contents are pulled on demand through FetchRow, which
 * holds a single cached item, so code that changes data or row count has to invalidate that cache.
 * Selection and focus changes travel the other way, from Qt's selection model to the view data and
 * the event handlers. Column work that follows a drag or a resize is queued to the event loop, so
 * a burst of triggers ends in one pass.
 */
#include "ui_kit/uTableCtrl.h"

#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uKitSetters.h"
#include "ui_kit/uTableCellLayout.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

// The rows of the list as Qt's views ask for them: the count the last reload set, and the texts of
// the view data for accessibility and tests. The list paints its rows itself.
class TListViewModel : public QAbstractTableModel
{
public:
    explicit TListViewModel(TListView* AView) : m_pView(AView) {}

    // A valid parent has no children, which keeps the tree view a flat list.
    int rowCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : m_pView->m_nItemCount; }
    int columnCount(const QModelIndex& AParent) const override
    {
        return AParent.isValid() ? 0 : int(m_pView->m_aColumns.size());
    }
    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        if (!AIndex.isValid() || AIndex.row() >= m_pView->m_nItemCount)
            return {};
        // FetchRow reuses one item, so asking for the cells of a row one after another calls the
        // data source once, while alternating between two rows calls it each time.
        if (ARole == Qt::DisplayRole)
            return m_pView->FetchRow(AIndex.row()).CellText(AIndex.column());
        // The view uses uniform row heights, so the height given here has to be the one RowHeight
        // gives to the rest of the list.
        if (ARole == Qt::SizeHintRole)
            return QSize(m_pView->ColumnWidth(AIndex.column()), m_pView->RowHeight());
        return {};
    }
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override
    {
        if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= int(m_pView->m_aColumns.size()))
            return {};
        const TListColumn& c = m_pView->m_aColumns[size_t(ASection)];
        if (ARole == Qt::DisplayRole)
            return c.m_sCaption;
        if (ARole == Qt::TextAlignmentRole) {
            return QVariant::fromValue(HorzAlignment(c.m_nAlign) | Qt::AlignVCenter);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override
    {
        return AIndex.isValid()
                   ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren
                   : Qt::NoItemFlags;
    }

    // Leaves the row count alone but makes the view ask for its size hints again, for when the
    // font or the images change the row height. Like any model reset, it also drops the selection.
    void Reset() { beginResetModel(), endResetModel(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void RowsChanged(int AFirst, int ALast)
    {
        // An empty range, or a list without columns, has no valid index to report, so nothing is
        // emitted.
        if (ALast >= AFirst && columnCount({}) > 0)
            Q_EMIT dataChanged(index(AFirst, 0), index(ALast, columnCount({}) - 1));
    }

private:
    TListView* m_pView;
};

TListView::TListView(QWidget* AParent) : QTreeView(AParent), m_pModel(std::make_unique<TListViewModel>(this))
{
    // The model reads the view's count and columns through its back pointer. Those members have
    // their initial values by the time the constructor body runs, so the model may be asked at
    // once.
    setModel(m_pModel.get());
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(4); // a column's own minimum width applies
    header()->setSortIndicatorShown(false);
    header()->setMouseTracking(true);
    header()->viewport()->setMouseTracking(true);
    header()->viewport()->installEventFilter(this);
    // Fires for moves made by SetColumns as well as for drags by the user. Several moves in a row
    // still lead to one queued update.
    connect(header(), &QHeaderView::sectionMoved, this, [this] { PostColMap(); });
    connect(header(), &QHeaderView::sectionClicked, this, [this](int ALogical) {
        ShowSortArrow(); // a click never moves the arrow by itself
        // The header reports the native index; handlers get the display position.
        if (OnColumnClick)
            OnColumnClick(this, header()->visualIndex(ALogical));
    });
    // setModel installs a new selection model, so these connections have to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListView::OnSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TListView::OnCurrentChanged);
    ApplyAltRowColor();
}

TListView::~TListView()
{
    // The model goes before the view: let the view forget it first.
    setModel(nullptr);
}

void TListView::SetViewData(TTableViewData* Value)
{
    if (FViewData == Value)
        return;
    FViewData = Value;
    // Zero stands for no sort column. If the new data is sorted, the next UpdateView sees a
    // difference and sets the arrow.
    m_nSortCol = 0;
    if (FViewData)
        FViewData->UpdateColumnState(this, false);
    PostColumnRelayout();
}

void TListView::SetOptions(TTableOptions Value)
{
    if (FOptions == Value)
        return;
    const bool fAccept = Value.Contains(TTableOption::toAcceptFiles);
    FOptions = Value;
    setAcceptDrops(fAccept);
    viewport()->setAcceptDrops(fAccept);
    // With the option on, the stripe colour is derived from the palette again; with it off, the
    // current colour stays as it was set.
    if (FOptions.Contains(TTableOption::toAutoAltRowColor))
        ApplyAltRowColor();
    viewport()->update();
}

void TListView::SetTreeMode(bool Value)
{
    TTableOptions n = FOptions;
    Value ? n.Include(TTableOption::toTreeMode) : n.Exclude(TTableOption::toTreeMode);
    // Going through SetOptions keeps the drop settings, the stripe colour and the repaint in one
    // place.
    SetOptions(n);
}

void TListView::SetHasLines(bool Value)
{
    TTableOptions n = FOptions;
    Value ? n.Include(TTableOption::toHasLines) : n.Exclude(TTableOption::toHasLines);
    SetOptions(n);
}

void TListView::SetAcceptFiles(bool Value)
{
    TTableOptions n = FOptions;
    Value ? n.Include(TTableOption::toAcceptFiles) : n.Exclude(TTableOption::toAcceptFiles);
    SetOptions(n);
}

void TListView::SetAltRowColor(TColor Value)
{
    AssignChanged(m_nAltRowColor, Value, [this] { viewport()->update(); });
}

void TListView::SetSmallImages(TImageList* Value)
{
    m_pSmallImages = Value;
    // The row height depends on the image height, so the view has to measure its rows again.
    m_pModel->Reset();
    viewport()->update();
}

// The background's colour with its luminance moved by 10 towards the middle, on the 0..240 scale.
void TListView::ApplyAltRowColor()
{
    if (!FOptions.Contains(TTableOption::toAutoAltRowColor))
        return;
    SetAltRowColor(QColorToTColor(AltRowColorOf(palette().color(QPalette::Active, QPalette::Base))));
}

void TListView::changeEvent(QEvent* AEvent)
{
    QTreeView::changeEvent(AEvent);
    if (AEvent->type() == QEvent::PaletteChange)
        ApplyAltRowColor();
    else if (AEvent->type() == QEvent::FontChange) {
        // UpdateView may only be noted for later while a reload batch is open, so the rows are
        // measured anew here in any case.
        m_pModel->Reset();
        UpdateView();
    }
}

void TListView::resizeEvent(QResizeEvent* AEvent)
{
    QTreeView::resizeEvent(AEvent);
    // The share of the self-sizing columns depends on the viewport width. Queuing the work merges
    // a series of resize events.
    PostColumnRelayout();
    if (OnResize)
        OnResize(this);
}

// ---------------------------------------------------------------------------------------------
// Rows

int TListView::GetItemCount() const
{
    return m_nItemCount;
}

void TListView::SetItemCount(int ACount)
{
    // The cached item belongs to the old set of rows. The count itself changes between the begin
    // and the end of the reset, as Qt's model contract demands; a negative count becomes 0.
    m_nCacheRow = -1;
    m_pModel->BeginReset();
    m_nItemCount = std::max(ACount, 0);
    m_pModel->EndReset();
}

// Returns a reference to the one cached item, which the next call for a different row overwrites;
// copy it to keep it. View data takes precedence over OnData, and a row past the end gives a
// cleared item that has its Index set.
const TListItem& TListView::FetchRow(int ARow) const
{
    if (m_nCacheRow == ARow)
        return m_oCacheItem;
    m_oCacheItem.Clear();
    m_oCacheItem.Index = ARow;
    if (ARow >= 0 && ARow < m_nItemCount) {
        if (FViewData)
            FViewData->GetData(m_oCacheItem);
        else if (OnData)
            OnData(const_cast<TListView*>(this), m_oCacheItem);
    }
    m_nCacheRow = ARow;
    return m_oCacheItem;
}

void TListView::UpdateItems(int AFirst, int ALast)
{
    m_nCacheRow = -1;
    // A negative ALast means up to the last row. In an empty list that makes the range 0 to -1,
    // which RowsChanged ignores.
    m_pModel->RowsChanged(AFirst, ALast < 0 ? m_nItemCount - 1 : ALast);
    viewport()->update();
}

// Remembers how many exceptions were in flight at the start, so that a batch opened while another
// exception is unwinding can still tell whether a new one is ending it.
TListView::TReloadBatch::TReloadBatch(TListView& AList) : m_rList(AList), m_nUncaught(std::uncaught_exceptions())
{
    ++m_rList.m_nReloadBatches;
}

// May throw because the reload calls into the data source; a destructor is otherwise noexcept and
// would terminate the program.
TListView::TReloadBatch::~TReloadBatch() noexcept(false)
{
    // The counter drops first, so the UpdateView below is no longer held back. An inner batch
    // returns before touching the pending flag, which the outermost one reads and clears in one
    // step.
    if (--m_rList.m_nReloadBatches > 0 || !std::exchange(m_rList.m_fReloadPending, false))
        return;
    if (std::uncaught_exceptions() == m_nUncaught)
        m_rList.UpdateView();
}

void TListView::UpdateView()
{
    if (m_nReloadBatches > 0) {
        m_fReloadPending = true;
        return;
    }
    if (!FViewData) {
        SetItemCount(0);
        return;
    }
    TLockCtrlEvents lock;
    // Taken before the reset, which loses the scroll position.
    const int nTop = verticalScrollBar()->value();
    const bool fVScroll = verticalScrollBar()->isVisible();
    SetItemCount(FViewData->GetCount());
    // The sign gives the direction and the absolute value is the column's tag: 5 sorts the column
    // tagged 5 ascending, -5 the same column descending.
    const int nSort = FViewData->GetSort();
    if (nSort != m_nSortCol) {
        m_nSortCol = nSort;
        ShowSortArrow();
    }
    // Lays the rows out now, so that the scroll bar has the range of the new count. Otherwise
    // ScrollToRow would be clamped to an outdated range.
    executeDelayedItemsLayout();
    ScrollToRow(nTop);
    // The model reset cleared the selection without signals, so it has to be restored after the
    // rows are in place.
    FViewData->RestoreSelect(this);
    // A vertical scroll bar that comes or goes changes the viewport width, and with it the share
    // of the self-sizing columns.
    if (fVScroll != verticalScrollBar()->isVisible())
        PostColumnRelayout();
}

void TListView::ShowSortArrow()
{
    // GetColumns lists the columns in display order, so the position found here is a collection
    // index and has to be turned into a native index for the header below.
    const int nCol = m_nSortCol == 0 ? -1 : FindColumnByTag(GetColumns(), std::abs(m_nSortCol));
    // Setting the indicator emits a header signal, which must not look like a sort request.
    QSignalBlocker block(header());
    if (nCol < 0) {
        header()->setSortIndicatorShown(false);
        header()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(GetColumnOrder(nCol), m_nSortCol > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The tallest of the text, 16 pixels and the small images, plus 2. Text 13 high gives 18 without
// images and 26 with images 24 high.
int TListView::RowHeight() const
{
    int h = std::max(fontMetrics().boundingRect(QStringLiteral("Wg")).height(), 16);
    if (m_pSmallImages)
        h = std::max(h, m_pSmallImages->Height());
    return h + 2;
}

QRect TListView::RowRect(int ARow) const
{
    const QRect r = visualRect(model()->index(ARow, 0));
    if (!r.isValid())
        return {};
    // Spans the full length of the header instead of the first cell. Scrolled 30 pixels to the
    // right with columns 400 wide in total, the row starts at -30 and is 400 wide.
    return QRect(-header()->offset(), r.top(), header()->length(), r.height());
}

int TListView::TopItem() const
{
    const QModelIndex i = indexAt(QPoint(1, 1));
    // No cell may lie under the probe point although there are rows, for instance when there are
    // no columns; the scroll bar's value then serves as the row.
    return i.isValid() ? i.row() : (m_nItemCount > 0 ? verticalScrollBar()->value() : -1);
}

int TListView::VisibleRowCount() const
{
    return std::max(viewport()->height() / std::max(RowHeight(), 1), 0);
}

void TListView::ScrollToRow(int ARow)
{
    verticalScrollBar()->setValue(std::max(ARow, 0));
}

void TListView::MakeVisible(int ARow)
{
    if (ARow >= 0 && ARow < m_nItemCount)
        scrollTo(model()->index(ARow, 0), QAbstractItemView::EnsureVisible);
}

int TListView::ItemIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TListView::SetItemIndex(int ARow)
{
    // A row out of range, such as -1, removes both the selection and the focus.
    if (ARow < 0 || ARow >= m_nItemCount) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(model()->index(ARow, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------------------------------------
// Selection

void TListView::SelectRows(const std::vector<int>& ARows, int AFocusRow)
{
    // Consecutive rows are joined into one range to keep the selection small: 2, 3, 4, 7 becomes 2
    // to 4 and 7 to 7. Each range runs to the last column, because Qt counts a row as selected
    // only when its whole width is.
    QItemSelection sel;
    const int nLastCol = std::max(ColumnCount() - 1, 0);
    for (size_t i = 0; i < ARows.size();) {
        size_t j = i;
        while (j + 1 < ARows.size() && ARows[j + 1] == ARows[j] + 1)
            ++j;
        if (ARows[i] >= 0 && ARows[j] < m_nItemCount)
            sel.append(QItemSelectionRange(model()->index(ARows[i], 0), model()->index(ARows[j], nLastCol)));
        i = j + 1;
    }
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the focus without disturbing the selection just made.
    if (AFocusRow >= 0 && AFocusRow < m_nItemCount)
        selectionModel()->setCurrentIndex(model()->index(AFocusRow, 0), QItemSelectionModel::NoUpdate);
}

bool TListView::IsRowSelected(int ARow) const
{
    return ARow >= 0 && ARow < m_nItemCount && selectionModel()->isRowSelected(ARow, {});
}

namespace {

// The rows of a selection as ascending, merged ranges.
std::vector<std::pair<int, int>> RowRanges(const QItemSelection& ASelection)
{
    std::vector<std::pair<int, int>> a;
    for (const QItemSelectionRange& r : ASelection)
        a.emplace_back(r.top(), r.bottom());
    // Sorting by first row lets one pass do the merging. Ranges that overlap or touch become one:
    // 5-7, 0-2 and 3-4 give 0-7. The maximum keeps the longer end when a range lies inside the one
    // before, as 2-3 does in 0-9.
    std::sort(a.begin(), a.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : a) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

} // namespace

void TListView::ReportStateChange(int AStart, int AEnd, TItemStates AOld, TItemStates ANew)
{
    // A change of the whole list is reported as -1 to -1: rows 0 to 9 of 10 arrive that way. A
    // list with a single row still reports 0 to 0.
    if (AStart == 0 && AEnd == m_nItemCount - 1 && m_nItemCount > 1)
        AStart = AEnd = -1;
    if (FViewData)
        FViewData->DataStateChange(this, AStart, AEnd, AOld, ANew);
    if (OnDataStateChange)
        OnDataStateChange(this, AStart, AEnd, AOld, ANew);
}

void TListView::OnSelectionChanged(const QItemSelection& ASelected, const QItemSelection& ADeselected)
{
    const TItemStates nSel{TItemState::isSelected};
    // Lost rows are reported before gained ones, so moving the selection from row 2 to row 5 tells
    // the listeners about 2 first.
    for (const auto& r : RowRanges(ADeselected))
        ReportStateChange(r.first, r.second, nSel, {});
    for (const auto& r : RowRanges(ASelected))
        ReportStateChange(r.first, r.second, {}, nSel);
}

void TListView::OnCurrentChanged(const QModelIndex& ACurrent, const QModelIndex& APrevious)
{
    const TItemStates nFocus{TItemState::isFocused};
    // The previous row may no longer exist in a shorter list. A move between two columns of one
    // row reports that row as losing and then regaining the focus.
    if (APrevious.isValid() && APrevious.row() < m_nItemCount)
        ReportStateChange(APrevious.row(), APrevious.row(), nFocus, {});
    if (ACurrent.isValid())
        ReportStateChange(ACurrent.row(), ACurrent.row(), {}, nFocus);
}

// ---------------------------------------------------------------------------------------------
// Columns

int TListView::ColumnCount() const
{
    return int(m_aColumns.size());
}

int TListView::ColumnWidth(int AOrder) const
{
    return header()->sectionSize(AOrder);
}

void TListView::SetColumnWidth(int AOrder, int AWidth)
{
    header()->resizeSection(AOrder, AWidth);
}

int TListView::GetColumnByOrder(int AOrder) const
{
    // Reads the stored map, which follows a drag only once the queued job has run, whereas
    // GetColumnOrder asks the header directly.
    return AOrder >= 0 && size_t(AOrder) < FColumnsData.size() ? FColumnsData[size_t(AOrder)].m_nColumnIdx : -1;
}

int TListView::GetColumnOrder(int ACollectionIndex) const
{
    return header()->logicalIndex(ACollectionIndex);
}

const TMyColumnData& TListView::ColumnData(int AOrder) const
{
    static const TMyColumnData c_oDefault;
    return AOrder >= 0 && size_t(AOrder) < FColumnsData.size() ? FColumnsData[size_t(AOrder)] : c_oDefault;
}

void TListView::SetCellCustomDraw(int AColumnOrder, TCellCustomDrawEvent AOnCustomDraw)
{
    if (AColumnOrder >= 0 && size_t(AColumnOrder) < FColumnsData.size())
        FColumnsData[size_t(AColumnOrder)].FOnCellCustomDraw = std::move(AOnCustomDraw);
}

TListColumns TListView::GetColumns() const
{
    TListColumns a;
    for (int v = 0; v < ColumnCount(); ++v) {
        const int nOrder = header()->logicalIndex(v);
        // A copy, so the current width from the header can be filled in without changing the
        // stored column.
        TListColumn c = m_aColumns[size_t(nOrder)];
        c.m_nWidth = header()->sectionSize(nOrder);
        a.push_back(c);
    }
    return a;
}

void TListView::SetColumns(const TListColumns& AColumns)
{
    m_nCacheRow = -1;
    m_pModel->BeginReset();
    m_aColumns = AColumns;
    m_pModel->EndReset();
    QHeaderView* h = header();
    for (int i = 0; i < int(AColumns.size()); ++i) {
        // Puts display order back to native order. Positions below i are already settled, so each
        // move leaves them alone: order 2, 0, 1 becomes 0, 2, 1 and then 0, 1, 2.
        h->moveSection(h->visualIndex(i), i);
        h->resizeSection(i, std::max(AColumns[size_t(i)].m_nWidth, AColumns[size_t(i)].m_nMinWidth));
    }
    ShowSortArrow();
}

void TListView::UpdateColMap()
{
    FColumnsData.resize(m_aColumns.size());
    // Walks the display positions and notes each at its native column. With native column 0
    // dragged to the end of three, columns 1, 2 and 0 get positions 0, 1 and 2.
    for (int j = 0; j < ColumnCount(); ++j)
        FColumnsData[size_t(header()->logicalIndex(j))].m_nColumnIdx = int8_t(j);
    m_nSortCol = 0;
}

void TListView::SetupColumnData(int AOrder, TMyColumnOptions AOptions, TEllipsisPosition ATextEllipsis,
                                TCellCustomDrawEvent AOnCustomDraw)
{
    // Entries exist only after UpdateColMap has sized the array; a column without one is skipped
    // silently.
    if (AOrder < 0 || size_t(AOrder) >= FColumnsData.size())
        return;
    TMyColumnData& d = FColumnsData[size_t(AOrder)];
    d.FOptions = AOptions;
    d.FTextEllipsis = ATextEllipsis;
    d.FOnCellCustomDraw = std::move(AOnCustomDraw);
}

// Runs AJob once from the event loop however often it is asked for before it runs.
void TListView::PostOnce(bool& VPosted, void (TListView::*AJob)())
{
    if (VPosted)
        return;
    VPosted = true;
    // The queued call keeps a reference to the flag, so the flag must be a member of this list.
    // With the list as context object, Qt drops the call if the list is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, &VPosted, AJob] {
            // Cleared before the job runs, so that whatever the job triggers can queue another
            // run.
            VPosted = false;
            (this->*AJob)();
        },
        Qt::QueuedConnection);
}

void TListView::PostColMap()
{
    PostOnce(m_fColMapPosted, &TListView::ColMapAndArrow);
}

void TListView::ColMapAndArrow()
{
    UpdateColMap();
    ShowSortArrow();
}

void TListView::PostColumnRelayout()
{
    PostOnce(m_fRelayoutPosted, &TListView::ColumnRelayout);
}

void TListView::ColumnRelayout()
{
    const bool fHScroll = horizontalScrollBar()->isVisible();
    ApplyAutoSizeColumns();
    // Brings the scroll bars up to date with the new widths. If the horizontal bar vanishes, the
    // viewport grows taller, which can also free the width of the vertical bar, so the columns are
    // shared out a second time.
    updateGeometries();
    if (fHScroll && !horizontalScrollBar()->isVisible())
        ApplyAutoSizeColumns();
}

// Columns that size themselves share the width the other columns leave free, each at least as wide
// as its caption.
void TListView::ApplyAutoSizeColumns()
{
    int nFixed = 0, nAuto = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        if (header()->isSectionHidden(i))
            continue;
        if (m_aColumns[size_t(i)].m_fAutoSize)
            ++nAuto;
        else
            nFixed += header()->sectionSize(i);
    }
    if (nAuto == 0)
        return;
    // With a viewport of 500, fixed columns of 200 and two self-sizing ones, each gets 150. When
    // the fixed columns already fill the viewport, the share is 0 and the minimums below decide.
    const int nEach = std::max((viewport()->width() - nFixed) / nAuto, 0);
    for (int i = 0; i < ColumnCount(); ++i) {
        const TListColumn& c = m_aColumns[size_t(i)];
        if (!c.m_fAutoSize || header()->isSectionHidden(i))
            continue;
        // Never narrower than its caption: the table scrolls instead.
        int w = std::max({nEach, c.m_nMinWidth, header()->sectionSizeHint(i)});
        // Applied last, so a maximum width wins over the share, the minimum and the caption.
        if (c.m_nMaxWidth > 0)
            w = std::min(w, c.m_nMaxWidth);
        header()->resizeSection(i, w);
    }
}

// ---------------------------------------------------------------------------------------------
// Editing, searching, dropping

bool TListView::edit(const QModelIndex& AIndex, EditTrigger ATrigger, QEvent* AEvent)
{
    // A click on a selected row goes to the OnEditing handler; returning false keeps Qt from
    // opening its own editor.
    if (ATrigger == QAbstractItemView::SelectedClicked && AIndex.isValid()) {
        EditCaption(AIndex.row());
        return false;
    }
    // Qt passes AllEditTriggers for an edit started from code and NoEditTriggers to hand an event
    // to the delegate. Both keep their normal course, while other triggers are refused.
    if (ATrigger == QAbstractItemView::AllEditTriggers || ATrigger == QAbstractItemView::NoEditTriggers)
        return QTreeView::edit(AIndex, ATrigger, AEvent);
    return false;
}

void TListView::EditCaption(int ARow)
{
    bool fAllow = false;
    if (OnEditing)
        OnEditing(this, ARow, fAllow);
}

void TListView::SetItemData(const TListItem& AItem)
{
    // The handler stores the texts first, because the repaint that follows fetches the row again
    // from its source.
    if (OnSetData)
        OnSetData(this, AItem);
    m_nCacheRow = -1;
    UpdateItems(AItem.Index, AItem.Index);
}

void TListView::keyboardSearch(const QString& ASearch)
{
    int nStart = 0;
    if (!m_oTypeAhead.Add(ASearch, ItemIndex(), m_nItemCount, nStart))
        return;
    int nFound = -1;
    // The search starts at the row the type-ahead worked out. View data answers before OnDataFind,
    // and a negative result leaves selection and scroll position as they are.
    if (FViewData)
        nFound = FViewData->DataFind(TItemFind::ifPartialString, m_oTypeAhead.Text(), QPoint(), nullptr, nStart,
                                     TSearchDirection::sdAll, true);
    else if (OnDataFind)
        nFound = OnDataFind(this, m_oTypeAhead.Text(), nStart);
    if (nFound >= 0) {
        SetItemIndex(nFound);
        MakeVisible(nFound);
    }
}
