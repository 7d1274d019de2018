// The departments page and the department dialog in the running main window over a real database,
// offscreen: a department made under another through the dialog, indented under it, with its access
// right; Ctrl and a click on its employee count showing its employees selected on the employees page,
// on its access right that right's row; the keys page's Ctrl and a click on a key's department coming
// back to the department's row; delete questions that count hidden descendants; three departments of
// different bases edited at once; departments copied through the clipboard and pasted beside the
// focused row; a nested department cut and pasted on the top level; a description edited in its
// cell; the departments exported to CSV, made a workbook by LibreOffice and dropped back on the table
// together with the CSV file.

#include "FacDepTestUtil.h"
#include "FacTabTestUtil.h"
#include "FacTreePgTestUtil.h"

#include "facility_pages/uFacArsPg.h"
#include "facility_pages/uFacDepartmentDlg.h"
#include "facility_pages/uFacDepartmentsPg.h"
#include "facility_pages/uFacKeysPg.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uListViewEditor.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using DepCol = TFacDepColumnId;

// Drives the departments page and its dialog through the running main window and checks the
// outcome in the model and in the list. StartOnDeps starts the window, fills the document and
// opens the site on this page. Tests then change the model or act on the page, wait until the list
// has caught up, and click or read cells. Answers to dialogs, questions and file prompts have to
// be queued before the action that brings them up, because that action does not return until they
// are answered.
class FacDepartmentsPgTest : public FacTabFixture
{
protected:
    void TearDown() override
    {
        // The message box handler is taken out before the base class tears down the window, so it
        // does not carry over into the next test.
        SetAppMsgBoxHandler({});
        FacTabFixture::TearDown();
    }
    // The window on the departments page of the site.
    TfmFacDepartmentsPg* StartOnDeps()
    {
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        // The window opens the document first; g_pDbDoc is what MakeFacDepDoc fills. The
        // facilities exist only after that, so OpenFacility(0) for the site comes last. Index 1 is
        // the branch.
        StartAndOpen();
        InstallFacilityPages();
        m_pForm->resize(1000, 600);
        m_oDoc = MakeFacDepDoc(*g_pDbDoc);
        m_pForm->OpenFacility(0);
        return DepsPage();
    }
    // Brings the departments page to the front as well as returning it, so tests also call it to
    // come back after a jump. The result is null when no facility page is open or the page has
    // another type.
    TfmFacDepartmentsPg* DepsPage() const
    {
        TfmFacilityPg* fac = CurrentPage();
        if (fac == nullptr)
            return nullptr;
        fac->SelectPage(int(TFacPageN::fpDepartments));
        return qobject_cast<TfmFacDepartmentsPg*>(fac->Pages().Page(int(TFacPageN::fpDepartments)).m_pPage);
    }
    // The rows the page's list shows, as "level name count right".
    static QStringList ShownRows(TfmFacDepartmentsPg* APage)
    {
        QStringList a;
        TFacDepViewData& data = APage->DepViewData();
        // The level comes from the view data and the texts from the list, so row i has to mean the
        // same department in both. Trimming drops the blank left by an empty access right: "0
        // Annex 0".
        for (int i = 0; i < APage->List()->GetItemCount(); ++i) {
            const TListItem& row = APage->List()->FetchRow(i);
            a << QStringLiteral("%1 %2 %3 %4")
                     .arg(data.Rows().Rec(i).m_nLevel)
                     .arg(row.CellText(0), row.CellText(1), row.CellText(2))
                     .trimmed();
        }
        return a;
    }
    // Without a parent the department goes on the top level. It has no access right and no
    // description until SetProperties gives it some.
    TDepartment* NewDep(const QString& AName, TDepartment* AParent = nullptr)
    {
        return Site().NewDepartment(AName, QString(), false, AParent, nullptr, -1);
    }
    TFacility& Site() const { return *m_oDoc.m_pSite; }

    TFacDepDoc m_oDoc;
};

