/*
 * Exercises the settings object in memory: defaults, reset, copying, font lookup, bit mask
 * conversions and, above all, change notification. Setters collect flags, and when the outermost
 * update bracket closes with at least one flag collected, the registered handlers are called with
 * the whole set. TObserver plays such a handler and keeps what it was told, so a test can compare
 * the number, order and content of the notifications. Each test builds its own TAppSettings, so
 * the tests do not depend on each other's order.
 */
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using enum TAppSettings::TAppSetUFlag;
using TFlags = TAppSettings::TAppSetUFlags;

// Subscribes in the constructor and unsubscribes in the destructor, so it must be declared after
// the settings it watches: locals are destroyed in reverse order, and the handler is then removed
// while the notifier still exists.
struct TObserver
{
    explicit TObserver(TAppSettings& s) : m_s(s) { s.AddNotifyHandler<&TObserver::OnChange>(this); }
    ~TObserver() { m_s.RemoveNotifyHandler(this); }
    void OnChange(TSimpleNotifier* ASender)
    {
        EXPECT_EQ(ASender, &m_s);
        // A copy is stored because the flags are empty again once the notification is over.
        m_aSeen.push_back(m_s.U());
        // Runs after the push, so a notification triggered from inside the hook lands in m_aSeen
        // behind the one that caused it.
        if (m_fnDuring)
            m_fnDuring();
    }

    TAppSettings& m_s;
    std::vector<TAppSettings::TUpdateInfo> m_aSeen;
    std::function<void()> m_fnDuring;
};

TEST(AppSettings, DefaultsOfTheFields)
{
    TAppSettings s(false);
    EXPECT_EQ(s.m_nLoadParams.ToBits(), 127u);
    EXPECT_EQ(s.m_nSaveParams.ToBits(), 127u);
    EXPECT_TRUE(s.m_sDocDir.isEmpty());
    // 31 is binary 11111: the five components that UIntToLogComponents can return, all switched
    // on.
    EXPECT_EQ(TAppSettings::LogComponentsToUInt(s.m_nDLogComponents), 31u);
    EXPECT_EQ(s.m_nDLogLevel, TLogLevel::llDebug);
    EXPECT_EQ(s.m_nDLogMaxSize, 4294967295u);
    EXPECT_EQ(s.m_nEMailSmtpPort, 465);
    EXPECT_EQ(s.m_nEMailSslMode, TEMailSSLMode::emsTLS);
    EXPECT_EQ(ConfirmFlagsToInt(s.m_nConfirms), 508u);
    EXPECT_EQ(s.m_nShowBars.ToBits(), 2u);
    EXPECT_EQ(s.m_nKeyNumFlags.ToBits(), 2u);
    EXPECT_EQ(s.m_nDevFilterFlags.ToBits(), 0x59u);
    EXPECT_EQ(s.m_nCtrFilterFlags.ToBits(), 0x04u);
    EXPECT_TRUE(s.m_nTaskFiltFlags.IsEmpty());
    EXPECT_EQ(s.m_nPortType, TPortType::ptServer);
    EXPECT_EQ(s.m_nCtrKeyImportKind, TCtrKeyImportKind::ckiOtherCtr);
    EXPECT_EQ(s.m_nFacCurrPage, 2);
    EXPECT_EQ(s.m_nCtrRACParams.ToBits(), 28u);
    EXPECT_EQ(s.m_nAutoWriteCtr.ToBits(), 512u);
    EXPECT_EQ(s.m_nCtrEventMask, ~uint64_t(0));
    EXPECT_EQ(s.m_nEvLogSValues.ToBits(), 126u);
    EXPECT_EQ(s.m_aEvLogOrder.front(), TEvLogParam::elpEventType);
    EXPECT_EQ(s.m_aEvLogOrder.back(), TEvLogParam::elpKeyDescription);
    EXPECT_EQ(s.m_nPVTblHidePars.ToBits(), 112u);
    for (int i = 0; i < PVTblParamCount; ++i)
        EXPECT_EQ(s.m_aPVTblParsOrder[i], i);
    EXPECT_EQ(s.m_aPVPanels[0].m_nEventMask, 0xF0418458u);
    EXPECT_EQ(s.m_aPVPanels[0].m_nDirectMask, 3u);
    // ASSERT rather than EXPECT, since the next checks index element 0 and would read past an
    // empty list.
    ASSERT_EQ(s.m_aListenItems.size(), 1u);
    EXPECT_TRUE(s.m_aListenItems[0].m_fActive);
    EXPECT_EQ(s.m_aListenItems[0].m_nTcpPort, 25000);
    EXPECT_EQ(s.m_aExcludeCom, QStringList({"COM1"}));
    EXPECT_TRUE(s.m_aNotCvtPorts.isEmpty());
    EXPECT_EQ(s.m_nCvtCheckPeriod, 0xFFFFFFFFu);
    EXPECT_EQ(s.m_nOpenListenerPeriod, 5000u);
    EXPECT_EQ(s.m_nCvtConnectPeriod, 10000u);
    EXPECT_TRUE(s.m_fAutoCloseCvtPage);
    EXPECT_EQ(s.m_nCtrReconnectPeriod, 5000u);
    EXPECT_EQ(s.m_sWebCam, "<auto>");
    EXPECT_EQ(s.m_chCsvSep, QChar());
    EXPECT_EQ(s.m_rShortcuts[TMyActionKind::maFileSave].m_nHK, 0x4053);
    EXPECT_TRUE(s.m_aExtTools.empty()); // no program of another system
    ASSERT_EQ(s.m_oThemes.size(), 1u);
    EXPECT_EQ(s.GetCurrentTheme()->m_sName, "Windows");
    EXPECT_EQ(s.m_aTables[TMyTableId::mtiCtrs].m_aColumns.size(), 37u);
    EXPECT_EQ(s.m_aTables[TMyTableId::mtiKeyFormats].m_aColumns.size(), 4u);
    EXPECT_TRUE(s.m_aToolBars[TMyToolbarId::mtbiFacAreas].GetBottom());
    EXPECT_FALSE(s.m_aToolBars[TMyToolbarId::mtbiMain].GetBottom());
    for (int w = 0; w < SavePosWinCount; ++w) {
        EXPECT_EQ(s.m_aWinPos[w], QPoint(WinPosUnknown, WinPosUnknown));
        EXPECT_EQ(s.m_aWinSize[w], QSize(WinPosUnknown, WinPosUnknown));
    }
    EXPECT_TRUE(s.m_aWinState[0].IsEmpty());
    EXPECT_FALSE(s.Modified());

    // The constructor argument selects portable mode, which changes the default document directory
    // from empty to "Documents".
    TAppSettings portable(true);
    EXPECT_EQ(portable.m_sDocDir, "Documents");
    EXPECT_TRUE(portable.Portable());
}

