// The employees page in the running main window over a real database, offscreen: the table and its
// model, the "#" search, the delete question that counts every selected employee, the "IAR" box
// clicked with the mouse, Ctrl and a click on the keys count showing the keys page with those keys
// selected, copy and paste through the clipboard (type 4), the photo cell and its hint, the cell editor,
// a new employee made through the dialog, and the page's CSV export converted by LibreOffice and
// dropped back on the table.

#include "FacTabTestUtil.h"

#include "facility_pages/uFacEmployeeDlg.h"
#include "facility_pages/uFacEmployeesPg.h"
#include "facility_pages/uFacKeysPg.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesFacPeople.h"
#include "support/OfficeTestUtil.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using EmpCol = TFacEmpColumnId;

// Tests either call StartOnEmployees, or call StartWithFacility, change data or settings, and then
// OpenEmployees when the page has to find that state as it opens. The Add helpers write straight
// to facility 0, so the page learns of new records from the model and not from its own commands.
class FacEmployeesPgTest : public FacTabFixture
{
protected:
    void TearDown() override
    {
        // The handler is set through a free function and so outlives the fixture object. It is
        // emptied before the base class takes the window down, so that it can't carry over into
        // the next test.
        SetAppMsgBoxHandler({});
        FacTabFixture::TearDown();
    }
    TfmFacEmployeesPg* StartOnEmployees()
    {
        StartWithFacility();
        return OpenEmployees();
    }
    // The window with one facility "Site", no tab open yet.
    void StartWithFacility()
    {
        // The message boxes are set up before the program starts. Tests then queue a reply with
        // SetNextAnswer before the call that asks, and read the question back from AskedTexts.
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        StartAndOpen();
        InstallFacilityPages();
        m_pForm->resize(1200, 600);
        MakeFacilities({QStringLiteral("Site")});
    }
    // Facility 0 must exist already. The cast gives null when the page in that slot is of another
    // class, which is why the tests assert the result before using it.
    TfmFacEmployeesPg* OpenEmployees()
    {
        m_pForm->OpenFacility(0);
        CurrentPage()->SelectPage(int(TFacPageN::fpEmployees));
        return qobject_cast<TfmFacEmployeesPg*>(CurrentPage()->Pages().Page(int(TFacPageN::fpEmployees)).m_pPage);
    }
    // Shows columns the table hides by default (the full name, the photo), as the column settings do.
    static void ShowColumns(TfmFacEmployeesPg& APage, std::initializer_list<EmpCol> AColumns)
    {
        // The settings array has no slot for the undefined column, so a column's state sits at its
        // id minus one. The row arrays m_aText and m_aImg are indexed by the id itself; mixing the
        // two reads the neighbouring column.
        auto& aColumns = g_pAppSettings->m_aTables[TMyTableId::mtiFacEmps].m_aColumns;
        for (EmpCol nCol : AColumns)
            aColumns[size_t(nCol) - 1].SetVisible(true);
        // Changing the settings alone doesn't reach an open table. The list first takes over the
        // column state, then the rows are filled again, because the text of a hidden column is
        // left empty.
        APage.EmpViewData().UpdateColumnState(APage.List(), false);
        APage.RefreshRows();
    }
    // What isn't passed stays empty or null, so these employees have no post and no department.
    // The full name is built last name first: "Bob", "Burr" gives "Burr Bob".
    TEmployee* AddEmp(const QString& AFirst, const QString& ALast, const QString& APhoto = QString())
    {
        return Fac(0)->NewEmployee(AFirst, ALast, QString(), 0, nullptr, nullptr, nullptr, false, QString(), QString(),
                                   APhoto, QString());
    }
    // A null AHolder makes a key that no employee holds.
    TFacKey* AddKey(const char* AHex, TEmployee* AHolder)
    {
        TKeyNum num;
        num.TryParseHexHL(QString::fromLatin1(AHex));
        return Fac(0)->NewKey(num, false, TKeyType::ktSimple, AHolder, nullptr, false, QString(), 0, -1);
    }
    // Reads the facility's own list, so a search in the table doesn't shorten the result, while
    // sorting does change its order.
    QStringList Names() const
    {
        QStringList a;
        for (const TEmployee* p : Fac(0)->m_oEmps)
            a << p->GetFullName();
        return a;
    }
};

