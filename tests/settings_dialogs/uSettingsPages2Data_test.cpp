// The rules of the appearance, history and confirmations pages of the settings dialog without a
// screen, over the dialog's own working copy: the language list and the item of a stored language,
// the history handbook's groups in the order it gives them (also a language's reordered copy) with
// the ids mapped to flags and options, clicks on the check images, and the confirmation rows with
// their questions, a language's extra line mapping to no question; the fonts page's element tree,
// font list and the editing of several elements at once.

#include "settings_dialogs/uSConfirmPgData.h"
#include "settings_dialogs/uSFontsPgData.h"
#include "settings_dialogs/uSHistoryPgData.h"
#include "settings_dialogs/uSInterfacePgData.h"
#include "settings_dialogs/uSettingsDlgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uGuiHandbooks.h"
#include "support/LiveSettings.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using HistCol = TSHistoryPgData::TColumn;
using I = TSHistoryPgData::TImage;

// Common ground of the page tests below: a live settings object of the test's own and the dialog
// data made over it. GoogleTest builds a new fixture for each test, so changes to these settings
// do not carry over from one test to the next.
class Pages2Data : public ::testing::Test
{
protected:
    // The language source is set through a free function and outlives the fixture. Without this
    // call the German handbooks installed by one test would still be in force in the tests that
    // run after it.
    void TearDown() override { SetHandbookLanguageSource({}); }

    // Must be declared before m_oDlg: members are initialised in order of declaration, and m_oDlg
    // is built from m_oSettings of this object.
    TLiveSettings m_oLive;
    TSettingsDlgData m_oDlg{m_oLive.m_oSettings, false};
    // Returns a reference, so a test can put a field into a starting state directly and read back
    // what a page stored there.
    TAppSettings& Work() { return m_oDlg.WorkSet(); }
};

// Keeps the order in which the page gives its groups, so a comparison with a list checks names and
// order together.
QStringList GroupNames(const TSHistoryPgData& AData)
{
    QStringList names;
    for (const auto& g : AData.Groups())
        names << g.m_sName;
    return names;
}

} // namespace

TEST_F(Pages2Data, TheLanguageListAndTheItemOfTheStoredLanguage)
{
    // Two installed languages give four items: the automatic choice, the built-in English, then
    // the languages in the order passed in. Russian is therefore index 2 and Ukrainian index 3.
    std::vector<TLangInfo> langs(2);
    langs[0].m_nLocale = 1049;
    langs[0].m_sDisplay = QStringLiteral("Russian");
    langs[1].m_nLocale = 1058;
    langs[1].m_sDisplay = QStringLiteral("Ukrainian");
    // 1033 is the locale taken as the system's. Neither entry has it, so the automatic item names
    // the built-in English.
    const auto items = TSInterfacePgData::MakeLanguageItems(langs, 1033);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].m_sText, QStringLiteral("<Auto> [Internal English]")) << "no installed language is the system's";
    EXPECT_EQ(items[1].m_sText, QStringLiteral("Internal English"));
    // The largest 32-bit unsigned value stands for the built-in English, which keeps it apart from
    // 0, the value of the automatic choice.
    EXPECT_EQ(items[1].m_nLCID, 4294967295u);
    EXPECT_EQ(items[3].m_sText, QStringLiteral("Ukrainian"));
    EXPECT_EQ(TSInterfacePgData::MakeLanguageItems(langs, 1049)[0].m_sText, QStringLiteral("<Auto> [Russian]"));

    TSInterfacePgData data(m_oDlg);
    // Each case goes from the stored value to the item shown for it and to the value written when
    // that item is saved. 1058 finds item 3 and is saved unchanged, whereas 1031 matches no item,
    // shows item 1 and is replaced by that item's value.
    const struct
    {
        uint32_t m_nStored;
        int m_nItem;
        uint32_t m_nSaved;
    } cases[] = {{0, 0, 0}, {4294967295u, 1, 4294967295u}, {1058, 3, 1058},
                 {1031, 1, 4294967295u}}; // a language since removed: "Internal English"
    for (const auto& c : cases) {
        Work().m_nLanguage = c.m_nStored;
        const int item = data.StoredLanguageIndex(items);
        EXPECT_EQ(item, c.m_nItem) << c.m_nStored;
        // Saves the very index just looked up, as happens when the operator leaves the selection
        // alone. A language still in the list has to survive this round trip.
        data.SaveLanguage(items, item);
        EXPECT_EQ(Work().m_nLanguage, c.m_nSaved) << c.m_nStored;
    }
    data.SaveLanguage(items, -1);
    EXPECT_EQ(Work().m_nLanguage, 4294967295u) << "no item selected: unchanged";

    // The loop leaves a language other than 0 behind. Back at 0 the page is at its defaults, so
    // the first reset has nothing to change and returns false.
    Work().m_nLanguage = 0;
    EXPECT_FALSE(data.ResetToDefault());
    // One tray option switched on is enough for the reset to report a change and to put the option
    // back.
    data.SaveTray({true, false});
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_FALSE(Work().m_fTrayMinimize);
}

