// The keys page in the running main window over a real database, offscreen: the table and its model,
// the "S" and "D" check boxes clicked with the mouse, delete with its question and with Shift, copy and
// paste of facility keys and of controller keys, the sort by header clicks, the jump to a key, and
// reader mode "add" with the device emulator playing a desk reader on a pseudo-terminal: the card
// goes reader thread -> main window -> facility tab -> keys page and becomes a key.

#include "FacTabTestUtil.h"

#include "support/EmuProcess.h"
#include "facility_pages/uFacKeyDlg.h"
#include "facility_pages/uFacKeysPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "main_window/uReaderModeLogic.h"
#include "model/uDbTypesFacPeople.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QTest>

namespace {

using KeyCol = TFacKeyColumnId;

// Works the keys page through the running main window, as a user would. Every test calls
// StartOnKeys before it touches the page, puts keys into facility 0, acts through the list, the
// page or the window, and then checks the facility's keys and the rows shown. Answers to questions
// and dialogs are prepared before the action that asks. What arrives through the event loop, such
// as clipboard data or a reader's card, is awaited with WaitIdle before it is checked.
class FacKeysPgTest : public FacTabFixture
{
protected:
    void TearDown() override
    {
        // The message box handler is taken out before the base fixture's own teardown, so it is
        // not called from there or by a later test.
        SetAppMsgBoxHandler({});
        FacTabFixture::TearDown();
    }
    TfmFacKeysPg* StartOnKeys()
    {
        // The order counts: the message boxes are taken over before the window starts, and the
        // facility pages are installed before the facility's tab is opened.
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        StartAndOpen();
        InstallFacilityPages();
        // A fixed size keeps the layout the same for the tests that click at points inside cells.
        m_pForm->resize(1000, 600);
        MakeFacilities({QStringLiteral("Site")});
        m_pForm->OpenFacility(0);
        CurrentPage()->SelectPage(int(TFacPageN::fpKeys));
        // Null if the page at that index is of another class, which is why the tests assert the
        // result before using it.
        return qobject_cast<TfmFacKeysPg*>(CurrentPage()->Pages().Page(int(TFacPageN::fpKeys)).m_pPage);
    }
    TFacKey* AddKey(const char* AHex, const QString& ADescription = QString())
    {
        TKeyNum num;
        num.TryParseHexHL(QString::fromLatin1(AHex));
        return Fac(0)->NewKey(num, false, TKeyType::ktSimple, nullptr, nullptr, false, ADescription, 0, -1);
    }
    static QString Hex(const TFacKey* AKey) { return AKey->m_rKeyNum.ToHexHL(); }
    // A point of the row's cell in the column of tag ATag where the list reports its check box.
    static std::optional<QPoint> CheckBoxPoint(TListView* AList, int ARow, KeyCol ATag)
    {
        // The column is found by its tag, not by a fixed position, so reordering columns does not
        // break the tests.
        for (int n = 0; n < AList->ColumnCount(); ++n) {
            if (AList->Column(n).m_nTag != int(ATag))
                continue;
            QRect cell;
            // Without a rectangle for the cell, for example when the row does not exist, there is
            // no point to click.
            if (!AList->GetSubItemRect(ARow, n, TDisplayCode::drBounds, cell))
                return std::nullopt;
            // Walks along the cell's middle line pixel by pixel and asks the list itself what is
            // there. The first point reported as the state icon is used, so the box's size and
            // offset need not be known here.
            for (int x = cell.left(); x <= cell.right(); ++x) {
                int nRow = -1, nCol = -1;
                const QPoint pt(x, cell.center().y());
                if (AList->HitTest(pt.x(), pt.y(), nRow, nCol, false).Contains(THitTest::htOnStateIcon))
                    return pt;
            }
        }
        return std::nullopt;
    }
    int MessagesWith(const QString& AText) const
    {
        // Counts exact matches instead of stopping at the first, so a message given twice is
        // noticed.
        int n = 0;
        for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
            n += m.m_sText == AText ? 1 : 0;
        return n;
    }
};

TEST_F(FacKeysPgTest, TheTableShowsTheKeysAndItsModelHoldsTogether)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TListView* list = page->List();
    // Attached before the keys are added, so it also watches the rows being inserted. In Warning
    // mode a broken model rule is printed as a warning and does not fail the test by itself.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // Added out of order, so that sorting has something to change.
    for (const char* hex : {"000000000003", "000000000001", "000000000002"})
        AddKey(hex);
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->GetItemCount(), 3);
    // Header clicks: "Key" ascending, then descending.
    const auto clickHeader = [&](KeyCol ATag) {
        // Finds the column by tag and calls the click handler directly. The handler is given the
        // visual position, so n, the logical index, is converted first.
        for (int n = 0; n < list->ColumnCount(); ++n)
            if (list->Column(n).m_nTag == int(ATag))
                list->OnColumnClick(list, list->header()->visualIndex(n));
    };
    clickHeader(KeyCol::fkciNumber);
    EXPECT_EQ(Fac(0)->m_nKeySort, int(KeyCol::fkciNumber));
    clickHeader(KeyCol::fkciNumber);
    // The sort is kept as one number: the column's id for ascending, the same id negated for
    // descending.
    EXPECT_EQ(Fac(0)->m_nKeySort, -int(KeyCol::fkciNumber));
    // Descending order puts the highest number first, although it was also added first; the
    // ascending click in between had moved it.
    EXPECT_EQ(Hex(page->KeyViewData().GetKey(0)), QStringLiteral("000000000003"));
    clickHeader(KeyCol::fkciIdx);
    EXPECT_EQ(Fac(0)->m_nKeySort, int(KeyCol::fkciIdx)) << "stored, though the list order stays";
    KeepScreenshot(m_pForm.get(), QStringLiteral("facility_keys_page"));
}

