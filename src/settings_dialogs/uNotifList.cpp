/*
 * Works out where the parts of a notification card lie and keeps the message list with three row
 * numbers: selected, pressed and hot. The geometry functions share the same margins, so a card
 * measured by MessageWidth and CardHeight has room for what CardRects lays out. The mouse methods
 * change only the row numbers and report what to repaint. A finished click comes back from MouseUp
 * as an index, and the caller then passes it to RemoveMsg.
 */
#include "settings_dialogs/uNotifList.h"

#include <algorithm>

namespace NotifCard {

int MessageWidth(int AClientWidth, bool AHasIcon)
{
    // A 400 pixel client area gives 354 without an icon and 298 with one; CardRects leaves 306 for
    // the latter.
    int nLeft = Margin;
    int nRight = AClientWidth - Margin - (CloseBtn + Gap);
    if (AHasIcon)
        nLeft += Icon + ShadowOffset;
    nLeft += Gap;
    return std::max(0, nRight - nLeft);
}

int CardHeight(int AHdrHeight, int ATextHeight, bool AHasIcon)
{
    // CardRects takes off the same margins, header and gap, so without an icon rMessage is exactly
    // ATextHeight high.
    const int nHeight = AHdrHeight + Margin + Margin + ATextHeight + Gap;
    return AHasIcon ? std::max(nHeight, Icon + Margin + Margin) : nHeight;
}

QRect TitleRect(const QRect& ATitleRow, int ATimeWidth)
{
    QRect r = ATitleRow;
    // A right edge of left - 1 is a QRect of width 0, the least a wide time can leave.
    if (ATimeWidth > 0)
        r.setRight(std::max(r.left() - 1, r.right() - ATimeWidth - 2 * Gap));
    return r;
}

QRect CloseButtonRect(const QRect& AItem)
{
    // QRect::right() is the last pixel inside, hence left plus width.
    const int nRight = AItem.left() + AItem.width() - Margin; // exclusive
    const int nTop = (AItem.top() + AItem.top() + AItem.height() - CloseBtn) / 2;
    return QRect(nRight - CloseBtn, nTop, CloseBtn, CloseBtn);
}

TCardRects CardRects(const QRect& AItem, bool AHasIcon, int AHdrHeight)
{
    TCardRects r;
    r.rCard = QRect(AItem.left(), AItem.top(), AItem.width() - 2, AItem.height() - 2);
    // The content, with exclusive right and bottom edges.
    int nLeft = AItem.left() + Margin;
    const int nTop = AItem.top() + Margin;
    int nRight = AItem.left() + AItem.width() - Margin;
    const int nBottom = AItem.top() + AItem.height() - Margin;
    if (AHasIcon) {
        r.rIcon = QRect(nLeft, (nTop + nBottom - Icon) / 2, Icon, Icon);
        nLeft += Icon;
    }
    nLeft += Gap;
    nRight -= CloseBtn + Gap;
    r.rTitleRow = QRect(nLeft, nTop, nRight - nLeft, AHdrHeight);
    const int nMsgTop = nTop + AHdrHeight + Gap;
    r.rMessage = QRect(nLeft, nMsgTop, nRight - nLeft, std::max(0, nBottom - nMsgTop));
    r.rCloseBtn = CloseButtonRect(AItem);
    r.rCross = QRect(r.rCloseBtn.left() + (CloseBtn - Cross) / 2, r.rCloseBtn.top() + (CloseBtn - Cross) / 2, Cross,
                     Cross);
    return r;
}

} // namespace NotifCard

int TNotifList::AddMsg(TLogMsgType AIconType, const QString& AHeader, const QString& AMessage, TDateTime ATime)
{
    // Decided before the append, because Count() changes with it.
    const bool fFollow = m_oMsgs.empty() || m_nSelected == Count() - 1;
    m_oMsgs.push_back(TNotifMsg{AIconType, AHeader, AMessage, ATime});
    if (fFollow)
        m_nSelected = Count() - 1;
    return Count() - 1;
}

void TNotifList::Clear()
{
    m_oMsgs.clear();
    m_nSelected = m_nClosingBtnIdx = m_nHotBtnIdx = -1;
}

TNotifList::TRepaint TNotifList::MouseDown(int AHit)
{
    if (AHit == m_nClosingBtnIdx)
        return {};
    m_nClosingBtnIdx = AHit;
    return {AHit, -1};
}

TNotifList::TRepaint TNotifList::MouseMove(int AHit)
{
    if (AHit == m_nHotBtnIdx)
        return {};
    const int nOld = m_nHotBtnIdx;
    m_nHotBtnIdx = AHit;
    return {nOld, AHit};
}

TNotifList::TRepaint TNotifList::MouseLeave()
{
    if (m_nHotBtnIdx < 0)
        return {};
    const int nOld = m_nHotBtnIdx;
    m_nHotBtnIdx = -1;
    return {nOld, -1};
}

int TNotifList::MouseUp(int AHit, TRepaint& VRepaint)
{
    VRepaint = {};
    const int nPressed = m_nClosingBtnIdx;
    if (nPressed < 0)
        return -1;
    m_nClosingBtnIdx = -1;
    // Releasing elsewhere cancels the click.
    if (AHit != nPressed || nPressed >= Count()) {
        VRepaint = {nPressed, -1};
        return -1;
    }
    m_nHotBtnIdx = -1;
    return nPressed;
}

void TNotifList::RemoveMsg(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    m_oMsgs.erase(m_oMsgs.begin() + AIndex);
    // Removing row 2 of 3 selects row 1; removing row 0 keeps 0, now the next card.
    m_nSelected = m_oMsgs.empty() ? -1 : std::min(AIndex, Count() - 1);
    // Later rows have moved up, so old row numbers would mark other cards.
    m_nClosingBtnIdx = m_nHotBtnIdx = -1;
}
