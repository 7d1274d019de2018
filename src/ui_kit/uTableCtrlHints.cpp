// Cell geometry of the table list view (hit tests, cell rectangles, automatic widths), its cell and
// header hints, the header's divider double click and dropped files.
#include "ui_kit/uTableCtrl.h"

#include "ui_kit/uImageList.h"
#include "ui_kit/uTableCellLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QUrl>

namespace {

// The caller owns the window through the unique_ptr while AParent stays its Qt parent. Deleting a
// child takes it out of the parent's list, so the two do not collide, but a window made by AClass
// must come from new.
std::unique_ptr<THintWindow> MakeHintWindow(const THintWindowClass& AClass, QWidget* AParent)
{
    return std::unique_ptr<THintWindow>(AClass ? AClass(AParent) : new THintWindow(AParent));
}

} // namespace

// VItem and VColOrder are set only when the point lies on both a row and a column; outside the
// viewport or in empty space they stay -1, which is what ShowCellHint tests. VColOrder is the
// header's logical index, so it does not change when columns are dragged.
THitTests TListView::HitTest(int X, int Y, int& VItem, int& VColOrder, bool ACheckTextWidth) const
{
    VItem = VColOrder = -1;
    const QPoint pt(X, Y);
    THitTests r = OutsideViewport(viewport()->size(), X, Y);
    if (!r.IsEmpty())
        return r;
    const QModelIndex i = indexAt(pt);
    const int nOrder = header()->logicalIndexAt(X);
    if (!i.isValid() || nOrder < 0)
        return r.Include(THitTest::htNowhere);
    VItem = i.row();
    VColOrder = nOrder;
    QRect rcCell;
    GetSubItemRect(VItem, nOrder, TDisplayCode::drBounds, rcCell);
    const TListItem& item = FetchRow(VItem);
    TCellLayoutInput in;
    CellInput(item, nOrder, in);
    in.rcCell = rcCell;
    const TCellLayout lay = LayoutCell(in);
    // Without the text check the text is not measured and PrepareCanvas does not call the draw
    // handlers. The hint code takes this path, as it needs only the row and the column.
    if (!ACheckTextWidth)
        return r + HitTestCell(in, lay, pt, nullptr) + THitTests{THitTest::htOnItem};
    TListCanvas canvas;
    // The draw handlers may change the font, so the text is measured with the font they leave in
    // the canvas.
    PrepareCanvas(item, nOrder, canvas);
    const QFontMetrics fm(canvas.Font);
    const QSize sz(fm.horizontalAdvance(item.CellText(nOrder)), fm.height());
    return r + HitTestCell(in, lay, pt, &sz) + THitTests{THitTest::htOnItem};
}

// Gives viewport coordinates. A row out of range is no failure: the rectangle is then worked out
// for a row at top 0 with the height RowHeight() gives. Only a bad column returns false, with Rect
// left empty.
bool TListView::GetSubItemRect(int ARow, int AColOrder, TDisplayCode ACode, QRect& Rect) const
{
    Rect = QRect();
    if (AColOrder < 0 || AColOrder >= ColumnCount())
        return false;
    const TListItem& item = FetchRow(ARow);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: with no rows the bounds are 0 and 0, not 0 and -1.
    QRect rcRow = visualRect(model()->index(std::clamp(ARow, 0, std::max(m_nItemCount - 1, 0)), 0));
    if (ARow < 0 || ARow >= m_nItemCount || !rcRow.isValid())
        rcRow = QRect(0, 0, 0, RowHeight());
    TCellLayoutInput in;
    CellInput(item, AColOrder, in);
    in.rcCell = QRect(header()->sectionViewportPosition(AColOrder), rcRow.top(), header()->sectionSize(AColOrder),
                      rcRow.height());
    Rect = CellPartRect(in, LayoutCell(in), ACode);
    return true;
}