TEST_F(FacKeysPgTest, ShortAndDualBoxesClickedWithTheMouse)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacKey* key = AddKey("000000332211");
    TListView* list = page->List();
    // Cell rectangles and hit tests mean something only once the list is visible and has its row.
    ASSERT_TRUE(WaitIdle([&] { return list->isVisible() && list->GetItemCount() == 1; }));
    const std::optional<QPoint> shortBox = CheckBoxPoint(list, 0, KeyCol::fkciShort);
    ASSERT_TRUE(shortBox.has_value());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *shortBox);
    // The text shows the last byte first, so the three zero bytes in front are the high part.
    // Cutting them off leaves 332211.
    EXPECT_EQ(Hex(key), QStringLiteral("332211")) << "high part zero: shortened without asking";
    // The same point is clicked again, so the way back is tested as well: the short number gets
    // its three zero bytes again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *shortBox);
    EXPECT_EQ(Hex(key), QStringLiteral("000000332211"));
    const std::optional<QPoint> dualBox = CheckBoxPoint(list, 0, KeyCol::fkciDual);
    ASSERT_TRUE(dualBox.has_value());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *dualBox);
    EXPECT_TRUE(key->m_rKeyNum.IsDual());
    // Making a plain number dual also marks its first part as a keypad code.
    EXPECT_TRUE(key->m_rKeyNum.IsFirstKeybCode());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, *dualBox);
    EXPECT_FALSE(key->m_rKeyNum.IsDual());
    EXPECT_TRUE(key->m_rKeyNum.IsFirstKeybCode()) << "only the dual flag goes";
    // Beside the box (the cell's right edge) nothing happens.
    QRect cell;
    for (int n = 0; n < list->ColumnCount(); ++n)
        if (list->Column(n).m_nTag == int(KeyCol::fkciDual))
            list->GetSubItemRect(0, n, TDisplayCode::drBounds, cell);
    int row = -1, col = -1;
    const QPoint beside(cell.right(), cell.center().y());
    // The point is tried only if the list reports no box there; otherwise a click would rightly
    // change the key.
    if (!list->HitTest(beside.x(), beside.y(), row, col, false).Contains(THitTest::htOnStateIcon)) {
        // False tells that the page did nothing with the click.
        EXPECT_FALSE(page->CellClicked(beside, {}));
        EXPECT_FALSE(key->m_rKeyNum.IsDual());
    }
}

