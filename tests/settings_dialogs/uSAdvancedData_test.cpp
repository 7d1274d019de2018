// The rules of the advanced settings page without a screen: the handbook's tree, the bindings of the
// properties to the working copy (display, editors, saving, resets) as tables of cases, and the modes
// of a camera read through the fake camera source.

#include "settings_dialogs/uSAdvancedData.h"

#include "support/FakeWebCamSource.h"
#include "foundation/uAppSettingsFields.h"
#include "foundation/uGuiHandbooks.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

// Feeds hand-set field values and typed input through one TSAdvancedData and compares what it
// shows, stores and returns. The fixture keeps the working settings, a camera log and the data
// object together, so a test can write a field directly and read it back through the data object,
// or the other way round. Cases in a table run in order on the same settings, so a later row may
// build on what an earlier one left behind. The plain TEST cases need no settings and check
// parsing, rounding and lookup on their own.
class SAdvancedData : public ::testing::Test
{
protected:
    // Decimal texts such as "0.06" and "2147483.647" are compared literally, so the default locale
    // must be one with a point and no grouping. TearDown puts the system locale back for the tests
    // that follow.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    static TAdvEnvironment Env()
    {
        // Each value here turns up in an expected text: the primary screen index 1 gives "Primary
        // [1] Right HDMI-1", the list separator gives "<Auto> [;]" and the automatic camera gives
        // "<Auto> [Fake Cam]". Changing one means changing the cases too.
        TAdvEnvironment env;
        env.m_aScreens = {QStringLiteral("Left DP-1"), QStringLiteral("Right HDMI-1")};
        env.m_nPrimaryScreen = 1;
        env.m_chListSep = QLatin1Char(';');
        env.m_aWebCams = {QStringLiteral("Fake Cam"), QStringLiteral("Other Cam")};
        env.m_sAutoWebCam = QStringLiteral("Fake Cam");
        return env;
    }

    // The order of these three members matters, because members are built in declaration order.
    // m_oData is given m_oWork and a callback that uses m_rCamLog, so it comes last and is also
    // destroyed first.
    TAppSettingsFields m_oWork;
    TFakeCamLog m_rCamLog;
    TSAdvancedData m_oData{m_oWork, WithFakeCam(Env())};

    TAdvEnvironment WithFakeCam(TAdvEnvironment AEnv)
    {
        // The callback holds this and makes a new source at each call, and the sources share one
        // log. A test can therefore count camera starts without holding the source itself.
        AEnv.m_fnWebCamSource = [this] { return std::make_unique<TFakeWebCamSource>(m_rCamLog); };
        return AEnv;
    }
};

// Walks depth first and puts a node before its children, appending to VIds without clearing it, so
// one vector gathers the whole tree.
void CollectIds(const std::vector<TAdvPropNode>& ANodes, std::vector<int>& VIds)
{
    for (const TAdvPropNode& n : ANodes) {
        VIds.push_back(n.m_nId);
        CollectIds(n.m_aChildren, VIds);
    }
}