TEST_F(FacEmployeesPgTest, TheTableShowsTheEmployeesAndTheNumberSearchTestsTheRowNumber)
{
    TfmFacEmployeesPg* page = StartOnEmployees();
    ASSERT_NE(page, nullptr);
    TListView* list = page->List();
    // Attached before the first employee is added, so the row insertions are checked too. In
    // Warning mode a broken model rule is logged and doesn't fail the test by itself.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    AddEmp(QStringLiteral("Ann"), QStringLiteral("Ames"));
    AddEmp(QStringLiteral("Bob"), QStringLiteral("Burr"));
    AddEmp(QStringLiteral("Cy"), QStringLiteral("Cole"));
    // No RefreshRows comes before this: the table has to follow additions to the facility by
    // itself.
    EXPECT_EQ(list->GetItemCount(), 3);
    TFacEmpViewData& vd = page->EmpViewData();
    EXPECT_TRUE(vd.Item(1).m_aText[size_t(EmpCol::feciFullName)].isEmpty()) << "a hidden column is not filled";
    ShowColumns(*page, {EmpCol::feciFullName});
    EXPECT_EQ(vd.Item(1).m_aText[size_t(EmpCol::feciFullName)], QStringLiteral("Burr Bob"));
    struct TCase
    {
        EmpCol nCol;
        const char* sText;
        QStringList aRows;
    };
    // The "#" column compares with the number a row would get, which is the rows accepted so far
    // plus one. For "2", Ames would be number 1 and is refused, so Burr and then Cole would be
    // number 1 as well, and nothing is left. An empty text keeps every row, even for the post
    // column where no employee has a post.
    const TCase aCases[] = {
        {EmpCol::feciUndef, "", {"Ames Ann", "Burr Bob", "Cole Cy"}},
        {EmpCol::feciIdx, "1", {"Ames Ann"}}, // every later candidate would be number 2
        {EmpCol::feciIdx, "2", {}},
        {EmpCol::feciFirstName, "b", {"Burr Bob"}},
        {EmpCol::feciPost, "", {"Ames Ann", "Burr Bob", "Cole Cy"}},
        {EmpCol::feciDepartment, "a", {}}, // no department never matches
        {EmpCol::feciArIndividual, "-", {"Ames Ann", "Burr Bob", "Cole Cy"}},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sText);
        // The same view data serves every case, so both the column and the text are set each time;
        // otherwise the previous case's search would still apply.
        vd.SetSearchColId(c.nCol);
        vd.SetSearchText(QString::fromLatin1(c.sText));
        QStringList aRows;
        for (int i = 0; i < vd.GetCount(); ++i)
            aRows << vd.GetEmployee(i)->GetFullName();
        EXPECT_EQ(aRows, c.aRows);
    }
    vd.SetSearchText(QString());
    vd.SetSearchColId(EmpCol::feciUndef);
    // Header clicks sort by the column, then the other way.
    const auto clickHeader = [&](EmpCol ATag) {
        // The column is looked up by its tag, since its place in the list need not equal its id.
        // OnColumnClick takes the position on screen, so the logical index n is converted through
        // the header.
        for (int n = 0; n < list->ColumnCount(); ++n)
            if (list->Column(n).m_nTag == int(ATag))
                list->OnColumnClick(list, list->header()->visualIndex(n));
    };
    clickHeader(EmpCol::feciFirstName);
    EXPECT_EQ(Fac(0)->m_nEmpSort, int(EmpCol::feciFirstName));
    clickHeader(EmpCol::feciFirstName);
    // The second click turns the order round by first name: Cy, Bob, Ann. Names reads the
    // facility, so this also shows that sorting reorders the employees themselves and not just the
    // view.
    EXPECT_EQ(Names(), (QStringList{"Cole Cy", "Burr Bob", "Ames Ann"}));
    KeepScreenshot(m_pForm.get(), QStringLiteral("facility_employees_page"));
}

