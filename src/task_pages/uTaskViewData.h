#pragma once

// The tasks tab's table: one row per task of the document, in list order, under the filter of the
// settings ("enabled" only, unless "show disabled") and the quick search; the selection mirrored in the
// tasks' tsSelected state. Beside it the texts of its cells and the plain operations of the page.
// Main thread only.

#include "foundation/uGuiTypes.h"
#include "model/uTaskTypes.h"
#include "ui_kit/uCachedViewData.h"

#include <QString>

#include <vector>

class TDbDoc;
class TKeyFormat;

constexpr int kTaskViewColumnCount = 7;

// "Multiple triggers", or the one trigger's kind with its controllers, conditions or start.
QString TaskTriggersText(const TTask& ATask, const TKeyFormat* AKeyFmt);
// "Successfully." for 0, nothing for a task never run (above 0), "In progress" while it runs, else the
// stored error or the code's text.
QString TaskResultText(const TTask& ATask);

struct TTaskViewItem : TViewCells<kTaskViewColumnCount>
{
    TTask* m_pRec = nullptr;
};

class TTaskViewData : public TCachedViewData<TTaskViewItem, TTaskColumnId>
{
public:
    explicit TTaskViewData(TDbDoc& ADoc) : m_rDoc(ADoc) {}

    int GetCount() override { return int(m_aItems.size()); }
    void GetData(TListItem& AItem) override;
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void UpdateAllView() override;
    int GetSort() override;

    TTask* GetTask(int ARow) const;
    int FindTask(const TTask* ATask) const;
    int SelectedCount() const;

protected:
    TMyTableId TableId() const override { return TMyTableId::mtiTasks; }
    TMyColumnOptions ColumnOptions(int AColId, int AIndex) const override;
    void FillRowItem(int ARow, TTaskViewItem& VItem) override;
    bool GetRowSelected(int ARow) override;
    void SetRowSelected(int ARow, bool ASelected) override;
    void ClearAllSelected() override;

private:
    bool Matches(const TTask& ATask, int ARowNo, const TQuickSearch& ASearch) const;

    TDbDoc& m_rDoc;
    std::vector<int> m_aItems; // indexes into the document's task list
};

// The page's operations on the document's tasks, apart from the view.
namespace TasksPgOps {
// Enables (1), disables (0) or toggles (-1) every selected task, from the last, in one document update;
// true when a task changed.
bool SetTaskEnableFlag(TDbDoc& ADoc, int AState);
// Starts every selected task by hand (trigger -1), from the last.
void RunSelected(TDbDoc& ADoc);
// Cancels every selected task that is running.
void StopSelected(TDbDoc& ADoc);
// 'Delete "name"?' (an unnamed task: "#" and its row number) for one task, else the count.
QString DeleteQuestion(const TTaskViewData& AData, int AFocusRow);
} // namespace TasksPgOps
