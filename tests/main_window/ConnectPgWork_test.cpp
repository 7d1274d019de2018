// Working in the connection page, offscreen on a document file: the caption strip's layout buttons
// and splitter, the split menu, the sort items of both context menus, clicks on check-box cells and
// Ctrl+clicks that go to the device tree, keys that fold groups, in-cell editing of a group's name,
// drops through the page's drop handlers, comment hints over the description cells, "Change..." by
// row kind, the group dialog, and the JSON and CSV exports.

#include "main_window/connection_page/ConnectPg.h"

#include "ConnDocTestUtil.h"
#include "MainWndTestUtil.h"
#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uControllerDlg.h"
#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/CtrGroupDlg.h"
#include "main_window/connection_page/uConnectPgActions.h"
#include "main_window/connection_page/uConnectPgFiles.h"
#include "main_window/converter_page/uConverterDlg.h"
#include "main_window/uDocPage.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uFacPageLink.h"
#include "main_window/uPageMakers.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "support/EmuProcess.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uHintWindows.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using S = TCtrIStateFlag;

// A connection page over a small document: converter Net with two ports, controller Gate on the
// first and Annex on the second, and a group Doors that holds Gate. Gate therefore has two rows in
// the controller table, one as a member of Doors and one in the flat list.
class ConnectPgWork : public ConnDocTest
{
protected:
    // The settings and the document's objects come first, then the page, which finds them in place
    // when it is initialized and opened.
    void SetUp() override
    {
        ConnDocTest::SetUp();
        // Filters, layout and ratio are set to known values, as the tests look up rows and measure
        // panels.
        m_oSettings.m_nDevFilterFlags = {};
        m_oSettings.m_nCtrFilterFlags = {};
        m_oSettings.m_nCtrTableState = TCtrTableState::ctsNormal;
        m_oSettings.m_dConnPanRatio = 50;
        // These two columns must be shown, as tests click their cells and CellPoint fails on a
        // column that is not there.
        ShowColumn(TMyTableId::mtiDevices, int(TDevColumnId::dciAutoConnect), true);
        ShowColumn(TMyTableId::mtiCtrs, int(TCtrColumnId::cciPort), true);
        m_pNet = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                        {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
        // In this mode a drop of the converter brings just the controllers of its current port,
        // which the drop test relies on.
        m_pNet->m_nCvtMode = TCvtMode::CvtModeNormal;
        m_pGate = NewCtr(Port(m_pNet, 0), 1, QStringLiteral("Gate"));
        m_pAnnex = NewCtr(Port(m_pNet, 1), 2, QStringLiteral("Annex"));
        m_pDoors = m_pDevs->NewCtrGroup(QStringLiteral("Doors"), QString(), false, nullptr, -1);
        m_pDoors->AddCtr(m_pGate);
        m_pPage = std::make_unique<TfmConnectPg>();
        m_pPage->resize(700, 500);
        m_pPage->Init({});
        m_pPage->OnTabOpen(false);
        // Set before the handler is registered, since a notification calls straight through this
        // pointer.
        m_oForward.pPage = m_pPage.get();
        m_pDoc->AddNotifyHandler<&TDocToPage<TfmConnectPg>::OnDoc>(&m_oForward);
        m_pPage->show();
        // If this fails, GoogleTest skips the test's body but still runs TearDown.
        ASSERT_TRUE(WaitFor([&] { return m_pPage->isVisible(); }));
        // Lets the updates queued by the changes above finish, so that the tests start from
        // settled tables.
        ProcessQueued();
    }
    void TearDown() override
    {
        // The handler goes before the page: a notification sent in between would call into a
        // destroyed page.
        m_pDoc->RemoveNotifyHandler(&m_oForward);
        m_pPage.reset();
        ConnDocTest::TearDown();
    }
    // The middle of a cell of a row, in the list's viewport.
    static QPoint CellPoint(TListView* AList, int ARow, int ATag)
    {
        // Looked up by tag because the column's position depends on which columns are shown and
        // how they are ordered.
        const int nCol = FindColumnByTag(AList, ATag);
        QRect rc;
        // A missing column or cell is recorded as a failure, and the point returned is then of no
        // use to the caller.
        EXPECT_TRUE(nCol >= 0 && AList->GetSubItemRect(ARow, nCol, TDisplayCode::drBounds, rc)) << ATag;
        return rc.center();
    }
    // The row of the device tree that shows AObj, or -1 if none does, as for a port under a
    // collapsed converter. Rows shift when the table is rebuilt, so look them up again after each
    // change.
    int DevRow(const void* AObj)
    {
        for (int i = 0; i < m_pPage->DevViewData().GetCount(); ++i)
            if (m_pPage->DevViewData().GetRec(i).m_pInfo == AObj)
                return i;
        return -1;
    }
    // The controller table's row for a controller or group, or -1. AMember chooses between a
    // controller's row inside a group and its row in the flat list; for a group's own row pass
    // false.
    int CtrRow(const void* AObj, bool AMember)
    {
        for (int i = 0; i < m_pPage->CtrViewData().GetCount(); ++i) {
            const TCtrViewData::TVdRec& r = m_pPage->CtrViewData().GetRec(i);
            // m_pCGCtr is set just for rows inside a group, and that tells a controller's two rows
            // apart.
            if (r.m_pObj == AObj && (r.m_pCGCtr != nullptr) == AMember)
                return i;
        }
        return -1;
    }
    static QAction* FindItem(QMenu* AMenu, const QString& AText)
    {
        // Searches submenus too, as findChildren descends through the whole object tree; the first
        // action with exactly this text is taken.
        for (QAction* a : AMenu->findChildren<QAction*>())
            if (a->text() == AText)
                return a;
        return nullptr;
    }

    // The converter, controllers and group belong to the document; the fixture does not delete
    // them.
    TCvtInfo* m_pNet = nullptr;
    TCtrInfo *m_pGate = nullptr, *m_pAnnex = nullptr;
    TCtrGroup* m_pDoors = nullptr;
    std::unique_ptr<TfmConnectPg> m_pPage;
    // The document holds this object's address from SetUp to TearDown, so it is a member and not a
    // local of SetUp.
    TDocToPage<TfmConnectPg> m_oForward;
};

// The clicks go through real mouse events; the drag calls the page's handlers directly, which
// allows positions far outside the window.
TEST_F(ConnectPgWork, CaptionButtonsAndSplitter)
{
    QWidget* pStrip = m_pPage->CtrsCaption();
    // The buttons are placed from the strip's right edge, so the click positions are too.
    const int w = pStrip->width();
    const int yMid = pStrip->height() / 2;
    struct Case
    {
        int x;
        TCtrTableState nState;
        bool fDevices, fCtrs;
    };
    // The cases build on each other: each click starts from the layout the one before left. The
    // third hits no button and must leave the table minimized, so its expected values repeat those
    // of the second. Keep the order.
    for (const Case& c : {Case{w - 24, TCtrTableState::ctsMaximized, false, true},
                          Case{w - 50, TCtrTableState::ctsMinimized, true, false},
                          Case{w - 100, TCtrTableState::ctsMinimized, true, false}, // outside the buttons
                          Case{w - 30, TCtrTableState::ctsNormal, true, true}}) {
        SCOPED_TRACE(c.x);
        // The strip follows the pointer to know which button is under it, so the pointer arrives
        // before the click.
        QTest::mouseMove(pStrip, QPoint(c.x, yMid));
        QTest::mouseClick(pStrip, Qt::LeftButton, {}, QPoint(c.x, yMid));
        ProcessQueued();
        EXPECT_EQ(m_oSettings.m_nCtrTableState, c.nState);
        EXPECT_EQ(m_pPage->DevicesPanel()->isVisible(), c.fDevices);
        EXPECT_EQ(m_pPage->lvCtrs()->isVisible(), c.fCtrs);
    }
    // The last case left the normal layout, in which this position is the maximize button.
    QTest::mouseMove(pStrip, QPoint(w - 24, yMid));
    EXPECT_EQ(m_pPage->HotCapBtnId(), TCapBtnId::cbiMaximize);

    // The split menu, then a drag of the grip: below 50 pixels it stops at 50.
    const int hClient = m_pPage->DevicesPanel()->parentWidget()->height();
    QAction* p30 = FindItem(m_pPage->menuSplitter(), QStringLiteral("30/70"));
    ASSERT_TRUE(p30);
    p30->trigger();
    EXPECT_EQ(m_oSettings.m_dConnPanRatio, 30);
    // The height is cut to whole pixels: a client height of 455 gives int(136.5) = 136. The
    // setting keeps the percentage.
    EXPECT_EQ(m_pPage->DevicesPanel()->height(), int(0.3 * hClient));
    const QPoint ptGrip(100, 2);
    // Taken before the drag, because the strip moves with the splitter and its own coordinates
    // move along.
    const QPoint ptGlobal = pStrip->mapToGlobal(ptGrip);
    m_pPage->pbCtrsMouseDown(Qt::LeftButton, ptGrip, ptGlobal);
    EXPECT_TRUE(m_pPage->SplitDragging());
    // The local point stays the same and just the global one changes, so the height must come from
    // the global position.
    m_pPage->pbCtrsMouseMove(ptGrip, ptGlobal - QPoint(0, 1000));
    EXPECT_EQ(m_pPage->DevicesPanel()->height(), 50);
    // The height follows the distance from where the button was pressed, not from the previous
    // move: after the stop at 50 it returns to the starting height plus 20.
    m_pPage->pbCtrsMouseMove(ptGrip, ptGlobal + QPoint(0, 20));
    m_pPage->pbCtrsMouseUp(ptGrip);
    EXPECT_FALSE(m_pPage->SplitDragging());
    const int nHeight = int(0.3 * hClient) + 20;
    EXPECT_EQ(m_pPage->DevicesPanel()->height(), nHeight);
    // The ratio is worked out again from the dragged height: 156 of 455 pixels would give about
    // 34.3.
    EXPECT_DOUBLE_EQ(m_oSettings.m_dConnPanRatio, nHeight * 100.0 / hClient);
}

TEST_F(ConnectPgWork, SortItemsOfBothMenus)
{
    // The sign holds the direction: a negative column number sorts descending.
    m_pDoc->SetDevSort(-int(TDevColumnId::dciSn));
    ProcessQueued();
    // The page sets the ticks when the menu is about to show; emitting the signal does this
    // without opening a menu that would wait for input.
    Q_EMIT m_pPage->menuDevices()->aboutToShow();
    QAction* pSn = FindItem(m_pPage->menuDevices(), QStringLiteral("S/n (Serial number)"));
    ASSERT_TRUE(pSn);
    EXPECT_TRUE(pSn->isChecked());
    QAction* pDesc = FindItem(m_pPage->menuDevices(), QStringLiteral("Descending"));
    ASSERT_TRUE(pDesc);
    EXPECT_TRUE(pDesc->isChecked());
    // Another column keeps the direction; "No Sort" disables the directions.
    FindItem(m_pPage->menuDevices(), QStringLiteral("Name"))->trigger();
    // Just the column changes; the minus sign stays.
    EXPECT_EQ(m_pDoc->GetDevSort(), -int(TDevColumnId::dciName));
    FindItem(m_pPage->menuDevices(), QStringLiteral("No Sort"))->trigger();
    // The ticks are brought up to date on this signal, so it is sent again before they are read.
    Q_EMIT m_pPage->menuDevices()->aboutToShow();
    EXPECT_FALSE(pDesc->isEnabled());
    EXPECT_FALSE(pSn->isChecked());
    // The controller table has a sort of its own, which nothing here has set.
    Q_EMIT m_pPage->menuCtrs()->aboutToShow();
    EXPECT_TRUE(FindItem(m_pPage->menuCtrs(), QStringLiteral("No Sort"))->isChecked());
}

TEST_F(ConnectPgWork, CheckBoxCellsAndCtrlClicksToTheDeviceTree)
{
    // The auto-connect cell of a port row toggles the port's option, not the converter's.
    TCvtPortInfo* pPort = Port(m_pNet, 1);
    const int nPortRow = DevRow(pPort);
    ASSERT_GE(nPortRow, 0);
    TListView* pDevs = m_pPage->lvDevices();
    // A real click on the viewport, so the list itself has to find the cell and toggle its box.
    QTest::mouseClick(pDevs->viewport(), Qt::LeftButton, {}, CellPoint(pDevs, nPortRow, int(TDevColumnId::dciAutoConnect)));
    EXPECT_TRUE(pPort->AutoConnect());
    EXPECT_FALSE(m_pNet->AutoConnect());

    // Ctrl+click on the port cell of a controller whose converter is collapsed, the table maximized.
    m_pNet->SetDevCollapseFlag(true);
    m_pPage->SetCtrTableState(TCtrTableState::ctsMaximized);
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    ProcessQueued();
    TListView* pCtrs = m_pPage->lvCtrs();
    // Annex is on the second port, the same one whose box was clicked above.
    const int nRow = CtrRow(m_pAnnex, false);
    ASSERT_GE(nRow, 0);
    m_pPage->lvCtrsClick(CellPoint(pCtrs, nRow, int(TCtrColumnId::cciPort)), Qt::ControlModifier);
    ProcessQueued();
    EXPECT_EQ(m_oSettings.m_nCtrTableState, TCtrTableState::ctsNormal);
    // The device tree becomes the current table, with the port's row focused and selected.
    EXPECT_EQ(m_pPage->CurrTableId(), TfmConnectPg::TTableId::tiDevs);
    EXPECT_FALSE(m_pNet->DevCollapsed());
    // The row is looked up again, since expanding the converter has put its ports back into the
    // tree.
    EXPECT_EQ(pDevs->ItemIndex(), DevRow(pPort));
    EXPECT_TRUE(pPort->DevSelected());
}

TEST_F(ConnectPgWork, KeysFoldGroupsAndEditingRenamesAGroup)
{
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    TListView* pCtrs = m_pPage->lvCtrs();
    // This index stays good through the folding below, as a group's members come after its own
    // row.
    const int nGroupRow = CtrRow(m_pDoors, false);
    pCtrs->SelectRows({nGroupRow}, nGroupRow);
    // True means that the page used the key.
    EXPECT_TRUE(m_pPage->TableKeyDown(pCtrs, Qt::Key_Left, {}));
    EXPECT_TRUE(m_pDoors->Collapsed());
    EXPECT_TRUE(m_pPage->TableKeyDown(pCtrs, Qt::Key_Right, {}));
    EXPECT_FALSE(m_pDoors->Collapsed());
    // With Shift the page leaves the key to the list.
    EXPECT_FALSE(m_pPage->TableKeyDown(pCtrs, Qt::Key_Right, Qt::ShiftModifier));

    // Edit mode on the group row: the name cell, limited to 128 characters.
    pCtrs->SelectRows({nGroupRow}, nGroupRow);
    ASSERT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maEditTableMode));
    TMyListViewEditor* pEditor = m_pPage->LvEditor();
    ASSERT_TRUE(pEditor->Editing());
    ASSERT_TRUE(pEditor->EditCtrl());
    EXPECT_EQ(pEditor->EditCtrl()->maxLength(), 128);
    EXPECT_EQ(pEditor->GetCellEditValue(), QStringLiteral("Doors"));
    // The old name is selected so that typing replaces it.
    pEditor->EditCtrl()->selectAll();
    QTest::keyClicks(pEditor->EditCtrl(), QStringLiteral("Front doors"));
    // Return ends the editing and writes the name to the group.
    QTest::keyClick(pEditor->EditCtrl(), Qt::Key_Return);
    ProcessQueued();
    EXPECT_FALSE(pEditor->Editing());
    EXPECT_EQ(m_pDoors->m_sName, QStringLiteral("Front doors"));

    // A port row of the device tree never offers an editor.
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiDevs, false);
    const int nPortRow = DevRow(Port(m_pNet, 0));
    m_pPage->lvDevices()->SelectRows({nPortRow}, nPortRow);
    EXPECT_FALSE(m_pPage->MyActionExecute(TMyActionKind::maEditTableMode));
    EXPECT_FALSE(pEditor->Editing());
}