// The guard opens a bracket and closes it in its destructor, hence the inner block. Setters called
// in between only add their flag, and the three flags arrive together.
TEST(AppSettings, ThreeSettersInOneBracketNotifyOnce)
{
    TAppSettings s(false);
    TObserver obs(s);
    {
        TUpdateGuard<TAppSettings> upd(s);
        s.SetSnapToEdges(true);
        s.SetDebugLog(true);
        s.SetWebCam("cam");
        EXPECT_TRUE(obs.m_aSeen.empty());
        EXPECT_TRUE(s.U().m_nFlags.IsEmpty()); // U is only valid during a notification
    }
    ASSERT_EQ(obs.m_aSeen.size(), 1u);
    EXPECT_TRUE(obs.m_aSeen[0].m_nFlags == TFlags({asufGui, asufDebugLog, asufWebcam}));
    EXPECT_TRUE(s.U().m_nFlags.IsEmpty());
}

TEST(AppSettings, ABracketWithoutFlagsCallsNobody)
{
    TAppSettings s(false);
    TObserver obs(s);
    s.BeginUpdate();
    s.SetKeyEditFormat("Em-Marine"); // a bracket without a flag
    s.EndUpdate();
    s.EndUpdate(); // unbalanced: ignored
    EXPECT_TRUE(obs.m_aSeen.empty());
    // The surplus call leaves the object outside any bracket, so the BeginUpdate below starts from
    // a balanced state.
    EXPECT_FALSE(s.IsUpdating());

    s.AddUpdateFlag(40); // out of range
    // Flags run from 0 to 28, the 29 that Reset reports, so 40 is dropped. The empty bracket
    // proves it: a flag left pending would be sent when it closes.
    s.BeginUpdate();
    s.EndUpdate();
    EXPECT_TRUE(obs.m_aSeen.empty());
}

