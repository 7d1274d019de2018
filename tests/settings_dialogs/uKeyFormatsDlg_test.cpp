// The key formats dialog and the key format editor in the running main window over its real database
// with the built-in formats, offscreen: "Key number formats..." in the Tools menu, a format made in
// the editor, checked and applied, then in the key-format menu; the editor's row selected at its
// sorted place after a rename; Enter on the table; Cancel after Delete; and "Q-5 USB" in both dialogs
// with the device emulator playing a desk reader on a pseudo-terminal, and with no reader at all.

#include "main_window/MainWndTestUtil.h"

#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainToolsActions.h"
#include "main_window/uReaderModeLogic.h"
#include "settings_dialogs/uKeyFormatDlg.h"
#include "settings_dialogs/uKeyFormatsDlg.h"
#include "storage/uDbDoc.h"
#include "support/EmuProcess.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Each test drives the modal dialogs from inside a queued callback: RunFromMenu queues one for the
// formats dialog and triggers the menu action, and the callback calls RunEditor, which does the
// same for the editor one level deeper. Checks on a dialog therefore have to sit inside its
// lambda, while checks on the document after closing come once RunFromMenu has returned.
class KeyFormatsDlgTest : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        // The message handler goes before the base class tears the window down, in the reverse
        // order of SetUp.
        SetAppMsgBoxHandler({});
        MainWndFixture::TearDown();
    }
    // The window on its new database, whose built-in formats the document reads at once (a new
    // database's formats are otherwise read at the next start).
    bool StartWithFormats()
    {
        StartAndOpen();
        // The form is tested before its document is touched; a false result stops the test at its
        // ASSERT_TRUE, ahead of any lookup of a built-in format.
        if (m_pForm == nullptr || !m_pForm->PostInitDone())
            return false;
        g_pDbDoc->ReloadKeyFormats();
        return g_pDbDoc->m_oKeyFmts.Count() > 3;
    }
    // "Key number formats..." as the Tools menu holds it.
    QAction* KeyFormatsAction() const
    {
        const QMenu* pTools = m_pForm->findChild<QMenu*>(QStringLiteral("miTools"));
        // A missing Tools menu becomes an empty list, so the loop is skipped and the caller gets
        // nullptr.
        for (QAction* a : pTools != nullptr ? pTools->actions() : QList<QAction*>())
            if (a->objectName() == QStringLiteral("actKeyFormats") && a->text() == QStringLiteral("Key number formats..."))
                return a;
        return nullptr;
    }
    // Opens the dialog from the Tools menu and works it with AStep; the result it closed with.
    int RunFromMenu(const std::function<int(TfmKeyFormatsDlg&)>& AStep)
    {
        // -1 survives if the action is missing or the callback is not run, so it stays distinct
        // from both Rejected (0) and Accepted (1).
        int nResult = -1;
        bool fRan = false;
        // The callback captures locals by reference, which holds only because trigger() is
        // expected to run the dialog to its end before it returns; fRan checks that.
        SetNextFormAnswer([&](QDialog& AForm) {
            fRan = true;
            auto* pDlg = dynamic_cast<TfmKeyFormatsDlg*>(&AForm);
            EXPECT_NE(pDlg, nullptr);
            nResult = pDlg != nullptr ? AStep(*pDlg) : int(QDialog::Rejected);
            return nResult;
        });
        QAction* pAct = KeyFormatsAction();
        EXPECT_NE(pAct, nullptr);
        // ASSERT_NE cannot be used here, since it returns without a value and this function
        // returns int; the explicit return keeps the null action from being used.
        if (pAct == nullptr)
            return -1;
        EXPECT_TRUE(pAct->isEnabled());
        pAct->trigger();
        EXPECT_TRUE(fRan) << AskedTexts().join(QLatin1Char('|')).toStdString();
        return nResult;
    }
    // Queues the editor's answer, then triggers AAction of the formats dialog.
    static void RunEditor(QAction* AAction, const std::function<int(TfmKeyFormatDlg&)>& AStep)
    {
        // Called while the outer dialog's callback is still running, so the answer queued here is
        // for the next form to open, the editor.
        bool fRan = false;
        SetNextFormAnswer([&](QDialog& AForm) {
            fRan = true;
            auto* pEd = dynamic_cast<TfmKeyFormatDlg*>(&AForm);
            EXPECT_NE(pEd, nullptr);
            return pEd != nullptr ? AStep(*pEd) : int(QDialog::Rejected);
        });
        AAction->trigger();
        EXPECT_TRUE(fRan);
    }
    static int Find(const TKeyFormatList& AList, const QString& AName)
    {
        int n = -1;
        // The index is used only on a match; whatever SearchName leaves in n for a missing name is
        // replaced by -1.
        return AList.SearchName(AName, n) ? n : -1;
    }
};