TEST_F(FacKeysPgTest, DeleteAsksWithTheKeysThatGoAndShiftOrTheDialogsAnswerDecides)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacKey* a = AddKey("000000000001");
    TFacKey* b = AddKey("000000000002", QStringLiteral("b"));
    // Both keys are selected before the search hides one, so the selection includes a key that has
    // no row.
    a->SetSelected(true);
    b->SetSelected(true);
    page->KeyViewData().SetSearchText(QStringLiteral("b")); // the first key's row is hidden
    ASSERT_EQ(page->KeyViewData().GetCount(), 1);
    // Prepared first, because DoDeleteItem asks while it runs.
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_FALSE(page->DoDeleteItem(false));
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete selected items (2 pcs.)?"));
    EXPECT_EQ(Fac(0)->m_oKeys.Count(), 2);
    // Remembered so that the next delete can be shown to add no question. No answer is prepared
    // for it either.
    const int asked = int(AskedTexts().size());
    EXPECT_TRUE(page->DoDeleteItem(true)) << "Shift held";
    EXPECT_EQ(int(AskedTexts().size()), asked);
    // The hidden key goes too: deletion follows the selection, as the question's count of two
    // said.
    EXPECT_EQ(Fac(0)->m_oKeys.Count(), 0);
}

TEST_F(FacKeysPgTest, CopiedKeysAndControllerKeysPasteAsFacilityKeys)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    AddKey("000000000001")->SetSelected(true);
    page->EditCopy();
    // The clipboard must hold the keys before the facility is cleared, or nothing would be left to
    // paste.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtFacKeys; }));
    // With the facility empty, the key found after the paste can only have come from the
    // clipboard.
    Fac(0)->ClearKeys();
    page->EditPaste();
    ASSERT_EQ(Fac(0)->m_oKeys.Count(), 1);
    EXPECT_TRUE(Fac(0)->m_oKeys[0]->Selected());

    // The first key is new to the facility and its keyFlags of 2 must come out as m_fFunctional.
    // The second has no flags and the number pasted above, so one key plus two pasted ones makes
    // two, not three.
    const TJSONValue ctrKeys = TJSONValue::parse(R"({"keys": {"keys": [{"key": "0000A1B2C3D4", "keyFlags": 2},
                                                                           {"key": "000000000001"}]}})");
    m_pForm->PageHost().SaveClpbrdData(TClpbrdDataType::cdtCtrKeys, ctrKeys);
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtCtrKeys; }));
    // A bare action takes the place of the window's own, to see how the page sets it for this
    // clipboard content.
    QAction paste;
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maEditPaste, &paste));
    EXPECT_TRUE(paste.isEnabled());
    page->EditPaste();
    ASSERT_EQ(Fac(0)->m_oKeys.Count(), 2) << "the number the facility has updates its key";
    TKeyNum num;
    num.TryParseHexHL(QStringLiteral("0000A1B2C3D4"));
    // Looked up by number, so the test does not depend on where the paste puts the key.
    TFacKey* pasted = Fac(0)->GetKeyByNum(num, true);
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->m_fFunctional);
    EXPECT_TRUE(pasted->Selected());
}

TEST_F(FacKeysPgTest, TheCellEditorTakesTheWholeDescriptionAndStoresAtMost16384Characters)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TFacKey* key = AddKey("000000000001", QStringLiteral("first line, and more"));
    ASSERT_TRUE(WaitIdle([&] { return page->List()->GetItemCount() == 1; }));
    // EditTableMode works on the focused row, so one has to be chosen first.
    page->List()->SetItemIndex(0);
    ASSERT_TRUE(page->EditTableMode()) << "an edit starts on the focused row's description";
    TMyListViewEditor& editor = page->Editor();
    ASSERT_TRUE(editor.Editing());
    EXPECT_EQ(editor.EditType(), TMLVEditType::MLVE_MEMO);
    // The editor starts with the full text, including what follows the comma.
    EXPECT_EQ(editor.GetCellEditValue(), key->Description());
    // 20000 characters are more than a description may hold, so the limit must cut off 3616.
    editor.SetCellEditValue(QString(20000, QLatin1Char('x')));
    EXPECT_EQ(editor.GetCellEditValue().size(), 16384) << "cut in the editor";
    // The text was set by code and not typed, so the edit is marked as modified by hand before it
    // is ended.
    editor.SetEditModified(true);
    ASSERT_TRUE(page->EditTableMode()) << "a second time ends the edit, storing it";
    EXPECT_FALSE(editor.Editing());
    // Checks the key itself: the cut text was stored, not just shown in the editor.
    EXPECT_EQ(key->Description().size(), 16384);
}

