// "Task properties" offscreen over a real database: the grey boxes of several tasks, the description's
// own check, adding items and the pages they show, the shared "No parameters." sheet, the missing-item
// message, a refused apply, and "Test" of a program (a script on PATH), a backup and a sound twice.

#include "task_pages/uTaskDlg.h"

#include "task_pages/TaskDlgTestUtil.h"

#include "model/uTaskActions.h"
#include "platform/uMessageWindow.h"
#include "storage/DocTestUtil.h"
#include "support/LoopbackServer.h"
#include "support/gui/GuiWait.h"
#include "task_pages/uTaskItemListView.h"
#include "task_pages/uTaskPageList.h"
#include "task_pages/uTaskPages.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uNextAnswer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using K = TTaskDlgData::TPageKind;

// Drives the task properties dialog through its real controls and then checks both the dialog and
// the document behind it. Tests of existing tasks fill m_pDoc with AddTask, select the tasks, open
// the dialog with Show(false) and press OK or Apply; Show(true) starts with a new task that has no
// trigger and no action. Message boxes are read back through AskedTexts, so their texts are part
// of what is checked. The tests of the Test button look for an effect outside the dialog: a
// recorded file, one more backup, a line in a mail log. The last test measures the page layouts
// with the free helper functions below.
class TaskDlgTest : public TaskDlgFixture
{
protected:

    // Gives the task one trigger and one action, the minimum the dialog accepts. The document owns
    // the task after InsertTask, so the returned pointer is only borrowed.
    TTask* AddTask(const QString& AName, bool AEnabled, const QString& ADescription = {})
    {
        auto p = std::make_unique<TTask>();
        p->m_sName = AName;
        p->m_sDescription = ADescription;
        p->SetEnabled(AEnabled);
        p->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
        p->m_oActions.Insert(-1, NewTaskAction(TTaskActionType::tatCreateBackup));
        TTask* pTask = p.get();
        // Index -1 appends, so tasks keep the order of the AddTask calls and tests can address
        // them by position.
        m_pDoc->InsertTask(std::move(p), -1);
        return pTask;
    }
    // The dialog opened by Show(false) edits the selected tasks, so this has to run before it.
    void SelectAll()
    {
        for (const auto& p : m_pDoc->m_oTasks)
            p->SetSelected(true);
    }
};

