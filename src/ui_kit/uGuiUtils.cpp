/*
 * Gathers helpers for widgets, dialogs, shortcuts and sounds. The state texts all end in
 * SetStaticTextState, and the shortcut converters share one packed 16-bit form. The editing keys
 * work as a chain: an installed filter sees the shortcut override, asks FormShortCutToEdit whether
 * the focused edit wants the key, and accepts the event so that no action takes it. What outlives
 * a call here is the beep hook and the installed filters.
 */
#include "ui_kit/uGuiUtils.h"

#include "app/uApp.h"
#include "app/uMediaModule.h"
#include "foundation/uAppSettings.h"
#include "foundation/uGuiTypes.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTextBlock>
#include <QTextEdit>

#include "ui_kit/uKitLook.h"
#include "ui_kit/uNextAnswer.h"

void SetControlFontBold(QWidget* AControl, bool ABold)
{
    QFont f = AControl->font();
    // An unchanged weight returns early, so the control is not given an explicit font it did not
    // have before.
    if (f.bold() == ABold)
        return;
    f.setBold(ABold);
    AControl->setFont(f);
}

void SetControlElementFont(TAppFontElementId AId, QWidget* AControl)
{
    TAppThemeFont font;
    g_pAppSettings->GetElementFont(AId, font, true);
    QFont f = AControl->font();
    // An empty family or a size of 0 or less leaves that part of the control's present font in
    // place.
    if (!font.m_sFontName.isEmpty())
        f.setFamily(font.m_sFontName);
    if (font.m_nFontSize > 0)
        f.setPointSize(font.m_nFontSize);
    AControl->setFont(f);
}

void SetStaticTextState(QLabel* AText, const QString& ACaption, bool AEmphasis)
{
    AText->setText(ACaption);
    if (AEmphasis) {
        QPalette pal = AText->palette();
        pal.setColor(QPalette::Window, TColorToQColor(0xC0FFFF));
        pal.setColor(QPalette::WindowText, Qt::black);
        AText->setPalette(pal);
        // A label does not paint its own Window colour unless it fills its background, so the pale
        // yellow depends on this call.
        AText->setAutoFillBackground(true);
    } else {
        AText->setAutoFillBackground(false);
        // A default palette and font have nothing set explicitly, which returns the label to
        // inheritance. A bold or element font given to it earlier is dropped too.
        AText->setPalette(QPalette());
        AText->setFont(QFont());
        AText->setAttribute(Qt::WA_SetPalette, false);
        AText->setAttribute(Qt::WA_SetFont, false);
    }
}

void SetStaticTextOnOff(QLabel* AText, bool AOn)
{
    SetStaticTextState(
        AText, AOn ? QApplication::translate("uGuiUtils", "ON") : QApplication::translate("uGuiUtils", "OFF"), AOn);
}

void SetStaticTextNone(QLabel* AText)
{
    SetStaticTextState(AText, QStringLiteral("-"), false);
}

// ---------------------------------------------------------------------------------------------
// Dialogs

QStringList DelphiFilterToNameFilters(const QString& AFilter)
{
    QStringList a;
    const QStringList parts = AFilter.split(QLatin1Char('|'));
    // The parts come in pairs, a name and then its masks; a last name without masks is dropped by
    // the i + 1 test. "Logs (*.log)|*.log;*.txt" comes out as "Logs (*.log *.txt)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString sMasks = parts[i + 1];
        sMasks.replace(QLatin1Char(';'), QLatin1Char(' '));
        sMasks.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString sName = parts[i];
        // "CSV files (*.csv)" already names its masks; Qt reads them from the parentheses.
        const int nParen = sName.lastIndexOf(QLatin1Char('('));
        // A parenthesis at position 0 is kept, since cutting there would leave an empty name.
        if (nParen > 0)
            sName = sName.left(nParen).trimmed();
        // The two-argument arg() replaces both places at once, so a "%1" or "%2" inside the name
        // is not taken for a place to fill.
        a.append(QStringLiteral("%1 (%2)").arg(sName, sMasks.simplified()));
    }
    return a;
}

bool ExecuteSaveCsvDialog(QString& VFileName, QWidget* AParent)
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkSave;
    request.sFilter = QApplication::translate("uGuiUtils", "CSV files (*.csv)|*.csv");
    request.sFileName = VFileName;
    request.fQtDialog = true;
    QString sName = ExecutePathDialogForOne(AParent ? AParent : QApplication::activeWindow(), request);
    // Cancelling leaves VFileName as it was.
    if (sName.isEmpty())
        return false;
    // The suffix is what follows the last dot: "report" becomes "report.csv", but "report.v2"
    // counts as having an extension and is kept.
    if (QFileInfo(sName).suffix().isEmpty())
        sName += QStringLiteral(".csv");
    VFileName = sName;
    return true;
}

QString ProgramDisplayName()
{
    return QCoreApplication::translate("TApp", "Brelvane");
}

