// The controller document: a controller with doors, zones, keys and every special setting round-trips
// through its file; the reading rules for zones, keys, occupancy limits and event-log settings; bad
// files change nothing.

#include "CtrEvLogTestUtil.h"
#include "foundation/uException.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesCtrEvLog.h"

namespace {

using F = TCtrFlag;

// The flags whose blocks and second-side settings the document tests look for. A controller made
// with no flags writes no electroControl, fire, secure or antiCovid block and no "out" parts, so a
// test that needs those has to start from this set.
const TCtrFlags kAllFeatures =
    Flags({F::ctrfTwoBanks, F::ctrfAPB, F::ctrfElectro, F::ctrfExtAsk, F::ctrfAntiCovid, F::ctrfBigTime});

class CtrDoc : public CtrEvLogFixture
{
protected:
    void SetUp() override
    {
        CtrEvLogFixture::SetUp();
        // The view settings of the event log travel only with this flag: with it excluded from the
        // save parameters, "showEnabled" is missing from the document. It is set for loading too,
        // so that a round trip can bring back what SetEvLogShow stored.
        m_oSettings.m_nSaveParams.Include(THistoryFlag::hfEventLogView);
        m_oSettings.m_nLoadParams.Include(THistoryFlag::hfEventLogView);
    }

    QString File(const char* AName) const { return m_oDir.path() + QLatin1Char('/') + QLatin1String(AName); }

    TKeyNum Num(uint64_t n) { return TKeyNum(n); }
    // Adds a simple key and gives it its place in each bank. ABlocked and AAccess apply to bank 0
    // alone; bank 1 takes ACell1, is not blocked and has access 3. On a controller with one bank
    // ACell1 is ignored, which is why callers there just pass -1.
    TDKey* AddKey(TCtrInfo& c, uint64_t ANum, int ACell0, int ACell1, uint8_t AAccess = 255, bool ABlocked = false)
    {
        TDKey* k = c.m_oCardsDump->m_oKeys[c.AddKey(Num(ANum), TKeyType::ktSimple, 0, 0)];
        c.SetKeyBankParams(k, 0, ~0u, ACell0, ABlocked, AAccess);
        if (c.KeyBankCount() > 1)
            c.SetKeyBankParams(k, 1, ~0u, ACell1, false, 3);
        return k;
    }

    // Everything the document carries set away from its defaults.
    void Configure(TCtrInfo& c)
    {
        c.SetReaderOptions(true, true);
        c.SetQuickEventPolling(true);
        c.EnableAutoSyncClock(true);
        c.EnableEventMonitor(true);
        // An opening time of 300 does not fit in a byte, so this also exercises the wide time
        // fields. In the file these times are multiplied by 100: 300, 12 and 7 become 30000, 1200
        // and 700, while the sync value 5 is written as it is.
        c.SetLockTimes(0, true, 300, 12, 7, 5, false);
        c.SetLockTimes(1, false, 45, 0, 9, 2, false);
        c.SetApbTime(true, 720, true);
        c.SetTz(0, 0, true, 8, 30, 17, 45, 0x1F, false, true);
        // The tab, line break and backslash all need escaping in JSON, so a fault in writing or
        // reading escapes shows in the round trip.
        c.SetTzDescription(0, 0, QStringLiteral("Office\thours\r\nline \\2"));
        c.SetTz(1, 3, true, 22, 0, 6, 0, 0x60, false, false);
        c.SetTzDescription(1, 3, QStringLiteral("Night"));
        c.SetModeTz(0, false, 0, 0, 23, 59, 0, TCtrMode::cmBlock, false, false);
        c.SetModeTz(1, true, 12, 0, 13, 0, 0x7F, TCtrMode::cmFree, false, true);
        c.SetModeTzDescription(1, QStringLiteral("Lunch"));
        c.SetEcParams(0x81, 40, true);
        c.SetFireParams(3, 70, true);
        c.SetSecurityParams(5, 9, false);
        // Enable mask 0xA5 sets bits 0, 2, 5 and 7, and sync mask 0x0F the low four, so the two
        // differ and cannot be swapped unnoticed. The last limit, 65535, is the largest that 16
        // bits hold.
        TMaxCvdArray a{1, 2, 3, 400, 0, 0, 7, 65535};
        c.SetMaxCvds(0xA5, a, 0x0F);
        c.SetEvLogParams(true, true, QStringLiteral("logs/door"), 12, TEvLogSplitMode::elsByMonth, nullptr, 17);
        c.SetEvLogShow(true, EncodeDate(2024, 2, 3));
        c.OpenCardsDump();
        // Three keys with different cells: one with no number above -1 in the second bank, one
        // with a cell in both, and one with -2 in the first. The first is changed again below, so
        // its type in the file is 3 and its key flags are 2.
        TDKey* k = AddKey(c, 0x4F2A91, 0, -1, 0x05, true);
        c.SetKeyCreateDate(k, EncodeDateTime(2023, 7, 1, 12, 0, 0, 0));
        c.SetKey(k, ~0u, nullptr, TKeyType::ktMaster, 0x02);
        AddKey(c, 0x123456789ALL, 1, 2);
        AddKey(c, 0x77, -2, 0, 0x81);
        // A negative sort value, to see that the sign survives the file.
        c.SetKeysSort(-3);
    }

