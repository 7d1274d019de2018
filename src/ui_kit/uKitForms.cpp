#include "ui_kit/uKitForms.h"

#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

QPointer<QWidget> g_pAppMainForm;

// A window manager moves a dragged window step by step; the move has ended when no step followed for
// this long.
constexpr int kSnapSettleMs = 150;

// One edge of the frame (from AStart to AEnd on its axis) against the area's (AMin to AMax).
int SnapAxis(int AStart, int AEnd, int AMin, int AMax, int ADistance)
{
    if (std::abs(AStart - AMin) <= ADistance)
        return AMin;
    if (std::abs(AEnd - AMax) <= ADistance)
        return AStart + (AMax - AEnd);
    return AStart;
}

void SnapDialog(QWidget* ADialog)
{
    if (g_pAppSettings == nullptr || !g_pAppSettings->m_fSnapToEdges || !ADialog->isVisible() ||
        ADialog->isMaximized() || ADialog->screen() == nullptr)
        return;
    const QRect frame = ADialog->frameGeometry();
    const QPoint pos = SnapToEdgesPos(frame, ADialog->screen()->availableGeometry());
    if (pos != frame.topLeft())
        ADialog->move(pos);
}

// The frame a window manager adds around a window: known once a window is on the screen, taken from
// the window's parent window (or the main form) before that.
QMargins FrameMargins(const QWidget* AWindow)
{
    const QWidget* pKnown = AWindow;
    if (!AWindow->testAttribute(Qt::WA_WState_Created) || AWindow->frameGeometry() == AWindow->geometry()) {
        const QWidget* pParent = AWindow->parentWidget() != nullptr ? AWindow->parentWidget()->window() : nullptr;
        pKnown = pParent != nullptr ? pParent : g_pAppMainForm.data();
    }
    if (pKnown == nullptr || !pKnown->isVisible())
        return {};
    const QRect inner = pKnown->geometry();
    const QRect outer = pKnown->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The window a dialog opens over: its parent's window, else the main form while it is shown; null
// for none.
const QWidget* OwnerWindow(const QDialog* ADialog)
{
    if (const QWidget* pParent = ADialog->parentWidget(); pParent != nullptr && pParent->window()->isVisible())
        return pParent->window();
    const QWidget* pMain = g_pAppMainForm.data();
    return pMain != nullptr && pMain != ADialog && pMain->isVisible() && !pMain->isMinimized() ? pMain : nullptr;
}

// Places a dialog about to show (or just shown) so that its whole frame lies in the work area of its
// screen: ACentre centres it over the window it opens over (the work area without one) first, else it
// is moved in as little as it takes. One larger than the area shrinks to it.
void PlaceDialog(QDialog* ADialog, bool ACentre)
{
    if (ADialog->isMaximized() || ADialog->isFullScreen())
        return;
    const QMargins margins = FrameMargins(ADialog);
    const QRect frame = ADialog->geometry().marginsAdded(margins);
    const QWidget* pOwner = ACentre ? OwnerWindow(ADialog) : nullptr;
    const QRect ownerFrame = pOwner != nullptr ? pOwner->frameGeometry() : QRect();
    QScreen* pScreen = QGuiApplication::screenAt(pOwner != nullptr ? ownerFrame.center() : frame.center());
    if (pScreen == nullptr)
        pScreen = pOwner != nullptr ? pOwner->screen() : ADialog->screen();
    if (pScreen == nullptr)
        return;
    const QRect area = pScreen->availableGeometry();
    const QRect placed = ACentre ? CentreFrameOver(frame.size(), pOwner != nullptr ? ownerFrame : area, area)
                                 : FitFrameInArea(frame, area);
    if (placed.size() != frame.size())
        ADialog->resize(placed.marginsRemoved(margins).size());
    // Moved even where it already is: the dialog's own show handling places a dialog that was not.
    if (ACentre || placed.topLeft() != frame.topLeft())
        ADialog->move(placed.topLeft());
}

// A dialog's showings are counted so that a late placement knows whether it still belongs to the
// showing that asked for it; a showing that centred the dialog is marked until its own show handling
// has run.
constexpr const char* c_sShowingProperty = "dialogShowing";
constexpr const char* c_sCentringProperty = "dialogCentring";

class TDialogSnapping : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        const QEvent::Type type = AEvent->type();
        if (type != QEvent::Move && type != QEvent::Show && type != QEvent::ShowToParent)
            return false;
        auto* dialog = qobject_cast<QDialog*>(AWatched);
        if (dialog == nullptr || !dialog->isWindow())
            return false;
        if (type == QEvent::Show && !AEvent->spontaneous())
            Shown(dialog);
        else if (type == QEvent::ShowToParent)
            ShowHandled(dialog);
        else if (type == QEvent::Move)
            Restart(dialog);
        return false;
    }

