/*
 * Shows notification cards in one reusable window, where a list view, its model and the card
 * painter work on the same TNotifList. ShowNotificationWnd creates the window when there is none,
 * adds the message and raises the window without activating it. Changes to the messages go through
 * the model, so that the view hears of each added or removed row. Mouse events are turned into a
 * card's close button index and handed to TNotifList, whose answers say what to repaint. A
 * completed click ends in CloseCard, and closing the window empties the list.
 */
#include "settings_dialogs/uNotificationsWnd.h"

#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uKitLook.h"

#include <QWindow>
#include <QApplication>
#include <QAbstractListModel>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

// One row per message; the card painter reads the messages from the window.
class TNotifListModel : public QAbstractListModel
{
public:
    explicit TNotifListModel(TNotifList& AList, QObject* AParent) : QAbstractListModel(AParent), m_rList(AList) {}
    // The list is flat: a valid parent is itself a card and has no rows below it.
    int rowCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : m_rList.Count(); }
    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        if (!AIndex.isValid() || AIndex.row() >= m_rList.Count())
            return {};
        const TNotifMsg& msg = m_rList.Msg(AIndex.row());
        if (ARole == Qt::DisplayRole)
            return msg.m_sHeader;
        if (ARole == Qt::ToolTipRole)
            return msg.m_sMessage;
        return {};
    }

    void Add(TLogMsgType AType, const QString& ATitle, const QString& AMessage, TDateTime ATime)
    {
        // The new row is appended, so its first and last number are both the present count. The
        // call must come before the list grows.
        beginInsertRows({}, m_rList.Count(), m_rList.Count());
        m_rList.AddMsg(AType, ATitle, AMessage, ATime);
        endInsertRows();
    }
    void Remove(int AIndex)
    {
        // The selection model may pick another current row during this call and so reach Select
        // while the old row numbers still hold. RemoveMsg runs afterwards and sets the selection
        // that counts.
        beginRemoveRows({}, AIndex, AIndex);
        m_rList.RemoveMsg(AIndex);
        endRemoveRows();
    }
    void Clear()
    {
        // A reset also drops the view's current index, so nothing points at a removed card.
        beginResetModel();
        m_rList.Clear();
        endResetModel();
    }
    // Every card is measured again.
    void Relayout() { Q_EMIT layoutChanged(); }

private:
    TNotifList& m_rList;
};

namespace {

QColor NotifColor(TColor AColor)
{
    return TColorToQColor(AColor);
}

// Paints the cards and measures their heights in the view's width.
class TNotifCardDelegate : public QStyledItemDelegate
{
public:
    explicit TNotifCardDelegate(TfmNotifications* AWnd) : QStyledItemDelegate(AWnd), m_pWnd(AWnd) {}

    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        // The viewport's width decides the wrapping, so the heights hold only for that width;
        // resizeEvent asks for a new layout when it changes.
        const int nWidth = m_pWnd->lbMsgs->viewport()->width();
        const TNotifList& list = m_pWnd->Msgs();
        if (AIndex.row() < 0 || AIndex.row() >= list.Count())
            return {nWidth, 0};
        const TNotifMsg& msg = list.Msg(AIndex.row());
        const int nTextWidth = NotifCard::MessageWidth(nWidth, msg.HasIcon());
        const QFontMetrics fm(AOption.font);
        // The rectangle is about a million pixels high, so only its width limits the text. A width
        // of at least 1 keeps it valid when MessageWidth returns 0. An empty message adds no
        // height.
        const int nTextHeight =
            msg.m_sMessage.isEmpty()
                ? 0
                : fm.boundingRect(QRect(0, 0, std::max(1, nTextWidth), 1 << 20), Qt::TextWordWrap, msg.m_sMessage)
                      .height();
        return {nWidth, NotifCard::CardHeight(m_pWnd->HdrHeight(), nTextHeight, msg.HasIcon())};
    }

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        const TNotifList& list = m_pWnd->Msgs();
        const int nRow = AIndex.row();
        if (nRow < 0 || nRow >= list.Count())
            return;
        const TNotifMsg& msg = list.Msg(nRow);
        const QRect R = AOption.rect;
        const NotifCard::TCardRects rects = NotifCard::CardRects(R, msg.HasIcon(), m_pWnd->HdrHeight());
        APainter->save();
        // The shadow comes first, because the card is painted over it and must hide its inner
        // part.
        PaintShadow(*APainter, R);