TEST_F(FacDepartmentsPgTest, ADepartmentMadeUnderAnotherShowsIndentedUnderIt)
{
    TfmFacDepartmentsPg* page = StartOnDeps();
    ASSERT_NE(page, nullptr);
    // Watches the list's model for as long as the test runs and reports a breach of the item model
    // rules as a warning, not as a test failure.
    QAbstractItemModelTester tester(page->List()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    TDepartment* office = NewDep(QStringLiteral("Office"));
    NewDep(QStringLiteral("Annex"));
    // The departments were added to the model directly, so the list needs time to take them up
    // before anything relies on its rows.
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 2; }));
    QStringList baseTexts, rightTexts;
    // The lambda runs inside DoAddItem further down, while the dialog is open. It fills the two
    // text lists by reference, so they can be compared once the dialog has closed.
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacDepartmentDlg&>(AForm);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Department properties"));
        EXPECT_EQ(dlg.labParent->text(), QStringLiteral("Base Department:"));
        EXPECT_TRUE(dlg.labAccessRight->isVisible());
        EXPECT_FALSE(dlg.chkAccessRight->isVisible());
        // Nothing has been changed yet, so there is nothing to apply. The same button is checked
        // again after the fields are filled.
        EXPECT_FALSE(dlg.btnApply->isEnabled());
        for (int i = 0; i < dlg.cbParent->count(); ++i)
            baseTexts << dlg.cbParent->itemText(i);
        for (int i = 0; i < dlg.cbAccessRight->count(); ++i)
            rightTexts << dlg.cbAccessRight->itemText(i);
        EXPECT_EQ(dlg.cbParent->currentText(), QStringLiteral("<None>"));
        QTest::keyClicks(dlg.edtName, QStringLiteral("  Reception  "));
        // "<None>", "Annex", "Office": two steps down choose the office.
        dlg.cbParent->setFocus();
        // The base list is sorted, so Annex comes before Office although it was made later, while
        // the table keeps the order of creation. One key press would choose Annex.
        QTest::keyClick(dlg.cbParent, Qt::Key_Down);
        QTest::keyClick(dlg.cbParent, Qt::Key_Down);
        EXPECT_EQ(dlg.cbParent->currentText(), QStringLiteral("Office"));
        EXPECT_EQ(dlg.cbParent->toolTip(), QStringLiteral("Office"));
        // "<None>", "Staff", "   Night shift": the night shift.
        dlg.cbAccessRight->setFocus();
        QTest::keyClick(dlg.cbAccessRight, Qt::Key_End);
        // The box shows the right indented by three blanks, which does not name its parent; the
        // tooltip gives the full path.
        EXPECT_EQ(dlg.cbAccessRight->toolTip(), QStringLiteral("Staff\\Night shift"));
        QTest::keyClicks(dlg.edtDescription, QStringLiteral("Front desk"));
        EXPECT_TRUE(dlg.btnApply->isEnabled());
        KeepScreenshot(&dlg, QStringLiteral("facility_department_dialog"));
        // A click on OK closes the dialog only when the values are accepted. Returning its result
        // passes on what the click led to.
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        return dlg.result();
    });
    // With no focused row there is no base to preset, which is why the dialog is expected to open
    // on "<None>".
    page->List()->SetItemIndex(-1);
    ASSERT_TRUE(page->DoAddItem());
    EXPECT_EQ(baseTexts, (QStringList{QStringLiteral("<None>"), QStringLiteral("Annex"), QStringLiteral("Office")}));
    EXPECT_EQ(rightTexts, (QStringList{QStringLiteral("<None>"), QStringLiteral("Staff"),
                                       QStringLiteral("   Night shift")}));
    ASSERT_EQ(office->m_oDeps.Count(), 1);
    TDepartment* made = office->m_oDeps[0];
    EXPECT_EQ(made->m_sName, QStringLiteral("Reception")) << "trimmed";
    EXPECT_EQ(made->m_sDescription, QStringLiteral("Front desk"));
    EXPECT_EQ(made->m_pAccessRight, m_oDoc.m_pNight);
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 3; }));
    // Reception was made last but stands between the two, because a child's row follows its parent
    // and not the order of creation.
    EXPECT_EQ(ShownRows(page), (QStringList{QStringLiteral("0 Office 0"),
                                            QStringLiteral("1 Reception 0 Staff\\Night shift"),
                                            QStringLiteral("0 Annex 0")}));
    EXPECT_TRUE(page->List()->IsRowSelected(1)) << "the new department is selected";
    KeepScreenshot(m_pForm.get(), QStringLiteral("facility_departments_page"));

    // With the new row focused, "Add" presets its base: the office. A name of blanks is refused as empty.
    QString preset;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacDepartmentDlg&>(AForm);
        preset = dlg.cbParent->currentText();
        QTest::keyClicks(dlg.edtName, QStringLiteral("   "));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        // The refused name keeps the dialog open, so the lambda ends it with Rejected, and
        // DoAddItem reports that nothing was added.
        EXPECT_TRUE(dlg.isVisible()) << "stays open";
        return int(QDialog::Rejected);
    });
    // Row 1 is Reception. The preset base is its parent, Office, so a new department becomes a
    // sibling of the focused one and not its child.
    page->List()->SetItemIndex(1);
    EXPECT_FALSE(page->DoAddItem());
    EXPECT_EQ(preset, QStringLiteral("Office"));
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("The field must be filled in."));
    EXPECT_EQ(office->m_oDeps.Count(), 1);
}