TEST_F(ConnectPgWork, DropsThroughThePageHandlers)
{
    // A converter in the normal mode dropped on the group: the controllers of its current port only.
    m_pNet->m_pCurrentPort = Port(m_pNet, 1);
    TListView* pDevs = m_pPage->lvDevices();
    const int nCvtRow = DevRow(m_pNet);
    pDevs->SelectRows({nCvtRow}, nCvtRow);
    TListView* pCtrs = m_pPage->lvCtrs();
    const QPoint ptGroup = pCtrs->RowRect(CtrRow(m_pDoors, false)).center();
    const QPoint ptFlat = pCtrs->RowRect(CtrRow(m_pAnnex, false)).center();
    // The same drag is taken over the group and refused over a flat-list row; without a source
    // table it is refused even over the group.
    EXPECT_TRUE(m_pPage->lvCtrsDragOver(pDevs, ptGroup));
    EXPECT_FALSE(m_pPage->lvCtrsDragOver(pDevs, ptFlat));
    EXPECT_FALSE(m_pPage->lvCtrsDragOver(nullptr, ptGroup));
    m_pPage->lvCtrsDragDrop(pDevs, ptGroup);
    ProcessQueued();
    ASSERT_EQ(m_pDoors->CtrCount(), 2);
    // The new member is added after Gate.
    EXPECT_EQ(m_pDoors->m_oCtrs[1].m_pCtrI, m_pAnnex);
    // Dropping it again adds nothing twice.
    m_pPage->lvCtrsDragDrop(pDevs, pCtrs->RowRect(CtrRow(m_pDoors, false)).center());
    EXPECT_EQ(m_pDoors->CtrCount(), 2);

    // A drag of group rows is accepted anywhere; one of flat-list controllers only over groups.
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    const int nMember = CtrRow(m_pGate, true);
    pCtrs->SelectRows({nMember}, nMember);
    // Rows dragged from the controller table are taken up here, so the selection must be made
    // before this call.
    m_pPage->StartTableDrag(pCtrs);
    EXPECT_TRUE(m_pPage->lvCtrsDragOver(pCtrs, pCtrs->RowRect(CtrRow(m_pAnnex, false)).center()));
    // Dropped on a flat-list row: the member leaves the group.
    m_pPage->lvCtrsDragDrop(pCtrs, pCtrs->RowRect(CtrRow(m_pAnnex, false)).center());
    ProcessQueued();
    // Just the membership ends: Gate keeps its row in the flat list, which the next lines look up.
    ASSERT_EQ(m_pDoors->CtrCount(), 1);
    EXPECT_EQ(m_pDoors->m_oCtrs[0].m_pCtrI, m_pAnnex);
    // Searched again, as the member's row above it is gone.
    const int nFlat = CtrRow(m_pGate, false);
    pCtrs->SelectRows({nFlat}, nFlat);
    m_pPage->StartTableDrag(pCtrs);
    EXPECT_FALSE(m_pPage->lvCtrsDragOver(pCtrs, pCtrs->RowRect(CtrRow(m_pAnnex, false)).center()));
}

