/*
 * Checks the value types and helpers behind the windows: ordinals of enumerations, flag sets
 * stored as integers, comparison and copying of tools, toolbars and themes, and column settings.
 * The column tests follow a round trip: ApplyListColumns turns a TMyTableSettings into the shown
 * TListColumns, the test changes those as a user would, and SaveListColumns writes order, width
 * and alignment back. m_nTag names the entry a shown column came from: its position in m_aColumns
 * plus one.
 */
#include "foundation/uGuiTypes.h"
#include "foundation/uListColumns.h"

#include <gtest/gtest.h>

namespace {

// Some numbers are skipped, such as 37 between maCvtAdd and maCvtSetFirmware. Action and tool
// numbers are also written in the handbook JSON, so closing a gap or inserting a kind in the
// middle would shift the entries after it.
TEST(GuiTypes, OrdinalsKeepTheirGaps)
{
    EXPECT_EQ(Ord(TMyActionKind::maCvtAdd), 36);
    EXPECT_EQ(Ord(TMyActionKind::maCvtSetFirmware), 38);
    EXPECT_EQ(Ord(TMyActionKind::maMainMenu), 111);
    EXPECT_EQ(Ord(TMyToolType::mtCvtUpdateFW), 36);
    EXPECT_EQ(Ord(TMyToolType::mtCtrSearch), 38);
    EXPECT_EQ(Ord(TMyToolType::mtMainMenu), 75);
    EXPECT_EQ(Ord(TDevColumnId::dciConnectCtrs), 14);
    EXPECT_EQ(Ord(TDevColumnId::dciMaxKeys), 16);
    EXPECT_EQ(Ord(TDevColumnId::dciAutoConnect), 17);
    EXPECT_EQ(Ord(TDevColumnId::dciLock), 20);
    EXPECT_EQ(Ord(TDevColumnId::dciAlwaysPresent), 21);
    EXPECT_EQ(Ord(TDevColumnId::dciDescription), 23);
    EXPECT_EQ(Ord(TCtrColumnId::cciDescription), 37);
    EXPECT_EQ(Ord(TSavePosWin::spwCtrGroupDlg), 32);
    EXPECT_EQ(Ord(TAppFontElementId::afeTableFacARs), 33);
    EXPECT_EQ(Ord(TMyTableId::mtiKeyFormats), 22);
    EXPECT_EQ(Ord(TMyToolbarId::mtbiFacAreas), 12);
}

TEST(GuiTypes, ConfirmFlagsUseTheFileBitOrder)
{
    using enum TConfirmFlag;
    EXPECT_EQ(ConfirmFlagsToInt({cfReplaceItem}), 256u);
    EXPECT_EQ(ConfirmFlagsToInt({cfRebootCvt}), 8u);
    EXPECT_TRUE(IntToConfirmFlags(16) == TConfirmFlags({cfShortenKeyNum}));
    EXPECT_TRUE(IntToConfirmFlags(1) == TConfirmFlags({cfAppExit}));
    // Bit 8 is the highest that carries a flag: 256 | 0xFE00 sets bits 8 to 15, and only
    // cfReplaceItem comes back.
    EXPECT_TRUE(IntToConfirmFlags(256 | 0xFE00) == TConfirmFlags({cfReplaceItem}));
    const TConfirmFlags defaults = {cfDeleteItem,      cfReplaceItem,   cfRebootCvt,       cfAutoUpdateCvtFw,
                                    cfAutoUpdateCtrFw, cfShortenKeyNum, cfNotShortenKeyNum};
    // The seven flags fill bits 2 to 8: 4 + 8 + 16 + 32 + 64 + 128 + 256 = 508.
    EXPECT_EQ(ConfirmFlagsToInt(defaults), 508u);
    // 512 values cover each combination of the nine bits, so no two flags can share one.
    for (uint32_t n = 0; n < 512; ++n)
        EXPECT_EQ(ConfirmFlagsToInt(IntToConfirmFlags(n)), n);
}

TEST(GuiTypes, WindowStateHelpers)
{
    EXPECT_EQ(GetWinStateIdx(TSavePosWin::spwMain), 0);
    EXPECT_EQ(GetWinStateIdx(TSavePosWin::spwSettingsDlg), -1);
    EXPECT_EQ(GetWinStateIdx(TSavePosWin::spwCtrGroupDlg), -1);
    EXPECT_TRUE(IntToWinState(0xFF) == TWinStateFlags({TWinStateFlag::wsfMinimazed, TWinStateFlag::wsfMaximized}));
    EXPECT_EQ(WinStateToInt({TWinStateFlag::wsfMaximized}), 2u);
}

TEST(GuiTypes, ResourceTextParts)
{
    EXPECT_EQ(ResCaptionPart("S\rShort number"), "S");
    EXPECT_EQ(ResHintPart("S\rShort number"), "Short number");
    EXPECT_EQ(ResCaptionPart("Key"), "Key");
    EXPECT_EQ(ResHintPart("Key"), "");
    QString c, h;
    // Only the first \r splits; a second one stays in the hint.
    SplitResString("A\rB\rC", c, h);
    EXPECT_EQ(c, "A");
    EXPECT_EQ(h, "B\rC");
}

TEST(GuiTypes, GenerateExtToolName)
{
    TExternalTools tools(2);
    tools[0].m_sName = "New Tool";
    tools[1].m_sName = "New Tool1";
    // An empty name asks for a generated one. "New Tool" and "New Tool1" are taken, so the first
    // free number is 2; in an empty list the plain "New Tool" is free.
    EXPECT_EQ(GenerateExtToolName(tools, ""), "New Tool2");
    EXPECT_EQ(GenerateExtToolName(tools, "Editor"), "Editor");
    EXPECT_EQ(GenerateExtToolName({}, ""), "New Tool");
    EXPECT_EQ(FindExtTool(tools, "New Tool1"), 1);
    EXPECT_EQ(FindExtTool(tools, "new tool1"), -1);
}

TEST(GuiTypes, ExternalToolsCompareEveryField)
{
    TExternalTools a(1), b(1);
    a[0] = {"n", "c", "a", "d", false};
    b[0] = a[0];
    EXPECT_TRUE(SameExtTools(a, b));
    b[0].m_fAdmin = true;
    EXPECT_FALSE(SameExtTools(a, b));
    b[0] = a[0];
    b[0].m_sInitialDir = "D";
    EXPECT_FALSE(SameExtTools(a, b));
    b.push_back(a[0]);
    EXPECT_FALSE(SameExtTools(a, b));
}

TEST(GuiTypes, ToolbarEqualityAndItems)
{
    TMyToolbarSettings a;
    a.SetVisible(true);
    a.m_aItems = {TMyTool{TMyToolType::mtEditAdd, {}}, TMyTool{TMyToolType::mtExport, {}}};
    a.m_aItems[1].SetDropDown(true);
    TMyToolbarSettings b;
    b.Assign(a);
    EXPECT_TRUE(a == b);
    b.m_aItems[1].SetTextButton(true);
    EXPECT_FALSE(a == b);
    b.Assign(a);
    b.m_nSearchPanMax = 5;
    EXPECT_FALSE(a == b);
    EXPECT_EQ(FindToolbarItem(a.m_aItems, TMyToolType::mtExport), 1);
    EXPECT_EQ(FindToolbarItem(a.m_aItems, TMyToolType::mtImport), -1);
    EXPECT_TRUE(a.m_aItems[1].GetDropDown());
    EXPECT_FALSE(a.m_aItems[1].GetTextButton());
}

TEST(GuiTypes, ThemesCopyDeepAndCompareFonts)
{
    TAppThemes src;
    src.push_back(std::make_unique<TAppTheme>());
    src[0]->m_sName = "Windows";
    src[0]->m_aBCTags.push_back({"!", 1, clNone, {TFontStyle::fsBold}});
    src[0]->m_oFonts[TAppFontElementId::afeTables] = {"Tahoma", 9};
    src.push_back(std::make_unique<TAppTheme>());
    src[1]->m_sName = "Dark";

    TAppThemes dst;
    dst.push_back(std::make_unique<TAppTheme>());
    CopyThemes(src, dst);
    ASSERT_EQ(dst.size(), 2u);
    // The themes are held by unique_ptr, so a copy needs new objects; the change to dst below must
    // not reach src.
    EXPECT_NE(dst[0].get(), src[0].get());
    EXPECT_EQ(dst[0]->m_sName, "Windows");
    EXPECT_EQ(dst[0]->m_aBCTags, src[0]->m_aBCTags);
    EXPECT_TRUE(SameThemeFonts(dst[0]->m_oFonts, src[0]->m_oFonts));
    dst[0]->m_oFonts[TAppFontElementId::afeTables].m_sFontName = "tahoma";
    EXPECT_FALSE(SameThemeFonts(dst[0]->m_oFonts, src[0]->m_oFonts));
    EXPECT_EQ(src[0]->m_oFonts[TAppFontElementId::afeTables].m_sFontName, "Tahoma");

    EXPECT_EQ(FindThemeByName(dst, "Dark"), 1);
    EXPECT_EQ(FindThemeByName(dst, "windows"), -1);

    // Assignment replaces the fonts wholesale.
    TAppTheme t;
    t.m_oFonts[TAppFontElementId::afeHint] = {"X", 1};
    t.Assign(*src[1]);
    EXPECT_TRUE(t.m_oFonts.empty());
}

// Gives three columns, all visible and available, in entry order, with widths 50, 51 and 52
// between limits of 10 and 500. The captions are literals, which live for the whole run, so the
// settings may point at them after the return.
TMyTableSettings ThreeColumns()
{
    TMyTableSettings s;
    s.m_aColumns.resize(3);
    const char* caps[] = {"One\rfirst", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
        TLvColState& c = s.m_aColumns[i];
        c.m_pCaption = caps[i];
        c.m_nIndex = i;
        c.m_nWidth = 50 + i;
        c.m_nMinWidth = 10;
        c.m_nMaxWidth = 500;
        c.SetVisible(true);
        c.SetAvailable(true);
    }
    return s;
}

TEST(GuiTypes, TableSettingsCompareAndMask)
{
    TMyTableSettings a = ThreeColumns(), b = ThreeColumns();
    EXPECT_TRUE(SameTableSettings(a, b));
    // The caption is left out of the comparison; the maximum width and the number of columns
    // count.
    b.m_aColumns[1].m_pCaption = "other caption";
    EXPECT_TRUE(SameTableSettings(a, b));
    b.m_aColumns[1].m_nMaxWidth = 400;
    EXPECT_FALSE(SameTableSettings(a, b));
    b = ThreeColumns();
    b.m_aColumns.pop_back();
    EXPECT_FALSE(SameTableSettings(a, b));

    // A column needs both flags for its bit: entry 1 is still visible but not available, which
    // leaves bits 0 and 2.
    a.m_aColumns[1].SetAvailable(false);
    EXPECT_EQ(VisibleColumnsMask(a), 0b101u);
    // Filling up with copies of the unavailable entry adds no bits. Entry 33 is then a copy of
    // entry 0, so its bit comes from its position, 33 - 32 = 1, and not from m_nIndex, which is 0.
    a.m_aColumns.resize(34, a.m_aColumns[1]);
    a.m_aColumns[33] = a.m_aColumns[0];
    EXPECT_EQ(VisibleColumnsMask(a), 0b111u); // entry 33 wraps to bit 1
}

TEST(ListColumns, ApplyPlacesShownColumnsByIndex)
{
    TMyTableSettings s = ThreeColumns();
    // Sorted by m_nIndex the entries stand 1, 2, 0. Entry 1 is hidden, which leaves entry 2 (tag
    // 3) and entry 0 (tag 1). The five columns already in cols are discarded, and the width of 3
    // is raised to the minimum of 10.
    s.m_aColumns[0].m_nIndex = 2;
    s.m_aColumns[1].m_nIndex = 0;
    s.m_aColumns[2].m_nIndex = 1;
    s.m_aColumns[1].SetVisible(false);
    s.m_aColumns[2].m_nWidth = 3; // below the minimum width
    s.m_aColumns[2].SetAutoSize(true);
    TListColumns cols(5);
    ApplyListColumns(cols, s);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].m_nTag, 3);
    EXPECT_EQ(cols[0].m_sCaption, "Three");
    EXPECT_EQ(cols[0].m_nWidth, 10);
    EXPECT_TRUE(cols[0].m_fAutoSize);
    EXPECT_EQ(cols[1].m_nTag, 1);
    EXPECT_EQ(cols[1].m_sCaption, "One");
}