TEST_F(FacDepartmentsPgTest, CtrlClicksJumpToTheEmployeesAndTheAccessRightAndTheKeysPageComesBack)
{
    TfmFacDepartmentsPg* page = StartOnDeps();
    ASSERT_NE(page, nullptr);
    TDepartment* office = NewDep(QStringLiteral("Office"));
    TDepartment* empty = NewDep(QStringLiteral("Empty"));
    office->SetProperties(office->m_sName, nullptr, m_oDoc.m_pNight, QString());
    m_oDoc.m_aSiteEmps[0]->SetDepartment(office, true);
    m_oDoc.m_aSiteEmps[2]->SetDepartment(office, true);
    // This employee is in neither department. The selection serves as a marker: it must survive
    // the click on a count of 0 and disappear with the click on a count of 2.
    m_oDoc.m_aSiteEmps[1]->SetSelected(true);
    TListView* list = page->List();
    // Cell positions are asked for next, so the list has to be visible and not merely filled.
    ASSERT_TRUE(WaitIdle([&] { return list->isVisible() && list->GetItemCount() == 2; }));
    EXPECT_EQ(ShownRows(page), (QStringList{QStringLiteral("0 Office 2 Staff\\Night shift"),
                                            QStringLiteral("0 Empty 0")}));

    const std::optional<QPoint> none = CellCentre(list, 1, int(DepCol::fdciNoE));
    ASSERT_TRUE(none.has_value());
    // Row 1 is Empty. The page has to stop before it selects by department, because selecting the
    // employees of an empty department would clear the marker and move to another page for
    // nothing.
    EXPECT_FALSE(page->CellClicked(*none, Qt::ControlModifier)) << "a count of 0 does nothing";
    EXPECT_TRUE(m_oDoc.m_aSiteEmps[1]->Selected());
    const std::optional<QPoint> count = CellCentre(list, 0, int(DepCol::fdciNoE));
    ASSERT_TRUE(count.has_value());
    EXPECT_FALSE(page->CellClicked(*count, {})) << "without Ctrl";
    EXPECT_EQ(CurrentPage()->CurrPageN(), int(TFacPageN::fpDepartments));

    // A real mouse event this time, so the way from the list's viewport to the page is covered
    // too, which the direct CellClicked calls leave out.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, *count);
    EXPECT_EQ(CurrentPage()->CurrPageN(), int(TFacPageN::fpEmployees));
    QStringList selected;
    for (const TEmployee* p : Site().m_oEmps)
        if (p->Selected())
            selected << p->FirstName();
    EXPECT_EQ(selected, (QStringList{QStringLiteral("Anna"), QStringLiteral("Carl")}));
    EXPECT_FALSE(empty->Selected());

    // The access right's cell shows its row on the access-rights page.
    ASSERT_EQ(DepsPage(), page);
    // Coming back from the employees page, the list must be visible again before the cell's
    // position is taken.
    ASSERT_TRUE(WaitIdle([&] { return list->isVisible(); }));
    const std::optional<QPoint> right = CellCentre(list, 0, int(DepCol::fdciAccessRight));
    ASSERT_TRUE(right.has_value());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, *right);
    EXPECT_EQ(CurrentPage()->CurrPageN(), int(TFacPageN::fpAccessRights));
    auto* rights = qobject_cast<TfmFacAccessRightsPg*>(CurrentPage()->Pages().Page(int(TFacPageN::fpAccessRights)).m_pPage);
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->List()->ItemIndex(), rights->ArViewData().FindItemByArId(m_oDoc.m_pNight->m_nDbRecId));
    EXPECT_TRUE(m_oDoc.m_pNight->Selected());

    // A key of Anna's, Ctrl and a click on its department on the keys page: back on the office's row,
    // its collapsed parent expanded.
    TDepartment* top = NewDep(QStringLiteral("Head office"));
    // Office moves below Head office, which is then collapsed, so its row is hidden. The jump from
    // the keys page has to open the parent before it can focus the row.
    office->SetProperties(office->m_sName, top, m_oDoc.m_pNight, QString());
    top->SetCollapseFlag(true);
    TKeyNum num;
    num.TryParseHexHL(QStringLiteral("0000AB12CD34"));
    Site().NewKey(num, false, TKeyType::ktSimple, m_oDoc.m_aSiteEmps[0], nullptr, false, QString(), 0, -1);
    // The department column may be hidden by the settings, and a hidden column has no cell to
    // click, so every column of the keys table is turned on before the page is shown.
    for (auto& column : g_pAppSettings->m_aTables[TMyTableId::mtiFacKeys].m_aColumns)
        column.SetVisible(true);
    CurrentPage()->SelectPage(int(TFacPageN::fpKeys));
    auto* keys = qobject_cast<TfmFacKeysPg*>(CurrentPage()->Pages().Page(int(TFacPageN::fpKeys)).m_pPage);
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(WaitIdle([&] { return keys->List()->isVisible() && keys->List()->GetItemCount() == 1; }));
    // A table page shows what the model selects, as the employees page does after the count's jump.
    Site().m_oKeys[0]->SetSelected(true);
    // Selecting a key in the model does not mark its row by itself; the page has to be told to
    // take the selection over.
    keys->ShowModelSelection();
    EXPECT_TRUE(keys->List()->IsRowSelected(0));
    const std::optional<QPoint> dep = CellCentre(keys->List(), 0, int(TFacKeyColumnId::fkciDepartment));
    ASSERT_TRUE(dep.has_value());
    QTest::mouseClick(keys->List()->viewport(), Qt::LeftButton, Qt::ControlModifier, *dep);
    EXPECT_EQ(CurrentPage()->CurrPageN(), int(TFacPageN::fpDepartments));
    EXPECT_FALSE(top->Collapsed()) << "the parents are expanded";
    // The row is looked up after the jump, since expanding Head office has just changed the rows.
    // The id finds the department wherever it ended up.
    const int nRow = page->DepViewData().FindItemByDepId(office->m_nDbRecId);
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(list->ItemIndex(), nRow);
    EXPECT_TRUE(office->Selected());
    // The parent is opened to make the row reachable but must not be selected along with it, or a
    // following delete or edit would take both.
    EXPECT_FALSE(top->Selected());
}

