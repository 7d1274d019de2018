// The tables of controller events and the events page's table.

#include "controller_pages/uCtrEventViewData.h"

#include "controller_pages/uCtrEventTexts.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uFormat.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"

namespace {

using TEvCol = TEventsColumnId;

} // namespace

// Items are filled again for other rows, and FillRowItem skips hidden columns, so whatever is not
// cleared here would show up as a leftover of an earlier row.
void TCtrEventViewItem::Reset()
{
    ClearImages();
    m_aText.fill(QString());
    m_nDirect = TPassageDirection::pdUndef;
    m_nEvStrIdx = TCtrEventType::ceUndef;
    m_sEvText.clear();
    m_nEvCode = 0;
    m_nImage = -1;
}

QString TCtrEventViewItem::CellEventText() const
{
    // Here ceUnknown means "use m_sEvText", not only an unknown code: FillRowItem also sets it for
    // fire and security events to bring their finer text into the cell. Other types get their text
    // at the time of the call.
    return m_nEvStrIdx == TCtrEventType::ceUnknown ? m_sEvText : CtrEventTypeText(m_nEvStrIdx);
}

QString TCtrEventViewItem::ExportEventText() const
{
    // Unlike the cell, any finer text wins here whatever the type index says; the type's text is
    // used only when there is none.
    return m_sEvText.isEmpty() ? CtrEventTypeText(m_nEvStrIdx) : m_sEvText;
}

// ---- TEventTableViewData ----

void TEventTableViewData::GetData(TListItem& AItem)
{
    const TCtrEventViewItem& r = RetrieveItem(AItem.Index);
    PutCells(AItem, r, [](int, int) {});
    // ImageIndex is given only while "#" is the first shown column, since that is the column the
    // picture belongs to; otherwise -1 stands for no picture.
    const bool fIdxFirst = !ColumnTags().empty() && ColumnTags()[0] == int(TEvCol::EventsColIdx);
    AItem.ImageIndex = fIdxFirst ? r.m_nImage : -1;
}

bool TEventTableViewData::EventFilterPasses(TCtrEventType AType)
{
    return CtrEventFilterPasses(AType);
}

int32_t TEventTableViewData::EventImage(const TCtrEvent& AEvent)
{
    const uint8_t n = CtrEventTypeToImage(AEvent.m_nEvType, AEvent.GetDirect(), AEvent.EvFlags());
    // 255 is the lookup's "no picture"; it is turned into the -1 that the items use.
    return n == 255 ? -1 : int32_t(n);
}

QString TEventTableViewData::KeyNumText(const TCtrEvent& AEvent) const
{
    const TKeyNum& rNum = AEvent.m_rKey.m_rKeyNum;
    if (rNum.GetLength() == 0)
        return {};
    return rNum.FormatNumDef(m_pCtrI != nullptr ? m_pCtrI->m_pKeyViewFmt : nullptr, QString());
}

// Finds the holder through the key's bank and cell together with its number, which FillRowItem
// uses for the shown name. No controller, no key number, no key or no employee each give an empty
// text.
QString TEventTableViewData::HolderByCell(const TCtrEvent& AEvent) const
{
    const TKeyNum& rNum = AEvent.m_rKey.m_rKeyNum;
    if (m_pCtrI == nullptr || rNum.GetLength() == 0)
        return {};
    // Only the value 1 selects the second bank; every other value reads bank 0.
    const uint8_t nBank = AEvent.m_nKeyBankN == 1 ? 1 : 0;
    TDKey* pKey = m_pCtrI->GetKeyByCellAndNum(nBank, AEvent.m_nKeyIdx, rNum);
    const TEmployee* pEmp = pKey != nullptr ? m_pCtrI->GetEmployee(pKey) : nullptr;
    return pEmp != nullptr ? pEmp->GetFullName() : QString();
}

// Finds the holder by the key number alone, without bank or cell; the quick search uses this way.
QString TEventTableViewData::HolderByNum(const TCtrEvent& AEvent) const
{
    const TKeyNum& rNum = AEvent.m_rKey.m_rKeyNum;
    if (m_pCtrI == nullptr || rNum.GetLength() == 0)
        return {};
    const TEmployee* pEmp = m_pCtrI->GetEmployee(rNum, false);
    return pEmp != nullptr ? pEmp->GetFullName() : QString();
}

TMyColumnOptions TEventTableViewData::ColumnOptions(int AColId, int) const
{
    if (AColId == int(TEvCol::EventsColIdx))
        return {TMyColumnOption::mcoDrawSmallImage, TMyColumnOption::mcoSmallImageAlways};
    return {};
}

QString TEventTableViewData::ColumnCaption(int AColId) const
{
    return EventsColumnCaption(AColId);
}

// ---- TCtrEventViewData ----

int32_t TCtrEventViewData::RingSize() const
{
    return m_pCtrI != nullptr ? m_pCtrI->m_nMaxEvents : 0;
}