TEST_F(ConnectPgWork, GroupDialogForSeveralGroups)
{
    // B lies under Doors and C at the top level, so the three parents differ and the dialog has no
    // common one to show.
    TCtrGroup* pB = m_pDevs->NewCtrGroup(QStringLiteral("B"), QStringLiteral("x"), false, m_pDoors, -1);
    TCtrGroup* pC = m_pDevs->NewCtrGroup(QStringLiteral("C"), QStringLiteral("y"), false, nullptr, -1);
    // The dialog is given no groups; it works on those selected in the document.
    for (TCtrGroup* p : {m_pDoors, pB, pC})
        p->SetSelected(true);
    TfmCtrGroupDlg dlg;
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.isVisible(); }));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Controller Group Properties (3 pcs.)"));
    // For several groups a check box takes the place of the parent's label, and a field stays
    // disabled until its box is ticked.
    EXPECT_TRUE(dlg.chkParent->isVisible());
    EXPECT_FALSE(dlg.chkParent->isChecked());
    EXPECT_FALSE(dlg.labParent->isVisible());
    EXPECT_FALSE(dlg.cbParent->isEnabled());
    EXPECT_FALSE(dlg.edtName->isEnabled());
    EXPECT_TRUE(dlg.edtName->text().isEmpty());
    // Nothing has been changed yet, so there is nothing to apply.
    EXPECT_FALSE(dlg.btnApply->isEnabled());
    // A new description for all three; the parents stay.
    QTest::mouseClick(dlg.chkDescription, Qt::LeftButton);
    EXPECT_TRUE(dlg.edtDescription->isEnabled());
    // The blanks around the text are there to be trimmed: the groups get "common".
    dlg.edtDescription->setPlainText(QStringLiteral("  common  "));
    EXPECT_TRUE(dlg.btnApply->isEnabled());
    dlg.btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    for (TCtrGroup* p : {m_pDoors, pB, pC})
        EXPECT_EQ(p->m_sDescription, QStringLiteral("common"));
    // The parent's box was not ticked, so each group keeps its own parent although the dialog was
    // accepted.
    EXPECT_EQ(pB->m_pParent, m_pDoors);
    EXPECT_EQ(pC->m_pParent, nullptr);
}