TEST_F(FacEmployeesPgTest, OpeningThePageShowsTheMarkedSelectionAndTheStoredColumnWidths)
{
    StartWithFacility();
    for (int i = 0; i < 6; ++i)
        AddEmp(QStringLiteral("E%1").arg(i), QStringLiteral("Staff"));
    // The mark is kept on the employee, so it can be set while no page exists. The page has to
    // carry it over to the list's rows when it opens.
    Fac(0)->m_oEmps[1]->SetSelected(true);
    Fac(0)->m_oEmps[4]->SetSelected(true);
    // A reference into the stored settings: the width written below is what the page finds on
    // opening. The slot is the column id minus one.
    TLvColState& rLast = g_pAppSettings->m_aTables[TMyTableId::mtiFacEmps].m_aColumns[size_t(EmpCol::feciLastName) - 1];
    ASSERT_TRUE(rLast.GetVisible());
    rLast.m_nWidth = 151;
    TfmFacEmployeesPg* page = OpenEmployees();
    ASSERT_NE(page, nullptr);
    TListView* list = page->List();
    EXPECT_EQ(list->GetItemCount(), 6);
    std::vector<int> aSelected;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->IsRowSelected(i))
            aSelected.push_back(i);
    EXPECT_EQ(aSelected, (std::vector<int>{1, 4}));
    // Of the marked rows 1 and 4, the first one gets the focus.
    EXPECT_EQ(list->ItemIndex(), 1);
    for (int n = 0; n < list->ColumnCount(); ++n) {
        if (list->Column(n).m_nTag == int(EmpCol::feciLastName)) {
            EXPECT_EQ(list->ColumnWidth(n), 151);
        }
    }
    // The counter is global, so a value left above zero would outlast the opening of the page.
    EXPECT_EQ(g_nLockCtrlEvents, 0);
}

TEST_F(FacEmployeesPgTest, TheDeleteQuestionCountsEverySelectedEmployeeAndShiftSkipsIt)
{
    TfmFacEmployeesPg* page = StartOnEmployees();
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 4; ++i)
        AddEmp(QStringLiteral("E%1").arg(i), QStringLiteral("Staff"));
    // Added after E0 to E3, so it is the fifth row. With no name to quote, the question falls back
    // to the row number counted from one, "#5".
    TEmployee* nameless = AddEmp(QString(), QString());
    nameless->SetSelected(true);
    page->RefreshRows();
    // The answer is queued before the call because DoDeleteItem asks while it runs. Answered No,
    // it returns false and all five employees stay.
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete \"#5\"?")) << "its row, not an empty name";
    EXPECT_EQ(Fac(0)->m_oEmps.Count(), 5);
    Fac(0)->m_oEmps[0]->SetSelected(true);
    // The search ignores case: "e0" finds "Staff E0" and leaves one row. The nameless employee is
    // out of sight but still marked, so the question has to say 2 and not 1.
    page->EmpViewData().SetSearchText(QStringLiteral("e0")); // the nameless one's row is hidden
    ASSERT_EQ(page->EmpViewData().GetCount(), 1);
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete selected items (2 pcs.)?"));
    // An unchanged number of questions proves that nothing was asked. Both marked employees go,
    // the hidden one included, which leaves E1 to E3.
    const int asked = int(AskedTexts().size());
    EXPECT_TRUE(page->DoDeleteItem(true)) << "Shift held";
    EXPECT_EQ(int(AskedTexts().size()), asked);
    EXPECT_EQ(Names(), (QStringList{"Staff E1", "Staff E2", "Staff E3"}));
    // The search for "e0" is still set and matches none of the three left, yet clearing empties
    // the facility and not just the visible rows.
    EXPECT_TRUE(page->DoClear(true));
    EXPECT_EQ(Fac(0)->m_oEmps.Count(), 0);
}