        APainter->setRenderHint(QPainter::Antialiasing, true);
        APainter->setPen(NotifColor(clSilver));
        APainter->setBrush(nRow == list.Selected() ? NotifColor(0xFFF5D9) : AOption.palette.color(QPalette::Base));
        // The half pixel inset puts the middle of the 1 pixel outline on pixel centres, which
        // keeps the straight edges sharp with antialiasing on.
        APainter->drawRoundedRect(QRectF(rects.rCard).adjusted(0.5, 0.5, -0.5, -0.5), NotifCard::Corner / 2.0,
                                  NotifCard::Corner / 2.0);

        if (msg.HasIcon())
            APainter->drawPixmap(rects.rIcon, m_pWnd->IconOf(msg.m_nIconType));

        const QString sTime = msg.m_dtTime != 0
                                  ? QLocale().toString(DateTimeToQDateTime(msg.m_dtTime), QLocale::ShortFormat)
                                  : QString();
        // Measured in the time's own font, since this width decides how much of the row is left
        // for the title.
        const int nTimeWidth = sTime.isEmpty() ? 0 : QFontMetrics(m_pWnd->TimeFont()).horizontalAdvance(sTime);
        const QRect rTitle = NotifCard::TitleRect(rects.rTitleRow, nTimeWidth);
        APainter->setPen(AOption.palette.color(QPalette::Text));
        APainter->setFont(m_pWnd->TitleFont());
        APainter->drawText(rTitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           QFontMetrics(m_pWnd->TitleFont()).elidedText(msg.m_sHeader, Qt::ElideRight, rTitle.width()));
        if (!sTime.isEmpty()) {
            APainter->setFont(m_pWnd->TimeFont());
            APainter->setPen(NotifColor(clGray));
            // Drawn in the whole title row and aligned right; TitleRect has already kept the title
            // out of that end.
            APainter->drawText(rects.rTitleRow, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, sTime);
        }
        APainter->setFont(AOption.font);
        APainter->setPen(AOption.palette.color(QPalette::Text));
        PaintMessage(*APainter, rects.rMessage, msg.m_sMessage, AOption.font);

        // The pressed button's disc goes down before the cross, which would otherwise be covered.
        if (nRow == list.ClosingBtnIdx()) {
            APainter->setPen(Qt::NoPen);
            APainter->setBrush(NotifColor(0xF1F1F1));
            APainter->drawEllipse(rects.rCloseBtn);
        }
        PaintCross(*APainter, rects.rCross, nRow == list.HotBtnIdx());
        APainter->restore();
    }