TEST_F(ConnectPgWork, GroupDialogNameErrorKeepsItOpen)
{
    // The name error is shown in a message box, which needs this user interface.
    InstallAppMsgBoxUi();
    TfmCtrGroupDlg dlg;
    // Set before the dialog is shown, as it decides how the dialog fills itself.
    dlg.m_oData.m_fCreateMode = true;
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.isVisible(); }));
    // A name of blanks counts as empty.
    QTest::keyClicks(dlg.edtName, QStringLiteral("   "));
    // Given in advance: the message box is modal and would otherwise wait for a click that does
    // not come.
    SetNextAnswer(TMsgBoxResult::Ok);
    dlg.btnOk->click();
    EXPECT_TRUE(dlg.isVisible());
    // Doors, made by the fixture, is still the one group.
    EXPECT_EQ(g_pDocDevices->m_oCtrGroups.size(), 1u);
    // Cleared first, or the typed name would follow the three blanks.
    dlg.edtName->clear();
    QTest::keyClicks(dlg.edtName, QStringLiteral("Gates"));
    // Apply creates the group as well, without closing the dialog.
    dlg.btnApply->click();
    ASSERT_EQ(g_pDocDevices->m_oCtrGroups.size(), 2u);
    EXPECT_EQ(g_pDocDevices->m_oCtrGroups[1]->m_sName, QStringLiteral("Gates"));
}

TEST_F(ConnectPgWork, CommentHintShowsTheWholeDescriptionOverItsMark)
{
    // This changes the settings alone; the two calls below make the page apply them to its tables.
    ShowColumn(TMyTableId::mtiDevices, int(TDevColumnId::dciDescription), true);
    ShowColumn(TMyTableId::mtiCtrs, int(TCtrColumnId::cciDescription), true);
    m_oSettings.m_fShowCommentHint = true;
    m_pPage->UpdateDevColumnState(false);
    m_pPage->UpdateCtrColumnState(false);
    // The lines beyond the first give the cell its mark; a cell shows the first line.
    m_pNet->SetDescription(QStringLiteral("North entrance\r\nkeys at the desk\r\n! after 22:00 closed"));
    m_pDoors->SetDescription(QStringLiteral("Doors\r\nof the annex"));
    m_pAnnex->SetDescription(QStringLiteral("One line only"));
    ProcessQueued();
    // The hint a tool-tip event at APt shows, or none.
    auto hintAt = [](TListView* AList, const QPoint& APt) -> THintWindow* {
        // The pointer leaves first, so a hint still open from the probe before is not taken for a
        // new one.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(AList->viewport(), &leave);
        // The event is sent by hand, so there is no tool-tip delay to wait for.
        QHelpEvent e(QEvent::ToolTip, APt, AList->viewport()->mapToGlobal(APt));
        QCoreApplication::sendEvent(AList->viewport(), &e);
        THintWindow* p = AList->CellHintWindow();
        // A hint window is kept after it is hidden, so it has to be visible and belong to a row to
        // count.
        return p && p->isVisible() && AList->HintRow() >= 0 ? p : nullptr;
    };
    // The part of a cell that ACode names; an empty icon rectangle means that the cell has no
    // mark.
    auto cellPart = [](TListView* AList, int ARow, int ATag, TDisplayCode ACode) {
        QRect rc;
        EXPECT_TRUE(AList->GetSubItemRect(ARow, FindColumnByTag(AList, ATag), ACode, rc));
        return rc;
    };
    const int nDesc = int(TDevColumnId::dciDescription);
    TListView* pDevs = m_pPage->lvDevices();
    // Wide enough for the first line, so the label needs no hint at first; the width of 60 further
    // down cuts it off.
    pDevs->SetColumnWidth(FindColumnByTag(pDevs, nDesc), 300);
    // The description column in view, whatever the widths of the columns before it.
    pDevs->horizontalScrollBar()->setValue(pDevs->header()->sectionPosition(FindColumnByTag(pDevs, nDesc)));
    const int nNet = DevRow(m_pNet);
    const QRect rcMark = cellPart(pDevs, nNet, nDesc, TDisplayCode::drIcon);
    ASSERT_FALSE(rcMark.isEmpty());
    THintWindow* pHint = hintAt(pDevs, rcMark.center());
    ASSERT_TRUE(pHint);
    EXPECT_TRUE(qobject_cast<TCommentHint*>(pHint));
    EXPECT_EQ(pHint->text(), m_pNet->m_sDescription);
    // The hint opens just under the mark, in line with its left edge.
    EXPECT_EQ(pHint->pos(), pDevs->viewport()->mapToGlobal(QPoint(rcMark.left(), rcMark.bottom() + 1)));
    // On the text of a cell wide enough: no hint; too narrow: the list's own hint with the first line.
    const QRect rcLabel = cellPart(pDevs, nNet, nDesc, TDisplayCode::drLabel);
    // Three pixels inside the label, clear of the mark.
    EXPECT_FALSE(hintAt(pDevs, QPoint(rcLabel.left() + 3, rcLabel.center().y())));
    pDevs->SetColumnWidth(FindColumnByTag(pDevs, nDesc), 60);
    const QRect rcNarrow = cellPart(pDevs, nNet, nDesc, TDisplayCode::drLabel);
    pHint = hintAt(pDevs, QPoint(rcNarrow.left() + 3, rcNarrow.center().y()));
    ASSERT_TRUE(pHint);
    EXPECT_FALSE(qobject_cast<TCommentHint*>(pHint));
    EXPECT_EQ(pHint->text(), QStringLiteral("North entrance"));

    // The controller table: a group's description over its mark; a one-line description has no mark.
    const int nCtrDesc = int(TCtrColumnId::cciDescription);
    TListView* pCtrs = m_pPage->lvCtrs();
    pCtrs->SetColumnWidth(FindColumnByTag(pCtrs, nCtrDesc), 300);
    pCtrs->horizontalScrollBar()->setValue(pCtrs->header()->sectionPosition(FindColumnByTag(pCtrs, nCtrDesc)));
    const QRect rcGroupMark = cellPart(pCtrs, CtrRow(m_pDoors, false), nCtrDesc, TDisplayCode::drIcon);
    ASSERT_FALSE(rcGroupMark.isEmpty());
    // A point outside the viewport would give no hint whatever the page does, so the scrolling is
    // checked first.
    ASSERT_TRUE(pCtrs->viewport()->rect().contains(rcGroupMark));
    pHint = hintAt(pCtrs, rcGroupMark.center());
    ASSERT_TRUE(pHint);
    EXPECT_TRUE(qobject_cast<TCommentHint*>(pHint));
    EXPECT_EQ(pHint->text(), m_pDoors->m_sDescription);
    EXPECT_TRUE(cellPart(pCtrs, CtrRow(m_pAnnex, false), nCtrDesc, TDisplayCode::drIcon).isEmpty());

    // With comment hints switched off the mark gives none.
    m_oSettings.m_fShowCommentHint = false;
    // The page is not told of the change: the setting is read when a hint is about to open.
    pHint = hintAt(pCtrs, rcGroupMark.center());
    // Some other hint may still appear here; it just must not be a comment hint.
    EXPECT_FALSE(pHint && qobject_cast<TCommentHint*>(pHint));
}

