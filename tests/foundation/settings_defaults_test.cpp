/*
 * Calls the providers of default settings for tables, toolbars, shortcuts, fonts, themes and
 * window places, and compares what they write with fixed values. Many of them fill a structure
 * passed by the caller; for an id they do not know, the table and toolbar providers must leave
 * that structure as it was. Column ids count from 1 while the arrays behind them start at 0, hence
 * the subtraction before an index. The font results depend on whether a QGuiApplication exists, so
 * the test that creates one keeps it local.
 */
#include "foundation/uAppSettingsDefaults.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

using enum TMyTableId;

TEST(SettingsDefaults, EveryTableHasItsColumnCount)
{
    const std::pair<TMyTableId, int> counts[] = {
        {mtiDevices, 23},    {mtiCtrKeys, 21},   {mtiCtrs, 37},   {mtiTasks, 7},     {mtiTaskTriggers, 3},
        {mtiTaskActions, 3}, {mtiAppMsg, 3},     {mtiEvents, 6},  {mtiEvMonitor, 6}, {mtiTZsIn, 8},
        {mtiTZsOut, 8},      {mtiTZsMode, 8},    {mtiFacDeps, 4}, {mtiFacEmps, 15},  {mtiFacKeys, 13},
        {mtiEmpKeys, 5},     {mtiFacARs, 3},     {mtiArCtrs, 5},  {mtiFacAreas, 3},  {mtiPosts, 3},
        {mtiEvLog, 6},       {mtiKeyFormats, 4},
    };
    for (auto [id, n] : counts) {
        TMyTableSettings s;
        // The array length and GetTableColumnCount are two answers to one question and must agree;
        // the assertion on the length comes first because the loop indexes up to n.
        GetDefaultTableSettings(id, s);
        ASSERT_EQ(static_cast<int>(s.m_aColumns.size()), n) << "table " << Ord(id);
        EXPECT_EQ(GetTableColumnCount(id), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(s.m_aColumns[i].m_nIndex, i);
    }
}

TEST(SettingsDefaults, UndefinedTableLeavesTheArrayAlone)
{
    TMyTableSettings s;
    // Two columns put in beforehand show whether the call touches the array; the undefined id and
    // 40, which belongs to no table, must both leave them.
    s.m_aColumns.resize(2);
    GetDefaultTableSettings(mtiUndef, s);
    EXPECT_EQ(s.m_aColumns.size(), 2u);
    GetDefaultTableSettings(static_cast<TMyTableId>(40), s);
    EXPECT_EQ(s.m_aColumns.size(), 2u);
}

TEST(SettingsDefaults, ControllerTableEnds)
{
    TMyTableSettings s;
    GetDefaultTableSettings(mtiCtrs, s);
    const TLvColState& first = s.m_aColumns.front();
    EXPECT_TRUE(first.GetVisible() && first.GetAvailable());
    EXPECT_EQ(first.m_nWidth, 150);
    EXPECT_EQ(first.m_nMinWidth, 100);
    EXPECT_EQ(first.m_nMaxWidth, 32767);
    const TLvColState& last = s.m_aColumns.back();
    EXPECT_FALSE(last.GetVisible());
    EXPECT_TRUE(last.GetAvailable());
    EXPECT_TRUE(last.GetAutoSize());
    // One resource string carries both a caption and a hint; ResCaptionPart and ResHintPart pick
    // them apart.
    EXPECT_EQ(ResCaptionPart(LoadResString(last.m_pCaption)), "Description");
}

TEST(SettingsDefaults, DeviceTableUnusedIdsAreNeitherShownNorAvailable)
{
    TMyTableSettings s;
    GetDefaultTableSettings(mtiDevices, s);
    // Ids count from 1, so column 15 is element 14. That id has no caption either:
    // GetTableColumnCaption gives a null pointer for it.
    for (int id : {15, 16, 20}) {
        EXPECT_FALSE(s.m_aColumns[id - 1].GetVisible()) << id;
        EXPECT_FALSE(s.m_aColumns[id - 1].GetAvailable()) << id;
    }
    const TLvColState& sn = s.m_aColumns[Ord(TDevColumnId::dciSn) - 1];
    EXPECT_EQ(sn.m_nAlign, TAlignment::taCenter);
    EXPECT_EQ(ResHintPart(LoadResString(sn.m_pCaption)), "Serial number");
    const TLvColState& status = s.m_aColumns[Ord(TDevColumnId::dciStatus) - 1];
    EXPECT_EQ(status.m_nWidth, 120);
    EXPECT_EQ(ResCaptionPart(LoadResString(status.m_pCaption)), "Status");
}

TEST(SettingsDefaults, TablesThatShareColumnsAreEqual)
{
    TMyTableSettings a, b, c;
    GetDefaultTableSettings(mtiEvents, a);
    GetDefaultTableSettings(mtiEvMonitor, b);
    GetDefaultTableSettings(mtiEvLog, c);
    // Three ids answer with one set of columns, so a change to the columns of one has to reach the
    // other two.
    EXPECT_TRUE(SameTableSettings(a, b));
    EXPECT_TRUE(SameTableSettings(a, c));
    GetDefaultTableSettings(mtiTZsIn, a);
    GetDefaultTableSettings(mtiTZsOut, b);
    EXPECT_TRUE(SameTableSettings(a, b));
}

TEST(SettingsDefaults, TimeZoneModeTable)
{
    TMyTableSettings in, mode;
    GetDefaultTableSettings(mtiTZsIn, in);
    GetDefaultTableSettings(mtiTZsMode, mode);
    // m is the zero-based place of the mode column in both tables: 10 wide and not available in
    // the first, 184 wide and available in the second.
    const int m = Ord(TCtrTzColumnId::ctzciMode) - 1;
    EXPECT_TRUE(in.m_aColumns[m].GetVisible());
    EXPECT_FALSE(in.m_aColumns[m].GetAvailable()); // fixed
    EXPECT_EQ(in.m_aColumns[m].m_nWidth, 10);
    EXPECT_TRUE(mode.m_aColumns[m].GetVisible() && mode.m_aColumns[m].GetAvailable());
    EXPECT_EQ(mode.m_aColumns[m].m_nWidth, 184);
    for (const TLvColState& c : mode.m_aColumns) {
        EXPECT_EQ(c.m_nMinWidth, 0);
        EXPECT_EQ(c.m_nMaxWidth, 0);
    }
}

TEST(SettingsDefaults, CountCaptionsEndInCyrillicEs)
{
    const QString areas = ResCaptionPart(LoadResString(GetTableColumnCaption(mtiFacAreas, 2)));
    const QString rights = ResCaptionPart(LoadResString(GetTableColumnCaption(mtiFacARs, 2)));
    // U+0421 looks like the Latin C but is another character, so the captions differ from "NoC" in
    // a comparison though hardly on screen.
    EXPECT_EQ(areas, QString::fromUtf8("No\u0421"));
    EXPECT_EQ(rights, areas);
    EXPECT_NE(areas, "NoC");
    EXPECT_EQ(ResCaptionPart(LoadResString(GetTableColumnCaption(mtiFacDeps, 2))), "NoE");
    // The table has four columns, so 5 is past its end, while 15 of the device table is within
    // range but unused; both give a null pointer.
    EXPECT_EQ(GetTableColumnCaption(mtiFacDeps, 5), nullptr);
    EXPECT_EQ(GetTableColumnCaption(mtiDevices, 15), nullptr);
}

TEST(SettingsDefaults, ToolBars)
{
    using enum TMyToolType;
    TMyToolbarSettings main;
    GetDefaultToolbarSettings(TMyToolbarId::mtbiMain, main);
    // Flags 3 are bits 0 and 1. The bars checked in the loop below have 11, which adds bit 3, and
    // they report GetBottom as true.
    EXPECT_EQ(main.m_nFlags.ToBits(), 3u);
    EXPECT_FALSE(main.GetBottom());
    EXPECT_EQ(main.m_nSearchPanMin, 120);
    EXPECT_EQ(main.m_nSearchPanMax, 350);
    ASSERT_EQ(main.m_aItems.size(), 15u);
    EXPECT_EQ(main.m_aItems[0].m_nType, mtMainMenu);
    EXPECT_TRUE(main.m_aItems[4].GetDropDown());
    EXPECT_TRUE(main.m_aItems[9].GetTextButton());
    EXPECT_EQ(main.m_aItems[14].m_nType, mtAbout);

    for (int id = 2; id <= 12; ++id) {
        TMyToolbarSettings tb;
        GetDefaultToolbarSettings(static_cast<TMyToolbarId>(id), tb);
        EXPECT_EQ(tb.m_nFlags.ToBits(), 11u) << id;
        EXPECT_TRUE(tb.GetBottom());
        EXPECT_EQ(tb.m_nSearchPanMax, 32767);
        EXPECT_FALSE(tb.m_aItems.empty());
    }

    TMyToolbarSettings keys;
    GetDefaultToolbarSettings(TMyToolbarId::mtbiCtrKeys, keys);
    ASSERT_EQ(keys.m_aItems.size(), 15u);
    EXPECT_TRUE(keys.m_aItems[0].GetTextButton() && keys.m_aItems[0].GetDropDown());
    EXPECT_EQ(keys.m_aItems[14].m_nType, mtCtrWriteChanges);

    TMyToolbarSettings untouched;
    // The preset 7 must survive both calls, one with the undefined id and one with 13, just past
    // the last bar checked above.
    untouched.m_nSearchPanMin = 7;
    GetDefaultToolbarSettings(TMyToolbarId::mtbiUndef, untouched);
    GetDefaultToolbarSettings(static_cast<TMyToolbarId>(13), untouched);
    EXPECT_EQ(untouched.m_nSearchPanMin, 7);
}

TEST(SettingsDefaults, HotKeys)
{
    using enum TMyActionKind;
    TMyShortcuts sc;
    // A stale entry is put in first, so the loop also shows that the provider overwrites what was
    // there.
    sc.a[0] = {1, true};
    GetDefaultShortcuts(sc);
    const std::pair<TMyActionKind, uint16_t> expected[] = {
        {maFileClose, 0x4057},    {maFileCloseAll, 0x6057},  {maFileSave, 0x4053},  {maFileSaveAll, 0x6053},
        {maEditCut, 0x4058},      {maEditCopy, 0x4043},      {maEditPaste, 0x4056}, {maEditAdd, 0x002D},
        {maEditChange, 0x800D},   {maEditDelete, 0x002E},    {maSelectAll, 0x4041}, {maViewRefresh, 0x0074},
        {maExpandAll, 0x206B},    {maCollapseAll, 0x206D},   {maExpand, 0x006B},    {maCollapse, 0x006D},
        {maExpandBranch, 0x006A}, {maQuickSearch, 0x4046},   {maSettings, 0x007B},  {maPrevTab, 0x6009},
        {maNextTab, 0x4009},      {maTab1, 0x4031},          {maTab9, 0x4039},      {maHelpContents, 0x0070},
        {maHelpAbout, 0x80BF},    {maEditTableMode, 0x0071},
    };
    int withKey = 0;
    for (const TMyShortcut& s : sc.a) {
        EXPECT_FALSE(s.m_fGlobal);
        withKey += s.m_nHK != 0;
    }
    // The list holds 26 pairs and the whole array 33 keys, so a key gained or lost outside the
    // list is noticed as well.
    EXPECT_EQ(withKey, 33);
    for (auto [k, hk] : expected)
        EXPECT_EQ(sc[k].m_nHK, hk) << Ord(k);
    // maTab1 is 0x4031 and maTab9 is 0x4039, so the fifth tab lies in between at 0x4035.
    EXPECT_EQ(sc[maTab5].m_nHK, 0x4035);
    EXPECT_EQ(sc[maOpenItems].m_nHK, 0);
}

TEST(SettingsDefaults, FontsWithoutAGuiApplication)
{
    using enum TAppFontElementId;
    TAppThemeFont f;
    // fontconfig's generic families stand for the desktop's fonts: no font of another platform.
    GetDefaultFont(afeTables, f);
    EXPECT_EQ(f.m_sFontName, "Sans Serif");
    EXPECT_EQ(f.m_nFontSize, 8);
    GetDefaultFont(afeNotifWndTime, f);
    EXPECT_EQ(f.m_nFontSize, 8);
    GetDefaultFont(afeNotifWndTitle, f);
    EXPECT_EQ(f.m_nFontSize, 12);
    GetDefaultFont(afeCtrClock, f);
    EXPECT_EQ(f.m_sFontName, "Monospace");
    EXPECT_EQ(f.m_nFontSize, 10);
    GetDefaultFont(afePopupMsgTitle, f);
    EXPECT_EQ(f.m_nFontSize, 11);
    GetDefaultFont(afeMenus, f);
    EXPECT_EQ(f.m_sFontName, "Sans Serif"); // no system font to ask
    EXPECT_EQ(f.m_nFontSize, 8);
}

TEST(SettingsDefaults, MenuFontFromTheSystemWithAGuiApplication)
{
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    // The application object lets the provider ask the system for the font. Name and size then
    // depend on the machine, so only a non-empty name and a positive size are required.
    QGuiApplication app(argc, argv);
    TAppThemeFont f;
    GetDefaultFont(TAppFontElementId::afeHint, f);
    EXPECT_FALSE(f.m_sFontName.isEmpty());
    EXPECT_GT(f.m_nFontSize, 0);
}

TEST(SettingsDefaults, FontParents)
{
    using enum TAppFontElementId;
    // Parts of a group name their group element as parent; a top element has none and gives
    // afeNone.
    EXPECT_EQ(GetParentFontElement(afeTableFacARs), afeTables);
    EXPECT_EQ(GetParentFontElement(afeTableAppMsgs), afeTables);
    EXPECT_EQ(GetParentFontElement(afeNotifWndTime), afeNotificationsWnd);
    EXPECT_EQ(GetParentFontElement(afePopupMsgMessage), afePopupMsg);
    EXPECT_EQ(GetParentFontElement(afeTables), afeNone);
    EXPECT_EQ(GetParentFontElement(afeCtrClock), afeNone);
}

TEST(SettingsDefaults, ThemeAndOtherProviders)
{
    TAppThemes themes;
    // Two themes are put in first to show that the provider replaces the list and does not add to
    // it.
    themes.push_back(std::make_unique<TAppTheme>());
    themes.push_back(std::make_unique<TAppTheme>());
    GetDefaultThemeSettings(themes);
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_EQ(themes[0]->m_sName, "Windows");
    EXPECT_TRUE(themes[0]->m_oFonts.empty());
    ASSERT_EQ(themes[0]->m_aBCTags.size(), 3u);
    EXPECT_EQ(themes[0]->m_aBCTags[0].m_sTag, "!");
    EXPECT_EQ(themes[0]->m_aBCTags[0].m_nColor, 0x00002DFF);
    EXPECT_EQ(themes[0]->m_aBCTags[1].m_nColor, 0x00DB9834);
    EXPECT_EQ(themes[0]->m_aBCTags[2].m_nColor, 0x00408000);
    for (const auto& t : themes[0]->m_aBCTags) {
        EXPECT_EQ(t.m_nBkColor, clNone);
        EXPECT_TRUE(t.m_nStyle.IsEmpty());
    }

    TWinPosArray pos;
    GetDefaultWinPos(pos);
    TWinSizeArray size;
    GetDefaultWinSize(size);
    EXPECT_EQ(pos[32], QPoint(WinPosUnknown, WinPosUnknown));
    EXPECT_EQ(size[0], QSize(WinPosUnknown, WinPosUnknown));
    EXPECT_EQ(GetDefaultDocDir(true), "Documents");
    EXPECT_EQ(GetDefaultDocDir(false), "");
    // No program of another system among the default tools.
    EXPECT_TRUE(GetDefaultExtTools().empty());
}

} // namespace