// A handler may change settings while it is being notified. The nested change gets a notification
// with only its own flag, and the outer flags are put back afterwards, so the rest of the outer
// handler still sees them.
TEST(AppSettings, ASetterCalledByAnObserverStartsANewCollection)
{
    TAppSettings s(false);
    TObserver obs(s);
    // Limits the hook to the first call, because the nested notification runs the same hook again.
    bool once = true;
    obs.m_fnDuring = [&] {
        if (once) {
            once = false;
            s.SetNoSortHeader(true);
            // back in the outer notification, U describes it again
            EXPECT_TRUE(s.U().m_nFlags == TFlags({asufDebugLog}));
        }
    };
    s.SetDebugLog(true);
    ASSERT_EQ(obs.m_aSeen.size(), 2u);
    EXPECT_TRUE(obs.m_aSeen[0].m_nFlags == TFlags({asufDebugLog}));
    EXPECT_TRUE(obs.m_aSeen[1].m_nFlags == TFlags({asufGui}));
}

TEST(AppSettings, ResetRestoresDefaultsAndNotifiesOfEverything)
{
    TAppSettings s(true);
    s.SetDocDir("/x", true);
    s.SetDebugLog(true);
    s.m_aTables[TMyTableId::mtiCtrs].m_aColumns.clear();
    s.m_aToolBars[TMyToolbarId::mtbiMain].m_aItems.clear();
    s.m_oThemes.clear();
    // Index 3 into a list that has just been emptied: Reset has to rebuild the themes and return
    // the index to 0 as well.
    s.m_nCurrTheme = 3;
    s.m_nDeskRdInput = 4;
    s.m_aWinPos[3] = QPoint(1, 2);
    s.m_aNotCvtPorts = {"COM4"};
    s.m_fSilentMode = true;
    s.SetFileName("/tmp/x.json");
    ASSERT_TRUE(s.Modified());

    // Attached only now, so the changes above are not recorded and entry 0 is the notification
    // from Reset.
    TObserver obs(s);
    s.Reset();
    ASSERT_EQ(obs.m_aSeen.size(), 1u);
    const auto& u = obs.m_aSeen[0];
    EXPECT_EQ(u.m_nFlags.Count(), 29u);
    EXPECT_EQ(u.m_nFlags.ToBits(), (1u << 29) - 1);
    EXPECT_EQ(u.m_nTBs.ToBits(), 0x1FFEu);      // tool bars 1 to 12
    EXPECT_EQ(u.m_nTables.ToBits(), 0x7FFFFEu); // tables 1 to 22
    EXPECT_TRUE(s.Modified());                  // left as it was

    // Built with the same portable mode as s, because the default document directory depends on
    // it.
    TAppSettings fresh(true);
    EXPECT_EQ(s.m_sDocDir, "Documents");
    EXPECT_FALSE(s.m_fDebugLog);
    EXPECT_TRUE(SameTableSettings(s.m_aTables[TMyTableId::mtiCtrs], fresh.m_aTables[TMyTableId::mtiCtrs]));
    EXPECT_TRUE(s.m_aToolBars[TMyToolbarId::mtbiMain] == fresh.m_aToolBars[TMyToolbarId::mtbiMain]);
    ASSERT_EQ(s.m_oThemes.size(), 1u);
    EXPECT_EQ(s.m_nCurrTheme, 0);
    EXPECT_EQ(s.m_nDeskRdInput, 0);
    EXPECT_EQ(s.m_aWinPos[3], QPoint(WinPosUnknown, WinPosUnknown));
    EXPECT_TRUE(s.m_aNotCvtPorts.isEmpty());
    // Silent mode and the file name survive a reset.
    EXPECT_TRUE(s.m_fSilentMode);
    EXPECT_EQ(s.FileName(), "/tmp/x.json");

    // The second round starts unmodified: Reset does not set the mark either, but it notifies
    // again although the values are already at their defaults.
    s.SetModifiedFlag(false);
    s.Reset();
    EXPECT_FALSE(s.Modified());
    EXPECT_EQ(obs.m_aSeen.size(), 2u);
}

