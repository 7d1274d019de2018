/*
 * Backs a tree table of one facility's controllers, where a controller row can open into nine
 * time-zone rows with check boxes for in and out. UpdateCtrs matches the list to the database
 * document, UpdateAllView flattens it into row records, and FillRowItem turns a record into texts
 * and box states that GetData hands to the table. Clicks, folding and selection change the
 * TArCtrData objects, not the rows, so this state survives a rebuild. Row records hold plain
 * pointers to objects owned by m_oList and must be rebuilt whenever controllers are removed.
 */
#include "facility_pages/uArCtrViewData.h"

#include "app/uApp.h"
#include "foundation/uFormat.h"
#include "foundation/uStrUtils.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using TLine = TTreeLineKind;

// The rows under a controller, by time-zone index: "Ever", the zones 1 to 7, "Never".
constexpr std::array<int8_t, 9> kTzRowOrder = {8, 0, 1, 2, 3, 4, 5, 6, 7};

uint16_t ArBit(int ABit)
{
    return uint16_t(1u << ABit);
}

// The bits a newly ticked bit clears.
uint16_t ArExcludedBy(int ABit)
{
    // Bits 0 to 7 cover the seven zones and "Never"; 0x7F below covers the zones alone. "Ever",
    // "Never" and the zones thus exclude one another, while zones can be combined.
    if (ABit == kArEverBit)
        return 0xFF;
    if (ABit == kArNeverBit)
        return uint16_t(0x7F | ArBit(kArEverBit));
    return uint16_t(ArBit(kArNeverBit) | ArBit(kArEverBit));
}

QString ArEverNeverText(bool AEver)
{
    if (g_pApp != nullptr && !g_pApp->m_aTzEverStrs[AEver ? 1 : 0].isEmpty())
        return g_pApp->m_aTzEverStrs[AEver ? 1 : 0];
    return LoadResString(AEver ? "Ever" : "Never");
}

QString ArDayLetters()
{
    QString s = LoadResString("MTWTFSS");
    // A translation of another length is refused because ZoneText writes to positions 0 to 6.
    return s.size() == 7 ? s : QStringLiteral("MTWTFSS");
}

} // namespace

// ---- one controller ----

int TArCtrData::BoxState(int AIO, int ABit) const
{
    const TArCtrIOState& s = m_aIO[size_t(AIO)];
    if ((s.m_nDefined & ArBit(ABit)) == 0)
        return c_nCheckMixed;
    return (s.m_nPerms & ArBit(ABit)) != 0 ? c_nCheckSet : c_nCheckClear;
}

// A bit in m_nUniform alternates between set and clear once it is defined; one outside it passes
// from mixed to set, to clear and back to mixed.
void TArCtrData::ClickBox(int AIO, int ABit)
{
    TArCtrIOState& s = m_aIO[size_t(AIO)];
    const uint16_t b = ArBit(ABit);
    if ((s.m_nDefined & b) == 0) {
        s.m_nPerms |= b;
        s.m_nDefined |= b;
    } else if ((s.m_nPerms & b) != 0) {
        s.m_nPerms &= uint16_t(~b);
    } else if ((s.m_nUniform & b) != 0) {
        // With zones 1 and 3 set (0x05), ticking "Ever" gives 0x105 and, less 0xFF, 0x100.
        s.m_nPerms = uint16_t((s.m_nPerms | b) & ~ArExcludedBy(ABit));
    } else {
        s.m_nDefined &= uint16_t(~b);
    }
}

// ---- the controller list ----

