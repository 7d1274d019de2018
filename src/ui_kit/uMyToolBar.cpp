/*
 * Arranges tool buttons, separators, panels and stretch labels in rows and shares each row's spare
 * width among those that can grow. Changes to the items end in PostStretchLayout, which queues a
 * single event; its handler runs UpdateStretchControls, which splits the items into rows, computes
 * the widths and places the controls. A resize skips the queue and lays out at once. The update
 * lock holds both paths back until the last EndUpdate. sizeHint uses the same row split and row
 * heights, so the height it reports matches the one the layout produces.
 */
#include "ui_kit/uMyToolBar.h"

#include "ui_kit/uKitSetters.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int c_nStretchBase = 8; // what a stretch label counts before it takes its share
const QEvent::Type c_nStretchLayoutEvent = static_cast<QEvent::Type>(QEvent::User + 1);

// Hands AFree out to the controls of one kind in equal shares, from ABase up to their maximum when
// it is above ABase; the last gets what is left (within its maximum). Returns what was not taken.
int ShareFreeWidth(const std::vector<TStretchItem>& ARow, std::vector<int>& VWidths, TStretchItem::TKind AKind,
                   int AFree)
{
    std::vector<size_t> members;
    for (size_t i = 0; i < ARow.size(); ++i)
        if (ARow[i].m_nKind == AKind)
            members.push_back(i);
    for (size_t k = 0; k < members.size(); ++k) {
        const TStretchItem& item = ARow[members[k]];
        const int base = AKind == TStretchItem::sikStretch ? c_nStretchBase : item.m_nMinWidth;
        // Dividing by the members still to come passes rounding on to the later ones: 100 over
        // three gives 33, 33 and 34. Width refused by a capped member also moves on, but not back
        // to earlier ones.
        const int share = AFree / int(members.size() - k);
        int width = base + share;
        if (item.m_nMaxWidth > base)
            width = std::min(width, item.m_nMaxWidth);
        VWidths[members[k]] = width;
        // Only the part above the base is taken off, because StretchRowWidths has already deducted
        // the bases.
        AFree -= width - base;
    }
    return AFree;
}

} // namespace

// For example, width 300 with a fixed 24, a panel of 50 to 120 and a stretch label leaves 300 - 24
// - 50 - 8 = 218 free. The panel takes 70 to reach 120, and the label gets 8 + 148 = 156, which
// fills the row exactly.
std::vector<int> StretchRowWidths(const std::vector<TStretchItem>& ARow, int AWidth)
{
    std::vector<int> widths(ARow.size(), 0);
    int free = AWidth;
    for (size_t i = 0; i < ARow.size(); ++i) {
        switch (ARow[i].m_nKind) {
        case TStretchItem::sikFixed:
            widths[i] = ARow[i].m_nWidth;
            free -= ARow[i].m_nWidth;
            break;
        case TStretchItem::sikConstrained:
            free -= ARow[i].m_nMinWidth;
            break;
        case TStretchItem::sikStretch:
            free -= c_nStretchBase;
            break;
        }
    }
    // In a row that is too narrow the shares would turn negative and push controls below their
    // base width. With 0 they keep the base and run past the right edge.
    free = std::max(free, 0);
    // The panels must come first: the stretch labels get only what this call returns, which is 0
    // when a panel without a maximum takes the rest.
    free = ShareFreeWidth(ARow, widths, TStretchItem::sikConstrained, free);
    ShareFreeWidth(ARow, widths, TStretchItem::sikStretch, free);
    return widths;
}

std::vector<std::pair<int, int>> ToolBarRows(const std::vector<bool>& AWraps)
{
    std::vector<std::pair<int, int>> rows;
    int first = 0;
    const int count = int(AWraps.size());
    for (int i = 0; i < count; ++i) {
        // The last item closes its row whether it wraps or not, so a wrap there adds no empty row.
        // Wraps of false, true, false give (0,1) and (2,2); no items give no rows.
        if (AWraps[size_t(i)] || i == count - 1) {
            rows.emplace_back(first, i);
            first = i + 1;
        }
    }
    return rows;
}

TMyToolBar::TMyToolBar(QWidget* AParent) : QWidget(AParent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoFillBackground(true);
}

TMyToolBar::~TMyToolBar() = default;

void TMyToolBar::BeginUpdate()
{
    ++m_nUpdateLock;
}

void TMyToolBar::EndUpdate()
{
    // Calls nest, and only the one that brings the count back to 0 posts. An EndUpdate without a
    // BeginUpdate leaves the count at 0 and posts nothing.
    if (m_nUpdateLock > 0 && --m_nUpdateLock == 0)
        PostStretchLayout();
}

