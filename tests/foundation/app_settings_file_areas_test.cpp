// Reading rules of the settings file's areas: kinds, ranges and conversions key by key, and the
// lists, windows, tool bars, columns and themes with their special rules.

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"

#include <gtest/gtest.h>

namespace {

// Reads a document made of an "info" of that version and the given members into fresh settings.
void ReadDoc(TAppSettings& s, const char* AMembers, const char* AVersion = "1.13")
{
    // With empty AMembers the comma is left out as well, so the text stays valid JSON: just the
    // "info" object between the outer braces.
    const QByteArray text = QByteArray(R"({"info":{"name":"Brelvapp","version":")") + AVersion + "\"}" +
                            (AMembers[0] ? QByteArray(",") + AMembers : QByteArray()) + "}";
    const std::optional<TJSONValue> doc = JsonParse(text);
    // A failed ASSERT_ leaves this function but not the calling test. The settings then stay as
    // they were and the caller's own checks still run, so look at the first failure reported.
    ASSERT_TRUE(doc.has_value()) << text.toStdString();
    uint32_t nVersion = 0;
    // The check also fills nVersion, which the reader takes for its version gates, so it has to
    // run before AppSettingsFromJson.
    ASSERT_EQ(CheckAppSettingsDoc(*doc, nVersion), TSettingsDocCheck::sdcOk);
    TSettingsSecretsIn secrets;
    // The reading runs inside one update. Tests that watch notifications rely on EndUpdate having
    // called their handler by the time ReadDoc returns.
    s.BeginUpdate();
    AppSettingsFromJson(s, *doc, nVersion, secrets);
    s.EndUpdate();
}

// One document mixes wrong kinds, numbers out of range and good values, so each expectation also
// shows that a bad neighbour did not stop the reading. What happens to a bad value depends on its
// field: it is cut to the known bits, wrapped, turned into text or passed over.
TEST(AppSettingsFileAreas, MalformedValuesFallBackOneByOneAndTheRestIsRead)
{
    TAppSettings s(false);
    ReadDoc(s, R"("history":{"loadParams":4095,"saveParams":"7","tablesCollapse":0},
        "main":{"docDir":12,"singleInstance":false,"autoExitSec":1.5},
        "debugLog":{"enabled":"true","logLevel":0,"components":255,"maxSize":-1,"clearOnStartup":false},
        "Backup":{"dir":null,"mode":3,"duration":9,"max":[]},
        "checkForUpdates":{"remindDate":1,"checkDate":"5","autoPeriod":-1},
        "email":{"smtpPort":70000,"sslMode":"2","auth":true,"from":true},
        "popupMsg":{"pos":4,"timeout":-2,"width":{}})");
    // A flag set keeps the bits it knows: 4095 is twelve bits, of which the low ten stay, giving
    // 1023. The text "7" is not taken as a number, so saveParams stays at 127. The log components
    // below are cut in the same way, from 255 to 31.
    EXPECT_EQ(s.m_nLoadParams.ToBits(), 1023u);
    EXPECT_EQ(s.m_nSaveParams.ToBits(), 127u);
    EXPECT_TRUE(s.m_fTablesCollapse);
    // Text fields accept other scalars in their JSON spelling: 12 becomes "12" here, and further
    // down null becomes "null" and true becomes "true".
    EXPECT_EQ(s.m_sDocDir, QStringLiteral("12"));
    EXPECT_FALSE(s.m_fSingleInstance);
    EXPECT_EQ(s.m_nAutoExitSec, 5u);
    EXPECT_FALSE(s.m_fDebugLog);
    EXPECT_EQ(s.m_nDLogLevel, TLogLevel::llDebug);
    EXPECT_EQ(TAppSettings::LogComponentsToUInt(s.m_nDLogComponents), 31u);
    // A negative number in an unsigned 32-bit field wraps instead of being refused: -1 becomes
    // 4294967295. The same holds for autoPeriod, and for the popup timeout, where -2 becomes
    // 4294967294.
    EXPECT_EQ(s.m_nDLogMaxSize, 4294967295u);
    EXPECT_FALSE(s.m_fDLogClear);
    EXPECT_EQ(s.m_sBackupDir, QStringLiteral("null"));
    EXPECT_EQ(s.m_nBakStorMode, TBackupStorageMode::bsmDuration);
    EXPECT_EQ(s.m_nBakStorDuration, 9);
    EXPECT_EQ(s.m_nBakStorMax, 10);
    // The file counts seconds and the field counts days, so the value 1 becomes 1/86400 of a day
    // on top of the offset 25569. The text "5" in checkDate is not converted and leaves 0.
    EXPECT_EQ(s.m_dtUpdRemindDate, 25569.0 + 1.0 / 86400);
    EXPECT_EQ(s.m_dtUpdCheckDate, 0.0);
    EXPECT_EQ(s.m_nUpdAutoPeriod, 4294967295u);
    // A port that does not fit is dropped, not cut: 70000 cut to 16 bits would be 4464, but the
    // field stays at 465.
    EXPECT_EQ(s.m_nEMailSmtpPort, 465);
    EXPECT_EQ(s.m_nEMailSslMode, TEMailSSLMode::emsTLS);
    EXPECT_TRUE(s.m_fEMailAuth);
    EXPECT_EQ(s.m_sEMailFrom, QStringLiteral("true"));
    EXPECT_EQ(s.m_nPopupPlace, TPopupPlacement::ppBottomRight);
    EXPECT_EQ(s.m_nPopupTimeout, 4294967294u);
    EXPECT_EQ(s.m_nPopupWidth, 320);

    // Here whole areas have the wrong kind: a number for "history" and an array for "ui". They are
    // passed over and the "debugLog" area beside them is still read.
    TAppSettings t(false);
    ReadDoc(t, R"("debugLog":{"logLevel":6},"history":7,"ui":[])");
    EXPECT_EQ(t.m_nDLogLevel, TLogLevel::llVerbose);
    EXPECT_EQ(t.m_nLoadParams.ToBits(), 127u);
}

TEST(AppSettingsFileAreas, UiWithoutKeysStillRaisesItsFlags)
{
    TAppSettings s(false);
    TAppSettings::TAppSetUFlags seen;
    // The handler copies the flags while the notification runs, because they describe the update
    // in progress. It has to be removed before obs goes away, since obs is destroyed before s.
    struct TObs
    {
        TAppSettings* m_p;
        TAppSettings::TAppSetUFlags* m_pSeen;
        void On(TSimpleNotifier*) { *m_pSeen = m_p->U().m_nFlags; }
    } obs{&s, &seen};
    s.AddNotifyHandler<&TObs::On>(&obs);
    ReadDoc(s, R"("ui":{})");
    s.RemoveNotifyHandler(&obs);
    using enum TAppSettings::TAppSetUFlag;
    EXPECT_EQ(seen, TAppSettings::TAppSetUFlags({asufGui, asufTableHint, asufKeyFormat, asufTbHint}));
}

// List ids start at 1 and array positions at 0, so id 6 fills position 5 and id 3 position 2. An
// element without "pos" resets its window to unknown, and a "pos" of two numbers sets the place
// but resets the size. The values set beforehand make these resets visible.
TEST(AppSettingsFileAreas, WindowPlaces)
{
    TAppSettings s(false);
    s.m_aWinPos[0] = QPoint(1, 2);
    s.m_aWinSize[0] = QSize(3, 4);
    s.m_aWinPos[5] = QPoint(5, 6);
    ReadDoc(s, R"("ui":{"formPos":[{"id":1},{"id":6,"pos":"[10,20]"},{"id":34,"pos":"[1,1,1,1]"},
        {"id":3,"pos":"[-7,8,640,480]"},{"id":2,"pos":"[1,2,3,4]","state":3}]})");
    EXPECT_EQ(s.m_aWinPos[0], QPoint(WinPosUnknown, WinPosUnknown));
    EXPECT_EQ(s.m_aWinSize[0], QSize(WinPosUnknown, WinPosUnknown));
    EXPECT_EQ(s.m_aWinPos[5], QPoint(10, 20));
    EXPECT_EQ(s.m_aWinSize[5], QSize(WinPosUnknown, WinPosUnknown));
    EXPECT_EQ(s.m_aWinPos[2], QPoint(-7, 8));
    EXPECT_EQ(s.m_aWinSize[2], QSize(640, 480));
    EXPECT_TRUE(s.m_aWinState[0].IsEmpty()); // "state" counts for the main window only

    // Without the flags in the load set nothing is taken; the state needs hfMainFormState.
    TAppSettings t(false);
    // This load set holds the state flag alone. The position (1, 2) therefore survives the "pos"
    // in the file, while the "state" of the same element is taken.
    t.m_nLoadParams = {THistoryFlag::hfMainFormState};
    t.m_aWinPos[0] = QPoint(1, 2);
    ReadDoc(t, R"("ui":{"formPos":[{"id":1,"pos":"[9,9,9,9]","state":6}]})");
    EXPECT_EQ(t.m_aWinPos[0], QPoint(1, 2));
    EXPECT_EQ(t.m_aWinState[0], TWinStateFlags({TWinStateFlag::wsfMaximized}));
}

