// The areas page and the area dialog in the running main window over a real database whose controllers
// lead from an area of one facility into an area of another, offscreen: an area made with a base area
// through the dialog, indented under it; Ctrl and a click on a count showing the connection page with
// exactly those controllers selected; the connection page's Ctrl and a click on a controller's area
// coming back to that area's row; delete questions that count hidden descendants; several areas
// edited at once; areas pasted from another facility; a workbook that LibreOffice made dropped on the
// table.

#include "FacAreaTestUtil.h"
#include "FacTabTestUtil.h"
#include "FacTreePgTestUtil.h"

#include "facility_pages/uFacAreaDlg.h"
#include "facility_pages/uFacAreasPg.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uCheckGroupBox.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

using AreaCol = TFacAreaColumnId;

// Drives the areas page through the main window and compares three things: the areas in the
// document, the rows the list shows and the texts of dialogs and questions. A test starts with
// StartOnAreas, which opens the program, fills m_oDoc and returns the page; m_oDoc must not be
// used before that. Areas are then made or changed straight in the document, and the list follows
// on idle, so the tests wait with WaitIdle before they read rows or aim at cells. Answers to
// dialogs and message boxes are armed before the call that raises them, because that call does not
// return until the box is closed.
class FacAreasPgTest : public FacTabFixture
{
protected:
    // The handler is cleared before the base fixture's own teardown, so it does not outlive the
    // test that set it up.
    void TearDown() override
    {
        SetAppMsgBoxHandler({});
        FacTabFixture::TearDown();
    }
    // The window on the areas page of AFac (0 Site, 1 Branch).
    TfmFacAreasPg* StartOnAreas()
    {
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        StartAndOpen();
        InstallFacilityPages();
        m_pForm->resize(1000, 600);
        // The order matters here: g_pDbDoc is dereferenced, so the database must be open by now,
        // and the facilities made here must exist before OpenFacility can reach one by its index.
        m_oDoc = MakeFacAreaDoc(*g_pDbDoc);
        m_pForm->OpenFacility(0);
        return AreasPage();
    }
    // Switches the current facility page to its areas tab as a side effect, although it is const.
    // It works on whichever facility is current, so a test can call it again after OpenFacility to
    // get the other facility's page. The result is null when no facility page is current.
    TfmFacAreasPg* AreasPage() const
    {
        TfmFacilityPg* fac = CurrentPage();
        if (fac == nullptr)
            return nullptr;
        fac->SelectPage(int(TFacPageN::fpAreas));
        // The cast gives null for a missing page or one of another class, which the tests catch
        // with ASSERT_NE before they go on.
        return qobject_cast<TfmFacAreasPg*>(fac->Pages().Page(int(TFacPageN::fpAreas)).m_pPage);
    }
    // The rows the page's list shows, as "level name count".
    static QStringList ShownRows(TfmFacAreasPg* APage)
    {
        QStringList a;
        // The level comes from the view data and the texts from the list's row of the same index,
        // so a comparison also fails if the two get out of step. "1 Reception 0" is an area one
        // level down with a count of 0.
        TFacAreaViewData& data = APage->AreaViewData();
        for (int i = 0; i < APage->List()->GetItemCount(); ++i)
            a << QStringLiteral("%1 %2 %3")
                     .arg(data.Rows().Rec(i).m_nLevel)
                     .arg(APage->List()->FetchRow(i).CellText(0))
                     .arg(APage->List()->FetchRow(i).CellText(1));
        return a;
    }
    // Makes the area directly in Site, without the page being told. A null AParent puts it at the
    // top level, and the position -1 puts it after its siblings, as Annex comes after Lobby.
    TArea* NewArea(const QString& AName, TArea* AParent = nullptr)
    {
        return m_oDoc.m_pSite->NewArea(AName, QString(), false, AParent, -1);
    }

    TFacAreaDoc m_oDoc;
};

