/*
 * Decides which formats may be offered, which one an entry starts in, and when a typed number
 * replaces m_rKeyNum.
 */
#include "settings_dialogs/uKeyNumDlgData.h"

#include "foundation/uKeyFormat.h"
#include "storage/uDbDoc.h"

TKeyNumDlgData::TKeyNumDlgData(TKeyNumFlags ALastFlags) : m_rKeyNum(TKeyNumEntry::NewNum(ALastFlags)) {}

std::vector<TKeyFormat*> TKeyNumDlgData::OfferedFormats(const TKeyFormatList& AList)
{
    std::vector<TKeyFormat*> a;
    for (int i = 0; i < AList.Count(); ++i)
        if (AList[i]->IsValidParser())
            a.push_back(AList[i]);
    return a;
}

const TKeyFormat* TKeyNumDlgData::StartFormat(const TDbDoc& ADoc)
{
    const TKeyFormat* pFmt = ADoc.m_pKeyEditFmt;
    return pFmt != nullptr && pFmt->IsValidParser() ? pFmt : nullptr;
}

void TKeyNumDlgData::Show()
{
    m_fShortNumber = m_rKeyNum.GetLength() == 3;
    m_oEntry.ShowNum(m_rKeyNum, m_rKeyNum.IsDual());
}

bool TKeyNumDlgData::Accept(bool AShort, const TKeyNumEntry::TConfirm& AConfirm)
{
    if (!m_oEntry.ValidateWithMessages())
        return false;
    // Checked and cut as a local copy, so a refused short-number question leaves m_rKeyNum and
    // m_fShortNumber unchanged.
    TKeyNum num = m_oEntry.TakeNum();
    // A dual number skips the short-number step, whatever AShort says.
    if (!num.IsDual() && !TKeyNumEntry::ApplyShortState(num, AShort, AConfirm))
        return false;
    m_rKeyNum = num;
    m_fShortNumber = AShort;
    return true;
}