void TMyToolBar::Clear()
{
    // The pointers are guarded, so a control already destroyed elsewhere reads as null and the
    // delete does nothing.
    for (TItem& item : m_aItems)
        delete item.m_pControl.data();
    m_aItems.clear();
    if (m_nUpdateLock == 0)
        PostStretchLayout();
}

void TMyToolBar::Append(const TItem& AItem)
{
    // The tool bar becomes the parent and so the owner; AItem must hold a control. Qt hides a
    // widget when its parent changes, hence the show that follows.
    AItem.m_pControl->setParent(this);
    AItem.m_pControl->show();
    m_aItems.push_back(AItem);
    if (m_nUpdateLock == 0)
        PostStretchLayout();
}

QToolButton* TMyToolBar::AddButton(QAction* AAction)
{
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(m_oImageSize);
    if (AAction)
        button->setDefaultAction(AAction);
    // Lets eventFilter hold back the button's tool tips when hints are off.
    button->installEventFilter(this);
    TItem item;
    item.m_pControl = button;
    item.m_fButton = true;
    Append(item);
    return button;
}

QWidget* TMyToolBar::AddSeparator(int AWidth)
{
    auto* line = new QFrame(this);
    line->setFrameShape(AWidth > 1 ? QFrame::VLine : QFrame::NoFrame);
    line->setFrameShadow(QFrame::Sunken);
    TItem item;
    item.m_pControl = line;
    item.m_fButton = true; // it counts as a button: it can end a row
    item.m_nFixedWidth = AWidth;
    Append(item);
    return line;
}

QLabel* TMyToolBar::AddStretchLabel()
{
    auto* label = new QLabel(this);
    label->setProperty(c_sToolTypeProperty, c_nStretchTag);
    TItem item;
    item.m_pControl = label;
    item.m_nKind = TStretchItem::sikStretch;
    // The stretch layout ignores this width. Being nonzero, it keeps the label's size hint out of
    // RowHeight and makes the label count as 1 in sizeHint.
    item.m_nFixedWidth = 1;
    Append(item);
    return label;
}

void TMyToolBar::AddControl(QWidget* AControl, int AMinWidth, int AMaxWidth)
{
    TItem item;
    item.m_pControl = AControl;
    // Without a minimum the control is fixed at its size hint and AMaxWidth has no effect.
    item.m_nKind = AMinWidth > 0 ? TStretchItem::sikConstrained : TStretchItem::sikFixed;
    item.m_nMinWidth = AMinWidth;
    item.m_nMaxWidth = AMaxWidth;
    Append(item);
}

void TMyToolBar::SetWrap(int AIndex, bool AWrap)
{
    if (AIndex >= 0 && AIndex < ItemCount()) {
        m_aItems[size_t(AIndex)].m_fWrap = AWrap;
        if (m_nUpdateLock == 0)
            PostStretchLayout();
    }
}

bool TMyToolBar::Wraps(int AIndex) const
{
    return AIndex >= 0 && AIndex < ItemCount() && m_aItems[size_t(AIndex)].m_fWrap;
}

QWidget* TMyToolBar::Item(int AIndex) const
{
    return AIndex >= 0 && AIndex < ItemCount() ? m_aItems[size_t(AIndex)].m_pControl.data() : nullptr;
}

int TMyToolBar::IndexOf(const QWidget* AControl) const
{
    for (int i = 0; i < ItemCount(); ++i)
        if (m_aItems[size_t(i)].m_pControl == AControl)
            return i;
    return -1;
}

bool TMyToolBar::IsButton(int AIndex) const
{
    return AIndex >= 0 && AIndex < ItemCount() && m_aItems[size_t(AIndex)].m_fButton;
}

void TMyToolBar::SetImageSize(const QSize& ASize)
{
    if (ASize == m_oImageSize)
        return;
    m_oImageSize = ASize;
    for (TItem& item : m_aItems)
        if (auto* button = qobject_cast<QToolButton*>(item.m_pControl.data()))
            button->setIconSize(ASize);
    if (m_nUpdateLock == 0)
        PostStretchLayout();
}

void TMyToolBar::SetIndent(int AIndent)
{
    m_nIndent = std::max(AIndent, 0);
}

int TMyToolBar::ItemWidth(const TItem& AItem) const
{
    if (AItem.m_nFixedWidth > 0)
        return AItem.m_nFixedWidth;
    return AItem.m_pControl ? AItem.m_pControl->sizeHint().width() : 0;
}

int TMyToolBar::RowHeight(int AFirst, int ALast) const
{
    // Icon height plus 6 is the least a row can have, 22 for 16-pixel icons. Items with a fixed
    // width, such as separators, don't raise it.
    int height = m_oImageSize.height() + 6;
    for (int i = AFirst; i <= ALast; ++i) {
        const TItem& item = m_aItems[size_t(i)];
        if (item.m_pControl && item.m_nFixedWidth == 0)
            height = std::max(height, item.m_pControl->sizeHint().height());
    }
    return height;
}