TEST_F(FacEmployeesPgTest, TheIarBoxTogglesAndCtrlAndAClickOnTheKeysShowThemSelected)
{
    TfmFacEmployeesPg* page = StartOnEmployees();
    ASSERT_NE(page, nullptr);
    TEmployee* ann = AddEmp(QStringLiteral("Ann"), QStringLiteral("Ames"));
    TEmployee* bob = AddEmp(QStringLiteral("Bob"), QStringLiteral("Burr"));
    AddKey("000000000001", ann);
    TFacKey* k2 = AddKey("000000000002", bob);
    TFacKey* k3 = AddKey("000000000003", bob);
    // Marked beforehand although nobody holds it, so the test can tell a replaced selection from
    // one that was merely added to.
    AddKey("000000000004", nullptr)->SetSelected(true);
    TListView* list = page->List();
    // Cell positions are taken from the list on screen, so it must be visible and hold both rows
    // before points are worked out.
    ASSERT_TRUE(WaitIdle([&] { return list->isVisible() && list->GetItemCount() == 2; }));
    // Looks for a point in the cell that hits the box itself, since other parts of the cell may
    // give another hit result.
    const std::optional<QPoint> box = CellPoint(list, 1, int(EmpCol::feciArIndividual), THitTest::htOnStateIcon);
    ASSERT_TRUE(box.has_value());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *box);
    EXPECT_TRUE(bob->m_fArIndividual);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *box);
    EXPECT_FALSE(bob->m_fArIndividual);

    const std::optional<QPoint> keys = CellCentre(list, 1, int(EmpCol::feciKeys));
    ASSERT_TRUE(keys.has_value());
    // False means the page didn't take the click, so the employees page stays in front. The next
    // click goes through the viewport with Ctrl held and takes the whole mouse path.
    EXPECT_FALSE(page->CellClicked(*keys, {})) << "without Ctrl a plain click";
    EXPECT_EQ(CurrentPage()->CurrPageN(), int(TFacPageN::fpEmployees));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, *keys);
    ASSERT_EQ(CurrentPage()->CurrPageN(), int(TFacPageN::fpKeys));
    auto* keysPage = qobject_cast<TfmFacKeysPg*>(CurrentPage()->Pages().Page(int(TFacPageN::fpKeys)).m_pPage);
    ASSERT_NE(keysPage, nullptr);
    QStringList aSelected;
    for (const TFacKey* p : Fac(0)->m_oKeys)
        if (p->Selected())
            aSelected << p->m_rKeyNum.ToHexHL();
    // Bob's two keys and no others: the mark on the fourth key is gone, and Ann's key was not
    // picked up.
    EXPECT_EQ(aSelected, (QStringList{k2->m_rKeyNum.ToHexHL(), k3->m_rKeyNum.ToHexHL()}));
    // The model's marks were checked above; these lines check that the keys page's rows agree.
    // Rows are found by key, so the check doesn't rest on their order.
    EXPECT_TRUE(keysPage->List()->IsRowSelected(keysPage->KeyViewData().FindItemByKey(k2)));
    EXPECT_TRUE(keysPage->List()->IsRowSelected(keysPage->KeyViewData().FindItemByKey(k3)));
    EXPECT_FALSE(keysPage->List()->IsRowSelected(0));
}

TEST_F(FacEmployeesPgTest, CopiedEmployeesPasteBackAtTheFocusedRow)
{
    TfmFacEmployeesPg* page = StartOnEmployees();
    ASSERT_NE(page, nullptr);
    AddEmp(QStringLiteral("Ann"), QStringLiteral("Ames"))->SetSelected(true);
    AddEmp(QStringLiteral("Bob"), QStringLiteral("Burr"));
    page->EditCopy();
    // The window may learn of the new clipboard content only once events have run, so the test
    // waits for the type before it asks whether paste is possible.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtFacEmployees; }));
    QAction paste;
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maEditPaste, &paste));
    EXPECT_TRUE(paste.isEnabled());
    // Ann is still the marked employee, so cutting removes her and keeps Bob.
    page->EditCut();
    EXPECT_EQ(Names(), QStringList{"Burr Bob"});
    page->List()->SetItemIndex(-1);
    page->EditPaste();
    EXPECT_EQ(Names(), (QStringList{"Burr Bob", "Ames Ann"})) << "no focused row: appended";
    EXPECT_TRUE(Fac(0)->m_oEmps[1]->Selected());
}