bool ConfirmDlgDontAsk(const QString& AText, bool* VDontAsk, QWidget* AOwner, bool ADestructive)
{
    const TMsgBoxButtons nButtons = ADestructive ? TMsgBoxButtons::OkCancelDefaultCancel : TMsgBoxButtons::OkCancel;
    // A queued answer ends the call before any box is built. Without one, the modal box below
    // blocks until the operator answers.
    if (std::optional<TMsgBoxResult> queued = TakeNextAnswer(AText, nButtons)) {
        const bool fDontAsk = TakeNextDontAsk();
        if (VDontAsk)
            *VDontAsk = fDontAsk;
        return *queued == TMsgBoxResult::Ok;
    }
    QMessageBox box(ADestructive ? QMessageBox::Warning : QMessageBox::Information, ProgramDisplayName(), AText,
                    QMessageBox::Ok | QMessageBox::Cancel, AOwner ? AOwner : QApplication::activeWindow());
    if (ADestructive)
        box.setDefaultButton(QMessageBox::Cancel);
    QCheckBox* pDontAsk = nullptr;
    if (VDontAsk) {
        // The message box is the parent, so the check box is deleted with it when the function
        // returns.
        pDontAsk = new QCheckBox(QApplication::translate("uGuiUtils", "Do not ask"), &box);
        box.setCheckBox(pDontAsk);
    }
    const bool fOk = box.exec() == QMessageBox::Ok;
    // The tick is reported after Cancel as well, so the caller has to weigh it together with the
    // returned value.
    if (VDontAsk)
        *VDontAsk = pDontAsk->isChecked();
    return fOk;
}

uint8_t LangIdToImageIndex(int ALangId)
{
    // Some ids share a picture: 1028 and 2052 both give 6, 1034 and 3082 both give 10. The 255 of
    // the default case is no index and must be tested for before drawing.
    switch (ALangId) {
    case 1033:
        return 0;
    case 1049:
        return 1;
    case 1035:
        return 2;
    case 1058:
        return 3;
    case 1031:
        return 4;
    case 1040:
        return 5;
    case 1028:
    case 2052:
        return 6;
    case 1045:
        return 7;
    case 1029:
        return 8;
    case 1036:
        return 9;
    case 1034:
    case 3082:
        return 10;
    default:
        return 255;
    }
}

void DrawProgressBar(QPainter& APainter, const QRect& ARect, float AFraction)
{
    QRect r = ARect.adjusted(1, 1, -1, -1);
    // A fraction outside the range is clamped, so 1.2 draws a full bar and -0.5 an empty one.
    const float f = std::clamp(AFraction, 0.0f, 1.0f);
    APainter.save();
    if (KitStyled()) {
        QStyleOptionProgressBar opt;
        opt.rect = r;
        opt.minimum = 0;
        opt.maximum = 1000;
        // The style option takes whole numbers, so the fraction is scaled to thousandths: 0.25
        // becomes 250 of 1000.
        opt.progress = int(f * 1000);
        opt.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &opt, &APainter);
    } else {
        APainter.setPen(Qt::NoPen);
        APainter.setRenderHint(QPainter::Antialiasing, false);
        r.adjust(0, 0, 1, 1);
        APainter.setBrush(TColorToQColor(0xEBEBEB));
        APainter.drawRoundedRect(r, 1.5, 1.5);
        const int w = int(float(r.width()) * f);
        if (w > 0) {
            const QRect fill(r.left(), r.top(), w, r.height());
            APainter.setBrush(TColorToQColor(0xFFC184));
            APainter.drawRoundedRect(fill, 1.5, 1.5);
            // A square strip over the last three pixels flattens the right end of the fill and
            // leaves the left end to the rounded rectangle. With left 1 and w 50, right() is 50
            // and the strip covers 48 to 50. A fill of 3 pixels or less goes without it.
            if (w > 3)
                APainter.drawRect(QRect(fill.right() - 2, fill.top(), 3, fill.height()));
        }
    }
    APainter.restore();
}

// ---------------------------------------------------------------------------------------------
// Shortcuts

void ShortCutToHotKey(uint16_t AShortCut, uint16_t& VKey, uint32_t& VModifiers)
{
    // The modifier bits are independent and add up: Ctrl+Shift gives 2 | 4 = 6, a bare key gives
    // 0.
    VKey = AShortCut & 0xFF;
    VModifiers = 0;
    if (AShortCut & scShift)
        VModifiers |= 4;
    if (AShortCut & scCtrl)
        VModifiers |= 2;
    if (AShortCut & scAlt)
        VModifiers |= 1;
}

