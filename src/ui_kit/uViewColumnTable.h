#pragma once

// A table's columns as data: for each column id the text of its cell, its check box, what else the
// cell shows (images, row marks) and how the quick search tests it. A row type of a cached table
// (a converter, a port, a controller, a group) has one such table; the item keeps its cells by
// column id (m_aText and m_aState arrays indexed by id).

#include "ui_kit/uListItem.h"
#include "ui_kit/uTableCtrlTypes.h"
#include "ui_kit/uTableViewData.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

// The cells of one row of a table with columns 1 .. ACount, by column id (index 0 unused), and the
// row's icon in the first column.
template <int ACount> struct TViewCells
{
    static constexpr int kColumnCount = ACount;
    std::array<QString, size_t(ACount) + 1> m_aText;
    std::array<int8_t, size_t(ACount) + 1> m_aImg{};   // small images, -1 none
    std::array<int8_t, size_t(ACount) + 1> m_aState{}; // state images (check boxes), -1 none
    int8_t m_nIconImg = -1;

    // No images, check boxes nor icon; the texts stay.
    void ClearImages()
    {
        m_aImg.fill(-1);
        m_aState.fill(int8_t(c_nStateNone));
        m_nIconImg = -1;
    }
};

template <class TObj, class TItem> struct TViewColumn
{
    QString (*m_fnText)(const TObj&) = nullptr;
    bool (*m_fnFlag)(const TObj&) = nullptr;                     // a check box
    void (*m_fnCell)(const TObj&, TItem&, int AColId) = nullptr; // after the text: images, marks
    // The quick search; none: the check box's flag, else the cell's text.
    bool (*m_fnMatch)(const TObj&, const TQuickSearch&) = nullptr;

    bool Empty() const { return !m_fnText && !m_fnFlag && !m_fnCell && !m_fnMatch; }
};

// The columns 1 .. ACount (ids of type TColumnId) of one row type. A column without an entry shows the default text
// (none when the table has no default) and the search looks in that text.
template <class TObj, class TItem, int ACount, class TColumnId = int> class TViewColumnTable
{
public:
    using TColumn = TViewColumn<TObj, TItem>;
    using TDefaultText = QString (*)(const TObj&, int AColId);

    using TEntries = std::vector<std::pair<TColumnId, TColumn>>;

    TViewColumnTable(std::initializer_list<std::pair<TColumnId, TColumn>> AColumns, TDefaultText ADefault = nullptr)
        : m_fnDefaultText(ADefault)
    {
        With(AColumns);
    }
    // The table with the columns AColumns as well (a group of columns that several row types share).
    template <class TList> TViewColumnTable& With(const TList& AColumns)
    {
        for (const auto& [nId, rColumn] : AColumns) {
            if (int(nId) < 1 || int(nId) > ACount)
                throw std::out_of_range("view column id out of range");
            m_aColumns[size_t(nId)] = rColumn;
        }
        return *this;
    }

    // Fills the cells of the columns AVisible(id) accepts: the text, the check box, then the rest.
    template <class FVisible> void Fill(const TObj& AObj, TItem& VItem, FVisible&& AVisible) const
    {
        for (int c = 1; c <= ACount; ++c) {
            if (!AVisible(c))
                continue;
            const TColumn& rColumn = m_aColumns[size_t(c)];
            VItem.m_aText[size_t(c)] = Text(AObj, c);
            if (rColumn.m_fnFlag)
                VItem.m_aState[size_t(c)] = int8_t(CheckboxFlagToImage(rColumn.m_fnFlag(AObj)));
            if (rColumn.m_fnCell)
                rColumn.m_fnCell(AObj, VItem, c);
        }
    }

    // Whether the cell of column AColId passes the search (a column the row type lacks: no).
    bool Matches(const TObj& AObj, const TQuickSearch& ASearch, int AColId) const
    {
        if (AColId < 1 || AColId > ACount)
            return false;
        const TColumn& rColumn = m_aColumns[size_t(AColId)];
        if (rColumn.m_fnMatch)
            return rColumn.m_fnMatch(AObj, ASearch);
        if (rColumn.m_fnFlag)
            return ASearch.CheckFlag(rColumn.m_fnFlag(AObj));
        if (rColumn.m_fnText || (rColumn.Empty() && m_fnDefaultText))
            return ASearch.CheckStr(Text(AObj, AColId));
        return false;
    }

    // Matches in column AColId, or in any column AVisible(id) accepts when AColId is 0.
    template <class FVisible>
    bool MatchesIn(const TObj& AObj, const TQuickSearch& ASearch, int AColId, FVisible&& AVisible) const
    {
        if (AColId != 0)
            return Matches(AObj, ASearch, AColId);
        for (int c = 1; c <= ACount; ++c)
            if (AVisible(c) && Matches(AObj, ASearch, c))
                return true;
        return false;
    }

private:
    QString Text(const TObj& AObj, int AColId) const
    {
        const TColumn& rColumn = m_aColumns[size_t(AColId)];
        if (rColumn.m_fnText)
            return rColumn.m_fnText(AObj);
        if (rColumn.Empty() && m_fnDefaultText)
            return m_fnDefaultText(AObj, AColId);
        return {};
    }

    std::array<TColumn, size_t(ACount) + 1> m_aColumns{};
    TDefaultText m_fnDefaultText = nullptr;
};

// The cell options of a table's columns: the listed columns' own, the default for the others.
template <class TColumnId> class TViewColumnOptions
{
public:
    TViewColumnOptions(std::initializer_list<std::pair<TColumnId, TMyColumnOptions>> AListed, TMyColumnOptions ADefault)
        : m_aListed(AListed), m_nDefault(ADefault)
    {
    }
    TMyColumnOptions Of(int AColId) const
    {
        for (const auto& [nId, nOptions] : m_aListed)
            if (int(nId) == AColId)
                return nOptions;
        return m_nDefault;
    }

private:
    std::vector<std::pair<TColumnId, TMyColumnOptions>> m_aListed;
    TMyColumnOptions m_nDefault;
};
