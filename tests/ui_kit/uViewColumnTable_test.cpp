// The kit's column table: which cells a row type fills, and where the quick search looks.
#include "ui_kit/uViewColumnTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct TDoorRow
{
    QString m_sName;
    int m_nCode = 0;
    bool m_fLocked = false;
};

// Column ids start at 1, so the arrays below need kColumns + 1 elements for id 5 to be a valid
// index. Id 5 is in range but has no entry in DoorColumns, which lets the tests tell a missing
// entry from an id that is out of range.
constexpr int kColumns = 5; // 1 name, 2 code, 3 locked, 4 marker, 5 not in the table

struct TDoorItem
{
    std::array<QString, kColumns + 1> m_aText;
    std::array<int8_t, kColumns + 1> m_aState{};
    std::array<int8_t, kColumns + 1> m_aImg{};
};

using TDoorColumns = TViewColumnTable<TDoorRow, TDoorItem, kColumns>;

const TDoorColumns& DoorColumns()
{
    // Built on the first call and then shared by the tests, which can only read it through the
    // const reference. Each entry sets just the callbacks its column needs; the one for column 4
    // writes into the item itself instead of returning a text or a flag.
    static const TDoorColumns s_oColumns{
        {1, {.m_fnText = [](const TDoorRow& r) { return r.m_sName; }}},
        // The code shows in hexadecimal; the search looks at the decimal number.
        {2,
         {.m_fnText = [](const TDoorRow& r) { return QString::number(r.m_nCode, 16); },
          .m_fnMatch = [](const TDoorRow& r, const TQuickSearch& s) { return s.CheckStr(QString::number(r.m_nCode)); }}},
        {3, {.m_fnFlag = [](const TDoorRow& r) { return r.m_fLocked; }}},
        {4, {.m_fnCell = [](const TDoorRow&, TDoorItem& v, int c) { v.m_aImg[size_t(c)] = 7; }}},
    };
    return s_oColumns;
}

// Fills every slot with a recognisable leftover, so a test can tell a text that Fill emptied from
// one it never touched.
TDoorItem StaleItem()
{
    TDoorItem item;
    item.m_aText.fill(QStringLiteral("stale"));
    item.m_aState.fill(-1);
    item.m_aImg.fill(-1);
    return item;
}

TEST(ViewColumnTable, FillsOnlyTheVisibleColumnsEachByItsEntry)
{
    const TDoorRow row{QStringLiteral("Gate"), 26, true};
    TDoorItem item = StaleItem();
    // The predicate receives the column id and hides only column 1, so columns 2 to 5 are filled.
    DoorColumns().Fill(row, item, [](int c) { return c != 1; });
    EXPECT_EQ(item.m_aText[1], QStringLiteral("stale")) << "a hidden column is left as it was";
    // 26 is 1 * 16 + 10, which is 1a in hexadecimal.
    EXPECT_EQ(item.m_aText[2], QStringLiteral("1a"));
    EXPECT_EQ(item.m_aText[3], QString()) << "a check box has no text";
    EXPECT_EQ(item.m_aState[3], CheckboxFlagToImage(true));
    EXPECT_EQ(item.m_aImg[4], 7);
    EXPECT_EQ(item.m_aText[5], QString()) << "a column the row type lacks is emptied";
    EXPECT_EQ(item.m_aState[2], -1) << "no check box outside a flag column";
}

TEST(ViewColumnTable, SearchesEachColumnItsOwnWay)
{
    // The door is unlocked here, so column 3 must match "-" and not "+". Code 26 reads 1a on
    // screen, which keeps the shown text and the searched number apart.
    const TDoorRow row{QStringLiteral("Gate"), 26, false};
    struct TCase
    {
        const char* m_pszText;
        int m_nColumn;
        bool m_fMatch;
    };
    const TCase aCases[] = {
        {"gat", 1, true},  // the text, as the search compares it
        {"26", 2, true},   // the column's own test
        {"1a", 2, false},  // not the shown text
        {"-", 3, true},    // a clear check box
        {"+", 3, false},
        {"gat", 4, false}, // a cell without text or test
        {"gat", 5, false}, // a column the row type lacks
        {"gat", 0, true},  // any column
        {"26", 9, false},  // an id out of range
    };
    // With every column visible, the outcome depends only on the search text and the column id; id
    // 0 stands for any column.
    for (const TCase& c : aCases) {
        const TQuickSearch search(QString::fromLatin1(c.m_pszText), false, false);
        EXPECT_EQ(DoorColumns().MatchesIn(row, search, c.m_nColumn, [](int) { return true; }), c.m_fMatch)
            << c.m_pszText << " in column " << c.m_nColumn;
    }
    const TQuickSearch search(QStringLiteral("gat"), false, false);
    // "gat" occurs only in the name, so hiding column 1 leaves nothing to find, although the same
    // search succeeds above with all columns visible.
    EXPECT_FALSE(DoorColumns().MatchesIn(row, search, 0, [](int c) { return c != 1; }))
        << "any column means any visible column";
}