TEST(SAdvancedTree, TheProgramsHandbookHoldsEveryCategoryAndPropertyOnce)
{
    // Reads the program's own resource, so adding or removing an entry there also means updating
    // the totals of 66 nodes and 8 top categories below.
    const std::vector<TAdvPropNode> tree = ParseAdvProperties(LoadHandbookResource(QStringLiteral("rProperties")));
    std::vector<int> ids;
    CollectIds(tree, ids);
    EXPECT_EQ(ids.size(), 66u);
    EXPECT_EQ(tree.size(), 8u);
    std::vector<int> props;
    // Ids from 100 up are properties and lower ones are categories. Just the properties are
    // compared with PropertyIds().
    for (int id : ids)
        if (id >= 100)
            props.push_back(id);
    // The handbook lists properties by category, not by number, so they are sorted before the
    // comparison. A duplicate or a missing id would make the two lists differ.
    std::sort(props.begin(), props.end());
    EXPECT_EQ(props, TSAdvancedData::PropertyIds());
    // A set drops repeats, so equal sizes prove that no id occurs twice, categories included.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(SAdvancedTree, NodesOutsideTheRangesAreLeftOutWithTheirChildren)
{
    // The text starts with a UTF-8 byte order mark, which the parser has to skip. Ids are cut to 8
    // bits before the range check: 355 - 256 = 99 falls outside and is dropped, while 356 - 256 =
    // 100 is kept as property 100. Id 50 is in neither range, and its child 100 goes with it
    // instead of moving up a level.
    const QByteArray json = "\xEF\xBB\xBF{\"properties\":[{\"id\":1,\"name\":\"A\",\"properties\":["
                            "{\"id\":50,\"name\":\"skip\",\"properties\":[{\"id\":100,\"name\":\"lost\"}]},"
                            "{\"id\":355,\"name\":\"8-bit 99\"},"
                            "{\"id\":356,\"name\":\"8-bit 100\",\"hint\":\"h\"}]},"
                            "{\"id\":13,\"name\":\"no\"}]}";
    const std::vector<TAdvPropNode> tree = ParseAdvProperties(json);
    ASSERT_EQ(tree.size(), 1u);
    // One child proves both points at once: had the "lost" node been lifted to its parent, there
    // would be two with id 100. The hint checked below tells which of them survived.
    ASSERT_EQ(tree[0].m_aChildren.size(), 1u);
    EXPECT_EQ(tree[0].m_aChildren[0].m_nId, 100);
    EXPECT_EQ(tree[0].m_aChildren[0].m_sHint, QStringLiteral("h"));
    // Valid JSON whose root is not an object and text that is no JSON both give an empty tree, not
    // an error.
    EXPECT_TRUE(ParseAdvProperties("[1,2]").empty());
    EXPECT_TRUE(ParseAdvProperties("not json").empty());
}

TEST_F(SAdvancedData, DisplayTexts)
{
    // fnSet prepares the field, then the text for nId is read. The settings are not renewed
    // between cases, so each case sets the field that its own text depends on.
    struct TCase
    {
        int nId;
        std::function<void(TAppSettingsFields&)> fnSet;
        const char* sText;
    };
    // A ticked check box shows one space and an unticked one an empty text. Times are stored in
    // milliseconds and shown in seconds, so 60 becomes "0.06", and an unsigned 0xFFFFFFFF shows as
    // "-1". Values outside a list stay visible as numbers: stop bits 7 gives "[7]", and screen 5
    // of two gives "5". The automatic choices add in brackets what they currently resolve to.
    const TCase cases[] = {
        {100, [](auto& s) { s.m_fSnapToEdges = false; }, ""},
        {100, [](auto& s) { s.m_fSnapToEdges = true; }, " "},
        {136, [](auto& s) { s.m_nDLogComponents = {}; }, ""},
        {136, [](auto& s) { s.m_nDLogComponents = {TLogComponent::lcCvt}; }, " "},
        {107, [](auto& s) { s.m_nAppMsgsMax = 128; }, "128"},
        {112, [](auto& s) { s.m_nUdpScanPeriod = 5000; }, "5"},
        {119, [](auto& s) { s.m_nScanRangeTO = 60; }, "0.06"},
        {151, [](auto& s) { s.m_nUdpRequestTO = 2147483647; }, "2147483.647"},
        {111, [](auto& s) { s.m_nCvtCheckPeriod = 0xFFFFFFFFu; }, "-1"},
        {111, [](auto& s) { s.m_nCvtCheckPeriod = 1500; }, "1.5"},
        {154, [](auto& s) { s.m_nCvtConnectTO = 0; }, "0"},
        {110, [](auto& s) { s.m_nCvtStopBits = 1; }, "1.5"},
        {110, [](auto& s) { s.m_nCvtStopBits = 7; }, "[7]"},
        {121, [](auto& s) { s.m_nPopupScreen = -1; }, "Primary [1] Right HDMI-1"},
        {121, [](auto& s) { s.m_nPopupScreen = 0; }, "0 Left DP-1"},
        {121, [](auto& s) { s.m_nPopupScreen = 5; }, "5"},
        {122, [](auto& s) { s.m_nPopupPlace = TPopupPlacement::ppTopRight; }, "Top Right"},
        {128, [](auto& s) { s.m_sWebCam = QStringLiteral("<auto>"); }, "<Auto> [Fake Cam]"},
        {128, [](auto& s) { s.m_sWebCam = QStringLiteral("Other Cam"); }, "Other Cam"},
        {130, [](auto& s) { s.m_fCsvUtf8 = true; }, "UTF-8"},
        {131, [](auto& s) { s.m_chCsvSep = QChar(); }, "<Auto> [;]"},
        {131, [](auto& s) { s.m_chCsvSep = QLatin1Char('|'); }, "|"},
        {133, [](auto& s) { s.m_nDLogLevel = TLogLevel::llWarning; }, "Warning"},
        {133, [](auto& s) { s.m_nDLogLevel = TLogLevel::llDisabled; }, ""},
        {140, [](auto& s) { s.m_nDLogMaxSize = 0xFFFFFFFFu; }, "unlimited"},
        {140, [](auto& s) { s.m_nDLogMaxSize = 10; }, "10"},
        {148, [](auto& s) { s.m_nTabShowClose = TSmartTabShowClose::stscShowMouseOver; }, "Show on hover"},
        {150, [](auto& s) { s.m_aExcludeCom = {QStringLiteral("COM1"), QStringLiteral("COM2")}; }, "COM1 COM2 "},
        {120, [](auto&) {}, ""},
        {134, [](auto&) {}, ""},
        {3, [](auto&) {}, ""},
    };
    for (const TCase& c : cases) {
        c.fnSet(m_oWork);
        EXPECT_EQ(m_oData.DisplayValue(c.nId), QString::fromUtf8(c.sText)) << c.nId;
    }
}

TEST_F(SAdvancedData, NumbersSavedWithinTheEditorsBounds)
{
    // dTyped is what the user enters, in seconds for the time properties, and nStored is what must
    // reach the field. fnGet widens to 64 bits so that signed and unsigned fields compare alike.
    struct TCase
    {
        int nId;
        double dTyped;
        int64_t nStored;
        std::function<int64_t(const TAppSettingsFields&)> fnGet;
    };
    // The field is unsigned, so the stored 0xFFFFFFFF is first turned into a signed 32-bit value
    // to read as -1. Widening it directly would give 4294967295.
    const auto checkPeriod = [](const TAppSettingsFields& s) { return int64_t(int32_t(s.m_nCvtCheckPeriod)); };
    // The tab width rows depend on their order. The minimum is cut to the maximum 200, then a
    // maximum of 0 is raised to that minimum. With the minimum lowered to 150, a typed 0 gives
    // 150, and with the minimum at 0 the maximum still stops at 21. Halves round to the even
    // millisecond: 0.0025 s is 2.5 ms and gives 2, while 0.0035 s gives 4.
    const TCase cases[] = {
        {111, -0.5, -1, checkPeriod},                                  // any negative: never
        {111, 0.0025, 2, checkPeriod},                                 // halves to even
        {111, 0.0035, 4, checkPeriod},                                 // halves to even
        {154, 0, 0, [](const auto& s) { return s.m_nCvtConnectTO; }},  // 0 stays 0
        {117, -1, -1, [](const auto& s) { return s.m_nExtAskPeriod; }},
        {112, 0, 1, [](const auto& s) { return s.m_nUdpScanPeriod; }}, // at least 0.001 s
        {151, 1e12, 2147483647, [](const auto& s) { return s.m_nUdpRequestTO; }}, // no wrap
        {151, 2147483.6475, 2147483647, [](const auto& s) { return s.m_nUdpRequestTO; }},
        {124, 10, 80, [](const auto& s) { return s.m_nPopupWidth; }},
        {124, 999999999, 4096, [](const auto& s) { return s.m_nPopupWidth; }},
        {125, 999999999, 4096, [](const auto& s) { return s.m_nPopupHeight; }},
        // The minimum tab width stays at most the maximum (200), the maximum at least the minimum.
        {145, 999999999, 200, [](const auto& s) { return s.m_nTabMinWidth; }},
        {146, 0, 200, [](const auto& s) { return s.m_nTabMaxWidth; }},
        {145, 150, 150, [](const auto& s) { return s.m_nTabMinWidth; }},
        {146, 0, 150, [](const auto& s) { return s.m_nTabMaxWidth; }},
        {146, 999999999, 1000, [](const auto& s) { return s.m_nTabMaxWidth; }},
        {145, 0, 0, [](const auto& s) { return s.m_nTabMinWidth; }},
        {146, 5, 21, [](const auto& s) { return s.m_nTabMaxWidth; }},
        {115, 123456, 99999, [](const auto& s) { return s.m_nSyncClockSec; }},
        {140, -1, -1, [](const auto& s) { return int64_t(int32_t(s.m_nDLogMaxSize)); }},
        {153, 0, 0, [](const auto& s) { return int64_t(s.m_nAutoExitSec); }},
    };
    for (const TCase& c : cases) {
        // The returned flag is left unchecked here, since some rows store what is already there,
        // such as the second 200 in the tab width rows.
        m_oData.StoreNumber(c.nId, c.dTyped);
        EXPECT_EQ(c.fnGet(m_oWork), c.nStored) << c.nId << " typed " << c.dTyped;
    }
    // An unchanged value is not a change.
    EXPECT_FALSE(m_oData.StoreNumber(153, 0));
    // The last row for 111 stored 4 ms, which reads back as 0.004 s.
    EXPECT_EQ(m_oData.DisplayValue(111), QStringLiteral("0.004"));
    // A stored -1 comes back to the editor as -1, not as -0.001 s, so the special value survives
    // opening and saving.
    EXPECT_EQ(m_oData.EditNumber(117), -1);
}

TEST(SAdvancedSeconds, RoundingAndTheEndsOfTheRange)
{
    // 0.5 ms and 1.5 ms lie halfway between whole numbers and go to the even neighbours 0 and 2.
    // Rounding halves up would give 1 and 2.
    EXPECT_EQ(SecondsToMs(0.0005), 0);
    EXPECT_EQ(SecondsToMs(0.0015), 2);
    EXPECT_EQ(SecondsToMs(2147483.647), 2147483647);
    // This is 2147483648 ms, one more than a signed 32-bit value holds. Clamping has to come
    // before the conversion to an integer, because converting an out-of-range or infinite double
    // is undefined in C++.
    EXPECT_EQ(SecondsToMs(2147483.648), 2147483647);
    EXPECT_EQ(SecondsToMs(std::numeric_limits<double>::infinity()), 2147483647);
    EXPECT_EQ(SecondsToMs(-1e12), std::numeric_limits<int32_t>::min());
}

TEST_F(SAdvancedData, ListsLoadAndStoreByPosition)
{
    // fStored is the expected return of StoreIndex. Where it is false, fnCheck proves that the
    // field kept its earlier value.
    struct TCase
    {
        int nId;
        int nIdx;
        bool fStored;
        std::function<bool(const TAppSettingsFields&)> fnCheck;
    };
    // A list position is not always the stored value. The screen list starts with the primary
    // screen, stored as -1, so position 2 stores screen 1. Position 0 of the separator list stores
    // a null character for automatic. Position 3 of the stop bits is past the end and is refused,
    // as is -1, which a combo box reports when nothing is selected.
    const TCase cases[] = {
        {110, 1, true, [](const auto& s) { return s.m_nCvtStopBits == 1; }},
        {110, 3, false, [](const auto& s) { return s.m_nCvtStopBits == 1; }},
        {122, 0, true, [](const auto& s) { return s.m_nPopupPlace == TPopupPlacement::ppTopLeft; }},
        {122, 4, false, [](const auto& s) { return s.m_nPopupPlace == TPopupPlacement::ppTopLeft; }},
        {148, 4, false, [](const auto& s) { return s.m_nTabShowClose == TSmartTabShowClose::stscShowActiveAndMouseOver; }},
        {148, 5, false, [](const auto& s) { return s.m_nTabShowClose == TSmartTabShowClose::stscShowActiveAndMouseOver; }},
        {133, 0, true, [](const auto& s) { return s.m_nDLogLevel == TLogLevel::llAssert; }},
        {130, 1, true, [](const auto& s) { return s.m_fCsvUtf8; }},
        {131, 3, true, [](const auto& s) { return s.m_chCsvSep == QLatin1Char('\t'); }},
        {131, 0, true, [](const auto& s) { return s.m_chCsvSep.isNull(); }},
        {121, 2, true, [](const auto& s) { return s.m_nPopupScreen == 1; }},
        {121, 0, true, [](const auto& s) { return s.m_nPopupScreen == -1; }},
        {121, -1, false, [](const auto& s) { return s.m_nPopupScreen == -1; }},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(m_oData.StoreIndex(c.nId, c.nIdx), c.fStored) << c.nId << " at " << c.nIdx;
        EXPECT_TRUE(c.fnCheck(m_oWork)) << c.nId << " at " << c.nIdx;
    }
    // A separator missing from the list selects the automatic entry at 0, although DisplayValue
    // shows the character itself.
    m_oWork.m_chCsvSep = QLatin1Char('|');
    EXPECT_EQ(m_oData.EditIndex(131), 0);
    m_oWork.m_chCsvSep = QLatin1Char(';');
    EXPECT_EQ(m_oData.EditIndex(131), 2);
    // The tab is listed as the two visible characters backslash and t, while choosing that entry
    // stores a real tab character.
    EXPECT_EQ(m_oData.EditItems(131).last(), QStringLiteral("\\t"));
    // Unlike the separator, an unknown screen selects nothing, so the list does not pass it off as
    // the primary one.
    m_oWork.m_nPopupScreen = 9;
    EXPECT_EQ(m_oData.EditIndex(121), -1);
}

TEST_F(SAdvancedData, ExcludedPortsSortedWithOnlySerialNamesInCapitals)
{
    // Semicolons, commas and spaces all separate names, and the list is stored in capitals and
    // sorted.
    EXPECT_TRUE(m_oData.StoreText(150, QStringLiteral("com3;COM1, com2")));
    EXPECT_EQ(m_oWork.m_aExcludeCom, (QStringList{"COM1", "COM2", "COM3"}));
    EXPECT_EQ(m_oData.DisplayValue(150), QStringLiteral("COM1 COM2 COM3 "));
    // The same three ports in another order and case end up as the same list, so nothing counts as
    // changed.
    EXPECT_FALSE(m_oData.StoreText(150, QStringLiteral("COM2 COM3 com1")));
    // The device search compares paths exactly: they keep their case.
    EXPECT_TRUE(m_oData.StoreText(150, QStringLiteral(" /dev/ttyUSB0 ;; com10 ,/dev/serial/by-id/Ab ")));
    // Empty pieces and outer spaces are dropped. The com name is capitalised while the paths keep
    // their case, and the slash sorts before the letter C.
    EXPECT_EQ(m_oWork.m_aExcludeCom, (QStringList{"/dev/serial/by-id/Ab", "/dev/ttyUSB0", "COM10"}));
    EXPECT_TRUE(m_oData.StoreText(150, QString()));
    EXPECT_TRUE(m_oWork.m_aExcludeCom.isEmpty());
}

TEST_F(SAdvancedData, CheckBoxesAndComponents)
{
    EXPECT_TRUE(m_oData.ToggleCheck(132));
    EXPECT_TRUE(m_oWork.m_fDebugLog);
    // Component 137 is on by default, so one toggle takes lcCtrSearch out of the set.
    EXPECT_TRUE(m_oData.ToggleCheck(137));
    EXPECT_FALSE(m_oWork.m_nDLogComponents.Contains(TLogComponent::lcCtrSearch));
    EXPECT_FALSE(m_oData.ToggleCheck(133)); // a value row
    EXPECT_FALSE(m_oData.ToggleCheck(9));
    // The first call still finds components to clear. The second finds an empty set and reports no
    // change.
    EXPECT_TRUE(m_oData.SetAllComponents(false));
    EXPECT_FALSE(m_oData.SetAllComponents(false));
    // Resetting one component restores its own bit and leaves the others cleared. Resetting the
    // group 134 brings back the whole default set, 62, which is bits 1 to 5.
    EXPECT_TRUE(m_oData.ResetProperty(136));
    EXPECT_EQ(m_oWork.m_nDLogComponents, TLogComponents{TLogComponent::lcCvt});
    EXPECT_TRUE(m_oData.ResetProperty(134));
    EXPECT_EQ(m_oWork.m_nDLogComponents.ToBits(), 62u);
}

TEST_F(SAdvancedData, PageResetKeepsFourPropertiesWhichResetValueRestores)
{
    EXPECT_FALSE(m_oData.ResetPage()); // all at their reset values
    m_oWork.m_fShowToolbarHint = false;
    m_oWork.m_fTabRecentUse = false;
    m_oWork.m_nAutoExitSec = 30;
    m_oWork.m_nCvtConnectTO = 1000;
    // All four changed fields belong to the properties that a page reset leaves alone, so the call
    // must report that nothing changed.
    EXPECT_FALSE(m_oData.ResetPage()); // only the kept ones differ
    m_oWork.m_nUdpTries = 9;
    m_oWork.m_sWebCam = QStringLiteral("Other Cam");
    m_oWork.m_aExcludeCom = {QStringLiteral("COM4")};
    m_oWork.m_nDLogComponents = {};
    m_oWork.m_nDLogMaxSize = 7;
    // A true return means that at least one property was reset. The checks below cover number,
    // text, list and bit set fields, and then that the four kept values are still the changed
    // ones.
    EXPECT_TRUE(m_oData.ResetPage());
    EXPECT_EQ(m_oWork.m_nUdpTries, 2);
    EXPECT_EQ(m_oWork.m_sWebCam, QStringLiteral("<auto>"));
    EXPECT_EQ(m_oWork.m_aExcludeCom, QStringList{QStringLiteral("COM1")});
    EXPECT_EQ(m_oWork.m_nDLogComponents.ToBits(), 62u);
    EXPECT_EQ(m_oWork.m_nDLogMaxSize, 0xFFFFFFFFu);
    EXPECT_FALSE(m_oWork.m_fShowToolbarHint);
    EXPECT_FALSE(m_oWork.m_fTabRecentUse);
    EXPECT_EQ(m_oWork.m_nAutoExitSec, 30u);
    EXPECT_EQ(m_oWork.m_nCvtConnectTO, 1000);
    // Resetting one property at a time has no exceptions, so each of the four reports a change and
    // returns to its default.
    for (int id : {104, 149, 153, 154})
        EXPECT_TRUE(m_oData.ResetProperty(id)) << id;
    const TAppSettingsFields defaults;
    EXPECT_EQ(m_oWork.m_fShowToolbarHint, defaults.m_fShowToolbarHint);
    EXPECT_EQ(m_oWork.m_fTabRecentUse, defaults.m_fTabRecentUse);
    EXPECT_EQ(m_oWork.m_nAutoExitSec, defaults.m_nAutoExitSec);
    EXPECT_EQ(m_oWork.m_nCvtConnectTO, defaults.m_nCvtConnectTO);
}

// ResetProperty returns false when the field already has its reset value. Running it over each
// property of fresh settings therefore shows up a reset value that has drifted from the default in
// the settings fields.
TEST_F(SAdvancedData, ResetValuesAreTheSettingsDefaults)
{
    // On the store's defaults no property has anything to reset.
    for (int id : TSAdvancedData::PropertyIds())
        EXPECT_FALSE(m_oData.ResetProperty(id)) << id;
}

TEST_F(SAdvancedData, WebCamModesOfTheChosenCamera)
{
    // Mode -1 means automatic, and the text then shows the mode the camera would use. The list
    // puts that entry first, so mode n stands at position n + 1.
    m_oWork.m_nWebcamMode = -1;
    EXPECT_EQ(m_oData.DisplayValue(129), QStringLiteral("<Auto> [800x600x32, 25 fps]"));
    EXPECT_EQ(m_oData.EditItems(129),
              (QStringList{"<Auto> [800x600x32, 25 fps]", "0 [640x480x32, 30 fps]", "1 [320x240x32, 15 fps]"}));
    m_oWork.m_nWebcamMode = 1;
    EXPECT_EQ(m_oData.DisplayValue(129), QStringLiteral("1 [320x240x32, 15 fps]"));
    EXPECT_EQ(m_oData.EditIndex(129), 2);
    // A mode the camera does not offer is kept and shown as a plain number, with no list entry
    // selected.
    m_oWork.m_nWebcamMode = 7;
    EXPECT_EQ(m_oData.DisplayValue(129), QStringLiteral("7"));
    EXPECT_EQ(m_oData.EditIndex(129), -1);
    EXPECT_EQ(m_oData.EditText(129), QStringLiteral("7"));
    // The number at the start of the text is taken and the rest is ignored. It need not be a
    // listed mode, and a text without a number falls back to -1.
    EXPECT_TRUE(m_oData.StoreText(129, QStringLiteral(" 12 [whatever]")));
    EXPECT_EQ(m_oWork.m_nWebcamMode, 12);
    EXPECT_TRUE(m_oData.StoreText(129, QStringLiteral("none")));
    EXPECT_EQ(m_oWork.m_nWebcamMode, -1);
    EXPECT_EQ(m_rCamLog.nStarts, 0); // modes are read with grabbing off

    // Another camera (not openable): no modes, plain numbers; its modes read anew.
    EXPECT_TRUE(m_oData.StoreIndex(128, 2));
    EXPECT_EQ(m_oWork.m_sWebCam, QStringLiteral("Other Cam"));
    EXPECT_FALSE(m_oData.WebcamModesInit());
    m_oWork.m_nWebcamMode = 0;
    EXPECT_EQ(m_oData.DisplayValue(129), QStringLiteral("0"));
    EXPECT_EQ(m_oData.EditItems(129), QStringList{QStringLiteral("<Auto>")});
    EXPECT_TRUE(m_oData.StoreIndex(128, 0));
    EXPECT_EQ(m_oWork.m_sWebCam, QStringLiteral("<auto>"));
}

TEST(SAdvancedCollapsed, FoundWhateverTheOrder)
{
    // The stored list may come in any order. A binary search for 3 in this one would end at 134
    // and miss it.
    const std::vector<uint16_t> unsorted = {134, 3, 11};
    for (int id : {3, 11, 134})
        EXPECT_TRUE(IsCollapsedId(unsorted, id)) << id;
    EXPECT_FALSE(IsCollapsedId(unsorted, 12));
}

} // namespace
