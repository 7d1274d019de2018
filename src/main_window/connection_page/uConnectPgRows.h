#pragma once

// The selection of the connection page's rows as the model objects hold it. Main thread only.

#include "main_window/connection_page/uCtrViewData.h"
#include "main_window/connection_page/uDevViewData.h"

#include <utility>
#include <vector>

// The indexes of the selected rows, in table order.
template <class TViewData> std::vector<int> SelectedRows(const TViewData& AData)
{
    std::vector<int> a;
    for (int i = 0; i < const_cast<TViewData&>(AData).GetCount(); ++i)
        if (AData.GetRec(i).Selected())
            a.push_back(i);
    return a;
}

inline std::vector<int> SelectedDevRows(const TDevViewData& AData)
{
    return SelectedRows(AData);
}

inline std::vector<int> SelectedCtrRows(const TCtrViewData& AData)
{
    return SelectedRows(AData);
}

// A device-tree row's object (TCvtInfo, TCvtPortInfo or TCtrInfo by the type), taken before an
// action that may rebuild the rows.
using TDevRowObject = std::pair<TDvdItemType, void*>;

inline std::vector<TDevRowObject> DevRowObjects(const TDevViewData& AData, const std::vector<int>& ARows)
{
    std::vector<TDevRowObject> a;
    for (int i : ARows)
        a.emplace_back(AData.GetRec(i).m_nType, AData.GetRec(i).m_pInfo);
    return a;
}