TEST(ViewColumnTable, DefaultTextServesColumnsWithoutAnEntry)
{
    using TTable = TViewColumnTable<TDoorRow, TDoorItem, kColumns>;
    // The second argument supplies the text for columns without an entry. Column 1 has its own
    // entry, so it shows "Gate" and not "cell 1".
    const TTable table({{1, {.m_fnText = [](const TDoorRow& r) { return r.m_sName; }}}},
                       [](const TDoorRow&, int c) { return QStringLiteral("cell %1").arg(c); });
    const TDoorRow row{QStringLiteral("Gate"), 1, false};
    TDoorItem item = StaleItem();
    table.Fill(row, item, [](int) { return true; });
    EXPECT_EQ(item.m_aText[1], QStringLiteral("Gate"));
    EXPECT_EQ(item.m_aText[4], QStringLiteral("cell 4"));
    EXPECT_TRUE(table.Matches(row, TQuickSearch(QStringLiteral("cell 4"), false, false), 4));
    // The default text is built from the column id: column 3 reads "cell 3", so a search for "cell
    // 4" fails there.
    EXPECT_FALSE(table.Matches(row, TQuickSearch(QStringLiteral("cell 4"), false, false), 3));
}

TEST(ViewColumnTable, RejectsAnIdOutsideItsColumns)
{
    using TTable = TViewColumnTable<TDoorRow, TDoorItem, kColumns>;
    // The valid ids are 1 to kColumns, so 6 and 0 lie just outside either end. The entries are
    // empty, so the id alone must cause the exception, which is thrown during construction.
    EXPECT_THROW(TTable({{kColumns + 1, {}}}), std::out_of_range);
    EXPECT_THROW(TTable({{0, {}}}), std::out_of_range);
}

TEST(ViewColumnOptions, ListedColumnsHaveTheirOwnTheOthersTheDefault)
{
    using O = TMyColumnOption;
    // Column 4 is listed with an empty set, which must count as a choice of its own and not fall
    // back to the default in the second argument.
    const TViewColumnOptions<int> options({{3, {O::mcoDrawStateImage, O::mcoOnlyImages}}, {4, {}}},
                                          {O::mcoDrawSmallImage});
    EXPECT_EQ(options.Of(3), (TMyColumnOptions{O::mcoDrawStateImage, O::mcoOnlyImages}));
    EXPECT_EQ(options.Of(4), TMyColumnOptions{}) << "listed without options";
    EXPECT_EQ(options.Of(1), TMyColumnOptions{O::mcoDrawSmallImage});
    EXPECT_EQ(options.Of(0), TMyColumnOptions{O::mcoDrawSmallImage});
}

TEST(ViewCells, ClearImagesKeepsTheTexts)
{
    TViewCells<2> cells;
    cells.m_aText[1] = QStringLiteral("kept");
    cells.m_aImg[1] = 3;
    // Each image field gets a value other than its cleared one first, so the checks below pass
    // only if ClearImages really resets it. Index 2 is the last column of TViewCells<2>.
    cells.m_aState[2] = int8_t(CheckboxFlagToImage(true));
    cells.m_nIconImg = 5;
    cells.ClearImages();
    EXPECT_EQ(cells.m_aText[1], QStringLiteral("kept"));
    EXPECT_EQ(cells.m_aImg[1], -1);
    EXPECT_EQ(cells.m_aState[2], c_nStateNone);
    EXPECT_EQ(cells.m_nIconImg, -1);
}

} // namespace
