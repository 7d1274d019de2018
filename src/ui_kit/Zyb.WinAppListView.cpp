// The list-view helpers of Zyb.WinApp over the table list view.
#include "ui_kit/Zyb.WinApp.h"

#include "ui_kit/uTableCtrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>

int FindColumnByTag(const TListView* ALV, int ATag)
{
    return FindColumnByTag(ALV->GetColumns(), ATag);
}

void UpdateListViewLayout(TListView* ALV)
{
    // The slot is protected in Qt's item views, so it is called by name.
    QMetaObject::invokeMethod(ALV, "updateGeometries");
    ALV->viewport()->update();
}

void ListViewScrollToRow(TListView* ALV, int ARow)
{
    ALV->ScrollToRow(ARow);
}

// The old selection and current row go first, so AIndex -1 leaves the list with neither. To
// centre, the row half a page beyond the wanted one is brought into view: with 10 rows visible
// from row 20, row 50 asks for row 55, and row 10 asks for row 6. Both targets are kept inside the
// list.
void ListViewSelectAndCenter(TListView* ALV, int AIndex, bool ACenter)
{
    ALV->SelectRows({}, -1);
    ALV->selectionModel()->clearCurrentIndex();
    if (AIndex == -1)
        return;
    ALV->SetItemIndex(AIndex);
    if (!ACenter)
        return;
    const int nTop = ALV->TopItem();
    const int nHalf = ALV->VisibleRowCount() / 2;
    const int nTarget =
        AIndex < nTop + nHalf ? std::max(AIndex + 1 - nHalf, 0) : std::min(AIndex + nHalf, ALV->GetItemCount() - 1);
    ALV->MakeVisible(nTarget);
}

// AStart itself is not looked at, so -1 searches from row 0.
int ListViewGetNextSelected(const TListView* ALV, int AStart)
{
    for (int i = std::max(AStart + 1, 0); i < ALV->GetItemCount(); ++i)
        if (ALV->IsRowSelected(i))
            return i;
    return -1;
}

// There is one focused row at most, so a loop from -1 ends after it.
int ListViewGetNextFocused(const TListView* ALV, int AStart)
{
    const int n = ALV->ItemIndex();
    return n > AStart ? n : -1;
}

// VIndex is both start and result: set it to -1 and loop while this returns true.
bool ListViewNextSelected(const TListView* ALV, int& VIndex)
{
    VIndex = ListViewGetNextSelected(ALV, VIndex);
    return VIndex != -1;
}

void ListViewGetColumnOrder(const TListView* ALV, std::vector<int>& VOrder)
{
    VOrder.resize(size_t(ALV->ColumnCount()));
    for (int i = 0; i < ALV->ColumnCount(); ++i)
        VOrder[size_t(i)] = ALV->GetColumnOrder(i);
}

void ListViewSetSortArrow(TListView* ALV, int AColOrder, bool AAscending)
{
    ALV->header()->setSortIndicatorShown(true);
    ALV->header()->setSortIndicator(AColOrder, AAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ListViewClearSortArrow(TListView* ALV, int AColOrder)
{
    // An arrow that has since moved to another column stays.
    if (ALV->header()->sortIndicatorSection() == AColOrder) {
        ALV->header()->setSortIndicatorShown(false);
        ALV->header()->setSortIndicator(-1, Qt::AscendingOrder);
    }
}
