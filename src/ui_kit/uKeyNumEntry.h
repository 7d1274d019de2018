#pragma once

// The key-number entry that every dialog taking a key number shares: the two number edits bound to
// their key formats by TKeyNumEditHlpr, the formats of a single number and of the two parts of a dual
// one, the question asked when a format or the dual switch changes while an edit holds text that does
// not parse, the flag byte of the number taken, the short-number questions, and what the entry leaves
// for the next one when its dialog closes (the document's edit key format and the settings' number
// flags). Plain logic over the binder; the dialog keeps its boxes. Main thread only.

#include "foundation/uGuiTypes.h"
#include "foundation/uKeyNum.h"
#include "ui_kit/uKeyNumEditHlpr.h"

#include <QString>

#include <functional>

class QWidget;
class TAppSettings;
class TDbDoc;
class TKeyFormat;
class TValidateMaskEdit;

class TKeyNumEntry
{
public:
    // Asks a confirmation under AFlag; true to go on (also when the confirmation is switched off).
    using TConfirm = std::function<bool(const QString& AText, TConfirmFlag AFlag)>;

    // The answer to "The key "%s" already exists. Rewrite?": Yes, No or Cancel.
    enum class TRewrite : uint8_t
    {
        Yes,
        No,
        Cancel
    };
    using TAskRewrite = std::function<TRewrite(const QString& AText)>;
    // Asks it in a message box with those three buttons.
    static TRewrite AskRewrite(const QString& AText);

    // Binds the edits (AEdit2 for the second part of a dual number, may be null); the three formats
    // start as AEditFmt (none: keypad code).
    void Bind(TValidateMaskEdit* AEdit1, TValidateMaskEdit* AEdit2, const TKeyFormat* AEditFmt);

    TKeyNumEditHlpr& Hlpr() { return m_oHlpr; }
    bool Dual() const { return m_oHlpr.Dual(); }
    // The binder's format of a part (0 the first or only one, 1 the second); none is a keypad code.
    const TKeyFormat* PartFmt(int APart) const { return APart == 0 ? m_oHlpr.NumFmt1() : m_oHlpr.NumFmt2(); }
    const TKeyFormat* SingleFmt() const { return m_pSingleFmt; }
    const TKeyFormat* DualFmt1() const { return m_pDualFmt1; }
    const TKeyFormat* DualFmt2() const { return m_pDualFmt2; }

    // Shows ANum, dual when ADual: a part flagged as keypad code gets no format.
    void ShowNum(const TKeyNum& ANum, bool ADual);
    // Whether the edit's text parses (AEditIdx 0, 1 or -1 for both); no message.
    bool Parses(int AEditIdx) { return m_oHlpr.Validate(AEditIdx, false); }
    // With an edit whose text does not parse: "Incorrect input value. Continue without saving the value
    // changes?"; true to go on (the edit is then shown anew from the last good number).
    bool ConfirmDropInvalid(int AEditIdx);
    // A format chosen for a part; false (nothing changed) when the user kept the invalid text.
    bool ChooseFormat(int APart, const TKeyFormat* AFmt);
    // Switches between a single and a dual number with the formats remembered for each.
    void SetDual(bool ADual);
    // Validates both edits with the binder's messages; false leaves the failing edit focused.
    bool ValidateWithMessages() { return m_oHlpr.Validate(-1, true); }

    // The number (6 bytes) with the flag byte of its dual state and part formats.
    TKeyNum TakeNum();
    // The flag byte: none for a single number; knfDual with knfKeybCode1 / knfKeybCode2 for the parts
    // without a format.
    TKeyNumFlags Flags() const;

    // A fresh number: empty, 6 bytes, with the flags last used.
    static TKeyNum NewNum(TKeyNumFlags ALastFlags);
    // The short-number questions for a single number VNum and the "Short" state AShort: with the high
    // part not zero and AShort the question under cfShortenKeyNum, with it zero and not AShort the one
    // under cfNotShortenKeyNum. False when the user declines; else a short number is cut to 3 bytes.
    static bool ApplyShortState(TKeyNum& VNum, bool AShort, const TConfirm& AConfirm);
    static QString ShortenQuestion();
    static QString NotShortenQuestion();

    // What the next entry starts from: the document's edit key format becomes the single format, or in
    // dual mode the first part's, else the second part's, else it stays; the settings' number flags
    // become Flags().
    void StoreChoices(TDbDoc& ADoc, TAppSettings& ASettings) const;

private:
    TKeyNumEditHlpr m_oHlpr;
    const TKeyFormat* m_pSingleFmt = nullptr;
    const TKeyFormat* m_pDualFmt1 = nullptr;
    const TKeyFormat* m_pDualFmt2 = nullptr;
};