TEST_F(FacAreasPgTest, AnAreaMadeWithABaseAreaShowsIndentedUnderIt)
{
    TfmFacAreasPg* page = StartOnAreas();
    ASSERT_NE(page, nullptr);
    // Watches the model while rows come and go during the test. In Warning mode a broken model
    // rule is logged and does not end the test.
    QAbstractItemModelTester tester(page->List()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    NewArea(QStringLiteral("Annex"));
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 2; }));
    EXPECT_EQ(ShownRows(page), (QStringList{QStringLiteral("0 Lobby 3"), QStringLiteral("0 Annex 0")}))
        << "the front door once, the inner door as its inner and its outer area";
    QStringList baseTexts;
    // The callback runs inside DoAddItem, while the dialog is open, so it must be armed first. It
    // uses EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
    // return the dialog's result.
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacAreaDlg&>(AForm);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Area properties"));
        EXPECT_EQ(dlg.labParent->text(), QStringLiteral("Base Area:"));
        EXPECT_FALSE(dlg.btnApply->isEnabled());
        for (int i = 0; i < dlg.cbParent->count(); ++i)
            baseTexts << dlg.cbParent->itemText(i);
        EXPECT_EQ(dlg.cbParent->currentText(), QStringLiteral("<None>"));
        // The spaces on both sides are typed on purpose: the stored name is expected without them.
        QTest::keyClicks(dlg.edtName, QStringLiteral("  Reception  "));
        // "<None>", "Annex", "Lobby": two steps down choose the lobby.
        dlg.cbParent->setFocus();
        QTest::keyClick(dlg.cbParent, Qt::Key_Down);
        QTest::keyClick(dlg.cbParent, Qt::Key_Down);
        EXPECT_EQ(dlg.cbParent->currentText(), QStringLiteral("Lobby"));
        QTest::keyClicks(dlg.edtDescription, QStringLiteral("Front desk"));
        EXPECT_TRUE(dlg.btnApply->isEnabled());
        // Taken before the click on OK, since that click closes the dialog.
        KeepScreenshot(&dlg, QStringLiteral("facility_area_dialog"));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        return dlg.result();
    });
    // With no focused row the dialog has no base to suggest, which is why the callback expects
    // "<None>" at first.
    page->List()->SetItemIndex(-1);
    // The window's "Add", left disabled by the page shown before, is enabled on this page.
    QAction add;
    add.setEnabled(false);
    // The return value tells that the page deals with this action; whether it is enabled is read
    // from the action itself. Starting from a disabled action shows that the page really sets the
    // state.
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maEditAdd, &add));
    EXPECT_TRUE(add.isEnabled());
    ASSERT_TRUE(page->DoAddItem());
    // The box lists Annex before Lobby although the page shows Lobby first, so key presses have to
    // be counted in the box's order.
    EXPECT_EQ(baseTexts, (QStringList{QStringLiteral("<None>"), QStringLiteral("Annex"), QStringLiteral("Lobby")}));
    ASSERT_EQ(m_oDoc.m_pLobby->m_oAreas.Count(), 1);
    TArea* made = m_oDoc.m_pLobby->m_oAreas[0];
    EXPECT_EQ(made->m_sName, QStringLiteral("Reception")) << "trimmed";
    EXPECT_EQ(made->m_sDescription, QStringLiteral("Front desk"));
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 3; }));
    // A child follows its base directly, so Reception comes between Lobby and Annex although it
    // was made last. Lobby still shows 3.
    EXPECT_EQ(ShownRows(page), (QStringList{QStringLiteral("0 Lobby 3"), QStringLiteral("1 Reception 0"),
                                            QStringLiteral("0 Annex 0")}));
    EXPECT_TRUE(page->List()->IsRowSelected(1)) << "the new area is selected";
    KeepScreenshot(m_pForm.get(), QStringLiteral("facility_areas_page"));

    // With the new row focused, "Add" presets its base: the lobby.
    QString preset;
    // Returning Rejected without pressing a button cancels the dialog, so DoAddItem is expected to
    // return false.
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacAreaDlg&>(AForm);
        preset = dlg.cbParent->currentText();
        return int(QDialog::Rejected);
    });
    // Row 1 is Reception. The preset is its base, Lobby, and not Reception itself: the new area is
    // offered as a sibling of the focused row.
    page->List()->SetItemIndex(1);
    EXPECT_FALSE(page->DoAddItem());
    EXPECT_EQ(preset, QStringLiteral("Lobby"));
}

