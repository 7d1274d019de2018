// Time-zone exchange: the cell texts, the clipboard JSON list, and CSV tables written and read back.

#include "CtrEvLogTestUtil.h"
#include "support/RefusalText.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesTzExchange.h"

namespace {

using TzCol = TCtrTzColumnId;
// Lists the columns in id order, which is also the order in which the exports below write them and
// the order assumed for a table without a title row.
const std::vector<TzCol> kAllCols = {TzCol::ctzciIdx, TzCol::ctzciEnabled, TzCol::ctzciDayOfWeeks,  TzCol::ctzciFrom,
                                 TzCol::ctzciTo,  TzCol::ctzciMode,    TzCol::ctzciDescription, TzCol::ctzciEdit};

TEST(TzTexts, DaysAndTimes)
{
    // Bit 0 is Monday and bit 6 is Sunday, so 0x1F sets the five days from Monday to Friday, and a
    // clear bit shows as "-".
    EXPECT_EQ(TCtrInfo::TzDowsToStr(0x1F), QStringLiteral("MTWTF--"));
    EXPECT_EQ(TCtrInfo::TzDowsToStr(0x7F), QStringLiteral("MTWTFSS"));
    EXPECT_EQ(TCtrInfo::TzDowsToStr(0), QStringLiteral("-------"));
    // Reading goes by position, not by letter: "M-W" sets bits 0 and 2, which is 0x05, and "x" in
    // first place sets bit 0. An eighth character is ignored.
    const std::pair<const char*, int> aDows[] = {{"M-W", 0x05}, {"MTWTFSSX", 0x7F}, {"-------", 0}, {"x", 1}};
    for (const auto& [s, n] : aDows) {
        // The start value matches none of the expected results, so a call that wrote nothing would
        // be noticed.
        uint8_t d = 0xEE;
        EXPECT_TRUE(TCtrInfo::TryStrToTzDows(QString::fromLatin1(s), d)) << s;
        EXPECT_EQ(d, n) << s;
    }
    uint8_t d = 9;
    // An empty text is refused and the output keeps its old value, unlike "-------", which is a
    // valid way to say no days.
    EXPECT_FALSE(TCtrInfo::TryStrToTzDows(QString(), d));
    EXPECT_EQ(d, 9);

    EXPECT_EQ(TCtrInfo::TzTimeToStr(7, 5), QStringLiteral("07:05"));
    struct TCase
    {
        const char* s;
        bool ok;
        int h, m;
    };
    // The parser splits at the colon and accepts blanks and single digits, but it does not check
    // ranges: "25:61" reads as 25 and 61. A text without a colon is refused.
    const TCase aTimes[] = {{"7:5", true, 7, 5},   {"25:61", true, 25, 61}, {" 08 : 30", true, 8, 30},
                            {"8.30", false, 0, 0}, {"", false, 0, 0},       {"12", false, 0, 0}};
    for (const TCase& tc : aTimes) {
        // No case expects -1, so it shows that a refused text leaves both outputs alone.
        int h = -1, m = -1;
        EXPECT_EQ(TCtrInfo::TryStrToTzTime(QString::fromLatin1(tc.s), h, m), tc.ok) << tc.s;
        if (tc.ok)
            EXPECT_EQ(std::make_pair(h, m), std::make_pair(tc.h, tc.m)) << tc.s;
        else
            EXPECT_EQ(std::make_pair(h, m), std::make_pair(-1, -1)) << tc.s;
    }
}

TEST(TzTexts, ColumnCaptions)
{
    EXPECT_EQ(FindTzColumnId(QStringLiteral("Days of week")), TzCol::ctzciDayOfWeeks);
    EXPECT_EQ(FindTzColumnId(QStringLiteral("#")), TzCol::ctzciIdx);
    EXPECT_EQ(FindTzColumnId(QStringLiteral("Edit")), TzCol::ctzciEdit);
    // Captions are matched with their exact case, and one that is not found gives ctzciUndef.
    EXPECT_EQ(FindTzColumnId(QStringLiteral("days of week")), TzCol::ctzciUndef);
    EXPECT_EQ(TzColumnCaption(TzCol::ctzciMode), QStringLiteral("Controller mode"));
}

// Adds file helpers in the temporary folder and short access to zones on top of the controller
// fixture.
class TzExchange : public CtrEvLogFixture
{
protected:
    QString File(const char* AName) const { return m_oDir.path() + QLatin1Char('/') + QLatin1String(AName); }
    // The function returns void because ASSERT_TRUE needs that; a failed open leaves just this
    // helper and marks the test as failed. The file is closed on return, so an import can read it
    // at once.
    void WriteFile(const char* AName, const QByteArray& AData)
    {
        QFile f(File(AName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AData);
    }
    // Reads from the first entry of m_aIOs, with zones counted from 0. The in-out list calls in
    // these tests are checked through it.
    const TDbTimeZone& Zone(TCtrInfo& c, int i) { return c.m_aIOs[0]->m_aTimeZones[size_t(i)]; }
};

TEST_F(TzExchange, CopiedZonesPasteOntoConsecutiveZones)
{
    TCtrInfo& a = NewCtr({}, 4);
    a.SetTz(0, 1, true, 8, 0, 12, 0, 0x1F, false, true);
    a.SetTzDescription(0, 1, QStringLiteral("Morning"));
    a.SetTz(0, 2, false, 1, 2, 3, 4, 0x40, false, false);
    // The mask picks zones by bit: 0x0E is bits 1, 2 and 3. Zone 3 was never set, so its entry
    // shows the defaults, 00:00 to 23:59 with no days.
    const TJSONObject j = a.ExportTZsToJson(TTzListId::TzListIdInOut, 0x0E);
    // The text is compared whole, so member order counts too. Days are written as the plain mask,
    // 0x1F as 31 and 0x40 as 64.
    EXPECT_EQ(JsonToText(j).toStdString(),
              R"({"info":{"name":"Brelvapp.TimeZones","version":"1"},"schedule":{"timeZones":[)"
              R"({"enabled":true,"from":"08:00","to":"12:00","dows":31,"mode":1,"comment":"Morning"},)"
              R"({"enabled":false,"from":"01:02","to":"03:04","dows":64,"mode":1,"comment":""},)"
              R"({"enabled":false,"from":"00:00","to":"23:59","dows":0,"mode":1,"comment":""}]}})");

    TCtrInfo& b = NewCtr({}, 4);
    // Zone 5 starts with other times, days and description, so the checks below prove that the
    // paste replaced them.
    b.SetTz(0, 5, true, 9, 9, 10, 10, 0x03, false, true);
    b.SetTzDescription(0, 5, QStringLiteral("old"));
    // The entries go to zones 5, 6 and 7 in turn. Zone 6 is the last one these tests use, so the
    // third entry finds no place and is dropped without an error.
    b.ImportTZsFromJson(j, TTzListId::TzListIdInOut, 5);
    EXPECT_EQ(Zone(b, 5).m_sDescription, QStringLiteral("Morning"));
    EXPECT_EQ(Zone(b, 5).m_nBeginHour, 8);
    EXPECT_FALSE(b.GetTzSync(Zone(b, 5))); // changed: no longer in sync
    EXPECT_EQ(Zone(b, 6).m_nDows, 0x40);
    EXPECT_EQ(Zone(b, 4).m_nDows, 0); // untouched

    // A missing comment clears the description, missing days keep the target's.
    b.ImportTZsFromJson(JsonParse(R"({"schedule":{"timeZones":[{"enabled":false}]}})").value(),
                        TTzListId::TzListIdInOut, 5);
    EXPECT_TRUE(Zone(b, 5).m_sDescription.isEmpty());
    // 0x1F came from the first paste; the second one gave no days.
    EXPECT_EQ(Zone(b, 5).m_nDows, 0x1F);
    // An index past the list does nothing; a list the controller lacks is empty.
    b.ImportTZsFromJson(j, TTzListId::TzListIdMode, 2);
    // The mode list has zones 0 and 1, so index 2 is the first one past its end.
    EXPECT_EQ(b.m_aModeTzs[1].m_nDows, 0);
    EXPECT_EQ(JsonToText(b.ExportTZsToJson(TTzListId::TzListIdOut, 0x7F)).toStdString(),
              R"({"info":{"name":"Brelvapp.TimeZones","version":"1"},"schedule":{"timeZones":[]}})");
}

TEST_F(TzExchange, ModeZonesPasteTheirMode)
{
    TCtrInfo& c = NewCtr(Flags({TCtrFlag::ctrfModes}), 4);
    // A list with an entry that does not read is refused whole, naming the entry and the member.
    const std::pair<const char*, const char*> aBad[] = {
        {R"([1,{"mode":3}])", "time zone 1: is not an object"},
        {R"([{"mode":3,"from":"7:5","to":"bad"}])", R"(time zone 1: "to" must be a time)"},
        {R"([{"mode":3},{"mode":7}])", R"(time zone 2: "mode" must be a whole number from 0 to 4)"},
        {R"([{"mode":3,"comment":5}])", R"(time zone 1: "comment" must be a text)"}};
    // The entry number in a message counts from 1, while the zone index passed to the import
    // counts from 0.
    for (const auto& rBad : aBad) {
        SCOPED_TRACE(rBad.first);
        const QByteArray aDoc = QByteArray(R"({"schedule":{"timeZones":)") + rBad.first + "}}";
        const QString sRefusal =
            RefusalText([&] { c.ImportTZsFromJson(JsonParse(aDoc).value(), TTzListId::TzListIdMode, 0); });
        EXPECT_TRUE(sRefusal.contains(QString::fromUtf8(rBad.second))) << sRefusal.toStdString();
        // In the third case the first entry is valid and asks for mode 3, yet zone 0 still has its
        // initial mode. The whole list must therefore be checked before the first zone is stored.
        EXPECT_EQ(c.m_aModeTzs[0].m_nCtrMode, TCtrMode::cmNormal);
    }
    // Three entries meet two mode zones, so the last is dropped. The second reads "7:5" as 07:05
    // and has no "to", so its zone keeps the default end hour 23.
    c.ImportTZsFromJson(JsonParse(R"({"schedule":{"timeZones":[{"mode":2},{"mode":3,"from":"7:5"},{"mode":4}]}})").value(),
                        TTzListId::TzListIdMode, 0);
    EXPECT_EQ(c.m_aModeTzs[0].m_nCtrMode, TCtrMode(2));
    EXPECT_EQ(c.m_aModeTzs[1].m_nCtrMode, TCtrMode::cmFree);
    EXPECT_EQ(c.m_aModeTzs[1].m_nBeginMinute, 5);
    EXPECT_EQ(c.m_aModeTzs[1].m_nEndHour, 23);
}

TEST_F(TzExchange, ATableIsWrittenWithCaptionsFlagsDaysAndModeTexts)
{
    TCtrInfo& c = NewCtr(Flags({TCtrFlag::ctrfModes}), 4);
    // Zone 1 is left as created, which gives the table a second row made of defaults.
    c.SetModeTz(0, true, 7, 0, 8, 30, 0x1F, TCtrMode::cmBlock, false, false);
    c.SetModeTzDescription(0, QStringLiteral("a;b"));
    c.ExportTZsToCsv(TTzListId::TzListIdMode, File("m.csv"), kAllCols);
    // Rows are numbered from 1 although zones count from 0. A description that contains the
    // separator is put in quotes, the Edit column stays empty, and each line ends with a separator
    // and CR LF.
    EXPECT_EQ(Text(File("m.csv")), "#;Enabled;Days of week;From;To;Controller mode;Description;Edit;\r\n"
                                   "1;+;MTWTF--;07:00;08:30;Block;\"a;b\";;\r\n"
                                   "2;-;-------;00:00;23:59;Not active;;;\r\n");
    // Read back into another controller: "-" is disabled, "Not active" mode 0.
    TCtrInfo& d = NewCtr(Flags({TCtrFlag::ctrfModes}), 4);
    // Zone 1 is enabled with another mode beforehand, so the second row has to change both for the
    // checks to pass.
    d.SetModeTz(1, true, 1, 1, 2, 2, 1, TCtrMode::cmWait, false, false);
    d.ImportTZsFromCsv(TTzListId::TzListIdMode, File("m.csv"), false);
    EXPECT_TRUE(d.m_aModeTzs[0].m_fEnabled);
    EXPECT_EQ(d.m_aModeTzs[0].m_nCtrMode, TCtrMode::cmBlock);
    EXPECT_EQ(d.m_aModeTzs[0].m_nDows, 0x1F);
    EXPECT_EQ(d.m_aModeTzs[0].m_nEndMinute, 30);
    EXPECT_EQ(d.m_aModeTzs[0].m_sDescription, QStringLiteral("a;b"));
    EXPECT_FALSE(d.m_aModeTzs[1].m_fEnabled);
    EXPECT_EQ(d.m_aModeTzs[1].m_nCtrMode, TCtrMode::cmInactive);
}

TEST_F(TzExchange, TableRowsFillZonesFromTheFirstAndClearTheRestOnRequest)
{
    TCtrInfo& c = NewCtr({}, 4);
    // The zones get values that neither the file nor a reset produces, so kept, imported and
    // cleared zones can be told apart.
    for (int i = 0; i < 7; ++i)
        c.SetTz(0, i, true, 5, 5, 6, 6, 0x10, false, false);
    // No title row: the columns are taken in id order.
    WriteFile("t.csv", "1;x;M-W;8.30;9:15;Normal;first;\r\n2;;;7:00;;Inactive;second;\r\n3;+;S;;;;;\r\n");
    // Cells that cannot be read do not keep the old value: "8.30" has no colon, so the start
    // becomes 00:00 instead of staying 05:05. Any mark such as "x" or "+" enables a zone, and an
    // empty cell disables it.
    c.ImportTZsFromCsv(TTzListId::TzListIdInOut, File("t.csv"), false);
    EXPECT_TRUE(Zone(c, 0).m_fEnabled);
    EXPECT_EQ(Zone(c, 0).m_nDows, 0x05);
    EXPECT_EQ(std::make_tuple(Zone(c, 0).m_nBeginHour, Zone(c, 0).m_nBeginMinute), std::make_tuple(0, 0));
    EXPECT_EQ(std::make_tuple(Zone(c, 0).m_nEndHour, Zone(c, 0).m_nEndMinute), std::make_tuple(9, 15));
    EXPECT_FALSE(Zone(c, 1).m_fEnabled);
    // An empty days cell means every day, 127, and not the 0x10 that was there before.
    EXPECT_EQ(Zone(c, 1).m_nDows, 127);
    EXPECT_EQ(Zone(c, 1).m_sDescription, QStringLiteral("second"));
    // "S" stands in first place and so means Monday, bit 0.
    EXPECT_EQ(Zone(c, 2).m_nDows, 1);
    EXPECT_EQ(Zone(c, 3).m_nBeginHour, 5); // kept without the clear option
    // The file has three rows, so with the clear option zones 3 to 6 are reset. A cleared zone
    // gets all days, 127, whereas a zone of a new controller has none.
    c.ImportTZsFromCsv(TTzListId::TzListIdInOut, File("t.csv"), true);
    for (int i = 3; i < 7; ++i) {
        EXPECT_FALSE(Zone(c, i).m_fEnabled) << i;
        EXPECT_EQ(Zone(c, i).m_nBeginHour, 0) << i;
        EXPECT_EQ(Zone(c, i).m_nDows, 127) << i;
    }
}

TEST_F(TzExchange, ATitleRowMapsColumnsAndExtraRowsAreIgnored)
{
    TCtrInfo& c = NewCtr({}, 4);
    // The titles come in another order than the ids and one of them is unknown; its "?" cells must
    // not shift the others.
    QByteArray a = "Description;Unknown;From;Enabled\r\n";
    // Nine rows meet seven zones, so "z7" and "z8" are dropped. Row i starts at hour i + 1, which
    // ties each zone to its row.
    for (int i = 0; i < 9; ++i)
        a += "z" + QByteArray::number(i) + ";?;" + QByteArray::number(i + 1) + ":00;+\r\n";
    WriteFile("t.csv", a);
    c.ImportTZsFromCsv(TTzListId::TzListIdInOut, File("t.csv"), true);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Zone(c, i).m_sDescription, QStringLiteral("z%1").arg(i));
        EXPECT_EQ(Zone(c, i).m_nBeginHour, i + 1);
        EXPECT_TRUE(Zone(c, i).m_fEnabled);
    }
    // A table of its title row alone sets nothing, even with the clear option.
    WriteFile("title.csv", "#;Enabled;From\r\n");
    c.ImportTZsFromCsv(TTzListId::TzListIdInOut, File("title.csv"), true);
    // With no data rows a clear would reach every zone, so the surviving "z6" shows that it did
    // not run.
    EXPECT_EQ(Zone(c, 6).m_sDescription, QStringLiteral("z6"));
    // A file that cannot be opened throws before a zone is changed, even though clearing was asked
    // for.
    EXPECT_THROW(c.ImportTZsFromCsv(TTzListId::TzListIdInOut, File("missing.csv"), true), Exception);
    EXPECT_EQ(Zone(c, 0).m_sDescription, QStringLiteral("z0"));
}

} // namespace