TEST_F(FacDepartmentsPgTest, DeleteQuestionsCountHiddenDescendantsAndThreeDepartmentsAreEditedAtOnce)
{
    TfmFacDepartmentsPg* page = StartOnDeps();
    ASSERT_NE(page, nullptr);
    TDepartment* office = NewDep(QStringLiteral("Office"));
    TDepartment* hall = NewDep(QStringLiteral("Hall"), office);
    NewDep(QStringLiteral("Cloakroom"), hall);
    TDepartment* stairs = NewDep(QStringLiteral("Stairs"));
    TListView* list = page->List();
    ASSERT_TRUE(WaitIdle([&] { return list->isVisible() && list->GetItemCount() == 4; }));
    // The point lies on the expand button and not on the cell's text, because only the button
    // collapses the branch. Hall and Cloakroom then vanish, leaving Office and Stairs.
    const std::optional<QPoint> button = CellPoint(list, 0, int(DepCol::fdciDepartment), THitTest::htOnButton);
    ASSERT_TRUE(button.has_value());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *button);
    EXPECT_TRUE(office->Collapsed());
    EXPECT_EQ(list->GetItemCount(), 2);

    // The click on the button may have changed the selection, so it is set anew. Only Office is
    // selected; Hall and Cloakroom go with it, which makes the 3 in the question.
    Site().SetAllDepSelectFlag(false);
    office->SetSelected(true);
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete selected items (3 pcs.)?")) << "the hidden two counted";
    office->SetSelected(false);
    stairs->SetSelected(true);
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    // A single department without children is asked about by name instead of by number.
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete \"Stairs\"?"));

    // Three departments of three bases: the base box unticked and its list off; OK keeps every base,
    // name and right, and sets the ticked right for all.
    office->SetCollapseFlag(false);
    // The three lie under Stairs, under Hall and on the top level. B alone has a right, so the
    // rights differ as well and both boxes start unticked.
    TDepartment* a = NewDep(QStringLiteral("A"), stairs);
    TDepartment* b = NewDep(QStringLiteral("B"), hall);
    TDepartment* c = NewDep(QStringLiteral("C"));
    b->SetProperties(b->m_sName, hall, m_oDoc.m_pStaff, QString());
    Site().SetAllDepSelectFlag(false);
    for (TDepartment* p : {a, b, c})
        p->SetSelected(true);
    // Each flag starts with the opposite of what is expected, so the checks after the call fail if
    // the dialog never opens.
    bool fBaseEnabled = true, fBaseBox = false, fRightEnabled = true, fNameLabel = true;
    QString title;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacDepartmentDlg&>(AForm);
        title = dlg.windowTitle();
        fBaseEnabled = dlg.cbParent->isEnabled();
        fBaseBox = dlg.chkParent->isVisible() && !dlg.chkParent->isChecked();
        fRightEnabled = dlg.cbAccessRight->isEnabled();
        fNameLabel = dlg.labName->isEnabled();
        EXPECT_EQ(dlg.chkParent->text(), QStringLiteral("Base Department:"));
        EXPECT_TRUE(dlg.chkAccessRight->isVisible());
        // Ticking the box is what enables the list next to it and makes its value count for all
        // three. The base box is left alone, so the bases stay.
        QTest::mouseClick(dlg.chkAccessRight, Qt::LeftButton);
        EXPECT_TRUE(dlg.cbAccessRight->isEnabled());
        dlg.cbAccessRight->setFocus();
        // End goes to the last entry, Night shift. B had Staff before, so its right is replaced
        // while A and C receive one for the first time.
        QTest::keyClick(dlg.cbAccessRight, Qt::Key_End);
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        return dlg.result();
    });
    EXPECT_TRUE(page->DoChangeItem());
    EXPECT_EQ(title, QStringLiteral("Department properties (3 pcs.)"));
    EXPECT_FALSE(fBaseEnabled);
    EXPECT_TRUE(fBaseBox);
    EXPECT_FALSE(fRightEnabled);
    EXPECT_FALSE(fNameLabel);
    EXPECT_EQ(a->m_pParent, stairs);
    EXPECT_EQ(b->m_pParent, hall);
    EXPECT_EQ(c->m_pParent, nullptr);
    QStringList names;
    for (TDepartment* p : {a, b, c}) {
        names << p->m_sName;
        EXPECT_EQ(p->m_pAccessRight, m_oDoc.m_pNight) << p->m_sName.toStdString();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // Shift deletes without a question.
    const int asked = int(AskedTexts().size());
    // A, B and C are still selected after the edit. Of seven departments, counted through all
    // levels, Office, Hall, Cloakroom and Stairs remain.
    EXPECT_TRUE(page->DoDeleteItem(true));
    EXPECT_EQ(int(AskedTexts().size()), asked);
    EXPECT_EQ(TDepartment::CountAll(Site().m_oDeps), 4);
}

