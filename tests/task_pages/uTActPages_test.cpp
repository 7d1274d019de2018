// The action pages in the real task dialog, offscreen over a real database: text typed and never
// committed is taken on leaving the page, a window state the list does not offer is kept, an empty
// program or sound file is refused, "Run the program" starts a script on PATH with its arguments split
// before the variables are expanded (a value with a blank or a quote stays one argument) and plays a
// ".WAV" instead, "Show in the file manager" and browsing find a bare name along PATH (a dbus-send script
// records what the file manager is asked), the variable editors fill their fields, the volume's label
// and value, the e-mail recipients' error look, and the defaults a new notification or Telegram action
// leaves for the next one.

#include "task_pages/uTActEMailPg.h"
#include "task_pages/uTActNotifPg.h"
#include "task_pages/uTActProgPg.h"
#include "task_pages/uTActSoundPg.h"
#include "task_pages/uTActTgPg.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTaskPages.h"

#include "task_pages/TaskDlgTestUtil.h"

#include "model/uTaskActions.h"
#include "storage/DocTestUtil.h"
#include "support/gui/GuiWait.h"
#include "task_pages/uInputEditVarDlg.h"
#include "task_pages/uInputMemoVarDlg.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using K = TTaskDlgData::TPageKind;

// Records the sounds the pages ask the main window for.
// Records the sounds played, and the popups shown.
class TSoundRecorder : public TShownRecorder
{
public:
    // Notes the path and the volume as one string, such as "x.WAV @1000", and plays nothing. The
    // callback is dropped without being called, so a test must not wait for the end of a sound.
    void PlaySoundFile(const QString& APath, uint32_t AVolume, std::function<void()>, const void*) override
    {
        m_aSounds << QStringLiteral("%1 @%2").arg(APath).arg(AVolume);
    }
    QStringList m_aSounds;
};

// Gives each test a recorder in place of the main window and a folder of its own in front of PATH,
// then shows the task dialog over the document. Two copies of an action matter throughout: the one
// in the dialog's Data(), which the pages edit, and the one in the document, which StoredAction
// returns and which changes on Apply or OK. NewPage and PageFor lead to the page of a dialog's
// action, ShowStored opens an existing one.
class TActPagesTest : public TaskDlgFixture
{
protected:
    void SetUp() override
    {
        TaskDlgFixture::SetUp();
        // The pages have to be registered before a dialog is shown, since the tests look up the
        // page of an action through PageOf.
        RegisterTaskPropertyPages();
        // The global pointer is saved and replaced for the length of the test; TearDown puts it
        // back before the recorder, a member, is destroyed.
        m_pOldWnd = g_pAppMainWnd;
        g_pAppMainWnd = &m_oWnd;
        m_sBin = Path("bin");
        ASSERT_TRUE(QDir().mkpath(m_sBin));
        m_aOldPath = qgetenv("PATH");
        // The test's folder comes first, so a script named dbus-send hides the system's one. The
        // old PATH stays behind it, as the scripts need tools such as mv.
        qputenv("PATH", m_sBin.toUtf8() + ":" + m_aOldPath);
    }
    void TearDown() override
    {
        // The dialog goes first, while the main window pointer and PATH are still those it was
        // working with.
        m_pDlg.reset();
        g_pAppMainWnd = m_pOldWnd;
        qputenv("PATH", m_aOldPath);
        TaskDlgFixture::TearDown();
    }