TEST(AppSettingsFileAreas, ToolbarsAndTheirButtons)
{
    TAppSettings s(false);
    // The copy is made before reading, because the test compares it with the same tool bar
    // afterwards. It must not be empty, or keeping the defaults could not be told from taking the
    // empty list.
    const TMyTools defaultItems = s.m_aToolBars[TMyToolbarId::mtbiTasks].m_aItems;
    ASSERT_FALSE(defaultItems.empty());
    ReadDoc(s, R"("ui":{"toolbars":[
        {"id":1,"align":3,"buttons":[{"id":77},{"id":3,"dropDown":true},"x"],"search":{"min":65537,"max":-2}},
        {"id":2,"align":2,"buttons":[]},
        {"id":3,"align":0,"visible":false},
        {"id":13,"visible":false}]})");
    const TMyToolbarSettings& main = s.m_aToolBars[TMyToolbarId::mtbiMain];
    // Of the three buttons one is left: id 77 is not known and "x" is not an object. The size is
    // asserted first because the next lines index element 0.
    ASSERT_EQ(main.m_aItems.size(), 1u);
    EXPECT_EQ(main.m_aItems[0].m_nType, TMyToolType::mtBreak);
    EXPECT_TRUE(main.m_aItems[0].GetDropDown());
    EXPECT_FALSE(main.GetBottom());
    // The search widths are cut to 16 bits with their sign: 65537 - 65536 = 1, while -2 fits and
    // stays.
    EXPECT_EQ(main.m_nSearchPanMin, 1);
    EXPECT_EQ(main.m_nSearchPanMax, -2);
    // An empty "buttons" list does not empty the bar; the default buttons stay. The "align" of the
    // same element is still applied.
    EXPECT_EQ(s.m_aToolBars[TMyToolbarId::mtbiTasks].m_aItems, defaultItems);
    EXPECT_TRUE(s.m_aToolBars[TMyToolbarId::mtbiTasks].GetBottom());
    EXPECT_FALSE(s.m_aToolBars[TMyToolbarId::mtbiDevices].GetBottom());
    EXPECT_FALSE(s.m_aToolBars[TMyToolbarId::mtbiDevices].GetVisible());
}

