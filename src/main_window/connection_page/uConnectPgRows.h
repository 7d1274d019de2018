#pragma once

// The selection of the connection page's rows as the model objects hold it. Main thread only.

#include "main_window/connection_page/uCtrViewData.h"
#include "main_window/connection_page/uDevViewData.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

inline bool IsDevRecSelected(const TDevViewData::TDvdRec& ARec)
{
    switch (ARec.m_nType) {
    case TDvdItemType::DvdItemCvt:
        return ARec.Cvt()->DevSelected();
    case TDvdItemType::DvdItemPort:
        return ARec.Port()->DevSelected();
    case TDvdItemType::DvdItemCtr:
        return ARec.Ctr()->DevSelected();
    case TDvdItemType::DvdItemUndef:
        break;
    }
    return false;
}

inline bool IsCtrRecSelected(const TCtrViewData::TVdRec& ARec)
{
    if (TCtrGroup* pGroup = ARec.Group())
        return pGroup->Selected();
    if (ARec.m_pCGCtr)
        return ARec.m_pCGCtr->m_nState.Contains(TCGCtrState::cgcsCtrSelected);
    return ARec.Ctr()->CtrSelected();
}

// The indexes of the selected rows, in table order.
inline std::vector<int> SelectedDevRows(const TDevViewData& AData)
{
    std::vector<int> a;
    for (int i = 0; i < const_cast<TDevViewData&>(AData).GetCount(); ++i)
        if (IsDevRecSelected(AData.GetRec(i)))
            a.push_back(i);
    return a;
}

inline std::vector<int> SelectedCtrRows(const TCtrViewData& AData)
{
    std::vector<int> a;
    for (int i = 0; i < const_cast<TCtrViewData&>(AData).GetCount(); ++i)
        if (IsCtrRecSelected(AData.GetRec(i)))
            a.push_back(i);
    return a;
}