TEST_F(Pages2Data, HistoryRowsMapToFlagsAndOptionsAndOnlyImagesChangeThem)
{
    TSHistoryPgData data(m_oDlg);
    EXPECT_EQ(GroupNames(data),
              (QStringList{"Main window position", "Dialog box positions", "Program Messages panel", "Connection tab",
                           "Controller tab", "Facility tab", "Tables"}));
    // Group 4 is the controller tab. Its first row has id 9, the id used below to reach the flag
    // of this row.
    EXPECT_EQ(data.Groups()[4].m_aRows[0].m_sName, QStringLiteral("Current page"));
    EXPECT_EQ(data.Groups()[4].m_aRows[0].m_nId, 9);

    EXPECT_FALSE(data.ResetToDefault());
    // Ids 1 and 9 are flag rows, with images under load and save but none under the parameter
    // column. Ids 6 and 14 are options, with their image in the parameter column. Id 11 has no
    // image in the two columns tried, and 99 is an id the page does not know.
    const struct
    {
        int m_nId;
        HistCol m_nColumn;
        I m_nImage;
    } images[] = {{1, HistCol::hcLoad, I::hiChecked},      {1, HistCol::hcParameter, I::hiNone}, {9, HistCol::hcSave, I::hiUnchecked},
                  {6, HistCol::hcParameter, I::hiUnchecked}, {6, HistCol::hcLoad, I::hiNone},      {14, HistCol::hcParameter, I::hiChecked},
                  {11, HistCol::hcParameter, I::hiNone},     {11, HistCol::hcLoad, I::hiNone},     {99, HistCol::hcSave, I::hiNone}};
    for (const auto& i : images)
        EXPECT_EQ(data.Image(i.m_nId, i.m_nColumn), i.m_nImage) << i.m_nId << " " << int(i.m_nColumn);

    // The caption of a flag row, and ids without a meaning, change nothing.
    EXPECT_FALSE(data.ImageClicked(9, HistCol::hcParameter));
    // A click where Image gives hiNone has to return false and leave the modified flag down, since
    // the page would otherwise offer to apply nothing.
    EXPECT_FALSE(data.ImageClicked(11, HistCol::hcLoad));
    EXPECT_FALSE(m_oDlg.Modified());

    // The extra bits make the click visible. 128 is the flag of id 9 and is raised in both sets,
    // while 512 stands only in the save set and must come through untouched.
    Work().m_nSaveParams = THistoryFlags::FromBits(127 | 128 | 512);
    Work().m_nLoadParams = THistoryFlags::FromBits(127 | 128);
    EXPECT_TRUE(data.ImageClicked(9, HistCol::hcSave)); // "Save" of "Current page" on the controller tab
    // 127 + 128 + 512 loses just the 128 of id 9. The load set keeps its own 128, so a click
    // changes one bit in the set of the clicked column.
    EXPECT_EQ(Work().m_nSaveParams.ToBits(), 127u | 512u);
    EXPECT_EQ(Work().m_nLoadParams.ToBits(), 127u | 128u);
    EXPECT_TRUE(m_oDlg.Modified());
    // Option rows go to plain boolean fields instead of the flag sets: id 16 turns m_fCommonFacCP
    // on, and id 14 turns m_fTablesCollapse off, which was checked by default.
    EXPECT_TRUE(data.ImageClicked(16, HistCol::hcParameter));
    EXPECT_TRUE(Work().m_fCommonFacCP);
    EXPECT_TRUE(data.ImageClicked(14, HistCol::hcParameter));
    EXPECT_FALSE(Work().m_fTablesCollapse);

    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_FALSE(Work().m_fCommonFacCP);
    EXPECT_TRUE(Work().m_fTablesCollapse);
    // The reset assigns the whole default set, so the 512 raised by hand above goes as well,
    // although no click had touched it.
    EXPECT_EQ(Work().m_nSaveParams.ToBits(), 127u);
    EXPECT_EQ(Work().m_nLoadParams.ToBits(), 127u);
}