void TArCtrViewData::UpdateCtrs()
{
    // Marks the present entries as deleted, then unmarks those still found in the document, so
    // known controllers keep their ticks, folding and selection. Without a document all entries
    // go.
    for (const auto& p : m_oList)
        p->m_nFlags.Include(TArCtrDFlag::acdfDeleted);
    if (g_pDbDoc != nullptr)
        for (auto it = g_pDbDoc->m_oCtrMap.cbegin(); it != g_pDbDoc->m_oCtrMap.cend(); ++it) {
            TCtrInfo* pCtrI = it.value();
            if (pCtrI == nullptr || pCtrI->GetFacility() != &m_rFacility)
                continue;
            if (TArCtrData* pData = m_oMap.value(it.key())) {
                pData->m_pCtrI = pCtrI;
                pData->m_nFlags.Exclude(TArCtrDFlag::acdfDeleted);
                continue;
            }
            auto pData = std::make_unique<TArCtrData>();
            pData->m_nCtrId = it.key();
            pData->m_pCtrI = pCtrI;
            // The map keeps a plain pointer while the list owns the object, so the insert has to
            // come before the move empties pData.
            m_oMap.insert(it.key(), pData.get());
            m_oList.push_back(std::move(pData));
        }
    // Runs backwards so that an erase does not shift entries still to be visited. The map entry
    // goes first, since its key is read from the object about to be destroyed.
    for (size_t i = m_oList.size(); i-- > 0;)
        if (m_oList[i]->m_nFlags.Contains(TArCtrDFlag::acdfDeleted)) {
            m_oMap.remove(m_oList[i]->m_nCtrId);
            m_oList.erase(m_oList.begin() + std::ptrdiff_t(i));
        }
    // Sorting follows the removal because it calls through m_pCtrI, which may be out of date in a
    // removed entry. Equal names are ordered by id.
    std::stable_sort(m_oList.begin(), m_oList.end(), [](const auto& a, const auto& b) {
        const int n = AnsiCompareText(a->m_pCtrI->GetDisplayName(), b->m_pCtrI->GetDisplayName());
        return n != 0 ? n < 0 : a->m_nCtrId < b->m_nCtrId;
    });
    UpdateAllView();
}

void TArCtrViewData::UpdateAllView()
{
    m_aRecs.clear();
    const size_t nCtrs = m_oList.size();
    for (size_t c = 0; c < nCtrs; ++c) {
        TArCtrData* pData = m_oList[c].get();
        const bool fFirst = c == 0;
        const bool fLast = c + 1 == nCtrs;
        const bool fExpanded = !pData->m_nFlags.Contains(TArCtrDFlag::acdfCollapsed);
        TVdRec ctr;
        ctr.m_fCtrType = true;
        ctr.m_pData = pData;
        ctr.m_aLines[0] = fFirst ? (fLast ? TLine::tlkSingle : TLine::tlkFirst) : (fLast ? TLine::tlkLast : TLine::tlkMid);
        ctr.m_aLines[1] = fExpanded ? TLine::tlkChild : TLine::tlkNoLine;
        m_aRecs.push_back(ctr);
        if (!fExpanded)
            continue;
        // Nine rows for an open controller: with one collapsed and one open the table has 1 + 1 +
        // 9 = 11 records.
        for (size_t t = 0; t < kTzRowOrder.size(); ++t) {
            TVdRec tz;
            tz.m_nTzIdx = kTzRowOrder[t];
            tz.m_pData = pData;
            // No controller follows the last one, so the outer line is not continued beside its
            // zones.
            tz.m_aLines[0] = fLast ? TLine::tlkNoLine : TLine::tlkHorz;
            tz.m_aLines[1] = t + 1 == kTzRowOrder.size() ? TLine::tlkLast : TLine::tlkMid;
            m_aRecs.push_back(tz);
        }
    }
    RefillCache();
    TTableViewData::UpdateAllView();
}

// ---- cells ----

QString TArCtrViewData::ZoneText(const TDbTimeZone& AZone)
{
    if (!AZone.m_fEnabled)
        return QStringLiteral("------- --:-----:--");
    QString sDays = ArDayLetters();
    for (int i = 0; i < 7; ++i)
        if ((AZone.m_nDows & (1u << i)) == 0)
            sDays[i] = QLatin1Char('-');
    // Days are bits 0 to 6 from the first letter on: 0x1F with 8:00 to 17:30 gives "MTWTF--
    // 08:00-17:30".
    return sDays + Format(QStringLiteral(" %.2d:%.2d-%.2d:%.2d"),
                          {int(AZone.m_nBeginHour), int(AZone.m_nBeginMinute), int(AZone.m_nEndHour),
                           int(AZone.m_nEndMinute)});
}