int32_t TCtrEventViewData::GetEventIdx(int ARow) const
{
    // A missing row and a ring without size both end here, which also keeps the modulo below from
    // dividing by zero.
    if (ARow < 0 || ARow >= int(m_aItems.size()) || RingSize() <= 0)
        return -1;
    // The items hold offsets from the start of the loaded part, and the ring wraps: with a start
    // of 1022, a size of 1024 and offset 5 the index is 1027 % 1024 = 3. The sum is made in 64
    // bits so that it cannot overflow.
    return int32_t((int64_t(m_nStartCtrIdx) + m_aItems[size_t(ARow)]) % RingSize());
}

const TCtrEvent& TCtrEventViewData::GetEventInfo(int ARow, int32_t* VEventIdx) const
{
    if (VEventIdx != nullptr)
        *VEventIdx = GetEventIdx(ARow);
    // ARow must be an existing row, as the access is not checked; FillRowItem tests the row before
    // it calls.
    return m_aEvents[size_t(m_aItems[size_t(ARow)])];
}

// Goes through the shown rows only, so an event held back by the filter or the search gives -1
// even though it is loaded.
int TCtrEventViewData::FindItemByEventIdx(int32_t AEvIdx) const
{
    for (int i = 0; i < int(m_aItems.size()); ++i)
        if (GetEventIdx(i) == AEvIdx)
            return i;
    return -1;
}

QString TCtrEventViewData::SearchKeyText(const TCtrEvent& AEvent) const
{
    // An event with a key cell but no number is searched by its cell, for example "{#12}"; a key
    // index of -1 means that there is no cell either.
    if (AEvent.m_rKey.m_rKeyNum.GetLength() == 0 && AEvent.m_nKeyIdx != -1)
        return Format(QStringLiteral("{#%d}"), {AEvent.m_nKeyIdx});
    return KeyNumText(AEvent);
}

bool TCtrEventViewData::EventMatchesSearch(const TCtrEvent& AEvent, int32_t AIdx, const TQuickSearch& ASearch,
                                           TEventsColumnId ACol) const
{
    // Without a chosen column one matching visible column is enough. A column named by the caller
    // is compared without asking whether it is visible.
    if (ACol == TEvCol::EventsColUndef) {
        for (int c = 1; c <= kEventsColumnCount; ++c)
            if (Visible(c) && EventMatchesSearch(AEvent, AIdx, ASearch, TEvCol(c)))
                return true;
        return false;
    }
    switch (ACol) {
    case TEvCol::EventsColIdx:
        // AIdx is the event's place in the controller's ring, the same number the "#" column
        // shows, not the row.
        return ASearch.CheckStr(QString::number(AIdx));
    case TEvCol::EventsColDate:
        return ASearch.CheckStr(GetSearchDateText(AEvent.m_dtDateTime));
    case TEvCol::EventsColDirect:
        return ASearch.CheckStr(DirectionText(AEvent.GetDirect()));
    case TEvCol::EventsColEvent:
        return ASearch.CheckStr(GetEventText(AEvent));
    case TEvCol::EventsColKeyNumber:
        return ASearch.CheckStr(SearchKeyText(AEvent));
    case TEvCol::EventsColEmployee:
        return ASearch.CheckStr(HolderByNum(AEvent));
    default:
        return false;
    }
}

void TCtrEventViewData::UpdateAllView()
{
    // The rows are dropped before anything else, so without a ring size the table ends up empty.
    m_aItems.clear();
    const int32_t nRing = RingSize();
    try {
        if (nRing > 0) {
            const TQuickSearch search(SearchText());
            m_aItems.reserve(m_aEvents.size());
            int64_t nIdx = m_nStartCtrIdx % nRing;
            // The remainder keeps the sign of the start index in C++, so a negative one is lifted
            // into the ring: -3 with 1024 places becomes 1021.
            if (nIdx < 0)
                nIdx += nRing;
            for (size_t k = 0; k < m_aEvents.size(); ++k) {
                const TCtrEvent& e = m_aEvents[k];
                // The type filter comes first because it is one bit test, while the search may
                // build texts and look up holders for each event.
                if (EventFilterPasses(e.m_nEvType) &&
                    (search.IsEmpty() || EventMatchesSearch(e, int32_t(nIdx), search, SearchColId())))
                    m_aItems.push_back(int32_t(k));
                // Steps on for filtered events too, so that the ring index stays in line with k.
                if (++nIdx == nRing)
                    nIdx = 0;
            }
        }
    } catch (...) {
        // The rows gathered up to the error stay in m_aItems; cache and view are brought in line
        // with them before the error passes on.
        RefillCache();
        TTableViewData::UpdateAllView();
        throw;
    }
    m_aItems.shrink_to_fit();
    // The cached items belong to the old rows, so they are refilled after m_aItems is final and
    // before the base class updates the view.
    RefillCache();
    TTableViewData::UpdateAllView();
}

