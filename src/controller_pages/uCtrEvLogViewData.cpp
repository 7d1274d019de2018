// The event-log page's table.

#include "controller_pages/uCtrEvLogViewData.h"

#include "controller_pages/uCtrEventTexts.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTimeFormat.h"

#include <algorithm>

namespace {

using TLogCol = TEventsColumnId;
using TLogEvType = TCtrEventType;

// A missing Flags value (-1) has every bit set, so bit 0 reads as set.
bool FlagOn(const TEvLogRec& ARec)
{
    return (ARec.m_nEvFlags & 1) != 0;
}

TLogEvType LoggedType(const TEvLogRec& ARec)
{
    // Only the low byte is looked up, so a type id of 0x105 is treated as code 0x05 and a value of
    // -1 as 0xFF.
    return CtrEventCodeToType(uint8_t(ARec.m_nTypeId & 0xFF));
}

// The first two raw bytes, the second as the high digits: "0x5A" for one byte, "0x015A" for two.
QString LoggedUnknownText(const TEvLogRec& ARec)
{
    // The width depends on the value, so a second byte of zero is not shown: raw 0x005A prints as
    // "0x5A".
    const uint32_t n = uint32_t(ARec.m_nRaw & 0xFFFF);
    return CtrEventTypeText(TLogEvType::ceUnknown) + QStringLiteral(" 0x") +
           QString::number(n, 16).toUpper().rightJustified(n > 0xFF ? 4 : 2, QLatin1Char('0'));
}

bool FilterPasses(const TEvLogRec& ARec)
{
    // The mask bit is chosen by the record's own type id, not by the type LoggedType maps it to.
    // With no settings or the filter off, every record passes.
    return g_pAppSettings == nullptr || !g_pAppSettings->m_fCtrEventFilter ||
           TestQWordBit(g_pAppSettings->m_nCtrEventMask, ARec.m_nTypeId);
}

} // namespace

QString TCtrEvLogViewData::GetEventText(const TEvLogRec& ARec)
{
    switch (LoggedType(ARec)) {
    case TLogEvType::ceUnknown:
        return LoggedUnknownText(ARec);
    case TLogEvType::ceElectroState:
        return ElectroStateText(ARec.m_nSubTypeId, FlagOn(ARec));
    case TLogEvType::ceFireState:
        return FireModeText(FlagOn(ARec));
    case TLogEvType::ceSecurityState:
        // Sub-types 0 to 7 name an alarm and need no flags; with any other sub-type the text tells
        // the security mode from bit 0 of the flags.
        return ARec.m_nSubTypeId >= 0 && ARec.m_nSubTypeId <= 7 ? AlarmText(ARec.m_nSubTypeId)
                                                                : SecurityModeText(FlagOn(ARec));
    default:
        return CtrEventTypeText(LoggedType(ARec));
    }
}

int32_t TCtrEvLogViewData::GetEventIdx(int ARow) const
{
    return ARow >= 0 && ARow < int(m_aItems.size()) ? m_aItems[size_t(ARow)] : -1;
}

bool TCtrEvLogViewData::GetEvent(int ARow, TEvLogRec& VRec) const
{
    // SetFile only swaps the pointer and leaves the rows alone, so they may outlast the file they
    // were built from. The file is therefore checked again on each read, and UpdateAllView must
    // follow a change of file.
    const int32_t nIdx = GetEventIdx(ARow);
    return nIdx >= 0 && m_pFile != nullptr && m_pFile->Opened() && m_pFile->GetEvent(nIdx, VRec);
}

bool TCtrEvLogViewData::EventMatchesSearch(const TEvLogRec& ARec, const TQuickSearch& ASearch,
                                           TEventsColumnId ACol) const
{
    // Any visible column may match: the method calls itself with one definite column at a time and
    // stops at the first hit.
    if (ACol == TLogCol::EventsColUndef) {
        for (int c = 1; c <= kEventsColumnCount; ++c)
            if (Visible(c) && EventMatchesSearch(ARec, ASearch, TLogCol(c)))
                return true;
        return false;
    }
    switch (ACol) {
    case TLogCol::EventsColIdx:
        return ASearch.CheckStr(QString::number(ARec.m_nEvPos));
    case TLogCol::EventsColDate:
        // A record without a date has an empty date cell, so it never matches here.
        return ARec.m_dtDate != 0 && ASearch.CheckStr(m_oDateTexts.Text(ARec.m_dtDate));
    case TLogCol::EventsColDirect:
        return ASearch.CheckStr(DirectionText(ARec.m_nDirect));
    case TLogCol::EventsColEvent:
        return ASearch.CheckStr(GetEventText(ARec));
    case TLogCol::EventsColKeyNumber:
        return ASearch.CheckStr(ARec.m_sKeyNum);
    case TLogCol::EventsColEmployee:
        return ASearch.CheckStr(ARec.m_sUserName);
    default:
        return false;
    }
}

