// The connection page's layout at work: the caption strip over the controller table with its three
// layout buttons, the splitter grip above it and its ratio menu, the split cursor on the controller
// panel's top edge, and the selection information recomputed when idle.

#include "main_window/connection_page/ConnectPg.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgImages.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uTableCtrl.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

constexpr TColor kCaptionColor = 0xF0CAA6; // sky blue
constexpr TColor kCaptionLineColor = 0xE66845;
constexpr int kSplitGripHeight = 5;

// Anything but the minimize and maximize buttons maps to ctsNormal, cbiUndef included. Callers
// must therefore sort out cbiUndef first, or a miss would read as a request to restore.
TCtrTableState CapBtnState(TCapBtnId AId)
{
    switch (AId) {
    case TCapBtnId::cbiMinimize:
        return TCtrTableState::ctsMinimized;
    case TCapBtnId::cbiMaximize:
        return TCtrTableState::ctsMaximized;
    default:
        return TCtrTableState::ctsNormal;
    }
}

void DrawCapBtn(QPainter& APainter, const QRect& ARect, TCapBtnId AId, const QColor& AColor)
{
    APainter.setPen(QPen(AColor, 2));
    // r and b lie one past the rectangle's last column and row, so b - 1 is the lowest row drawn.
    // For a rectangle at (10, 4) of 8 × 6, the maximize chevron runs (10, 9), (14, 4), (18, 9).
    const int l = ARect.left(), t = ARect.top(), r = ARect.left() + ARect.width(), b = ARect.top() + ARect.height();
    const int m = l + ARect.width() / 2;
    QPolygon poly;
    switch (AId) {
    case TCapBtnId::cbiMaximize:
        poly << QPoint(l, b - 1) << QPoint(m, t) << QPoint(r, b - 1);
        break;
    case TCapBtnId::cbiRestore:
        poly << QPoint(l, t + ARect.height() / 2) << QPoint(r, t + ARect.height() / 2);
        break;
    case TCapBtnId::cbiMinimize:
        poly << QPoint(l, t) << QPoint(m, b - 1) << QPoint(r, t);
        break;
    case TCapBtnId::cbiUndef:
        return;
    }
    APainter.drawPolyline(poly);
}

} // namespace

void TfmConnectPg::pbCtrsPaint(QPainter& APainter)
{
    const QRect rc = m_pPbCtrs->rect();
    APainter.fillRect(rc, TColorToQColor(kCaptionColor));
    // The line along the top edge marks the controller table as the current one.
    if (m_nCurrTableId == TTableId::tiCtrs) {
        APainter.setPen(TColorToQColor(kCaptionLineColor));
        APainter.drawLine(rc.topLeft(), rc.topRight());
    }
    const QPixmap& pm = m_oTypeImages.Image(ConnImg::kDevType + 2);
    // A missing picture still reserves 16 pixels, so the caption starts at x = 24 either way for a
    // 16-pixel image.
    const int nImgW = pm.isNull() ? 16 : pm.width();
    if (!pm.isNull())
        APainter.drawPixmap(4, (rc.height() - pm.height()) / 2, pm);
    APainter.setPen(TColorToQColor(clWindowText));
    APainter.drawText(QRect(nImgW + 8, 2, rc.width(), rc.height() - 2), Qt::AlignLeft | Qt::AlignVCenter,
                      m_sControllers);
    APainter.setRenderHint(QPainter::Antialiasing, true);
    const TCtrTableState nState = g_pAppSettings->m_nCtrTableState;
    for (TCapBtnId id : {TCapBtnId::cbiMaximize, TCapBtnId::cbiRestore, TCapBtnId::cbiMinimize}) {
        QColor c = Qt::darkCyan; // teal
        // The button of the state in force is gray even under the mouse, since this test comes
        // before the hot one. Only a button that would change something turns red.
        if (CapBtnState(id) == nState)
            c = Qt::gray;
        else if (id == m_nHotCapBtnId)
            c = Qt::red;
        DrawCapBtn(APainter, CapBtnRect(rc, id), id, c);
    }
}

void TfmConnectPg::SetHotCapBtnId(TCapBtnId ABtnId)
{
    // Called on every mouse move outside a drag, so an unchanged button must not cause a repaint.
    if (m_nHotCapBtnId == ABtnId)
        return;
    m_nHotCapBtnId = ABtnId;
    m_pPbCtrs->update();
}

void TfmConnectPg::pbCtrsMouseDown(Qt::MouseButton AButton, const QPoint& APos, const QPoint& AGlobalPos)
{
    const TCtrTableState nState = g_pAppSettings->m_nCtrTableState;
    // The grip exists only while both panels share the height. It takes a press of any button and
    // returns, so pressing it never moves the focus to the table.
    if (nState == TCtrTableState::ctsNormal && APos.y() < kSplitGripHeight) {
        if (AButton == Qt::LeftButton) {
            // Keeps the offset between the mouse and the device panel's height, in screen
            // coordinates because the strip itself moves during the drag. Pressed at 500 with a
            // panel of 300, the offset is 200; at 530 the wanted height is then 330.
            m_nSplitInitPos = AGlobalPos.y() - m_pPanDevices->height();
            m_fSplitDragging = true;
        } else if (AButton == Qt::RightButton) {
            m_pMenuSplitter->popup(AGlobalPos);
        }
        return;
    }
    // A press on a caption button leaves the focus alone, because the button acts on release, in
    // pbCtrsMouseUp.
    if (AButton == Qt::LeftButton && CapBtnHitTest(m_pPbCtrs->rect(), APos.x(), APos.y()) == TCapBtnId::cbiUndef &&
        nState != TCtrTableState::ctsMinimized && m_pLvCtrs->isVisible())
        m_pLvCtrs->setFocus();
}

