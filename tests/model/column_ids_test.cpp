// Which list column a table's title cell names.

#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesTzExchange.h"

#include <gtest/gtest.h>

namespace {

// Feeds each caption to the six lookup functions and compares the column numbers they return,
// where 0 stands for no match. Case, a leading space and look-alike letters all count: "No" with
// the Cyrillic U+0421 gives area column 2, with a Latin C it gives 0.
TEST(ColumnIds, CaptionsMatchExactlyAndOnlyTheKeyListTakesHints)
{
    struct
    {
        // A line break separates caption and hint: "Nothing\r\nDual" still yields 6 in the
        // controller key list through its second line, and 0 in the other lists.
        const char16_t* pText;
        int nCtrKey, nFacKey, nArea, nDep, nEmp, nAr;
    } cases[] = {
        {u"Key", 2, 2, 0, 0, 0, 0},
        {u"key", 0, 0, 0, 0, 0, 0},
        {u" Key", 0, 0, 0, 0, 0, 0},
        {u"Short number", 4, 0, 0, 0, 0, 0},
        {u"S", 4, 3, 0, 0, 0, 0},
        {u"BO", 13, 0, 0, 0, 0, 0},
        {u"Blocked (out)", 13, 0, 0, 0, 0, 0},
        {u"S\r\nShort number", 4, 0, 0, 0, 0, 0},
        {u"Nothing\r\nDual", 6, 0, 0, 0, 0, 0},
        {u"No\u0421", 0, 0, 2, 0, 0, 2},
        {u"NoC", 0, 0, 0, 0, 0, 0},
        {u"NoE", 0, 0, 0, 2, 0, 0},
        {u"Access right", 0, 11, 0, 3, 13, 1},
        {u"Description", 19, 13, 3, 4, 15, 3},
        {u"DOB", 0, 0, 0, 0, 6, 0},
        {u"Date of Birth", 0, 0, 0, 0, 0, 0},
        {u"#", 1, 1, 0, 0, 1, 0},
        {u"", 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const QString s = QString::fromUtf16(c.pText);
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(int(FindCtrKeyColumnId(s)), c.nCtrKey);
        EXPECT_EQ(int(FindFacKeyColumnId(s)), c.nFacKey);
        EXPECT_EQ(int(FindFacAreaColumnId(s)), c.nArea);
        EXPECT_EQ(int(FindFacDepColumnId(s)), c.nDep);
        EXPECT_EQ(int(FindFacEmpColumnId(s)), c.nEmp);
        EXPECT_EQ(int(FindFacArColumnId(s)), c.nAr);
    }
    // The opposite direction: column 2 gives the Cyrillic caption back, and 4 gives an empty
    // string.
    EXPECT_EQ(TableColumnCaption(TMyTableId::mtiFacAreas, 2), QStringLiteral("No\u0421"));
    EXPECT_EQ(TableColumnCaption(TMyTableId::mtiFacAreas, 4), QString());
}

} // namespace
