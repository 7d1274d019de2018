// The tasks tab's table and the page's plain operations.

#include "task_pages/uTaskViewData.h"

#include "app/uTaskScheduler.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uReturnCodes.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "foundation/uTextUtils.h"

#include <QCoreApplication>

namespace task_view_texts {

// Uses the "TfmTasksPg" context, so these texts are translated separately from the same words in
// the task dialog.
QString TrPg(const char* AText)
{
    return QCoreApplication::translate("TfmTasksPg", AText);
}

// Groups stand in square brackets to set them apart from a single controller's bare name. A null
// group gives "[]", a null controller an empty text.
QString Selection(const TCtrTaskTrigger& ATrigger)
{
    using S = TCtrTaskTrigger::TCtrSelType;
    switch (ATrigger.m_nSelType) {
    case S::cstNone:
        return TrPg("<No controller selected>");
    case S::cstAllCtrs:
        return TrPg("<All controllers>");
    case S::cstGroup:
        return QLatin1Char('[') + (ATrigger.SelGroup() ? ATrigger.SelGroup()->m_sName : QString()) + QLatin1Char(']');
    case S::cstCtr:
        return ATrigger.SelCtr() ? ATrigger.SelCtr()->m_sName : QString();
    }
    return {};
}

} // namespace task_view_texts

// Spells out a trigger just when it is the task's sole one; no triggers give an empty text and
// several a fixed phrase.
QString TaskTriggersText(const TTask& ATask, const TKeyFormat* AKeyFmt)
{
    using namespace task_view_texts;
    if (ATask.m_oTriggers.Count() == 0)
        return {};
    if (ATask.m_oTriggers.Count() > 1)
        return TrPg("Multiple triggers");
    const TTaskTrigger& r = *ATask.m_oTriggers[0];
    QString s = TaskTriggerTypeName(r.m_nType);
    // This cast also accepts controller event triggers, which derive from the class; the second
    // cast below picks them out for their conditions.
    if (const auto* pCtr = dynamic_cast<const TCtrTaskTrigger*>(&r)) {
        s += QStringLiteral(": ") + Selection(*pCtr);
        const auto* pEv = dynamic_cast<const TCtrEventTaskTrigger*>(&r);
        if (pEv != nullptr && pEv->m_nConditions != 0) {
            // This comma opens the condition list and each part ends with its own, so chop(1)
            // removes exactly one surplus. With a user name Ann the tail `,"Ann",` becomes
            // `,"Ann"`; if the key condition is the sole one and its number is empty, the opening
            // comma itself is removed.
            s += QLatin1Char(',');
            if ((pEv->m_nConditions & TCtrEventTaskTrigger::CondKeyNum) != 0 && !pEv->m_rKeyNum.IsEmpty())
                s += (AKeyFmt ? pEv->m_rKeyNum.FormatNum(AKeyFmt) : pEv->m_rKeyNum.ToHexHL()) + QLatin1Char(',');
            if ((pEv->m_nConditions & TCtrEventTaskTrigger::CondUsername) != 0)
                s += QLatin1Char('"') + pEv->m_sUsername + QStringLiteral("\",");
            if ((pEv->m_nConditions & TCtrEventTaskTrigger::CondDescription) != 0)
                s += QLatin1Char('"') + pEv->m_sDescription + QStringLiteral("\",");
            s.chop(1);
        }
    } else if (const auto* pDt = dynamic_cast<const TDateTimeTaskTrigger*>(&r)) {
        s += QStringLiteral(": ") + DateTimeToStr(pDt->m_dtDateTime);
    }
    return s;
}

// The order of the tests matters: E_PENDING is itself a negative HRESULT and must be caught before
// the general failure text. Positive codes show nothing. For a failure the task's own error text
// wins over the text of the code.
QString TaskResultText(const TTask& ATask)
{
    const HRESULT hr = ATask.m_hrResCode;
    if (hr == 0)
        return task_view_texts::TrPg("Successfully.");
    if (hr > 0)
        return {};
    if (hr == E_PENDING)
        return task_view_texts::TrPg("In progress");
    return ATask.m_sErrorText.isEmpty() ? ReturnCodeToText(hr) : ATask.m_sErrorText;
}

namespace task_view_texts {

using C = TTaskColumnId;

// ARowNo counts from 1. The enabled column has no text and falls to the default; FillRowItem gives
// it a check box image. A last time of 0 shows as an empty cell.
QString CellText(const TTask& ATask, C ACol, int ARowNo, const TKeyFormat* AKeyFmt)
{
    switch (ACol) {
    case C::tciIdx:
        return QString::number(ARowNo);
    case C::tciName:
        return ATask.GetDispayName();
    case C::tciTriggers:
        return TaskTriggersText(ATask, AKeyFmt);
    case C::tciLastTime:
        return ATask.m_dtLastTime == 0 ? QString() : DateTimeToStr(ATask.m_dtLastTime);
    case C::tciResult:
        return TaskResultText(ATask);
    case C::tciDescription:
        // Just the first line fits the row; FillRowItem marks descriptions that have more.
        return FirstLineOf(ATask.m_sDescription);
    default:
        return {};
    }
}

} // namespace task_view_texts

