#pragma once

// The rows of a settings page's check list whose rows the user drags into another order (the event
// log's stored values, the photo-verification table's columns): each row a value and its tick. Plain
// code; the pages show the rows and hand their drags and ticks here.

#include <vector>

struct TSettingsCheckRow
{
    int m_nValue = 0;
    bool m_fChecked = false;

    bool operator==(const TSettingsCheckRow&) const = default;
};

class TSettingsCheckRows
{
public:
    // AFixedRows: rows at the top that are neither dragged nor passed over by a drop.
    explicit TSettingsCheckRows(int AFixedRows = 0) : m_nFixed(AFixedRows) {}

    std::vector<TSettingsCheckRow> m_aRows;

    int Count() const { return int(m_aRows.size()); }
    // Whether the row may be dragged.
    bool CanDrag(int ARow) const { return ARow >= m_nFixed && ARow < Count(); }
    // Where a row dropped on ARowUnderMouse lands: the last row when there is none under the mouse (-1
    // or past the end), the first movable row when it is a fixed one.
    int DropTarget(int ARowUnderMouse) const;
    // Moves row AFrom to ATarget (a DropTarget) with its tick; false when nothing moved.
    bool Move(int AFrom, int ATarget);

private:
    int m_nFixed;
};
