/*
 * Remembers the formats for single and dual entry beside the binder and turns the binder's number
 * into one with flags. The three remembered formats survive a switch of mode, while the binder
 * holds the pair in force, from which Flags is derived. Bind comes first, as the binder needs its
 * first edit to show a number. Text that does not parse has to be settled by ConfirmDropInvalid or
 * ValidateWithMessages before TakeNum, which otherwise returns the last good number.
 */
#include "ui_kit/uKeyNumEntry.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCoreApplication>

namespace {

QString TrNumEntry(const char* AText)
{
    return QCoreApplication::translate("TKeyNumEntry", AText);
}

} // namespace

TKeyNumEntry::TRewrite TKeyNumEntry::AskRewrite(const QString& AText)
{
    switch (AppMsgBox(AText, TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNoCancel)) {
    case TMsgBoxResult::Yes:
        return TRewrite::Yes;
    case TMsgBoxResult::No:
        return TRewrite::No;
    default:
        return TRewrite::Cancel;
    }
}

void TKeyNumEntry::Bind(TValidateMaskEdit* AEdit1, TValidateMaskEdit* AEdit2, const TKeyFormat* AEditFmt)
{
    // The edits are set before the formats because SetNumFmt, on a change, writes to them at once.
    // AEdit1 must not be null: the binder uses it unchecked there.
    m_oHlpr.Num1Edit = AEdit1;
    m_oHlpr.Num2Edit = AEdit2;
    m_pSingleFmt = m_pDualFmt1 = m_pDualFmt2 = AEditFmt;
    m_oHlpr.SetNumFmt(false, AEditFmt, AEditFmt);
}

void TKeyNumEntry::ShowNum(const TKeyNum& ANum, bool ADual)
{
    if (ADual) {
        // The remembered format itself is cleared, so a later SetDual(true) also shows this part
        // without one.
        if (ANum.IsFirstKeybCode())
            m_pDualFmt1 = nullptr;
        if (ANum.IsSecondKeybCode())
            m_pDualFmt2 = nullptr;
        m_oHlpr.SetNumFmt(true, m_pDualFmt1, m_pDualFmt2);
    } else {
        m_oHlpr.SetNumFmt(false, m_pSingleFmt, m_oHlpr.NumFmt2());
    }
    // Comes after the formats, since SetNum splits the number by the dual state then in force.
    m_oHlpr.SetNum(ANum);
}

bool TKeyNumEntry::ConfirmDropInvalid(int AEditIdx)
{
    // More than a check: changed text that parses is taken into the binder's number here.
    if (Parses(AEditIdx))
        return true;
    if (AppMsgBox(TrNumEntry("Incorrect input value. Continue without saving the value changes?"), TMsgBoxIcon::Confirmation,
                  TMsgBoxButtons::OkCancel) != TMsgBoxResult::Ok)
        return false;
    // The edits show the last good number again, so that the binder takes nothing of the bad text.
    m_oHlpr.SetNum1(m_oHlpr.Num1());
    if (m_oHlpr.Dual())
        m_oHlpr.SetNum2(m_oHlpr.Num2());
    return true;
}

bool TKeyNumEntry::ChooseFormat(int APart, const TKeyFormat* AFmt)
{
    // Asked before the format changes, because SetNumFmt would pass over the bad text silently and
    // show the last good number instead.
    if (!ConfirmDropInvalid(APart))
        return false;
    // Part 0 is the single number or the first half, so its format is stored for the mode in force
    // and the other mode keeps its own.
    if (APart == 0) {
        m_oHlpr.SetNumFmt1(AFmt);
        (Dual() ? m_pDualFmt1 : m_pSingleFmt) = AFmt;
    } else {
        m_oHlpr.SetNumFmt2(AFmt);
        m_pDualFmt2 = AFmt;
    }
    return true;
}

void TKeyNumEntry::SetDual(bool ADual)
{
    if (ADual)
        m_oHlpr.SetNumFmt(true, m_pDualFmt1, m_pDualFmt2);
    else
        m_oHlpr.SetNumFmt(false, m_pSingleFmt, m_oHlpr.NumFmt2());
}

TKeyNumFlags TKeyNumEntry::Flags() const
{
    TKeyNumFlags n;
    if (!Dual())
        return n;
    n.Include(TKeyNumFlag::knfDual);
    // A dual number with a format for the first part only gets knfDual and knfKeybCode2.
    if (m_oHlpr.NumFmt1() == nullptr)
        n.Include(TKeyNumFlag::knfKeybCode1);
    if (m_oHlpr.NumFmt2() == nullptr)
        n.Include(TKeyNumFlag::knfKeybCode2);
    return n;
}

TKeyNum TKeyNumEntry::TakeNum()
{
    TKeyNum num = m_oHlpr.GetNum();
    // Replaces the flags the binder's number carried, so they match the formats now chosen.
    num.SetNumFlags(Flags());
    return num;
}

TKeyNum TKeyNumEntry::NewNum(TKeyNumFlags ALastFlags)
{
    TKeyNum num;
    num.SetLength(6);
    num.SetNumFlags(ALastFlags);
    return num;
}

QString TKeyNumEntry::ShortenQuestion()
{
    return TrNumEntry("The flag \"Short Number\" is set, but the high part of the key number is not zero. Do you really "
              "want to shorten the number?");
}

QString TKeyNumEntry::NotShortenQuestion()
{
    return TrNumEntry("Perhaps the number is short, because the high part of the number is zero. Continue without setting "
              "the flag Short Number?");
}

bool TKeyNumEntry::ApplyShortState(TKeyNum& VNum, bool AShort, const TConfirm& AConfirm)
{
    const bool fHiZero = VNum.GetHiNumber() == 0;
    // Asks only when the high part and AShort disagree: a zero high part with AShort set passes at
    // once. The cut to 3 bytes follows the answer, so declining leaves VNum unchanged.
    if (fHiZero != AShort) {
        const bool fGoOn = AShort ? AConfirm(ShortenQuestion(), TConfirmFlag::cfShortenKeyNum)
                                  : AConfirm(NotShortenQuestion(), TConfirmFlag::cfNotShortenKeyNum);
        if (!fGoOn)
            return false;
    }
    if (AShort && VNum.GetLength() != 3)
        VNum.SetLength(3);
    return true;
}

void TKeyNumEntry::StoreChoices(TDbDoc& ADoc, TAppSettings& ASettings) const
{
    const TKeyFormat* pFmt = !Dual() ? m_oHlpr.NumFmt1()
                             : m_oHlpr.NumFmt1() != nullptr ? m_oHlpr.NumFmt1()
                                                            : m_oHlpr.NumFmt2();
    // Without a format, or with one that is not in the document's list, the document keeps its
    // edit format; the settings' flags are stored in either case.
    const int nIdx = pFmt != nullptr ? ADoc.m_oKeyFmts.IndexOf(pFmt) : -1;
    if (nIdx >= 0)
        ADoc.SetKeyEditFormat(ADoc.m_oKeyFmts[nIdx]);
    ASettings.SetKeyNumFlags(Flags());
}