QString TArCtrViewData::ParamsText(const TVdRec& ARec, int AIO) const
{
    // Must come first: "Ever" and "Never" have no zone of their own, and their indexes 8 and 7
    // must not reach m_aTimeZones.
    if (ARec.m_nTzIdx == kArEverBit || ARec.m_nTzIdx == kArNeverBit)
        return ArEverNeverText(ARec.m_nTzIdx == kArEverBit);
    const TCtrInfo* pCtrI = ARec.m_pData->m_pCtrI;
    if (AIO == 1 && pCtrI->ScheduleIOCount() != 2)
        return {};
    const TCtrIO* pIO = pCtrI->m_aIOs[size_t(AIO)].get();
    return pIO != nullptr ? ZoneText(pIO->m_aTimeZones[size_t(ARec.m_nTzIdx)]) : QString();
}

TMyColumnOptions TArCtrViewData::ColumnOptions(int AColId, int) const
{
    return AColId == kColIn || AColId == kColOut ? CheckBoxColumnOptions() : TMyColumnOptions{};
}

void TArCtrViewData::FillRowItem(int ARow, TArCtrViewItem& VItem)
{
    VItem.ClearImages();
    VItem.m_aText.fill(QString());
    VItem.m_nExpColImg = -1;
    VItem.m_nRow = -1;
    if (!HasRow(ARow))
        return;
    VItem.m_nRow = ARow;
    const TVdRec& r = m_aRecs[size_t(ARow)];
    if (r.m_fCtrType) {
        VItem.m_aText[kColTitle] = r.m_pData->m_pCtrI->GetDisplayName();
        VItem.m_nExpColImg = r.m_pData->m_nFlags.Contains(TArCtrDFlag::acdfCollapsed) ? 0 : 1;
        return;
    }
    // Zones are numbered from 1; the "Ever" and "Never" rows get no title and show their words in
    // the parameter columns.
    if (r.m_nTzIdx < kArNeverBit)
        VItem.m_aText[kColTitle] = QString::number(r.m_nTzIdx + 1);
    VItem.m_aState[kColIn] = int8_t(r.m_pData->BoxState(0, r.m_nTzIdx));
    VItem.m_aState[kColOut] = int8_t(r.m_pData->BoxState(1, r.m_nTzIdx));
    VItem.m_aText[kColInParams] = ParamsText(r, 0);
    VItem.m_aText[kColOutParams] = ParamsText(r, 1);
}

void TArCtrViewData::GetData(TListItem& AItem)
{
    if (!HasRow(AItem.Index))
        return;
    const TArCtrViewItem& rItem = RetrieveItem(AItem.Index);
    const TVdRec& r = m_aRecs[size_t(AItem.Index)];
    AItem.SetNode(r.m_fCtrType ? 0 : 1, rItem.m_nExpColImg);
    AItem.SetTreeLine(0, r.m_aLines[0]);
    AItem.SetTreeLine(1, r.m_aLines[1]);
    PutCells(AItem, rItem, [](int, int) {});
}

// ---- clicks ----

bool TArCtrViewData::ClickCell(int ARow, int AColId)
{
    if (!HasRow(ARow) || (AColId != kColIn && AColId != kColOut))
        return false;
    const TVdRec& r = m_aRecs[size_t(ARow)];
    if (r.m_fCtrType)
        return false;
    r.m_pData->ClickBox(AColId == kColIn ? 0 : 1, r.m_nTzIdx);
    ShortUpdate();
    return true;
}