TEST(AppSettingsFileAreas, TableColumnsOnlyWhenTheCountFits)
{
    TAppSettings s(false);
    const std::vector<TLvColState> defaults = s.m_aTables[TMyTableId::mtiTasks].m_aColumns;
    const size_t n = defaults.size();
    // Three columns are the least with which the second document works: column 0 takes the special
    // element, column 1 an ordinary one, and the last must be a different column that no element
    // reaches.
    ASSERT_GE(n, 3u);
    // Builds AFirst followed by ACount - 1 generated elements, numbered from 1 and 10 * i wide.
    // AFirst may itself hold two elements, so the array can be one longer than ACount.
    auto columns = [](size_t ACount, const char* AFirst) {
        std::string a = "[";
        a += AFirst;
        for (size_t i = 1; i < ACount; ++i)
            a += R"(,{"order":)" + std::to_string(i) + R"(,"size":)" + std::to_string(10 * i) + "}";
        return a + "]";
    };
    // The list for id 4, the tasks table, has one element too many. It is dropped as a whole, so
    // not even the elements that would fit change a width or a flag.
    const std::string doc = R"("ui":{"tables":[{"id":4,"columns":)" + columns(n + 1, "{}") + R"(},{"id":5,"columns":)" +
                            columns(n - 1, "{}") + "}]}";
    ReadDoc(s, doc.c_str());
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(s.m_aTables[TMyTableId::mtiTasks].m_aColumns[i].m_nWidth, defaults[i].m_nWidth);
        EXPECT_EQ(s.m_aTables[TMyTableId::mtiTasks].m_aColumns[i].m_nFlags, defaults[i].m_nFlags);
    }

    // Elements that are not objects are skipped and do not take a column; columns no element
    // reached, or whose element has no "order", keep their mark.
    TAppSettings t(false);
    // The count that must fit includes elements that are not objects: the 7, the full object and n
    // - 2 generated ones make n. Since the 7 takes no column, the objects fill columns 0 to n - 2
    // and the last column is left over.
    const std::string doc2 = R"("ui":{"tables":[{"id":4,"columns":)" +
                             columns(n - 1, R"(7,{"order":5,"size":33,"align":3,"visible":false,"min":70000})") + "}]}";
    ReadDoc(t, doc2.c_str());
    const std::vector<TLvColState>& cols = t.m_aTables[TMyTableId::mtiTasks].m_aColumns;
    EXPECT_EQ(cols[0].m_nIndex, 5);
    EXPECT_EQ(cols[0].m_nWidth, 33);
    EXPECT_EQ(cols[0].m_nAlign, defaults[0].m_nAlign);
    EXPECT_FALSE(cols[0].GetVisible());
    // The minimum width is cut to 16 bits: 70000 - 65536 = 4464. The unknown "align" of 3, in
    // contrast, leaves the default alignment.
    EXPECT_EQ(cols[0].m_nMinWidth, static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_FALSE(cols[0].m_nFlags.Contains(TLvColFlag::lvcfMark));
    EXPECT_EQ(cols[1].m_nWidth, 10);
    EXPECT_TRUE(cols[n - 1].m_nFlags.Contains(TLvColFlag::lvcfMark));
}

