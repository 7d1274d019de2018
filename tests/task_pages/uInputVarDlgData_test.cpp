// The variable editors' rows, values, preview, "Insert", search and kept list state, without a screen:
// on a real database with a controller, with environment variables set before the rows are made.

#include "main_window/ConnDocTestUtil.h"

#include "app/uAppVars.h"
#include "foundation/uAppSettings.h"
#include "task_pages/uInputVarDlgData.h"
#include "ui_kit/uPropertyGridData.h"

namespace {

// Gives each test a document with one controller and two known environment variables. The
// variables are set before the test body creates its data object, so they are already there when
// the list is filled.
class InputVarDlgData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        qputenv("BRELV_IEV_PLAIN", "plain-value");
        // The value holds text that the variable's name does not, so a search hit on it can only
        // come from the value.
        qputenv("BRELV_IEV_HIDDEN", "needle-in-value");
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.2:1000")});
        m_pCtr = NewCtr(Port(pCvt, 0), 4321, QStringLiteral("Door"));
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so variables left behind would appear in
        // the lists of later tests.
        qunsetenv("BRELV_IEV_PLAIN");
        qunsetenv("BRELV_IEV_HIDDEN");
        ConnDocTest::TearDown();
    }

    // The listed rows' names, in order.
    static QStringList ListedNames(TPropertyGridData& AGrid)
    {
        // Rows follow the tree's filter and expansion only after a rebuild, so it comes before
        // they are counted.
        AGrid.Rebuild();
        QStringList names;
        for (int r = 0; r < AGrid.RowCount(); ++r)
            names << AGrid.RowItems(r)->Name();
        return names;
    }
    // Finds a row by its full name, percent signs included, and gives nullptr when no row has it.
    static TPropertyItem* Row(TPropertyGridData& AGrid, const QString& AName)
    {
        const int r = AGrid.FindRow(AName, false, 0, false);
        return r >= 0 ? AGrid.RowItems(r) : nullptr;
    }

    TCtrInfo* m_pCtr = nullptr;
};

} // namespace

// Checks the tree itself, category by category, and the ids by which a row is traced back to its
// variable.
TEST_F(InputVarDlgData, TheListHoldsTheApplicationsVariablesThenTheEnvironmentInItsOrder)
{
    TInputVarDlgData data(TInputVarDlgKind::ivdOneLine);
    TPropertyGridData grid;
    data.FillGrid(grid, &m_oSettings);
    ASSERT_EQ(grid.Root().Count(), 2);
    TPropertyItem* app = grid.Root().Items(0);
    TPropertyItem* env = grid.Root().Items(1);
    EXPECT_EQ(app->Name(), QStringLiteral("Brelvane"));
    EXPECT_EQ(PropItemId(app), c_nAppVarsCategoryId);
    EXPECT_EQ(app->PropType(), TPropItemType::pitCategory);
    EXPECT_TRUE(app->Expanded());
    // The number of application variables is fixed here, in the index of the last one below and in
    // the search test's total; a new variable changes all three.
    ASSERT_EQ(app->Count(), 97);
    EXPECT_EQ(app->Items(0)->Name(), QStringLiteral("%AccessRight%"));
    EXPECT_EQ(PropItemId(app->Items(0)), uintptr_t(TAppVarKind::avAccessRight));
    EXPECT_EQ(app->Items(96)->Name(), QStringLiteral("%Year%"));
    for (int i = 0; i < app->Count(); ++i) {
        const auto kind = TAppVarKind(PropItemId(app->Items(i)));
        // Kinds run without gaps in list order, starting at 2: item 0 is kind 2 and item 96 is
        // kind 98.
        EXPECT_EQ(int(kind), i + 2);
        EXPECT_EQ(app->Items(i)->Name(), TAppVarMngr::GetAppVarTitle(kind));
        EXPECT_EQ(app->Items(i)->PropType(), TPropItemType::pitCustom);
    }

    EXPECT_EQ(env->Name(), QStringLiteral("Environment"));
    EXPECT_EQ(PropItemId(env), c_nEnvVarsCategoryId);
    EXPECT_TRUE(env->Expanded());
    ASSERT_EQ(env->Count(), data.m_oEnvVars.size());
    for (int i = 0; i < env->Count(); ++i) {
        // The id is the base plus the index in m_oEnvVars, so tree and vector must keep the same
        // order.
        EXPECT_EQ(PropItemId(env->Items(i)), c_nEnvVarIdBase + uintptr_t(i));
        // Entries have the form NAME=value and the part before the first equals sign becomes the
        // row's name: BRELV_IEV_PLAIN=plain-value is listed as %BRELV_IEV_PLAIN%.
        EXPECT_EQ(env->Items(i)->Name(), QLatin1Char('%') + data.m_oEnvVars[i].section(QLatin1Char('='), 0, 0) +
                                             QLatin1Char('%'));
        EXPECT_FALSE(env->Items(i)->Name().startsWith(QStringLiteral("%=")));
    }
    EXPECT_NE(Row(grid, QStringLiteral("%BRELV_IEV_PLAIN%")), nullptr);
}