    // An executable script in the folder on PATH.
    QString Script(const QString& AName, const QByteArray& ABody)
    {
        const QString sPath = m_sBin + "/" + AName;
        WriteFile(sPath, "#!/bin/sh\n" + ABody + "\n");
        // WriteFile leaves no guarantee of an execute permission, and without one the script could
        // not be started by name.
        QFile::setPermissions(sPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return sPath;
    }
    // A script that writes its folder and its arguments, one a line, to AOut (whole, once done).
    QString Recorder(const QString& AName, const QString& AOut)
    {
        // The first line is the working folder, then come the arguments, one a line. The output is
        // written under a ".tmp" name and renamed when complete, so the file under its final name
        // is never half written and its mere existence tells that the script is done.
        return Script(AName, ("{ printf '%s\\n' \"$PWD\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + AOut +
                              ".tmp' && mv '" + AOut + ".tmp' '" + AOut + "'")
                                 .toUtf8());
    }
    // Waits for a Recorder script to finish and returns its lines, or an empty list if the file
    // does not appear in time.
    QStringList Recorded(const QString& AOut)
    {
        if (!WaitFor([&] { return QFile::exists(AOut); }))
            return {};
        QStringList a = QString::fromUtf8(ReadFile(AOut)).split('\n');
        // The text ends with a line break, so split leaves an empty string at the end, which is
        // not an argument.
        a.removeLast();
        // Removed so that the next call waits for a new run instead of reading the old one again.
        QFile::remove(AOut);
        return a;
    }

    // The dialog in edit mode over one stored task holding AAction (and a start trigger).
    TfmTaskDlg& ShowStored(std::unique_ptr<TTaskAction> AAction)
    {
        // The start trigger makes the task complete enough to be saved, so a test can press OK at
        // once.
        auto p = std::make_unique<TTask>();
        p->m_sName = "Stored";
        p->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
        p->m_oActions.Insert(-1, std::move(AAction));
        // The selection decides which task is edited: Show(false) opens the dialog on the selected
        // one.
        p->SetSelected(true);
        m_pDoc->InsertTask(std::move(p), -1);
        return Show(false);
    }
    // The page of an action of the dialog, shown.
    template <class TPage> TPage& PageFor(TTaskAction* AAction)
    {
        // AAction must be one of the dialog's own actions, from Data(), not the document's, since
        // both the row and the page are looked up in the dialog. The page is made current first,
        // so that typing and clicking reach a visible widget.
        m_pDlg->SetCurrPage(m_pDlg->Data().RowOfAction(AAction));
        auto* pPage = dynamic_cast<TPage*>(m_pDlg->PageOf(AAction));
        EXPECT_NE(pPage, nullptr);
        return *pPage;
    }
    // A new action is appended, so its page is found through the last index of the list.
    template <class TPage> TPage& NewPage(TTaskActionType AType)
    {
        m_pDlg->AddActionOfType(AType);
        return PageFor<TPage>(m_pDlg->Data().m_oActions[m_pDlg->Data().m_oActions.Count() - 1]);
    }
    // The first action of the first task in the document. Call it again after saving or Reopen
    // rather than keeping the pointer, because the object may have been replaced.
    TTaskAction* StoredAction() { return m_pDoc->m_oTasks[0]->m_oActions[0]; }
    static void Type(QWidget* AWidget, const QString& AText) { QTest::keyClicks(AWidget, AText); }
    // Replaces the edit's text as the user would.
    static void Retype(QLineEdit* AEdit, const QString& AText)
    {
        // Goes through key presses, so the page sees the same signals as from a user. The
        // Backspace is needed for an empty AText, where no typed character would replace the
        // selection.
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Backspace);
        Type(AEdit, AText);
    }
    static void ClickButton(TCustomToolEdit* AEdit, int AButton)
    {
        // Clicks the button's glyph widget with the mouse, so the index is the button's place in
        // the edit's own list and differs in meaning from one edit to another.
        QTest::mouseClick(AEdit->Buttons()[AButton]->Glyph(), Qt::LeftButton);
    }

    TSoundRecorder m_oWnd;
    IAppMainWnd* m_pOldWnd = nullptr;
    QString m_sBin;
    QByteArray m_aOldPath;
};

// Follows the typed text from the page into the dialog's action, then checks that a window state
// unknown to the list survives loading and saving.
TEST_F(TActPagesTest, TypedTextIsTakenOnLeavingAndAWindowStateTheListLacksIsKept)
{
    TfmTaskDlg& d = Show(true);
    auto& pg = NewPage<TfmTActProgPg>(TTaskActionType::tatRunProg);
    auto* pAction = static_cast<TProgTaskAction*>(d.Data().m_oActions[0]);
    EXPECT_EQ(d.CurrentSheet(), pg.parentWidget());
    EXPECT_EQ(pg.cbWindowState->currentText(), "Normal");
    Type(pg.edtProg, "brelv-tool");
    Type(pg.edtArgs, "-v %Year%");
    Type(pg.edtInitialDir, "/tmp");
    // The list index and the stored code are different numbers: entry 1 is "Hidden" and is stored
    // as 0.
    pg.cbWindowState->setCurrentIndex(1);
    pg.chkProgWaitCompletion->click();
    EXPECT_TRUE(d.btnApply->isEnabled());
    EXPECT_EQ(pAction->m_sProg, "") << "nothing is taken while the page is shown";
    // Going to another page is what makes the page write its fields into the action.
    d.SetCurrPage(0);
    EXPECT_EQ(pAction->m_sProg, "brelv-tool");
    EXPECT_EQ(pAction->m_sArguments, "-v %Year%");
    EXPECT_EQ(pAction->m_sInitialDir, "/tmp");
    EXPECT_EQ(pAction->m_nShowWnd, 0) << "Hidden";
    EXPECT_TRUE(pAction->m_fWaitProg);

    // A stored show-window code of 5 shows no state and is written back as 5.
    m_pDlg.reset();
    auto pStored = std::make_unique<TProgTaskAction>();
    pStored->m_sProg = "brelv-tool";
    pStored->m_nShowWnd = 5;
    TfmTaskDlg& e = ShowStored(std::move(pStored));
    auto& pg5 = PageFor<TfmTActProgPg>(e.Data().m_oActions[0]);
    // No entry is selected, so the page has to keep the 5 itself; taking the state from the list
    // would lose it on saving.
    EXPECT_EQ(pg5.cbWindowState->currentIndex(), -1);
    EXPECT_FALSE(e.btnApply->isEnabled()) << "loading marks nothing modified";
    // An unrelated field is changed so that OK has something to save, and the page writes its
    // fields back with the state still unselected.
    Type(pg5.edtArgs, "x");
    e.btnOk->click();
    Reopen();
    EXPECT_EQ(static_cast<TProgTaskAction*>(StoredAction())->m_nShowWnd, 5);
    EXPECT_EQ(static_cast<TProgTaskAction*>(StoredAction())->m_sArguments, "x");
}

