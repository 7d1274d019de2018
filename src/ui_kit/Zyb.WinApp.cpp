#include "ui_kit/Zyb.WinApp.h"

int g_nLockCtrlEvents = 0;

void TVirtualListViewData::UpdateAllView()
{
    if (OnUpdateAllView)
        OnUpdateAllView(this);
}

int FindColumnByTag(const TListColumns& AColumns, int ATag)
{
    for (size_t i = 0; i < AColumns.size(); ++i)
        if (AColumns[i].m_nTag == ATag)
            return int(i);
    return -1;
}