private:
    static void PaintShadow(QPainter& APainter, const QRect& R)
    {
        // S: R less 10 at the left and top and 2 at the right and bottom (exclusive right and bottom).
        int nLeft = R.left() + 10, nTop = R.top() + 10;
        // For a 400 x 62 item at the origin these are 398 and 60, the exclusive edges of the card
        // itself. The lines below therefore run along its last row, 59, and last column, 397.
        int nRight = R.left() + R.width() - 2, nBottom = R.top() + R.height() - 2;
        APainter.setPen(NotifColor(clGray));
        APainter.drawLine(nLeft, nBottom - 1, nRight - NotifCard::ShadowOffset, nBottom - 1);
        APainter.drawLine(nRight - 1, nBottom - NotifCard::ShadowOffset, nRight - 1, nTop);
        nRight += 1;
        nBottom += 1;
        // With the edges now at 399 and 61, the square runs from (381, 43) to (399, 61).
        const QRectF corner(nRight - 18, nBottom - 18, 18, 18);
        QPainterPath path;
        path.moveTo(corner.center().x(), corner.bottom());
        // Qt counts angles anticlockwise from three o'clock, so 270 plus 90 sweeps from the bottom
        // to the right. The arc's box is enlarged by 9 to the left and top, giving a 27 pixel
        // circle that still touches the square's outer edges.
        path.arcTo(corner.adjusted(-9, -9, 0, 0), 270, 90);
        path.lineTo(corner.center());
        path.closeSubpath();
        APainter.setRenderHint(QPainter::Antialiasing, true);
        APainter.setBrush(NotifColor(clGray));
        APainter.drawPath(path);
        APainter.setRenderHint(QPainter::Antialiasing, false);
    }

    // Word-wrapped in ARect; when the text goes on below, the last line that fits ends in an ellipsis.
    static void PaintMessage(QPainter& APainter, const QRect& ARect, const QString& AText, const QFont& AFont)
    {
        const QFontMetrics fm(AFont);
        // Line breaks of the text break the layout's lines.
        const QString sText = QString(AText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(sText, AFont);
        QTextOption option;
        // A word wider than the card, such as a long path, is broken inside instead of running out
        // of the rectangle.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // The width has to be set before the next createLine, because it decides how many
        // characters this line takes. An invalid line means the text is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(ARect.width());
        layout.endLayout();
        int nY = 0;
        for (int i = 0; i < layout.lineCount() && nY < ARect.height(); ++i, nY += fm.lineSpacing()) {
            const QTextLine line = layout.lineAt(i);
            // With a height of 40 and a spacing of 16, the line at 0 is not the last (32 fits) but
            // the line at 16 is (48 does not).
            const bool fLastThatFits = nY + 2 * fm.lineSpacing() > ARect.height();
            if (fLastThatFits && i + 1 < layout.lineCount()) {
                // Takes everything from this line's start, not just the line, so that the text is
                // too long and gets its ellipsis. simplified() turns line separators into spaces,
                // which keeps the rest on one line.
                const QString sRest =
                    fm.elidedText(sText.mid(line.textStart()).simplified(), Qt::ElideRight, ARect.width());
                // drawText at a point expects the baseline, hence the ascent; QTextLine::draw
                // below takes the top.
                APainter.drawText(QPoint(ARect.left(), ARect.top() + nY + fm.ascent()), sRest);
                break;
            }
            line.draw(&APainter, QPointF(ARect.left(), ARect.top() + nY));
        }
    }

    static void PaintCross(QPainter& APainter, const QRect& ACross, bool AHot)
    {
        // QRect's bottom right is the last pixel inside, so 1 is added to reach the outer corner.
        // A 13 pixel cross at the origin runs from (0, 0) to (13, 13).
        const QLineF a(ACross.topLeft(), ACross.bottomRight() + QPointF(1, 1));
        const QLineF b(QPointF(ACross.right() + 1, ACross.top()), QPointF(ACross.left(), ACross.bottom() + 1));
        APainter.setRenderHint(QPainter::Antialiasing, true);
        // A wide pale stroke lies under a thin darker one and softens its edges. Only the thin
        // stroke changes when the button is hot.
        APainter.setPen(QPen(NotifColor(0xE5E5E5), 2));
        APainter.drawLine(a);
        APainter.drawLine(b);
        APainter.setPen(QPen(NotifColor(AHot ? 0xA3A3A3 : 0xC7C7C7), 1));
        APainter.drawLine(a);
        APainter.drawLine(b);
    }

    TfmNotifications* m_pWnd;
};

// Becomes null by itself when the owner deletes the window, and the next message then creates a
// new one.
QPointer<TfmNotifications> g_pNotificationWnd;

} // namespace

// ---- The list view ----