// Values are worked out when asked for, not stored with the rows: a changed environment variable
// or a controller set later shows up without filling the grid again.
TEST_F(InputVarDlgData, ValuesComeFromTheControllerWhenOneIsGivenElseFromTheProgram)
{
    TInputVarDlgData data(TInputVarDlgKind::ivdOneLine);
    TPropertyGridData grid;
    data.FillGrid(grid, &m_oSettings);
    grid.Rebuild();
    const QString sn = QString::number(m_pCtr->m_nSn);
    ASSERT_FALSE(sn.isEmpty());
    EXPECT_EQ(data.DisplayValue(Row(grid, QStringLiteral("%BRELV_IEV_PLAIN%"))), QStringLiteral("plain-value"));
    // The environment's current value, not the one at the listing.
    qputenv("BRELV_IEV_PLAIN", "changed");
    EXPECT_EQ(data.DisplayValue(Row(grid, QStringLiteral("%BRELV_IEV_PLAIN%"))), QStringLiteral("changed"));
    EXPECT_EQ(data.DisplayValue(Row(grid, QStringLiteral("%DbPath%"))), m_pDoc->FileName());
    EXPECT_TRUE(data.DisplayValue(Row(grid, QStringLiteral("%CtrSn%"))).isEmpty()) << "no controller: no value";
    EXPECT_TRUE(data.DisplayValue(Row(grid, QStringLiteral("Environment"))).isEmpty());

    // Setting the pointer is enough; the same grid rows now give the controller's values.
    data.m_pCtrI = m_pCtr;
    EXPECT_EQ(data.DisplayValue(Row(grid, QStringLiteral("%CtrSn%"))), sn);
    EXPECT_EQ(data.DisplayValue(Row(grid, QStringLiteral("%DbPath%"))), m_pDoc->FileName()) << "global still";
    // The grid asks the same through its display-value event.
    EXPECT_EQ(Row(grid, QStringLiteral("%CtrSn%"))->GetDisplayValue(0), sn);
}

// The preview replaces known names and turns a doubled percent sign into a single one, so 100%%
// reads 100%. A variable that has no value in the current context becomes empty text and does not
// stay as its name.
TEST_F(InputVarDlgData, ThePreviewExpandsWithTheControllersValuesOnly)
{
    TInputVarDlgData data(TInputVarDlgKind::ivdMultiLine);
    data.m_sValue = QStringLiteral("sn=%CtrSn%; env=%BRELV_IEV_PLAIN%; 100%%");
    EXPECT_EQ(data.Preview(), QStringLiteral("sn=; env=plain-value; 100%"));
    data.m_pCtrI = m_pCtr;
    EXPECT_EQ(data.Preview(), QStringLiteral("sn=%1; env=plain-value; 100%").arg(m_pCtr->m_nSn));
    // Both names expand to nothing, which leaves only the bar between them.
    data.m_sValue = QStringLiteral("%Task%|%EventType%");
    EXPECT_EQ(data.Preview(), QStringLiteral("|")) << "no task or event here";
}

// The inserted name has 17 characters, so the caret ends at the insertion point plus 17. With
// "a-old-b", start 1 and length 5, "-old-" is replaced and the caret lands on 18. With "ab" and
// start 5, the start is pulled back to 2, giving 19.
TEST_F(InputVarDlgData, InsertReplacesTheSelectionAtTheCaretAndNothingOnACategory)
{
    TInputVarDlgData data(TInputVarDlgKind::ivdOneLine);
    TPropertyGridData grid;
    data.FillGrid(grid, &m_oSettings);
    grid.Rebuild();
    TPropertyItem* home = Row(grid, QStringLiteral("%BRELV_IEV_PLAIN%"));
    struct Case
    {
        const char* text;
        int start, length;
        const char* result;
        int caret;
    };
    const Case cases[] = {
        {"", 0, 0, "%BRELV_IEV_PLAIN%", 17},
        {"ab", 1, 0, "a%BRELV_IEV_PLAIN%b", 18},
        {"a-old-b", 1, 5, "a%BRELV_IEV_PLAIN%b", 18},
        {"ab", 5, 3, "ab%BRELV_IEV_PLAIN%", 19}, // past the end: appended
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.text);
        // No case expects -1, so a caret that was not written fails the check.
        int caret = -1;
        ASSERT_TRUE(TInputVarDlgData::InsertVariable(home, text, c.start, c.length, caret)) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.result)) << c.text;
        EXPECT_EQ(caret, c.caret) << c.text;
    }
    // Both categories and a null item are refused, and a refusal must leave text and caret as they
    // were.
    for (TPropertyItem* none : {grid.Root().Items(0), grid.Root().Items(1), static_cast<TPropertyItem*>(nullptr)}) {
        QString text = QStringLiteral("keep");
        int caret = 2;
        EXPECT_FALSE(TInputVarDlgData::InsertVariable(none, text, 1, 2, caret));
        EXPECT_EQ(text, QStringLiteral("keep"));
        EXPECT_EQ(caret, 2);
    }
}

