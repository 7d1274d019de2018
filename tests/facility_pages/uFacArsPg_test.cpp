// The access-rights page and the access-right dialog in the running main window over a real database,
// offscreen: the dialog's grid clicked with the mouse and its status line, controllers renamed and
// added while it is open, Ctrl and a click on a controller count showing the connection page with
// exactly those controllers selected, the tree's buttons, delete questions that count what goes,
// copy and paste, the jump to a right, and a workbook that LibreOffice made dropped on the table.

#include "FacArTestUtil.h"
#include "FacTabTestUtil.h"
#include "FacTreePgTestUtil.h"

#include "facility_pages/uFacArDlg.h"
#include "facility_pages/uFacArsPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "support/OfficeTestUtil.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace {

using ArCol = TFacArColumnId;

// Exercises the access-rights page and its dialog, checking what mouse and keyboard do against the
// permission words stored in the document. StartOnRights comes first in a test: it fills the
// facility and controller members and returns the page. Rights are then made directly with
// NewRight or through the dialog, where an armed callback plays the user while DoAddItem waits. In
// the dialog, GridRow and ClickBox turn a controller and a time-zone index into a click on the
// right box. Checks on the connection page come last, as the jump leaves the rights page.
class FacArsPgTest : public FacTabFixture
{
protected:
    // Drops the message box handler first, then lets the base fixture finish, so the next test
    // starts without it.
    void TearDown() override
    {
        SetAppMsgBoxHandler({});
        FacTabFixture::TearDown();
    }
    TfmFacAccessRightsPg* StartOnRights()
    {
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        StartAndOpen();
        InstallFacilityPages();
        m_pForm->resize(1000, 600);
        // Fills the three members through its arguments. It has to run after the database is open
        // and before facility 0 is asked for.
        MakeFacArDoc(*g_pDbDoc, m_pSite, m_pBranch, m_aCtrs);
        m_pForm->OpenFacility(0);
        CurrentPage()->SelectPage(int(TFacPageN::fpAccessRights));
        return qobject_cast<TfmFacAccessRightsPg*>(
            CurrentPage()->Pages().Page(int(TFacPageN::fpAccessRights)).m_pPage);
    }
    // Adds the right to Site directly, after its siblings; with no AParent it goes to the top
    // level. The list catches up on idle, so callers wait for the row count before they use rows.
    TAccessRight* NewRight(const QString& AName, TAccessRight* AParent = nullptr)
    {
        return m_pSite->NewAccessRight(AName, QString(), false, AParent, -1);
    }
    // The grid row of controller ACtr and time-zone index ATz.
    static int GridRow(TfmFacAccessRightDlg& ADlg, const TCtrInfo* ACtr, int ATz)
    {
        // A controller's own row and the time-zone rows below it refer to the same controller, so
        // rows flagged m_fCtrType are passed over. The result is -1 when there is no match, which
        // includes rows hidden by a collapsed controller.
        TArCtrViewData& grid = ADlg.Data().Grid();
        for (int i = 0; i < grid.GetCount(); ++i)
            if (grid.GetRec(i).m_pData->m_pCtrI == ACtr && !grid.GetRec(i).m_fCtrType && grid.GetRec(i).m_nTzIdx == ATz)
                return i;
        return -1;
    }
    // Clicks the entry (or exit) box of a grid row with the mouse.
    static bool ClickBox(TfmFacAccessRightDlg& ADlg, const TCtrInfo* ACtr, int ATz, int AColId)
    {
        const int nRow = GridRow(ADlg, ACtr, ATz);
        // The grid can be longer than its view, so the row is scrolled in before its point is
        // worked out; the click needs a place on the viewport.
        ADlg.lvCtrs->MakeVisible(nRow);
        const std::optional<QPoint> pt = CellPoint(ADlg.lvCtrs, nRow, AColId, THitTest::htOnStateIcon);
        if (!pt)
            return false;
        QTest::mouseClick(ADlg.lvCtrs->viewport(), Qt::LeftButton, {}, *pt);
        return true;
    }
    // The leading :: is needed: inside the class the bare name finds this member, which takes no
    // argument, and not the helper function of the same name.
    QStringList SelectedInConnectionPage() const { return ::SelectedInConnectionPage(*m_pForm); }
    // Alpha and Beta read the list by position, so they may be called only after StartOnRights has
    // filled it.
    TCtrInfo* Alpha() const { return m_aCtrs[0]; }
    TCtrInfo* Beta() const { return m_aCtrs[1]; }

