#pragma once

// The rules of the notifications window without its widgets: the messages with their selection and
// the pressed and hot close buttons, and the geometry of a card as pure functions of its rectangle
// and its measured text. Rectangles are QRects (width and height in pixels).

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"

#include <QRect>
#include <QString>

#include <vector>

struct TNotifMsg
{
    TLogMsgType m_nIconType = TLogMsgType::lmUndef; // lmUndef: no icon
    QString m_sHeader;
    QString m_sMessage;
    TDateTime m_dtTime = 0; // local time it was added; 0: none

    bool HasIcon() const { return m_nIconType != TLogMsgType::lmUndef; }
};

// Layout of a card, in pixels.
namespace NotifCard {
constexpr int Margin = 6;       // inner margin on each side
constexpr int CloseBtn = 26;    // the close button's square
constexpr int Cross = 13;       // the cross inside it
constexpr int Gap = 4;          // icon | text | close button, title row | message
constexpr int ShadowOffset = 8; // the shadow's corner
constexpr int Corner = 16;      // the card's corner ellipse
constexpr int Icon = 48;

// The width the message text wraps in, for a list whose client area is AClientWidth wide.
int MessageWidth(int AClientWidth, bool AHasIcon);
// The card's height: title row, margins, the wrapped text's height and the gap; with an icon at
// least the icon and the margins.
int CardHeight(int AHdrHeight, int ATextHeight, bool AHasIcon);

// The parts of a card drawn in AItem.
struct TCardRects
{
    QRect rCard;     // the rounded card (the item less 2 at the right and bottom)
    QRect rIcon;     // empty without an icon
    QRect rTitleRow; // title left, time right-aligned
    QRect rMessage;  // word-wrapped, ellipsis at the end
    QRect rCloseBtn;
    QRect rCross;
};
TCardRects CardRects(const QRect& AItem, bool AHasIcon, int AHdrHeight);
// Where the title goes in the title row when the time, ATimeWidth pixels wide (0: none), takes its
// right end: the rest of the row less a gap, so that a long title (elided) never runs into the time.
QRect TitleRect(const QRect& ATitleRow, int ATimeWidth);
// The close button: 26 x 26, its right edge 6 inside the item's, centred vertically.
QRect CloseButtonRect(const QRect& AItem);
} // namespace NotifCard

// The messages of the window in order, the selected one, and the close buttons under the mouse.
class TNotifList
{
public:
    // Appends a message; the selection follows it when the last message was the selected one (or
    // there was none). Returns its index.
    int AddMsg(TLogMsgType AIconType, const QString& AHeader, const QString& AMessage, TDateTime ATime);
    // Removes every message and forgets the pressed and hot buttons.
    void Clear();

    int Count() const { return static_cast<int>(m_oMsgs.size()); }
    const TNotifMsg& Msg(int AIndex) const { return m_oMsgs[static_cast<std::size_t>(AIndex)]; }
    int Selected() const { return m_nSelected; }
    void Select(int AIndex) { m_nSelected = AIndex >= 0 && AIndex < Count() ? AIndex : -1; }
    int ClosingBtnIdx() const { return m_nClosingBtnIdx; }
    int HotBtnIdx() const { return m_nHotBtnIdx; }

    // Mouse on the list. AHit is the card whose close button is under the point, -1 for none. The
    // answers name the cards whose close buttons need repainting (-1: none).
    struct TRepaint
    {
        int nFirst = -1;
        int nSecond = -1;
    };
    TRepaint MouseDown(int AHit);
    TRepaint MouseMove(int AHit);
    TRepaint MouseLeave();
    // The release: the card whose close button was pressed is to be closed when the release is over
    // that same button (its index is returned, for RemoveMsg); -1 otherwise, and VRepaint names the
    // button to repaint.
    int MouseUp(int AHit, TRepaint& VRepaint);
    // Removes a message; the card now at its index (or the new last one) becomes selected.
    void RemoveMsg(int AIndex);

private:
    std::vector<TNotifMsg> m_oMsgs;
    int m_nSelected = -1;
    int m_nClosingBtnIdx = -1;
    int m_nHotBtnIdx = -1;
};