TEST_F(FacEmployeesPgTest, ThePhotoCellShowsItsImageOnlyForAFileAndItsHintListsTheKeys)
{
    TfmFacEmployeesPg* page = StartOnEmployees();
    ASSERT_NE(page, nullptr);
    // The file is created but nothing is written to it: the photo cell goes by the file's
    // existence, not by its content.
    QFile photo(g_pApp->GetFullPhotoPath(QStringLiteral("ann.jpg"), true));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    TEmployee* ann = AddEmp(QStringLiteral("Ann"), QStringLiteral("Ames"), QStringLiteral("ann.jpg"));
    AddEmp(QStringLiteral("Bob"), QStringLiteral("Burr"), QStringLiteral("missing.jpg"));
    TFacKey* key = AddKey("0000000000A1", ann);
    // Set before ShowColumns, because the image index is worked out when the rows are filled.
    g_pAppSettings->m_fShowPhotoHint = true;
    ShowColumns(*page, {EmpCol::feciPhoto});
    TFacEmpViewData& vd = page->EmpViewData();
    EXPECT_EQ(vd.Item(0).m_aImg[size_t(EmpCol::feciPhoto)], 1);
    EXPECT_EQ(vd.Item(1).m_aImg[size_t(EmpCol::feciPhoto)], -1) << "no file";
    // A plain assignment that notifies nobody, so the rows are refilled by hand before the cell is
    // checked again.
    g_pAppSettings->m_fShowPhotoHint = false;
    page->RefreshRows();
    EXPECT_EQ(vd.Item(0).m_aImg[size_t(EmpCol::feciPhoto)], -1) << "photo hints off";
    // The expected number goes through the document's own key format, so the check doesn't depend
    // on which format is set.
    EXPECT_EQ(TfmFacEmployeesPg::PhotoHintText(*ann),
              QStringLiteral("Ames Ann\r\nKey: ") + key->m_rKeyNum.FormatNumDef(g_pDbDoc->m_pKeyViewFmt, QString()));
    QFile::remove(g_pApp->GetFullPhotoPath(QStringLiteral("ann.jpg"), false));
}

TEST_F(FacEmployeesPgTest, TheCellEditorTakesTheWholeDescription)
{
    TfmFacEmployeesPg* page = StartOnEmployees();
    ASSERT_NE(page, nullptr);
    TEmployee* ann = AddEmp(QStringLiteral("Ann"), QStringLiteral("Ames"));
    ann->SetDescription(QStringLiteral("first\r\nsecond"));
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 1; }));
    EXPECT_EQ(page->EmpViewData().Item(0).m_aText[size_t(EmpCol::feciDescription)], QStringLiteral("first"));
    page->List()->SetItemIndex(0);
    // EditTableMode both opens and closes the editor: the first call opens it on the focused row,
    // and the next one stores the changed text. The calls below therefore come in pairs.
    ASSERT_TRUE(page->EditTableMode());
    TMyListViewEditor& editor = page->Editor();
    const QPlainTextEdit* memo = editor.MemoCtrl();
    ASSERT_NE(memo, nullptr);
    // "\r\n" has to count as one line break; taken as two, it would give three blocks.
    EXPECT_EQ(memo->blockCount(), 2) << "two lines, no empty one between";
    EXPECT_EQ(editor.GetCellEditValue(), QStringLiteral("first\r\nsecond"));
    // A line added in the memo is stored with the same line breaks, so the table still shows the first.
    editor.SetCellEditValue(QStringLiteral("first\nsecond\nthird"));
    // The text was set by code and not typed, so the modified mark is set by hand before the
    // editor is closed.
    editor.SetEditModified(true);
    ASSERT_TRUE(page->EditTableMode());
    EXPECT_EQ(ann->Description(), QStringLiteral("first\r\nsecond\r\nthird"));
    ASSERT_TRUE(WaitIdle([&] {
        return page->EmpViewData().Item(0).m_aText[size_t(EmpCol::feciDescription)] == QStringLiteral("first");
    }));
    ASSERT_TRUE(page->EditTableMode());
    // An overlong text is cut, not refused: of 20000 characters the first call to store keeps
    // 16384.
    editor.SetCellEditValue(QString(20000, QLatin1Char('x')));
    editor.SetEditModified(true);
    ASSERT_TRUE(page->EditTableMode());
    EXPECT_EQ(ann->Description().size(), 16384);
}