bool TArCtrViewData::ToggleCollapsed(int ARow)
{
    if (!HasRow(ARow) || !m_aRecs[size_t(ARow)].m_fCtrType)
        return false;
    TArCtrData* pData = m_aRecs[size_t(ARow)].m_pData;
    if (pData->m_nFlags.Contains(TArCtrDFlag::acdfCollapsed))
        pData->m_nFlags.Exclude(TArCtrDFlag::acdfCollapsed);
    else
        pData->m_nFlags.Include(TArCtrDFlag::acdfCollapsed);
    UpdateAllView();
    return true;
}

void TArCtrViewData::SetAllCollapsed(bool ACollapsed)
{
    for (const auto& p : m_oList) {
        if (ACollapsed)
            p->m_nFlags.Include(TArCtrDFlag::acdfCollapsed);
        else
            p->m_nFlags.Exclude(TArCtrDFlag::acdfCollapsed);
    }
    UpdateAllView();
}

void TArCtrViewData::ClearPermissions()
{
    for (const auto& p : m_oList)
        for (TArCtrIOState& s : p->m_aIO) {
            // Clear and defined, so that the boxes show as empty rather than mixed. m_nUniform is
            // left alone, so a bit outside it can still be clicked back to mixed.
            s.m_nPerms = 0;
            s.m_nDefined = kArAllBits;
        }
    ShortUpdate();
}

QString TArCtrViewData::StatusText() const
{
    int nCtrs = 0, nEver = 0, nSchedule = 0, nNever = 0;
    for (const auto& p : m_oList) {
        const uint16_t aWords[2] = {p->Word(0), p->Word(1)};
        if (aWords[0] != 0 || aWords[1] != 0)
            ++nCtrs;
        // Each direction counts once, under "Ever" before zones before "Never". Words 0x100 and
        // 0x05 add one controller, one "Ever" and one schedule, so the last three counts together
        // can reach twice the controllers.
        for (uint16_t w : aWords) {
            if ((w & ArBit(kArEverBit)) != 0)
                ++nEver;
            else if ((w & 0x7F) != 0)
                ++nSchedule;
            else if ((w & ArBit(kArNeverBit)) != 0)
                ++nNever;
        }
    }
    return Format(QCoreApplication::translate("TfmFacAccessRightDlg",
                                              "Controllers: %d/%d; Ever: %d; On schedule: %d; Never: %d"),
                  {nCtrs, int(m_oList.size()), nEver, nSchedule, nNever});
}

// ---- selection ----

bool TArCtrViewData::GetRowSelected(int ARow)
{
    if (!HasRow(ARow))
        return false;
    const TVdRec& r = m_aRecs[size_t(ARow)];
    // A controller's selection is a flag and a zone's a bit in m_nSelTZs, both kept in the
    // controller's data.
    return r.m_fCtrType ? r.m_pData->m_nFlags.Contains(TArCtrDFlag::acdfSelected)
                        : (r.m_pData->m_nSelTZs & ArBit(r.m_nTzIdx)) != 0;
}

void TArCtrViewData::SetRowSelected(int ARow, bool ASelected)
{
    if (!HasRow(ARow))
        return;
    const TVdRec& r = m_aRecs[size_t(ARow)];
    if (r.m_fCtrType) {
        if (ASelected)
            r.m_pData->m_nFlags.Include(TArCtrDFlag::acdfSelected);
        else
            r.m_pData->m_nFlags.Exclude(TArCtrDFlag::acdfSelected);
    } else if (ASelected) {
        r.m_pData->m_nSelTZs |= ArBit(r.m_nTzIdx);
    } else {
        r.m_pData->m_nSelTZs &= uint16_t(~ArBit(r.m_nTzIdx));
    }
}

// Goes through the controllers rather than the rows, so zones hidden under a collapsed controller
// lose their selection too.
void TArCtrViewData::ClearAllSelected()
{
    for (const auto& p : m_oList) {
        p->m_nFlags.Exclude(TArCtrDFlag::acdfSelected);
        p->m_nSelTZs = 0;
    }
}