void TCtrEvLogViewData::UpdateAllView()
{
    m_aItems.clear();
    m_oDateTexts = TDateTimeStrMaker();
    try {
        if (m_pFile != nullptr && m_pFile->Opened()) {
            const int32_t nCount = m_pFile->EventCount();
            const TQuickSearch search(SearchText());
            const bool fFilter = (g_pAppSettings != nullptr && g_pAppSettings->m_fCtrEventFilter) || !search.IsEmpty();
            // A negative count must not reach the cast, where it would become a huge size; the
            // loops below simply do not run for it.
            m_aItems.reserve(size_t(std::max(nCount, 0)));
            if (!fFilter) {
                for (int32_t i = 0; i < nCount; ++i)
                    m_aItems.push_back(i);
            } else {
                TEvLogRec rec;
                // The type filter runs before the search, which has to build texts. A line that
                // cannot be read gets no row here, while the unfiltered branch makes a row for
                // each index without trying to read it.
                for (int32_t i = 0; i < nCount; ++i)
                    if (m_pFile->GetEvent(i, rec) && FilterPasses(rec) &&
                        (search.IsEmpty() || EventMatchesSearch(rec, search, SearchColId())))
                        m_aItems.push_back(i);
            }
        }
    } catch (...) {
        // Reading may throw halfway. The cache and the view are still brought in line with the
        // rows collected so far, as the old rows are already gone, and the caller then gets the
        // exception.
        RefillCache();
        TTableViewData::UpdateAllView();
        throw;
    }
    // Room was reserved for the whole file, but a filter or search may have kept only a few rows.
    m_aItems.shrink_to_fit();
    RefillCache();
    TTableViewData::UpdateAllView();
}

void TCtrEvLogViewData::FillRowItem(int ARow, TCtrEventViewItem& VItem)
{
    // Done before the read, so a row whose line cannot be read shows as empty instead of keeping
    // what the item held before.
    VItem.Reset();
    TEvLogRec rec;
    if (!GetEvent(ARow, rec))
        return;
    if (Visible(int(TLogCol::EventsColIdx)))
        VItem.m_aText[size_t(TLogCol::EventsColIdx)] = QString::number(rec.m_nEvPos);
    if (Visible(int(TLogCol::EventsColDate)))
        VItem.m_aText[size_t(TLogCol::EventsColDate)] = rec.m_dtDate != 0 ? m_oDateTexts.Text(rec.m_dtDate) : QString();
    if (Visible(int(TLogCol::EventsColDirect))) {
        VItem.m_nDirect = rec.m_nDirect;
        VItem.m_aText[size_t(TLogCol::EventsColDirect)] = DirectionText(rec.m_nDirect);
    }
    if (Visible(int(TLogCol::EventsColEvent))) {
        const TLogEvType nType = LoggedType(rec);
        // The type's own index stands unless a branch below supplies a text of its own; those
        // branches store ceUnknown together with m_sEvText. Types without a branch, such as
        // ceElectroState, keep their index.
        VItem.m_nEvStrIdx = nType;
        if (nType == TLogEvType::ceUndef) {
            VItem.m_nEvStrIdx = TLogEvType::ceUnknown;
            VItem.m_sEvText = CtrEventTypeText(TLogEvType::ceUnknown);
        } else if (nType == TLogEvType::ceUnknown) {
            VItem.m_sEvText = LoggedUnknownText(rec);
        } else if (nType == TLogEvType::ceFireState && rec.m_nEvFlags != -1) {
            VItem.m_nEvStrIdx = TLogEvType::ceUnknown;
            VItem.m_sEvText = FireModeText(FlagOn(rec));
        } else if (nType == TLogEvType::ceSecurityState) {
            // The alarm is tested first because it needs no flags: sub-type 3 gives AlarmText(3)
            // even with flags of -1, while sub-type 9 with flags 1 gives the text for security
            // mode on. With sub-type 9 and flags of -1 the type's index is kept.
            if (rec.m_nSubTypeId >= 0 && rec.m_nSubTypeId <= 7) {
                VItem.m_nEvStrIdx = TLogEvType::ceUnknown;
                VItem.m_sEvText = AlarmText(rec.m_nSubTypeId);
            } else if (rec.m_nEvFlags != -1) {
                VItem.m_nEvStrIdx = TLogEvType::ceUnknown;
                VItem.m_sEvText = SecurityModeText(FlagOn(rec));
            }
        }
        VItem.m_aText[size_t(TLogCol::EventsColEvent)] = VItem.CellEventText();
    }
    if (Visible(int(TLogCol::EventsColKeyNumber)))
        VItem.m_aText[size_t(TLogCol::EventsColKeyNumber)] = rec.m_sKeyNum;
    if (Visible(int(TLogCol::EventsColEmployee)))
        VItem.m_aText[size_t(TLogCol::EventsColEmployee)] = rec.m_sUserName;
    // Must follow the event block, which may change m_nEvStrIdx.
    const uint8_t nImage = CtrEventTypeToImage(VItem.m_nEvStrIdx, rec.m_nDirect, rec.m_nEvFlags);
    // 255 becomes -1 here, before the value is narrowed to int8_t for the first column's image.
    VItem.m_nImage = nImage == 255 ? -1 : int32_t(nImage);
    VItem.m_aImg[size_t(TLogCol::EventsColIdx)] = int8_t(VItem.m_nImage);
}