    TFacility* m_pSite = nullptr;
    TFacility* m_pBranch = nullptr;
    std::vector<TCtrInfo*> m_aCtrs;
};

TEST_F(FacArsPgTest, ANewRightGivenEverOnEntryThenItsCountShowsItsControllerOnTheConnectionPage)
{
    TfmFacAccessRightsPg* page = StartOnRights();
    ASSERT_NE(page, nullptr);
    QAbstractItemModelTester tester(page->List()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QString status;
    // The status text is copied out while the dialog is open and compared after DoAddItem returns,
    // when the dialog has been answered.
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacAccessRightDlg&>(AForm);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Access right properties"));
        QTest::keyClicks(dlg.edtName, QStringLiteral("Day staff"));
        EXPECT_TRUE(ClickBox(dlg, Alpha(), kArEverBit, TArCtrViewData::kColIn));
        status = dlg.labPermissionsStatus->text();
        EXPECT_TRUE(dlg.btnApply->isEnabled());
        KeepScreenshot(&dlg, QStringLiteral("facility_access_right_dialog"));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        return dlg.result();
    });
    ASSERT_TRUE(page->DoAddItem());
    // One of the two controllers has a permission, and it is of the "Ever" kind, hence 1/2 and
    // Ever: 1.
    EXPECT_EQ(status, QStringLiteral("Controllers: 1/2; Ever: 1; On schedule: 0; Never: 0"));
    ASSERT_EQ(m_pSite->m_oARs.Count(), 1);
    TAccessRight* right = m_pSite->m_oARs[0];
    EXPECT_EQ(right->m_sName, QStringLiteral("Day staff"));
    ASSERT_EQ(right->m_oCtrPerms.Count(), 1);
    EXPECT_EQ(right->m_oCtrPerms[0].m_pCtrInfo, Alpha());
    // Word 0 is for entry and word 1 for exit. A box sets the bit of its time-zone index: the
    // "Ever" box gives 0x100, which is bit 8, while index 0 would give 1. The exit word stays 0
    // because that box was not clicked.
    EXPECT_EQ(right->m_oCtrPerms[0].m_aTZs[0], 0x100);
    EXPECT_EQ(right->m_oCtrPerms[0].m_aTZs[1], 0);
    ASSERT_EQ(page->ArViewData().GetCount(), 1);
    EXPECT_EQ(page->List()->FetchRow(0).CellText(1), QStringLiteral("1")) << "the count column";
    KeepScreenshot(m_pForm.get(), QStringLiteral("facility_access_rights_page"));

    // Ctrl and a click on the count: the connection page with exactly that controller selected.
    Beta()->SetState(TCtrIStateFlag::ctrisCtrSelected, true);
    // Minimised on purpose: the jump has to bring the table back, or the selected controller would
    // not be seen.
    g_pAppSettings->m_nCtrTableState = TCtrTableState::ctsMinimized;
    const std::optional<QPoint> count = CellCentre(page->List(), 0, int(ArCol::farciNoC));
    ASSERT_TRUE(count.has_value());
    QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, Qt::ControlModifier, *count);
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ConnectPage() != nullptr && m_pForm->ConnectPage()->isVisible(); }));
    TfmConnectPg* conn = m_pForm->ConnectPage();
    EXPECT_EQ(g_pAppSettings->m_nCtrTableState, TCtrTableState::ctsNormal) << "the minimised table restored";
    EXPECT_EQ(conn->CurrTableId(), TfmConnectPg::TTableId::tiCtrs);
    EXPECT_TRUE(Alpha()->CtrSelected());
    EXPECT_FALSE(Beta()->CtrSelected());
    EXPECT_EQ(SelectedInConnectionPage(), QStringList{QStringLiteral("Alpha door")});
}