TEST(AppSettingsFileAreas, SmallUiStateWithItsRules)
{
    TAppSettings s(false);
    // The load set has to be changed before reading, as the document has no "history" to change
    // it. Without this flag the "size" of "appMsgs" is ignored and the height stays 200, while
    // "collapsed" next to it is still taken.
    s.m_nLoadParams = THistoryFlags::FromBits(127 & ~(1u << 6)); // no hfAmpSize
    s.m_nPortType = TPortType::ptProxy;
    s.m_sPortName = QStringLiteral("keep");
    ReadDoc(s, R"("ui":{"confirm":256,"keyNumFlags":15,"showMainMenu":true,
        "appMsgs":{"size":1,"collapsed":false},"newCvt":{"model":16,"authKey":4294967296},
        "controller":{"currentPage":9},"facility":{"currentPage":5},
        "sAdvanced":{"collapsed":[1,"x",70000]},"mainTabs":{"tabShowClose":5},
        "devices":{"panRatio":12.5,"filter":{"enabled":false,"hiddenCtrs":true}}})");
    EXPECT_EQ(s.m_nConfirms, TConfirmFlags({TConfirmFlag::cfReplaceItem}));
    EXPECT_EQ(s.m_nKeyNumFlags.ToBits(), 7u);
    EXPECT_EQ(s.m_nShowBars.ToBits(), 3u);
    EXPECT_EQ(s.m_nAmpHeight, 200);
    EXPECT_FALSE(s.m_fAmpCollapsed);
    // "newCvt" names no port, which resets the port type but leaves the port name. Both were set
    // beforehand so that the difference shows.
    EXPECT_EQ(s.m_nPortType, TPortType::ptPortUndef);
    EXPECT_EQ(s.m_sPortName, QStringLiteral("keep"));
    EXPECT_EQ(s.m_nCvtModel, TCvtModel::CvtModelUndef);
    EXPECT_EQ(s.m_nCvtAuthKey, 4294967296); // not cut to 32 bits
    EXPECT_EQ(s.m_nCtrCurrPage, 0);
    EXPECT_EQ(s.m_nFacCurrPage, 2); // hfFacCurrPage is not in the default load set
    // An element that is not a number keeps its place and counts as 0, and 70000 is cut to 4464.
    EXPECT_EQ(s.m_aSAdvColls, (std::vector<uint16_t>{1, 0, 70000 & 0xFFFF}));
    EXPECT_EQ(s.m_nTabShowClose, TSmartTabShowClose::stscShowActiveAndMouseOver);
    EXPECT_EQ(s.m_dConnPanRatio, 12.5);
    // The two members change single bits of 0x59: "enabled" false clears bit 0, giving 0x58, and
    // "hiddenCtrs" true sets bit 8, giving 0x158. The other bits stay.
    EXPECT_EQ(s.m_nDevFilterFlags.ToBits(), (0x59u & ~1u) | (1u << 8));

    TAppSettings t(false);
    ReadDoc(t, R"("ui":{"confirm":1})");
    EXPECT_EQ(t.m_nConfirms, TConfirmFlags({TConfirmFlag::cfAppExit}));
}