void TCtrEventViewData::FillRowItem(int ARow, TCtrEventViewItem& VItem)
{
    VItem.Reset();
    if (ARow < 0 || ARow >= GetCount())
        return;
    int32_t nIdx = -1;
    const TCtrEvent& e = GetEventInfo(ARow, &nIdx);
    // A place with neither type code nor date holds no event. It still shows its number.
    const bool fFilled = e.TypeCode() != 0 || e.m_dtDateTime != 0;
    if (Visible(int(TEvCol::EventsColIdx)))
        VItem.m_aText[size_t(TEvCol::EventsColIdx)] = QString::number(nIdx);
    if (!fFilled) {
        // With m_sEvText empty this marker gives an empty event cell, whereas ceUndef is left for
        // a row whose event column was not filled.
        VItem.m_nEvStrIdx = TCtrEventType::ceUnknown;
        return;
    }
    VItem.m_nEvCode = e.TypeCode();
    VItem.m_nImage = EventImage(e);
    VItem.m_aImg[size_t(TEvCol::EventsColIdx)] = int8_t(VItem.m_nImage);
    if (Visible(int(TEvCol::EventsColDate)) && e.m_dtDateTime != 0)
        VItem.m_aText[size_t(TEvCol::EventsColDate)] = DateTimeToStr(e.m_dtDateTime);
    if (Visible(int(TEvCol::EventsColDirect))) {
        VItem.m_nDirect = e.GetDirect();
        VItem.m_aText[size_t(TEvCol::EventsColDirect)] = DirectionText(VItem.m_nDirect);
    }
    if (Visible(int(TEvCol::EventsColEvent))) {
        VItem.m_nEvStrIdx = e.m_nEvType;
        if (e.m_nEvType == TCtrEventType::ceUnknown) {
            VItem.m_sEvText = UnknownEventText(e);
        } else if (e.m_nEvType == TCtrEventType::ceFireState || e.m_nEvType == TCtrEventType::ceSecurityState) {
            // Switches the cell from the type's text to the finer text set next. Electro-control
            // events are not switched, so their cell shows the type's text.
            VItem.m_nEvStrIdx = TCtrEventType::ceUnknown;
            VItem.m_sEvText = DetailedEventText(e);
        }
        VItem.m_aText[size_t(TEvCol::EventsColEvent)] = VItem.CellEventText();
    }
    if (Visible(int(TEvCol::EventsColKeyNumber))) {
        QString s;
        if (e.m_rKey.m_rKeyNum.GetLength() == 0 && e.m_nKeyIdx != -1) {
            // A cell number is ambiguous on a controller with two banks, so the bank goes in
            // front: "{1: 12}" instead of "{#12}".
            if (m_pCtrI != nullptr && m_pCtrI->HasFlag(TCtrFlag::ctrfTwoBanks))
                s = Format(QStringLiteral("{%d: %d}"), {e.m_nKeyBankN, e.m_nKeyIdx});
            else
                s = Format(QStringLiteral("{#%d}"), {e.m_nKeyIdx});
        } else {
            s = KeyNumText(e);
        }
        VItem.m_aText[size_t(TEvCol::EventsColKeyNumber)] = s;
    }
    if (Visible(int(TEvCol::EventsColEmployee)))
        VItem.m_aText[size_t(TEvCol::EventsColEmployee)] = HolderByCell(e);
}

bool ExportEventTableRows(TEventTableViewData& AData, const std::vector<int>& AColTags, TBTableExport& AExporter,
                          const QString& AFileName, const TEventCellExport& ACell,
                          const std::function<bool(int, int)>& AProgress, const std::function<void()>& ABeforeCommit)
{
    const int nRows = AData.GetCount();
    // One row more than the table has, for the captions. Opening stands outside the try block, so
    // a failure here passes on without a Close.
    AExporter.Open(int32_t(AColTags.size()), nRows + 1, AFileName);
    try {
        for (int nTag : AColTags)
            AExporter.SetValue(EventsColumnCaption(nTag));
        AExporter.NextRow();
        for (int r = 0; r < nRows; ++r) {
            const TCtrEventViewItem& rItem = AData.Item(r);
            // ACell must write exactly one value per call, even for a tag it does not know, or the
            // rest of the row moves out of its columns.
            for (int nTag : AColTags)
                ACell(AExporter, r, nTag, rItem);
            AExporter.NextRow();
            // Progress counts finished rows, so the last call gets nRows of nRows. Even then false
            // still cancels, because nothing has been committed yet.
            if (AProgress && !AProgress(r + 1, nRows)) {
                AExporter.Close(true);
                return false;
            }
        }
        // Runs once all rows are written but while the export can still be given up: an error
        // raised here closes the exporter as aborted.
        if (ABeforeCommit)
            ABeforeCommit();
        AExporter.Commit();
    } catch (...) {
        AExporter.Close(true);
        throw;
    }
    // Stands after the try block, so an error in this normal close is not answered with a second,
    // aborting one.
    AExporter.Close(false);
    return true;
}
