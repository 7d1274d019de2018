/*
 * Turns a list of key formats into table rows, each showing the number, the name and two sample
 * key numbers written in that format. FillRowItem builds the texts through CellText for the row
 * cache, and GetData serves the table from that cache. Cached rows hold plain pointers into the
 * list, so UpdateAllView must follow any change to the list before rows are drawn again.
 */
#include "settings_dialogs/uKeyFormatViewData.h"

#include "foundation/uKeyFormat.h"

namespace {

TKeyNum ZeroNum(int ALength)
{
    const uint8_t aZero[TKeyNum::MaxLen] = {};
    TKeyNum num;
    num.SetData(aZero, ALength);
    return num;
}

} // namespace

TKeyFormatViewData::TKeyFormatViewData(const TKeyFormatList& AList)
    : m_rList(AList), m_rLongNum(ZeroNum(6)), m_rShortNum(ZeroNum(3))
{
}

int TKeyFormatViewData::GetCount()
{
    return m_rList.Count();
}

void TKeyFormatViewData::GetData(TListItem& AItem)
{
    const TViewItem& rItem = RetrieveItem(AItem.Index);
    // A row without a format gets no cells.
    if (rItem.m_pRec != nullptr)
        PutCells(AItem, rItem, [](int, int) {});
}

void TKeyFormatViewData::UpdateAllView()
{
    // The cache is refilled first, so that the base class refreshes from current rows.
    RefillCache();
    TTableViewData::UpdateAllView();
}

void TKeyFormatViewData::SetSamples(const TKeyNum& ANum, bool ARefresh)
{
    m_rLongNum = ANum;
    m_rShortNum = ANum;
    // A sample of 3 bytes or fewer is kept as it is.
    if (m_rShortNum.GetLength() > 3)
        m_rShortNum.SetLength(3);
    if (ARefresh)
        UpdateAllView();
}

QString TKeyFormatViewData::CellText(int ARow, int AColId) const
{
    if (ARow < 0 || ARow >= m_rList.Count())
        return {};
    const TKeyFormat* pFmt = m_rList[ARow];
    switch (AColId) {
    case kColIdx:
        return QString::number(ARow + 1);
    case kColName:
        return pFmt->m_sName;
    case kColLong:
        return m_rLongNum.FormatNumDef(pFmt, QString());
    case kColShort:
        return m_rShortNum.FormatNumDef(pFmt, QString());
    default:
        return {};
    }
}

void TKeyFormatViewData::FillRowItem(int ARow, TViewItem& VItem)
{
    VItem.ClearImages();
    VItem.m_aText.fill(QString());
    VItem.m_pRec = ARow >= 0 && ARow < m_rList.Count() ? m_rList[ARow] : nullptr;
    if (VItem.m_pRec == nullptr)
        return;
    // Only visible columns are worked out, which spares writing samples nobody sees; hidden ones
    // keep the empty text set above.
    for (int nCol = kColIdx; nCol <= kColShort; ++nCol)
        if (Visible(nCol))
            VItem.m_aText[size_t(nCol)] = CellText(ARow, nCol);
}
