/*
 * Holds a row's texts, images and paint state in vectors that grow only as far as the cells and
 * levels actually written. Reads beyond them return defaults, so a view data sets only what
 * differs from a plain cell. Setters of cell state go through one accessor that does the growing.
 */
#include "ui_kit/uListItem.h"

#include <algorithm>

QString TListItem::CellText(int AOrder) const
{
    if (AOrder == 0)
        return Caption;
    return AOrder > 0 && AOrder - 1 < SubItems.size() ? SubItems[AOrder - 1] : QString();
}

int TListItem::CellImage(int AOrder) const
{
    if (AOrder == 0)
        return ImageIndex;
    return AOrder > 0 && size_t(AOrder - 1) < SubItemImages.size() ? SubItemImages[size_t(AOrder - 1)] : -1;
}

void TListItem::SetNode(int ALevel, int AExpColIcon)
{
    m_nNodeLevel = ALevel;
    m_nExpColIcon = AExpColIcon;
    // Grows but never shrinks; the fill then covers the whole vector, so lines of a deeper row
    // filled earlier do not linger.
    if (m_aLevelLines.size() < size_t(ALevel + 2))
        m_aLevelLines.resize(size_t(ALevel + 2));
    std::fill(m_aLevelLines.begin(), m_aLevelLines.end(), TTreeLineKind::tlkNoLine);
}

void TListItem::SetTreeLine(int ALevel, TTreeLineKind AKind)
{
    if (ALevel < 0)
        return;
    if (m_aLevelLines.size() <= size_t(ALevel))
        m_aLevelLines.resize(size_t(ALevel + 1));
    m_aLevelLines[size_t(ALevel)] = AKind;
}

void TListItem::SetCheckBox(int AOrder, int AState, bool AEnabled)
{
    TCellState& c = MutableCell(AOrder);
    c.m_nStateImage = CheckboxStateToImage(AState);
    c.m_fEnabled = AEnabled;
}

void TListItem::SetRadioButton(int AOrder, bool AChecked, bool AEnabled)
{
    TCellState& c = MutableCell(AOrder);
    c.m_nStateImage = AChecked ? c_nRadioSet : c_nRadioClear;
    c.m_fEnabled = AEnabled;
}

void TListItem::SetStateImage(int AOrder, int AImageIdx)
{
    MutableCell(AOrder).m_nStateImage = AImageIdx;
}

void TListItem::SetCellEnabled(int AOrder, bool AEnabled)
{
    MutableCell(AOrder).m_fEnabled = AEnabled;
}

const TListItem::TCellState& TListItem::CellState(int AOrder) const
{
    // Shared by cells that were never given a state: no state image, enabled.
    static const TCellState c_oDefault;
    return AOrder >= 0 && size_t(AOrder) < m_aCells.size() ? m_aCells[size_t(AOrder)] : c_oDefault;
}

// Grows the states up to AOrder. The reference is good only until the next growth.
TListItem::TCellState& TListItem::MutableCell(int AOrder)
{
    Q_ASSERT(AOrder >= 0);
    if (m_aCells.size() <= size_t(AOrder))
        m_aCells.resize(size_t(AOrder + 1));
    return m_aCells[size_t(AOrder)];
}

void TListItem::Clear()
{
    Index = -1;
    Caption.clear();
    SubItems.clear();
    ImageIndex = -1;
    SubItemImages.clear();
    m_nNodeLevel = 0;
    m_nExpColIcon = -1;
    m_aLevelLines.clear();
    // Resets the states in place instead of dropping them, so the next fill need not grow the
    // vector again.
    std::fill(m_aCells.begin(), m_aCells.end(), TCellState{});
}