TEST_F(FacArsPgTest, CtrlClickOnACountOfTwoSelectsBothAndOnACountOfNoneDoesNothing)
{
    TfmFacAccessRightsPg* page = StartOnRights();
    ASSERT_NE(page, nullptr);
    TAccessRight* none = NewRight(QStringLiteral("None"));
    TAccessRight* both = NewRight(QStringLiteral("Both"));
    TArCtrPermsList list;
    for (TCtrInfo* p : {Alpha(), Beta()}) {
        TArCtrPerms rec;
        rec.m_pCtrInfo = p;
        // Sets bit 0 of the entry word, which is time-zone index 0. One such record for each
        // controller gives "Both" its count of two.
        rec.m_aTZs[0] = 1;
        list.Insert(rec);
    }
    both->SetCtrPerms(list);
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 2; }));
    // Remembered before the jump, to tell a switch to the existing connection tab from the opening
    // of another.
    const int nTabs = m_pForm->DocTabs()->TabCount();
    // Row 0 is "None" and row 1 is "Both", in the order they were made. The direct call shows by
    // its result whether the click was used.
    EXPECT_FALSE(page->CellClicked(*CellCentre(page->List(), 0, int(ArCol::farciNoC)), Qt::ControlModifier))
        << none->m_sName.toStdString();
    EXPECT_EQ(m_pForm->DocTabs()->CurrTabData()->GetView(), CurrentPage());
    EXPECT_FALSE(page->CellClicked(*CellCentre(page->List(), 1, int(ArCol::farciNoC)), {})) << "without Ctrl";
    EXPECT_TRUE(page->CellClicked(*CellCentre(page->List(), 1, int(ArCol::farciNoC)), Qt::ControlModifier));
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ConnectPage() != nullptr; }));
    EXPECT_EQ(m_pForm->DocTabs()->TabCount(), nTabs) << "the pinned connection tab is selected, not added";
    EXPECT_EQ(SelectedInConnectionPage(), (QStringList{QStringLiteral("Alpha door"), QStringLiteral("beta gate")}));
}

TEST_F(FacArsPgTest, ControllersRenamedAndAddedWhileTheDialogIsOpen)
{
    TfmFacAccessRightsPg* page = StartOnRights();
    ASSERT_NE(page, nullptr);
    QStringList before, after;
    int addedState = 0;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacAccessRightDlg&>(AForm);
        // Reads the grid afresh at each call, so the same lambda gives the order before and after
        // the changes.
        const auto names = [&] {
            QStringList s;
            for (const auto& p : dlg.Data().Grid().List())
                s << p->m_pCtrI->GetDisplayName();
            return s;
        };
        before = names();
        // The box is ticked before the renaming, so the test can show that an unsaved tick stays
        // with its controller when the rows are sorted again.
        EXPECT_TRUE(ClickBox(dlg, Alpha(), 0, TArCtrViewData::kColOut));
        Alpha()->SetCtrName(QStringLiteral("zeta door"));
        // Made in the area at once, as a device import does it.
        g_pDbDoc->BeginUpdate();
        TCtrInfo* added = NewFacArCtr(*g_pDbDoc, 104, QStringLiteral("Delta"), {});
        // The new controller gets Alpha's inner area, which makes it one of this facility's
        // controllers. This is done before EndUpdate, so the grid first hears of it with its area
        // already set.
        added->SetAreas(Alpha()->m_pInArea, nullptr, true);
        g_pDbDoc->EndUpdate();
        after = names();
        if (const TArCtrData* p = dlg.Data().Grid().Find(added->m_nId))
            addedState = p->BoxState(0, 0);
        // The added controller raises the total to 3 but has no permission yet, so the first
        // number stays 1.
        EXPECT_EQ(dlg.labPermissionsStatus->text(),
                  QStringLiteral("Controllers: 1/3; Ever: 0; On schedule: 1; Never: 0"));
        // The name is needed before OK, as the dialog refuses an empty one.
        QTest::keyClicks(dlg.edtName, QStringLiteral("R"));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        return dlg.result();
    });
    ASSERT_TRUE(page->DoAddItem());
    EXPECT_EQ(before, (QStringList{QStringLiteral("Alpha door"), QStringLiteral("beta gate")}));
    // The order ignores case: by character code "Delta" would come before "beta gate". The renamed
    // Alpha moves from first to last.
    EXPECT_EQ(after, (QStringList{QStringLiteral("beta gate"), QStringLiteral("Delta"), QStringLiteral("zeta door")}));
    EXPECT_EQ(addedState, c_nCheckMixed);
    ASSERT_EQ(m_pSite->m_oARs.Count(), 1);
    // One record is stored although the grid had three controllers: those without a tick leave
    // nothing in the right, not even the added one with its mixed box.
    ASSERT_EQ(m_pSite->m_oARs[0]->m_oCtrPerms.Count(), 1);
    // Bit 0 in word 1 is the tick made before the renaming.
    EXPECT_EQ(m_pSite->m_oARs[0]->m_oCtrPerms[0].m_aTZs[1], 1) << "the exit word of the renamed controller";
}

