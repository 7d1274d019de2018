/*
 * Translates Delphi edit masks into Qt input masks and drives a line edit that marks bad input by
 * its background. SetEditMask installs the translated mask; Enter and loss of focus then run
 * ValidateEdit, which sets the error flag that UpdateColor turns into a palette colour. The error
 * colour shows only without focus, so both focus handlers recolour the field. Gaining focus also
 * stores the text that Escape puts back.
 */
#include "ui_kit/uValidateMaskEdit.h"

#include "ui_kit/uKitLook.h"
#include "ui_kit/uKitSetters.h"

#include <QKeyEvent>

namespace {

// Characters with a meaning in Qt's input masks, written with a backslash when they are literals.
const QString c_sQtMaskChars = QStringLiteral("AaNnXx90DdHhBb#><!{}[]\\;");

// The Delphi mask's fields: the mask itself, the save-literals flag and the blank character.
void SplitEditMask(const QString& AEditMask, QString& VMask, QChar& VBlank)
{
    VMask = AEditMask;
    VBlank = QLatin1Char('_');
    QList<int> separators;
    for (int i = 0; i < AEditMask.size(); ++i) {
        // Steps over the escaped character, so a literal "\;" inside the mask is not taken for a
        // field separator.
        if (AEditMask[i] == QLatin1Char('\\'))
            ++i;
        else if (AEditMask[i] == QLatin1Char(';'))
            separators << i;
    }
    // At most the last two separators start fields.
    while (separators.size() > 2)
        separators.removeFirst();
    if (separators.isEmpty())
        return;
    // For "990,99990;1;_" the separators are at 9 and 11: the mask is the first nine characters
    // and the blank is the one at 12. With a single separator the blank stays "_".
    VMask = AEditMask.left(separators.first());
    if (separators.size() == 2 && separators[1] + 1 < AEditMask.size())
        VBlank = AEditMask[separators[1] + 1];
}

} // namespace

QString DelphiEditMaskToQt(const QString& AEditMask)
{
    if (AEditMask.isEmpty())
        return {};
    QString mask;
    QChar blank;
    SplitEditMask(AEditMask, mask, blank);
    QString qt;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '\\':
            if (i + 1 < mask.size()) {
                ++i;
                qt += QLatin1Char('\\');
                qt += mask[i];
            }
            break;
        // The two digit marks swap meaning: Qt's 9 requires a digit and its 0 permits one, so
        // "990" becomes "009".
        case '0':
            qt += QLatin1Char('9');
            break;
        case '9':
            qt += QLatin1Char('0');
            break;
        case 'L':
            qt += QLatin1Char('A');
            break;
        case 'l':
            qt += QLatin1Char('a');
            break;
        case 'A':
            qt += QLatin1Char('N');
            break;
        case 'a':
            qt += QLatin1Char('n');
            break;
        case 'C':
            qt += QLatin1Char('X');
            break;
        case 'c':
            qt += QLatin1Char('x');
            break;
        case '#':
            qt += QLatin1Char('#');
            break;
        case '>':
            qt += QLatin1Char('>');
            break;
        // "<>" ends case conversion and is one mark, so both characters are consumed; a ">" left
        // behind would switch to upper case.
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
                qt += QLatin1Char('!');
                ++i;
            } else
                qt += QLatin1Char('<');
            break;
        case '!': // keeps leading blanks off the text; Qt has no such mark
            break;
        case '_':
            qt += QLatin1Char(' ');
            break;
        default:
            if (c_sQtMaskChars.contains(c))
                qt += QLatin1Char('\\');
            qt += c;
            break;
        }
    }
    // Qt takes the character after the last ";" as the blank: "990,99990;1;_" ends up as
    // "009,00009;_".
    return qt + QLatin1Char(';') + blank;
}

TValidateMaskEdit::TValidateMaskEdit(QWidget* AParent) : QLineEdit(AParent)
{
    UpdateColor();
}

void TValidateMaskEdit::SetEditMask(const QString& Value)
{
    AssignChanged(FEditMask, Value, [&] { setInputMask(DelphiEditMaskToQt(Value)); });
}

void TValidateMaskEdit::SetNormalColor(TColor Value)
{
    FNormalColor = Value;
    UpdateColor();
}

void TValidateMaskEdit::SetErrorColor(TColor Value)
{
    FErrorColor = Value;
    UpdateColor();
}

int TValidateMaskEdit::FirstMissingPosition() const
{
    if (hasAcceptableInput())
        return -1;
    // The first blank shown.
    const QString shown = displayText();
    const QChar blank = inputMask().isEmpty() ? QChar() : inputMask().back();
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i] == blank)
            return i;
    return int(shown.size());
}

void TValidateMaskEdit::ValidateEdit()
{
    m_fErrorMode = false;
    // Only text the user has edited is held against the mask; setText clears the modified flag, so
    // a value set by the program passes this check.
    if (IsMasked() && isModified() && !hasAcceptableInput()) {
        m_fErrorMode = true;
        setCursorPosition(FirstMissingPosition());
    }
    // The handler is asked even after a mask failure, and its true does not clear that failure.
    if (OnValidateEdit && !OnValidateEdit(this))
        m_fErrorMode = true;
    UpdateColor();
}

void TValidateMaskEdit::UpdateColor()
{
    const QColor color = TColorToQColor(m_fErrorMode && !hasFocus() ? FErrorColor : FNormalColor);
    QPalette p = palette();
    p.setColor(QPalette::Base, color.isValid() ? color : QPalette().color(QPalette::Base));
    setPalette(p);
}

void TValidateMaskEdit::keyPressEvent(QKeyEvent* AEvent)
{
    const QString text = AEvent->text();
    // Control characters such as Backspace, Enter and Escape are below 32 and pass the filter; a
    // space is 32 and must be listed to be typed.
    if (!FValidChars.isEmpty() && !text.isEmpty() && text.at(0).unicode() >= 32 && !FValidChars.contains(text.at(0))) {
        AEvent->accept();
        return;
    }
    // Enter does not reach QLineEdit, so returnPressed is not emitted.
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        if (!isReadOnly())
            ValidateEdit();
        AEvent->accept();
        return;
    }
    if (AEvent->key() == Qt::Key_Escape) {
        setText(m_sEnterText);
        setModified(false);
        AEvent->accept();
        return;
    }
    QLineEdit::keyPressEvent(AEvent);
}

void TValidateMaskEdit::focusInEvent(QFocusEvent* AEvent)
{
    QLineEdit::focusInEvent(AEvent);
    UpdateColor();
    // Taken on gaining focus and not renewed by Enter, so Escape after a successful Enter still
    // goes back to this text.
    m_sEnterText = text();
}

void TValidateMaskEdit::focusOutEvent(QFocusEvent* AEvent)
{
    // Validation comes before the base handler, so ErrorMode is already current when QLineEdit
    // emits editingFinished.
    ValidateEdit();
    QLineEdit::focusOutEvent(AEvent);
    UpdateColor();
}