TEST_F(FacAreasPgTest, CtrlClickOnACountSelectsTheAreasControllersOnTheConnectionPage)
{
    TfmFacAreasPg* page = StartOnAreas();
    ASSERT_NE(page, nullptr);
    NewArea(QStringLiteral("Empty"));
    ASSERT_TRUE(WaitIdle([&] { return page->List()->isVisible() && page->List()->GetItemCount() == 2; }));
    // The yard's controller is selected beforehand so that the check after the jump proves the old
    // selection is dropped and not merely added to.
    m_oDoc.m_pYard->SetState(TCtrIStateFlag::ctrisCtrSelected, true);
    g_pAppSettings->m_nCtrTableState = TCtrTableState::ctsMinimized;
    // Row 1 is "Empty". CellClicked is called directly here because its return value tells whether
    // the click was used; the real mouse click comes further down.
    const std::optional<QPoint> none = CellCentre(page->List(), 1, int(AreaCol::faciNoC));
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(page->CellClicked(*none, Qt::ControlModifier)) << "a count of 0 does nothing";
    const std::optional<QPoint> count = CellCentre(page->List(), 0, int(AreaCol::faciNoC));
    ASSERT_TRUE(count.has_value());
    EXPECT_FALSE(page->CellClicked(*count, {})) << "without Ctrl";
    // Neither refused click may have changed the tab.
    EXPECT_EQ(m_pForm->DocTabs()->CurrTabData()->GetView(), CurrentPage());

    QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, Qt::ControlModifier, *count);
    // The pointer is tested before it is used, because the connection page may not exist yet while
    // the loop is waiting.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ConnectPage() != nullptr && m_pForm->ConnectPage()->isVisible(); }));
    EXPECT_EQ(g_pAppSettings->m_nCtrTableState, TCtrTableState::ctsNormal) << "the minimised table restored";
    EXPECT_EQ(m_pForm->ConnectPage()->CurrTableId(), TfmConnectPg::TTableId::tiCtrs);
    EXPECT_FALSE(m_oDoc.m_pYard->CtrSelected());
    // The count reads 3 but two controllers are selected: the inner door is counted once for each
    // of its two sides, yet it is one controller.
    EXPECT_EQ(SelectedInConnectionPage(*m_pForm),
              (QStringList{QStringLiteral("Front door"), QStringLiteral("Inner door")}));
}