TEST(AppSettingsFileAreas, ThemesAreFoundByTheirExactName)
{
    TAppSettings s(false);
    const QString name = s.m_oThemes.at(0)->m_sName;
    const auto fonts = s.m_oThemes.at(0)->m_oFonts;
    // The name differs from the theme's in its first letter alone. Were it matched, the empty
    // lists would wipe the fonts and the three tags.
    ReadDoc(s, R"("ui":{"themes":[{"name":"windows","fonts":[],"betterCommentsTags":[]}]})");
    EXPECT_EQ(s.m_oThemes.at(0)->m_oFonts, fonts);
    EXPECT_EQ(s.m_oThemes.at(0)->m_aBCTags.size(), 3u);
    ASSERT_EQ(name, QStringLiteral("Windows"));

    ReadDoc(s, R"("ui":{"themes":[{"name":"Windows",
        "betterCommentsTags":[{"tag":"","color":1},{"tag":"NEW","bold":true},{"color":5}],
        "fonts":[{"id":2,"font":"Mono","size":9},{"id":34,"font":"X"},{"id":3},{"id":8,"size":12}]}]})");
    const TAppTheme& theme = *s.m_oThemes.at(0);
    // The file's list replaces the old one. Elements with an empty or absent "tag" are dropped,
    // which leaves NEW.
    ASSERT_EQ(theme.m_aBCTags.size(), 1u);
    EXPECT_EQ(theme.m_aBCTags[0].m_sTag, QStringLiteral("NEW"));
    EXPECT_EQ(theme.m_aBCTags[0].m_nColor, 0x00002DFF); // kept from the tag that stood first
    EXPECT_TRUE(theme.m_aBCTags[0].m_nStyle.Contains(TFontStyle::fsBold));
    // The fonts are replaced as a set too. Id 34 is unknown and id 3 brings neither a name nor a
    // size, so both are dropped; id 8 has a size only and is kept with an empty name.
    const TAppThemeFonts expected = {{TAppFontElementId::afeDialogs, TAppThemeFont{QStringLiteral("Mono"), 9}},
                                     {TAppFontElementId::afeTables, TAppThemeFont{QString(), 12}}};
    EXPECT_EQ(theme.m_oFonts, expected);
}