QKeySequence ShortCutToKeySequence(uint16_t AShortCut)
{
    const int nKey = VirtualKeyToQtKey(uint8_t(AShortCut & 0xFF));
    // Modifiers alone make no shortcut: a key code without a Qt counterpart gives an empty
    // sequence, even with scCtrl set.
    if (AShortCut == 0 || nKey == 0)
        return {};
    int nMods = 0;
    if (AShortCut & scShift)
        nMods |= Qt::SHIFT;
    if (AShortCut & scCtrl)
        nMods |= Qt::CTRL;
    if (AShortCut & scAlt)
        nMods |= Qt::ALT;
    return QKeySequence(nKey | nMods);
}

uint16_t KeySequenceToShortCut(const QKeySequence& ASequence)
{
    if (ASequence.isEmpty())
        return 0;
    // A QKeySequence can hold several chords in a row; the stored form has room for one, so the
    // first is taken.
    const QKeyCombination k = ASequence[0];
    const uint8_t nVk = QtKeyToVirtualKey(k.key());
    if (nVk == 0)
        return 0;
    // Shift, Ctrl and Alt are carried over. Meta has no bit in the stored form and is dropped, so
    // it does not survive a round trip.
    uint16_t n = nVk;
    if (k.keyboardModifiers() & Qt::ShiftModifier)
        n |= scShift;
    if (k.keyboardModifiers() & Qt::ControlModifier)
        n |= scCtrl;
    if (k.keyboardModifiers() & Qt::AltModifier)
        n |= scAlt;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Editing keys

namespace {

bool IsEdit(QWidget* w)
{
    // A spin box holds the focus on behalf of its inner line edit, so it has to be tested for by
    // its own class.
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w);
}

// The parent is the form being served, which also deletes the filter with the form. Installed on
// the whole application, the filter sees the events of other windows too, so it reacts only to a
// shortcut override sent to its own form's focus widget.
class TShortCutToEditFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        auto* pForm = qobject_cast<QWidget*>(parent());
        if (AEvent->type() == QEvent::ShortcutOverride && pForm && AWatched == pForm->focusWidget()) {
            bool fHandled = false;
            FormShortCutToEdit(pForm, static_cast<QKeyEvent*>(AEvent), fHandled);
            if (fHandled) {
                AEvent->accept(); // the focused edit gets the key, no action runs
                return false;
            }
        }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

void FormShortCutToEdit(QWidget* AForm, QKeyEvent* AKey, bool& AHandled)
{
    AHandled = false;
    QWidget* w = AForm ? AForm->focusWidget() : nullptr;
    if (!w || !IsEdit(w))
        return;
    // Keypad and similar flags are masked out so that they cannot spoil the comparison with plain
    // Ctrl.
    const Qt::KeyboardModifiers m =
        AKey->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The match is exact, so Ctrl+Shift+Z stays with the form. Ctrl+Delete enters this branch and
    // is left unhandled, while Delete alone or with Shift reaches the branch below.
    if (m == Qt::ControlModifier) {
        switch (AKey->key()) {
        case Qt::Key_A:
        case Qt::Key_Z:
        case Qt::Key_C:
        case Qt::Key_V:
        case Qt::Key_X:
            AHandled = true;
            break;
        default:
            break;
        }
    } else if (AKey->key() == Qt::Key_Delete) {
        AHandled = true;
    }
}

void InstallFormShortCutToEdit(QWidget* AForm)
{
    // Every call adds another filter, so one call for each form is enough. AForm must not be null.
    auto* pFilter = new TShortCutToEditFilter(AForm);
    AForm->installEventFilter(pFilter);
    // Shortcut overrides go to the focused widget first; let every child pass through the filter.
    qApp->installEventFilter(pFilter);
}

void SelectAllInActiveControl()
{
    // qobject_cast accepts null, so without a focused widget, or with one of another kind, nothing
    // happens.
    QWidget* w = QApplication::focusWidget();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->selectAll();
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->selectAll();
    else if (auto* l = qobject_cast<QAbstractItemView*>(w))
        l->selectAll();
}

int MemoLinesHeight(const QPlainTextEdit* AMemo, int ACount)
{
    if (ACount < 0)
        ACount = AMemo->document()->blockCount();
    // blockCount counts paragraphs, so a long line that wraps on screen counts once. Each line
    // gets one extra pixel: 3 lines of a 15-pixel font need 3 * 16 = 48. Frame and margins are not
    // included.
    return ACount * (AMemo->fontMetrics().height() + 1);
}

void MediaPlayerSetVolume(IMediaPlayer* AOutput, int AVolume)
{
    // The value is clamped before it is divided: 250 gives 0.25 and 1500 gives 1.0.
    AOutput->SetVolume(float(std::clamp(AVolume, 0, 1000)) / 1000.0f);
}

namespace {
std::function<void()> g_fnBeepHook;
} // namespace

void KitBeep()
{
    if (g_fnBeepHook)
        g_fnBeepHook();
    else
        QApplication::beep();
}

void SetKitBeepHook(std::function<void()> AHook)
{
    // The new hook replaces the previous one; an empty function brings the system beep back.
    g_fnBeepHook = std::move(AHook);
}