    // Drops the block that identifies the controller, so that the settings of two controllers can
    // be compared. The argument is a copy, and the caller's document keeps its block.
    static TJSONValue WithoutIdentity(TJSONValue AJson)
    {
        AJson.erase("ctrInfo");
        return AJson;
    }
    // Text that does not parse records a failure and yields an empty value, so the test runs on to
    // its own checks. ASSERT_TRUE cannot be used here, because it returns without a value.
    static TJSONValue Parse(const char* AText)
    {
        auto o = JsonParse(QByteArray(AText));
        EXPECT_TRUE(o.has_value()) << AText;
        return o.value_or(TJSONValue());
    }
};

TEST_F(CtrDoc, AControllerWithEverySettingRoundTripsThroughItsFile)
{
    TCtrInfo& a = NewCtr(kAllFeatures, 4);
    Configure(a);
    const TJSONValue ja = CtrToJson(a);
    a.ExportToJsonFile(File("sub/ctr.json"));

    TCtrInfo& b = NewCtr(kAllFeatures, 4);
    b.OpenCardsDump();
    // Cell 3 is used by no key of the document, so nothing overwrites this key: it would remain as
    // a fourth if the clear option did not remove it.
    AddKey(b, 0x99, 3, -1); // not in the document: goes with the clear option
    ASSERT_TRUE(b.ImportFromJsonFile(File("sub/ctr.json"), true));
    // Comparing the documents covers every setting that is written, but a setting the writer left
    // out would be missing from both texts. The checks below therefore look at some fields of the
    // controller itself.
    EXPECT_EQ(JsonToText(WithoutIdentity(CtrToJson(b))).toStdString(), JsonToText(WithoutIdentity(ja)).toStdString());
    EXPECT_EQ(b.m_aIOs[0]->m_aLTimes, (std::array<uint16_t, 3>{300, 12, 7}));
    EXPECT_EQ(b.m_aMaxCvds[7], 65535);
    EXPECT_EQ(b.m_aIOs[0]->m_aTimeZones[0].m_sDescription, QStringLiteral("Office\thours\r\nline \\2"));
    EXPECT_EQ(b.m_sEvLogDir, QStringLiteral("logs/door"));
    EXPECT_EQ(b.m_oCardsDump->m_oKeys.Count(), 3);
}

TEST_F(CtrDoc, TheFileHasTheNamedBlocksInOrderAndTheCyrillicOccupancyKey)
{
    TCtrInfo& a = NewCtr(kAllFeatures, 4);
    Configure(a);
    a.ExportToJsonFile(File("ctr.json"));
    const QByteArray s = ReadAll(File("ctr.json"));
    EXPECT_TRUE(s.startsWith("{\"info\":{\"name\":\"Brelvapp.Ctr\",\"version\":\"1.4\"},\"main\":{\"oneReader\":true,"
                             "\"invertReaders\":true,\"quickEventPolling\":true},\"ctrInfo\":{\"id\":"))
        << s.left(200).toStdString();
    // Each name is searched from the start of the text, and its first occurrence must lie after
    // that of the name before it. A missing block gives -1 and fails the same check.
    qsizetype nPos = 0;
    for (const char* p : {"\"main\"", "\"ctrInfo\"", "\"lock\"", "\"schedule\"", "\"keys\"", "\"electroControl\"",
                          "\"fire\"", "\"secure\"", "\"antiCovid\"", "\"eventMonitor\"", "\"eventLog\""}) {
        const qsizetype n = s.indexOf(p);
        EXPECT_GT(n, nPos) << p;
        nPos = n;
    }
    // The bytes D0 BC are the Cyrillic letter in UTF-8. The literal is split after them because a
    // hex escape takes in every hex digit that follows, and the next letter, "a", is one.
    EXPECT_TRUE(s.contains("\"antiCovid\":{\"\xD0\xBC"
                           "axCvd19\":[{\"enabled\":true,\"max\":1,\"sync\":true},"));
    EXPECT_FALSE(s.contains("\"maxCvd19\""));
    EXPECT_TRUE(s.contains("\"times\":{\"sync\":5,\"bigTime\":true,\"open\":30000,\"let\":1200,\"max\":700,"
                           "\"out\":{\"sync\":2,\"bigTime\":false,\"open\":4500,\"let\":0,\"max\":900}}"));
    // The key number is written as hex padded to 12 digits. The creation date, 2023-07-01
    // 12:00:00, becomes 1688212800, the Unix seconds of that time read as UTC.
    EXPECT_TRUE(s.contains("{\"key\":\"0000004F2A91\",\"numFlags\":0,\"createDate\":1688212800,\"type\":3,"
                           "\"keyFlags\":2,\"cell\":0,\"blocked\":true,\"access\":5,\"out\":{\"cell\":-1,"));
    EXPECT_TRUE(s.contains("\"comment\":\"Office\\thours\\r\\nline \\\\2\""));
    EXPECT_TRUE(s.contains("\"eventLog\":{\"enabled\":true,\"individual\":true,\"dir\":\"logs/door\",\"min\":12,"
                           "\"keyFormat\":\"\",\"splitMode\":2,\"readIdx\":17,\"showEnabled\":true,\"showDate\":"));
    // Compact output is a single line: the line break inside the zone comment is there only as the
    // escapes \r\n.
    EXPECT_FALSE(s.contains('\n'));

    // Both exports use the same controller, so only the layout differs; the import below shows
    // that the indented form is read as well.
    m_oSettings.m_fPrettyJson = true;
    a.ExportToJsonFile(File("pretty.json"));
    const QByteArray p = ReadAll(File("pretty.json"));
    EXPECT_TRUE(p.startsWith("{\r\n  \"info\": {\r\n")) << p.left(40).toStdString();
    TCtrInfo& b = NewCtr(kAllFeatures, 4);
    ASSERT_TRUE(b.ImportFromJsonFile(File("pretty.json"), false));
    EXPECT_EQ(b.m_nApbTime, 720);
}

TEST_F(CtrDoc, ControllersWithoutAFeatureLeaveItsBlockOut)
{
    // Takes back what SetUp included, so that the last check can see the view settings left out.
    m_oSettings.m_nSaveParams.Exclude(THistoryFlag::hfEventLogView);
    TCtrInfo& a = NewCtr({}, 4);
    const TJSONValue j = CtrToJson(a);
    for (const char* p : {"electroControl", "fire", "secure", "antiCovid"})
        EXPECT_FALSE(j.contains(p)) << p;
    EXPECT_FALSE(j["lock"].contains("apbTime"));
    EXPECT_FALSE(j["lock"]["times"].contains("out"));
    EXPECT_FALSE(j["schedule"]["timeZones"][0].contains("out"));
    EXPECT_FALSE(j["keys"]["keys"].is_null());
    EXPECT_FALSE(j["eventLog"].contains("showEnabled"));
}

TEST_F(CtrDoc, ADocumentWithoutTheFeatureBlocksLeavesThoseSettingsAsTheyWere)
{
    TCtrInfo& c = NewCtr(kAllFeatures, 4);
    Configure(c);
    // A copy, not a reference, so that it still holds the old limits after the document is
    // applied.
    const TMaxCvdArray aOld = c.m_aMaxCvds;
    ASSERT_TRUE(ApplyCtrJson(c, Parse("{\"main\":{}}"), false, nullptr));
    EXPECT_EQ(c.m_aMaxCvds, aOld);
    EXPECT_EQ(c.m_nMaxCvdEnables, 0xA5);
    EXPECT_EQ(c.m_nEcFlags, 0x81);
    EXPECT_EQ(c.m_nApbTime, 720);
    // The main block is present but empty, so a member missing from it keeps its value too.
    EXPECT_TRUE(c.OneReader());
    // A block that is present replaces all eight limits, starting from none.
    ASSERT_TRUE(ApplyCtrJson(c,
                             Parse("{\"antiCovid\":{\"\xD0\xBC"
                                   "axCvd19\":[5,{\"enabled\":true,\"max\":70000,\"sync\":true}]}}"),
                             false, nullptr));
    // The number 5 is skipped without using up a position, so the object after it sets limit 0 and
    // bit 0 of both masks.
    EXPECT_EQ(c.m_nMaxCvdEnables, 0x01);
    EXPECT_EQ(c.m_nMaxCvdSync, 0x01);
    // Limits keep their low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(c.m_aMaxCvds, (TMaxCvdArray{70000 & 0xFFFF, 0, 0, 0, 0, 0, 0, 0}));
    // The Latin spelling is another key.
    ASSERT_TRUE(ApplyCtrJson(c, Parse("{\"antiCovid\":{\"maxCvd19\":[{\"max\":9}]}}"), false, nullptr));
    // Had the Latin key been accepted, the limit would now be 9 instead of 4464.
    EXPECT_EQ(c.m_aMaxCvds[0], 70000 & 0xFFFF);
}

TEST_F(CtrDoc, TimeZoneElementsAreReadByTheirRules)
{
    // The dual-zone flag is enough for the "out" part of a zone to be read; the two-bank flag is
    // not set here.
    TCtrInfo& c = NewCtr(Flags({F::ctrfDualZone}), 4);
    // The list holds eight objects and a number. With the number skipped, the objects fall on
    // zones 0 to 6 and the eighth has no zone left. The second object, third in the list,
    // therefore lands on zone 1.
    ASSERT_TRUE(ApplyCtrJson(c, Parse(R"({"schedule":{"timeZones":[
        {"enabled":true,"from":"7:5","to":"25:61","comment":"a"},
        1,
        {"from":"8.30","to":"x","dows":300,"out":{"enabled":true,"from":"1:2","dows":3}},
        {}, {}, {}, {}, {}, {"enabled":true,"comment":"eighth"}],
        "modeTimeZones":[{"mode":1,"enabled":true},{"mode":3},{"mode":4}]}})"),
                             false, nullptr));
    const auto& z = c.m_aIOs[0]->m_aTimeZones;
    EXPECT_TRUE(z[0].m_fEnabled);
    EXPECT_EQ(std::make_tuple(z[0].m_nBeginHour, z[0].m_nBeginMinute, z[0].m_nEndHour, z[0].m_nEndMinute),
              std::make_tuple(7, 5, 25, 61));
    // A zone that names no days gets all the bits, 255.
    EXPECT_EQ(z[0].m_nDows, 255);
    EXPECT_EQ(z[0].m_sDescription, QStringLiteral("a"));
    // The non-object did not take an index; unreadable times keep 00:00 and 23:59, days out of range 255.
    EXPECT_FALSE(z[1].m_fEnabled);
    // "8.30" has a dot where a colon is expected, so the whole time is dropped; the 8 is not kept
    // as the hour.
    EXPECT_EQ(std::make_tuple(z[1].m_nBeginHour, z[1].m_nBeginMinute, z[1].m_nEndHour, z[1].m_nEndMinute),
              std::make_tuple(0, 0, 23, 59));
    // 300 is not cut to its low byte, which would give 44.
    EXPECT_EQ(z[1].m_nDows, 255);
    // The "out" part goes to the second side under the same zone index as the element that holds
    // it.
    const auto& o = c.m_aIOs[1]->m_aTimeZones[1];
    EXPECT_TRUE(o.m_fEnabled);
    EXPECT_EQ(std::make_tuple(o.m_nBeginHour, o.m_nBeginMinute, o.m_nDows), std::make_tuple(1, 2, 3));
    EXPECT_TRUE(z[6].m_sDescription.isEmpty()); // the eighth object is ignored
    EXPECT_FALSE(z[6].m_fEnabled);
    EXPECT_EQ(c.m_aModeTzs[0].m_nCtrMode, TCtrMode::cmInactive); // Normal reads as Inactive
    EXPECT_EQ(c.m_aModeTzs[1].m_nCtrMode, TCtrMode::cmFree);
}