TEST_F(FacDepartmentsPgTest, DepartmentsCopiedFromAnotherFacilityPasteBesideTheFocusedRow)
{
    TfmFacDepartmentsPg* page = StartOnDeps();
    ASSERT_NE(page, nullptr);
    TDepartment* office = NewDep(QStringLiteral("Office"));
    TDepartment* hall = NewDep(QStringLiteral("Hall"), office);
    NewDep(QStringLiteral("Kitchen"), office);
    // Team sits under Sales but is not selected, so its arrival with the paste shows that copying
    // takes the branch.
    m_oDoc.m_pBranch->NewDepartment(QStringLiteral("Team"), QString(), false, m_oDoc.m_pSales, nullptr, -1);
    // Copied on the other facility's page.
    m_pForm->OpenFacility(1);
    // Each facility has a page of its own, so this one differs from page. The clipboard belongs to
    // the main window and carries the copy across.
    TfmFacDepartmentsPg* branch = DepsPage();
    ASSERT_NE(branch, nullptr);
    m_oDoc.m_pSales->SetSelected(true);
    branch->EditCopy();
    // The clipboard's data type is waited for, since pasting depends on what the window believes
    // it holds.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtFacDepartments; }));
    m_pForm->OpenFacility(0);
    ASSERT_EQ(DepsPage(), page);
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 3; }));
    QAction paste;
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maEditPaste, &paste));
    EXPECT_TRUE(paste.isEnabled());
    // The focused row decides both parent and position. Hall is the first child of Office, so
    // Sales goes in at 0 and pushes Hall to 1.
    page->List()->SetItemIndex(page->DepViewData().FindItemByDepId(hall->m_nDbRecId));
    page->EditPaste();
    ASSERT_EQ(office->m_oDeps.Count(), 3);
    TDepartment* pasted = office->m_oDeps[0];
    EXPECT_EQ(pasted->m_sName, QStringLiteral("Sales")) << "at the focused row's place";
    EXPECT_EQ(office->m_oDeps[1], hall);
    EXPECT_TRUE(pasted->Selected());
    // Hall was focused before the paste. The selection moves to what was pasted, so that a next
    // command works on the new departments.
    EXPECT_FALSE(hall->Selected());
    ASSERT_EQ(pasted->m_oDeps.Count(), 1) << "the whole branch";
    EXPECT_EQ(pasted->m_oDeps[0]->m_sName, QStringLiteral("Team"));
    // The copy starts with no employees, and the original keeps its one, because an employee
    // belongs to one department at a time.
    EXPECT_EQ(pasted->m_nEmployees, 0) << "employees stay with the copied department";
    EXPECT_EQ(m_oDoc.m_pSales->m_nEmployees, 1);
    // The pasted department has a record id of its own that the site's map must know; jumps and
    // row lookups go by that id.
    EXPECT_EQ(Site().m_oDepMap.value(pasted->m_nDbRecId), pasted);
}

