/*
 * Carries column settings to a list view and back. Each shown column takes its entry's index plus
 * one as a tag, and saving finds the entry again by that tag, so the entries must not be reordered
 * in between.
 */
#include "foundation/uListColumns.h"

#include <algorithm>

void ApplyListColumns(TListColumns& VColumns, const TMyTableSettings& ASettings)
{
    VColumns.clear();
    const auto& entries = ASettings.m_aColumns;
    // Entry indexes ordered by display position; a stable sort keeps settings order on ties, so
    // settings that break the index invariant still show every column once.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return entries[a].m_nIndex < entries[b].m_nIndex; });
    for (size_t i : order) {
        const TLvColState& e = entries[i];
        if (!e.GetVisible() || !e.GetAvailable())
            continue;
        TListColumn c;
        c.m_sCaption = ResCaptionPart(LoadResString(e.m_pCaption));
        c.m_nTag = static_cast<int>(i) + 1;
        c.m_nAlign = e.m_nAlign;
        c.m_nMinWidth = e.m_nMinWidth;
        c.m_nMaxWidth = e.m_nMaxWidth;
        c.m_nWidth = std::max<int>(e.m_nWidth, e.m_nMinWidth);
        c.m_fAutoSize = e.GetAutoSize();
        VColumns.push_back(std::move(c));
    }
}

bool SaveListColumns(const TListColumns& AColumns, TMyTableSettings& VSettings, bool* VChanged)
{
    auto& entries = VSettings.m_aColumns;
    bool changed = false;
    std::vector<size_t> shown;
    std::vector<int32_t> indexes;
    for (size_t pos = 0; pos < AColumns.size(); ++pos) {
        const TListColumn& c = AColumns[pos];
        // A tag of 0, the default of a column not made from the settings, or one past the entries
        // is skipped, which also keeps the index below in range.
        if (c.m_nTag < 1 || static_cast<size_t>(c.m_nTag) > entries.size())
            continue;
        TLvColState& e = entries[c.m_nTag - 1];
        shown.push_back(c.m_nTag - 1);
        indexes.push_back(e.m_nIndex);
        const TAlignment align = pos == 0 ? e.m_nAlign : c.m_nAlign;
        if (align != e.m_nAlign || c.m_nWidth != e.m_nWidth || c.m_fAutoSize != e.GetAutoSize()) {
            e.m_nAlign = align;
            e.m_nWidth = c.m_nWidth;
            e.SetAutoSize(c.m_fAutoSize);
            changed = true;
        }
    }
    // The shown entries share out the positions they already held. If the display order gives 4,
    // 0, 2, sorting makes 0, 2, 4, and the first shown column gets 0, the next 2, the last 4.
    // Hidden entries' positions are not in the list, so they stay.
    std::sort(indexes.begin(), indexes.end());
    for (size_t k = 0; k < shown.size(); ++k) {
        TLvColState& e = entries[shown[k]];
        if (e.m_nIndex != indexes[k]) {
            e.m_nIndex = indexes[k];
            changed = true;
        }
    }
    if (VChanged)
        *VChanged = changed;
    return changed;
}

QString ColumnDisplayName(const char* AResText)
{
    if (AResText == nullptr)
        return {};
    QString sCaption, sHint;
    SplitResString(LoadResString(AResText), sCaption, sHint);
    return sHint.isEmpty() ? sCaption : sCaption + QStringLiteral(" (") + sHint + QLatin1Char(')');
}