void TfmConnectPg::pbCtrsMouseMove(const QPoint& APos, const QPoint& AGlobalPos)
{
    if (m_fSplitDragging) {
        const int nClient = m_pPanel1->height();
        const int nHeight = SplitDragHeight(AGlobalPos.y() - m_nSplitInitPos, nClient, m_pPbCtrs->height());
        // An unchanged height skips the new layout and the settings write. The nClient test also
        // protects the division below.
        if (nHeight != m_pPanDevices->height() && nClient > 0) {
            m_nDevPanelHeight = nHeight;
            LayoutPanels();
            // The setting holds the device panel's share in percent: a height of 330 in a client
            // height of 600 gives 55.
            g_pAppSettings->SetConnPanRatio(nHeight * 100.0 / nClient);
        }
        return;
    }
    SetHotCapBtnId(CapBtnHitTest(m_pPbCtrs->rect(), APos.x(), APos.y()));
    const bool fGrip = g_pAppSettings->m_nCtrTableState == TCtrTableState::ctsNormal && APos.y() < 2;
    if (fGrip)
        m_pPbCtrs->setCursor(Qt::SplitVCursor);
    else
        m_pPbCtrs->unsetCursor();
}

void TfmConnectPg::pbCtrsMouseUp(const QPoint& APos)
{
    // The release that ends a drag is used up here, so letting go over a caption button doesn't
    // change the table state.
    if (m_fSplitDragging) {
        m_fSplitDragging = false;
        return;
    }
    const TCapBtnId nBtn = CapBtnHitTest(m_pPbCtrs->rect(), APos.x(), APos.y());
    if (nBtn == TCapBtnId::cbiUndef)
        return;
    const TCtrTableState nNew = CapBtnState(nBtn);
    if (nNew == g_pAppSettings->m_nCtrTableState)
        return;
    SetCtrTableState(nNew);
    // The focus moves to the table that the new state favours, provided it is visible. Restoring
    // leaves the focus where it was.
    if (nNew == TCtrTableState::ctsMinimized && m_pLvDevices->isVisible())
        m_pLvDevices->setFocus();
    else if (nNew == TCtrTableState::ctsMaximized && m_pLvCtrs->isVisible())
        m_pLvCtrs->setFocus();
}

void TfmConnectPg::SetSplitRatio(int APercent)
{
    // The panels are laid out again only when the settings report the ratio as accepted by
    // returning true.
    if (g_pAppSettings->SetConnPanRatio(APercent))
        UpdatePanRatio();
}

bool TfmConnectPg::CaptionEventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == m_pPanCtrs) {
        // The panel's own top edge (above the strip) is part of the splitter.
        if (AEvent->type() == QEvent::MouseMove) {
            const auto* e = static_cast<QMouseEvent*>(AEvent);
            if (g_pAppSettings->m_nCtrTableState == TCtrTableState::ctsNormal && e->position().y() <= 2)
                m_pPanCtrs->setCursor(Qt::SplitVCursor);
            else
                m_pPanCtrs->unsetCursor();
        }
        // Only the cursor is set here; the panel still gets its event.
        return false;
    }
    if (AWatched != m_pPbCtrs)
        return false;
    switch (AEvent->type()) {
    case QEvent::Paint: {
        QPainter p(m_pPbCtrs);
        pbCtrsPaint(p);
        // True stops the event here, so the strip's own painting doesn't run over this drawing.
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        pbCtrsMouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        pbCtrsMouseMove(e->position().toPoint(), e->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(AEvent);
        // Only the left button works the caption buttons and ends a drag; other releases are
        // swallowed without effect.
        if (e->button() == Qt::LeftButton)
            pbCtrsMouseUp(e->position().toPoint());
        return true;
    }
    case QEvent::Leave:
        // Without this the last button under the mouse would stay red after the pointer has left
        // the strip.
        SetHotCapBtnId(TCapBtnId::cbiUndef);
        return false;
    default:
        return false;
    }
}

void TfmConnectPg::UpdateSelectDevice()
{
    // Clears the pending bit first, so a direct call, such as the one before a context menu opens,
    // also settles the recomputation waiting for idle time. Only bit 0 is touched.
    m_nIdleFlags &= ~uint32_t(1);
    if (m_nCurrTableId == TTableId::tiDevs) {
        m_oSelInfo = DevSelectInfo(m_oDevVD);
        // The selection in one table shows in the other, so the other is redrawn too, except in
        // the state that gives the current table the room.
        if (g_pAppSettings->m_nCtrTableState != TCtrTableState::ctsMinimized)
            RedrawCtrTable();
    } else {
        m_oSelInfo = CtrSelectInfo(m_oCtrVD);
        // The device tree highlights the controllers selected here.
        if (g_pAppSettings->m_nCtrTableState != TCtrTableState::ctsMaximized)
            m_pLvDevices->UpdateItems();
    }
}