// A department two levels down, cut and pasted beside a top-level row, comes back there with its
// branch: the cut puts it on the clipboard before it deletes it.
TEST_F(FacDepartmentsPgTest, ANestedDepartmentCutAndPastedMovesWithItsBranch)
{
    TfmFacDepartmentsPg* page = StartOnDeps();
    ASSERT_NE(page, nullptr);
    TDepartment* office = NewDep(QStringLiteral("Office"));
    TDepartment* hall = NewDep(QStringLiteral("Hall"), office);
    // The inner call makes Store under Hall first, and its result is the parent of Desk. This
    // gives Office, Hall, Store, Desk, one below the other.
    NewDep(QStringLiteral("Desk"), NewDep(QStringLiteral("Store"), hall));
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() >= 4; }));
    TDepartment* store = hall->m_oDeps[0];
    Site().SetAllDepSelectFlag(false);
    store->SetSelected(true);
    // Only Store is selected. The cut removes it from Hall, so the store pointer is not used again
    // after this line.
    page->EditCut();
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtFacDepartments; }));
    EXPECT_TRUE(hall->m_oDeps.IsEmpty());
    // Office is a top-level row, so the paste goes beside it on the top level, two levels above
    // the place Store was cut from.
    page->List()->SetItemIndex(page->DepViewData().FindItemByDepId(office->m_nDbRecId));
    page->EditPaste();
    TDepartment* pasted = nullptr;
    // The pasted department is looked up by name among the top-level ones, as the object that was
    // cut no longer exists. Finding it there also proves that it did not return to Hall.
    for (TDepartment* p : Site().m_oDeps)
        if (p->m_sName == QStringLiteral("Store"))
            pasted = p;
    ASSERT_NE(pasted, nullptr) << "the cut department is pasted on the top level";
    EXPECT_TRUE(pasted->Selected());
    ASSERT_EQ(pasted->m_oDeps.Count(), 1);
    EXPECT_EQ(pasted->m_oDeps[0]->m_sName, QStringLiteral("Desk"));
    EXPECT_EQ(Site().m_oDepMap.value(pasted->m_nDbRecId), pasted);
}