// GetParams writes into its argument, so live is the source and copy the target. Settings are
// carried over without a notification, while what belongs to the object itself stays: file name,
// silent mode, portable mode and modified mark.
TEST(AppSettings, GetParamsCopiesEverySettingIndependently)
{
    TAppSettings live(false);
    live.SetFileName("/live.json");
    live.m_fSilentMode = true;
    live.SetDebugLog(true);
    live.m_nDeskRdInput = 2;
    live.m_nCvtConnectPeriod = 77;
    live.m_aExcludeCom = {"COM5"};
    live.m_aSAdvColls = {3, 9};
    live.m_aTables[TMyTableId::mtiTasks].m_aColumns[0].m_nWidth = 99;
    live.m_aToolBars[TMyToolbarId::mtbiTasks].SetShowCaptions(true);
    live.m_rShortcuts[TMyActionKind::maOpenItems] = {0x4041, true};
    live.GetCurrentTheme()->m_oFonts[TAppFontElementId::afeTables] = {"Mono", 11};
    live.m_aWinPos[5] = QPoint(10, 20);

    TAppSettings copy(true);
    TObserver obs(copy);
    live.GetParams(copy);
    EXPECT_TRUE(obs.m_aSeen.empty());
    EXPECT_FALSE(copy.Modified());
    EXPECT_TRUE(copy.FileName().isEmpty());
    EXPECT_FALSE(copy.m_fSilentMode);
    EXPECT_TRUE(copy.Portable());
    EXPECT_TRUE(copy.m_fDebugLog);
    EXPECT_EQ(copy.m_nDeskRdInput, 2);
    EXPECT_EQ(copy.m_nCvtConnectPeriod, 77u);
    EXPECT_EQ(copy.m_sDocDir, ""); // the setting, not the portable default
    EXPECT_EQ(copy.m_aExcludeCom, QStringList({"COM5"}));
    EXPECT_EQ(copy.m_aSAdvColls, std::vector<uint16_t>({3, 9}));
    EXPECT_EQ(copy.m_aTables[TMyTableId::mtiTasks].m_aColumns[0].m_nWidth, 99);
    EXPECT_TRUE(copy.m_aToolBars[TMyToolbarId::mtbiTasks].GetShowCaptions());
    EXPECT_TRUE(copy.m_rShortcuts.SameMyShortcuts(live.m_rShortcuts));
    EXPECT_EQ(copy.m_aWinPos[5], QPoint(10, 20));

    // The themes are a deep copy.
    ASSERT_NE(copy.GetCurrentTheme(), live.GetCurrentTheme());
    EXPECT_EQ(copy.GetCurrentTheme()->m_oFonts[TAppFontElementId::afeTables].m_sFontName, "Mono");
    copy.GetCurrentTheme()->m_oFonts.clear();
    EXPECT_EQ(live.GetCurrentTheme()->m_oFonts.size(), 1u);

    // The copy notifies its own observers only.
    TObserver liveObs(live);
    copy.SetDebugLog(false);
    EXPECT_TRUE(liveObs.m_aSeen.empty());
    EXPECT_TRUE(live.m_fDebugLog);
}

