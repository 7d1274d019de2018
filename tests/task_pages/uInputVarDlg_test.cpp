// The two variable editors on Qt's offscreen platform over a real database: the list hidden and shown
// again, collapsed categories kept across openings (the settings file read back), "Insert" at the
// caret, the search, and the callers' entries answered through the queued form answers.

#include "main_window/ConnDocTestUtil.h"
#include "support/gui/GuiWait.h"

#include "foundation/uAppSettings.h"
#include "task_pages/uInputEditVarDlg.h"
#include "task_pages/uInputMemoVarDlg.h"
#include "ui_kit/PropertyGrid.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uNextAnswer.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Runs both variable editors against one settings object and two environment variables with known
// values, each test starting with the macro lists shown. Tests drive a dialog as a user would,
// close it, then look either at the dialog's own data or at the settings file through ReadBack.
// SelectRow and Listed work on the grid's present rows, so collapsing a category or typing in the
// search changes what they see.
class InputVarDlg : public ConnDocTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because Path and m_oSettings, used below, are inherited from it.
        ConnDocTest::SetUp();
        qputenv("BRELV_IEV_HOME", "/home/tester");
        // The value holds words that the name lacks, which lets the search test tell a match on
        // the value from a match on the name.
        qputenv("BRELV_IEV_SECRET", "only-in-the-value");
        m_oSettings.SetFileName(Path(QStringLiteral("Brelvapp.json")));
        // Both flags are set here so that no test depends on their default; a dialog that starts
        // with the list hidden does so because an earlier one stored that.
        m_oSettings.m_fIEVDlgShowList = true;
        m_oSettings.m_fIMVDlgShowList = true;
    }
    void TearDown() override
    {
        // The variables belong to the process, so left in place they would also be listed in tests
        // that run later.
        qunsetenv("BRELV_IEV_HOME");
        qunsetenv("BRELV_IEV_SECRET");
        ResetNextAnswers();
        ConnDocTest::TearDown();
    }

    // Makes the row of AName current; false when it is not listed.
    static bool SelectRow(TfmInputVarDlgBase& ADlg, const QString& AName)
    {
        // Works on the rows as they stand, so a test that needs a variable must not have collapsed
        // its category or filtered it out before.
        TPropertyGridData& grid = ADlg.m_oGrid1->Data();
        const int r = grid.FindRow(AName, false, 0, false);
        if (r < 0)
            return false;
        ADlg.m_oGrid1->SetCurrent(grid.RowItems(r), 0, true);
        return true;
    }
    // Gives the names from top to bottom, category rows included. Rows under a collapsed category
    // and rows the search filters out are absent, so comparing this list checks both features.
    static QStringList Listed(TfmInputVarDlgBase& ADlg)
    {
        TPropertyGridData& grid = ADlg.m_oGrid1->Data();
        QStringList names;
        for (int r = 0; r < grid.RowCount(); ++r)
            names << grid.RowItems(r)->Name();
        return names;
    }
    // Writes the fixture's settings out and loads them into a second object, so the checks see
    // what reached the file and not what is still in memory. Call it after the dialog is closed
    // with accept or reject, as the tests here do.
    std::unique_ptr<TAppSettings> ReadBack()
    {
        m_oSettings.Save();
        auto read = std::make_unique<TAppSettings>(false);
        read->SetFileName(m_oSettings.FileName());
        read->Load();
        return read;
    }
};

} // namespace

