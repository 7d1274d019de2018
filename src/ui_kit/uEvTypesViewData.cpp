/*
 * Computes each row from its index, with no stored table. An index outside 0 to 30 becomes
 * ceUndef, whose bit is 0, so GetData leaves its box unticked.
 */
#include "ui_kit/uEvTypesViewData.h"

#include "model/uDbTypesCtrEvLog.h"
#include "ui_kit/uListItem.h"

TCtrEventType TEvTypesViewData::RowEventType(int ARow)
{
    return ARow >= 0 && ARow < RowCount ? TCtrEventType(ARow + 1) : TCtrEventType::ceUndef;
}

uint64_t TEvTypesViewData::RowBit(int ARow)
{
    const TCtrEventType n = RowEventType(ARow);
    return n == TCtrEventType::ceUndef ? 0 : CtrEventTypeToBit(n);
}

void TEvTypesViewData::GetData(TListItem& AItem)
{
    AItem.Caption = CtrEventTypeToStr(RowEventType(AItem.Index));
    AItem.SetCheckBox(0, (m_nEvMask & RowBit(AItem.Index)) != 0 ? 1 : 0);
}