private:
    static void Shown(QDialog* ADialog)
    {
        // A dialog the program did not place opens centred over its window; one it placed (a
        // remembered place) stays there as far as the screen allows.
        const bool fCentre = !ADialog->testAttribute(Qt::WA_Moved);
        const int nShowing = ADialog->property(c_sShowingProperty).toInt() + 1;
        ADialog->setProperty(c_sShowingProperty, nShowing);
        ADialog->setProperty(c_sCentringProperty, fCentre);
        PlaceDialog(ADialog, fCentre);
        // Again once the dialog's own show handling has run: it may show or hide parts, and the layout
        // then grows the window after this event. Not when the dialog was shown again or hidden since,
        // nor when the program has placed a centred dialog since.
        QPointer<QDialog> pDialog = ADialog;
        QMetaObject::invokeMethod(
            ADialog,
            [pDialog, fCentre, nShowing] {
                if (pDialog == nullptr || !pDialog->isVisible() ||
                    pDialog->property(c_sShowingProperty).toInt() != nShowing ||
                    (fCentre && pDialog->testAttribute(Qt::WA_Moved)))
                    return;
                if (pDialog->layout() != nullptr)
                    pDialog->layout()->activate();
                PlaceDialog(pDialog, fCentre);
                if (fCentre)
                    pDialog->setAttribute(Qt::WA_Moved, false);
            },
            Qt::QueuedConnection);
    }

    // The dialog's own show handling is over (it leaves a dialog marked as moved where it is): a place
    // of our centring is none of the program's, so the dialog is centred again the next time it shows
    // unless the program places it before.
    static void ShowHandled(QDialog* ADialog)
    {
        if (!ADialog->property(c_sCentringProperty).toBool())
            return;
        ADialog->setProperty(c_sCentringProperty, false);
        ADialog->setAttribute(Qt::WA_Moved, false);
    }

    static void Restart(QDialog* ADialog)
    {
        static const QString c_sName = QStringLiteral("snapToEdgesTimer");
        auto* timer = ADialog->findChild<QTimer*>(c_sName, Qt::FindDirectChildrenOnly);
        if (timer == nullptr) {
            timer = new QTimer(ADialog);
            timer->setObjectName(c_sName);
            timer->setSingleShot(true);
            timer->setInterval(kSnapSettleMs);
            QObject::connect(timer, &QTimer::timeout, ADialog, [ADialog] { SnapDialog(ADialog); });
        }
        timer->start();
    }
};

} // namespace

QString TWidgetDialogFont::FontName() const
{
    return m_pWidget->font().family();
}

void TWidgetDialogFont::SetFontName(const QString& AName)
{
    QFont font = m_pWidget->font();
    font.setFamily(AName);
    m_pWidget->setFont(font);
}

int TWidgetDialogFont::FontSize() const
{
    return m_pWidget->font().pointSize();
}

void TWidgetDialogFont::SetFontSize(int ASize)
{
    QFont font = m_pWidget->font();
    font.setPointSize(ASize);
    m_pWidget->setFont(font);
}

int TWidgetDialogFont::FontPixelHeight() const
{
    // Compared with the em of the new size, so the line height (a third larger) would shrink the window.
    const QFont font = m_pWidget->font();
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return int(std::lround(font.pointSizeF() * PixelsPerInch() / 72.0));
}

int TWidgetDialogFont::PixelsPerInch() const
{
    return m_pWidget->logicalDpiY();
}

void TWidgetDialogFont::ScaleBy(int ANum, int ADen)
{
    if (ANum <= 0 || ADen <= 0)
        return;
    const QSize size = m_pWidget->size();
    m_pWidget->resize(size.width() * ANum / ADen, size.height() * ANum / ADen);
}

void SetAppMainForm(QWidget* AForm)
{
    g_pAppMainForm = AForm;
}

QWidget* AppMainForm()
{
    return g_pAppMainForm.data();
}

void RestoreFormState(QWidget* AForm, TSavePosWin AWin)
{
    if (g_pAppSettings == nullptr)
        return;
    TWidgetWinState form(*AForm);
    if (QWidget* pMain = AppMainForm(); pMain != nullptr && pMain != AForm) {
        const TWidgetWinState mainForm(*pMain);
        g_pAppSettings->RestoreWinState(form, AWin, &mainForm);
    } else {
        g_pAppSettings->RestoreWinState(form, AWin, pMain == AForm ? &form : nullptr);
    }
    // Without a remembered place the form was put where its size before its layout ran suggested (or
    // left where it was): a dialog then opens centred over its window (InstallDialogSnapping).
    if (qobject_cast<QDialog*>(AForm) != nullptr && !g_pAppSettings->HasWinPos(AWin))
        AForm->setAttribute(Qt::WA_Moved, false);
}