void TMyToolBar::UpdateStretchControls()
{
    // Cleared before the work, so that a request made during the layout can post another one.
    m_fLayoutPosted = false;
    ++m_nLayoutCount;
    std::vector<bool> wraps;
    // A wrap flag set on an item that is not a button or separator is stored but does not end a
    // row here.
    for (const TItem& item : m_aItems)
        wraps.push_back(item.m_fWrap && item.m_fButton);
    int y = 0;
    for (const auto& [first, last] : ToolBarRows(wraps)) {
        std::vector<TStretchItem> row;
        for (int i = first; i <= last; ++i) {
            const TItem& item = m_aItems[size_t(i)];
            TStretchItem s;
            s.m_nKind = item.m_nKind;
            s.m_nWidth = ItemWidth(item);
            s.m_nMinWidth = item.m_nMinWidth;
            s.m_nMaxWidth = item.m_nMaxWidth;
            row.push_back(s);
        }
        const std::vector<int> widths = StretchRowWidths(row, width() - m_nIndent);
        const int height = RowHeight(first, last);
        int x = m_nIndent;
        for (int i = first; i <= last; ++i) {
            if (QWidget* control = m_aItems[size_t(i)].m_pControl) {
                const int w = widths[size_t(i - first)];
                control->setGeometry(x, y, w, height);
                x += w;
            }
        }
        y += height;
    }
    // Telling the parent layout about a new height may resize the tool bar and bring control back
    // here through resizeEvent. Comparing with the last height ends that round once the height
    // settles.
    if (y != m_nHeight) {
        m_nHeight = y;
        updateGeometry();
    }
}

void TMyToolBar::PostStretchLayout()
{
    if (m_fLayoutPosted)
        return;
    m_fLayoutPosted = true;
    QCoreApplication::postEvent(this, new QEvent(c_nStretchLayoutEvent));
}

bool TMyToolBar::event(QEvent* AEvent)
{
    if (AEvent->type() == c_nStretchLayoutEvent) {
        // An event posted before BeginUpdate can arrive while updates are held. The flag must
        // still be dropped then, or the last EndUpdate would take a layout to be pending and post
        // none.
        if (m_nUpdateLock == 0)
            UpdateStretchControls();
        else
            m_fLayoutPosted = false;
        return true;
    }
    // A control whose size hint changed (a button's new caption) asks its parent for a layout: without a
    // new one the old width would cut the caption.
    if (AEvent->type() == QEvent::LayoutRequest && m_nUpdateLock == 0)
        PostStretchLayout();
    return QWidget::event(AEvent);
}

void TMyToolBar::SetAlignBottom(bool ABottom)
{
    AssignChanged(m_fAlignBottom, ABottom, [this] { Q_EMIT AlignChanged(); });
}

bool TMyToolBar::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Returning true swallows the event, so the button never sees it.
    if (AEvent->type() == QEvent::ToolTip && !m_fShowHints)
        return true;
    return QWidget::eventFilter(AWatched, AEvent);
}

QSize TMyToolBar::sizeHint() const
{
    int height = 0;
    int width = m_nIndent;
    std::vector<bool> wraps;
    for (const TItem& item : m_aItems)
        wraps.push_back(item.m_fWrap && item.m_fButton);
    for (const auto& [first, last] : ToolBarRows(wraps)) {
        height += RowHeight(first, last);
        int rowWidth = m_nIndent;
        // A panel counts with the larger of its own width and its minimum, so the hint leaves room
        // for both.
        for (int i = first; i <= last; ++i)
            rowWidth += std::max(ItemWidth(m_aItems[size_t(i)]), m_aItems[size_t(i)].m_nMinWidth);
        width = std::max(width, rowWidth);
    }
    if (m_aItems.empty())
        height = m_oImageSize.height() + 6;
    return {width, height};
}

QSize TMyToolBar::minimumSizeHint() const
{
    // Width 0 lets the parent make the tool bar narrower than its controls, while the height still
    // covers all rows.
    return {0, sizeHint().height()};
}

void TMyToolBar::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    // Laid out directly, so the controls follow the new width without waiting for the event loop.
    // While updates are held, the last EndUpdate posts the layout instead.
    if (m_nUpdateLock == 0)
        UpdateStretchControls();
}

void TMyToolBar::contextMenuEvent(QContextMenuEvent* AEvent)
{
    Q_EMIT ContextMenuAt(AEvent->globalPos());
    AEvent->accept();
}

void TMyToolBar::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    QWidget::mouseDoubleClickEvent(AEvent);
    Q_EMIT DoubleClicked();
}