TEST_F(FacAreasPgTest, CtrlClickOnAControllersAreaOnTheConnectionPageComesBackToItsRow)
{
    TfmFacAreasPg* page = StartOnAreas();
    ASSERT_NE(page, nullptr);
    // The street of the other facility, below a collapsed area and among others.
    TArea* road = m_oDoc.m_pBranch->NewArea(QStringLiteral("Road"), QString(), false, nullptr, 0);
    // Passes the street's own name back and changes the base to Road, so this is a move and not a
    // renaming.
    m_oDoc.m_pStreet->SetProperties(m_oDoc.m_pStreet->m_sName, road, QString());
    // Position 0 puts Park ahead of the street that was moved in just before, which gives the
    // order Road, Park, Street checked at the end.
    m_oDoc.m_pBranch->NewArea(QStringLiteral("Park"), QString(), false, road, 0);
    // Collapsing Road hides the street's row, so the jump has to expand the parent before there is
    // a row to select.
    road->SetCollapseFlag(true);
    m_pForm->OpenConnectTab();
    TfmConnectPg* conn = m_pForm->ConnectPage();
    ASSERT_NE(conn, nullptr);
    auto& aColumns = g_pAppSettings->m_aTables[TMyTableId::mtiCtrs].m_aColumns;
    for (size_t i = 0; i < aColumns.size(); ++i) {
        // Column ids start at 1 and the array at 0, so index 0 is the column with id 1. Without
        // the + 1 the wrong columns would be shown.
        const auto nCol = TCtrColumnId(int(i) + 1);
        aColumns[i].SetVisible(nCol == TCtrColumnId::cciName || nCol == TCtrColumnId::cciInnerArea ||
                               nCol == TCtrColumnId::cciOuterArea);
    }
    // The visibility flags were written straight into the settings; this call makes the open table
    // take them over.
    conn->UpdateCtrColumnState(false);
    conn->SetCtrTableState(TCtrTableState::ctsNormal);
    conn->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    ASSERT_TRUE(WaitIdle([&] { return conn->CtrViewData().GetCount() == 3 && conn->lvCtrs()->isVisible(); }));
    // The row is looked up by controller, so the test does not depend on how the table is sorted.
    // The -1 stays if the yard is not found, and the assertion below then stops the test.
    int nYard = -1;
    for (int i = 0; i < conn->CtrViewData().GetCount(); ++i)
        if (conn->CtrViewData().GetCtrInfo(i) == m_oDoc.m_pYard)
            nYard = i;
    ASSERT_GE(nYard, 0);
    const std::optional<QPoint> inner = CellCentre(conn->lvCtrs(), nYard, int(TCtrColumnId::cciInnerArea));
    ASSERT_TRUE(inner.has_value());
    conn->lvCtrsClick(*inner, Qt::ControlModifier);

    // Fetched again after the click, because the current tab is now the page of the other
    // facility.
    TfmFacilityPg* fac = CurrentPage();
    ASSERT_NE(fac, nullptr);
    EXPECT_EQ(fac->Facility(), m_oDoc.m_pBranch);
    EXPECT_EQ(fac->CurrPageN(), int(TFacPageN::fpAreas));
    auto* branchAreas = qobject_cast<TfmFacAreasPg*>(fac->Pages().Page(int(TFacPageN::fpAreas)).m_pPage);
    ASSERT_NE(branchAreas, nullptr);
    EXPECT_FALSE(road->Collapsed()) << "the parents are expanded";
    const int nRow = branchAreas->AreaViewData().FindItemByAreaId(m_oDoc.m_pStreet->m_nDbRecId);
    ASSERT_GE(nRow, 0);
    EXPECT_EQ(branchAreas->List()->ItemIndex(), nRow);
    EXPECT_TRUE(m_oDoc.m_pStreet->Selected());
    EXPECT_FALSE(road->Selected());
    // Road shows 0 although the street below it has 2: a count covers the area's own controllers
    // and is not summed up the tree.
    EXPECT_EQ(ShownRows(branchAreas), (QStringList{QStringLiteral("0 Road 0"), QStringLiteral("1 Park 0"),
                                                   QStringLiteral("1 Street 2")}));
}