// Returns -1 when AOrder has no column data or its entry does not map back to the same order, so a
// caller must test the result before resizing. AUseHeader makes the caption, plus 24 pixels, the
// least width to start from.
int TListView::GetAutoColumnWidth(int AOrder, bool AUseHeader) const
{
    if (AOrder < 0 || size_t(AOrder) >= FColumnsData.size() ||
        GetColumnOrder(FColumnsData[size_t(AOrder)].m_nColumnIdx) != AOrder)
        return -1;
    const TListColumn& c = m_aColumns[size_t(AOrder)];
    int w = AUseHeader ? fontMetrics().horizontalAdvance(c.m_sCaption) + 24 : 0;
    TListItem none;
    TCellLayoutInput in;
    CellInput(none, AOrder, in);
    const TMyColumnOptions o = in.nOptions;
    // An image-only column outside the tree is measured once, without text, if its small image is
    // either not drawn or always given its place. Otherwise each row is fetched and measured, so
    // the time grows with the row count.
    const bool fPerRow =
        in.fTreeColumn || !o.Contains(TMyColumnOption::mcoOnlyImages) ||
        (o.Contains(TMyColumnOption::mcoDrawSmallImage) && !o.Contains(TMyColumnOption::mcoSmallImageAlways));
    if (fPerRow) {
        for (int r = 0; r < m_nItemCount; ++r) {
            const TListItem& item = FetchRow(r);
            CellInput(item, AOrder, in);
            w = std::max(w, CellContentWidth(in, CellTextWidth(item, AOrder)));
        }
    } else {
        w = std::max(w, CellContentWidth(in, 0));
    }
    if (w < c.m_nMinWidth)
        w = c.m_nMinWidth;
    // The maximum comes last and so beats a larger minimum: content 50 with minimum 80 and maximum
    // 60 goes to 80, then to 60. A maximum of 0 or less sets no limit.
    if (c.m_nMaxWidth > 0 && w > c.m_nMaxWidth)
        w = c.m_nMaxWidth;
    return w;
}

// ---------------------------------------------------------------------------------------------
// Cell hints

bool TListView::viewportEvent(QEvent* AEvent)
{
    // Returning true ends the event here and keeps Qt's own tool tip away; otherwise the base
    // class shows the widget's tool tip text.
    if (AEvent->type() == QEvent::ToolTip) {
        auto* pHelp = static_cast<QHelpEvent*>(AEvent);
        if (ShowCellHint(pHelp->pos()))
            return true;
    } else if (AEvent->type() == QEvent::Leave) {
        HideCellHint();
    }
    return QTreeView::viewportEvent(AEvent);
}

// The result tells whether the event is used up, not whether a hint appeared: a cell whose text
// fits also gives true. False is returned only away from the cells while the list has a tool tip
// text.
bool TListView::ShowCellHint(const QPoint& APos)
{
    int nRow = -1, nOrder = -1;
    HitTest(APos.x(), APos.y(), nRow, nOrder, false);
    if (nRow < 0 || nOrder < 0) {
        if (!toolTip().isEmpty())
            return false; // the list's own hint
        return true;
    }
    THintInfo info;
    info.HintMaxWidth = viewport()->width();
    info.CursorPos = APos;
    // A page's own hint comes first; where it gives none, the list's own rule applies.
    bool fCanShow = false;
    // The handler must set fCanShow to get its own hint. If it does not, TruncatedTextHint
    // replaces the text, position, cursor rectangle and window class it may have filled in, but
    // HintMaxWidth keeps the handler's value.
    if (OnCellHintShow)
        OnCellHintShow(this, nRow, GetColumnByOrder(nOrder), fCanShow, info);
    if (!fCanShow && !TruncatedTextHint(nRow, nOrder, info))
        return true;
    m_nHintRow = nRow;
    m_nHintColOrder = nOrder;
    m_rcCellHintCursor = info.CursorRect;
    // The window class can differ from cell to cell, so a new window is made for each hint; the
    // assignment destroys the previous one.
    m_pCellHint = MakeHintWindow(info.HintWindowClass, this);
    m_pCellHint->setFont(font());
    QRect r = m_pCellHint->CalcHintRect(info.HintMaxWidth, info.HintStr);
    r.moveTopLeft(info.HintPos);
    m_pCellHint->ActivateHint(r, info.HintStr);
    return true;
}

