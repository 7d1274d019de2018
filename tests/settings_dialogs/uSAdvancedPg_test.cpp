// The advanced settings page in the real settings dialog (offscreen, settings of the test's own as the
// live ones): opened at a category, searched, edited in place, applied and reopened, the collapsed rows
// kept, and the screens of Qt's offscreen platform configured with two screens (in a child run of
// this program). The tests keep PNGs of the page.

#include "settings_dialogs/uSAdvancedPg.h"

#include "support/FakeWebCamSource.h"
#include "support/LiveSettings.h"
#include "support/WaitBudget.h"
#include "main_window/MainWndTestUtil.h"
#include "settings_dialogs/uSettingsDlg.h"
#include "ui_kit/PropertyGrid.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Works the page as a user would, with keys, focus and menu actions, and then reads the results
// from the grid, the dialog's working set and the live settings. Open builds a dialog over the
// live settings, Select moves to a property and brings up its editor, and moving on or pressing
// Enter stores the edit in the working set. btnApplyClick carries the working set to the live
// settings, which a second dialog then reads. This environment variable marks the process that
// TwoScreens starts from its own executable.
constexpr const char* kTwoScreensChild = "BRELV_TEST_TWO_SCREENS_CHILD";

class SAdvancedPg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The maker replaces the way the dialog builds its advanced page. Screens and the other
        // machine values stay real, while the cameras are faked so that results do not depend on
        // the hardware.
        SetSettingsPageMaker(TSettingPageId::spAdvanced, [this](ISettingsDlg& ADlg, QWidget* AParent) -> TSettingsPage* {
            TAdvEnvironment env = TfmSAdvancedPg::MachineEnvironment();
            env.m_aWebCams = {QStringLiteral("Fake Cam")};
            env.m_sAutoWebCam = QStringLiteral("Fake Cam");
            env.m_fnWebCamSource = [this] { return std::make_unique<TFakeWebCamSource>(m_rCamLog); };
            return new TfmSAdvancedPg(ADlg, AParent, env);
        });
    }
    // The registered maker captures this fixture and would outlive it, so it is cleared before the
    // fixture goes. A later dialog would otherwise call into a destroyed object.
    void TearDown() override { SetSettingsPageMaker(TSettingPageId::spAdvanced, {}); }

    // A dialog over the live settings shown at the advanced page with AProperty selected.
    std::unique_ptr<TfmSettingsDlg> Open(int AProperty)
    {
        auto dlg = std::make_unique<TfmSettingsDlg>(m_oLive.m_oSettings, false);
        // Page and property are set before the dialog is shown, since the test is about where it
        // opens. Ids are cut to 8 bits, and 0 is passed when no particular property is wanted.
        dlg->Data().SetActivePageId(TSettingPageId::spAdvanced);
        dlg->Data().SetAdvPropId(static_cast<uint8_t>(AProperty));
        dlg->resize(900, 600);
        dlg->show();
        // This has to be EXPECT, because the ASSERT macros return without a value and so work only
        // in void functions.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }
    static TfmSAdvancedPg* Page(TfmSettingsDlg& ADlg)
    {
        // Gives null when the page has not been built or is of another type, so callers check the
        // result before using it.
        return dynamic_cast<TfmSAdvancedPg*>(ADlg.PageFrame(TSettingPageId::spAdvanced));
    }
    static int CurrentId(TfmSAdvancedPg& APage)
    {
        TPropertyItem* cur = APage.Grid()->Data().CurrentProperty();
        // The grid item carries the id in the user data pointer itself, not behind it, so it is
        // converted and not dereferenced. 0 stands for no current row.
        return cur != nullptr ? int(reinterpret_cast<intptr_t>(cur->UserData())) : 0;
    }
    static QStringList ListedNames(TfmSAdvancedPg& APage)
    {
        QStringList names;
        // RowCount covers the rows currently listed, categories included. Rows hidden by a search
        // or a collapsed group are left out.
        TPropertyGridData& grid = APage.Grid()->Data();
        for (int r = 0; r < grid.RowCount(); ++r)
            names << grid.RowItems(r)->Name();
        return names;
    }
    static void Select(TfmSAdvancedPg& APage, int AId)
    {
        APage.SelectProperty(static_cast<uint8_t>(AId), false);
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the
        // wrong row selected and may report further failures.
        ASSERT_EQ(CurrentId(APage), AId);
    }

    // The dialogs refer to these settings and the page's camera callback to the log. Both are
    // fixture members, so they outlive the dialogs held in the test bodies.
    TLiveSettings m_oLive;
    TFakeCamLog m_rCamLog;
};