// Search ignores case and looks in names and values. A match keeps its category row above it,
// while a category without matches disappears together with its rows.
TEST_F(InputVarDlgData, SearchFindsNamesAndTextFoundOnlyInAValue)
{
    TInputVarDlgData data(TInputVarDlgKind::ivdOneLine);
    TPropertyGridData grid;
    data.FillGrid(grid, &m_oSettings);
    TInputVarDlgData::SetSearchText(grid, QStringLiteral("NEEDLE-IN"));
    // The whole list is compared, so this relies on no other variable in the environment
    // containing the searched text.
    EXPECT_EQ(ListedNames(grid), (QStringList{QStringLiteral("Environment"), QStringLiteral("%BRELV_IEV_HIDDEN%")}));
    TInputVarDlgData::SetSearchText(grid, QStringLiteral("ctrsn"));
    EXPECT_EQ(ListedNames(grid), (QStringList{QStringLiteral("Brelvane"), QStringLiteral("%CtrSn%")}));
    TInputVarDlgData::SetSearchText(grid, QStringLiteral("no such text anywhere"));
    EXPECT_TRUE(ListedNames(grid).isEmpty());
    TInputVarDlgData::SetSearchText(grid, QString());
    // Empty search text lifts the filter: two category rows, 97 application variables and the
    // whole environment.
    EXPECT_EQ(ListedNames(grid).size(), 2 + 97 + data.m_oEnvVars.size());
}

// Follows the state from saved settings into the grid, back into the settings, and through the
// file into a second settings object.
TEST_F(InputVarDlgData, CollapsedCategoriesAndTheListFlagsGoIntoTheSettingsFile)
{
    // The list holds ids of collapsed categories; 2 is the environment, so only that one starts
    // closed.
    m_oSettings.m_aIMVDlgColls = {2};
    TInputVarDlgData memo(TInputVarDlgKind::ivdMultiLine);
    TPropertyGridData grid;
    memo.FillGrid(grid, &m_oSettings);
    EXPECT_TRUE(grid.Root().Items(0)->Expanded());
    EXPECT_FALSE(grid.Root().Items(1)->Expanded()) << "the saved list of the multi-line editor";
    grid.Root().Items(0)->SetExpanded(false);
    EXPECT_EQ(TInputVarDlgData::CollapsedIds(grid), (std::vector<uint16_t>{1, 2}));

    m_oSettings.SetFileName(Path(QStringLiteral("settings.json")));
    // Cleared first, so that the modified flag checked below can only come from StoreState.
    m_oSettings.SetModifiedFlag(false);
    memo.StoreState(m_oSettings, grid, false, 123);
    EXPECT_TRUE(m_oSettings.Modified());
    m_oSettings.Save();

    // A separate object is loaded, so the values checked must have gone through the file and not
    // just stayed in memory.
    TAppSettings read(false);
    read.SetFileName(Path(QStringLiteral("settings.json")));
    read.Load();
    EXPECT_EQ(read.m_aIMVDlgColls, (std::vector<uint16_t>{1, 2}));
    EXPECT_FALSE(read.m_fIMVDlgShowList);
    EXPECT_EQ(read.m_fIMVDlgColWidth, 123);
    EXPECT_TRUE(read.m_aIEVDlgColls.empty()) << "the one-line editor keeps its own";

    // Nothing changed: the settings stay unmodified.
    m_oSettings.SetModifiedFlag(false);
    // The same state is stored a second time; StoreState has to compare before it marks the
    // settings as modified.
    memo.StoreState(m_oSettings, grid, false, 123);
    EXPECT_FALSE(m_oSettings.Modified());
}

// The flag alone picks the ending, << for true and >> for false, whatever the caption ended with
// before. A caption that already has the right ending comes back unchanged, and an empty one
// yields just the ending.
TEST(InputVarDlgDataText, TheMacrosCaptionSwapsItsLastTwoCharacters)
{
    EXPECT_EQ(TInputVarDlgData::MacrosCaption(QStringLiteral("Macros<<"), false), QStringLiteral("Macros>>"));
    EXPECT_EQ(TInputVarDlgData::MacrosCaption(QStringLiteral("Macros>>"), true), QStringLiteral("Macros<<"));
    EXPECT_EQ(TInputVarDlgData::MacrosCaption(QStringLiteral("Makros<<"), true), QStringLiteral("Makros<<"));
    EXPECT_EQ(TInputVarDlgData::MacrosCaption(QString(), false), QStringLiteral(">>"));
}