TEST_F(FacArsPgTest, TheDialogRefusesAnEmptyNameAndKeepsItsGridTreeClickable)
{
    TfmFacAccessRightsPg* page = StartOnRights();
    ASSERT_NE(page, nullptr);
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmFacAccessRightDlg&>(AForm);
        // Taken before the click, so the check below does not depend on how many controllers the
        // grid has. Collapsing the first one hides the nine rows under it.
        const int nRows = dlg.lvCtrs->GetItemCount();
        const std::optional<QPoint> button = CellPoint(dlg.lvCtrs, 0, TArCtrViewData::kColTitle, THitTest::htOnButton);
        EXPECT_TRUE(button.has_value());
        if (button)
            QTest::mouseClick(dlg.lvCtrs->viewport(), Qt::LeftButton, {}, *button);
        EXPECT_EQ(dlg.lvCtrs->GetItemCount(), nRows - 9) << "the first controller collapsed";
        // Armed before the click on OK, because the message about the empty name comes up inside
        // that click and would find no answer otherwise.
        SetNextAnswer(TMsgBoxResult::Ok);
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible()) << "an empty name keeps the dialog open";
        EXPECT_EQ(AskedTexts().last(), QStringLiteral("The field must be filled in."));
        // The dialog is still open after the refusal, so the callback ends it as cancelled, and no
        // right may have been made.
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(page->DoAddItem());
    EXPECT_EQ(m_pSite->m_oARs.Count(), 0);
}

TEST_F(FacArsPgTest, TreeButtonsDeleteQuestionsCopyPasteAndTheJump)
{
    TfmFacAccessRightsPg* page = StartOnRights();
    ASSERT_NE(page, nullptr);
    TAccessRight* a = NewRight(QStringLiteral("A"));
    TAccessRight* a1 = NewRight(QStringLiteral("A1"), a);
    NewRight(QStringLiteral("A1x"), a1);
    TAccessRight* b = NewRight(QStringLiteral("B"));
    TListView* list = page->List();
    // The tree is A with A1 and A1x below it, then B: four rows while everything is expanded, two
    // once A is collapsed.
    ASSERT_TRUE(WaitIdle([&] { return list->isVisible() && list->GetItemCount() == 4; }));
    // The button of "A" collapses its branch.
    const std::optional<QPoint> button = CellPoint(list, 0, int(ArCol::farciAccessRight), THitTest::htOnButton);
    ASSERT_TRUE(button.has_value());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *button);
    EXPECT_TRUE(a->Collapsed());
    EXPECT_EQ(list->GetItemCount(), 2);
    // The jump expands the parents and selects the row alone.
    EXPECT_TRUE(CurrentPage()->GotoAccessRight(a1));
    EXPECT_FALSE(a->Collapsed());
    // Row 1 is A1, directly under A; it had no row until the jump expanded its parent.
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_TRUE(a1->Selected());

    // Delete asks with what goes, the hidden child too.
    a1->SetCollapseFlag(true);
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete selected items (2 pcs.)?"));
    a1->SetSelected(false);
    b->SetSelected(true);
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete \"B\"?"));

    // Cut, and paste with no focused row: appended at the top level and selected.
    page->EditCut();
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtFacAccessRights; }));
    // B was the selected right, so the cut leaves A alone at the top level. The clipboard type is
    // awaited first because the paste below depends on it.
    ASSERT_EQ(m_pSite->m_oARs.Count(), 1);
    QAction paste;
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maEditPaste, &paste));
    EXPECT_TRUE(paste.isEnabled());
    // A is selected so that the paste can be seen to move the selection to the pasted right.
    a->SetSelected(true);
    // Without a focused row there is no place to paste beside, so the right goes to the end of the
    // top level, at index 1.
    list->SetItemIndex(-1);
    page->EditPaste();
    ASSERT_EQ(m_pSite->m_oARs.Count(), 2);
    TAccessRight* pasted = m_pSite->m_oARs[1];
    EXPECT_EQ(pasted->m_sName, QStringLiteral("B"));
    EXPECT_TRUE(pasted->Selected());
    EXPECT_FALSE(a->Selected());

    // Shift deletes without a question; so does a switched-off confirmation.
    const int asked = int(AskedTexts().size());
    // The pasted B is the selected right, so it is the one that goes and A remains.
    EXPECT_TRUE(page->DoDeleteItem(true));
    EXPECT_EQ(m_pSite->m_oARs.Count(), 1);
    // Switches the confirmation off in the shared settings, after which even a delete without
    // Shift must not ask.
    g_pAppSettings->m_nConfirms.Exclude(TConfirmFlag::cfDeleteItem);
    a1->SetSelected(true);
    EXPECT_TRUE(page->DoDeleteItem(false));
    EXPECT_EQ(int(AskedTexts().size()), asked);
    // A1 was still collapsed, so its hidden child A1x has gone with it.
    EXPECT_TRUE(a->m_oARs.IsEmpty());

    QAction expandAll;
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maExpandAll, &expandAll));
    // Expanding stays available although A, the last right, has nothing below it any more.
    EXPECT_TRUE(expandAll.isEnabled());
    EXPECT_TRUE(page->MyActionExecute(TMyActionKind::maCollapseAll));
    // The flag is set on A even though it has no children left to hide.
    EXPECT_TRUE(a->Collapsed());
}