TEST_F(FacAreasPgTest, DeleteQuestionsCountHiddenDescendantsAndThreeAreasAreEditedAtOnce)
{
    TfmFacAreasPg* page = StartOnAreas();
    ASSERT_NE(page, nullptr);
    TArea* hall = NewArea(QStringLiteral("Hall"), m_oDoc.m_pLobby);
    NewArea(QStringLiteral("Cloakroom"), hall);
    TArea* stairs = NewArea(QStringLiteral("Stairs"));
    TListView* list = page->List();
    // The four rows are Lobby, Hall, Cloakroom and Stairs; collapsing Lobby leaves Lobby and
    // Stairs.
    ASSERT_TRUE(WaitIdle([&] { return list->isVisible() && list->GetItemCount() == 4; }));
    const std::optional<QPoint> button = CellPoint(list, 0, int(AreaCol::faciArea), THitTest::htOnButton);
    ASSERT_TRUE(button.has_value());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *button);
    EXPECT_TRUE(m_oDoc.m_pLobby->Collapsed());
    EXPECT_EQ(list->GetItemCount(), 2);

    // Clears what earlier steps may have selected, so that the number in the question comes from
    // Lobby alone: itself, Hall and Cloakroom make 3.
    m_oDoc.m_pSite->SetAllAreaSelectFlag(false);
    m_oDoc.m_pLobby->SetSelected(true);
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete selected items (3 pcs.)?")) << "the hidden two counted";
    m_oDoc.m_pLobby->SetSelected(false);
    stairs->SetSelected(true);
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    // A single area with nothing below it is asked about by name and not by number.
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete \"Stairs\"?"));

    // Three areas of one base with their own descriptions: the base shared, the description not.
    m_oDoc.m_pLobby->SetCollapseFlag(false);
    TArea* a = NewArea(QStringLiteral("A"), stairs);
    TArea* b = NewArea(QStringLiteral("B"), stairs);
    TArea* c = NewArea(QStringLiteral("C"), stairs);
    // C keeps its empty description, so the three values are "one", "two" and nothing.
    a->SetDescription(QStringLiteral("one"));
    b->SetDescription(QStringLiteral("two"));
    m_oDoc.m_pSite->SetAllAreaSelectFlag(false);
    for (TArea* p : {a, b, c})
        p->SetSelected(true);
    // Each flag starts with the opposite of what is expected later, so a callback that never ran
    // would fail the checks.
    bool fBaseEnabled = false, fDescEnabled = true, fNameLabel = true;
    QString title, base, desc;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacAreaDlg&>(AForm);
        title = dlg.windowTitle();
        fBaseEnabled = dlg.cbParent->isEnabled();
        base = dlg.cbParent->currentText();
        fDescEnabled = dlg.edtDescription->isEnabled();
        desc = dlg.edtDescription->toPlainText();
        fNameLabel = dlg.labName->isEnabled();
        // The check box appears for the field whose values differ and stays hidden for the one the
        // areas share.
        EXPECT_TRUE(dlg.chkDescription->isVisible());
        EXPECT_FALSE(dlg.chkParent->isVisible());
        dlg.cbParent->setFocus();
        // Home goes to the first entry, "<None>", which moves the three areas to the top level.
        QTest::keyClick(dlg.cbParent, Qt::Key_Home);
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        return dlg.result();
    });
    EXPECT_TRUE(page->DoChangeItem());
    EXPECT_EQ(title, QStringLiteral("Area properties (3 pcs.)"));
    EXPECT_TRUE(fBaseEnabled);
    EXPECT_EQ(base, QStringLiteral("Stairs"));
    EXPECT_FALSE(fDescEnabled);
    EXPECT_EQ(desc, QString());
    EXPECT_FALSE(fNameLabel);
    for (TArea* p : {a, b, c})
        EXPECT_EQ(p->m_pParent, nullptr) << p->m_sName.toStdString() << " moved to the top level";
    // The description field was left disabled, so OK must not write its empty text over the areas'
    // own descriptions.
    EXPECT_EQ(a->m_sDescription, QStringLiteral("one"));
    EXPECT_EQ(b->m_sDescription, QStringLiteral("two"));

    // Shift deletes without a question.
    const int asked = int(AskedTexts().size());
    EXPECT_TRUE(page->DoDeleteItem(true));
    EXPECT_EQ(int(AskedTexts().size()), asked);
    // A, B and C were still selected and are gone. Of seven areas four remain, counted at every
    // depth: Lobby, Hall, Cloakroom and Stairs.
    EXPECT_EQ(m_oDoc.m_pSite->CalcAreaTotalCount(), 4);
}