// Follows one height, 470, through hiding, showing and closing. The dialog has to keep it aside
// while the window itself is only 160 high.
TEST_F(InputVarDlg, HidingTheOneLineListFixesItsHeightAt160AndShowingRestoresTheEarlierHeight)
{
    TfmInputEditVarDlg dlg;
    dlg.show();
    dlg.resize(520, 470);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ASSERT_EQ(dlg.height(), 470);
    EXPECT_EQ(dlg.btnMacros->text(), QStringLiteral("Macros<<"));

    dlg.btnMacros->click();
    EXPECT_FALSE(dlg.ListShown());
    EXPECT_EQ(dlg.btnMacros->text(), QStringLiteral("Macros>>"));
    // Equal minimum and maximum are what fix the height; the resize to 400 further down is cut
    // back to 160 by these limits.
    EXPECT_EQ(dlg.minimumHeight(), 160);
    EXPECT_EQ(dlg.maximumHeight(), 160);
    // The new height may arrive through the event loop, hence the wait instead of a direct
    // comparison.
    EXPECT_TRUE(WaitFor([&] { return dlg.height() == 160; })) << dlg.height();
    EXPECT_FALSE(dlg.m_oGrid1->isVisible());
    EXPECT_FALSE(dlg.edtSearch->isVisible());
    EXPECT_FALSE(dlg.btnInsert->isVisible());
    dlg.resize(520, 400);
    EXPECT_EQ(dlg.height(), 160) << "cannot be made taller";

    dlg.btnMacros->click();
    EXPECT_TRUE(dlg.ListShown());
    EXPECT_EQ(dlg.btnMacros->text(), QStringLiteral("Macros<<"));
    // Showing the list must lift the upper limit as well as raise the lower one; with the maximum
    // still at 160 the height could not return to 470.
    EXPECT_EQ(dlg.minimumHeight(), 285);
    EXPECT_EQ(dlg.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(WaitFor([&] { return dlg.height() == 470; })) << dlg.height();
    EXPECT_TRUE(dlg.m_oGrid1->isVisible());
    EXPECT_TRUE(dlg.btnInsert->isVisible());

    // Closed with the list hidden: the stored size is the full one, and the list stays hidden next time.
    dlg.btnMacros->click();
    // Closed by cancelling on purpose: the list state and the size are stored even when the value
    // is not accepted.
    dlg.reject();
    const std::unique_ptr<TAppSettings> read = ReadBack();
    EXPECT_FALSE(read->m_fIEVDlgShowList);
    TfmInputEditVarDlg again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_FALSE(again.ListShown());
    // The two heights differ here: 470 is remembered for when the list is shown again, 160 is what
    // the window has now.
    EXPECT_EQ(again.SavedDlgHeight(), 470);
    EXPECT_EQ(again.height(), 160);
}

TEST_F(InputVarDlg, ACollapsedEnvironmentCategoryStaysCollapsedOnReopening)
{
    {
        // The block ends the first dialog's life before the second one is built, so the collapsed
        // state can reach the second one only through the settings.
        TfmInputEditVarDlg dlg;
        dlg.show();
        TPropertyItem* windows = dlg.m_oGrid1->Data().Root().Items(1);
        ASSERT_EQ(windows->Name(), QStringLiteral("Environment"));
        windows->SetExpanded(false);
        dlg.m_oGrid1->header()->resizeSection(0, 150);
        dlg.accept();
    }
    const std::unique_ptr<TAppSettings> read = ReadBack();
    // The stored number is one above the index of the category: Items(1) gives 2 here, and
    // Items(0) gives 1 in the multi-line test.
    EXPECT_EQ(read->m_aIEVDlgColls, (std::vector<uint16_t>{2}));
    EXPECT_EQ(read->m_fIEVDlgColWidth, 150);
    EXPECT_TRUE(read->m_fIEVDlgShowList);
    // The multi-line editor has its own list of collapsed categories, which closing the one-line
    // editor must leave empty.
    EXPECT_TRUE(read->m_aIMVDlgColls.empty());

    TfmInputEditVarDlg dlg;
    dlg.show();
    EXPECT_TRUE(dlg.m_oGrid1->Data().Root().Items(0)->Expanded());
    EXPECT_FALSE(dlg.m_oGrid1->Data().Root().Items(1)->Expanded());
    EXPECT_EQ(dlg.m_oGrid1->header()->sectionSize(0), 150);
    const QStringList listed = Listed(dlg);
    EXPECT_TRUE(listed.contains(QStringLiteral("Environment")));
    // The variable is gone from the rows because its category is closed, while %CtrSn% of the
    // other category is still listed.
    EXPECT_FALSE(listed.contains(QStringLiteral("%BRELV_IEV_HOME%")));
    EXPECT_TRUE(listed.contains(QStringLiteral("%CtrSn%")));
}

// Starts from a text with two blanks after "cd" and puts the caret between them, at position 3, so
// that a wrong insert position shows up in the result.
TEST_F(InputVarDlg, InsertPutsTheVariableAtTheCaretAndNothingOnACategoryRow)
{
    TfmInputEditVarDlg dlg;
    dlg.Data().m_sValue = QStringLiteral("cd  && ls");
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.edtPreview->text(), QStringLiteral("cd  && ls"));
    // Button 0 clears the value. It is visible here since the value is not empty, and the end of
    // the test sees it disappear.
    ASSERT_TRUE(dlg.edtValue->Buttons()[0]->Visible());

    // Category rows carry a name as well, so Insert has to tell them from variables; both the edit
    // and the data must stay as they were.
    for (const char* category : {"Environment", "Brelvane"}) {
        ASSERT_TRUE(SelectRow(dlg, QString::fromLatin1(category)));
        dlg.edtValue->setCursorPosition(3);
        dlg.btnInsert->click();
        EXPECT_EQ(dlg.edtValue->text(), QStringLiteral("cd  && ls")) << category;
        EXPECT_EQ(dlg.Data().m_sValue, QStringLiteral("cd  && ls")) << category;
    }

    ASSERT_TRUE(SelectRow(dlg, QStringLiteral("%BRELV_IEV_HOME%")));
    dlg.edtValue->setCursorPosition(3);
    dlg.btnInsert->click();
    EXPECT_EQ(dlg.edtValue->text(), QStringLiteral("cd %BRELV_IEV_HOME% && ls"));
    // The caret ends behind the inserted text: 3 plus the 16 characters of %BRELV_IEV_HOME% is 19,
    // so a second insert would follow the first.
    EXPECT_EQ(dlg.edtValue->cursorPosition(), 19);
    EXPECT_EQ(dlg.edtPreview->text(), QStringLiteral("cd /home/tester && ls"));

    // A selection is replaced, also when the click on the list took the focus (and the edit's
    // selection with it); a double click on a row inserts too.
    dlg.activateWindow();
    // Focus moves between widgets as intended only in an active window, and the next steps depend
    // on the edit losing it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.edtValue->setFocus();
    // Selects "&& ls": the blank after the variable is at 19, so the five characters start at 20
    // and the blank is kept.
    dlg.edtValue->setSelection(20, 5);
    dlg.m_oGrid1->setFocus();
    ASSERT_FALSE(dlg.edtValue->hasSelectedText());
    ASSERT_TRUE(SelectRow(dlg, QStringLiteral("%Year%")));
    const int yearRow = dlg.m_oGrid1->Data().CurrentProperty()->Row();
    // The double click is sent to viewport coordinates, so the row must be scrolled into view
    // first; otherwise the click would miss it.
    dlg.m_oGrid1->scrollTo(dlg.m_oGrid1->model()->index(yearRow, 0));
    const QRect cell = dlg.m_oGrid1->CellRect(yearRow, 0);
    ASSERT_TRUE(dlg.m_oGrid1->viewport()->rect().contains(cell.center()));
    QTest::mouseDClick(dlg.m_oGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dlg.edtValue->text(), QStringLiteral("cd %BRELV_IEV_HOME% %Year%"));
    EXPECT_EQ(dlg.edtPreview->text(), QStringLiteral("cd /home/tester %1").arg(QDate::currentDate().year()));

    // The clear button empties the value and hides itself.
    dlg.edtValue->Buttons()[0]->OnClick(dlg.edtValue);
    EXPECT_TRUE(dlg.edtValue->text().isEmpty());
    EXPECT_TRUE(dlg.Data().m_sValue.isEmpty());
    EXPECT_TRUE(dlg.edtPreview->text().isEmpty());
    EXPECT_FALSE(dlg.edtValue->Buttons()[0]->Visible());
}

