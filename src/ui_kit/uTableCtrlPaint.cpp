// Painting of the table list view: whole rows, in the styled or the classic look.
#include "ui_kit/uTableCtrl.h"

#include "ui_kit/uCellText.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uTableCellLayout.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

constexpr TColor c_nGridColor = 0xF0F0F0;
constexpr TColor c_nTreeLineColor = 0x808080;

// Both epEndEllipsis and epWordEllipsis reach the default and cut at the right, since Qt has no
// separate mode for whole words.
Qt::TextElideMode ElideMode(TEllipsisPosition AEllipsis)
{
    switch (AEllipsis) {
    case TEllipsisPosition::epNone:
        return Qt::ElideNone;
    case TEllipsisPosition::epPathEllipsis:
        return Qt::ElideMiddle;
    default:
        return Qt::ElideRight;
    }
}

// Dots on every second pixel from (x, y1) to (x, y2) or from (x1, y) to (x2, y).
void VertDots(QPainter& p, int x, int y1, int y2)
{
    // The end is excluded and the dots keep the parity of y1: from 10 to 15 they fall on 10, 12
    // and 14. DrawTreeLines relies on this to make its lines meet.
    for (int y = y1; y < y2; y += 2)
        p.drawPoint(x, y);
}

void HorzDots(QPainter& p, int x1, int x2, int y)
{
    for (int x = x1; x < x2; x += 2)
        p.drawPoint(x, y);
}

} // namespace

// Gathers what the layout needs to know about one cell. It does not set rcCell, so a caller that
// goes on to LayoutCell must do so itself. A bad column returns false and leaves VIn as it was.
bool TListView::CellInput(const TListItem& AItem, int AOrder, TCellLayoutInput& VIn) const
{
    if (AOrder < 0 || AOrder >= ColumnCount())
        return false;
    // The tree belongs to whichever column is displayed first, not to a fixed one, so dragging
    // another column to the front moves the tree part there.
    const bool fFirst = header()->visualIndex(AOrder) == 0;
    VIn.fTreeColumn = fFirst && TreeMode();
    VIn.fExpColBtn = FOptions.Contains(TTableOption::toExpColBtn);
    VIn.fFirstColumn = fFirst;
    VIn.nOptions = ColumnData(AOrder).FOptions;
    VIn.nAlign = m_aColumns[size_t(AOrder)].m_nAlign;
    VIn.nLevel = AItem.NodeLevel();
    VIn.nExpColIcon = AItem.ExpColIcon();
    VIn.nStateImage = AItem.CellState(AOrder).m_nStateImage;
    VIn.nImage = AItem.CellImage(AOrder);
    VIn.oImageSize = m_pSmallImages ? m_pSmallImages->Size() : QSize();
    return true;
}

// Runs the same handlers as painting, in the same order, row first and then cell, so that measured
// text has the font it is drawn with. The empty rectangle and state tell a handler that nothing is
// being drawn; it must cope with both.
void TListView::PrepareCanvas(const TListItem& AItem, int AOrder, TListCanvas& VCanvas) const
{
    VCanvas.Font = font();
    auto* pSelf = const_cast<TListView*>(this);
    if (OnDrawItem)
        OnDrawItem(pSelf, AItem, QRect(), {}, VCanvas);
    const TMyColumnData& d = ColumnData(AOrder);
    if (d.FOnCellCustomDraw)
        d.FOnCellCustomDraw(pSelf, AItem, AOrder, QRect(), {}, VCanvas);
}

int TListView::CellTextWidth(const TListItem& AItem, int AOrder) const
{
    const QString sText = AItem.CellText(AOrder);
    // Empty text is settled before the canvas is prepared, which spares the handler calls.
    if (sText.isEmpty())
        return 0;
    TListCanvas canvas;
    PrepareCanvas(AItem, AOrder, canvas);
    return QFontMetrics(canvas.Font).horizontalAdvance(sText);
}

void TListView::paintEvent(QPaintEvent* AEvent)
{
    // The order matters: the remembered row is dropped and the data source hears which rows are
    // visible before the base class starts calling drawRow for them.
    m_nCacheRow = -1;
    DataHintVisible();
    QTreeView::paintEvent(AEvent);
}

// Announces the range of visible rows, both ends included, to the view data or, if there is none,
// to OnDataHint.
void TListView::DataHintVisible()
{
    if (m_nItemCount == 0)
        return;
    const QModelIndex first = indexAt(QPoint(1, 0));
    if (!first.isValid())
        return;
    const QModelIndex last = indexAt(QPoint(1, viewport()->height() - 1));
    // No row at the bottom edge means the list ends above it, so the range runs to the last row: 5
    // rows of 20 pixels in a viewport 300 high give 0 to 4.
    const int nLast = last.isValid() ? last.row() : m_nItemCount - 1;
    if (FViewData)
        FViewData->DataHint(first.row(), nLast);
    else if (OnDataHint)
        OnDataHint(this, first.row(), nLast);
}