TEST(ListColumns, SaveAfterDragSwapsTheShownIndexes)
{
    TMyTableSettings s = ThreeColumns();
    s.m_aColumns[1].SetVisible(false); // entries 0 and 2 shown at 0 and 2, entry 1 hidden at 1
    TListColumns cols;
    ApplyListColumns(cols, s);
    ASSERT_EQ(cols.size(), 2u);
    std::swap(cols[0], cols[1]); // the user drags the second shown column to the front
    // The shown entries hold the indexes 0 and 2 between them, and saving deals these out anew in
    // the dragged order: entry 2 gets 0 and entry 0 gets 2. The hidden entry keeps 1, so its place
    // is not lost.
    EXPECT_TRUE(SaveListColumns(cols, s));
    EXPECT_EQ(s.m_aColumns[2].m_nIndex, 0);
    EXPECT_EQ(s.m_aColumns[0].m_nIndex, 2);
    EXPECT_EQ(s.m_aColumns[1].m_nIndex, 1);

    // Starts as true to show that the call writes false when nothing differs.
    bool changed = true;
    ApplyListColumns(cols, s);
    EXPECT_FALSE(SaveListColumns(cols, s, &changed));
    EXPECT_FALSE(changed);
}

TEST(ListColumns, SaveStoresWidthButNeverTheFirstColumnsAlignment)
{
    TMyTableSettings s = ThreeColumns();
    TListColumns cols;
    ApplyListColumns(cols, s);
    cols[0].m_nAlign = TAlignment::taCenter;
    EXPECT_FALSE(SaveListColumns(cols, s));
    EXPECT_EQ(s.m_aColumns[0].m_nAlign, TAlignment::taLeftJustify);

    // cols[0] is still centred from above. The new width makes the save report a change, yet the
    // stored alignment stays left.
    cols[0].m_nWidth = 77;
    EXPECT_TRUE(SaveListColumns(cols, s));
    EXPECT_EQ(s.m_aColumns[0].m_nWidth, 77);
    EXPECT_EQ(s.m_aColumns[0].m_nAlign, TAlignment::taLeftJustify);

    cols[2].m_nAlign = TAlignment::taRightJustify;
    EXPECT_TRUE(SaveListColumns(cols, s));
    EXPECT_EQ(s.m_aColumns[2].m_nAlign, TAlignment::taRightJustify);
}

} // namespace