// Each filter is undone in a different way, first with Escape and then with the clear button, and
// both must bring the whole list back.
TEST_F(InputVarDlg, TheSearchShowsARowWhoseValueAloneHoldsTheText)
{
    TfmInputEditVarDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    TEditToolButton* clear = dlg.edtSearch->Buttons()[1];
    EXPECT_FALSE(clear->Visible());
    EXPECT_TRUE(dlg.edtSearch->Buttons()[0]->Visible());
    EXPECT_FALSE(dlg.edtSearch->Buttons()[0]->Enabled()) << "the glyph is a decoration";

    QTest::keySequence(&dlg, QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_TRUE(dlg.edtSearch->hasFocus());
    const int nameWidth = dlg.m_oGrid1->header()->sectionSize(0);
    // The expected width is the smaller of the widest name and two thirds of the viewport; the 1
    // taken off allows for rounding in the division.
    EXPECT_GE(nameWidth, std::min(dlg.m_oGrid1->GetAutoColumnWidth(0), dlg.m_oGrid1->viewport()->width() * 2 / 3) - 1)
        << "the first column is as wide as its names, but leaves the values a third";
    EXPECT_GT(nameWidth, 100);
    QTest::keyClicks(dlg.edtSearch, QStringLiteral("in-the-val"));
    EXPECT_EQ(dlg.m_oGrid1->header()->sectionSize(0), nameWidth) << "filtering keeps the width";
    EXPECT_TRUE(clear->Visible());
    // The category row stays although its own name does not match, because a row below it does.
    EXPECT_EQ(Listed(dlg), (QStringList{QStringLiteral("Environment"), QStringLiteral("%BRELV_IEV_SECRET%")}));

    QTest::keyClick(dlg.edtSearch, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Escape in the box clears it, the dialog stays";
    EXPECT_TRUE(dlg.edtSearch->text().isEmpty());
    EXPECT_FALSE(clear->Visible());
    // More than 99 rows stand for the full list here; the filtered lists above and below have two.
    EXPECT_GT(Listed(dlg).size(), 99);

    // Typed in lower case to show that the search ignores case: "ctrsn" finds %CtrSn%.
    QTest::keyClicks(dlg.edtSearch, QStringLiteral("ctrsn"));
    EXPECT_EQ(Listed(dlg), (QStringList{QStringLiteral("Brelvane"), QStringLiteral("%CtrSn%")}));
    clear->OnClick(dlg.edtSearch);
    EXPECT_TRUE(dlg.edtSearch->text().isEmpty());
    EXPECT_GT(Listed(dlg).size(), 99);
}

// Calls the editors the way their callers do. The queued answer runs while the entry function has
// its dialog open, acts on the dialog and returns the result code, so it must be queued before
// each call.
TEST_F(InputVarDlg, TheEntriesGiveTheValueOnOkOnlyAndPreviewTheControllersValues)
{
    TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.2:1000")});
    TCtrInfo* pCtr = NewCtr(Port(pCvt, 0), 4321, QStringLiteral("Door"));
    QString seenCaption, seenPreview, seenCtrValue;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmInputEditVarDlg&>(AForm);
        seenCaption = dlg.windowTitle();
        SelectRow(dlg, QStringLiteral("%CtrSn%"));
        seenCtrValue = dlg.m_oGrid1->Data().CurrentProperty()->GetDisplayValue(0);
        // With the caret at the end, "sn=" becomes "sn=%CtrSn%"; the caller receives this
        // template, while the preview shows the controller's number.
        dlg.edtValue->setCursorPosition(dlg.edtValue->text().size());
        dlg.btnInsert->click();
        seenPreview = dlg.edtPreview->text();
        return int(QDialog::Accepted);
    });
    QString value = QStringLiteral("sn=");
    ASSERT_TRUE(InputEditVarValue(nullptr, QStringLiteral("Arguments"), value, pCtr));
    EXPECT_EQ(value, QStringLiteral("sn=%CtrSn%"));
    EXPECT_EQ(seenCaption, QStringLiteral("Arguments"));
    EXPECT_EQ(seenCtrValue, QString::number(pCtr->m_nSn));
    EXPECT_EQ(seenPreview, QStringLiteral("sn=%1").arg(pCtr->m_nSn));

    // The text is changed and then the form is rejected, so the caller's string must come back
    // untouched, line break included.
    SetNextFormAnswer([](QDialog& AForm) {
        static_cast<TfmInputMemoVarDlg&>(AForm).edtValue->setPlainText(QStringLiteral("typed"));
        return int(QDialog::Rejected);
    });
    QString memo = QStringLiteral("kept\nlines");
    EXPECT_FALSE(InputMemoVarValue(nullptr, QString(), memo));
    EXPECT_EQ(memo, QStringLiteral("kept\nlines"));

    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmInputMemoVarDlg&>(AForm);
        seenCaption = dlg.windowTitle();
        QTextCursor cursor = dlg.edtValue->textCursor();
        // Position 5 is the start of the second line: four characters of "kept" and the line break
        // come before it.
        cursor.setPosition(5);
        dlg.edtValue->setTextCursor(cursor);
        SelectRow(dlg, QStringLiteral("%BRELV_IEV_HOME%"));
        dlg.btnInsert->click();
        seenPreview = dlg.edtPreview->toPlainText();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(InputMemoVarValue(nullptr, QString(), memo));
    EXPECT_EQ(memo, QStringLiteral("kept\n%BRELV_IEV_HOME%lines"));
    // The caller passed an empty caption, and the editor then uses its own default title.
    EXPECT_EQ(seenCaption, QStringLiteral("Input text value (multiline)"));
    EXPECT_EQ(seenPreview, QStringLiteral("kept\n/home/testerlines"));
}