void SaveFormState(QWidget* AForm, TSavePosWin AWin)
{
    if (g_pAppSettings == nullptr)
        return;
    const TWidgetWinState form(*AForm);
    if (QWidget* pMain = AppMainForm(); pMain != nullptr && pMain != AForm) {
        const TWidgetWinState mainForm(*pMain);
        g_pAppSettings->SaveWinState(form, AWin, &mainForm);
    } else {
        g_pAppSettings->SaveWinState(form, AWin, pMain == AForm ? &form : nullptr);
    }
}

void ApplyDialogFont(QWidget* AForm)
{
    if (g_pAppSettings == nullptr)
        return;
    TWidgetDialogFont form(AForm);
    g_pAppSettings->UpdateDialogFont(form);
}

void InstallHelpKey(QWidget* AForm, int AContext)
{
    auto pShortcut = new QShortcut(QKeySequence(Qt::Key_F1), AForm);
    pShortcut->setContext(Qt::WindowShortcut);
    QObject::connect(pShortcut, &QShortcut::activated, AForm,
                     [AForm, AContext] { ShowHelp(HelpContextAt(QApplication::focusWidget(), AForm, AContext)); });
}

namespace {

// The property every page and frame keeps its help topic in.
constexpr const char* c_sHelpContextProperty = "helpContext";

} // namespace

void SetHelpContext(QWidget* APart, int AContext)
{
    APart->setProperty(c_sHelpContextProperty, AContext);
}

int HelpContextAt(const QWidget* AWidget, const QWidget* AForm, int AContext)
{
    for (const QWidget* p = AWidget; p != nullptr && p != AForm; p = p->parentWidget()) {
        const QVariant v = p->property(c_sHelpContextProperty);
        if (v.isValid())
            return v.toInt();
    }
    return AContext;
}

int HelpContextInFront(const QWidget* APage, const QWidget* AFocus)
{
    if (APage == nullptr)
        return 0;
    const QWidget* pStart = AFocus != nullptr && APage->isAncestorOf(AFocus) ? AFocus : APage;
    return HelpContextAt(pStart, APage->parentWidget(), 0);
}

QPoint SnapToEdgesPos(const QRect& AFrame, const QRect& AArea, int ADistance)
{
    // QRect's right and bottom are the last pixel inside; the edges are one further.
    return {SnapAxis(AFrame.left(), AFrame.right() + 1, AArea.left(), AArea.right() + 1, ADistance),
            SnapAxis(AFrame.top(), AFrame.bottom() + 1, AArea.top(), AArea.bottom() + 1, ADistance)};
}

QRect FitFrameInArea(const QRect& AFrame, const QRect& AArea)
{
    QRect r(AFrame.topLeft(), AFrame.size().boundedTo(AArea.size()));
    if (r.right() > AArea.right())
        r.moveRight(AArea.right());
    if (r.bottom() > AArea.bottom())
        r.moveBottom(AArea.bottom());
    if (r.left() < AArea.left())
        r.moveLeft(AArea.left());
    if (r.top() < AArea.top())
        r.moveTop(AArea.top());
    return r;
}

QRect CentreFrameOver(const QSize& AFrame, const QRect& AOwner, const QRect& AArea)
{
    QRect r(QPoint(0, 0), AFrame);
    r.moveCenter(AOwner.center());
    return FitFrameInArea(r, AArea);
}

void InstallDialogSnapping()
{
    static QPointer<TDialogSnapping> s_pSnapping;
    const QString platform = QGuiApplication::platformName();
    if (s_pSnapping != nullptr || qApp == nullptr ||
        (platform != QLatin1String("xcb") && platform != QLatin1String("offscreen")))
        return;
    s_pSnapping = new TDialogSnapping(qApp);
    qApp->installEventFilter(s_pSnapping);
}

namespace {

// The title bar's icon, its minimise, maximise and close buttons and the padding about them, in pixels.
constexpr int kTitleBarButtonsWidth = 112;

class TDialogTitleFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Show || AEvent->type() == QEvent::WindowTitleChange) {
            auto* pDialog = qobject_cast<QDialog*>(AWatched);
            if (pDialog != nullptr && pDialog->isWindow())
                FitTitle(*pDialog);
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    static void FitTitle(QDialog& ADialog)
    {
        int nWidth = std::min(TitleBarWidth(ADialog.windowTitle()), ADialog.maximumWidth());
        if (const QScreen* pScreen = ADialog.screen())
            nWidth = std::min(nWidth, pScreen->availableGeometry().width());
        if (ADialog.width() < nWidth)
            ADialog.resize(nWidth, ADialog.height());
    }
};

} // namespace

int TitleBarWidth(const QString& AText)
{
    QFont f = QApplication::font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(AText) + kTitleBarButtonsWidth;
}

void InstallDialogTitleFit()
{
    static QPointer<TDialogTitleFit> s_pFit;
    if (s_pFit != nullptr || qApp == nullptr)
        return;
    s_pFit = new TDialogTitleFit(qApp);
    qApp->installEventFilter(s_pFit);
}
