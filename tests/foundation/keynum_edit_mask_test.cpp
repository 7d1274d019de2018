/*
 * Checks how a printf-like pattern of a key format becomes an edit mask, and how the settings of
 * an input box follow from it. KeyPatternToEditMask runs over a table of patterns and reports the
 * mask, its number of positions and whether hexadecimal or decimal conversions occur.
 * KeyNumEditMask is then checked without a format, with a long and a short pattern, and with a
 * pattern that gives no mask.
 */
#include "foundation/uKeyFormat.h"
#include "foundation/uKeyNumEditMask.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a pattern and the results expected for it. With fPossible false the last
// four fields are not compared, because the loop goes on to the next row.
struct TMaskCase
{
    const char* sPattern;
    bool fPossible;
    const char* sMask;
    int nPositions;
    bool fHex;
    bool fDec;
};

TEST(KeyNumEditMask, PatternsGiveMasksAndPositions)
{
    // Worked example: "%.3u,%.5u" gives three places, a comma and five places, so 9 positions. The
    // backslash before a literal takes no position, so the mask for "%s:%c" counts 1. In "%-4.2d"
    // the width 4 exceeds the precision 2 and gives four places.
    const TMaskCase cases[] = {
        {"%.3u,%.5u", true, "990,99990", 9, false, true},
        {"%.2X %.2X %.2X %.2X %.2X %.2X", true, "aA aA aA aA aA aA", 17, true, false},
        {"[%.2X%.2X%.2X] %.3u,%.5u", true, "[aAaAaA] 990,99990", 18, true, true},
        {"%u", false, "", 0, false, false},
        {"+%X%X%X%X%X%X%X%X%X%X%X%X", false, "", 0, false, false},
        {"%*u", false, "", 0, false, false},
        {"%.*u", false, "", 0, false, false},
        // Width before precision; a minus is allowed; other conversions add nothing.
        {"%-4.2d|%3x", true, "9990|aaA", 8, true, true},
        {"%s:%c", true, "\\:", 1, false, false},
        // Literals that are mask characters get a backslash; %% is one percent sign.
        {"A0_%%;", true, "\\A\\0\\_%\\;", 5, false, false},
        {"+000000%.2X", true, "+\\0\\0\\0\\0\\0\\0aA", 9, true, false},
        // A pattern ending inside a conversion ends the scan.
        {"12%", true, "12", 2, false, false},
        {"12%-", true, "12", 2, false, false},
        {"12%5.", true, "12", 2, false, false},
    };
    for (const TMaskCase& c : cases) {
        QString mask;
        int positions = -1;
        bool hex = false, dec = false;
        EXPECT_EQ(KeyPatternToEditMask(QString::fromUtf8(c.sPattern), mask, positions, hex, dec), c.fPossible)
            << c.sPattern;
        if (!c.fPossible)
            continue;
        EXPECT_EQ(mask, QString::fromUtf8(c.sMask)) << c.sPattern;
        EXPECT_EQ(positions, c.nPositions) << c.sPattern;
        EXPECT_EQ(hex, c.fHex) << c.sPattern;
        EXPECT_EQ(dec, c.fDec) << c.sPattern;
    }
}

TEST(KeyNumEditMask, BoxSettingsForAFormat)
{
    // Without a format the box has no mask and is limited by length alone: 12 characters for a
    // full number, 6 for a short one.
    TKeyNumEditMask none = KeyNumEditMask(nullptr, false);
    EXPECT_EQ(none.sEditMask, QString());
    EXPECT_EQ(none.sValidChars, QStringLiteral("0123456789_"));
    EXPECT_EQ(none.nMaxLength, 12);
    EXPECT_EQ(KeyNumEditMask(nullptr, true).nMaxLength, 6);

    TKeyFormat em;
    em.m_sFPattern6 = QStringLiteral("[%.2X%.2X%.2X] %.3u,%.5u");
    em.m_sFPattern3 = QStringLiteral("%.3u,%.5u");
    em.m_sValidChars = QStringLiteral("[] ,");
    TKeyNumEditMask shortMask = KeyNumEditMask(&em, true);
    EXPECT_EQ(shortMask.sEditMask, QStringLiteral("990,99990;1;_"));
    EXPECT_EQ(shortMask.sValidChars, QStringLiteral("[] ,0123456789"));
    // The length counts the positions of 990,99990 and leaves out the ending ;1;_ of the mask
    // text.
    EXPECT_EQ(shortMask.nMaxLength, 9);
    TKeyNumEditMask longMask = KeyNumEditMask(&em, false);
    EXPECT_EQ(longMask.sEditMask, QStringLiteral("[aAaAaA] 990,99990;1;_"));
    EXPECT_EQ(longMask.sValidChars, QStringLiteral("[] ,0123456789abcdefABCDEF"));
    EXPECT_EQ(longMask.nMaxLength, 18);

    // A short number without a short pattern takes the full one; no mask: the format's characters only.
    TKeyFormat phone;
    phone.m_sFPattern6 = QStringLiteral("+%X%X%X%X%X%X%X%X%X%X%X%X");
    phone.m_sValidChars = QStringLiteral("+0123456789_");
    TKeyNumEditMask free = KeyNumEditMask(&phone, true);
    EXPECT_EQ(free.sEditMask, QString());
    EXPECT_EQ(free.sValidChars, QStringLiteral("+0123456789_"));
    EXPECT_EQ(free.nMaxLength, 0);
}

} // namespace