TEST(AppSettingsFileAreas, ToolsHotkeysCsvReaders)
{
    TAppSettings s(false);
    const TMyShortcut before6 = s.m_rShortcuts[TMyActionKind::maFileCloseAll];
    // Version 1.12 is the oldest here for which hot keys are read. An entry without "hotkey"
    // clears that action's shortcut, and key codes are cut to 16 bits: 65601 - 65536 = 65.
    ReadDoc(s, R"("externalTools":{"externalTools":[{"command":"x"},{"name":"T","admin":true},5]},
        "hotkeys":{"hotkeys":[{"id":5},{"id":1,"hotkey":65601,"global":false},{"id":70000,"hotkey":1,"global":true}]},
        "csv":{"delimiter":";,","encoding":2},
        "deskReader":{"portType":5,"findCcid":true,"findUsb":false},
        "readerMode":{"mode":0,"type":2})",
            "1.12");
    ASSERT_EQ(s.m_aExtTools.size(), 1u);
    EXPECT_EQ(s.m_aExtTools[0].m_sName, QStringLiteral("T"));
    EXPECT_TRUE(s.m_aExtTools[0].m_fAdmin);
    EXPECT_EQ(s.m_rShortcuts[TMyActionKind::maFileClose], TMyShortcut{});
    EXPECT_EQ(s.m_rShortcuts[TMyActionKind::maOpenItems], (TMyShortcut{65, false}));
    EXPECT_EQ(s.m_rShortcuts[TMyActionKind::maFileCloseAll], before6);
    EXPECT_EQ(s.m_chCsvSep, QLatin1Char(';'));
    EXPECT_FALSE(s.m_fCsvUtf8);
    EXPECT_EQ(s.m_nRdPortType, TPortType::ptComPort);
    EXPECT_EQ(s.m_nScanReaders, TReaderTypes({TReaderType::rCcidReader}));
    EXPECT_EQ(s.m_nReaderMode, TReaderMode::rmAdd);
    EXPECT_EQ(s.m_nKeySource, TKeySourceType::ksCtrReader);

    TAppSettings old(false);
    // The same {"id":5} that cleared a shortcut above must change nothing in a 1.11 document, so
    // the whole table is compared with a copy taken before reading.
    TMyShortcuts defaults = old.m_rShortcuts;
    ReadDoc(old, R"("externalTools":{"externalTools":[]},"hotkeys":{"hotkeys":[{"id":5}]},"csv":{"delimiter":""})",
            "1.11");
    EXPECT_TRUE(old.m_aExtTools.empty());
    EXPECT_TRUE(old.m_rShortcuts.SameMyShortcuts(defaults));
    EXPECT_TRUE(old.m_chCsvSep.isNull());
}