namespace {

TEST(ListColumns, DisplayNameCarriesTheHintInBrackets)
{
    EXPECT_EQ(ColumnDisplayName("Port\rThe converter's port"), "Port (The converter's port)");
    EXPECT_EQ(ColumnDisplayName("Port"), "Port");
    EXPECT_EQ(ColumnDisplayName(nullptr), "");
}

TEST(GuiTypes, TimeZoneListTables)
{
    EXPECT_EQ(TzListToTableId(TTzListId::TzListIdInOut), TMyTableId::mtiTZsIn);
    EXPECT_EQ(TzListToTableId(TTzListId::TzListIdOut), TMyTableId::mtiTZsOut);
    EXPECT_EQ(TzListToTableId(TTzListId::TzListIdMode), TMyTableId::mtiTZsMode);
}

TEST(GuiTypes, EventImages)
{
    using enum TCtrEventType;
    using enum TPassageDirection;
    struct
    {
        TCtrEventType type;
        TPassageDirection dir;
        // Varies only in the ceElectroState rows, where -1 gives 255, 0 gives 12, and 3 and -3
        // both give 11.
        int state;
        // For ceKeyOpen, ceKeyNotFound and ceKeyAccess the image for pdOut is the one for pdIn
        // plus 3: 0 and 3, 1 and 4, 2 and 5. 255 is the result where no image fits, such as
        // ceKeyOpen with an undefined direction.
        int image;
    } cases[] = {
        {ceButtonOpen, pdUndef, 0, 9},    {ceKeyNotFound, pdIn, 0, 1},      {ceKeyNotFound, pdOut, 0, 4},
        {ceKeyNotFound, pdUndef, 0, 255}, {ceKeyOpen, pdIn, 0, 0},          {ceKeyOpen, pdOut, 0, 3},
        {ceKeyOpen, pdUndef, 0, 255},     {ceKeyAccess, pdIn, 0, 2},        {ceKeyAccess, pdOut, 0, 5},
        {ceRemoteOpen, pdIn, 0, 8},       {ceKeyDoorBlock, pdIn, 0, 10},    {ceButtonDoorBlock, pdOut, 0, 10},
        {ceNoOpen, pdIn, 0, 6},           {ceNoClose, pdIn, 0, 7},          {ceElectroState, pdUndef, -1, 255},
        {ceElectroState, pdUndef, 3, 11}, {ceElectroState, pdUndef, 0, 12}, {ceElectroState, pdUndef, -3, 11},
        {ceUndef, pdIn, 0, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CtrEventTypeToImage(c.type, c.dir, c.state), c.image) << Ord(c.type) << " " << Ord(c.dir);
}

} // namespace