bool TListView::TruncatedTextHint(int ARow, int AOrder, THintInfo& VInfo) const
{
    // An empty item will do here, because the tree flag and the options read below depend on the
    // column alone.
    TListItem none;
    TCellLayoutInput in;
    CellInput(none, AOrder, in);
    if (!in.fTreeColumn && in.nOptions.Contains(TMyColumnOption::mcoOnlyImages))
        return false;
    QRect rcLabel;
    if (!GetSubItemRect(ARow, AOrder, TDisplayCode::drLabel, rcLabel))
        return false;
    const TListItem& item = FetchRow(ARow);
    // Text that fits exactly needs no hint: with a label 80 wide, text of 80 returns false and
    // text of 81 goes on.
    if (rcLabel.width() >= CellTextWidth(item, AOrder))
        return false;
    VInfo.HintStr = item.CellText(AOrder);
    VInfo.HintPos = viewport()->mapToGlobal(rcLabel.topLeft());
    VInfo.CursorRect = QRect(VInfo.HintPos, rcLabel.size());
    VInfo.HintWindowClass = {};
    return true;
}

// The window is hidden but not destroyed; ShowCellHint replaces it when the next hint is due.
void TListView::HideCellHint()
{
    m_nHintRow = -1;
    m_nHintColOrder = -1;
    if (m_pCellHint)
        m_pCellHint->hide();
}

void TListView::mousePressEvent(QMouseEvent* AEvent)
{
    // Stored before the base class runs, since its handling emits signals whose receivers may
    // already need the new position.
    m_ptLastMouse = AEvent->position().toPoint();
    QTreeView::mousePressEvent(AEvent);
}

void TListView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    m_ptLastMouse = AEvent->position().toPoint();
    QTreeView::mouseReleaseEvent(AEvent);
}

void TListView::mouseMoveEvent(QMouseEvent* AEvent)
{
    m_ptLastMouse = AEvent->position().toPoint();
    // A row of 0 or more marks a cell hint as showing, so moves without one skip the hit test. The
    // hint stays while the pointer remains in its cell.
    if (m_nHintRow >= 0) {
        int nRow = -1, nOrder = -1;
        const QPoint pt = AEvent->position().toPoint();
        HitTest(pt.x(), pt.y(), nRow, nOrder, false);
        if (nRow != m_nHintRow || nOrder != m_nHintColOrder)
            HideCellHint();
    }
    QTreeView::mouseMoveEvent(AEvent);
}

// ---------------------------------------------------------------------------------------------
// The header: hints and the divider's double click

bool TListView::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Moves and leaves are only observed and still reach the header. A double click is swallowed
    // when it hits a divider, so the header does not act on it as well.
    if (AWatched == header()->viewport()) {
        switch (AEvent->type()) {
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            HeaderMouseMove(e->position().toPoint(), e->buttons());
            break;
        }
        case QEvent::Leave:
            HideColumnHint();
            break;
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            if (e->button() == Qt::LeftButton && HeaderDoubleClick(e->position().toPoint(), e->modifiers()))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QTreeView::eventFilter(AWatched, AEvent);
}

// Cell and header hints share m_nHintColOrder; m_nHintRow tells them apart, being -1 for a header
// hint. Clearing the tool tip undoes the text HeaderMouseMove set.
void TListView::HideColumnHint()
{
    if (m_nHintRow >= 0)
        HideCellHint();
    if (m_pColumnHint)
        m_pColumnHint->hide();
    setToolTip(QString());
    m_nHintColOrder = -1;
}