TEST_F(KeyFormatsDlgTest, AFormatMadeInTheEditorReachesTheDocumentAndTheKeyFormatMenu)
{
    ASSERT_TRUE(StartWithFormats());
    const int nCount = g_pDbDoc->m_oKeyFmts.Count();
    RunFromMenu([&](TfmKeyFormatsDlg& ADlg) {
        EXPECT_EQ(ADlg.windowTitle(), QStringLiteral("Key number formats"));
        EXPECT_EQ(ADlg.Data().ViewData().GetCount(), nCount);
        EXPECT_EQ(ADlg.lvList->ItemIndex(), 0);
        EXPECT_FALSE(ADlg.btnApply->isEnabled());
        RunEditor(ADlg.actEditAdd, [&](TfmKeyFormatDlg& AEd) {
            EXPECT_EQ(AEd.windowTitle(), QStringLiteral("Key number format properties"));
            EXPECT_EQ(AEd.edtTitle->text(), QStringLiteral("Format 1"));
            EXPECT_EQ(AEd.edtOriginal->text(), QStringLiteral("0")) << "the long sample: 6 zero bytes";
            EXPECT_FALSE(AEd.btnApply->isEnabled());
            // Typed as key presses, so that Apply is seen to turn on from a user's edit of a
            // single field.
            QTest::keyClicks(AEd.edtFPattern6, QStringLiteral("%u"));
            EXPECT_TRUE(AEd.btnApply->isEnabled());
            AEd.edtFParams6->setText(QStringLiteral("m012345"));
            AEd.edtPPattern6->setPlainText(QStringLiteral("(\\d+)"));
            AEd.edtPParams6->setPlainText(QStringLiteral("d[0]"));
            AEd.btnCheck->click();
            EXPECT_EQ(AskedTexts(), QStringList{QStringLiteral("The format is correct.")});
            // The field still holds the sample "0", which would otherwise stay in front of the
            // typed digits.
            AEd.edtOriginal->clear();
            QTest::keyClicks(AEd.edtOriginal, QStringLiteral("12x34")); // digits only
            EXPECT_EQ(AEd.edtOriginal->text(), QStringLiteral("1234"));
            AEd.btnFormat->click();
            // With 1234 as the test number, "%u" prints "1234"; on parsing, "(\d+)" captures all
            // four digits and d[0] takes that capture, so the round trip ends at 1234 again.
            EXPECT_EQ(AEd.edtFormatted->text(), QStringLiteral("1234"));
            AEd.btnParse->click();
            EXPECT_EQ(AEd.edtParsed->text(), QStringLiteral("1234"));
            AEd.btnOk->click();
            EXPECT_EQ(AEd.result(), QDialog::Accepted);
            return AEd.result();
        });
        // Rows follow the list's order, so the index found by name is also the row to expect in
        // the table.
        const int nRow = Find(ADlg.Data().Formats(), QStringLiteral("Format 1"));
        EXPECT_GE(nRow, 0);
        EXPECT_EQ(ADlg.lvList->ItemIndex(), nRow) << "the new row selected";
        EXPECT_EQ(ADlg.SelectedRows(), std::vector<int>{nRow});
        EXPECT_EQ(ADlg.Data().ViewData().CellText(nRow, TKeyFormatViewData::kColLong), QStringLiteral("1234"))
            << "the samples follow the editor's test number";
        EXPECT_TRUE(ADlg.btnApply->isEnabled());
        // The dialog edits a list of its own: the format is already in ADlg.Data().Formats() but
        // must not yet be in the document's.
        EXPECT_EQ(Find(g_pDbDoc->m_oKeyFmts, QStringLiteral("Format 1")), -1) << "not before OK";
        ADlg.btnOk->click();
        EXPECT_EQ(ADlg.result(), QDialog::Accepted);
        return ADlg.result();
    });
    // Looked up afresh, because nRow was an index into the dialog's list and not the document's.
    const int nIdx = Find(g_pDbDoc->m_oKeyFmts, QStringLiteral("Format 1"));
    ASSERT_GE(nIdx, 0);
    EXPECT_NE(g_pDbDoc->m_oKeyFmts[nIdx]->m_nDbRecId, 0);
    // Exactly one more than at the start: the new format was added and replaced none of the
    // others.
    EXPECT_EQ(g_pDbDoc->m_oKeyFmts.Count(), nCount + 1);

    // The key-format menu offers the new format and shows numbers in it when it is chosen there.
    QMenu* pMenu = m_pForm->Menus()->KeyFormatMenu();
    ASSERT_NE(pMenu, nullptr);
    Q_EMIT pMenu->aboutToShow(); // the menu is filled as it opens
    QAction* pItem = nullptr;
    for (QAction* a : pMenu->actions())
        if (a->text() == QStringLiteral("Format 1"))
            pItem = a;
    ASSERT_NE(pItem, nullptr);
    pItem->trigger();
    ASSERT_NE(g_pDbDoc->m_pKeyViewFmt, nullptr);
    EXPECT_EQ(g_pDbDoc->m_pKeyViewFmt->m_sName, QStringLiteral("Format 1"));
    EXPECT_EQ(TKeyNum(uint64_t(1234)).FormatNumDef(g_pDbDoc->m_pKeyViewFmt, QString()), QStringLiteral("1234"));
}