// Runs the same steps for both action types, whose pages share the rule that the file must be
// filled in.
TEST_F(TActPagesTest, AnEmptyProgramOrSoundFileIsRefused)
{
    for (TTaskActionType nType : {TTaskActionType::tatRunProg, TTaskActionType::tatPlaySound}) {
        // The recorded questions must start empty for each type, as the check below expects
        // exactly one.
        ResetNextAnswers();
        SetShowUnanswered(false);
        TfmTaskDlg& d = Show(true);
        // With a trigger in place the empty file is what the dialog has to complain about.
        d.AddTriggerOfType(TTaskTriggerType::tttAppStartedAndReady);
        d.AddActionOfType(nType);
        TTaskAction* pAction = d.Data().m_oActions[0];
        QWidget* pEdit = nType == TTaskActionType::tatRunProg
                             ? static_cast<QWidget*>(dynamic_cast<TfmTActProgPg*>(d.PageOf(pAction))->edtProg)
                             : dynamic_cast<TfmTActSoundPg*>(d.PageOf(pAction))->edtSoundFile;
        // The page is left before OK is pressed, so the refusal has to bring the right page back
        // and focus its edit.
        d.SetCurrPage(0);
        d.btnOk->click();
        EXPECT_EQ(AskedTexts(), QStringList{"The field must be filled in."});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.CurrPageKind(), K::pgAction) << "the faulty page is shown";
        EXPECT_EQ(d.focusWidget(), pEdit);
        // A refused task is not inserted into the document, not even in part.
        EXPECT_EQ(m_pDoc->m_oTasks.Count(), 0);
    }
}

// The order is the point: the argument line is split first and the variables are expanded in each
// piece afterwards. Expanding first would break the value with its blank and quotes into several
// arguments.
TEST_F(TActPagesTest, RunTheProgramKeepsAVariablesBlanksAndQuotesInOneArgument)
{
    const QString sOut = Path("run.txt");
    Recorder("brelv-recorder", sOut);
    const QString sWork = Path("work dir");
    ASSERT_TRUE(QDir().mkpath(sWork));
    qputenv("BRELV_PAGE_ARG", "a b \"c\"");
    qputenv("BRELV_PAGE_WORK", sWork.toUtf8());

    TfmTaskDlg& d = Show(true);
    auto& pg = NewPage<TfmTActProgPg>(TTaskActionType::tatRunProg);
    Type(pg.edtProg, "brelv-recorder");
    // Splits into four pieces: the variable, "two words" without its quotes, "plain;$(touch" and
    // "pwned)". No shell reads the line, so the semicolon and the $( ) arrive as ordinary
    // characters.
    Type(pg.edtArgs, "%BRELV_PAGE_ARG% \"two words\" plain;$(touch pwned)");
    Type(pg.edtInitialDir, "%BRELV_PAGE_WORK%");
    ClickButton(pg.edtProg, 0);
    // The first entry is the script's working folder, which also shows that the variable in the
    // initial directory was expanded, blank included.
    const QStringList aExpected{sWork, "a b \"c\"", "two words", "plain;$(touch", "pwned)"};
    EXPECT_EQ(Recorded(sOut), aExpected);
    // The action keeps the template, not the expanded values, so a later run expands the variables
    // anew.
    EXPECT_EQ(static_cast<TProgTaskAction*>(d.Data().m_oActions[0])->m_sArguments,
              "%BRELV_PAGE_ARG% \"two words\" plain;$(touch pwned)")
        << "running stores the values in the action";

    // "Test" of the dialog starts it the same way.
    d.btnTest->click();
    // Recorded deleted the file of the first run, so this can only be the output of a second
    // start.
    EXPECT_EQ(Recorded(sOut), aExpected);
    EXPECT_TRUE(AskedTexts().isEmpty());
    qunsetenv("BRELV_PAGE_ARG");
    qunsetenv("BRELV_PAGE_WORK");

    // A program that cannot be started is told.
    Retype(pg.edtProg, Path("nosuch/prog"));
    ClickButton(pg.edtProg, 0);
    ASSERT_EQ(AskedTexts().size(), 1);
    // 2 is the system's error number for a file or folder that does not exist.
    EXPECT_TRUE(AskedTexts()[0].contains("Code: 2")) << AskedTexts()[0].toStdString();
}

