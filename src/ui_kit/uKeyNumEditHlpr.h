#pragma once

// Binds one or two masked edit boxes to a key format: the boxes get a mask, the allowed characters
// and a maximum length from the format's print pattern, show a key number in the format's text and
// parse what the user typed back. A dual number (two 3-byte halves) is edited in two boxes, a single
// one in the first box alone. Wrong input never raises: Validate reports it in an error box (one
// that tests answer with SetNextAnswer) and GetNum keeps the last good number. Main thread only.

#include "foundation/uKeyNum.h"

#include <QString>


class QWidget;
class TValidateMaskEdit;

class TKeyNumEditHlpr
{
public:
    // The boxes are the dialog's; the helper owns neither them nor the formats.
    TValidateMaskEdit* Num1Edit = nullptr;
    TValidateMaskEdit* Num2Edit = nullptr;

    bool Dual() const { return m_fDual; }
    void SetDual(bool Value) { SetNumFmt(Value, m_pNumFmt1, m_pNumFmt2); }
    const TKeyNum& Num1() const { return m_Num1; }
    const TKeyNum& Num2() const { return m_Num2; }
    const TKeyFormat* NumFmt1() const { return m_pNumFmt1; }
    void SetNumFmt1(const TKeyFormat* Value) { SetNumFmt(m_fDual, Value, m_pNumFmt2); }
    const TKeyFormat* NumFmt2() const { return m_pNumFmt2; }
    void SetNumFmt2(const TKeyFormat* Value) { SetNumFmt(m_fDual, m_pNumFmt1, Value); }

    void SetNum(const TKeyNum& ANum);
    void SetNum1(const TKeyNum& ANum);
    void SetNum2(const TKeyNum& ANum);
    // Takes over what the user changed in the boxes first.
    void GetNum(TKeyNum& VNum);
    TKeyNum GetNum();
    void SetNumFmt(bool ADual, const TKeyFormat* AFmt1, const TKeyFormat* AFmt2);
    // AEditIdx 0 the first box, 1 the second, -1 both; only boxes the user changed are checked.
    bool Validate(int AEditIdx, bool AShowMsgBox);
    static void PrepareEdit(TValidateMaskEdit* AEdit, const TKeyFormat* AFmt, bool AShort);

private:
    void ShowNum(TValidateMaskEdit* AEdit, const TKeyNum& ANum, const TKeyFormat* AFmt);
    void UpdateEdits();
    void TakeOver(TValidateMaskEdit* AEdit, TKeyNum& VNum, const TKeyFormat* AFmt);
    bool ValidateEdit(TValidateMaskEdit* AEdit, TKeyNum& VNum, const TKeyFormat* AFmt, bool AShowMsgBox);
    int HalfLength() const { return m_fDual ? 3 : 6; }

    TKeyNum m_Num1;
    const TKeyFormat* m_pNumFmt1 = nullptr;
    TKeyNum m_Num2;
    const TKeyFormat* m_pNumFmt2 = nullptr;
    bool m_fDual = false;
};