TEST_F(KeyFormatsDlgTest, RenamingMovesTheRowAndCancelAfterDeleteKeepsTheFormat)
{
    ASSERT_TRUE(StartWithFormats());
    // The names are kept in list order, so the comparison at the end catches a rename, a deletion
    // or a changed order alike.
    const QStringList before = [] {
        QStringList a;
        for (int i = 0; i < g_pDbDoc->m_oKeyFmts.Count(); ++i)
            a << g_pDbDoc->m_oKeyFmts[i]->m_sName;
        return a;
    }();
    RunFromMenu([&](TfmKeyFormatsDlg& ADlg) {
        // Renamed to sort last: its row moves there and is the one selected.
        ListViewSelectAndCenter(ADlg.lvList, Find(ADlg.Data().Formats(), QStringLiteral("Dallas")), false);
        RunEditor(ADlg.actEditChange, [](TfmKeyFormatDlg& AEd) {
            EXPECT_EQ(AEd.edtTitle->text(), QStringLiteral("Dallas"));
            AEd.edtTitle->setText(QStringLiteral("zz Dallas"));
            // Apply writes the new name into the dialog's list and turns itself off again, so the
            // Rejected below has only the window left to close.
            AEd.btnApply->click();
            EXPECT_FALSE(AEd.btnApply->isEnabled());
            return int(QDialog::Rejected); // Cancel keeps what Apply wrote into the list
        });
        const int nLast = ADlg.Data().Formats().Count() - 1;
        EXPECT_EQ(ADlg.Data().Formats()[nLast]->m_sName, QStringLiteral("zz Dallas"));
        EXPECT_EQ(ADlg.lvList->ItemIndex(), nLast);
        EXPECT_EQ(ADlg.SelectedRows(), std::vector<int>{nLast});

        // Renaming to another's name and answering no leaves both as they were.
        SetNextAnswer(TMsgBoxResult::Cancel);
        // The editor opens on the selected row, still "zz Dallas"; the Cancel queued above is used
        // up by the replace question that OK raises.
        RunEditor(ADlg.actEditChange, [](TfmKeyFormatDlg& AEd) {
            AEd.edtTitle->setText(QStringLiteral("Decimal"));
            AEd.btnOk->click();
            EXPECT_TRUE(AEd.isVisible()) << "a no keeps the editor open";
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(AskedTexts().contains(QStringLiteral("\"Decimal\" is already in the list. Replace it?")));
        EXPECT_GE(Find(ADlg.Data().Formats(), QStringLiteral("zz Dallas")), 0);
        EXPECT_GE(Find(ADlg.Data().Formats(), QStringLiteral("Decimal")), 0);

        // Delete acts on the selection, which the refused rename has left on "zz Dallas".
        ADlg.actEditDelete->trigger();
        EXPECT_EQ(Find(ADlg.Data().Formats(), QStringLiteral("zz Dallas")), -1);
        ADlg.btnCancel->click();
        return ADlg.result();
    });
    QStringList after;
    for (int i = 0; i < g_pDbDoc->m_oKeyFmts.Count(); ++i)
        after << g_pDbDoc->m_oKeyFmts[i]->m_sName;
    // Both the applied rename and the deletion lived only in the dialog's list, so "Dallas" must
    // still stand under its old name and in its old place.
    EXPECT_EQ(after, before) << "Cancel writes nothing";
}

TEST_F(KeyFormatsDlgTest, EnterOnTheTableOpensTheEditorOnlyWithoutShiftOrCtrl)
{
    ASSERT_TRUE(StartWithFormats());
    RunFromMenu([&](TfmKeyFormatsDlg& ADlg) {
        // Alt alone does not stop Enter; the Alt with Shift case shows that Shift still blocks it
        // in a combination.
        const struct
        {
            Qt::KeyboardModifiers m_nMods;
            bool m_fOpens;
        } cases[] = {
            {Qt::NoModifier, true},
            {Qt::AltModifier, true},
            {Qt::ShiftModifier, false},
            {Qt::ControlModifier, false},
            {Qt::AltModifier | Qt::ShiftModifier, false},
        };
        for (const auto& c : cases) {
            bool fOpened = false;
            SetNextFormAnswer([&](QDialog&) {
                fOpened = true;
                return int(QDialog::Rejected);
            });
            ADlg.lvList->setFocus();
            QTest::keyClick(ADlg.lvList, Qt::Key_Return, c.m_nMods);
            EXPECT_EQ(fOpened, c.m_fOpens) << int(c.m_nMods);
            // If a key press closed the dialog itself, the remaining cases would be sent to a
            // hidden table.
            if (!ADlg.isVisible())
                break;
            // In the cases where no editor opens, the answer stays queued and refers to this
            // pass's fOpened, so it has to be dropped before that variable goes out of scope.
            ResetNextAnswers();
            SetShowUnanswered(false);
        }
        return int(QDialog::Rejected);
    });
}

TEST_F(KeyFormatsDlgTest, Q5UsbTakesTheDeskReadersCardsInBothDialogsAndLetsTheReaderGo)
{
    // Started first because its endpoint goes into the settings below; as a local of the test it
    // outlives the dialogs that read from it.
    TEmuProcess reader;
    ASSERT_TRUE(reader.Start(QStringLiteral("deskreader"),
                             {QStringLiteral("--rd-code"), QStringLiteral("0x811"), QStringLiteral("--rd-proto"),
                              QStringLiteral("mif"), QStringLiteral("--rd-uid"), QStringLiteral("11223344")}))
        << reader.Error().toStdString();
    ASSERT_TRUE(StartWithFormats());
    TAppSettings& s = *g_pAppSettings;
    ChooseDeskReader(s, TPortType::ptComPort, reader.Endpoint());
    // With reader mode off and the reader closed, a later opening can only come from the dialogs'
    // own requests.
    ASSERT_FALSE(s.m_fReaderModeOn);
    ASSERT_FALSE(m_pForm->UsbReaderOpened());
    RunFromMenu([&](TfmKeyFormatsDlg& ADlg) {
        // Modal, as the window runs it: the window offers cards to the modal dialog first.
        ADlg.hide();
        // Qt applies a change of modality to a visible window only after it has been hidden and
        // shown again.
        ADlg.setModal(true);
        ADlg.show();
        EXPECT_EQ(QApplication::activeModalWidget(), &ADlg);
        ADlg.btnDeskReader->click();
        EXPECT_TRUE(ADlg.btnDeskReader->isChecked());
        // The counter holds one request for each open dialog that wants the reader: 1 for this
        // one, 2 with the editor's box ticked, and 0 once both are closed.
        EXPECT_EQ(s.m_nDeskRdInput, 1);
        EXPECT_TRUE(m_pForm->UsbReaderOpened());
        // The card on the reader reaches the dialog through the window.
        EXPECT_TRUE(WaitIdle([&] { return ADlg.Data().ViewData().LongNum().GetLength() == 4; }))
            << reader.Log().toStdString();
        const int nDallas = Find(ADlg.Data().Formats(), QStringLiteral("Dallas"));
        // The UID 11223344 is stored with 11 as the lowest byte and shown highest byte first: four
        // bytes padded with two zeros to six in the long column, and only the lowest three, 33 22
        // 11, in the short one.
        EXPECT_EQ(ADlg.Data().ViewData().CellText(nDallas, TKeyFormatViewData::kColLong),
                  QStringLiteral("00 00 44 33 22 11"));
        EXPECT_EQ(ADlg.Data().ViewData().CellText(nDallas, TKeyFormatViewData::kColShort),
                  QStringLiteral("33 22 11"));

        // The editor ticks its own box: the reader's last card at once; closing keeps the dialog's wish.
        RunEditor(ADlg.actEditAdd, [&](TfmKeyFormatDlg& AEd) {
            EXPECT_EQ(AEd.edtOriginal->text(), QString::number(0x44332211u)) << "the long sample";
            // Emptied so that the same number, 1144201745, can only reappear because ticking the
            // box fetched the last card.
            AEd.edtOriginal->clear();
            AEd.chkQ5Usb->click();
            EXPECT_TRUE(AEd.chkQ5Usb->isChecked());
            EXPECT_EQ(s.m_nDeskRdInput, 2);
            EXPECT_EQ(AEd.edtOriginal->text(), QString::number(0x44332211u));
            EXPECT_TRUE(AEd.PmInsertCard(m_pForm->LastCard())) << "cards taken while registered";
            AEd.chkQ5Usb->click();
            EXPECT_EQ(s.m_nDeskRdInput, 1);
            // Once unticked, the editor refuses the very card it took a moment ago.
            EXPECT_FALSE(AEd.PmInsertCard(m_pForm->LastCard()));
            // Ticked again so that the editor closes while still registered, which makes its
            // closing the thing that brings the count from 2 back to 1.
            AEd.chkQ5Usb->click();
            EXPECT_EQ(s.m_nDeskRdInput, 2);
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(s.m_nDeskRdInput, 1) << "the editor let its wish go as it closed";
        // The formats dialog's own request is still held, so the reader must not close together
        // with the editor.
        EXPECT_TRUE(m_pForm->UsbReaderOpened());
        ADlg.btnCancel->click();
        return ADlg.result();
    });
    EXPECT_EQ(s.m_nDeskRdInput, 0);
    // The count falls to 0 as the dialog closes, but the port may take longer, hence the wait.
    EXPECT_TRUE(WaitIdle([&] { return !m_pForm->UsbReaderOpened(); })) << "reader mode is off: the reader closes";
}

TEST_F(KeyFormatsDlgTest, WithoutAReaderQ5UsbSaysSoAndComesUp)
{
    ASSERT_TRUE(StartWithFormats());
    TAppSettings& s = *g_pAppSettings;
    ChooseAutoDeskReader(s); // and no reader present
    RunFromMenu([&](TfmKeyFormatsDlg& ADlg) {
        ADlg.btnDeskReader->click();
        // A failed opening must leave nothing behind: the button is up, the count is unchanged and
        // the dialog is not registered.
        EXPECT_FALSE(ADlg.btnDeskReader->isChecked());
        EXPECT_EQ(s.m_nDeskRdInput, 0);
        EXPECT_FALSE(ADlg.DeskRdInput().Registered());
        EXPECT_EQ(AskedTexts().size(), 1);
        // value() gives an empty string when the index is missing, so a lost message fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(AskedTexts().value(0), QStringLiteral("Cannot open Q5USB\r\nReader not found."));
        RunEditor(ADlg.actEditAdd, [&](TfmKeyFormatDlg& AEd) {
            AEd.chkQ5Usb->click();
            EXPECT_FALSE(AEd.chkQ5Usb->isChecked());
            EXPECT_EQ(s.m_nDeskRdInput, 0);
            // The texts add up over both dialogs, so the editor's own message is the second, at
            // index 1.
            EXPECT_EQ(AskedTexts().size(), 2);
            EXPECT_EQ(AskedTexts().value(1), QStringLiteral("Cannot open Q5USB\r\nReader not found."));
            return int(QDialog::Rejected);
        });
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(s.m_nDeskRdInput, 0);
}

} // namespace