// Follows "Change..." from each table to the right dialog, and checks which objects are marked as
// being edited and which fields are written back.
TEST_F(ConnectPgWork, ChangeOpensTheDialogOfTheFocusedRowsKind)
{
    // The controller dialog comes from the controller pages, as in the program.
    InstallControllerPages();
    QString sCtrTitle;
    bool fAddressShown = true;
    TCvtInfo* pOther = NewCvt(QStringLiteral("Other"), TCvtModel::CvtModelQ814IP, 8, {QStringLiteral("10.0.0.3:1000")});
    // An editing mark left on another converter: "Change..." has to clear it, or the dialog would
    // change that converter too.
    pOther->SetState(TCvtInfoState::cvisEditing, true);
    ProcessQueued();
    QAction oChange;
    // Brings the page's selection and actions up to date, as a row selected from code needs, and
    // checks that the outside action agrees with the page's own before giving its state.
    auto enabled = [&] {
        m_pPage->UpdateSelectDevice();
        m_pPage->PageActions().UpdateAll();
        EXPECT_TRUE(m_pPage->MyActionUpdate(TMyActionKind::maEditChange, &oChange));
        EXPECT_EQ(oChange.isEnabled(), m_pPage->PageActions().actChangeDevice->isEnabled());
        return oChange.isEnabled();
    };
    // The device tree: a controller row opens the controller dialog for that controller alone (the page
    // holds no handle on its port: no address group), a converter row the converter dialog.
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiDevs, true);
    TListView* pDevs = m_pPage->lvDevices();
    ASSERT_GE(DevRow(m_pGate), 0);
    // The same for controllers: an old mark on Annex must be gone once Gate alone is edited.
    m_pAnnex->SetState(S::ctrisEditing, true);
    pDevs->SelectRows({DevRow(m_pGate)}, DevRow(m_pGate));
    EXPECT_TRUE(enabled());
    // The function stands in for the user: it is given the controller dialog, fills it in, presses
    // OK and returns the result. It has to be set before the action runs.
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmControllerDlg&>(AForm);
        sCtrTitle = dlg.windowTitle();
        fAddressShown = dlg.grAddress->isVisible();
        dlg.edtName->setText(QStringLiteral("Gate 1"));
        // setText clears the line edit's modified flag, unlike typing, so the flag is set by hand.
        dlg.edtName->setModified(true);
        dlg.btnOkClick();
        return dlg.result();
    });
    EXPECT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maEditChange));
    EXPECT_EQ(sCtrTitle, QStringLiteral("Controller properties (Gate)"));
    EXPECT_FALSE(fAddressShown);
    EXPECT_EQ(m_pGate->m_sName, QStringLiteral("Gate 1"));
    EXPECT_FALSE(m_pAnnex->HasState(S::ctrisEditing));
    pDevs->SelectRows({DevRow(m_pNet)}, DevRow(m_pNet));
    EXPECT_TRUE(enabled());
    QString sTitle;
    // Runs once the modal dialog is open. It accepts whatever dialog comes, so a wrong one cannot
    // hang the test; the title then stays empty and the check below fails.
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmConverterDlg*>(AModal);
        if (pDlg) {
            sTitle = pDlg->windowTitle();
            pDlg->edtName->selectAll();
            QTest::keyClicks(pDlg->edtName, QStringLiteral("North gate"));
        }
        static_cast<QDialog*>(AModal)->accept();
    });
    EXPECT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maEditChange));
    EXPECT_TRUE(sTitle.contains(QStringLiteral("Net"))) << sTitle.toStdString();
    EXPECT_EQ(m_pNet->m_sName, QStringLiteral("North gate"));
    EXPECT_EQ(pOther->m_sName, QStringLiteral("Other"));
    // The mark has moved from Other to the converter that was edited.
    EXPECT_TRUE(m_pNet->HasState(TCvtInfoState::cvisEditing));
    EXPECT_FALSE(pOther->HasState(TCvtInfoState::cvisEditing));

    // The controller table: a controller row opens the controller dialog for every selected controller,
    // a group row the group dialog.
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, true);
    TListView* pCtrs = m_pPage->lvCtrs();
    // One row from inside the group and one from the flat list; both count as controllers, so the
    // title says 2.
    pCtrs->SelectRows({CtrRow(m_pGate, true), CtrRow(m_pAnnex, false)}, CtrRow(m_pAnnex, false));
    EXPECT_TRUE(enabled());
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmControllerDlg&>(AForm);
        sCtrTitle = dlg.windowTitle();
        dlg.chkQuickEvent->setCheckState(Qt::Checked);
        // setCheckState does not emit clicked, the signal that a user's click would send, so it is
        // sent here.
        Q_EMIT dlg.chkQuickEvent->clicked(true);
        dlg.btnOkClick();
        return dlg.result();
    });
    EXPECT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maEditChange));
    EXPECT_EQ(sCtrTitle, QStringLiteral("Controller properties (2 pcs.)"));
    EXPECT_TRUE(m_pGate->QuickEvent());
    EXPECT_TRUE(m_pAnnex->QuickEvent());
    // Just the option that was touched is written: each controller keeps its own name.
    EXPECT_EQ(m_pGate->m_sName, QStringLiteral("Gate 1"));
    EXPECT_EQ(m_pAnnex->m_sName, QStringLiteral("Annex"));
    pCtrs->SelectRows({CtrRow(m_pDoors, false)}, CtrRow(m_pDoors, false));
    EXPECT_TRUE(enabled());
    bool fGroupDlg = false;
    WhenModalShown([&](QWidget* AModal) {
        fGroupDlg = qobject_cast<TfmCtrGroupDlg*>(AModal) != nullptr;
        // Rejected, which is why the action gives false here and true for the accepted dialogs
        // above.
        static_cast<QDialog*>(AModal)->reject();
    });
    EXPECT_FALSE(m_pPage->MyActionExecute(TMyActionKind::maEditChange));
    EXPECT_TRUE(fGroupDlg);
}