using namespace task_view_texts;

// The sort setting lives in the document, not in this view.
int TTaskViewData::GetSort()
{
    return m_rDoc.GetTaskSort();
}

// m_aItems maps a shown row to an index in the document's list: with tasks 0 to 3 and task 1
// filtered out it holds 0, 2, 3, so row 1 is task 2. Adding, removing or reordering tasks makes
// these indices stale until UpdateAllView rebuilds them.
TTask* TTaskViewData::GetTask(int ARow) const
{
    return ARow >= 0 && ARow < int(m_aItems.size()) ? m_rDoc.m_oTasks[m_aItems[size_t(ARow)]] : nullptr;
}

// Compares pointers, and gives -1 also for a task that exists but is filtered out.
int TTaskViewData::FindTask(const TTask* ATask) const
{
    for (int i = 0; i < int(m_aItems.size()); ++i)
        if (m_rDoc.m_oTasks[m_aItems[size_t(i)]] == ATask)
            return i;
    return -1;
}

// Counts shown rows; a selected task hidden by the filter or search is not included.
int TTaskViewData::SelectedCount() const
{
    int n = 0;
    for (int i : m_aItems)
        n += m_rDoc.m_oTasks[i]->Selected() ? 1 : 0;
    return n;
}

// Tests the chosen search column, or the visible columns until one matches when none is chosen.
// Enabled state and last time are compared by value rather than by cell text, and the description
// is searched whole although its cell shows one line.
bool TTaskViewData::Matches(const TTask& ATask, int ARowNo, const TQuickSearch& ASearch) const
{
    const TKeyFormat* pFmt = m_rDoc.m_pKeyViewFmt;
    const auto test = [&](C ACol) {
        switch (ACol) {
        case C::tciEnabled:
            return ASearch.CheckFlag(ATask.Enabled());
        case C::tciLastTime:
            return ASearch.CheckDateTime(ATask.m_dtLastTime);
        case C::tciDescription:
            return ASearch.CheckStr(ATask.m_sDescription);
        default:
            return ASearch.CheckStr(CellText(ATask, ACol, ARowNo, pFmt));
        }
    };
    if (SearchColId() != C::tciTaskColUndef)
        return test(SearchColId());
    for (int c = 1; c <= kTaskViewColumnCount; ++c)
        if (Visible(c) && test(C(c)))
            return true;
    return false;
}

// Rebuilds the row map, then the cache, then the view. The order is needed because FillRowItem
// finds its task through m_aItems.
void TTaskViewData::UpdateAllView()
{
    m_aItems.clear();
    const TTaskFilterFlags nFilter = g_pAppSettings ? g_pAppSettings->m_nTaskFiltFlags : TTaskFilterFlags{};
    // Disabled tasks are hidden when tffEnabled is set without tffShowDisabled. Without settings
    // the flags are empty and nothing is hidden.
    const bool fHideDisabled =
        nFilter.Contains(TTaskFilterFlag::tffEnabled) && !nFilter.Contains(TTaskFilterFlag::tffShowDisabled);
    const TQuickSearch oSearch(SearchText());
    for (int i = 0; i < m_rDoc.m_oTasks.Count(); ++i) {
        const TTask& rTask = *m_rDoc.m_oTasks[i];
        if (fHideDisabled && !rTask.Enabled())
            continue;
        // The number passed is the one the task would get if accepted. After two accepted rows the
        // next task is tested as 3, and if it fails, the one after it is tested as 3 too.
        if (!oSearch.IsEmpty() && !Matches(rTask, int(m_aItems.size()) + 1, oSearch))
            continue;
        m_aItems.push_back(i);
    }
    RefillCache();
    TTableViewData::UpdateAllView();
}

TMyColumnOptions TTaskViewData::ColumnOptions(int AColId, int) const
{
    TMyColumnOptions n;
    // The enabled column consists of its state image alone; the description keeps its text and may
    // have a small image beside it.
    if (AColId == int(C::tciEnabled)) {
        n.Include(TMyColumnOption::mcoDrawStateImage);
        n.Include(TMyColumnOption::mcoStateImageAlways);
        n.Include(TMyColumnOption::mcoOnlyImages);
    } else if (AColId == int(C::tciDescription)) {
        n.Include(TMyColumnOption::mcoDrawSmallImage);
    }
    return n;
}