TEST_F(SAdvancedPg, OpensAtACategoryAndSearchesTheRows)
{
    auto dlg = Open(9);
    TfmSAdvancedPg* page = Page(*dlg);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(dlg->Data().CurrPageId(), TSettingPageId::spAdvanced);
    EXPECT_EQ(CurrentId(*page), 9);
    // The category's row is scrolled up as far as the rows after it allow, its rows listed below it.
    TPropertyItem* debugLog = page->FindProperty(9);
    ASSERT_NE(debugLog, nullptr);
    TPropertyGrid* grid = page->Grid();
    // The point lies one pixel inside the viewport, so it hits whichever row is scrolled to the
    // top.
    const auto rowAtTop = [grid] { return grid->indexAt(QPoint(1, 1)).row(); };
    // Works out the highest possible top row: the row count less the rows that fit the viewport.
    // With 66 rows of 20 pixels in a viewport of 400, 20 fit and the result is 46. The lower bound
    // of 1 avoids a division by zero if the last row has no rectangle.
    const int lastTop = [grid] {
        const int rows = grid->model()->rowCount();
        const QRect last = grid->visualRect(grid->model()->index(rows - 1, 0));
        return rows - grid->viewport()->height() / std::max(1, last.height());
    }();
    // Scrolling may happen after the dialog is exposed, so the position is polled. A category near
    // the end cannot reach the top, hence the smaller of the two rows.
    EXPECT_TRUE(WaitFor([&] { return rowAtTop() >= std::min(debugLog->Row(), lastTop); }))
        << "top row " << rowAtTop() << ", debug log at " << debugLog->Row();
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(debugLog->Row(), 0))));
    const QStringList all = ListedNames(*page);
    EXPECT_EQ(all.size(), 66);
    EXPECT_EQ(all.indexOf(QStringLiteral("Write debug log")), debugLog->Row() + 1);
    KeepScreenshot(dlg.get(), QStringLiteral("settings_advanced_page"));

    // A search leaves the matching rows with their categories; Escape in the box clears it.
    page->edtSearch->setFocus();
    // One property matches, and its category stays listed above it although its own name does not
    // match.
    QTest::keyClicks(page->edtSearch, QStringLiteral("JSON"));
    EXPECT_EQ(ListedNames(*page), (QStringList{"Miscellaneous", "Pretty JSON"}));
    EXPECT_TRUE(page->edtSearch->Buttons()[1]->Visible());
    // Escape would normally reject a QDialog, so the search box has to consume the key while it
    // holds text.
    QTest::keyClick(page->edtSearch, Qt::Key_Escape);
    EXPECT_TRUE(page->edtSearch->text().isEmpty());
    EXPECT_EQ(ListedNames(*page).size(), 66);
    EXPECT_TRUE(dlg->isVisible()) << "Escape in the search box must not close the dialog";
}