TEST(AppSettingsFileAreas, PhotoVerificationTableAndPanel)
{
    TAppSettings s(false);
    ReadDoc(s, R"("photoVerification":{"table":{"params":[{"id":3},{"id":3,"visible":false},{"id":1}]},
        "panels":[1,{"events":"FF","directs":1},{"events":"00"}]})");
    // Ids count from 1, so id 3 and id 1 give 2 and 0 at the front, and the parameters not listed
    // follow in rising order. The second id 3 is ignored together with its "visible", which is why
    // nothing is hidden.
    EXPECT_EQ(s.m_aPVTblParsOrder, (TPVTblParsOrder{2, 0, 1, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(s.m_nPVTblHidePars.IsEmpty());
    // The number 1 at the head of "panels" is not an object and uses up no panel, so the next
    // element fills panel 0.
    EXPECT_EQ(s.m_aPVPanels[0].m_nEventMask, 0xFFu);
    EXPECT_EQ(s.m_aPVPanels[0].m_nDirectMask, 1u);

    TAppSettings t(false);
    t.m_aPVPanels[0].m_nEventMask = 1;
    ReadDoc(t, R"("photoVerification":{"panels":[{"events":""}]})");
    EXPECT_EQ(t.m_aPVPanels[0].m_nEventMask, 0xF0418458u);
    // Set again before the next read, so that a return to the default mask can be told from a mask
    // left alone.
    t.m_aPVPanels[0].m_nEventMask = 1;
    ReadDoc(t, R"("photoVerification":{"panels":[{"directs":2}]})");
    EXPECT_EQ(t.m_aPVPanels[0].m_nEventMask, 0xF0418458u);
    ReadDoc(t, R"("photoVerification":{"panels":[{"events":"0102zz0304"}]})");
    // The mask is written as bytes, lowest first, and reading ends at the first pair that is not
    // hexadecimal: 01 and 02 give 0x0201, and the 03 and 04 after "zz" are lost.
    EXPECT_EQ(t.m_aPVPanels[0].m_nEventMask, 0x0201u);
    ReadDoc(t, R"("photoVerification":{"table":{"params":[{"id":9,"visible":false}]}})");
    EXPECT_EQ(t.m_aPVTblParsOrder, (TPVTblParsOrder{8, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(t.m_nPVTblHidePars, TPVTblParams({TPVTblParam::pvtpController}));
}

TEST(AppSettingsFileAreas, WebCamConverterAndController)
{
    TAppSettings s(false);
    // One active item stands at position 0 before reading. Ports 0 and 65535 are dropped, so 23
    // moves up to position 0 and inherits the active state, while 24 has no predecessor and starts
    // inactive.
    s.m_aListenItems = {TListenItem{true, 1000}};
    ReadDoc(s, R"("webCam":{"mode":2},
        "converter":{"search":{"listenTcp":[{"port":0},{"port":65535},{"port":23},{"port":24}],
                               "excludeCom":["COM9",3,"COM10"]},
                     "connect":{"checkInPeriod":-1,"stopBits":3}},
        "controller":{"connect":{"syncClockSec":0,"rereadParams":3,"autoWriteParams":4096}},
        "notCvtPorts":["b","a"])",
            "1.10");
    EXPECT_TRUE(s.m_sWebCam.isEmpty());
    EXPECT_EQ(s.m_nWebcamMode, 2);
    ASSERT_EQ(s.m_aListenItems.size(), 2u);
    EXPECT_EQ(s.m_aListenItems[0].m_nTcpPort, 23);
    EXPECT_TRUE(s.m_aListenItems[0].m_fActive); // the state its position had
    EXPECT_EQ(s.m_aListenItems[1].m_nTcpPort, 24);
    EXPECT_FALSE(s.m_aListenItems[1].m_fActive);
    // The number 3 is taken as text, and the list is sorted as text, not by port number: "COM10"
    // comes before "COM9" because '1' sorts before '9'.
    EXPECT_EQ(s.m_aExcludeCom, (QStringList{QStringLiteral("3"), QStringLiteral("COM10"), QStringLiteral("COM9")}));
    EXPECT_TRUE(s.CheckExcludeComPort(QStringLiteral("COM10")));
    EXPECT_EQ(s.m_nCvtCheckPeriod, 4294967295u);
    EXPECT_EQ(s.m_nCvtStopBits, 2);
    EXPECT_EQ(s.m_nSyncClockSec, 60);
    // In a 1.10 document the bits sit one place lower: 3 is read as 6. The 1.11 document below
    // gives the same 3 unchanged.
    EXPECT_EQ(s.m_nCtrRACParams.ToBits(), 6u);
    EXPECT_EQ(s.m_nAutoWriteCtr, TCtrParamKinds({TCtrParamKind::ctrpCvd19Maxs}));
    EXPECT_EQ(s.m_aNotCvtPorts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    TAppSettings t(false);
    ReadDoc(t, R"("converter":{"search":{"listenTcp":[{"port":23,"enabled":true}]}},
        "controller":{"connect":{"rereadParams":3}})",
            "1.11");
    ASSERT_EQ(t.m_aListenItems.size(), 1u);
    EXPECT_TRUE(t.m_aListenItems[0].m_fActive);
    EXPECT_EQ(t.m_nCtrRACParams.ToBits(), 3u);
}

TEST(AppSettingsFileAreas, EventFilterAndEventLog)
{
    TAppSettings s(false);
    ReadDoc(s, R"("events":{"generalFilter":{"enabled":true,"events":-2}},
        "eventLog":{"splitMode":3,"keyFormat":6,"params":[{"id":9,"enabled":true},{"id":9,"enabled":false},{"id":1}]})",
            "1.11");
    EXPECT_TRUE(s.m_fCtrEventFilter);
    // The mask is 64 bits wide and -2 is extended to that width, so every bit but the lowest is
    // set.
    EXPECT_EQ(s.m_nCtrEventMask, ~uint64_t(1));
    EXPECT_EQ(s.m_nEvLogSplit, TEvLogSplitMode::elsByDay);
    EXPECT_TRUE(s.m_sEvLogKeyFmt.isEmpty());
    const TEvLogParsOrder expected = {
        TEvLogParam::elpEventFlags, TEvLogParam::elpEventType,    TEvLogParam::elpEventDate,
        TEvLogParam::elpDirection,  TEvLogParam::elpKeyNumber,    TEvLogParam::elpEmployeeName,
        TEvLogParam::elpEventRaw,   TEvLogParam::elpEventSubType, TEvLogParam::elpMode,
        TEvLogParam::elpKeyBankN,   TEvLogParam::elpKeyIdx,       TEvLogParam::elpKeyType,
        TEvLogParam::elpKeyFlags,   TEvLogParam::elpKeyAccess,    TEvLogParam::elpKeyDescription};
    // Listed ids come first in file order, 9 and then 1, and the rest follow in their usual order.
    // The repeated id 9 is ignored.
    EXPECT_EQ(s.m_aEvLogOrder, expected);
    // 638 is 512 + 126: bit 9 comes from the first element with id 9, and its later
    // "enabled":false does not clear it. Bits 1 to 6 are not turned off by the document.
    EXPECT_EQ(s.m_nEvLogSValues.ToBits(), 638u);

    struct TCase
    {
        const char* m_pVersion;
        const char* m_pValue;
        QString m_sExpected;
    };
    // Up to 1.11 the key format is a number that stands for a name; from 1.12 on it is the name
    // itself, so the number 2 becomes the text "2". Each case starts from fresh settings, whose
    // format is "Dallas".
    const TCase cases[] = {
        {"1.11", "3", QStringLiteral("Facility + Em-Marine")},
        {"1.11", "1", QStringLiteral("Dallas")},
        {"1.11", "8", QStringLiteral("Dallas")},          // out of range: unchanged
        {"1.11", "\"Custom\"", QStringLiteral("Dallas")}, // a name needs a newer file
        {"1.12", "\"Custom\"", QStringLiteral("Custom")},
        {"1.12", "2", QStringLiteral("2")},
    };
    for (const TCase& c : cases) {
        TAppSettings t(false);
        const std::string doc = std::string(R"("eventLog":{"keyFormat":)") + c.m_pValue + "}";
        ReadDoc(t, doc.c_str(), c.m_pVersion);
        EXPECT_EQ(t.m_sEvLogKeyFmt, c.m_sExpected) << c.m_pVersion << " " << c.m_pValue;
    }
}

} // namespace
