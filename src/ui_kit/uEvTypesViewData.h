#pragma once

// The list of controller event kinds with a check box each, fed to a list view on demand: 31 rows, row
// R standing for the event type of value R + 1 and ticked by that type's bit in an event mask. The
// settings dialog's events page and the photo-verification panel edit their event filters with it.
// The owner sets the mask and keeps it; the rows change nothing. Main thread only.

#include "foundation/uAppTypes.h"
#include "ui_kit/Zyb.WinApp.h"

#include <cstdint>

class TEvTypesViewData : public TVirtualListViewData
{
public:
    static constexpr int RowCount = 31;

    // The event type of a row and its bit in an event mask (0 for a row outside the list).
    static TCtrEventType RowEventType(int ARow);
    static uint64_t RowBit(int ARow);

    int GetCount() override { return RowCount; }
    void GetData(TListItem& AItem) override;
    void DataHint(int, int) override {}
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}

    uint64_t m_nEvMask = 0;
};