// GetElementFont looks in the current theme for the element and then its parents, settling name
// and size separately. With the last argument true, a missing half comes from the element's own
// default; with false it is returned as found, or as an empty name and -1.
TEST(AppSettings, ElementFontsFollowParentsAndDefaults)
{
    using enum TAppFontElementId;
    TAppSettings s(false);
    TAppThemeFont f;
    s.GetElementFont(afeTableKeys, f, false);
    EXPECT_TRUE(f.m_sFontName.isEmpty());
    EXPECT_EQ(f.m_nFontSize, -1);
    s.GetElementFont(afeTableKeys, f, true);
    EXPECT_EQ(f.m_sFontName, "Sans Serif");
    EXPECT_EQ(f.m_nFontSize, 8);

    TAppThemeFonts fonts;
    // The first two entries leave one half open: a size of 0 and an empty name both count as
    // missing when defaults are filled in.
    fonts[afeTables] = {"Mono", 0};
    fonts[afeNotificationsWnd] = {"", 14};
    fonts[afeMainWindow] = {"Serif", 12};
    s.SetFonts(fonts);
    // f still holds the result of the last call; both halves are overwritten, the size with the
    // stored 0.
    s.GetElementFont(afeTableKeys, f, false);
    EXPECT_EQ(f.m_sFontName, "Mono");
    EXPECT_EQ(f.m_nFontSize, 0);
    s.GetElementFont(afeTableKeys, f, true); // only the missing size from the element's default
    EXPECT_EQ(f.m_sFontName, "Mono");
    EXPECT_EQ(f.m_nFontSize, 8);
    s.GetElementFont(afeNotifWndTitle, f, true); // the parent's size, the element's default name
    EXPECT_EQ(f.m_sFontName, "Sans Serif");
    EXPECT_EQ(f.m_nFontSize, 14);
    s.GetElementFont(afeDialogs, f, true); // afeMainWindow is no parent of the dialogs
    EXPECT_EQ(f.m_sFontName, "Sans Serif");
    s.GetElementFont(afeMainWindow, f, false);
    EXPECT_EQ(f.m_sFontName, "Serif");

    // An index past the end gives no theme, and the lookup then falls back to the defaults instead
    // of failing.
    s.m_nCurrTheme = 5; // no such theme
    EXPECT_EQ(s.GetCurrentTheme(), nullptr);
    s.GetElementFont(afeMainWindow, f, true);
    EXPECT_EQ(f.m_sFontName, "Sans Serif");
}

TEST(AppSettings, LookupsAndConversions)
{
    using enum TLogComponent;
    TAppSettings s(false);
    EXPECT_TRUE(s.GetDLogCompoment(lcCvt));
    EXPECT_FALSE(s.GetDLogCompoment(lcUndef));
    EXPECT_FALSE(s.GetDLogCompoment(static_cast<TLogComponent>(9)));
    EXPECT_TRUE(s.GetToolbarVisible(TMyToolbarId::mtbiTasks));
    EXPECT_FALSE(s.GetToolbarVisible(TMyToolbarId::mtbiUndef));

    EXPECT_EQ(TAppSettings::LogComponentsToUInt({lcDevSearch}), 1u);
    // 0xFF has eight bits set, but just the five low ones name a component; the other three are
    // dropped.
    EXPECT_TRUE(TAppSettings::UIntToLogComponents(0xFF) ==
                TLogComponents({lcDevSearch, lcCvt, lcCtrSearch, lcCtr, lcDeskRd}));
    EXPECT_TRUE(TAppSettings::UIntToLogComponents(16) == TLogComponents({lcDeskRd}));

    // Old bits 0 and 1 move up to bits 1 and 2, so 3 (binary 11) becomes 6 (binary 110).
    EXPECT_EQ(TAppSettings::OldBitsToCtrParams(3).ToBits(), 6u);
    EXPECT_EQ(TAppSettings::OldBitsToCtrParams(1u << 5).ToBits(), 1u << Ord(TCtrParamKind::ctrpTimeZones));
    EXPECT_EQ(TAppSettings::OldBitsToCtrParams(1u << 12).ToBits(), 1u << Ord(TCtrParamKind::ctrpCvd19Maxs));
    EXPECT_EQ(TAppSettings::OldBitsToCtrParams(1u << 13).ToBits(), 0u);
}

TEST(AppSettings, FileReaderMarksToolbarsAndTables)
{
    TAppSettings s(false);
    TObserver obs(s);
    s.BeginUpdate();
    s.AddToolbarUpdate(TMyToolbarId::mtbiCtrEvents);
    s.AddTableUpdate(TMyTableId::mtiPosts);
    s.AddUpdateFlags2({asufGui, asufTbHint});
    s.EndUpdate();
    ASSERT_EQ(obs.m_aSeen.size(), 1u);
    // asufOther is not in the set passed above; marking a tool bar or a table brings it along.
    EXPECT_TRUE(obs.m_aSeen[0].m_nFlags == TFlags({asufGui, asufTbHint, asufOther}));
    EXPECT_TRUE(obs.m_aSeen[0].m_nTBs == TMyToolbarIds({TMyToolbarId::mtbiCtrEvents}));
    EXPECT_TRUE(obs.m_aSeen[0].m_nTables == TMyTableIds({TMyTableId::mtiPosts}));
}

} // namespace