// Replaces the base drawing completely, so neither item delegates nor Qt's tree branches are
// painted; DrawItem does the whole row.
void TListView::drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    const int nRow = AIndex.row();
    // The row covers all columns, not just the visible part: with a scroll offset of 40 and a
    // header length of 600 it starts at -40 and is 600 wide.
    const QRect rcRow(-header()->offset(), AOption.rect.top(), header()->length(), AOption.rect.height());
    TOwnerDrawState nState;
    if (selectionModel()->isRowSelected(nRow, {}))
        nState.Include(TOwnerDrawStateItem::odSelected);
    if (currentIndex().row() == nRow && hasFocus())
        nState.Include(TOwnerDrawStateItem::odFocused);
    const_cast<TListView*>(this)->DrawItem(*APainter, nRow, rcRow, nState);
}

// Paints in layers, each over the one before: background, grid lines, selection band, focus frame,
// then the cells from left to right.
void TListView::DrawItem(QPainter& APainter, int ARow, const QRect& ARect, TOwnerDrawState AState)
{
    const bool fStyled = KitStyled();
    const TListItem& item = FetchRow(ARow);
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const bool fSelected = AState.Contains(TOwnerDrawStateItem::odSelected);

    TListCanvas canvas;
    canvas.Font = font();
    canvas.BrushColor = palette().color(QPalette::Active, QPalette::Base);
    // Rows count from 0, so the alternate colour falls on the second, fourth and further
    // even-placed rows.
    if (m_nAltRowColor != clNone && ARow % 2 == 1)
        canvas.BrushColor = TColorToQColor(m_nAltRowColor);
    canvas.TextColor = palette().color(group, QPalette::Text);
    if (fSelected)
        canvas.TextColor =
            fStyled ? palette().color(group, QPalette::HighlightedText) : TColorToQColor(clHighlightText);
    // Runs after the defaults are set and before anything is painted, so the row handler can
    // override the background, the font and the text colour, including that of a selected row.
    if (OnDrawItem)
        OnDrawItem(this, item, ARect, AState, canvas);
    // Taken after the row handler, so its text colour becomes the normal one for the enabled
    // cells.
    const QColor clNormal = canvas.TextColor;
    const QColor clGrey = TColorToQColor(clGrayText);

    APainter.save();
    APainter.fillRect(ARect, canvas.BrushColor);

    // Vertical grid lines at the right edge of every column.
    APainter.setPen(TColorToQColor(c_nGridColor));
    // x must advance exactly as in the cell loop below, with hidden sections skipped, or the lines
    // would drift from the cells. A column starting at 0 and 100 wide gets its line at 99.
    int x = ARect.left();
    for (int v = 0; v < ColumnCount(); ++v) {
        const int nOrder = header()->logicalIndex(v);
        if (header()->isSectionHidden(nOrder))
            continue;
        x += header()->sectionSize(nOrder);
        APainter.drawLine(x - 1, ARect.top(), x - 1, ARect.bottom());
    }

    // The selection band starts right of the tree part and the first column's images.
    if (ColumnCount() > 0 && (fSelected || AState.Contains(TOwnerDrawStateItem::odFocused))) {
        // The offset is worked out for the column displayed first, as that is where the tree part
        // sits.
        TCellLayoutInput first;
        CellInput(item, header()->logicalIndex(0), first);
        const QRect rcSel = ARect.adjusted(SelectionLeftOffset(first, TreeMode()), 0, 0, 0);
        if (fSelected)
            APainter.fillRect(rcSel,
                              fStyled ? palette().color(group, QPalette::Highlight) : TColorToQColor(clHighlight));
        if (AState.Contains(TOwnerDrawStateItem::odFocused)) {
            QStyleOptionFocusRect fr;
            fr.initFrom(this);
            fr.rect = rcSel.adjusted(1, 1, -1, -1);
            fr.backgroundColor = palette().color(QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &APainter, this);
        }
    }

    bool fOverflow = false;
    x = ARect.left();
    for (int v = 0; v < ColumnCount(); ++v) {
        const int nOrder = header()->logicalIndex(v);
        if (header()->isSectionHidden(nOrder))
            continue;
        const QRect rcCell(x, ARect.top(), header()->sectionSize(nOrder), ARect.height());
        x += rcCell.width();
        TCellLayoutInput in;
        CellInput(item, nOrder, in);
        in.rcCell = rcCell;
        const TMyColumnData& data = ColumnData(nOrder);
        const bool fEnabled = item.CellState(nOrder).m_fEnabled;
        // An image of the previous cell ran past its right edge, so the row background covers the
        // spill before this cell draws. For example, a cell from 0 to 20 with a state image at 10,
        // 16 wide, reaches 26.
        if (fOverflow)
            APainter.fillRect(rcCell, canvas.BrushColor);
        fOverflow = false;
        // Each cell works on its own copy, so a font or colour set by one cell's handler does not
        // carry over to the next. Grey for a disabled cell is set before the handler, which may
        // still replace it.
        TListCanvas cell = canvas;
        cell.TextColor = fEnabled ? clNormal : clGrey;
        if (data.FOnCellCustomDraw)
            data.FOnCellCustomDraw(this, item, nOrder, rcCell, AState, cell);

        const TCellLayout lay = LayoutCell(in);
        if (in.fTreeColumn) {
            // The lines come first, so that the expand button is painted over them.
            if (HasLines())
                DrawTreeLines(APainter, rcCell, ARow, item);
            if (!lay.rcButton.isEmpty())
                DrawExpandButton(APainter, this, lay.rcButton, item.ExpColIcon() == 1);
        }
        const int nRight = rcCell.left() + rcCell.width();
        if (lay.fStateShown) {
            DrawStateImage(APainter, lay.rcState, in.nStateImage, fEnabled);
            fOverflow = fOverflow || lay.rcState.left() + lay.rcState.width() > nRight;
        }
        if (lay.fIconShown && in.nImage != -1 && m_pSmallImages) {
            // Centred by the image list's height, not the icon rectangle's: a 16 pixel image in a
            // row 20 high starts 2 pixels below the top.
            const int y = rcCell.top() + (rcCell.height() - m_pSmallImages->Height()) / 2;
            m_pSmallImages->Draw(APainter, lay.rcIcon.left(), y, in.nImage, fEnabled);
            fOverflow = fOverflow || lay.rcIcon.left() + lay.rcIcon.width() > nRight;
        }
        const QString sText = item.CellText(nOrder);
        // Text is skipped when the label starts at or beyond the cell's right edge or has no width
        // left; images already drawn stay.
        if (lay.fOnlyImages || sText.isEmpty() || lay.rcLabel.left() >= nRight || lay.rcLabel.width() <= 0)
            continue;
        APainter.setFont(cell.Font);
        APainter.setPen(cell.TextColor);
        // The tree column is left aligned whatever its own setting, which keeps the text next to
        // its indent and images.
        DrawCellText(APainter, lay.rcLabel, HorzAlignment(in.fTreeColumn ? TAlignment::taLeftJustify : in.nAlign),
                     sText, ElideMode(data.FTextEllipsis));
    }
    APainter.restore();
}