void TTaskViewData::FillRowItem(int ARow, TTaskViewItem& VItem)
{
    // Old images are cleared first, since an image is set below just under a condition and a
    // former one would otherwise remain.
    VItem.ClearImages();
    VItem.m_pRec = GetTask(ARow);
    if (VItem.m_pRec == nullptr)
        return;
    const TTask& rTask = *VItem.m_pRec;
    for (int c = 1; c <= kTaskViewColumnCount; ++c)
        if (Visible(c))
            VItem.m_aText[size_t(c)] = CellText(rTask, C(c), ARow + 1, m_rDoc.m_pKeyViewFmt);
    VItem.m_aState[size_t(C::tciEnabled)] = int8_t(CheckboxFlagToImage(rTask.Enabled()));
    // Missing settings count as hints switched on.
    const bool fHint = g_pAppSettings == nullptr || g_pAppSettings->m_fShowCommentHint;
    if (fHint && IsMultiLineText(rTask.m_sDescription))
        VItem.m_aImg[size_t(C::tciDescription)] = 0;
}

void TTaskViewData::GetData(TListItem& AItem)
{
    // A row item without a task leaves AItem as it came.
    const TTaskViewItem& rItem = RetrieveItem(AItem.Index);
    if (rItem.m_pRec != nullptr)
        PutCells(AItem, rItem, [](int, int) {});
}

// The selection is stored in the tasks themselves, so it survives a rebuild of the rows. Rows out
// of range read as not selected, and setting them does nothing.
bool TTaskViewData::GetRowSelected(int ARow)
{
    const TTask* p = GetTask(ARow);
    return p != nullptr && p->Selected();
}

void TTaskViewData::SetRowSelected(int ARow, bool ASelected)
{
    if (TTask* p = GetTask(ARow))
        p->SetSelected(ASelected);
}

// Clears the flag on the document's whole list, including tasks that are not shown.
void TTaskViewData::ClearAllSelected()
{
    m_rDoc.m_oTasks.ResetAllStateFlag(TTaskState::tsSelected);
}

namespace TasksPgOps {

// A negative AState toggles each selected task, 1 enables and other values disable. The result
// tells whether EnableTask reported a change for at least one.
bool SetTaskEnableFlag(TDbDoc& ADoc, int AState)
{
    TUpdateGuard<TDbDoc> upd(ADoc);
    bool fChanged = false;
    for (int i = ADoc.m_oTasks.Count() - 1; i >= 0; --i) {
        TTask& rTask = *ADoc.m_oTasks[i];
        // EnableTask stands left of the || on purpose: with fChanged first, the call would be
        // skipped after the first change.
        if (rTask.Selected())
            fChanged = rTask.EnableTask(AState < 0 ? !rTask.Enabled() : AState == 1) || fChanged;
    }
    return fChanged;
}

// Does nothing without a scheduler. The guard brackets the starts as one update of the document.
void RunSelected(TDbDoc& ADoc)
{
    if (g_pTaskScheduler == nullptr)
        return;
    TUpdateGuard<TDbDoc> upd(ADoc);
    for (int i = ADoc.m_oTasks.Count() - 1; i >= 0; --i)
        if (ADoc.m_oTasks[i]->Selected())
            g_pTaskScheduler->StartTask(ADoc.m_oTasks[i], -1);
}

void StopSelected(TDbDoc& ADoc)
{
    if (g_pTaskScheduler == nullptr)
        return;
    TUpdateGuard<TDbDoc> upd(ADoc);
    // Just tasks whose result is E_PENDING, the code shown as "In progress", are cancelled; other
    // selected tasks are left alone.
    for (int i = ADoc.m_oTasks.Count() - 1; i >= 0; --i)
        if (ADoc.m_oTasks[i]->Selected() && ADoc.m_oTasks[i]->m_hrResCode == E_PENDING)
            g_pTaskScheduler->CancelTask(ADoc.m_oTasks[i]);
}

// Names the task when exactly one shown row is selected; other counts, 0 included, give the form
// with the number.
QString DeleteQuestion(const TTaskViewData& AData, int AFocusRow)
{
    const int nCount = AData.SelectedCount();
    if (nCount != 1)
        return TrPg("Delete selected items (%1 pcs.)?").arg(nCount);
    int nRow = AFocusRow;
    // The focused row is used if it is the selected one. Otherwise the rows are walked from 0 to
    // the first selected; a null task marks the end of the rows.
    if (AData.GetTask(nRow) == nullptr || !AData.GetTask(nRow)->Selected())
        for (nRow = 0; AData.GetTask(nRow) != nullptr && !AData.GetTask(nRow)->Selected(); ++nRow) {
        }
    const TTask* p = AData.GetTask(nRow);
    // A task without a name is called by its row number from 1, so row 2 becomes "#3".
    const QString sName = p && !p->m_sName.isEmpty() ? p->m_sName : QStringLiteral("#") + QString::number(nRow + 1);
    return TrPg("Delete \"%1\"?").arg(sName);
}

} // namespace TasksPgOps