TEST_F(CtrDoc, KeysMergeByCellOrReplaceTheListWithTheClearOption)
{
    TCtrInfo& c = NewCtr({}, 4);
    c.OpenCardsDump();
    AddKey(c, 0x11, 0, -1);
    AddKey(c, 0x22, 1, -1);
    // Three usable keys: "zz" is not a number and 7 is not an object, so both are passed over
    // without failing the import.
    const char* kDoc = R"({"keys":{"keysSort":2,"keys":[
        {"key":"000000000011","cell":2,"access":7},
        {"key":"000000000033","cell":5000},
        {"key":"000000000044","cell":-2,"type":2,"keyFlags":4},
        {"key":"zz"}, 7]}})";
    // Without the clear option only a cell match finds a key: 0x11 is added again.
    ASSERT_TRUE(ApplyCtrJson(c, Parse(kDoc), false, nullptr));
    // The controller's keys sit in cells 0 and 1, and the document names 2, 5000 and -2. Nothing
    // matches, so the three are added to the two, and 0x11 is in the list twice.
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 5);
    EXPECT_EQ(c.m_oCardsDump->m_nKeySort, 2);

    TCtrInfo& d = NewCtr({}, 4);
    d.OpenCardsDump();
    AddKey(d, 0x11, 0, -1);
    AddKey(d, 0x22, 1, -1);
    ASSERT_TRUE(ApplyCtrJson(d, Parse(kDoc), true, nullptr));
    const TDKeyList& keys = d.m_oCardsDump->m_oKeys;
    // With the clear option 0x11 is found by its number and updated, 0x22 is not in the document
    // and goes, and the other two are added.
    ASSERT_EQ(keys.Count(), 3);
    EXPECT_EQ(keys[0]->m_rKeyNum, Num(0x11)); // matched by number, moved to cell 2
    EXPECT_EQ(keys[0]->m_aBanks[0].m_nCell, 2);
    EXPECT_EQ(keys[0]->m_aBanks[0].m_nAccess, 7);
    // A key that the document names must not stay marked for deletion by the clearing.
    EXPECT_EQ(keys[0]->m_nFlags & dkmDelete, 0u);
    // Only the refusal of 5000 is checked, not which value takes its place.
    EXPECT_NE(keys[1]->m_aBanks[0].m_nCell, 5000); // read as "no cell yet"
    EXPECT_EQ(keys[2]->m_aBanks[0].m_nCell, -2);
    EXPECT_EQ(keys[2]->m_nKeyType, TKeyType::ktBlocking);
    EXPECT_TRUE(keys[2]->m_rKeyNum.IsDual());
    EXPECT_EQ(d.GetKeyByNum(Num(0x22), false, 0), nullptr);
}