TNotifListView::TNotifListView(TfmNotifications* AOwner) : QListView(AOwner), m_pOwner(AOwner)
{
    setObjectName(QStringLiteral("lbMsgs"));
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent ignores
    // those, so no close button would ever turn hot.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    // Card heights depend on the message text, so the view must ask for the size of each row.
    setUniformItemSizes(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette pal = palette();
    // The space around the cards takes the button colour, while unselected cards are filled with
    // the base colour.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Button);
    viewport()->setAutoFillBackground(true);
}

int TNotifListView::HitCloseButton(const QPoint& APos) const
{
    const QModelIndex index = indexAt(APos);
    if (!index.isValid())
        return -1;
    // Uses the same function as the painter, on the row's rectangle in viewport coordinates, so
    // the clickable area matches the drawn button.
    return NotifCard::CloseButtonRect(visualRect(index)).contains(APos) ? index.row() : -1;
}

void TNotifListView::RepaintCloseButton(int AIndex)
{
    // Lets callers pass a TRepaint entry straight on: -1 and rows that are gone are skipped.
    if (AIndex < 0 || model() == nullptr || AIndex >= model()->rowCount())
        return;
    viewport()->update(NotifCard::CloseButtonRect(visualRect(model()->index(AIndex, 0))));
}

void TNotifListView::mousePressEvent(QMouseEvent* AEvent)
{
    // The base class moves the current row first; SyncSelection then copies it, before the press
    // is noted.
    QListView::mousePressEvent(AEvent);
    m_pOwner->SyncSelection();
    if (AEvent->button() != Qt::LeftButton)
        return;
    const TNotifList::TRepaint r = m_pOwner->MsgList().MouseDown(HitCloseButton(AEvent->position().toPoint()));
    RepaintCloseButton(r.nFirst);
}

void TNotifListView::mouseMoveEvent(QMouseEvent* AEvent)
{
    QListView::mouseMoveEvent(AEvent);
    // While a button is held the hot mark stays as it is; whether the click counts is decided on
    // release.
    if (AEvent->buttons() != Qt::NoButton)
        return;
    const TNotifList::TRepaint r = m_pOwner->MsgList().MouseMove(HitCloseButton(AEvent->position().toPoint()));
    RepaintCloseButton(r.nFirst);
    RepaintCloseButton(r.nSecond);
}

void TNotifListView::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QListView::mouseReleaseEvent(AEvent);
    if (AEvent->button() != Qt::LeftButton)
        return;
    TNotifList::TRepaint r;
    const int nClose = m_pOwner->MsgList().MouseUp(HitCloseButton(AEvent->position().toPoint()), r);
    RepaintCloseButton(r.nFirst);
    // Comes last, since closing the card renumbers the rows and may close the whole window.
    if (nClose >= 0)
        m_pOwner->CloseCard(nClose);
}

void TNotifListView::leaveEvent(QEvent* AEvent)
{
    QListView::leaveEvent(AEvent);
    RepaintCloseButton(m_pOwner->MsgList().MouseLeave().nFirst);
}

void TNotifListView::resizeEvent(QResizeEvent* AEvent)
{
    QListView::resizeEvent(AEvent);
    // A new width can wrap the messages differently and change card heights. A change of height
    // alone needs no measuring.
    if (viewport()->width() != m_nOldWidth) {
        m_nOldWidth = viewport()->width();
        scheduleDelayedItemsLayout();
    }
}

// ---- The window ----

