#pragma once

// One row of a table as a view data fills it: the texts and images of its cells and the state the
// list view paints it with (tree level, lines and button, check boxes, greyed cells). Cells are
// addressed by their column's native index: 0 is the caption, n > 0 sub-item n - 1.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum class TTreeLineKind : uint8_t
{
    tlkNoLine,
    tlkSingle,
    tlkHorz,
    tlkChild,
    tlkFirst,
    tlkMid,
    tlkLast
};

// State-image codes of a cell.
constexpr int c_nStateNone = -1;
constexpr int c_nCheckClear = -4;
constexpr int c_nCheckSet = -3;
constexpr int c_nCheckMixed = -2;
constexpr int c_nRadioClear = -6;
constexpr int c_nRadioSet = -5;

class TListItem
{
public:
    struct TCellState
    {
        int m_nStateImage = c_nStateNone;
        bool m_fEnabled = true;
    };

    int Index = -1;
    QString Caption;
    QStringList SubItems;
    int ImageIndex = -1;
    std::vector<int> SubItemImages; // sub-item n's image at n; missing ones are -1

    // The text and small image of the cell of native column AOrder.
    QString CellText(int AOrder) const;
    int CellImage(int AOrder) const;

    // The row's tree level (0 = top) and its button: -1 none, 0 collapsed, 1 expanded. Resets the
    // lines of levels 0 to ALevel + 1 to none.
    void SetNode(int ALevel, int AExpColIcon);
    void SetTreeLine(int ALevel, TTreeLineKind AKind);
    int NodeLevel() const { return m_nNodeLevel; }
    int ExpColIcon() const { return m_nExpColIcon; }
    const std::vector<TTreeLineKind>& LevelLines() const { return m_aLevelLines; }

    // AState: 0 clear, 1 set, 2 mixed.
    void SetCheckBox(int AOrder, int AState, bool AEnabled = true);
    void SetRadioButton(int AOrder, bool AChecked, bool AEnabled = true);
    void SetStateImage(int AOrder, int AImageIdx);
    void SetCellEnabled(int AOrder, bool AEnabled);
    const TCellState& CellState(int AOrder) const;

    // Empties the row for the next fill; keeps the allocations.
    void Clear();

private:
    TCellState& MutableCell(int AOrder);

    int m_nNodeLevel = 0;
    int m_nExpColIcon = -1;
    std::vector<TTreeLineKind> m_aLevelLines;
    std::vector<TCellState> m_aCells;
};

constexpr int CheckboxStateToImage(int AState)
{
    return AState - 4;
}
constexpr int CheckboxFlagToImage(bool AChecked)
{
    return AChecked ? c_nCheckSet : c_nCheckClear;
}