TEST_F(FacDepartmentsPgTest, ADescriptionEditedInItsCellShowsItsFirstLineWithTheCommentImage)
{
    TfmFacDepartmentsPg* page = StartOnDeps();
    ASSERT_NE(page, nullptr);
    TDepartment* office = NewDep(QStringLiteral("Office"));
    TListView* list = page->List();
    ASSERT_TRUE(WaitIdle([&] { return list->isVisible() && list->GetItemCount() == 1; }));
    list->SetItemIndex(0);
    // The same action starts and ends editing: this call opens the editor on the focused row, and
    // the second one below closes it and stores the value.
    ASSERT_TRUE(page->MyActionExecute(TMyActionKind::maEditTableMode));
    ASSERT_TRUE(page->Editor().Editing());
    // The memo editor breaks lines with LF; descriptions are stored with CR LF.
    page->Editor().SetCellEditValue(QStringLiteral("Open office\nSecond floor"));
    // The value was put in by code and not typed, so the editor is told that it changed before
    // editing ends.
    page->Editor().SetEditModified(true);
    page->MyActionExecute(TMyActionKind::maEditTableMode);
    EXPECT_FALSE(page->Editor().Editing());
    EXPECT_EQ(office->m_sDescription, QStringLiteral("Open office\r\nSecond floor"));
    // The cell shows just the part before the line break, and the list catches up after the model,
    // so the text is waited for. Image 0 then tells that more lines follow.
    ASSERT_TRUE(WaitIdle([&] { return list->FetchRow(0).CellText(3) == QStringLiteral("Open office"); }));
    EXPECT_EQ(page->DepViewData().Item(0).m_aImg[size_t(DepCol::fdciDescription)], 0);
}

TEST_F(FacDepartmentsPgTest, ACsvExportAndTheWorkbookLibreOfficeMadeOfItDropBackReplacingThenAdding)
{
    // Checked before the window is started, so a machine without LibreOffice skips the test
    // without doing any of the work.
    if (OfficeTest::SofficePath().isEmpty())
        GTEST_SKIP() << "soffice is not installed (package libreoffice-calc-nogui)";
    TfmFacDepartmentsPg* page = StartOnDeps();
    ASSERT_NE(page, nullptr);
    TDepartment* office = NewDep(QStringLiteral("Office"));
    office->SetProperties(office->m_sName, nullptr, m_oDoc.m_pNight, QStringLiteral("Main"));
    NewDep(QStringLiteral("Hall"), office);
    TListView* list = page->List();
    ASSERT_TRUE(WaitIdle([&] { return list->GetItemCount() == 2; }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = dir.filePath(QStringLiteral("deps.csv"));
    // The export asks for a file name; the answer has to be waiting before DoExport is called.
    SetNextFileName(csv);
    ASSERT_TRUE(page->DoExport(TFacTableFile::ftCsv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close();
    EXPECT_TRUE(text.contains("Staff\\Night shift")) << text.toStdString();
    QString error;
    // Works on a copy, so the CSV file still says Office. Every "Office" becomes "Depot", wherever
    // it stands, so Hall stays below its renamed parent in the workbook.
    const QByteArray second = QByteArray(text).replace("Office", "Depot");
    const QString xlsx = OfficeWorkbookOf(dir.path(), QStringLiteral("second"), second, QStringLiteral("xlsx"), error);
    ASSERT_FALSE(xlsx.isEmpty()) << error.toStdString();

    Site().ClearDepartments();
    // A department found in neither file: it must be gone afterwards, which tells replacing from
    // adding.
    NewDep(QStringLiteral("Gone"));
    // The order of the files matters: the first one replaces the list and the second adds to it.
    // The name notes.txt has no table behind it and must not keep the other two from being read.
    EXPECT_TRUE(DropFilesOnList(list, {csv, xlsx, dir.filePath(QStringLiteral("notes.txt"))}));
    QStringList paths;
    Site()._EnumAllDeps(Site().m_oDeps, [&](TDepartment* p) {
        // Joins a department's path with that of its right, as in "Office=Staff\Night shift". A
        // department without a right ends with the equals sign, as "Office\Hall=" does, so a right
        // given to the wrong one would show.
        paths << p->GetPath() + QLatin1Char('=') + (p->m_pAccessRight != nullptr ? p->m_pAccessRight->GetPath() : QString());
        return true;
    });
    EXPECT_EQ(paths, (QStringList{QStringLiteral("Office=Staff\\Night shift"), QStringLiteral("Office\\Hall="),
                                  QStringLiteral("Depot=Staff\\Night shift"), QStringLiteral("Depot\\Hall=")}))
        << "the first file replaced the list, the second added to it";
    EXPECT_EQ(list->GetItemCount(), 4);
}

} // namespace
