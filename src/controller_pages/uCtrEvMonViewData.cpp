// The event monitor's table.

#include "controller_pages/uCtrEvMonViewData.h"

#include "controller_pages/uCtrEventTexts.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uTableExport.h"

namespace {

using TMonCol = TEventsColumnId;

// The "#" column is matched as a plain substring, whatever the search's modes.
bool MonIdxMatches(int64_t AIdx, const TQuickSearch& ASearch)
{
    // A search for "2" thus finds 2, 12 and 20.
    return QString::number(AIdx).contains(ASearch.Text());
}

} // namespace

int TCtrEvMonViewData::GetEventIdx(int ARow) const
{
    return ARow >= 0 && ARow < int(m_aItems.size()) ? m_aItems[size_t(ARow)] : -1;
}

TMonEvent* TCtrEvMonViewData::GetEvent(int ARow) const
{
    const int n = GetEventIdx(ARow);
    // The list may have become shorter since the rows were built, so the index is checked against
    // its present size. The list keeps ownership: the pointer is good only while the entry stays
    // in it.
    return n >= 0 && m_pList != nullptr && n < int(m_pList->size()) ? (*m_pList)[size_t(n)].get() : nullptr;
}

bool TCtrEvMonViewData::GetRowSelected(int ARow)
{
    const TMonEvent* p = GetEvent(ARow);
    return p != nullptr && p->m_fSelected;
}

void TCtrEvMonViewData::SetRowSelected(int ARow, bool ASelected)
{
    // The mark is kept in the event, not by row number, so it stays with its event when
    // UpdateAllView renumbers the rows. A row without an event is ignored.
    if (TMonEvent* p = GetEvent(ARow))
        p->m_fSelected = ASelected;
}

void TCtrEvMonViewData::ClearAllSelected()
{
    // Walks the whole list instead of the rows, since an event hidden by the filter or the search
    // may still be marked.
    if (m_pList != nullptr)
        for (const auto& p : *m_pList)
            p->m_fSelected = false;
}

bool TCtrEvMonViewData::CtrEventMatchesSearch(const TMonCtrEvent& AEntry, const TQuickSearch& ASearch,
                                              TEventsColumnId ACol) const
{
    // With no definite column, each visible one is tried by a call for that column alone, and the
    // first hit decides.
    if (ACol == TMonCol::EventsColUndef) {
        for (int c = 1; c <= kEventsColumnCount; ++c)
            if (Visible(c) && CtrEventMatchesSearch(AEntry, ASearch, TMonCol(c)))
                return true;
        return false;
    }
    const TCtrEvent& e = AEntry.m_rInfo;
    switch (ACol) {
    case TMonCol::EventsColIdx:
        return MonIdxMatches(AEntry.m_nEventPos, ASearch);
    case TMonCol::EventsColDate:
        return ASearch.CheckStr(GetSearchDateText(e.m_dtDateTime));
    case TMonCol::EventsColDirect:
        return ASearch.CheckStr(DirectionText(e.GetDirect()));
    case TMonCol::EventsColEvent:
        return ASearch.CheckStr(GetEventText(e));
    case TMonCol::EventsColKeyNumber:
        return ASearch.CheckStr(KeyNumText(e));
    case TMonCol::EventsColEmployee:
        return ASearch.CheckStr(HolderByNum(e));
    default:
        return false;
    }
}