TEST_F(FacKeysPgTest, TheWindowsQuickSearchFiltersTheKeysAndOutlivesTheClosedTab)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    AddKey("000000000001", QStringLiteral("front door"));
    AddKey("000000000002", QStringLiteral("garage"));
    // The panel belongs to the main window and not to the page, so it is still there when the
    // facility's tab has closed.
    TQuickSearchPanel* panel = m_pForm->PageHost().MainSearchPanel();
    if (panel == nullptr)
        GTEST_SKIP() << "the main tool bar has no quick-search panel";
    // Called before the search, so that the shared panel works for this page when its change
    // handler runs.
    page->UpdateMainToolBar();
    panel->SetSearchText(QStringLiteral("garage"));
    // Setting the text from code is followed by calling the handler directly, as a user's typing
    // would.
    panel->OnEditChange(panel);
    EXPECT_EQ(page->KeyViewData().SearchText(), QStringLiteral("garage"));
    EXPECT_EQ(page->KeyViewData().GetCount(), 1);
    // The tab closes; the panel's handlers do nothing any more.
    ASSERT_TRUE(m_pForm->CloseTab(m_pForm->DocTabs()->FindTabByType(TDocTabType::DocTabFacility), false, true, false));
    // From here on page must not be used, since its tab is closed. The handler may be empty or
    // still set; calling it must not reach the closed page.
    panel->SetSearchText(QStringLiteral("door"));
    if (panel->OnEditChange)
        panel->OnEditChange(panel);
}

TEST_F(FacKeysPgTest, AJumpSelectsTheKeysRowAlone)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    AddKey("000000000001")->SetSelected(true);
    TFacKey* b = AddKey("000000000002");
    // Another page is made current and the other key is selected, so the jump has to change both
    // the page and the selection.
    CurrentPage()->SelectPage(0);
    EXPECT_TRUE(CurrentPage()->GotoKey(b));
    EXPECT_EQ(CurrentPage()->CurrPageN(), int(TFacPageN::fpKeys));
    // b was added second, so its row is 1.
    EXPECT_EQ(page->List()->ItemIndex(), 1);
    EXPECT_FALSE(Fac(0)->m_oKeys[0]->Selected());
    EXPECT_TRUE(b->Selected());
}