TEST_F(CtrDoc, EventLogSettingsFromADocumentStayInsideTheDocumentsFolder)
{
    TKeyFormatList fmts;
    fmts.AddFormat(QStringLiteral("Dallas"));
    fmts.AddFormat(QStringLiteral("Mine"));
    TCtrInfo& c = NewCtr({}, 4);
    // Starts with individual settings on and a folder of its own, so that each later check can
    // tell a value that was kept from one that was reset.
    c.SetEvLogParams(false, true, QStringLiteral("own"), 0, TEvLogSplitMode::elsNone, nullptr, -1);
    ASSERT_TRUE(ApplyCtrJson(c, Parse(R"({"eventLog":{"enabled":true,"dir":"/etc/cron.d","keyFormat":"Mine",
                                          "splitMode":2,"readIdx":4}})"),
                             false, &fmts));
    EXPECT_TRUE(c.EventLog());
    // Unlike the main block, a member missing from the event-log block does not keep its value:
    // "individual" was true and falls back to false.
    EXPECT_FALSE(c.EvLogIndividual());
    // The absolute path is refused and the old folder stays, while the other members of the same
    // block are applied.
    EXPECT_EQ(c.m_sEvLogDir, QStringLiteral("own"));
    EXPECT_EQ(GetFormatName(c.m_pEvLogKeyFmt), QStringLiteral("Mine"));
    EXPECT_EQ(c.m_nEvLogSplit, TEvLogSplitMode::elsByMonth);
    EXPECT_EQ(c.m_nEvLogIdx, 4);

    ApplyCtrJson(c, Parse(R"({"eventLog":{"dir":"../../x","keyFormat":"Nope","splitMode":7}})"), false, &fmts);
    // Climbing out with ".." is refused in the same way.
    EXPECT_EQ(c.m_sEvLogDir, QStringLiteral("own"));
    // A format name that is not in the list clears the format instead of leaving "Mine", and split
    // mode 7, which is no known mode, reads as by day.
    EXPECT_EQ(c.m_pEvLogKeyFmt, nullptr);
    EXPECT_EQ(c.m_nEvLogSplit, TEvLogSplitMode::elsByDay);
    // The document gives no read index, so the 4 from before is replaced by -1.
    EXPECT_EQ(c.m_nEvLogIdx, -1);

    // Old documents: numeric key-format codes and individual settings by default.
    ApplyCtrJson(c, Parse(R"({"info":{"version":"1.1"},"eventLog":{"dir":"logs/x","keyFormat":1}})"), false, &fmts);
    // The same missing member that read as false above reads as true here, because the document
    // states version 1.1.
    EXPECT_TRUE(c.EvLogIndividual());
    EXPECT_EQ(GetFormatName(c.m_pEvLogKeyFmt), QStringLiteral("Dallas"));
    EXPECT_EQ(c.m_sEvLogDir, QStringLiteral("logs/x"));
}