TEST_F(FacAreasPgTest, AreasCopiedFromAnotherFacilityPasteBesideTheFocusedRow)
{
    TfmFacAreasPg* page = StartOnAreas();
    ASSERT_NE(page, nullptr);
    TArea* hall = NewArea(QStringLiteral("Hall"), m_oDoc.m_pLobby);
    NewArea(QStringLiteral("Office"), m_oDoc.m_pLobby);
    // Copied on the other facility's page.
    m_pForm->OpenFacility(1);
    TfmFacAreasPg* branch = AreasPage();
    ASSERT_NE(branch, nullptr);
    m_oDoc.m_pStreet->SetSelected(true);
    branch->EditCopy();
    // The paste relies on the window's clipboard type, so the test waits for it before it leaves
    // the page.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtFacAreas; }));
    m_pForm->OpenFacility(0);
    // Coming back to the first facility must give the same page object; the rest of the test goes
    // on using the old pointer.
    ASSERT_EQ(AreasPage(), page);
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 3; }));
    QAction paste;
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maEditPaste, &paste));
    EXPECT_TRUE(paste.isEnabled());
    // Hall is at index 0 in Lobby, so the pasted area is expected at 0 in the same base, with Hall
    // pushed to 1 and Office to 2.
    page->List()->SetItemIndex(page->AreaViewData().FindItemByAreaId(hall->m_nDbRecId));
    page->EditPaste();
    ASSERT_EQ(m_oDoc.m_pLobby->m_oAreas.Count(), 3);
    TArea* pasted = m_oDoc.m_pLobby->m_oAreas[0];
    EXPECT_EQ(pasted->m_sName, QStringLiteral("Street")) << "at the focused row's place";
    EXPECT_EQ(m_oDoc.m_pLobby->m_oAreas[1], hall);
    EXPECT_TRUE(pasted->Selected());
    EXPECT_FALSE(hall->Selected());
    EXPECT_EQ(pasted->m_nControllers, 0) << "controllers stay with the copied area";
    EXPECT_EQ(m_oDoc.m_pStreet->m_nControllers, 2);
}

TEST_F(FacAreasPgTest, AWorkbookMadeByLibreOfficeDroppedOnTheTableImports)
{
    // The workbook is made by LibreOffice itself, so without it there is nothing to import and the
    // test is skipped, not failed.
    if (OfficeTest::SofficePath().isEmpty())
        GTEST_SKIP() << "soffice is not installed (package libreoffice-calc-nogui)";
    TfmFacAreasPg* page = StartOnAreas();
    ASSERT_NE(page, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // The backslash in the first column separates the levels: "Ground floor\Hall" is Hall below
    // Ground floor. Its empty second column must give an empty description.
    const QString xlsx = OfficeWorkbookOf(dir.path(), QStringLiteral("areas"),
                                          "Area,Description\nGround floor,Street level\nGround floor\\Hall,\n"
                                          "Roof,Plant room\n",
                                          QStringLiteral("xlsx"), error);
    ASSERT_FALSE(xlsx.isEmpty()) << error.toStdString();
    TListView* list = page->List();
    // The text file is never created; its path is there to show that a drop of mixed files is
    // still accepted and the workbook imported.
    EXPECT_TRUE(DropFilesOnList(list, {xlsx, dir.filePath(QStringLiteral("notes.txt"))}));

    QStringList paths;
    m_oDoc.m_pSite->_EnumAllAreas(m_oDoc.m_pSite->m_oAreas, [&](TArea* p) {
        paths << p->GetPath() + QLatin1Char('=') + p->m_sDescription;
        return true;
    });
    EXPECT_EQ(paths, (QStringList{QStringLiteral("Ground floor=Street level"), QStringLiteral("Ground floor\\Hall="),
                                  QStringLiteral("Roof=Plant room")}))
        << "the list replaced without Shift";
    EXPECT_EQ(list->GetItemCount(), 3);
    // The front door had the removed lobby as its inner area, so its pointer must be null and not
    // left pointing at a deleted area.
    EXPECT_EQ(m_oDoc.m_pFront->m_pInArea, nullptr) << "the lobby went with the list";
}

} // namespace