void TListView::HeaderMouseMove(const QPoint& APos, Qt::MouseButtons AButtons)
{
    // A held left button counts as no section, so the hint disappears while a column is dragged or
    // resized.
    const int nOrder = (AButtons & Qt::LeftButton) ? -1 : header()->logicalIndexAt(APos);
    // The hint for this section is already up; showing it again on every move would make it
    // flicker. A section without hint text is not remembered, so OnGetColumnHint is asked again on
    // each move over it.
    if (nOrder >= 0 && nOrder == m_nHintColOrder && m_nHintRow < 0)
        return;
    HideColumnHint();
    if (nOrder < 0)
        return;
    const QRect rcItem(header()->sectionViewportPosition(nOrder), 0, header()->sectionSize(nOrder), header()->height());
    QString sHint;
    if (OnGetColumnHint)
        OnGetColumnHint(this, GetColumnByOrder(nOrder), sHint);
    if (sHint.isEmpty()) {
        const QString& sCaption = m_aColumns[size_t(nOrder)].m_sCaption;
        // The caption serves as the hint once it and 12 pixels of margin fill the section: at
        // width 100 a caption of 88 gets a hint, one of 87 does not.
        if (header()->fontMetrics().horizontalAdvance(sCaption) + 12 >= rcItem.width())
            sHint = sCaption;
    }
    if (sHint.isEmpty())
        return;
    if (!m_pColumnHint)
        m_pColumnHint = std::make_unique<THintWindow>(this);
    QRect r = m_pColumnHint->CalcHintRect(100, sHint);
    // Lifts the hint above the header by the greater of the two heights: a hint 18 high over a
    // header 24 high starts 24 pixels above the header's top.
    const QPoint topLeft =
        header()->viewport()->mapToGlobal(QPoint(rcItem.left(), rcItem.top() - std::max(r.height(), rcItem.height())));
    r.moveTopLeft(topLeft);
    m_nHintRow = -1;
    m_nHintColOrder = nOrder;
    setToolTip(sHint);
    m_pColumnHint->ActivateHint(r, sHint);
}

bool TListView::HeaderDoubleClick(const QPoint& APos, Qt::KeyboardModifiers AModifiers)
{
    // A divider: within the grip margin of a section's right edge (the section left of it).
    const int nGrip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header());
    int nOrder = -1;
    // The loop runs in display order without stopping, so the rightmost matching edge wins: with a
    // grip of 4 and edges at 100 and 103, a click at 101 picks the second column.
    for (int v = 0; v < ColumnCount(); ++v) {
        const int nLogical = header()->logicalIndex(v);
        if (header()->isSectionHidden(nLogical))
            continue;
        const int nEdge = header()->sectionViewportPosition(nLogical) + header()->sectionSize(nLogical);
        if (std::abs(APos.x() - nEdge) <= nGrip)
            nOrder = nLogical;
    }
    if (nOrder < 0)
        return false;
    const int w = GetAutoColumnWidth(nOrder, AModifiers.testFlag(Qt::ShiftModifier));
    // A column without an automatic width keeps its size, yet the click still counts as handled
    // because it hit a divider.
    if (w != -1) {
        header()->resizeSection(nOrder, w);
        PostColumnRelayout();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dropped files

void TListView::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (AcceptFiles() && OnDropFiles && AEvent->mimeData()->hasUrls())
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

// Repeats the test of dragEnterEvent, because the base class would otherwise decide by its own
// drop rules during the move.
void TListView::dragMoveEvent(QDragMoveEvent* AEvent)
{
    if (AcceptFiles() && OnDropFiles && AEvent->mimeData()->hasUrls())
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TListView::dropEvent(QDropEvent* AEvent)
{
    if (!AcceptFiles() || !OnDropFiles) {
        AEvent->ignore();
        return;
    }
    // URLs that are not local files are left out. If nothing remains, the drop is still accepted
    // but OnDropFiles is not called.
    QStringList aFiles;
    for (const QUrl& url : AEvent->mimeData()->urls())
        if (url.isLocalFile())
            aFiles.append(url.toLocalFile());
    AEvent->acceptProposedAction();
    // Must be stored before OnDropFiles runs, so that the handler can find the keys held at the
    // drop.
    m_nDropModifiers = AEvent->modifiers();
    if (!aFiles.isEmpty())
        OnDropFiles(this, aFiles);
}