bool TCtrEvMonViewData::AppEventMatchesSearch(const TMonEvent& AEntry, int AListIdx, const TQuickSearch& ASearch,
                                              TEventsColumnId ACol) const
{
    for (int c = 1; c <= kEventsColumnCount; ++c) {
        // A definite column is searched even when it is hidden; without one, only the visible
        // columns are tried.
        if (ACol != TMonCol::EventsColUndef ? c != int(ACol) : !Visible(c))
            continue;
        // Application events have just a number, a time and a text. A search limited to the
        // direction, key or employee column therefore never finds them.
        switch (TMonCol(c)) {
        case TMonCol::EventsColIdx:
            // The list index is what FillRowItem shows as the number of an application event.
            if (MonIdxMatches(AListIdx, ASearch))
                return true;
            break;
        case TMonCol::EventsColDate:
            if (ASearch.CheckStr(GetSearchDateText(AEntry.m_dtTime)))
                return true;
            break;
        case TMonCol::EventsColEvent:
            if (ASearch.CheckStr(AppEventText(AEntry.m_nAppEvent)))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

void TCtrEvMonViewData::UpdateAllView()
{
    m_aItems.clear();
    try {
        if (m_pList != nullptr) {
            const TQuickSearch search(SearchText());
            m_aItems.reserve(m_pList->size());
            // Goes backwards so that the last event of the list is in the top row: three events
            // without filter or search give the rows 2, 1, 0. The counter is signed because the
            // loop ends by passing below zero.
            for (int i = int(m_pList->size()) - 1; i >= 0; --i) {
                const TMonEvent& r = *(*m_pList)[size_t(i)];
                bool fRow;
                // The event filter applies to controller events only. Application events have no
                // controller event type, so the search alone can hide them.
                if (const TMonCtrEvent* p = AsCtrEvent(r))
                    fRow = EventFilterPasses(p->m_rInfo.m_nEvType) &&
                           (search.IsEmpty() || CtrEventMatchesSearch(*p, search, SearchColId()));
                else
                    fRow = search.IsEmpty() || AppEventMatchesSearch(r, i, search, SearchColId());
                if (fRow)
                    m_aItems.push_back(i);
            }
        }
    } catch (...) {
        // The old rows are already cleared when something throws, so the cache and the view are
        // renewed for the rows found so far before the exception goes on.
        RefillCache();
        TTableViewData::UpdateAllView();
        throw;
    }
    RefillCache();
    TTableViewData::UpdateAllView();
}

void TCtrEvMonViewData::FillRowItem(int ARow, TCtrEventViewItem& VItem)
{
    // Clears the item first, because the returns below leave some or all of its fields unset.
    VItem.Reset();
    const TMonEvent* pEntry = GetEvent(ARow);
    if (pEntry == nullptr)
        return;
    const TMonCtrEvent* pCtrEv = AsCtrEvent(*pEntry);
    // Shows the position in the list, not the row: with three unfiltered events the top row shows
    // 2. The number stays the same when a filter hides other rows.
    if (Visible(int(TMonCol::EventsColIdx)))
        VItem.m_aText[size_t(TMonCol::EventsColIdx)] = QString::number(GetEventIdx(ARow));
    // An application event has no image, event code, direction, key or holder; those fields stay
    // as Reset left them. Its text goes into m_sEvText under ceUnknown.
    if (pCtrEv == nullptr) {
        if (Visible(int(TMonCol::EventsColDate)))
            VItem.m_aText[size_t(TMonCol::EventsColDate)] = DateTimeToStr(pEntry->m_dtTime);
        VItem.m_nEvStrIdx = TCtrEventType::ceUnknown;
        VItem.m_sEvText = AppEventText(pEntry->m_nAppEvent);
        if (Visible(int(TMonCol::EventsColEvent)))
            VItem.m_aText[size_t(TMonCol::EventsColEvent)] = VItem.CellEventText();
        return;
    }
    const TCtrEvent& e = pCtrEv->m_rInfo;
    // The image, code, direction, type and detailed text are set whatever columns are visible;
    // only the cell texts depend on visibility.
    VItem.m_nImage = EventImage(e);
    VItem.m_aImg[size_t(TMonCol::EventsColIdx)] = int8_t(VItem.m_nImage);
    VItem.m_nEvCode = e.TypeCode();
    // A zero date means none, and the cell stays empty instead of showing the zero day.
    if (Visible(int(TMonCol::EventsColDate)) && e.m_dtDateTime != 0)
        VItem.m_aText[size_t(TMonCol::EventsColDate)] = DateTimeToStr(e.m_dtDateTime);
    VItem.m_nDirect = e.GetDirect();
    if (Visible(int(TMonCol::EventsColDirect)))
        VItem.m_aText[size_t(TMonCol::EventsColDirect)] = DirectionText(VItem.m_nDirect);
    VItem.m_nEvStrIdx = e.m_nEvType;
    VItem.m_sEvText = DetailedEventText(e);
    if (Visible(int(TMonCol::EventsColEvent)))
        VItem.m_aText[size_t(TMonCol::EventsColEvent)] = VItem.CellEventText();
    if (Visible(int(TMonCol::EventsColKeyNumber)))
        VItem.m_aText[size_t(TMonCol::EventsColKeyNumber)] = KeyNumText(e);
    if (Visible(int(TMonCol::EventsColEmployee)))
        VItem.m_aText[size_t(TMonCol::EventsColEmployee)] = HolderByCell(e);
}

bool ExportMonitorRows(TCtrEvMonViewData& AData, const std::vector<int>& AColTags, TBTableExport& AExporter,
                       const QString& AFileName, const std::function<bool(int, int)>& AProgress)
{
    // The number is exported as an integer, not as text, and comes from the list index like the
    // "#" cell. The event column takes its export text instead of the cell's. The range check
    // guards m_aText: a tag of 0 or one above kEventsColumnCount gives an empty value.
    const auto cell = [&AData](TBTableExport& AOut, int ARow, int ATag, const TCtrEventViewItem& AItem) {
        if (ATag == int(TMonCol::EventsColIdx))
            AOut.SetValue(int64_t(AData.GetEventIdx(ARow)));
        else if (ATag == int(TMonCol::EventsColEvent))
            AOut.SetValue(AItem.ExportEventText());
        else
            AOut.SetValue(ATag >= 1 && ATag <= kEventsColumnCount ? AItem.m_aText[size_t(ATag)] : QString());
    };
    return ExportEventTableRows(AData, AColTags, AExporter, AFileName, cell, AProgress);
}