TEST_F(SAdvancedPg, EditedValuesAppliedAndShownOnReopening)
{
    // Starts from an ordinary period so that the later -1 can come only from the edit.
    m_oLive.m_oSettings.m_nCvtCheckPeriod = 3000;
    {
        auto dlg = Open(0);
        TfmSAdvancedPg* page = Page(*dlg);
        ASSERT_NE(page, nullptr);
        Select(*page, 150);
        ASSERT_TRUE(page->Edit1->isVisible());
        page->Edit1->setFocus();
        page->Edit1->selectAll();
        QTest::keyClicks(page->Edit1, QStringLiteral("com3;COM1, com2"));
        // Return commits the text. It must not travel on to the dialog, where Enter presses the
        // default button.
        QTest::keyClick(page->Edit1, Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible()) << "Enter in an editor must not press OK";
        EXPECT_TRUE(dlg->btnApply->isEnabled());

        Select(*page, 111);
        ASSERT_TRUE(page->SpinEditDouble1->isVisible());
        // No key is pressed after this, so the value reaches the settings only because selecting
        // the next property saves the open editor. Any negative number is stored as -1, which the
        // unsigned field holds as 0xFFFFFFFF.
        page->SpinEditDouble1->SetValue(-0.5);
        // Moving on saves the open editor.
        Select(*page, 133);
        ASSERT_TRUE(page->ComboBox1->isVisible());
        page->ComboBox1->setCurrentIndex(1);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test
        // sends it by hand. Position 1 is the Error level.
        Q_EMIT page->ComboBox1->activated(1);
        // A check box by Space.
        Select(*page, 144);
        page->Grid()->setFocus();
        QTest::keyClick(page->Grid(), Qt::Key_Space);
        dlg->btnApplyClick();
    }
    const TAppSettings& live = m_oLive.m_oSettings;
    EXPECT_EQ(live.m_aExcludeCom, (QStringList{"COM1", "COM2", "COM3"}));
    EXPECT_EQ(live.m_nCvtCheckPeriod, 0xFFFFFFFFu);
    EXPECT_EQ(live.m_nDLogLevel, TLogLevel::llError);
    EXPECT_TRUE(live.m_fPrettyJson);

    // A new dialog starts from the live settings, so these checks show that the applied values are
    // also loaded and displayed again.
    auto dlg = Open(150);
    TfmSAdvancedPg* page = Page(*dlg);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FindProperty(150)->GetDisplayValue(0), QStringLiteral("COM1 COM2 COM3 "));
    EXPECT_EQ(page->Edit1->text(), QStringLiteral("COM1 COM2 COM3 "));
    EXPECT_EQ(page->FindProperty(111)->GetDisplayValue(0), QStringLiteral("-1"));
    EXPECT_TRUE(page->FindProperty(144)->GetChecked(0));

    // Escape in an editor puts the stored value back and keeps the dialog open.
    page->Edit1->setFocus();
    // setText changes the box without committing, which leaves an unsaved text for Escape to throw
    // away.
    page->Edit1->setText(QStringLiteral("COM9"));
    QTest::keyClick(page->Edit1, Qt::Key_Escape);
    EXPECT_EQ(page->Edit1->text(), QStringLiteral("COM1 COM2 COM3 "));
    EXPECT_TRUE(dlg->isVisible());
}

// "Minimum tab width" typed beyond the maximum tab width is not taken: the tab bar keeps its tabs.
TEST_F(SAdvancedPg, ATabWidthIsHeldToItsRange)
{
    {
        auto dlg = Open(0);
        TfmSAdvancedPg* page = Page(*dlg);
        ASSERT_NE(page, nullptr);
        Select(*page, 145);
        ASSERT_TRUE(page->SpinEdit1->isVisible());
        // The upper bound of the minimum width is the current maximum width, not a fixed number.
        EXPECT_EQ(page->SpinEdit1->maximum(), m_oLive.m_oSettings.m_nTabMaxWidth);
        page->SpinEdit1->setFocus();
        page->SpinEdit1->selectAll();
        // A spin box refuses a digit that would take it past its maximum. With a maximum of 200 it
        // accepts 99 and drops the third 9, since 999 is too large.
        QTest::keyClicks(page->SpinEdit1, QStringLiteral("999999999"));
        // Moving to the next property saves the number before Apply is pressed.
        Select(*page, 146);
        dlg->btnApplyClick();
    }
    EXPECT_LE(m_oLive.m_oSettings.m_nTabMinWidth, m_oLive.m_oSettings.m_nTabMaxWidth);
    EXPECT_GT(m_oLive.m_oSettings.m_nTabMinWidth, 76) << "what the box took is applied";
}