namespace {

TEST_F(TzExchange, WorkbooksCarryTheZonesBothWays)
{
    TCtrInfo& c = NewCtr({}, 4);
    // The values are picked to be hard to carry: 0x15 is Monday, Wednesday and Friday with gaps
    // between, the start has single digits, and the description holds both a separator and quotes.
    c.SetTz(0, 0, true, 7, 5, 18, 45, 0x15, false, false);
    c.SetTzDescription(0, 0, QStringLiteral("Early;\"shift\""));
    c.SetTz(0, 3, true, 0, 0, 23, 59, 0x7F, false, false);
    c.ExportTZsToMsExcel(TTzListId::TzListIdInOut, File("z.xlsx"), false, kAllCols);
    c.ExportTZsToOoCalc(TTzListId::TzListIdInOut, File("z.ods"), kAllCols);
    for (const char* pName : {"z.xlsx", "z.ods"}) {
        TCtrInfo& d = NewCtr({}, 4);
        // Zone 6 must end up with no days like its source. A clear would leave 127 there, so the
        // match shows that the workbook has a row for unused zones as well.
        d.SetTz(0, 6, true, 1, 1, 2, 2, 1, false, false);
        if (QByteArray(pName).endsWith("xlsx"))
            d.ImportTZsFromMsExcel(TTzListId::TzListIdInOut, File(pName), true);
        else
            d.ImportTZsFromOOCalc(TTzListId::TzListIdInOut, File(pName), true);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(std::string(pName) + " zone " + std::to_string(i));
            EXPECT_EQ(Zone(d, i).m_fEnabled, Zone(c, i).m_fEnabled);
            EXPECT_EQ(Zone(d, i).m_nDows, Zone(c, i).m_nDows);
            EXPECT_EQ(Zone(d, i).m_nBeginMinute, Zone(c, i).m_nBeginMinute);
            EXPECT_EQ(Zone(d, i).m_nEndHour, Zone(c, i).m_nEndHour);
            EXPECT_EQ(Zone(d, i).m_sDescription, Zone(c, i).m_sDescription);
        }
    }
}

} // namespace