TEST_F(ConnectPgWork, JsonExportImportsBackAndCsvKeepsTheColumnOrder)
{
    // "devices" with the first filter becomes devices.json; the import gives the same tree back.
    SetNextFileName(Path(QStringLiteral("out/devices")), 1);
    ASSERT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maFileExport));
    const QString sFile = Path(QStringLiteral("out/devices.json"));
    ASSERT_TRUE(QFile::exists(sFile));
    // Taken before the devices are cleared, as the text that the import has to reproduce.
    const QByteArray sBefore = JsonToText(m_pDoc->ExportDevicesToJson(false));
    // From here on the fixture's pointers to the converter, controllers and group must not be
    // used: the import makes new objects.
    m_pDoc->ClearDevices();
    SetNextFileName(sFile, 1);
    ASSERT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maFileImport));
    EXPECT_EQ(JsonToText(m_pDoc->ExportDevicesToJson(false)), sBefore);
    // A name that has an extension keeps it, and the second filter adds none.
    EXPECT_EQ(JsonExportFileName(QStringLiteral("a.txt"), 1), QStringLiteral("a.txt"));
    EXPECT_EQ(JsonExportFileName(QStringLiteral("a"), 2), QStringLiteral("a"));

    // The controller table's columns in their display order.
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    TListView* pCtrs = m_pPage->lvCtrs();
    // moveSection counts in visual positions, so the column's logical index is converted first.
    pCtrs->header()->moveSection(pCtrs->header()->visualIndex(FindColumnByTag(pCtrs, int(TCtrColumnId::cciPort))), 0);
    const std::vector<TCtrColumnId> aCols = m_pPage->CtrExportColumns();
    ASSERT_FALSE(aCols.empty());
    EXPECT_EQ(aCols.front(), TCtrColumnId::cciPort);
    SetNextFileName(Path(QStringLiteral("ctrs.csv")));
    // With the controller table current, the same command writes that table as CSV.
    ASSERT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maFileExport));
    QFile f(Path(QStringLiteral("ctrs.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sHead = QString::fromUtf8(f.readLine());
    const qsizetype nPort = sHead.indexOf(QStringLiteral("Port")), nName = sHead.indexOf(QStringLiteral("Name"));
    // Port was moved to the front, so its heading must come before Name in the first line.
    EXPECT_TRUE(nPort >= 0 && nName > nPort) << sHead.toStdString();
}

// The connection page of the running main window, or null if there is no such tab or it shows
// another view; callers check before use.
TfmConnectPg* RunningConnectPage(TfmMain* AForm)
{
    TDocTabData* pTab = AForm->ConnTab();
    return pTab ? dynamic_cast<TfmConnectPg*>(pTab->GetView()) : nullptr;
}

// A facility page that records the areas it was asked to show.
class TAreaLogPage : public TDocPage, public IFacPageLink
{
public:
    // The log belongs to the test and must outlive every call to GotoArea.
    explicit TAreaLogPage(QStringList& ALog) : m_rLog(ALog) {}
    // std::get throws if the tab was opened with something other than a facility. Init has to run
    // before the other methods use m_pFac.
    void Init(TDocTabParam AParam) override { m_pFac = std::get<TFacility*>(AParam); }
    QString GetTabName() override { return m_pFac->m_sName; }
    TFacility* LinkFacility() const override { return m_pFac; }
    bool GotoArea(TArea* AArea) override
    {
        m_rLog << AArea->m_sName;
        return true;
    }
    bool GotoEmployee(TEmployee*) override { return false; }
    bool GotoKey(TFacKey*) override { return false; }

private:
    QStringList& m_rLog;
    TFacility* m_pFac = nullptr;
};

// Ctrl+click on a controller's inner or outer area opens that area's facility page on the area; a
// plain click, or a controller without that area, leaves the facilities alone.
TEST_F(MainWndFixture, ConnectionPageCtrlClickOnAnAreaOpensItsFacility)
{
    StartAndOpen();
    QStringList aShown;
    // Facility tabs now get the logging page, so the test sees which area was asked for without a
    // real facility page.
    SetPageMaker(TDocTabType::DocTabFacility, [&aShown](IPageHost&) { return new TAreaLogPage(aShown); });
    TfmConnectPg* pPage = RunningConnectPage(m_pForm.get());
    ASSERT_NE(pPage, nullptr);
    TDbDoc& doc = *g_pDbDoc;
    TFacility* pFac = doc.NewFacility(QStringLiteral("Plant"), QString(), -1);
    TArea* pHall = pFac->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    TArea* pYard = pFac->NewArea(QStringLiteral("Yard"), QString(), false, nullptr, -1);
    TCvtPortInfo* pPort = doc.AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyUSB0"),
                                             TCvtModel::CvtModelQ814, -1, false, TCvtFwType::cvtfwUnknown, -1, false);
    TCtrInfo* pCtr = doc.NewCtrInfo(MakeCtrId(0x25, 1000, 0), 1, 1024, {}, 0, 0, TPassPointType::pptUndef, false, pPort,
                                    QStringLiteral("Door"), QString());
    // Hall is the inner area; the outer one is left null for the click that must do nothing.
    pCtr->SetProperties(pCtr->m_sName, pCtr->m_sDescription, pHall, nullptr, false, false, false, false,
                        pCtr->m_nFwType);
    // The name and the two area columns alone, so that both areas are in view.
    auto& aColumns = g_pAppSettings->m_aTables[TMyTableId::mtiCtrs].m_aColumns;
    // Column numbers start at 1 and the array at 0, so element i belongs to column i + 1.
    for (size_t i = 0; i < aColumns.size(); ++i) {
        const auto nCol = TCtrColumnId(int(i) + 1);
        aColumns[i].SetVisible(nCol == TCtrColumnId::cciName || nCol == TCtrColumnId::cciInnerArea ||
                               nCol == TCtrColumnId::cciOuterArea);
    }
    pPage->UpdateCtrColumnState(false);
    m_pForm->resize(1000, 700);
    m_pForm->show();
    pPage->SetCtrTableState(TCtrTableState::ctsNormal);
    pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    ASSERT_TRUE(WaitIdle([&] { return pPage->CtrViewData().GetCount() == 1 && pPage->lvCtrs()->isVisible(); }));
    // The middle of a cell in the table's one row, that of the controller.
    const auto cell = [&](TCtrColumnId ACol) {
        QRect rc;
        const int nCol = FindColumnByTag(pPage->lvCtrs(), int(ACol));
        EXPECT_TRUE(nCol >= 0 && pPage->lvCtrs()->GetSubItemRect(0, nCol, TDisplayCode::drBounds, rc));
        return rc.center();
    };

    // Each click lacks one condition: the first has an area but no Ctrl, the second Ctrl but no
    // area. No tab may open, so the count stays at 1.
    pPage->lvCtrsClick(cell(TCtrColumnId::cciInnerArea), Qt::NoModifier);
    pPage->lvCtrsClick(cell(TCtrColumnId::cciOuterArea), Qt::ControlModifier);
    EXPECT_TRUE(aShown.isEmpty());
    EXPECT_EQ(m_pForm->DocTabs()->DocTabs().size(), 1u);

    pPage->lvCtrsClick(cell(TCtrColumnId::cciInnerArea), Qt::ControlModifier);
    EXPECT_EQ(aShown, QStringList{QStringLiteral("Hall")});
    TDocTabData* pTab = m_pForm->DocTabs()->CurrTabData();
    ASSERT_NE(pTab, nullptr);
    EXPECT_EQ(pTab->m_nType, TDocTabType::DocTabFacility);

    // The outer area is set now, to another area of the same facility.
    pCtr->SetProperties(pCtr->m_sName, pCtr->m_sDescription, pHall, pYard, false, false, false, false,
                        pCtr->m_nFwType);
    ProcessQueued();
    // The facility's tab is in front by now, but the handler is called directly and needs no
    // visible table.
    pPage->lvCtrsClick(cell(TCtrColumnId::cciOuterArea), Qt::ControlModifier);
    EXPECT_EQ(aShown, (QStringList{QStringLiteral("Hall"), QStringLiteral("Yard")}));
    // Puts the usual page maker back: the replacement holds a reference to aShown, which ends with
    // this test.
    SetPageMaker(TDocTabType::DocTabFacility, {});
}

// Copy, cut and paste through the running window's clipboard exchange: a group with a selected
// subgroup is cut and pasted back at the top level.
TEST_F(MainWndFixture, ConnectionPageCopiesCutsAndPastesGroups)
{
    StartAndOpen();
    TfmConnectPg* pPage = RunningConnectPage(m_pForm.get());
    ASSERT_NE(pPage, nullptr);
    TDbDoc& doc = *g_pDbDoc;
    TCvtPortInfo* pPort = doc.AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyUSB0"),
                                             TCvtModel::CvtModelQ814, -1, false, TCvtFwType::cvtfwUnknown, -1, false);
    TCtrInfo* pCtr = doc.NewCtrInfo(MakeCtrId(0x25, 1000, 0), 1, 1024, {}, 0, 0, TPassPointType::pptUndef, false, pPort,
                                    QStringLiteral("Door"), QString());
    // The line break in the description must come through the clipboard unchanged.
    TCtrGroup* pHall = doc.Devs().NewCtrGroup(QStringLiteral("Hall"), QStringLiteral("two\nlines"), false, nullptr, -1);
    TCtrGroup* pWing = doc.Devs().NewCtrGroup(QStringLiteral("Wing"), QString(), false, pHall, -1);
    pWing->AddCtr(pCtr);
    pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    // Four rows: Hall, Wing, Door inside Wing, and Door in the flat list.
    ASSERT_TRUE(WaitIdle([&] { return pPage->CtrViewData().GetCount() == 4; }));
    // The group row and its subgroup's row.
    pPage->lvCtrs()->SelectRows({0, 1, 2}, 0);
    QAction oCopy, oPaste;
    EXPECT_TRUE(pPage->MyActionUpdate(TMyActionKind::maEditCopy, &oCopy));
    EXPECT_TRUE(oCopy.isEnabled());
    ASSERT_TRUE(pPage->MyActionExecute(TMyActionKind::maEditCut));
    // The window learns of the new clipboard contents through events, so Paste is not asked about
    // before that.
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->ClpbrdDataType() == TClpbrdDataType::cdtCtrs; }));
    // Cutting removes the groups but not the controller, which keeps its flat-list row, the one
    // row awaited below.
    ASSERT_TRUE(g_pDocDevices->m_oCtrGroups.empty());
    EXPECT_TRUE(pPage->MyActionUpdate(TMyActionKind::maEditPaste, &oPaste));
    EXPECT_TRUE(oPaste.isEnabled());
    ASSERT_TRUE(WaitIdle([&] { return pPage->CtrViewData().GetCount() == 1; }));
    // The selected row lies outside any group, so the paste goes to the top level.
    pPage->lvCtrs()->SelectRows({0}, 0);
    ASSERT_TRUE(pPage->MyActionExecute(TMyActionKind::maEditPaste));
    ASSERT_EQ(g_pDocDevices->m_oCtrGroups.size(), 1u);
    TCtrGroup* pNew = g_pDocDevices->m_oCtrGroups[0].get();
    EXPECT_EQ(pNew->m_sName, QStringLiteral("Hall"));
    EXPECT_EQ(pNew->m_sDescription, QStringLiteral("two\nlines"));
    ASSERT_EQ(pNew->GroupCount(), 1);
    EXPECT_TRUE(pNew->Selected());
    ASSERT_EQ(pNew->Group(0)->CtrCount(), 1);
    // The pasted member refers to the same controller object, not to a copy of it.
    EXPECT_EQ(pNew->Group(0)->m_oCtrs[0].m_pCtrI, pCtr);
    // The table shows exactly what was pasted as its selection.
    ASSERT_TRUE(WaitIdle([&] { return pPage->CtrViewData().GetCount() == 4; }));
    EXPECT_TRUE(pPage->lvCtrs()->IsRowSelected(0));
    EXPECT_TRUE(pPage->lvCtrs()->IsRowSelected(2));
    // The flat-list row was selected before the paste and must have lost its selection to the
    // pasted rows.
    EXPECT_FALSE(pPage->lvCtrs()->IsRowSelected(3));
}