TfmNotifications::TfmNotifications(QWidget* AOwner) : QWidget(AOwner, Qt::Window)
{
    setWindowTitle(tr("Notifications"));
    setMinimumSize(400, 100);
    resize(400, 300);

    lbMsgs = new TNotifListView(this);
    m_pModel = new TNotifListModel(m_oMsgs, this);
    lbMsgs->setModel(m_pModel);
    lbMsgs->setItemDelegate(new TNotifCardDelegate(this));
    // Must follow setModel, which creates the selection model connected here. It carries moves
    // made with the keyboard into the message list.
    connect(lbMsgs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& ACurrent) { m_oMsgs.Select(ACurrent.isValid() ? ACurrent.row() : -1); });
    auto pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(lbMsgs);

    // IconOf finds the picture by type value less 1, so this order has to follow the values of
    // TLogMsgType.
    const QStyle::StandardPixmap aIcons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                             QStyle::SP_MessageBoxCritical};
    for (std::size_t i = 0; i < m_aIcons.size(); ++i) {
        // A style that has the icon only smaller gives that size: the card's place is 48 pixels.
        m_aIcons[i] = style()->standardIcon(aIcons[i], nullptr, this).pixmap(NotifCard::Icon, NotifCard::Icon);
        if (!m_aIcons[i].isNull() && m_aIcons[i].size() != QSize(NotifCard::Icon, NotifCard::Icon))
            m_aIcons[i] = m_aIcons[i].scaled(NotifCard::Icon, NotifCard::Icon, Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
    }

    // Kept so that the destructor unregisters from the same object. It may be null, and then the
    // fonts stay those of the list.
    m_pSettings = g_pAppSettings;
    if (m_pSettings != nullptr)
        m_pSettings->AddNotifyHandler<&TfmNotifications::OnSettingsChange>(this);
    // Needs the view, the model and m_pSettings, so it cannot move further up.
    ApplyFonts();
    InstallHelpKey(this, HelpContext::hcNotifications);
    RestoreFormState(this, TSavePosWin::spwNotifications);
}

TfmNotifications::~TfmNotifications()
{
    // The settings would otherwise go on calling a destroyed window.
    if (m_pSettings != nullptr)
        m_pSettings->RemoveNotifyHandler(this);
}

QPixmap TfmNotifications::IconOf(TLogMsgType AType) const
{
    // Type value 1 takes entry 0. lmUndef and values beyond the array give an empty pixmap.
    const int nIndex = static_cast<int>(AType) - 1;
    return nIndex >= 0 && nIndex < static_cast<int>(m_aIcons.size()) ? m_aIcons[static_cast<std::size_t>(nIndex)]
                                                                      : QPixmap();
}

void TfmNotifications::AddMsg(TLogMsgType AIconType, const QString& ATitle, const QString& AMessage)
{
    m_pModel->Add(AIconType, ATitle, AMessage, Now());
    // TNotifList has decided whether the selection follows the new message; here the view catches
    // up. If an earlier card was selected, it stays current.
    if (m_oMsgs.Selected() >= 0)
        lbMsgs->setCurrentIndex(m_pModel->index(m_oMsgs.Selected(), 0));
}

void TfmNotifications::ApplyFonts()
{
    QFont listFont = lbMsgs->font();
    m_oTitleFont = listFont;
    m_oTimeFont = listFont;
    if (m_pSettings != nullptr) {
        // An empty family or a size of 0 in the settings leaves that part as the list's font has
        // it.
        const auto applyElement = [this](TAppFontElementId AId, QFont& VFont) {
            TAppThemeFont font;
            m_pSettings->GetElementFont(AId, font, true);
            if (!font.m_sFontName.isEmpty())
                VFont.setFamily(font.m_sFontName);
            if (font.m_nFontSize > 0)
                VFont.setPointSize(font.m_nFontSize);
        };
        applyElement(TAppFontElementId::afeNotifWndTitle, m_oTitleFont);
        applyElement(TAppFontElementId::afeNotifWndTime, m_oTimeFont);
        applyElement(TAppFontElementId::afeNotifWndMessage, listFont);
        lbMsgs->setFont(listFont);
    }
    // A capital and a letter with a descender stand for the height of any title, so the title rows
    // are equally high.
    m_nHdrHeight = QFontMetrics(m_oTitleFont).boundingRect(QStringLiteral("Wy")).height();
    // Measuring reads both the header height and the list's font, so it must come after both are
    // set.
    m_pModel->Relayout();
    lbMsgs->viewport()->update();
}