// A path ending in ".wav", in upper or lower case, goes to the main window as a sound instead of
// being started. The second name shows that variables are expanded before the path is handed over.
TEST_F(TActPagesTest, AWavProgramPathPlaysInAnyCase)
{
    TfmTaskDlg& d = Show(true);
    auto& pg = NewPage<TfmTActProgPg>(TTaskActionType::tatRunProg);
    for (const char* sName : {"x.WAV", "%Year%.wav"}) {
        Retype(pg.edtProg, sName);
        ClickButton(pg.edtProg, 0);
    }
    // The volume is in tenths of a percent, as the sound page shows 333 as "33.3 %", so 1000 is
    // the full volume.
    EXPECT_EQ(m_oWnd.m_aSounds,
              QStringList({"x.WAV @1000", QString::number(QDate::currentDate().year()) + ".wav @1000"}));
    EXPECT_TRUE(AskedTexts().isEmpty());
    EXPECT_EQ(d.CurrPageKind(), K::pgAction);
}

// Tries both kinds of notification with and without what they need: the balloon tip needs a system
// tray, the popup window needs the main window but no tray.
TEST_F(TActPagesTest, TestOfANotificationThatCannotShowSaysWhy)
{
    // Each case lists the type, whether a window and a tray exist, and the titles and messages
    // expected. One of the last two is empty in each case: a notification is either shown or
    // explained.
    const struct
    {
        TNotificationType nType;
        bool fWindow;
        bool fTray;
        QStringList aShown;
        QStringList aAsked;
    } cases[] = {
        {TNotificationType::ntBalloonTip, true, true, {"Door"}, {}},
        {TNotificationType::ntBalloonTip,
         true,
         false,
         {},
         {"Notification \"Door\" not shown: the desktop has no system tray."}},
        {TNotificationType::ntPopupWindow, true, false, {"Door"}, {}},
        {TNotificationType::ntPopupWindow,
         false,
         true,
         {},
         {"Notification \"Door\" not shown: the program has no main window."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << int(c.nType) << ", window " << c.fWindow << ", tray " << c.fTray);
        m_pDlg.reset();
        // ShowStored adds one more task in each round and selects it; the earlier ones are
        // deselected so that the dialog opens on the new task alone.
        for (const auto& p : m_pDoc->m_oTasks)
            p->SetSelected(false);
        ResetNextAnswers();
        SetShowUnanswered(false);
        m_oWnd.m_aShown.clear();
        m_oWnd.m_fTray = c.fTray;
        auto pNotif = std::make_unique<TShowNotifTaskAction>();
        pNotif->m_sTitle = "Door";
        pNotif->m_nNotifType = c.nType;
        TfmTaskDlg& d = ShowStored(std::move(pNotif));
        PageFor<TfmTActNotifPg>(d.Data().m_oActions[0]);
        // The window is taken away just for the click. The dialog is built with it in place, and
        // the recorder is put back before the results are read.
        g_pAppMainWnd = c.fWindow ? &m_oWnd : nullptr;
        d.btnTest->click();
        g_pAppMainWnd = &m_oWnd;
        EXPECT_EQ(m_oWnd.m_aShown, c.aShown);
        EXPECT_EQ(AskedTexts(), c.aAsked);
    }
}

// A script named dbus-send stands in front of the real one on PATH and records its arguments, so
// the test reads what the file manager would be asked without one running.
TEST_F(TActPagesTest, ExplorerAndBrowsingFindABareNameAlongThePath)
{
    const QString sShown = Path("shown.txt");
    Recorder("dbus-send", sShown);
    const QString sProg = Script("brelv-tool", "exit 0");
    TfmTaskDlg& d = Show(true);
    auto& pg = NewPage<TfmTActProgPg>(TTaskActionType::tatRunProg);
    Type(pg.edtProg, "brelv-tool");
    ClickButton(pg.edtProg, 2);
    QStringList aShown = Recorded(sShown);
    ASSERT_FALSE(aShown.isEmpty());
    // The typed name had no folder; the full path in the request shows that it was looked up along
    // PATH.
    EXPECT_TRUE(aShown.contains("array:string:file://" + sProg)) << aShown.join(' ').toStdString();

    // Typed with a slash at the end, while the request expected below has none; contains compares
    // whole entries, so a leftover slash would not match.
    Type(pg.edtInitialDir, m_sBin + "/");
    ClickButton(pg.edtInitialDir, 1);
    aShown = Recorded(sShown);
    EXPECT_TRUE(aShown.contains("array:string:file://" + m_sBin)) << aShown.join(' ').toStdString();

    // Nothing to show: the file manager is not asked.
    Retype(pg.edtInitialDir, m_sBin + "/gone");
    pg.ShowInitialDirInExplorer();
    // Recorded removed the file of the request before, so its absence here means that no new
    // request has been written.
    EXPECT_FALSE(QFile::exists(sShown));

    // Browsing starts at the file found; the chosen file becomes the program.
    const QString sChosen = Script("brelv-other", "exit 0");
    // The file name has to be queued before the click, because the browse button asks for it at
    // once.
    SetNextFileName(sChosen);
    ClickButton(pg.edtProg, 1);
    ASSERT_EQ(AskedFiles().size(), 1u);
    // The dialog asked to start in the folder where the bare name was found, with the name given
    // separately.
    EXPECT_EQ(AskedFiles()[0].sInitialDir, m_sBin);
    EXPECT_EQ(AskedFiles()[0].sFileName, "brelv-tool");
    EXPECT_EQ(AskedFiles()[0].sFilter, "All files (*.*)|*.*");
    EXPECT_EQ(pg.edtProg->text(), sChosen);
    // Unlike typed text, a browsed file is in the page's data at once, without leaving the page.
    EXPECT_EQ(pg.Data().m_sProg, sChosen);
    EXPECT_TRUE(d.btnApply->isEnabled());
}

// Opens the editors by key, by mouse and by the button's handler, and checks for each the title,
// the text it was given and where the answer goes.
TEST_F(TActPagesTest, TheVariableEditorsFillTheirFields)
{
    TfmTaskDlg& d = Show(true);
    auto& pg = NewPage<TfmTActProgPg>(TTaskActionType::tatRunProg);
    Type(pg.edtArgs, "-v");
    QString sTitle;
    QString sGiven;
    auto answer = [&](const QString& ANew) {
        // ANew is captured by value because the answer runs later, when the parameter no longer
        // exists; the two strings are captured by reference so that the test can read them. The
        // cast to the common base lets one answer serve the one-line and the multi-line editor.
        SetNextFormAnswer([&sTitle, &sGiven, ANew](QDialog& AForm) {
            auto& dlg = dynamic_cast<TfmInputVarDlgBase&>(AForm);
            sTitle = dlg.Data().m_sName;
            sGiven = dlg.Data().m_sValue;
            dlg.Data().m_sValue = ANew;
            return int(QDialog::Accepted);
        });
    };
    answer("-v %HOME%");
    // Ctrl+Down in the edit opens its variable editor.
    QTest::keyClick(pg.edtArgs, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(sTitle, "Arguments");
    EXPECT_EQ(sGiven, "-v") << "the typed text goes to the editor";
    EXPECT_EQ(pg.edtArgs->text(), "-v %HOME%");
    answer("/opt");
    ClickButton(pg.edtInitialDir, 2);
    EXPECT_EQ(sTitle, "Initial directory");
    d.SetCurrPage(0);
    auto* pAction = static_cast<TProgTaskAction*>(d.Data().m_oActions[0]);
    EXPECT_EQ(pAction->m_sArguments, "-v %HOME%");
    EXPECT_EQ(pAction->m_sInitialDir, "/opt");

    // The message editors: the notification's memo changes (and marks modified) only with a new value.
    m_pDlg.reset();
    auto pNotif = std::make_unique<TShowNotifTaskAction>();
    pNotif->m_sText = "same";
    TfmTaskDlg& e = ShowStored(std::move(pNotif));
    auto& np = PageFor<TfmTActNotifPg>(e.Data().m_oActions[0]);
    // The editor is accepted with the text it was given, which must not count as a change: Apply
    // stays disabled.
    answer("same");
    np.btnNotifEditMsg->click();
    EXPECT_EQ(sTitle, "Message");
    EXPECT_FALSE(e.btnApply->isEnabled());
    answer("changed %Year%");
    np.btnNotifEditMsg->click();
    EXPECT_EQ(np.edtNotifText->toPlainText(), "changed %Year%");
    EXPECT_TRUE(e.btnApply->isEnabled());
    answer("Title %Day%");
    np.edtNotifTitle->Buttons()[0]->OnClick(np.edtNotifTitle);
    EXPECT_EQ(sTitle, "Title");
    e.btnOk->click();
    Reopen();
    const auto* pSaved = static_cast<TShowNotifTaskAction*>(StoredAction());
    EXPECT_EQ(pSaved->m_sText, "changed %Year%");
    EXPECT_EQ(pSaved->m_sTitle, "Title %Day%");
}

// Compares three places: the slider on the page, the dialog's action and the document. For a sound
// the action is written by saving, not by leaving the page as for a program.
TEST_F(TActPagesTest, TheVolumeShowsItsPercentageAndIsWrittenOnlyBySaving)
{
    auto pSound = std::make_unique<TSoundTaskAction>();
    pSound->m_sSoundFile = "/sounds/old.wav";
    pSound->m_nSoundVolume = 333;
    TfmTaskDlg& d = ShowStored(std::move(pSound));
    auto* pAction = static_cast<TSoundTaskAction*>(d.Data().m_oActions[0]);
    auto& pg = PageFor<TfmTActSoundPg>(pAction);
    EXPECT_EQ(pg.labSoundVolumeV->text(), "33.3 %");
    EXPECT_EQ(pg.trSoundVolume->value(), 333);
    // Zero is a valid volume and keeps its decimal, "0.0 %".
    pg.trSoundVolume->setValue(0);
    EXPECT_EQ(pg.labSoundVolumeV->text(), "0.0 %");
    EXPECT_TRUE(d.btnApply->isEnabled());
    Retype(pg.edtSoundFile, "%Year%.wav");
    d.SetCurrPage(0);
    // The page already holds 0 while the action still has 333; the OK below is what carries the
    // new volume over.
    EXPECT_EQ(pAction->m_nSoundVolume, 333u) << "leaving the page does not write the action";
    d.btnOk->click();
    Reopen();
    const auto* pSaved = static_cast<TSoundTaskAction*>(StoredAction());
    EXPECT_EQ(pSaved->m_nSoundVolume, 0u);
    EXPECT_EQ(pSaved->m_sSoundFile, "%Year%.wav") << "the template is stored";

    // An emptied file is refused and the action keeps its values.
    m_pDlg.reset();
    // The dialog in edit mode opens on the selected task, so the task has to be selected again
    // after the document was reopened.
    m_pDoc->m_oTasks[0]->SetSelected(true);
    TfmTaskDlg& e = Show(false);
    auto& pg2 = PageFor<TfmTActSoundPg>(e.Data().m_oActions[0]);
    pg2.edtSoundFile->selectAll();
    QTest::keyClick(pg2.edtSoundFile, Qt::Key_Delete);
    // A valid change is made next to the invalid one, to show that the refusal holds back the
    // whole page: the volume stays 0 and does not become 500.
    pg2.trSoundVolume->setValue(500);
    e.btnApply->click();
    EXPECT_EQ(AskedTexts(), QStringList{"The field must be filled in."});
    const auto* pKept = static_cast<TSoundTaskAction*>(e.Data().m_oActions[0]);
    EXPECT_EQ(pKept->m_sSoundFile, "%Year%.wav");
    EXPECT_EQ(pKept->m_nSoundVolume, 0u);
}

// The error look is a hint and not a refusal: a malformed address is marked, yet OK saves it
// without asking anything.
TEST_F(TActPagesTest, AMalformedRecipientShowsTheErrorLookAndIsSavedAllTheSame)
{
    TfmTaskDlg& d = Show(true);
    d.AddTriggerOfType(TTaskTriggerType::tttAppStartedAndReady);
    auto& pg = NewPage<TfmTActEMailPg>(TTaskActionType::tatSendEMail);
    // One bad address in a list is enough for the error look, and an empty field has none. The
    // empty case comes last, so the field is empty when "ops@" is typed below.
    const struct
    {
        const char* to;
        bool error;
    } cases[] = {{"ops@example.org, boss@example.org", false}, {"ops@example.org, boss@", true}, {"", false}};
    for (const auto& c : cases) {
        Retype(pg.edtEMailTo, c.to);
        // Called directly, since the check would otherwise depend on when the edit runs it by
        // itself.
        pg.edtEMailTo->ValidateEdit();
        EXPECT_EQ(pg.edtEMailTo->ErrorMode(), c.error) << c.to;
        EXPECT_EQ(pg.Data().m_sEMailTo, c.to) << "the check takes the text";
    }
    Type(pg.edtEMailTo, "ops@");
    Type(pg.edtEMailSubject, "Door %Year%");
    Type(pg.edtEMailMsg, "line 1");
    QTest::keyClick(pg.edtEMailMsg, Qt::Key_Return);
    Type(pg.edtEMailMsg, "line 2");
    d.btnOk->click();
    EXPECT_TRUE(AskedTexts().isEmpty());
    ASSERT_EQ(m_pDoc->m_oTasks.Count(), 1);
    Reopen();
    const auto* pSaved = static_cast<TEMailTaskAction*>(StoredAction());
    EXPECT_EQ(pSaved->m_sTo, "ops@");
    EXPECT_EQ(pSaved->m_sSubject, "Door %Year%");
    EXPECT_EQ(pSaved->m_sMessage, "line 1\nline 2");
}

// The chosen type becomes the default when a new action is applied. Editing a stored action leaves
// the default alone.
TEST_F(TActPagesTest, ANewNotificationsTypeBecomesTheNextDefaultAndAStoredOnesDoesNot)
{
    m_oSettings.m_nNewNotifType = TNotificationType::ntPopupWindow;
    TfmTaskDlg& d = Show(true);
    d.AddTriggerOfType(TTaskTriggerType::tttAppStartedAndReady);
    auto& pg = NewPage<TfmTActNotifPg>(TTaskActionType::tatShowNotification);
    EXPECT_EQ(pg.cbNotifType->currentText(), "Desktop notification");
    // The cells run information, warning, error from column 1 to column 3, so one step to the
    // right gives the warning icon saved below.
    EXPECT_EQ(pg.gridNotifIconType->Column(), 1) << "information";
    pg.cbNotifType->setCurrentIndex(2);
    QTest::keyClick(pg.gridNotifIconType, Qt::Key_Right);
    // Apply keeps the dialog open, so the action added next can show that the default already
    // holds for it.
    d.btnApply->click();
    EXPECT_EQ(m_oSettings.m_nNewNotifType, TNotificationType::ntBalloonTip);
    auto& next = NewPage<TfmTActNotifPg>(TTaskActionType::tatShowNotification);
    EXPECT_EQ(next.cbNotifType->currentText(), "Tooltip in the notification area");
    d.btnOk->click();
    Reopen();
    const auto* pSaved = static_cast<TShowNotifTaskAction*>(StoredAction());
    EXPECT_EQ(pSaved->m_nNotifType, TNotificationType::ntBalloonTip);
    EXPECT_EQ(pSaved->m_nIconType, TLogMsgType::lmWarning);

    // A stored action: its error icon is the fourth cell; changing its type keeps the default.
    m_pDlg.reset();
    // The old task is removed so that StoredAction, which takes the first task, refers to the one
    // inserted next.
    m_pDoc->ClearTasks();
    auto pStored = std::make_unique<TShowNotifTaskAction>();
    pStored->m_nIconType = TLogMsgType::lmError;
    TfmTaskDlg& e = ShowStored(std::move(pStored));
    auto& pgs = PageFor<TfmTActNotifPg>(e.Data().m_oActions[0]);
    EXPECT_EQ(pgs.gridNotifIconType->Column(), 3);
    pgs.cbNotifType->setCurrentIndex(0);
    e.btnOk->click();
    // Entry 0 is a different type, ntNotificationsWnd, so an unwanted update of the default would
    // be seen here.
    EXPECT_EQ(m_oSettings.m_nNewNotifType, TNotificationType::ntBalloonTip);
    EXPECT_EQ(static_cast<TShowNotifTaskAction*>(StoredAction())->m_nNotifType, TNotificationType::ntNotificationsWnd);
}

// The same rule as for notifications, here with a format and two switches that are remembered
// together.
TEST_F(TActPagesTest, ANewTelegramsFormatAndSilenceBecomeTheNextDefaultsAndAStoredOnesDoNot)
{
    TfmTaskDlg& d = Show(true);
    d.AddTriggerOfType(TTaskTriggerType::tttAppStartedAndReady);
    auto& pg = NewPage<TfmTActTgPg>(TTaskActionType::tatSendTelegram);
    EXPECT_TRUE(pg.rbTgPlainText->isChecked());
    pg.rbTgHTML->click();
    pg.chkTgSilent->click();
    Type(pg.edtTgTo, "-1001");
    Type(pg.edtTgMessage, "<b>%Year%</b>");
    d.btnApply->click();
    EXPECT_EQ(m_oSettings.m_nTgFormat, TTgTextFormat::ttfHTML);
    EXPECT_TRUE(m_oSettings.m_fTgSilent);
    // This switch was not touched, so its default stays off while the other two change.
    EXPECT_FALSE(m_oSettings.m_fTgNoPreview);
    auto& next = NewPage<TfmTActTgPg>(TTaskActionType::tatSendTelegram);
    EXPECT_TRUE(next.rbTgHTML->isChecked());
    EXPECT_TRUE(next.chkTgSilent->isChecked());
    m_pDlg.reset();

    // A stored action with a format out of range shows plain text; changing it keeps the defaults.
    m_pDoc->ClearTasks();
    auto pStored = std::make_unique<TSendTgTaskAction>();
    // 7 is no known format. The page must still have one button checked and falls back to plain
    // text.
    pStored->m_nFormat = TTgTextFormat(7);
    TfmTaskDlg& e = ShowStored(std::move(pStored));
    auto& pgs = PageFor<TfmTActTgPg>(e.Data().m_oActions[0]);
    EXPECT_TRUE(pgs.rbTgPlainText->isChecked());
    pgs.gbTgMarkdown->click();
    pgs.chkTgNoPreview->click();
    e.btnOk->click();
    // The stored action was changed to Markdown and its preview turned off, but the defaults are
    // still those left by the new action.
    EXPECT_EQ(m_oSettings.m_nTgFormat, TTgTextFormat::ttfHTML);
    EXPECT_FALSE(m_oSettings.m_fTgNoPreview);
    const auto* pSaved = static_cast<TSendTgTaskAction*>(StoredAction());
    EXPECT_EQ(pSaved->m_nFormat, TTgTextFormat::ttfMarkdown);
    EXPECT_TRUE(pSaved->m_fNoPreview);
}

// Sends a real message to a local mail server and reads it back from the server's log. Test takes
// the text from the page, and neither the dialog's action nor the document may change by it.
TEST_F(TActPagesTest, TestSendsTheEMailAsItIsOnScreen)
{
    std::unique_ptr<TLoopbackServer> pServer = StartMailSink();
    // The server has to be listening before the click; port 0 means that it did not start.
    ASSERT_NE(pServer->Port(), 0) << pServer->ErrorOutput().toStdString();
    // Held in a local to the end of the test, because sending goes on after the click and its
    // outcome is reported later.
    const std::unique_ptr<TMessageWindow> pNotify = SenderReports();
    TfmTaskDlg& d = Show(true);
    d.AddActionOfType(TTaskActionType::tatSendEMail);
    TTaskAction* pAction = d.Data().m_oActions[0];
    auto* pg = dynamic_cast<TfmTActEMailPg*>(d.PageOf(pAction));
    ASSERT_NE(pg, nullptr);
    QTest::keyClicks(pg->edtEMailSubject, "Door report");
    QTest::keyClicks(pg->edtEMailMsg, "First line");
    QTest::keyClick(pg->edtEMailMsg, Qt::Key_Return);
    QTest::keyClicks(pg->edtEMailMsg, "second line");
    d.btnTest->click();
    // The click returns before the message is sent, so the result box is waited for.
    ASSERT_TRUE(WaitFor([] { return !AskedTexts().isEmpty(); }));
    EXPECT_EQ(AskedTexts(), QStringList{"Successfully."});
    QJsonObject oData;
    // The log holds one JSON object a line for each step of the transfer; the one named "data"
    // carries the message itself.
    for (const QJsonObject& o : ReadJsonLines(Path("smtp.log")))
        if (o.value("event").toString() == "data")
            oData = o;
    EXPECT_EQ(oData.value("subject").toString(), "Door report");
    // Mail lines end in CR LF and the body may end with a line break, so both are evened out
    // before comparing.
    EXPECT_EQ(oData.value("body").toString().trimmed().replace("\r\n", "\n"), "First line\nsecond line");
    EXPECT_EQ(m_pDoc->m_oTasks.Count(), 0) << "a test changes no task";
    EXPECT_TRUE(static_cast<TEMailTaskAction*>(pAction)->m_sSubject.isEmpty()) << "nor the dialog's action";
    // The dialog goes before the sender, and both go before the local window and server, which are
    // destroyed when the test returns.
    m_pDlg.reset();
    m_pApp->m_oEMailSender.reset();
}

// The title and the icon are chosen on the page and not saved, so what the recorder receives must
// come from the screen.
TEST_F(TActPagesTest, TestShowsTheNotificationAsItIsOnScreen)
{
    m_oSettings.m_nNewNotifType = TNotificationType::ntPopupWindow;
    TfmTaskDlg& d = Show(true);
    d.AddActionOfType(TTaskActionType::tatShowNotification);
    auto* pg = dynamic_cast<TfmTActNotifPg*>(d.PageOf(d.Data().m_oActions[0]));
    ASSERT_NE(pg, nullptr);
    pg->gridNotifIconType->setFocus();
    // End and Left lead to the third cell whatever cell was selected at first, so the check does
    // not depend on the default icon.
    QTest::keyClick(pg->gridNotifIconType, Qt::Key_End);  // the error icon
    QTest::keyClick(pg->gridNotifIconType, Qt::Key_Left); // the warning icon
    QTest::keyClicks(pg->edtNotifTitle, "Back door open");
    d.btnTest->click();
    // No wait is needed: the popup has reached the recorder by the time the click returns.
    ASSERT_EQ(m_oWnd.m_aShown, QStringList{"Back door open"});
    EXPECT_EQ(m_oWnd.m_aIcons.value(0), int(TLogMsgType::lmWarning));
}

TEST_F(TActPagesTest, TestOfATelegramMessageWithoutAChatSaysWhatIsMissing)
{
    // The token is given and the chat is cleared in the settings and left empty on the page, so
    // the chat is the one thing missing.
    m_oSettings.m_sTgToken = "123456:token";
    m_oSettings.m_sTgTo.clear();
    const std::unique_ptr<TMessageWindow> pNotify = SenderReports();
    TfmTaskDlg& d = Show(true);
    d.AddActionOfType(TTaskActionType::tatSendTelegram);
    auto* pg = dynamic_cast<TfmTActTgPg*>(d.PageOf(d.Data().m_oActions[0]));
    ASSERT_NE(pg, nullptr);
    QTest::keyClicks(pg->edtTgMessage, "hello");
    d.btnTest->click();
    ASSERT_TRUE(WaitFor([] { return !AskedTexts().isEmpty(); }));
    EXPECT_NE(AskedTexts().front(), "Successfully.");
    // The box must name what is missing, not just report a failure.
    EXPECT_TRUE(AskedTexts().front().contains("no chat id")) << AskedTexts().front().toStdString();
    // As in the e-mail test, the dialog goes first and then the sender, while the window for its
    // reports still exists.
    m_pDlg.reset();
    m_pApp->m_oTgSender.reset();
}

} // namespace