// What a user clicks or types into; a combo box's editor or a list's scroll bars count as their owner.
bool IsInputWidget(const QWidget* AWidget)
{
    return qobject_cast<const QAbstractButton*>(AWidget) != nullptr || qobject_cast<const QComboBox*>(AWidget) != nullptr ||
           qobject_cast<const QLineEdit*>(AWidget) != nullptr || qobject_cast<const QAbstractSpinBox*>(AWidget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(AWidget) != nullptr || qobject_cast<const QAbstractItemView*>(AWidget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(AWidget) != nullptr || qobject_cast<const QTextEdit*>(AWidget) != nullptr;
}

// Climbs the parents up to the sheet, which is itself not tested. The line edit of an editable
// combo box is found to be inside the combo box and is skipped; otherwise the two would be
// reported as overlapping.
bool InsideInputWidget(const QWidget* AWidget, const QWidget* ASheet)
{
    for (const QWidget* p = AWidget->parentWidget(); p != nullptr && p != ASheet; p = p->parentWidget())
        if (IsInputWidget(p))
            return true;
    return false;
}

// Every visible input widget of the sheet lies wholly inside it and overlaps no other one.
void ExpectInputsApartInside(QWidget* ASheet)
{
    // Name and rectangle of each widget, the rectangle in the sheet's coordinates.
    std::vector<std::pair<QString, QRect>> aBoxes;
    for (QWidget* p : ASheet->findChildren<QWidget*>())
        if (IsInputWidget(p) && p->isVisibleTo(ASheet) && !InsideInputWidget(p, ASheet)) {
            // Used in failure messages only; a widget without an object name is reported by its
            // class, such as QLineEdit.
            const QString sName = p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName();
            // Widgets may sit in nested containers, where pos() is relative to the direct parent;
            // mapTo brings them all to one origin so that they can be compared.
            aBoxes.emplace_back(sName, QRect(p->mapTo(ASheet, QPoint(0, 0)), p->size()));
        }
    // Without this a sheet with no inputs would pass with nothing compared. The assertion leaves
    // only this helper, not the calling test.
    ASSERT_FALSE(aBoxes.empty());
    for (size_t i = 0; i < aBoxes.size(); ++i) {
        const auto& [sName, rBox] = aBoxes[i];
        EXPECT_TRUE(ASheet->rect().contains(rBox)) << sName.toStdString() << " leaves the page";
        // Starting at i + 1 compares each pair once and no box with itself. Boxes that merely
        // touch pass: one covering x 0 to 9 does not intersect one that begins at x 10.
        for (size_t j = i + 1; j < aBoxes.size(); ++j)
            EXPECT_FALSE(rBox.intersects(aBoxes[j].second))
                << sName.toStdString() << " overlaps " << aBoxes[j].first.toStdString();
    }
}

TEST_F(TaskDlgTest, ThreeTasksKeepTheirFlagsWhileGreyAndAreEnabledWhenTicked)
{
    // The first round presses OK with the box still grey, the second ticks it first; ClearTasks
    // keeps the tasks of one round out of the next.
    for (bool fTick : {false, true}) {
        m_pDoc->ClearTasks();
        AddTask("A", true);
        AddTask("B", false);
        AddTask("C", true);
        SelectAll();
        TfmTaskDlg& d = Show(false);
        // Enabled, disabled, enabled is a mixed state, hence the grey tick.
        EXPECT_EQ(d.chkEnabled->checkState(), Qt::PartiallyChecked);
        EXPECT_TRUE(d.chkEnabled->isTristate());
        EXPECT_FALSE(d.edtName->isEnabled());
        EXPECT_FALSE(d.lbPages->isVisible()) << "only the general page";
        EXPECT_FALSE(d.chkRunOnce->isTristate()) << "a common flag has no grey state";
        if (fTick) {
            d.chkEnabled->click();
            EXPECT_EQ(d.chkEnabled->checkState(), Qt::Checked) << "grey ticks on the next click";
        }
        d.btnOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        Reopen();
        // An untouched grey box must leave the mix of true, false, true alone; a ticked one sets
        // all three.
        const std::vector<bool> aExpected = fTick ? std::vector<bool>{true, true, true} : std::vector<bool>{true, false, true};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m_pDoc->m_oTasks[i]->Enabled(), aExpected[size_t(i)]) << "tick " << fTick << " task " << i;
    }
}

TEST_F(TaskDlgTest, TwoDescriptionsChangeOnlyWithDescriptionTicked)
{
    for (bool fTick : {false, true}) {
        m_pDoc->ClearTasks();
        AddTask("A", true, "first");
        AddTask("B", true, "second");
        SelectAll();
        TfmTaskDlg& d = Show(false);
        EXPECT_TRUE(d.chkDescription->isVisible());
        EXPECT_FALSE(d.chkDescription->isChecked());
        EXPECT_FALSE(d.edtDescription->isEnabled());
        // The field shows neither "first" nor "second", so nothing suggests that one text applies
        // to both tasks.
        EXPECT_TRUE(d.edtDescription->toPlainText().isEmpty());
        if (fTick) {
            d.chkDescription->click();
            EXPECT_TRUE(d.edtDescription->isEnabled());
        }
        d.btnOk->click();
        Reopen();
        // Once ticked, the field counts as the new value even when nothing was typed, so both
        // descriptions become empty.
        EXPECT_EQ(m_pDoc->m_oTasks[0]->m_sDescription, fTick ? "" : "first");
        EXPECT_EQ(m_pDoc->m_oTasks[1]->m_sDescription, fTick ? "" : "second");
    }
}

TEST_F(TaskDlgTest, NewItemsShowTheirListAndSharedNoParamsSheet)
{
    // A trigger kind whose page is not registered (date and time here; another test of the program may
    // have registered every page) shares "No parameters." too.
    SetTaskTriggerPageMaker(TTaskTriggerType::tttDateTime, {});
    TfmTaskDlg& d = Show(true);
    EXPECT_EQ(d.CurrentSheet(), d.tsGeneral);
    EXPECT_FALSE(d.btnOk->isEnabled()) << "no trigger and no action yet";
    EXPECT_FALSE(d.btnApply->isEnabled());
    // A kind without parameters leads to the list it was added to, while the date and time trigger
    // below leads to a page of its own, here the shared sheet.
    d.AddTriggerOfType(TTaskTriggerType::tttAppStartedAndReady);
    EXPECT_EQ(d.CurrentSheet(), d.tsTriggers);
    d.AddTriggerOfType(TTaskTriggerType::tttAppStartedAndReady);
    d.AddActionOfType(TTaskActionType::tatCreateBackup);
    EXPECT_EQ(d.CurrentSheet(), d.tsActions);
    EXPECT_TRUE(d.btnTest->isVisible());
    EXPECT_TRUE(d.btnOk->isEnabled());
    // Row 0 is the general page and row 1 the trigger list, whose caption carries the count.
    EXPECT_EQ(d.lbPages->item(1)->text(), "Triggers (2)");

    d.AddTriggerOfType(TTaskTriggerType::tttDateTime);
    EXPECT_EQ(d.CurrentSheet(), d.tsNoParams);

    // The first start trigger's page is the shared sheet; deleting it keeps the sheet for the second.
    d.SetCurrPage(3);
    ASSERT_EQ(d.CurrentSheet(), d.tsNoParams);
    // Three triggers become two, and the current page moves up from row 3 to row 2. The row that
    // is now number 3 is still a trigger page.
    d.DeletePageListItem(3);
    EXPECT_EQ(d.lbPages->item(1)->text(), "Triggers (2)");
    EXPECT_EQ(d.CurrPageIdx(), 2);
    d.SetCurrPage(3);
    EXPECT_EQ(d.CurrPageKind(), K::pgTrigger);
    EXPECT_EQ(d.CurrentSheet(), d.tsNoParams);
    // An index of -1 would mean the sheet had left the page control along with the deleted
    // trigger, leaving the other triggers without a page.
    EXPECT_NE(d.PageControl1->indexOf(d.tsNoParams), -1);

    // The delete icon sits 2 pixels from the row's right end.
    EXPECT_EQ(TTaskPageList::DeleteIconRect(QRect(0, 10, 100, 20)), QRect(82, 12, 16, 16));
}

TEST_F(TaskDlgTest, ApplyWithoutAnActionSaysWhatIsMissing)
{
    TfmTaskDlg& d = Show(true);
    d.AddTriggerOfType(TTaskTriggerType::tttAppStartedAndReady);
    // One trigger is a change, which is enough for Apply; OK waits until there is an action as
    // well.
    EXPECT_TRUE(d.btnApply->isEnabled());
    EXPECT_FALSE(d.btnOk->isEnabled());
    d.btnApply->click();
    // Comparing the whole list also proves that the message came up once.
    EXPECT_EQ(AskedTexts(), QStringList{"A minimum of one trigger and one action is required."});
    EXPECT_EQ(d.CurrPageKind(), K::pgActions) << "the list to fill";
    EXPECT_EQ(m_pDoc->m_oTasks.Count(), 0);
}

TEST_F(TaskDlgTest, RefusedApplyShowsTheErrorAndKeepsTheDialog)
{
    AddTask("Kept", true);
    SelectAll();
    TfmTaskDlg& d = Show(false);
    d.edtName->setText("Changed");
    // QLineEdit::setText clears the modified flag, so it is set by hand to look like typing.
    d.edtName->setModified(true);
    d.AddActionOfType(TTaskActionType::tatDelay);
    // The SQL trigger makes any update of the task table fail, so the write is refused by the
    // database itself. An empty result from Sqlite means the statement was accepted.
    ASSERT_EQ(Sqlite(m_sFile, "CREATE TRIGGER refuse BEFORE UPDATE ON task BEGIN SELECT RAISE(ABORT, 'no'); END;"),
              QString());
    d.btnOk->click();
    EXPECT_TRUE(d.isVisible()) << "OK closes only on success";
    ASSERT_EQ(AskedTexts().size(), 1);
    EXPECT_TRUE(d.btnApply->isEnabled()) << "the edits stay";
    // A refused write must not leave the new name or the added delay in the document in memory
    // either.
    EXPECT_EQ(m_pDoc->m_oTasks[0]->m_sName, "Kept");
    EXPECT_EQ(m_pDoc->m_oTasks[0]->m_oActions.Count(), 1);
    Sqlite(m_sFile, "DROP TRIGGER refuse;");
    // With the SQL trigger gone the same edits go through: the backup action from AddTask and the
    // added delay make two.
    d.btnOk->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(m_pDoc->m_oTasks[0]->m_sName, "Changed");
    EXPECT_EQ(m_pDoc->m_oTasks[0]->m_oActions.Count(), 2);
}

TEST_F(TaskDlgTest, TestStartsTheProgramAsATaskRunDoes)
{
    // A script on PATH that records its arguments and the folder it runs in.
    const QString sBin = Path("bin");
    const QString sWork = Path("work dir");
    ASSERT_TRUE(QDir().mkpath(sBin) && QDir().mkpath(sWork));
    const QString sOut = Path("recorded.txt");
    // printf repeats its format for each argument and so ends every one with a bar. The script
    // writes to a .tmp file and renames it, because the test waits for the final name and must not
    // read a half-written file.
    WriteFile(sBin + "/brelv-recorder", ("#!/bin/sh\nprintf '%s|' \"$PWD\" \"$@\" > '" + sOut + ".tmp'\nmv '" + sOut +
                                         ".tmp' '" + sOut + "'\n")
                                            .toUtf8());
    QFile::setPermissions(sBin + "/brelv-recorder", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The new folder goes in front, and the old value stays because the script needs mv. The
    // change affects the whole test process, so PATH is put back below.
    qputenv("PATH", sBin.toUtf8() + ":" + oldPath);

    TfmTaskDlg& d = Show(true);
    auto* pProg = static_cast<TProgTaskAction*>(d.Data().AddAction(TTaskActionType::tatRunProg));
    pProg->m_sProg = "brelv-recorder";
    // The quotes must group: the script has to receive two arguments, not three.
    pProg->m_sArguments = "one \"two words\"";
    pProg->m_sInitialDir = sWork;
    d.SetCurrPage(d.Data().RowOfAction(pProg));
    ASSERT_EQ(d.TestAction(), pProg);
    EXPECT_TRUE(d.btnTest->isEnabled());
    d.btnTest->click();
    // The click does not wait for the program to finish, so the test waits for its output.
    EXPECT_TRUE(WaitFor([&] { return QFile::exists(sOut); }));
    qputenv("PATH", oldPath);
    EXPECT_EQ(QString::fromUtf8(ReadFile(sOut)), sWork + "|one|two words|");
    EXPECT_EQ(m_pDoc->m_oTasks.Count(), 0) << "a test changes no task";
}

TEST_F(TaskDlgTest, TestOfABackupMakesOneAndSaysSo)
{
    TfmTaskDlg& d = Show(true);
    d.AddActionOfType(TTaskActionType::tatCreateBackup);
    ASSERT_EQ(d.CurrPageKind(), K::pgActions);
    // On the action list, Test applies to the selected row, and a new action is not selected by
    // itself.
    EXPECT_FALSE(d.btnTest->isEnabled()) << "no action selected in the list";
    d.lvActions->SelectRows({0}, 0);
    EXPECT_TRUE(d.btnTest->isEnabled());
    const int nBefore = int(Backups().size());
    d.btnTest->click();
    EXPECT_EQ(int(Backups().size()), nBefore + 1);
    EXPECT_EQ(AskedTexts(), QStringList{"Successfully."});
}

TEST_F(TaskDlgTest, TestOfAnEMailReportsHowItEnded)
{
    std::unique_ptr<TLoopbackServer> pServer = StartMailSink();
    ASSERT_NE(pServer->Port(), 0) << pServer->ErrorOutput().toStdString();
    const std::unique_ptr<TMessageWindow> pNotify = SenderReports();
    TfmTaskDlg& d = Show(true);
    auto* pMail = static_cast<TEMailTaskAction*>(d.Data().AddAction(TTaskActionType::tatSendEMail));
    // The placeholder must be expanded before sending; the log is searched for the subject with
    // the current year in its place.
    pMail->m_sSubject = "Test of %Year%";
    d.SetCurrPage(d.Data().RowOfAction(pMail));
    d.btnTest->click();
    // The result arrives after the click has returned, so the message has to be waited for.
    ASSERT_TRUE(WaitFor([] { return !AskedTexts().isEmpty(); }));
    EXPECT_EQ(AskedTexts(), QStringList{"Successfully."});
    const QString sLog = QString::fromUtf8(ReadFile(Path("smtp.log")));
    EXPECT_TRUE(sLog.contains("Test of " + QString::number(QDate::currentDate().year()))) << sLog.toStdString();

    // No server any more: the error's text is shown.
    pServer.reset();
    // The first message must be forgotten, or the next wait would end at once on the old
    // "Successfully.".
    ResetNextAnswers();
    SetShowUnanswered(false);
    d.btnTest->click();
    ASSERT_TRUE(WaitFor([] { return !AskedTexts().isEmpty(); }));
    EXPECT_NE(AskedTexts().front(), "Successfully.");
    EXPECT_FALSE(d.Tester().MessagePending());
    // The dialog goes first and the mail sender after it, both while pNotify still exists.
    m_pDlg.reset();
    m_pApp->m_oEMailSender.reset();
}

TEST_F(TaskDlgTest, EveryItemPageShowsItsControlsApartAtTheDefaultSize)
{
    // Kinds without a registered page would show the shared sheet instead of their own controls,
    // and another test here removes the date and time page.
    RegisterTaskPropertyPages();
    const TTaskTriggerType aTriggers[] = {TTaskTriggerType::tttCtrEvent, TTaskTriggerType::tttDateTime,
                                          TTaskTriggerType::tttCtrConnectLost, TTaskTriggerType::tttCtrConnectRestore};
    const TTaskActionType aActions[] = {TTaskActionType::tatRunProg,       TTaskActionType::tatPlaySound,
                                        TTaskActionType::tatSendEMail,     TTaskActionType::tatShowNotification,
                                        TTaskActionType::tatSendTelegram,  TTaskActionType::tatDelay};
    TfmTaskDlg& d = Show(true);
    const auto ExpectShownPageApart = [&d](K AKind) {
        // Lets pending layout work finish, so that the final positions are measured.
        ProcessQueued();
        // A failure leaves only the lambda, so the loops go on to the remaining kinds.
        ASSERT_EQ(d.CurrPageKind(), AKind);
        ExpectInputsApartInside(d.CurrentSheet());
    };
    for (TTaskTriggerType nType : aTriggers) {
        SCOPED_TRACE(TaskTriggerTypeName(nType).toStdString());
        d.AddTriggerOfType(nType);
        ExpectShownPageApart(K::pgTrigger);
    }
    for (TTaskActionType nType : aActions) {
        SCOPED_TRACE(TaskActionTypeToStr(nType).toStdString());
        d.AddActionOfType(nType);
        ExpectShownPageApart(K::pgAction);
    }
}

} // namespace