// Draws a check box or radio button centred in AArea. A code that is none of the five known ones
// draws nothing.
void TListView::DrawStateImage(QPainter& APainter, const QRect& AArea, int ACode, bool AEnabled) const
{
    const bool fCheck = ACode == c_nCheckClear || ACode == c_nCheckSet || ACode == c_nCheckMixed;
    const bool fRadio = ACode == c_nRadioClear || ACode == c_nRadioSet;
    if (!fCheck && !fRadio)
        return;
    if (KitStyled()) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        const int w = style()->pixelMetric(fCheck ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                           nullptr, this);
        const int h = style()->pixelMetric(fCheck ? QStyle::PM_IndicatorHeight : QStyle::PM_ExclusiveIndicatorHeight,
                                           nullptr, this);
        // Falls back to 13 pixels where the style reports no size. Centring uses whole pixels: a
        // 13 wide box in an area 16 wide starts 1 pixel in.
        const QSize sz(w > 0 ? w : 13, h > 0 ? h : 13);
        opt.rect = QRect(AArea.left() + (AArea.width() - sz.width()) / 2,
                         AArea.top() + (AArea.height() - sz.height()) / 2, sz.width(), sz.height());
        // Assigned rather than added, which drops the focus and hover flags initFrom took from the
        // whole list; otherwise every box would follow the list's own state.
        opt.state = AEnabled ? QStyle::State_Enabled : QStyle::State_None;
        if (ACode == c_nCheckSet || ACode == c_nRadioSet)
            opt.state |= QStyle::State_On;
        else if (ACode == c_nCheckMixed)
            opt.state |= QStyle::State_NoChange;
        else
            opt.state |= QStyle::State_Off;
        style()->drawPrimitive(fCheck ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton, &opt, &APainter,
                               this);
        return;
    }
    // Classic: a 13 by 13 frame in the window colour with a dark mark.
    const QRect r(AArea.left() + (AArea.width() - 13) / 2, AArea.top() + (AArea.height() - 13) / 2, 13, 13);
    const QColor clMark = AEnabled ? TColorToQColor(clWindowText) : TColorToQColor(clGrayText);
    const QColor clFace = AEnabled ? TColorToQColor(clWindow) : TColorToQColor(clBtnFace);
    APainter.save();
    APainter.setPen(TColorToQColor(clBtnShadow));
    APainter.setBrush(clFace);
    if (fRadio) {
        APainter.setRenderHint(QPainter::Antialiasing);
        // A one pixel outline adds a pixel to the width and height of its rectangle, hence the 12
        // by 12 shape for a 13 by 13 frame. The filled dot below has no pen and is 5 by 5.
        APainter.drawEllipse(r.adjusted(0, 0, -1, -1));
        if (ACode == c_nRadioSet) {
            APainter.setBrush(clMark);
            APainter.setPen(Qt::NoPen);
            APainter.drawEllipse(r.adjusted(4, 4, -4, -4));
        }
    } else {
        APainter.drawRect(r.adjusted(0, 0, -1, -1));
        if (ACode != c_nCheckClear) {
            // The mixed state uses the same tick as the set one, but in grey.
            APainter.setPen(QPen(ACode == c_nCheckMixed ? TColorToQColor(clGrayText) : clMark, 2));
            APainter.drawPolyline(QPolygon({QPoint(r.left() + 3, r.top() + 6), QPoint(r.left() + 5, r.top() + 9),
                                            QPoint(r.left() + 10, r.top() + 3)}));
        }
    }
    APainter.restore();
}