void TfmNotifications::CloseCard(int AIndex)
{
    // Also chooses the next selected card, which is made current below.
    m_pModel->Remove(AIndex);
    // An empty window has nothing to show, and there is no row left to make current.
    if (m_oMsgs.Count() == 0) {
        close();
        return;
    }
    lbMsgs->setCurrentIndex(m_pModel->index(m_oMsgs.Selected(), 0));
}

void TfmNotifications::SyncSelection()
{
    const QModelIndex current = lbMsgs->currentIndex();
    // currentChanged is not sent when the current row stays the same, so a mouse press copies the
    // row explicitly.
    m_oMsgs.Select(current.isValid() ? current.row() : -1);
}

void TfmNotifications::closeEvent(QCloseEvent* AEvent)
{
    SaveFormState(this, TSavePosWin::spwNotifications);
    // The window object is used again for later messages, and cards left here would come back with
    // it.
    m_pModel->Clear();
    QWidget::closeEvent(AEvent);
}

void TfmNotifications::OnSettingsChange(TSimpleNotifier* ASender)
{
    // Other settings do not affect the cards, and measuring them again for each change would be
    // wasted work.
    if (static_cast<TAppSettings*>(ASender)->U().m_nFlags.Contains(TAppSettings::TAppSetUFlag::asufFonts))
        ApplyFonts();
}

namespace {

// The window the notifications stand over: the modal dialog open now (a task's "Test", or any dialog
// open when an event arrives), else the owner's window.
QWindow* NotificationsOverWindow(const QWidget& AWnd)
{
    // The notification window itself is left out, as it cannot stand over itself.
    if (const QWidget* pModal = QApplication::activeModalWidget(); pModal != nullptr && pModal != &AWnd)
        return pModal->window()->windowHandle();
    const QWidget* pOwner = AWnd.parentWidget();
    return pOwner != nullptr ? pOwner->window()->windowHandle() : nullptr;
}

// Shown on top: a window of the owner's would stay under an open modal dialog, and blocked by it, so
// that the message of a "Test" opened out of sight; over the dialog it is seen and can be closed.
void BringForward(QWidget& AWnd)
{
    // Forces the native window into being, because windowHandle() is null before that and overIt
    // uses it ahead of the first show.
    AWnd.winId();
    QWindow* pOver = NotificationsOverWindow(AWnd);
    const auto overIt = [&AWnd, pOver] {
        // Does nothing when there is no window to stand over or the right one is already set.
        if (pOver != nullptr && AWnd.windowHandle()->transientParent() != pOver)
            AWnd.windowHandle()->setTransientParent(pOver);
    };
    overIt();
    AWnd.show();
    overIt(); // showing sets the owner's window again
    // Raised, not activated: a message must not take the keyboard from what the operator types.
    AWnd.raise();
}

} // namespace

void ShowNotificationWnd(QWidget* AOwner, int AIconType, const QString& ATitle, const QString& AText)
{
    // AOwner matters only when the window is created; later calls keep the first owner.
    if (g_pNotificationWnd.isNull())
        g_pNotificationWnd = new TfmNotifications(AOwner);
    // A number outside the enum's range up to lmError becomes lmUndef, so the message still
    // appears, as a card without an icon.
    const TLogMsgType nType = AIconType >= 0 && AIconType <= static_cast<int>(TLogMsgType::lmError)
                                  ? static_cast<TLogMsgType>(AIconType)
                                  : TLogMsgType::lmUndef;
    g_pNotificationWnd->AddMsg(nType, ATitle, AText);
    // Shown after the message is added, so the window does not open empty.
    BringForward(*g_pNotificationWnd);
}

TfmNotifications* NotificationWnd()
{
    // Null until the first message, and again once the window has been deleted.
    return g_pNotificationWnd.data();
}