TEST_F(ConnectPgWork, CommandTicksFollowTheSelection)
{
    // The controllers were made as present and their ports are activated here, so the mode
    // commands can be enabled.
    Port(m_pNet, 0)->SetActivated(true);
    Port(m_pNet, 1)->SetActivated(true);
    // The modes flag is the one feature both controllers get, so the power command stays disabled
    // for them.
    for (TCtrInfo* p : {m_pGate, m_pAnnex})
        p->m_nCtrFlags = {TCtrFlag::ctrfModes};
    m_pGate->m_nCtrMode = TCtrMode::cmBlock;
    m_pAnnex->m_nCtrMode = TCtrMode::cmFree;
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    TListView* pCtrs = m_pPage->lvCtrs();
    QAction oBlock, oFree, oPower;
    // Refreshes the page's selection, then asks for the state of the three commands, as a menu
    // would.
    auto update = [&] {
        m_pPage->UpdateSelectDevice();
        for (auto [pAction, nKind] : {std::pair{&oBlock, TMyActionKind::maCtrModeBlock},
                                      std::pair{&oFree, TMyActionKind::maCtrModeFree},
                                      std::pair{&oPower, TMyActionKind::maCtrPowerOn}})
            EXPECT_TRUE(m_pPage->MyActionUpdate(nKind, pAction));
    };
    // Two controllers in different modes tick no mode.
    pCtrs->SelectRows({CtrRow(m_pGate, false), CtrRow(m_pAnnex, false)}, CtrRow(m_pGate, false));
    update();
    EXPECT_TRUE(oBlock.isEnabled());
    EXPECT_FALSE(oBlock.isChecked());
    EXPECT_FALSE(oFree.isChecked());
    EXPECT_FALSE(oPower.isEnabled());
    // With Annex alone the mode is clear, and the free mode is ticked.
    pCtrs->SelectRows({CtrRow(m_pAnnex, false)}, CtrRow(m_pAnnex, false));
    update();
    EXPECT_TRUE(oFree.isChecked());
    EXPECT_FALSE(oBlock.isChecked());
}

