/*
 * Moves key numbers between m_Num1 and m_Num2 and the text of the edit boxes. ShowNum writes a
 * number out and clears the box's modified mark; TakeOver and ValidateEdit parse a box back only
 * while that mark is set, so an untouched box leaves its number as it was. A number keeps its
 * length and flags across a parse. A change of format or dual state first reads the boxes under
 * the old formats, then shows the number under the new ones.
 */
#include "ui_kit/uKeyNumEditHlpr.h"

#include "foundation/uKeyNumEditMask.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <algorithm>

namespace {

void ErrorBox(QWidget* AParent, const QString& AText)
{
    if (!TakeNextAnswer(AText, TMsgBoxButtons::Ok))
        QMessageBox::critical(AParent, QCoreApplication::applicationName(), AText, QMessageBox::Ok);
}

} // namespace

void TKeyNumEditHlpr::PrepareEdit(TValidateMaskEdit* AEdit, const TKeyFormat* AFmt, bool AShort)
{
    const TKeyNumEditMask mask = KeyNumEditMask(AFmt, AShort);
    AEdit->SetEditMask(mask.sEditMask);
    AEdit->SetValidChars(mask.sValidChars);
    // QLineEdit's own limit: the largest it takes stands for "no limit".
    AEdit->setMaxLength(mask.nMaxLength > 0 ? mask.nMaxLength : 32767);
}

void TKeyNumEditHlpr::ShowNum(TValidateMaskEdit* AEdit, const TKeyNum& ANum, const TKeyFormat* AFmt)
{
    // The parsers make the same test for a length of 3, so text is read back in the short or full
    // form it was shown in.
    PrepareEdit(AEdit, AFmt, ANum.GetLength() == 3);
    AEdit->setText(ANum.FormatNumDef(AFmt, QString()));
    AEdit->setModified(false);
}

void TKeyNumEditHlpr::UpdateEdits()
{
    TLockCtrlEvents lock;
    ShowNum(Num1Edit, m_Num1, m_pNumFmt1);
    if (Num2Edit) {
        Num2Edit->setVisible(m_fDual);
        if (m_fDual)
            ShowNum(Num2Edit, m_Num2, m_pNumFmt2);
    }
}

void TKeyNumEditHlpr::SetNum(const TKeyNum& ANum)
{
    // The low part goes to the first box and the high part to the second; GetNum joins them the
    // same way. The lengths are set before UpdateEdits because ShowNum chooses the short form by
    // them.
    if (m_fDual) {
        ANum.GetLoNumber(m_Num1);
        ANum.GetHiNumber(m_Num2);
        m_Num1.SetLength(3);
        m_Num2.SetLength(3);
    } else {
        m_Num1 = ANum;
        m_Num1.SetLength(6);
        m_Num2.Clear();
    }
    UpdateEdits();
}

// Replaces the first number without taking over pending input: text typed in the box is
// overwritten.
void TKeyNumEditHlpr::SetNum1(const TKeyNum& ANum)
{
    m_Num1 = ANum;
    m_Num1.SetLength(HalfLength());
    TLockCtrlEvents lock;
    ShowNum(Num1Edit, m_Num1, m_pNumFmt1);
}

void TKeyNumEditHlpr::SetNum2(const TKeyNum& ANum)
{
    m_Num2 = ANum;
    m_Num2.SetLength(HalfLength());
    if (!Num2Edit)
        return;
    TLockCtrlEvents lock;
    ShowNum(Num2Edit, m_Num2, m_pNumFmt2);
}

void TKeyNumEditHlpr::TakeOver(TValidateMaskEdit* AEdit, TKeyNum& VNum, const TKeyFormat* AFmt)
{
    if (!AEdit || !AEdit->isModified())
        return;
    // Parsed into a copy, so that a failure leaves VNum as the last good number and the box still
    // marked as modified.
    TKeyNum num = VNum;
    if (num.TryParseStr1(AEdit->text(), AFmt, VNum.GetLength() == 3)) {
        num.SetLength(VNum.GetLength());
        num.nNumFlags = VNum.nNumFlags;
        VNum = num;
        AEdit->setModified(false);
    }
}

void TKeyNumEditHlpr::GetNum(TKeyNum& VNum)
{
    // Text that does not parse is passed over silently here; a caller that must not miss it calls
    // Validate first.
    TakeOver(Num1Edit, m_Num1, m_pNumFmt1);
    if (m_fDual)
        TakeOver(Num2Edit, m_Num2, m_pNumFmt2);
    if (m_fDual) {
        VNum.Clear();
        VNum.SetLoNumber(m_Num1);
        VNum.SetHiNumber(m_Num2);
        VNum.SetDual(true);
    } else
        VNum = m_Num1;
    VNum.SetLength(6);
}

TKeyNum TKeyNumEditHlpr::GetNum()
{
    TKeyNum num;
    GetNum(num);
    return num;
}

void TKeyNumEditHlpr::SetNumFmt(bool ADual, const TKeyFormat* AFmt1, const TKeyFormat* AFmt2)
{
    // Without a change the boxes are not rewritten, so text being typed stays.
    if (ADual == m_fDual && AFmt1 == m_pNumFmt1 && AFmt2 == m_pNumFmt2)
        return;
    // Read before the members change, since the typed text belongs to the old formats and two
    // halves can only be joined while m_fDual is still true. Going from dual to single, two 3-byte
    // halves become one 6-byte number in the first box.
    TKeyNum num;
    GetNum(num);
    m_fDual = ADual;
    num.SetDual(ADual);
    m_pNumFmt1 = AFmt1;
    m_pNumFmt2 = AFmt2;
    SetNum(num);
}

bool TKeyNumEditHlpr::ValidateEdit(TValidateMaskEdit* AEdit, TKeyNum& VNum, const TKeyFormat* AFmt, bool AShowMsgBox)
{
    if (!AEdit || !AEdit->isModified())
        return true;
    if (AEdit->ErrorMode()) {
        if (AShowMsgBox) {
            ErrorBox(AEdit, QCoreApplication::translate("TKeyNumEditHlpr", "Invalid value."));
            AEdit->setFocus();
        }
        return false;
    }
    TKeyNum num = VNum;
    QString error;
    int errorPos = -1;
    if (num.TryParseStr1(AEdit->text(), AFmt, VNum.GetLength() == 3, &error, &errorPos)) {
        num.SetLength(VNum.GetLength());
        num.nNumFlags = VNum.nNumFlags;
        VNum = num;
        AEdit->setModified(false);
        return true;
    }
    if (AShowMsgBox) {
        ErrorBox(AEdit, error);
        AEdit->setFocus();
        if (errorPos != -1)
            AEdit->setCursorPosition(std::min(errorPos, int(AEdit->text().size())));
    }
    return false;
}

// Stops at the first failing box, so -1 shows at most one message. A box that passed has already
// updated its number, even when the next one fails. Index 1 passes unchecked while the number is
// single.
bool TKeyNumEditHlpr::Validate(int AEditIdx, bool AShowMsgBox)
{
    if ((AEditIdx == 0 || AEditIdx == -1) && !ValidateEdit(Num1Edit, m_Num1, m_pNumFmt1, AShowMsgBox))
        return false;
    if ((AEditIdx == 1 || AEditIdx == -1) && m_fDual && !ValidateEdit(Num2Edit, m_Num2, m_pNumFmt2, AShowMsgBox))
        return false;
    return true;
}