TEST_F(CtrDoc, FilesThatAreNotDocumentsChangeNothing)
{
    TCtrInfo& c = NewCtr({}, 4);
    c.OpenCardsDump();
    AddKey(c, 0x11, 0, -1);
    // Cleared after the key is added, so that a modified flag seen at the end can only come from
    // the imports.
    c.SetCardsDumpModifiedFlag(false);
    QFile f(File("bad.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"keys\": [");
    f.close();
    // The clear option is on, so an import that emptied the keys before parsing would be caught by
    // the count below.
    EXPECT_FALSE(c.ImportFromJsonFile(File("bad.json"), true));
    QFile g(File("array.json"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("[1,2]");
    g.close();
    EXPECT_FALSE(c.ImportFromJsonFile(File("array.json"), true));
    // A file that cannot be opened throws, whereas a file with unusable content returns false.
    EXPECT_THROW(c.ImportFromJsonFile(File("missing.json"), true), EFOpenError);
    ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), 1);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys[0]->m_nFlags & dkmDelete, 0u);
    EXPECT_FALSE(c.m_oCardsDump->m_fModified);
}

// A document is checked before anything changes: other programs' JSON, an empty object or a document
// of another format would otherwise empty the key memory when the import replaces the keys.
TEST_F(CtrDoc, ImportRefusesWhatIsNotAControllerDocumentAndSaysWhy)
{
    TCtrInfo& c = NewCtr({}, 4);
    c.OpenCardsDump();
    AddKey(c, 0x11, 0, -1);
    AddKey(c, 0x22, 1, -1);
    c.SetCardsDumpModifiedFlag(false);
    // The brackets are balanced, so it is the depth that gets refused. The reason expected is the
    // nesting limit of 512, not that the text is an array.
    const QByteArray aDeep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const struct
    {
        const char* pWhat;
        QByteArray aText;
        // A part of the expected reason, enough to tell which check refused the document.
        const char* pWhy;
    } aCases[] = {
        {"empty object", "{}", "not a controller document"},
        {"other program", R"({"info":{"name":"Other.App","version":"1.4"},"keys":{"keys":[]}})",
         "not a controller document"},
        {"settings file", R"({"info":{"name":"Brelvapp","version":"3.3"}})", "not a controller document"},
        {"no version", R"({"info":{"name":"Brelvapp.Ctr"},"keys":{"keys":[]}})", "names no version"},
        {"newer format", R"({"info":{"name":"Brelvapp.Ctr","version":"2.0"},"keys":{"keys":[]}})",
         "version 2.0 is not one"},
        {"not JSON", "{\"keys\": [", "not valid JSON"},
        {"array", "[1,2]", "not a JSON object"},
        {"deeply nested", aDeep, "nest deeper than 512"},
    };
    for (const auto& t : aCases) {
        SCOPED_TRACE(t.pWhat);
        QFile f(File("doc.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(t.aText);
        // Closed before the import, so that the buffered text is in the file when it is read.
        f.close();
        QString sWhy;
        EXPECT_FALSE(c.ImportFromJsonFile(File("doc.json"), true, nullptr, &sWhy));
        EXPECT_TRUE(sWhy.contains(QLatin1String(t.pWhy))) << sWhy.toStdString();
        // The reason names the file along with the cause.
        EXPECT_TRUE(sWhy.contains(File("doc.json"))) << sWhy.toStdString();
        // All the cases share one controller, so a lost key ends the test here instead of
        // misleading the cases that follow.
        ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), 2);
        EXPECT_FALSE(c.m_oCardsDump->m_fModified);
    }
    // The same format of an older minor version is read.
    QFile f(File("doc.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"info":{"name":"Brelvapp.Ctr","version":"1.1"},"keys":{"keys":[{"key":"33","cell":2}]}})");
    f.close();
    EXPECT_TRUE(c.ImportFromJsonFile(File("doc.json"), true));
    // The import replaces the keys: 0x11 and 0x22 go and only the new key is left. Its number,
    // "33", is accepted without padding to 12 digits.
    ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), 1);
}

} // namespace