// "Evacuation on" from the running window for the emulator's three controllers, found by the page's own
// converter handle; an absent controller selected first does not stop the others.
TEST_F(MainWndFixture, ConnectionPageSwitchesEvacuationOnInTheEmulator)
{
    // The device is a separate emulator process, and its log shows which commands really reached
    // it.
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"),
                           {QStringLiteral("--address"), QStringLiteral("3"), QStringLiteral("--ctr"),
                            QStringLiteral("7:0x1002"), QStringLiteral("--ctr"), QStringLiteral("12:0x2003"),
                            QStringLiteral("--features"), QStringLiteral("0x24")}))
        << oEmu.Error().toStdString();
    SaveEmuScanRangeTimeOut();
    ASSERT_TRUE(AppStartup({QStringLiteral("-n"), QStringLiteral("-p=") + oEmu.Endpoint()}));
    // Create returns the form as a QObject; release and the cast hand its ownership on to the
    // fixture.
    std::unique_ptr<QObject> pForm = TfmMain::Create();
    m_pForm.reset(static_cast<TfmMain*>(pForm.release()));
    ASSERT_TRUE(WaitFor([this] { return m_pForm->PostInitDone(); }));
    TfmConnectPg* pPage = RunningConnectPage(m_pForm.get());
    ASSERT_NE(pPage, nullptr);
    TCvtPortInfo* pPort = nullptr;
    // Looks the port up anew at each poll, since it does not exist until the program has found the
    // emulator. pPort can be used once the wait below has succeeded.
    auto presentCtrs = [&] {
        pPort = g_pDbDoc->GetPortInfo(TPortType::ptComPort, oEmu.Endpoint());
        int n = 0;
        if (pPort)
            for (const auto& p : pPort->m_oCtrs)
                n += p->IsPresent() ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(WaitIdle([&] { return presentCtrs() == 3; }));
    // Collected before the absent controller is added to the same port, so the list holds the
    // emulator's three alone.
    std::vector<TCtrInfo*> aCtrs;
    for (const auto& p : pPort->m_oCtrs)
        aCtrs.push_back(p.get());
    // Not marked as present, so it stands for a controller that the program knows but cannot
    // reach.
    TCtrInfo* pAbsent = g_pDbDoc->NewCtrInfo(MakeCtrId(0x24, -1, 40), 40, 16384, {TCtrFlag::ctrfExtAsk}, 0, 0,
                                             TPassPointType::pptUndef, false, pPort, QStringLiteral("A absent"),
                                             QString());
    // The names B0, B1 and B2 sort after "A absent", so with the ascending name sort the absent
    // controller takes row 0 and is the first to be handled.
    for (size_t i = 0; i < aCtrs.size(); ++i)
        aCtrs[i]->SetCtrName(QStringLiteral("B%1").arg(i));
    g_pDbDoc->SetCtrSort(int(TCtrColumnId::cciName));
    pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    // Waits for the order as well as the count, since the rows are selected by number next.
    ASSERT_TRUE(WaitIdle([&] {
        return pPage->CtrViewData().GetCount() == 4 && pPage->CtrViewData().GetCtrInfo(0) == pAbsent;
    }));
    pPage->lvCtrs()->SelectRows({0, 1, 2, 3}, 0);
    ASSERT_EQ(pPage->EnumSelectedCtrInfo().size(), 4u);
    EXPECT_EQ(pPage->EnumSelectedCtrInfo().front(), pAbsent);
    pPage->UpdateSelectDevice();
    QAction oOn;
    EXPECT_TRUE(pPage->MyActionUpdate(TMyActionKind::maCtrEvacuationOn, &oOn));
    // One absent controller in the selection does not disable the command.
    EXPECT_TRUE(oOn.isEnabled());
    ASSERT_TRUE(pPage->MyActionExecute(TMyActionKind::maCtrEvacuationOn));
    // Counts the commands in the emulator's log, which is read anew at each poll.
    auto evacuations = [&] { return int(oEmu.Log().count(QStringLiteral("ctr-cmd 18 01"))); };
    // Three and not four: each present controller gets the command once and the absent one none.
    EXPECT_TRUE(WaitIdle([&] { return evacuations() == 3; })) << oEmu.Log().toStdString();
    // The window closes while the emulator still answers, so the program does not lose its device
    // in the middle of its work.
    m_pForm->close();
    oEmu.Stop();
}

} // namespace