void TListView::DrawTreeLines(QPainter& APainter, const QRect& ACell, int ARow, const TListItem& AItem) const
{
    QRect r = ACell;
    // Keeps the dots of odd-height rows in step. With height 17, row 0 at 0 moves to 1 and row 1
    // stays at 17, so the dots run 1, 3 to 15 and on from 17 without a gap.
    if ((r.height() % 2) != (ARow % 2))
        r.setTop(r.top() + 1);
    const int nBottom = r.top() + r.height();
    int ym = (r.top() + nBottom) / 2;
    // The middle takes the parity of the top, so the horizontal line starts on a dot of the
    // vertical one: top 0 and bottom 18 give 9, which becomes 8.
    if ((ym % 2) != (r.top() % 2))
        --ym;
    APainter.save();
    APainter.setPen(TColorToQColor(c_nTreeLineColor));
    const auto& aLines = AItem.LevelLines();
    // Goes one level past the node's own, but not past the end of the list: level 2 with 3 entries
    // stops at index 2. With no entries nLast is -1 and nothing is drawn.
    const int nLast = std::min(AItem.NodeLevel() + 1, int(aLines.size()) - 1);
    for (int i = 0; i <= nLast; ++i) {
        const int nLeft = ACell.left() + c_nTreeIndent * i;
        const int xl = nLeft + 8;
        switch (aLines[size_t(i)]) {
        case TTreeLineKind::tlkNoLine:
            break;
        case TTreeLineKind::tlkSingle:
            HorzDots(APainter, xl, nLeft + 18, ym);
            break;
        // Despite its name this kind draws a vertical line through the full row and nothing
        // horizontal.
        case TTreeLineKind::tlkHorz:
            VertDots(APainter, xl, r.top(), nBottom);
            break;
        // A short stub in the lowest sixth of the row, leading down to the next one: top 0 and
        // height 18 give 15, raised to 16 to match the dots.
        case TTreeLineKind::tlkChild: {
            int y = r.top() + r.height() * 5 / 6;
            if ((y % 2) != (r.top() % 2))
                ++y;
            VertDots(APainter, xl, y, nBottom);
            break;
        }
        case TTreeLineKind::tlkFirst:
            VertDots(APainter, xl, ym, nBottom);
            HorzDots(APainter, xl, nLeft + 18, ym);
            break;
        case TTreeLineKind::tlkMid:
            VertDots(APainter, xl, r.top(), nBottom);
            HorzDots(APainter, xl, nLeft + 18, ym);
            break;
        case TTreeLineKind::tlkLast:
            // The end is excluded, so the extra 1 puts a dot on ym itself, where the horizontal
            // line begins.
            VertDots(APainter, xl, r.top(), ym + 1);
            HorzDots(APainter, xl, nLeft + 18, ym);
            break;
        }
    }
    APainter.restore();
}
