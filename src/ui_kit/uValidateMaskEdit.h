#pragma once

// A masked edit that never raises for invalid input: it shows invalid input by a background colour,
// asks the page through OnValidateEdit whether the text is acceptable, and can restrict the
// characters that typing may insert. Masks use the Delphi syntax ("990,99990;1;_": 0 a required
// digit, 9 an optional one, A/a a letter or digit, L/l a letter, C/c any character, \ a literal,
// then the save-literals flag and the blank character), translated to Qt's input masks.
// Main thread only.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uKitLook.h"

#include <QLineEdit>

#include <functional>

// The Qt input mask of a Delphi edit mask (empty for an empty mask).
QString DelphiEditMaskToQt(const QString& AEditMask);

class TValidateMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    using TValidateEditEvent = std::function<bool(TValidateMaskEdit* Sender)>;

    explicit TValidateMaskEdit(QWidget* AParent = nullptr);

    const QString& EditMask() const { return FEditMask; }
    void SetEditMask(const QString& Value);
    bool IsMasked() const { return !FEditMask.isEmpty(); }

    TColor NormalColor() const { return FNormalColor; }
    void SetNormalColor(TColor Value);
    TColor ErrorColor() const { return FErrorColor; }
    void SetErrorColor(TColor Value);
    // Empty: any character.
    const QString& ValidChars() const { return FValidChars; }
    void SetValidChars(const QString& Value) { FValidChars = Value; }
    // The last validation failed.
    bool ErrorMode() const { return m_fErrorMode; }

    // The mask's check, then OnValidateEdit; sets ErrorMode and the colour.
    void ValidateEdit();

    TValidateEditEvent OnValidateEdit;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    void UpdateColor();
    // The first position of the text that the mask still needs; -1 when none.
    int FirstMissingPosition() const;

    QString FEditMask;
    TColor FNormalColor = clWindow;
    TColor FErrorColor = 0xC1B6FF;
    QString FValidChars;
    bool m_fErrorMode = false;
    QString m_sEnterText; // the text when the edit was entered, for Esc
};