// Copying or cutting a selection that holds only a right below an unselected one puts an empty list on
// the clipboard; the cut then keeps the right rather than deleting what it did not copy.
TEST_F(FacArsPgTest, ACutOfOnlyANestedRightKeepsItAndCopiesNothing)
{
    TfmFacAccessRightsPg* page = StartOnRights();
    ASSERT_NE(page, nullptr);
    TAccessRight* a = NewRight(QStringLiteral("A"));
    TAccessRight* a1 = NewRight(QStringLiteral("A1"), a);
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 2; }));
    // Clears the selection first, so that A1 is selected while its parent A is not, which is the
    // case under test.
    m_pSite->SetAllArSelectFlag(false);
    a1->SetSelected(true);
    page->EditCut();
    // The type is set even when nothing was copied, so waiting for it works here as it does for a
    // full clipboard.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtFacAccessRights; }));
    const std::optional<TJSONValue> clip = m_pForm->LoadClpbrdData(TClpbrdDataType::cdtFacAccessRights);
    ASSERT_TRUE(clip.has_value());
    // The list is there but empty, so a paste would find the right type of data and no rights in
    // it.
    EXPECT_EQ((*clip)["accessRights"].size(), 0u);
    ASSERT_EQ(a->m_oARs.Count(), 1);
    EXPECT_EQ(a->m_oARs[0], a1);
    // The right must be found by its record id as well as under its parent; the cut may not remove
    // it from one and leave it in the other.
    EXPECT_EQ(m_pSite->m_oARMap.value(a1->m_nDbRecId), a1);
}

TEST_F(FacArsPgTest, AWorkbookMadeByLibreOfficeDroppedOnTheTableImports)
{
    if (OfficeTest::SofficePath().isEmpty())
        GTEST_SKIP() << "soffice is not installed (package libreoffice-calc-nogui)";
    TfmFacAccessRightsPg* page = StartOnRights();
    ASSERT_NE(page, nullptr);
    // A right that is not in the workbook; its absence from the paths below proves that the import
    // replaces the list and does not add to it.
    NewRight(QStringLiteral("Old"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // Uses the ods format, with the levels again given by a backslash: "Staff\Night" is Night
    // below Staff. Visitors has an empty description, which must arrive as an empty text.
    const QString ods = OfficeWorkbookOf(
        dir.path(), QStringLiteral("rights"),
        "Access right,Description\nStaff,All staff\nStaff\\Night,Night shift\nVisitors,\n", QStringLiteral("ods"), error);
    ASSERT_FALSE(ods.isEmpty()) << error.toStdString();
    TListView* list = page->List();
    // The second path has no file behind it; the drop must be taken all the same because of the
    // workbook.
    EXPECT_TRUE(DropFilesOnList(list, {ods, dir.filePath(QStringLiteral("notes.txt"))}));

    QStringList paths;
    // Walks the rights at every depth, parents before children, and joins path and description, so
    // one comparison covers order, nesting and text.
    m_pSite->_EnumAllARs(m_pSite->m_oARs, [&](TAccessRight* p) {
        paths << p->GetPath() + QLatin1Char('=') + p->m_sDescription;
        return true;
    });
    EXPECT_EQ(paths, (QStringList{QStringLiteral("Staff=All staff"), QStringLiteral("Staff\\Night=Night shift"),
                                  QStringLiteral("Visitors=")}))
        << "the list replaced without Shift";
    // The list is expected to match at once, without waiting for idle, and to show the nested
    // right too.
    EXPECT_EQ(list->GetItemCount(), 3);
}

} // namespace
