// The handbooks beside a controller's event log, byte for byte for a fixture controller.

#include "CtrEvLogTestUtil.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesFacPeople.h"

#include <QFileInfo>

namespace {

// Sets up one controller with known zones and keys, lets it write its handbooks into the folder hb
// and compares them with the expected bytes. FixtureCtr supplies the data, the Recreate methods
// write one handbook each, and UpdateHandBook handles them together. The log itself stays
// disabled, since the handbooks need just its folder.
class CtrHandBook : public CtrEvLogFixture
{
protected:
    QString Path(const char* AName) const { return DocDir() + QStringLiteral("/hb/") + QLatin1String(AName); }

    // Two doors; zone 0 of door 0 Monday to Friday 08:30-17:45, zone 6 of door 1 Sunday only and
    // disabled; three keys: all zones with a holder, a blocked one and one with zones 1 and 3.
    TCtrInfo& FixtureCtr()
    {
        TCtrInfo& c = NewCtr(Flags({TCtrFlag::ctrfTwoBanks}), 4);
        c.SetEvLogParams(false, true, QStringLiteral("hb"), 0, TEvLogSplitMode::elsNone, nullptr, -1);
        // Bit 0 of the day mask is Monday and is printed first: 0x1F gives 1111100, and 0x40 for
        // the other door gives 0000001.
        c.SetTz(0, 0, true, 8, 30, 17, 45, 0x1F, false, false);
        c.SetTz(1, 6, false, 0, 0, 23, 59, 0x40, false, false);
        // Must come before the keys are added, because they are stored in this dump. AddKey
        // returns the index of the new key in m_oKeys.
        c.OpenCardsDump();
        TDKey* k1 = c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(0x4F2A91), TKeyType::ktSimple, 0, 0)];
        c.SetKeyEmployee(k1, ckmEmployee | ckmDescription | ckmPhoto, QStringLiteral("Lee Ann"),
                         QStringLiteral("Desk; front\r\nsecond line"), QStringLiteral("ann.jpg"));
        TDKey* k2 = c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(0x10), TKeyType::ktSimple, 0, 0)];
        c.SetKeyBankParams(k2, 0, ckmBlocked | ckmAccess, -1, true, 0x7F);
        TDKey* k3 = c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(0x20), TKeyType::ktSimple, 0, 0)];
        // 0x0A has bits 1 and 3 set, which the handbook shows as 0101000.
        c.SetKeyBankParams(k3, 0, ckmAccess, -1, false, 0x0A);
        return c;
    }
};

TEST_F(CtrHandBook, TimeZonesOfBothDoorsNumberedOneToSevenTwice)
{
    TCtrInfo& c = FixtureCtr();
    c.RecreateTzsHandBook();
    std::string s = "#;Days of Week;Time Period;\r\n"
                    "1;1111100;08:30-17:45;\r\n";
    // Zones never set still get a row, with no days and the full day as period. Rows 2 to 7 finish
    // the first door, then the numbering starts again at 1 for the second.
    for (int i = 2; i <= 7; ++i)
        s.append(1, char('0' + i)).append(";0000000;00:00-23:59;\r\n");
    for (int i = 1; i <= 6; ++i)
        s.append(1, char('0' + i)).append(";0000000;00:00-23:59;\r\n");
    s += "7;0000001;00:00-23:59;\r\n";
    EXPECT_EQ(Text(Path(TzsHandBookName)), s);
}

TEST_F(CtrHandBook, KeysWithAccessHoldersAndQuotedComments)
{
    TCtrInfo& c = FixtureCtr();
    c.RecreateKeysHandBook();
    // A key with all zones shows 8 in place of seven digits, while the blocked key shows none
    // despite its mask 0x7F. The line break in the comment becomes a space, and the semicolon in
    // it forces the quotes.
    EXPECT_EQ(Text(Path(KeysHandBookName)), "KeyNum;TimeZones;Username;Comment;Photo;\r\n"
                                            "5188241;8;Lee Ann;\"Desk; front second line\";ann.jpg;\r\n"
                                            "16;0000000;;;;\r\n"
                                            "32;0101000;;;;\r\n");
    // Without the key memory the handbook holds its header alone.
    c.CloseCardsDump(false);
    c.RecreateKeysHandBook();
    EXPECT_EQ(Text(Path(KeysHandBookName)), "KeyNum;TimeZones;Username;Comment;Photo;\r\n");
}

TEST_F(CtrHandBook, EventMapListsEveryTypeWithItsCode)
{
    TCtrInfo& c = FixtureCtr();
    c.RecreateEvMapHandBook();
    const std::string s = Text(Path(EvMapHandBookName));
    EXPECT_EQ(s.substr(0, 70), "Index;Description;\r\n0;Unknown event;\r\n1;Open button from the inside;\r\n");
    // Quotes inside a text are doubled and the field is quoted. Code 25 follows 34, so rows keep
    // the order of the type table and are not sorted by code.
    EXPECT_NE(s.find("\r\n34;\"The state of \"\"Electrical Control\"\" has been changed\";\r\n25;"), std::string::npos);
    EXPECT_TRUE(s.ends_with("\r\n33;Hotel (Cards);\r\n22;Key number;\r\n"));
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 32); // the header and 31 types
}

TEST_F(CtrHandBook, OnlyMissingHandbooksAreWrittenUnlessForced)
{
    TCtrInfo& c = FixtureCtr();
    c.UpdateHandBook(false);
    for (const char* p : {TzsHandBookName, KeysHandBookName, EvMapHandBookName})
        EXPECT_TRUE(QFileInfo::exists(Path(p))) << p;
    // Changes a zone after its handbook was written. The unforced update finds the file present
    // and leaves the old row; the forced one writes row 2 anew.
    c.SetTz(0, 1, true, 1, 2, 3, 4, 1, false, false);
    c.UpdateHandBook(false);
    EXPECT_EQ(Text(Path(TzsHandBookName)).find("2;1000000;01:02-03:04"), std::string::npos);
    c.UpdateHandBook(true);
    EXPECT_NE(Text(Path(TzsHandBookName)).find("2;1000000;01:02-03:04"), std::string::npos);
}

TEST_F(CtrHandBook, TextOutsideTheCodePageBecomesAQuestionMark)
{
    TCtrInfo& c = FixtureCtr();
    c.SetTzDescription(0, 0, QStringLiteral("x"));
    TDKey* k = c.m_oCardsDump->m_oKeys[0];
    c.SetKeyEmployee(k, ckmDescription, QString(), QStringLiteral("Caf\u00E9 \u0416"), QString());
    c.RecreateKeysHandBook();
    // The é is stored as the single byte E9, so the file uses a one-byte code page and not UTF-8.
    // The Cyrillic letter has no place in it and becomes the question mark.
    EXPECT_NE(Text(Path(KeysHandBookName)).find(";Caf\xE9 ?;"), std::string::npos);
}

} // namespace