TEST_F(InputVarDlg, TheMultiLineEditorHalvesItsWidthWithoutTheListAndKeepsItsOwnSettings)
{
    // Gives the one-line editor a collapsed second category, so that a mix-up of the two settings
    // would show in the dialog opened below.
    m_oSettings.m_aIEVDlgColls = {2};
    {
        TfmInputMemoVarDlg dlg;
        dlg.show();
        dlg.resize(800, 400);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_TRUE(dlg.m_oGrid1->Data().Root().Items(1)->Expanded()) << "the one-line editor's list is not its own";
        // The two panels share the width about equally; 12 pixels of difference are tolerated.
        EXPECT_TRUE(WaitFor([&] { return std::abs(dlg.panMacros->width() - dlg.panValue->width()) <= 12; }))
            << dlg.panMacros->width() << " " << dlg.panValue->width();
        dlg.btnMacros->click();
        // Without the list half of the width is enough: 800 becomes 400, and showing the list
        // again must give back 800.
        EXPECT_TRUE(WaitFor([&] { return dlg.width() == 400; })) << dlg.width();
        EXPECT_FALSE(dlg.panMacros->isVisible());
        EXPECT_FALSE(dlg.btnInsert->isVisible());
        dlg.btnMacros->click();
        EXPECT_TRUE(WaitFor([&] { return dlg.width() == 800; })) << dlg.width();
        EXPECT_TRUE(dlg.panMacros->isVisible());
        // The category is collapsed first and the list hidden afterwards, so its state has to be
        // stored although the list is not visible on closing.
        dlg.m_oGrid1->Data().Root().Items(0)->SetExpanded(false);
        dlg.btnMacros->click();
        dlg.accept();
    }
    const std::unique_ptr<TAppSettings> read = ReadBack();
    EXPECT_EQ(read->m_aIMVDlgColls, (std::vector<uint16_t>{1}));
    EXPECT_FALSE(read->m_fIMVDlgShowList);
    EXPECT_EQ(read->m_aIEVDlgColls, (std::vector<uint16_t>{2}));

    TfmInputMemoVarDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_FALSE(dlg.ListShown());
    // The window closed at half width, yet 800 is stored; storing 400 would halve the dialog once
    // more at each opening.
    EXPECT_EQ(dlg.SavedDlgWidth(), 800) << "the stored window size is the full one";
    EXPECT_EQ(dlg.btnMacros->text(), QStringLiteral("Macros>>"));
}