TEST_F(SAdvancedPg, CollapsedRowsOfAnUnsortedListAndTheLayoutKept)
{
    // The ids are out of order on purpose: each must be found collapsed whatever its place in the
    // list.
    m_oLive.m_oSettings.m_aSAdvColls = {134, 3, 11};
    {
        auto dlg = Open(0);
        TfmSAdvancedPg* page = Page(*dlg);
        ASSERT_NE(page, nullptr);
        for (int id : {134, 3, 11})
            EXPECT_FALSE(page->FindProperty(id)->Expanded()) << id;
        EXPECT_TRUE(page->FindProperty(12)->Expanded());
        // Property 135 belongs to the collapsed group 134, and an item that is not listed has row
        // -1.
        EXPECT_EQ(page->FindProperty(135)->Row(), -1);
        // Selecting a property under a collapsed group expands its way there.
        page->SelectProperty(136, true);
        // Reaching 136 opened group 134, which is why 134 is gone from the list saved at the end.
        EXPECT_GE(page->FindProperty(136)->Row(), 0);
        page->FindProperty(5)->SetExpanded(false);
        page->miByName->trigger();
        // The stored width, widened to hold the names the new arrangement lists.
        EXPECT_EQ(page->Grid()->header()->sectionSize(0), std::max(300, page->Grid()->GetAutoColumnWidth(0)));
        page->Grid()->header()->resizeSection(0, 280);
        // The dialog is cancelled, yet the layout must be kept: collapsed rows, arrangement and
        // column width do not belong to the edited values. The collapsed ids come back sorted,
        // with 5 added and 134 removed.
        dlg->reject();
    }
    const TAppSettings& live = m_oLive.m_oSettings;
    EXPECT_EQ(live.m_aSAdvColls, (std::vector<uint16_t>{3, 5, 11}));
    EXPECT_EQ(live.m_nSAdvArrange, TPropertyArrangement::paByName);
    EXPECT_EQ(live.m_nSAdvColWidth, 280);
    // The settings must be marked as modified even though no property was applied.
    EXPECT_TRUE(live.Modified());
}

