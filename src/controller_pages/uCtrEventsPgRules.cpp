// The events page's rules.

#include "controller_pages/uCtrEventsPgRules.h"

#include "controller_pages/uCtrEventTexts.h"
#include "controller_pages/uCtrEventViewData.h"
#include "foundation/uFormat.h"
#include "foundation/uSheetTable.h"
#include "foundation/uTableExport.h"

#include <algorithm>

QString ReadNewCaption(const QString& ACaption, int32_t ACount)
{
    // The caption is cut before its count and its trailing blanks, so that it does not grow by a blank
    // each time the count is unknown.
    QString s = ACaption;
    // With "Read new (5)" and a count of 7, the cut leaves "Read new ", the blank goes, and the
    // result is "Read new (7)". The output can therefore be fed back in as the next caption.
    const qsizetype n = s.indexOf(QLatin1Char('('));
    if (n >= 0)
        s.truncate(n);
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    s += QLatin1Char(' ');
    // Zero is a known count and shows as "(0)".
    if (ACount != -1)
        s += QLatin1Char('(') + QString::number(ACount) + QLatin1Char(')');
    return s;
}

bool EvIndexesKnown(const TEvRingState& AState)
{
    return AState.nWrIdx != -1 && AState.nRdIdx != -1;
}

std::optional<TEvRingRead> PlanReadNew(const TEvRingState& AState)
{
    // The unread count defaults to -1, so this test covers an unknown count as well as an empty
    // one.
    if (!EvIndexesKnown(AState) || AState.nUnread <= 0)
        return std::nullopt;
    return TEvRingRead{AState.nRdIdx, AState.nUnread, true};
}

std::optional<TEvRingRead> PlanReadAll(const TEvRingState& AState)
{
    // A ring of no slots has no position to start from: nothing is read.
    if (AState.nRingSize <= 0)
        return std::nullopt;
    // The remainder wraps an index at the ring's end: with 100 slots, 100 becomes 0 and 37 stays
    // 37. It needs the size check above, since a zero size would divide by zero.
    const int32_t nWrIdx = AState.nWrIdx == -1 ? 0 : AState.nWrIdx % AState.nRingSize;
    return TEvRingRead{nWrIdx, AState.nRingSize, false};
}

TEvRowMark EventRowMark(int ARow, int ARdRow, int AWrRow)
{
    // An unknown index arrives as row -1, so a negative ARow has to leave before the comparisons
    // or it would match one.
    if (ARow < 0)
        return TEvRowMark::ermNone;
    if (ARow == AWrRow)
        return TEvRowMark::ermWrite;
    if (ARow == ARdRow)
        return TEvRowMark::ermRead;
    return TEvRowMark::ermNone;
}

QColor EventRowMarkColor(TEvRowMark AMark)
{
    switch (AMark) {
    case TEvRowMark::ermRead:
        return QColor(192, 255, 192);
    case TEvRowMark::ermWrite:
        return QColor(255, 192, 192);
    default:
        return QColor();
    }
}

namespace {

using TEvPgCol = TEventsColumnId;

QString ExportKeyText(const TCtrEventViewItem& AItem, const TCtrEvent& AEvent)
{
    const QString& s = AItem.m_aText[size_t(TEvPgCol::EventsColKeyNumber)];
    if (!s.isEmpty() || AEvent.m_nKeyIdx == -1)
        return s;
    return Format(QStringLiteral("{%d}"), {AEvent.m_nKeyIdx});
}

void ColourMarkedRow(TSheetTableExport& ASheet, int ARow, int ARows, int ACols, TEvRowMark AMark)
{
    // The captions take sheet row 0, so table row 4 is sheet row 5. The bounds skip a mark of -1
    // and an empty column list.
    if (ARow >= 0 && ARow < ARows && ACols > 0)
        ASheet.SetRangeBackColor(0, ARow + 1, ACols - 1, ARow + 1, EventRowMarkColor(AMark));
}

} // namespace

bool ExportEventRows(TCtrEventViewData& AData, const std::vector<int>& AColTags, TBTableExport& AExporter,
                     const QString& AFileName, int ARdRow, int AWrRow, const std::function<bool(int, int)>& AProgress)
{
    const auto cell = [&AData](TBTableExport& AOut, int ARow, int ATag, const TCtrEventViewItem& AItem) {
        switch (TEvPgCol(ATag)) {
        case TEvPgCol::EventsColIdx:
            AOut.SetValue(int64_t(AData.GetEventIdx(ARow)));
            break;
        case TEvPgCol::EventsColEvent:
            AOut.SetValue(AItem.CellEventText());
            break;
        case TEvPgCol::EventsColKeyNumber:
            AOut.SetValue(ExportKeyText(AItem, AData.GetEventInfo(ARow)));
            break;
        default:
            // Date, direction and holder come from the prepared cells. A tag outside the column
            // ids writes an empty cell, so each row keeps one cell per tag.
            AOut.SetValue(ATag >= 1 && ATag <= kEventsColumnCount ? AItem.m_aText[size_t(ATag)] : QString());
        }
    };
    // Passed as ABeforeCommit, so it runs once the rows are written. It holds references to this
    // call's arguments and must not outlive it.
    const auto colour = [&] {
        // Exporters that are not sheets have no cell colours and are left as they are.
        auto* pSheet = dynamic_cast<TSheetTableExport*>(&AExporter);
        if (pSheet == nullptr)
            return;
        const int nRows = AData.GetCount();
        const int nCols = int(AColTags.size());
        // The write index wins when both fall on one row: it is coloured last.
        ColourMarkedRow(*pSheet, ARdRow, nRows, nCols, TEvRowMark::ermRead);
        ColourMarkedRow(*pSheet, AWrRow, nRows, nCols, TEvRowMark::ermWrite);
    };
    return ExportEventTableRows(AData, AColTags, AExporter, AFileName, cell, AProgress, colour);
}