TEST_F(FacKeysPgTest, TheAddDialogMakesAKeyShownInTheTable)
{
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    // Runs while DoAddItem has the dialog open, so it must be in place before that call.
    SetNextFormAnswer([](QDialog& AForm) {
        // The cast is unchecked and relies on the key dialog being the form that DoAddItem opens.
        auto& dlg = static_cast<TfmFacKeyDlg&>(AForm);
        TKeyNum num;
        num.TryParseHexHL(QStringLiteral("665544332211"));
        dlg.NumEntry().Hlpr().SetNum(num);
        KeepScreenshot(&dlg, QStringLiteral("facility_key_dialog"));
        // Accepts only if Apply took the values, as the dialog's own button would have to.
        return dlg.Apply() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    // The window's "Add" action, left disabled by the page shown before, is enabled on this page.
    QAction add;
    // Starting from a disabled action shows that the page enables it and does not merely leave it
    // alone.
    add.setEnabled(false);
    ASSERT_TRUE(page->MyActionUpdate(TMyActionKind::maEditAdd, &add));
    EXPECT_TRUE(add.isEnabled());
    EXPECT_TRUE(page->DoAddItem());
    ASSERT_EQ(Fac(0)->m_oKeys.Count(), 1);
    EXPECT_EQ(page->KeyViewData().GetCount(), 1);
    EXPECT_EQ(page->FocusKey(), Fac(0)->m_oKeys[0]);
    // The caption is the row number counted from one; the first sub-item is the key's number.
    const TListItem& row = page->List()->FetchRow(0);
    EXPECT_EQ(row.Caption, QStringLiteral("1"));
    EXPECT_FALSE(row.SubItems.isEmpty());
    EXPECT_EQ(row.SubItems.value(0), Fac(0)->m_oKeys[0]->m_rKeyNum.FormatNumDef(g_pDbDoc->m_pKeyViewFmt, QString()))
        << "the number in the view key format";
}

TEST_F(FacKeysPgTest, ReaderModeAddTurnsTheDeskReadersCardsIntoKeysOnce)
{
    // Three readers, each with its own card; the page's facility tab is current.
    const char* uids[] = {"04A1B2C3", "04A1B2C4", "04A1B2C5"};
    // The emulators live until the end of the test, because the first reader is chosen again after
    // the last.
    TEmuProcess readers[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(readers[i].Start(QStringLiteral("deskreader"),
                                     {QStringLiteral("--rd-code"), QStringLiteral("0x811"), QStringLiteral("--rd-proto"),
                                      QStringLiteral("mif"), QStringLiteral("--rd-uid"), QString::fromLatin1(uids[i])}))
            << readers[i].Error().toStdString();
    TfmFacKeysPg* page = StartOnKeys();
    ASSERT_NE(page, nullptr);
    TAppSettings& s = *g_pAppSettings;
    // Chosen before the mode is switched on, so the loop below changes the reader only from the
    // second pass on.
    ChooseDeskReader(s, TPortType::ptComPort, readers[0].Endpoint());
    m_pForm->Actions()->Action(TMyActionKind::maRdModeAdd)->trigger();
    ASSERT_TRUE(s.m_fReaderModeOn);
    const QString added = QStringLiteral("The key \"%1\" has been added.");
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            ChooseDeskReader(s, TPortType::ptComPort, readers[i].Endpoint());
        // The card arrives from the reader's thread, so the test waits for the key. Changing
        // readers only after that keeps the keys in the order of uids.
        ASSERT_TRUE(WaitIdle([&] { return Fac(0)->m_oKeys.Count() == i + 1; })) << readers[i].Log().toStdString();
        TFacKey* key = Fac(0)->m_oKeys[i];
        const QString sNum = key->m_rKeyNum.FormatNumDef(g_pDbDoc->m_pKeyViewFmt, QString());
        // Exactly one: a card that is read more than once must not be reported as added again.
        EXPECT_EQ(MessagesWith(added.arg(sNum)), 1);
        for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
            if (m.m_sText == added.arg(sNum)) {
                EXPECT_EQ(m.m_sSource, QStringLiteral("Site")) << "the tab's name";
                EXPECT_EQ(m.m_nType, TLogMsgType::lmInfo);
            }
    }
    // The card's bytes 04 A1 B2 C3 get two zero bytes at the end; written last byte first this
    // gives 00 00 C3 B2 A1 04.
    EXPECT_EQ(Hex(Fac(0)->m_oKeys[0]), QStringLiteral("0000C3B2A104")) << "4 bytes lengthened to 6";
    EXPECT_EQ(page->KeyViewData().GetCount(), 3);
    // The newest key has the focus, so the focus moved with each card.
    EXPECT_EQ(page->FocusKey(), Fac(0)->m_oKeys[2]);

    // The first card again (its reader chosen anew) adds nothing and says so.
    const QString sFirst = Fac(0)->m_oKeys[0]->m_rKeyNum.FormatNumDef(g_pDbDoc->m_pKeyViewFmt, QString());
    ChooseDeskReader(s, TPortType::ptComPort, readers[0].Endpoint());
    const QString exists = QStringLiteral("Key \"%1\" already exists in the database.").arg(sFirst);
    // At least one message is enough here, unlike for the added keys, where the count is exact.
    ASSERT_TRUE(WaitIdle([&] { return MessagesWith(exists) >= 1; })) << readers[0].Log().toStdString();
    EXPECT_EQ(Fac(0)->m_oKeys.Count(), 3);
    EXPECT_EQ(page->List()->ItemIndex(), 0) << "its row selected";

    // With the controller's reader as key source the page takes no desk-reader card.
    s.SetKeySource(TKeySourceType::ksCtrReader);
    // Reader mode is still on and the card is the one the window holds, so the key source alone
    // makes the page refuse it.
    EXPECT_FALSE(page->PmInsertCard(m_pForm->CardNum()));
}

} // namespace