TEST_F(FacEmployeesPgTest, TheAddDialogMakesAnEmployeeWithANewPositionShownInTheTable)
{
    TfmFacEmployeesPg* page = StartOnEmployees();
    ASSERT_NE(page, nullptr);
    Fac(0)->NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, nullptr, -1);
    // The callback is queued before DoAddItem, which shows the dialog. The cast inside is
    // unchecked, so the next form shown must be the employee dialog.
    SetNextFormAnswer([](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacEmployeeDlg&>(AForm);
        dlg.edtFirstName->setText(QStringLiteral("Nina"));
        // QLineEdit's setText clears the modified flag, so it is set afterwards to make the text
        // look typed.
        dlg.edtFirstName->setModified(true);
        dlg.edtLastName->setText(QStringLiteral("North"));
        dlg.edtLastName->setModified(true);
        // The facility has no such post yet; applying the dialog creates it from the typed title.
        dlg.cbPost->setEditText(QStringLiteral("Courier"));
        dlg.cbDepartment->setCurrentIndex(dlg.cbDepartment->findText(QStringLiteral("Sales")));
        // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so
        // the signal is sent by hand.
        Q_EMIT dlg.cbDepartment->activated(dlg.cbDepartment->currentIndex());
        KeepScreenshot(&dlg, QStringLiteral("facility_employee_dialog"));
        return dlg.Apply() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    QAction add;
    // A fresh QAction is enabled. Disabling it first makes the check below prove that
    // MyActionUpdate turned it on.
    add.setEnabled(false);
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maEditAdd, &add));
    EXPECT_TRUE(add.isEnabled());
    EXPECT_TRUE(page->DoAddItem());
    ASSERT_EQ(Fac(0)->m_oEmps.Count(), 1);
    const TEmployee* nina = Fac(0)->m_oEmps[0];
    EXPECT_EQ(page->FocusEmployee(), nina);
    EXPECT_EQ(page->EmpViewData().Item(0).m_aText[size_t(EmpCol::feciPost)], QStringLiteral("Courier"));
    EXPECT_EQ(page->EmpViewData().Item(0).m_aText[size_t(EmpCol::feciDepartment)], QStringLiteral("Sales"));
    EXPECT_TRUE(page->List()->IsRowSelected(0));
    // A renamed post shows in the row at once.
    nina->m_pPost->SetTitle(QStringLiteral("Messenger"));
    EXPECT_EQ(page->EmpViewData().Item(0).m_aText[size_t(EmpCol::feciPost)], QStringLiteral("Messenger"));
}

TEST_F(FacEmployeesPgTest, TheCsvExportConvertedByLibreOfficeAndDroppedOnTheTableImportsBack)
{
    if (OfficeTest::SofficePath().isEmpty())
        GTEST_SKIP() << "soffice is not installed (package libreoffice-calc-nogui)";
    TfmFacEmployeesPg* page = StartOnEmployees();
    ASSERT_NE(page, nullptr);
    TEmployee* ann = AddEmp(QStringLiteral("Ann"), QStringLiteral("Ames"));
    ann->SetPost(Fac(0)->NewPost(QStringLiteral("Driver")), true);
    AddEmp(QStringLiteral("Bob"), QStringLiteral("Burr"))->SetDescription(QStringLiteral("night shift"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = dir.filePath(QStringLiteral("staff.csv"));
    // Answers the file question that DoExport is about to ask, so it has to be queued first.
    SetNextFileName(csv);
    ASSERT_TRUE(page->DoExport(TFacTableFile::ftCsv));
    ASSERT_TRUE(QFileInfo::exists(csv));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The filter tells LibreOffice to read the CSV as UTF-8. An empty string means success;
    // otherwise it holds the error text.
    const QString error = OfficeTest::ConvertAll({csv}, QStringLiteral("ods"), out, OfficeTest::CsvUtf8InFilter());
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString ods = OfficeTest::Converted(csv, out, QStringLiteral("ods"));
    ASSERT_TRUE(QFileInfo::exists(ods));

    // Zed stands in for existing content: after the drop he must be gone, which tells replacing
    // the list from adding to it.
    Fac(0)->ClearEmployees();
    AddEmp(QStringLiteral("Zed"), QStringLiteral("Zane"));
    TListView* list = page->List();
    EXPECT_TRUE(DropFilesOnList(list, {ods}));
    EXPECT_EQ(Names(), (QStringList{"Ames Ann", "Burr Bob"})) << "the list replaced without Shift";
    // The post travels through the file as a title, so the import has to link Ann to a post again.
    // The pointer is asserted before the title is read through it.
    ASSERT_NE(Fac(0)->m_oEmps[0]->m_pPost, nullptr);
    EXPECT_EQ(Fac(0)->m_oEmps[0]->m_pPost->m_sTitle, QStringLiteral("Driver"));
    EXPECT_EQ(Fac(0)->m_oEmps[1]->Description(), QStringLiteral("night shift"));
    EXPECT_EQ(list->GetItemCount(), 2);
}

} // namespace