TEST_F(SAdvancedPg, MenuAndResets)
{
    // Two values away from their defaults tell the resets apart: the page reset returns the tries
    // to 2 but leaves the exit time at 30.
    m_oLive.m_oSettings.m_nUdpTries = 9;
    m_oLive.m_oSettings.m_nAutoExitSec = 30;
    auto dlg = Open(0);
    TfmSAdvancedPg* page = Page(*dlg);
    ASSERT_NE(page, nullptr);

    Select(*page, 137);
    // The menu is fitted to the current row when it is prepared, so this call is repeated after
    // each change of selection.
    page->PrepareMenu();
    EXPECT_TRUE(page->miCheckAll->isVisible());
    EXPECT_FALSE(page->miPhoto->isVisible());
    EXPECT_TRUE(page->miReset->isVisible());
    page->miUncheckAll->trigger();
    // Clearing the components from one row changes the whole set, and the grid must show it on the
    // other component rows too.
    EXPECT_EQ(dlg->Data().WorkSet().m_nDLogComponents.ToBits(), 0u);
    EXPECT_FALSE(page->FindProperty(138)->GetChecked(0));

    Select(*page, 128);
    page->PrepareMenu();
    EXPECT_TRUE(page->miPhoto->isVisible());
    EXPECT_TRUE(page->miPhoto->isEnabled());
    EXPECT_FALSE(page->miOpenLog->isVisible());
    EXPECT_EQ(page->ComboBox2->itemText(0), QStringLiteral("<Auto> [Fake Cam]"));

    Select(*page, 133);
    page->PrepareMenu();
    EXPECT_TRUE(page->miCopyLogPath->isVisible());

    page->SelectProperty(9, false);
    page->PrepareMenu();
    // A category has no value of its own, so there is nothing to reset.
    EXPECT_FALSE(page->miReset->isVisible());

    // The reset runs through the dialog's data and not through the page, so the check on 138 below
    // proves that the page refreshes its rows afterwards.
    dlg->Data().DoResetPageDefault(false);
    EXPECT_EQ(dlg->Data().WorkSet().m_nUdpTries, 2);
    EXPECT_EQ(dlg->Data().WorkSet().m_nDLogComponents.ToBits(), 62u);
    EXPECT_EQ(dlg->Data().WorkSet().m_nAutoExitSec, 30u);
    EXPECT_TRUE(page->FindProperty(138)->GetChecked(0));
    Select(*page, 153);
    page->ResetProperty(153);
    EXPECT_EQ(dlg->Data().WorkSet().m_nAutoExitSec, 5u);
    // Property 153 is open in the editor while it is reset, so the box has to take the new value.
    // Otherwise the old 30 would be saved on moving on.
    EXPECT_EQ(page->SpinEdit1->value(), 5);
}

// The screens as Qt's offscreen platform gives them when its configuration file names two.
TEST_F(SAdvancedPg, TwoScreens)
{
    // This branch runs in the child process, where the platform was started with two screens. The
    // return at its end keeps the child from starting another child.
    if (qEnvironmentVariableIsSet(kTwoScreensChild)) {
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        const TAdvEnvironment env = TfmSAdvancedPg::MachineEnvironment();
        EXPECT_EQ(env.m_aScreens, (QStringList{"Left", "Right"}));
        auto dlg = Open(121);
        TfmSAdvancedPg* page = Page(*dlg);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->ComboBox1->isVisible());
        // Three entries: the primary screen, then one for each of the two screens. Position 2 is
        // therefore screen 1, which is what the working set must receive.
        ASSERT_EQ(page->ComboBox1->count(), 3);
        EXPECT_EQ(page->ComboBox1->itemText(2), QStringLiteral("1 Right"));
        page->ComboBox1->setCurrentIndex(2);
        Q_EMIT page->ComboBox1->activated(2);
        EXPECT_EQ(dlg->Data().WorkSet().m_nPopupScreen, 1);
        EXPECT_EQ(page->FindProperty(121)->GetDisplayValue(0), QStringLiteral("1 Right"));
        return;
    }
    // The directory is deleted when this object goes out of scope, so the child has to finish
    // before the test returns.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sConfig = dir.filePath(QStringLiteral("screens.json"));
    QFile f(sConfig);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The right screen begins at x 1024, where the left one ends, so the two do not overlap.
    f.write(R"({"screens": [
        {"name": "Left", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Right", "x": 1024, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    // Closing writes out the buffered text, so the child finds the complete file when it starts.
    f.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt reads the platform setting when the application object is created, so the screens of the
    // running process cannot be changed this way. Hence the second process.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + sConfig);
    env.insert(QString::fromLatin1(kTwoScreensChild), QStringLiteral("1"));
    // GoogleTest would apply inherited shard settings to the child as well, and the one filtered
    // test could then be assigned to another shard and not run.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    // Merging both output streams puts warnings and test results in one text for the failure
    // messages below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SAdvancedPg.TwoScreens")});
    ASSERT_TRUE(child.waitForFinished(kWaitBudgetMs));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // An exit code of 0 is not enough, because a run whose filter matches no test also ends with
    // 0. This line proves that the test really ran.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

} // namespace