TEST_F(Pages2Data, ALanguagesHandbooksReorderTheHistoryAndAddAConfirmationLine)
{
    // Stands in for a language that brings two handbooks. It is installed before the page data are
    // made, so that they take their groups and captions from it; std::nullopt says that the
    // language has no handbook of that name.
    SetHandbookLanguageSource([](const QString& AName) -> std::optional<QByteArray> {
        // The text begins with a UTF-8 byte order mark, which the reader has to skip before
        // parsing the JSON. The literal is split before the last "e" because a hexadecimal escape
        // takes in every hex digit that follows, and "e" is one.
        if (AName == QLatin1String("RHISTORY"))
            return QByteArray("\xEF\xBB\xBF{\"groups\": [{\"name\": \"Tabellen\", \"items\": [{\"id\": 14, \"name\": \"Zustand\"}]},"
                              "{\"name\": \"Hauptfenster\", \"items\": [{\"id\": 2, \"name\": \"Gr\xC3\xB6\xC3\x9F" "e\"}]}]}");
        // Ten lines separated by CRLF, with no line break after the last: one more than the nine
        // confirmation questions.
        if (AName == QLatin1String("RCONFIRMS"))
            return QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nzehn");
        return std::nullopt;
    });
    TSHistoryPgData history(m_oDlg);
    // The language's list replaces the built-in one completely. Two groups remain out of seven, in
    // the language's order.
    EXPECT_EQ(GroupNames(history), (QStringList{"Tabellen", "Hauptfenster"}));
    EXPECT_EQ(history.Groups()[1].m_aRows[0].m_sName, QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e"));
    // Id 2 now sits in the second group under another name, yet the click still takes away the
    // main window size flag. The mapping goes by id, so neither position nor caption may be used
    // to find a flag.
    EXPECT_TRUE(history.ImageClicked(2, HistCol::hcLoad));
    EXPECT_FALSE(Work().m_nLoadParams.Contains(THistoryFlag::hfMainFormSize)) << "the id keeps its meaning";

    TSConfirmPgData confirms(m_oDlg);
    // The history click above has raised the flag. It is lowered here so that the check further
    // down speaks for the confirmation row alone.
    m_oDlg.SetModifiedFlag(false);
    ASSERT_EQ(confirms.Captions().size(), 10);
    EXPECT_EQ(confirms.Captions()[9], QStringLiteral("zehn"));
    // Row numbers start at 0, so row 9 is the tenth line, while the questions end at row 8. The
    // line is shown as a caption, but checking it must not set a bit outside the nine.
    EXPECT_FALSE(confirms.SetRowChecked(9, true)) << "the tenth line stands for no question";
    EXPECT_FALSE(m_oDlg.Modified());
    EXPECT_EQ(TSConfirmPgData::RowTip(9), QString());

    // Text that is not JSON gives an empty list of groups and no exception.
    EXPECT_TRUE(TSHistoryPgData::ParseGroups("not json").empty());
}

TEST_F(Pages2Data, ConfirmationRowsTheirQuestionsAndTheWholeSet)
{
    TSConfirmPgData data(m_oDlg);
    ASSERT_EQ(data.Captions().size(), 9);
    EXPECT_EQ(data.Captions()[0], QStringLiteral("Exit Brelvane"));
    EXPECT_EQ(data.Captions()[8], QStringLiteral("Not shortening the key number when the major part is 0"));
    // Rows 0 and 1 are off by default and rows 2 to 8 are on. As bits that is 4 + 8 + 16 + 32 + 64
    // + 128 + 256 = 508, the value the reset is checked against at the end.
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(data.RowChecked(row), row >= 2) << row;
    // The tip is the question's own text with its %s placeholder left unfilled, because no item is
    // known on this page.
    EXPECT_EQ(TSConfirmPgData::RowTip(3), QStringLiteral("\"%s\" is already in the list. Replace it?"));
    EXPECT_EQ(TSConfirmPgData::RowTip(4), QStringLiteral("Reboot the %s converter?"));

    EXPECT_FALSE(data.ResetToDefault());
    // From the default 508 this adds rows 0 and 1 and so counts as a change. The same call
    // repeated finds 511 already stored and has to return false without raising the modified flag.
    EXPECT_TRUE(data.SetConfirms(TSConfirmPgData::kAllConfirms));
    m_oDlg.SetModifiedFlag(false);
    EXPECT_FALSE(data.SetConfirms(TSConfirmPgData::kAllConfirms)) << "all nine already: Apply stays disabled";
    EXPECT_FALSE(m_oDlg.Modified());
    EXPECT_TRUE(data.SetRowChecked(2, false));
    // Row n is bit n of the set, so unchecking row 2 takes 4 away from 511 and leaves 507.
    EXPECT_EQ(Work().m_nConfirms.ToBits(), 511u & ~4u);
    // The reset works in both directions here: it checks row 2 again and unchecks rows 0 and 1,
    // going from 507 to 508.
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_EQ(Work().m_nConfirms.ToBits(), 508u);
}

namespace {

using E = TAppFontElementId;

// Goes through the current theme of the settings passed in, which must have one. The result is a
// reference into that theme, so assignments through it change the settings themselves.
TAppThemeFonts& ThemeFonts(TAppSettings& ASettings)
{
    return ASettings.GetCurrentTheme()->m_oFonts;
}

// Turns the out-parameter of GetDefaultFont into a return value, so that a default can stand
// directly inside a comparison.
TAppThemeFont DefaultFont(E AId)
{
    TAppThemeFont font;
    GetDefaultFont(AId, font);
    return font;
}

} // namespace

TEST_F(Pages2Data, FontElementsFormTheirTreeWithTheHandbooksCaptions)
{
    // The rows are flattened to pairs of id and depth, which can be compared as a whole. A wrong
    // order, a wrong depth and a missing row all fail the same check.
    std::vector<std::pair<int, int>> rows;
    for (const TSFontsPgData::TRow& row : TSFontsPgData::ElementRows())
        rows.emplace_back(Ord(row.m_nId), row.m_nDepth);
    std::vector<std::pair<int, int>> expected;
    for (int id = 1; id <= 8; ++id)
        expected.emplace_back(id, 0);
    // The order is not numeric: 28 to 33 come straight after 19, at the same depth, and before 20.
    // Together with the 8 rows before and the 8 after, these 17 make 33 elements.
    for (int id : {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 28, 29, 30, 31, 32, 33})
        expected.emplace_back(id, 1);
    for (auto [id, depth] : {std::pair{20, 0}, {21, 0}, {22, 1}, {23, 1}, {24, 1}, {25, 0}, {26, 1}, {27, 1}})
        expected.emplace_back(id, depth);
    EXPECT_EQ(rows, expected);

    TSFontsPgData data(m_oDlg);
    // Captions are looked up by element id and not by row. The blank at the end of the tooltip
    // caption is expected too, so captions are not trimmed.
    const struct
    {
        E m_nId;
        const char* m_sCaption;
    } captions[] = {{E::afeMainWindow, "Main window"},
                    {E::afeHint, "Tooltips "},
                    {E::afeTableTasks, "Tasks tab table"},
                    {E::afeTableAppMsgs, "Table of the \"Program Messages\" panel"},
                    {E::afePopupMsgMessage, "Message text"},
                    {E::afeTableFacARs, "Table \"Access rights\" on the facility tab"}};
    for (const auto& c : captions)
        EXPECT_EQ(data.Caption(c.m_nId), QString::fromUtf8(c.m_sCaption)) << int(c.m_nId);

    // Lines past the 33rd are ignored; missing ones stay empty.
    QByteArray many;
    // 35 lines, two more than there are elements, and no line break after the last one.
    for (int line = 1; line <= 35; ++line)
        many += "L" + QByteArray::number(line) + (line < 35 ? "\r\n" : "");
    const QStringList fromMany = TSFontsPgData::ParseCaptions(many);
    ASSERT_EQ(fromMany.size(), 34);
    EXPECT_EQ(fromMany[33], QStringLiteral("L33"));
    const QStringList fromFew = TSFontsPgData::ParseCaptions("one\r\ntwo");
    ASSERT_EQ(fromFew.size(), 34);
    // Two lines fill indexes 1 and 2. The list is padded to 34 all the same, so a caption can be
    // looked up for any id even when a handbook is too short.
    EXPECT_EQ(fromFew[2], QStringLiteral("two"));
    EXPECT_EQ(fromFew[3], QString());
}

TEST_F(Pages2Data, TheFontListSkipsVerticalAndRepeatedNamesAndMarksFixedPitch)
{
    // "@Vertical" is left out, and "MONO" goes because it repeats the "Mono" before it when case
    // is ignored. The second "Zeta" follows "Alpha" in the input and stays. Repeats are thus
    // judged in the order given, before sorting; afterwards the two would be neighbours and one
    // would be lost.
    const auto families = TSFontsPgData::FontFamilies(
        {"Zeta", "@Vertical", "Mono", "MONO", "Alpha", "Zeta"},
        [](const QString& AName) { return AName.startsWith(QLatin1String("Mono")); });
    std::vector<std::pair<QString, bool>> got;
    for (const auto& f : families)
        got.emplace_back(f.m_sName, f.m_fFixedPitch);
    // Only a repeat of the name just before is dropped, as the enumeration gives them.
    const std::vector<std::pair<QString, bool>> expected{
        {"Alpha", false}, {"Mono", true}, {"Zeta", false}, {"Zeta", false}};
    EXPECT_EQ(got, expected);
}

TEST_F(Pages2Data, SeveralFontElementsAreEditedTogetherAndMixedValuesStayTheirOwn)
{
    TSFontsPgData data(m_oDlg);
    // The two elements differ in both name and size, so the selection loaded from them has no
    // common value for either.
    ThemeFonts(Work())[E::afeTables] = {QStringLiteral("DejaVu Sans"), 10};
    ThemeFonts(Work())[E::afeTableTasks] = {QStringLiteral("DejaVu Sans Mono"), 12};

    const TSFontsPgData::TSelection mixed = data.LoadSelection({E::afeTables, E::afeTableTasks});
    // Both elements have a font of their own, so the enabled state is a plain 1 even though their
    // values differ.
    EXPECT_EQ(mixed.m_nEnabled, 1);
    EXPECT_FALSE(mixed.NameCommon());
    EXPECT_FALSE(mixed.SizeCommon());

    // Which controls may be used, by selection and boxes.
    const struct
    {
        // The selection holds the count, the enabled state, the name and the size. A state of -1
        // means that the elements differ, and an empty name with size -1 that there is no common
        // value to show.
        TSFontsPgData::TSelection m_rSel;
        int m_nState;
        bool m_fNameTicked, m_fSizeTicked;
        bool m_fBoxes, m_fNameList, m_fSizeList;
    } enables[] = {
        {{0, 0, {}, -1}, 0, false, false, false, false, false},          // nothing selected
        {{1, 0, "Sans", 8}, 0, true, true, false, false, false},         // one element, not enabled
        {{1, 1, "Sans", 8}, 1, true, true, true, true, true},            // one element, enabled
        {{2, -1, {}, -1}, -1, false, false, true, false, false},         // mixed: the lists wait for their box
        {{2, -1, {}, -1}, -1, false, true, true, false, true},
    };
    // The enabled box needs nothing but a selection. The two lists also need the fonts to be
    // enabled or mixed, and a mixed value needs its own box ticked: in the last case the size is
    // ticked and the name is not, so the size list alone opens.
    for (const auto& e : enables) {
        const auto got = TSFontsPgData::Enables(e.m_rSel, e.m_nState, e.m_fNameTicked, e.m_fSizeTicked);
        EXPECT_EQ(got.m_fEnabledBox, e.m_rSel.m_nCount > 0);
        EXPECT_EQ(got.m_fNameBoxes, e.m_fBoxes);
        EXPECT_EQ(got.m_fNameList, e.m_fNameList);
        EXPECT_EQ(got.m_fSizeList, e.m_fSizeList);
    }

    // A size chosen alone: both sizes change, each keeps its name.
    m_oDlg.SetModifiedFlag(false);
    // Apply returns the elements it changed, here both. The unticked name means "leave as it is",
    // so the sizes go from 10 and 12 to 14 while the two names stay different.
    EXPECT_EQ(data.Apply(TSFontsPgData::Wanted(mixed, 1, false, {}, true, QStringLiteral("14"))).size(), 2u);
    EXPECT_EQ(ThemeFonts(Work())[E::afeTables], (TAppThemeFont{QStringLiteral("DejaVu Sans"), 14}));
    EXPECT_EQ(ThemeFonts(Work())[E::afeTableTasks], (TAppThemeFont{QStringLiteral("DejaVu Sans Mono"), 14}));
    EXPECT_TRUE(m_oDlg.Modified());
    EXPECT_TRUE(data.Loaded().SizeCommon()) << "loaded again after the change";

    // Size texts: only a number changes a size, and an unticked mixed size none.
    const struct
    {
        // A wanted size of -1 means that the size is left alone. Blanks around a number are
        // accepted, " 9 " giving 9, while "11" gives -1 because its box is not ticked.
        const char* m_sText;
        bool m_fTicked;
        int m_nSize;
    } sizes[] = {{"13", true, 13}, {" 9 ", true, 9}, {"abc", true, -1}, {"", true, -1}, {"11", false, -1}};
    for (const auto& c : sizes)
        EXPECT_EQ(TSFontsPgData::Wanted(mixed, 1, false, {}, c.m_fTicked, QString::fromUtf8(c.m_sText)).m_nSize,
                  c.m_nSize)
            << c.m_sText;
    m_oDlg.SetModifiedFlag(false);
    // With one element the name is common and is handed back unchanged, and "x" gives no size.
    // Nothing differs from what is stored, so Apply returns an empty list and the flag stays down.
    const auto common = data.LoadSelection({E::afeTables});
    EXPECT_TRUE(data.Apply(TSFontsPgData::Wanted(common, 1, true, common.m_sName, true, QStringLiteral("x"))).empty());
    EXPECT_FALSE(m_oDlg.Modified()) << "a size that is no number changes nothing";
}

TEST_F(Pages2Data, ADisabledFontComesBackWhileThePageLivesAndResetLeavesDefaults)
{
    const TAppThemeFont custom{QStringLiteral("DejaVu Serif"), 15};
    // Stored before the page data exist, so this is the font the page finds and has to remember
    // once it is switched off.
    ThemeFonts(Work())[E::afeTableKeys] = custom;
    {
        // The block limits the life of this page object. The font of a disabled element is
        // remembered in the object and not in the working copy, which lives on after the block.
        TSFontsPgData data(m_oDlg);
        // Through the image of the row.
        data.ToggleEnabled(E::afeTableKeys);
        EXPECT_FALSE(data.Enabled(E::afeTableKeys));
        // A disabled element has the default as its effective font, and this is also what a
        // selection loads for it.
        EXPECT_EQ(data.EffectiveFont(E::afeTableKeys), DefaultFont(E::afeTableKeys));
        data.ToggleEnabled(E::afeTableKeys);
        EXPECT_EQ(ThemeFonts(Work())[E::afeTableKeys], custom);

        // Through "Enabled" with the row selected: the controls show the default while it is off, and
        // ticking it again brings the custom font back rather than the default shown.
        auto sel = data.LoadSelection({E::afeTableKeys});
        data.Apply(TSFontsPgData::Wanted(sel, 0, true, sel.m_sName, true, QString::number(sel.m_nSize)));
        EXPECT_FALSE(data.Enabled(E::afeTableKeys));
        // The selection has to be fetched again here: Apply has reloaded it, and the copy in sel
        // still holds the custom name and size from before the font was switched off.
        sel = data.Loaded();
        EXPECT_EQ(sel.m_sName, DefaultFont(E::afeTableKeys).m_sFontName);
        data.Apply(TSFontsPgData::Wanted(sel, 1, true, sel.m_sName, true, QString::number(sel.m_nSize)));
        EXPECT_EQ(ThemeFonts(Work())[E::afeTableKeys], custom);

        // Leaves the element disabled when the object goes away, so the custom font is lost with
        // it.
        data.ToggleEnabled(E::afeTableKeys);
    }
    // A page made again (the dialog reopened) has no font kept: the default comes back.
    TSFontsPgData again(m_oDlg);
    again.ToggleEnabled(E::afeTableKeys);
    // With nothing remembered, enabling writes the default font into the theme as the element's
    // own entry.
    EXPECT_EQ(ThemeFonts(Work())[E::afeTableKeys], DefaultFont(E::afeTableKeys));

    ThemeFonts(Work())[E::afeMenus] = custom;
    // Two elements with fonts of their own are selected on purpose, so that the reset has a
    // selection it could wrongly save again.
    again.LoadSelection({E::afeMenus, E::afeTableKeys});
    EXPECT_TRUE(again.ResetToDefault());
    // A reset empties the theme's font table instead of writing defaults into it; the effective
    // font then comes from GetDefaultFont.
    EXPECT_TRUE(ThemeFonts(Work()).empty());
    EXPECT_TRUE(again.Selected().empty()) << "nothing is written back to the rows selected";
    EXPECT_EQ(again.EffectiveFont(E::afeMenus), DefaultFont(E::afeMenus));
    m_oDlg.SetModifiedFlag(false);
    // With the table already empty a second reset is no change and must not raise the flag lowered
    // just before.
    EXPECT_FALSE(again.ResetToDefault());
    EXPECT_FALSE(m_oDlg.Modified());
}
