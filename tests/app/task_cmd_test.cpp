// Task commands: the actions with real programs, a real SMTP server and the scheduler's delays; what a
// run writes back into the task and into the database file.

#include "TaskRunTestUtil.h"

#include "foundation/uAppSettings.h"
#include "support/LoopbackServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Builds tasks from notification, sound, program, mail, Telegram and delay actions, starts them
// through the scheduler and checks what the run did. A start returns with the run finished or
// still at E_PENDING; in the second case events have to be pumped until the result code changes.
// The outcome is then read from the recording main window, the application messages, files written
// by scripts or local servers, and a fresh load of the tasks from the database. A failed action
// ends the run, so several tasks close with a notification that must not appear.
class TaskCmd : public TaskRunTest
{
protected:
    // Finds the task by name in a new load of the database, so a test sees what was stored and not
    // the object the scheduler worked on. Returns null when no task has the name. Use the pointer
    // before the next call, which clears the list it comes from.
    const TTask* LoadedTask(const QString& AName)
    {
        m_oLoaded.Clear();
        Reload();
        const int i = m_oLoaded.FindByTaskName(AName);
        return i < 0 ? nullptr : m_oLoaded[i];
    }
    // Pumps events until the task leaves E_PENDING, with ASeconds as the limit: 20 becomes 20000
    // milliseconds. A failed or cancelled run counts as done too, so the callers check the code
    // themselves. A task that is not pending ends the wait at once, so the run must be started
    // first.
    bool RunUntilDone(TTask* ATask, int ASeconds = 20)
    {
        return PumpUntil([ATask] { return ATask->m_hrResCode != E_PENDING; }, ASeconds * 1000);
    }
};

TEST_F(TaskCmd, ImmediateActionsEndWithinTheStartAndTheResultIsStored)
{
    auto pRestart = std::make_unique<TTaskAction>();
    pRestart->m_nType = TTaskActionType::tatRestartBrelvapp;
    // Notif takes the text first and the title second, while the window records title, colon,
    // text: "Day %Day%" and "%Year%-%Month%" become "Day 4: 2026-5", the month without a leading
    // zero.
    TTask* pTask = AddDocTask(QStringLiteral("Now"), {},
                              Actions(Notif(QStringLiteral("%Year%-%Month%"), QStringLiteral("Day %Day%")),
                                      std::move(pRestart)));
    // The tests pass -1 for a start by hand, with no trigger behind it.
    m_oScheduler->StartTask(pTask, -1);
    EXPECT_EQ(pTask->m_hrResCode, S_OK);
    EXPECT_EQ(pTask->m_nProcCount, 0);
    EXPECT_EQ(m_oMainWnd.m_aShown, QStringList({QStringLiteral("popup 1 Day 4: 2026-5")}));
    EXPECT_EQ(m_oMainWnd.m_nAutoExits, 1);
    EXPECT_TRUE(RestartFlag());
    EXPECT_TRUE(AppMsgs().contains(QStringLiteral("1 Tasks: Now: Notification \"Day 4\" shown.")));
    const TTask* pLoaded = LoadedTask(QStringLiteral("Now"));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->m_hrResCode, S_OK);
    EXPECT_EQ(pLoaded->m_dtLastTime, m_dtNow);
    EXPECT_TRUE(m_oApp.m_oCmds.empty());
}

// Each program is waited for before the next action. Exit code 3 of the last one turns into
// ZR_E_ABNORMALEXIT and keeps the closing notification from running.
TEST_F(TaskCmd, WaitedProgramsRunInOrderAndANonZeroExitEndsTheRun)
{
    // The script writes one line per argument to args.txt beside itself, which makes the argument
    // boundaries visible. The blank in its own name checks that the path stays whole.
    const QString sRecord = Script(QStringLiteral("record args.sh"),
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"");
    const QString sOk = Script(QStringLiteral("ok.sh"), "exit 0");
    const QString sFail = Script(QStringLiteral("fail.sh"), "exit 3");
    qputenv("BrelvTaskArg", "from env");
    TTask* pTask = AddDocTask(
        QStringLiteral("Progs"), {},
        Actions(Prog(sRecord, QStringLiteral("\"%BrelvTaskArg%\" a;b $(touch pwned) %Year%"), true),
                Prog(sOk, QString(), true), Prog(sFail, QString(), true), Notif(QStringLiteral("never"))));
    m_oScheduler->StartTask(pTask, -1);
    EXPECT_EQ(pTask->m_hrResCode, E_PENDING);
    ASSERT_EQ(m_oApp.m_oCmds.size(), 1u);
    EXPECT_EQ(m_oApp.m_oCmds[0]->m_sCmdName, QStringLiteral("Progs: ") + sRecord);
    ASSERT_TRUE(RunUntilDone(pTask));
    qunsetenv("BrelvTaskArg");

    EXPECT_EQ(pTask->m_hrResCode, ZR_E_ABNORMALEXIT);
    EXPECT_TRUE(m_oMainWnd.m_aShown.isEmpty());
    QFile f(m_oDir.filePath(QStringLiteral("args.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Blanks outside quotes split the text: the quoted variable gives "from env", then come a;b,
    // $(touch, pwned) and 2026, five arguments. The semicolon and the $( ) arrive as plain
    // characters.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("from env\na;b\n$(touch\npwned)\n2026\n"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    EXPECT_TRUE(AppMsgs().contains(QStringLiteral("3 Tasks: Failed to execute \"Progs: ") + sFail +
                                   QStringLiteral("\": Abnormal program exit code. (exit code 3)")))
        << AppMsgs().join('\n').toStdString();
    EXPECT_EQ(LoadedTask(QStringLiteral("Progs"))->m_hrResCode, ZR_E_ABNORMALEXIT);
}

TEST_F(TaskCmd, AVariablesBlanksAndQuotesStayInOneArgument)
{
    // The arguments are split before the variables are expanded: what a value holds never splits it
    // and never reaches a shell.
    const QString sRecord = Script(QStringLiteral("record args.sh"),
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"");
    const struct
    {
        // The value goes into the environment variable, args is the text typed into the action,
        // and recorded is the expected args.txt with one argument per line. In the second row x"y
        // z arrives as the second of three arguments. In the last row the empty value still gives
        // an empty first argument, so "last" stays the second.
        const char* value;
        const char* args;
        const char* recorded;
    } cases[] = {
        {"a b", "%BrelvTaskArg%", "a b\n"},
        {"x\"y z", "pre %BrelvTaskArg% post", "pre\nx\"y z\npost\n"},
        {"$(touch pwned); ls", "\"%BrelvTaskArg%\"", "$(touch pwned); ls\n"},
        {"", "%BrelvTaskArg% last", "\nlast\n"},
    };
    int nRun = 0;
    for (const auto& c : cases) {
        qputenv("BrelvTaskArg", c.value);
        // Without the removal, a script that never ran could pass on the file of the case before.
        QFile::remove(m_oDir.filePath(QStringLiteral("args.txt")));
        TTask* pTask = AddDocTask(QStringLiteral("Args %1").arg(++nRun), {},
                                  Actions(Prog(sRecord, QString::fromUtf8(c.args), true)));
        m_oScheduler->StartTask(pTask, -1);
        ASSERT_TRUE(RunUntilDone(pTask));
        EXPECT_EQ(pTask->m_hrResCode, S_OK) << c.args;
        QFile f(m_oDir.filePath(QStringLiteral("args.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromUtf8(c.recorded)) << c.value << " in " << c.args;
    }
    qunsetenv("BrelvTaskArg");
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

// A program action whose file ends in .WAV is played through the main window and not launched. The
// second action names a file that does not exist: though it is not waited for, the failed start
// ends the run inside StartTask, before the notification.
TEST_F(TaskCmd, SoundFilesPlayAndFailuresEndTheRunWithTheirMessage)
{
    TTask* pTask = AddDocTask(QStringLiteral("Sound"), {},
                              Actions(Prog(QStringLiteral("/sounds/%Year%.WAV"), QString(), true),
                                      Prog(m_oDir.filePath(QStringLiteral("missing.exe")), QString(), false),
                                      Notif(QStringLiteral("never"))));
    m_oScheduler->StartTask(pTask, -1);
    EXPECT_EQ(m_oMainWnd.m_aSounds, QStringList({QStringLiteral("/sounds/2026.WAV @1000")}));
    EXPECT_EQ(pTask->m_hrResCode, E_FAIL);
    EXPECT_FALSE(pTask->m_sErrorText.isEmpty());
    EXPECT_TRUE(m_oMainWnd.m_aShown.isEmpty());
}

// A sound and a popup need only the main window, a balloon needs the window and the system tray.
// The second action, titled T, shows whether the run went on.
TEST_F(TaskCmd, SoundsAndNotificationsSucceedOnlyWhenAWindowTakesThem)
{
    enum TBellKind { bkSound, bkPopup, bkBalloon };
    const auto Action = [](TBellKind AKind) -> std::unique_ptr<TTaskAction> {
        if (AKind == bkSound) {
            auto p = std::make_unique<TSoundTaskAction>();
            p->m_sSoundFile = QStringLiteral("/sounds/bell.wav");
            p->m_nSoundVolume = 400;
            return p;
        }
        auto p = Notif(QStringLiteral("text"), QStringLiteral("Door %Year%"));
        if (AKind == bkBalloon)
            static_cast<TShowNotifTaskAction&>(*p).m_nNotifType = TNotificationType::ntBalloonTip;
        return p;
    };
    const struct
    {
        TBellKind nKind;
        bool fWindow;
        bool fTray;
        HRESULT nResult;
        const char* message;
        // What the window showed: the action's own notification and the one after it, or none after a failure.
        QStringList aShown;
    } cases[] = {
        {bkSound, true, true, S_OK, "1 Tasks: Bell: Played sound \"bell.wav\".", {"popup 1 T: after"}},
        {bkSound, false, true, E_FAIL,
         "3 Tasks: Failed to execute \"Bell\": Sound \"bell.wav\" not played: the program has no main window.", {}},
        {bkPopup, true, true, S_OK, "1 Tasks: Bell: Notification \"Door 2026\" shown.",
         {"popup 1 Door 2026: text", "popup 1 T: after"}},
        {bkPopup, true, false, S_OK, "1 Tasks: Bell: Notification \"Door 2026\" shown.",
         {"popup 1 Door 2026: text", "popup 1 T: after"}},
        {bkPopup, false, true, E_FAIL,
         "3 Tasks: Failed to execute \"Bell\": Notification \"Door 2026\" not shown: the program has no main window.",
         {}},
        {bkBalloon, true, true, S_OK, "1 Tasks: Bell: Notification \"Door 2026\" shown.",
         {"tray 1 Door 2026: text", "popup 1 T: after"}},
        {bkBalloon, true, false, E_FAIL,
         "3 Tasks: Failed to execute \"Bell\": Notification \"Door 2026\" not shown: the desktop has no system tray.",
         {}},
        {bkBalloon, false, true, E_FAIL,
         "3 Tasks: Failed to execute \"Bell\": Notification \"Door 2026\" not shown: the program has no main window.",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.nKind << ", window " << c.fWindow << ", tray " << c.fTray);
        // Messages, sounds and popups pile up in the fixture. Left from the case before, they
        // would satisfy or break the checks of this one.
        Tasks().Clear();
        m_oApp.ClearAppMsgs();
        m_oMainWnd.m_aSounds.clear();
        m_oMainWnd.m_aShown.clear();
        TTask* pTask = AddDocTask(QStringLiteral("Bell"), {}, Actions(Action(c.nKind), Notif(QStringLiteral("after"))));
        // The window pointer and the tray flag are changed only around StartTask. That is enough
        // because these actions finish within the call, and the next case starts from the normal
        // state.
        g_pAppMainWnd = c.fWindow ? &m_oMainWnd : nullptr;
        m_oMainWnd.m_fTray = c.fTray;
        m_oScheduler->StartTask(pTask, -1);
        g_pAppMainWnd = &m_oMainWnd;
        m_oMainWnd.m_fTray = true;
        const bool fOk = c.nResult == S_OK;
        EXPECT_EQ(pTask->m_hrResCode, c.nResult);
        EXPECT_EQ(m_oMainWnd.m_aSounds,
                  c.nKind == bkSound && fOk ? QStringList{QStringLiteral("/sounds/bell.wav @400")} : QStringList{});
        EXPECT_EQ(m_oMainWnd.m_aShown, c.aShown);
        EXPECT_TRUE(AppMsgs().contains(QString::fromUtf8(c.message))) << AppMsgs().join('\n').toStdString();
        EXPECT_TRUE(AppMsgs().filter(QStringLiteral("Played sound")).isEmpty() || fOk);
        EXPECT_TRUE(AppMsgs().filter(QStringLiteral("shown.")).isEmpty() || fOk);
    }
}

// Unlike a missing window, popups turned off in the settings are no failure: the result is S_OK,
// and only the messages tell that nothing was shown.
TEST_F(TaskCmd, APopupTheSettingsHoldBackIsNotedAndTheTaskGoesOn)
{
    TTask* pTask =
        AddDocTask(QStringLiteral("Bell"), {},
                   Actions(Notif(QStringLiteral("text"), QStringLiteral("Door")), Notif(QStringLiteral("after"))));
    m_oMainWnd.m_fPopups = false;
    m_oScheduler->StartTask(pTask, -1);
    m_oMainWnd.m_fPopups = true;
    EXPECT_EQ(pTask->m_hrResCode, S_OK);
    EXPECT_TRUE(m_oMainWnd.m_aShown.isEmpty());
    const QStringList aMsgs = AppMsgs();
    EXPECT_TRUE(aMsgs.contains("1 Tasks: Bell: Notification \"Door\" held back by the popup settings."))
        << aMsgs.join('\n').toStdString();
    EXPECT_TRUE(aMsgs.contains("1 Tasks: Bell: Notification \"T\" held back by the popup settings."))
        << aMsgs.join('\n').toStdString();
    EXPECT_TRUE(aMsgs.filter(QStringLiteral("shown.")).isEmpty());
}

// The delay is far longer than the test, so only the cancel can end the run. It is started by its
// trigger, because a start by hand would not count for run-once anyway.
TEST_F(TaskCmd, CancellingDuringADelayStopsTheLaterActions)
{
    TTask* pTask = AddDocTask(QStringLiteral("Wait"),
                              Triggers(MakeTrigger<TTaskTrigger>(TTaskTriggerType::tttAppStartedAndReady)),
                              Actions(Delay(600000), Notif(QStringLiteral("never"))));
    pTask->SetRunOnce(true);
    m_oScheduler->OnAppStartedAndReady();
    ASSERT_EQ(pTask->m_hrResCode, E_PENDING);
    EXPECT_EQ(pTask->m_nProcCount, 1);
    EXPECT_EQ(m_oScheduler->DelayCount(), 1);
    EXPECT_TRUE(m_oScheduler->DelayTimerActive());
    m_oScheduler->CancelTask(pTask);
    EXPECT_EQ(pTask->m_hrResCode, E_ABORT);
    EXPECT_EQ(pTask->m_nProcCount, 0);
    EXPECT_EQ(m_oScheduler->DelayCount(), 0);
    EXPECT_FALSE(m_oScheduler->DelayTimerActive());
    EXPECT_TRUE(pTask->Enabled()); // a cancelled run does not count as the one run
    // The condition never holds, so events are pumped for the full 200 milliseconds and a leftover
    // timer gets its chance to fire.
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(m_oMainWnd.m_aShown.isEmpty());
    EXPECT_EQ(LoadedTask(QStringLiteral("Wait"))->m_hrResCode, E_ABORT);
}

// Run-once depends on how the run was started. The same task runs first by hand and then by its
// trigger, and only the second run disables it, in memory and in the database.
TEST_F(TaskCmd, ShortDelaysEndAndARunOnceTaskIsDisabledAfterItsTriggeredRun)
{
    TTask* pTask = AddDocTask(QStringLiteral("Once"),
                              Triggers(MakeTrigger<TTaskTrigger>(TTaskTriggerType::tttAppStartedAndReady)),
                              Actions(Delay(0), Notif(QStringLiteral("after")), Delay(30), Notif(QStringLiteral("end"))));
    pTask->SetRunOnce(true);
    TDbTaskRows::SetTaskProperties(Db(), pTask->m_nDbRecId, true, pTask->m_sName, QString(), false, true);
    m_oScheduler->StartTask(pTask, -1); // by hand: stays enabled
    ASSERT_TRUE(RunUntilDone(pTask));
    EXPECT_EQ(pTask->m_hrResCode, S_OK);
    EXPECT_TRUE(pTask->Enabled());
    m_oScheduler->OnAppStartedAndReady();
    // The code is still S_OK from the first run, so this wait relies on the start having set
    // E_PENDING before it returned.
    ASSERT_TRUE(RunUntilDone(pTask));
    EXPECT_FALSE(pTask->Enabled());
    EXPECT_EQ(m_oMainWnd.m_aShown.size(), 4);
    EXPECT_FALSE(LoadedTask(QStringLiteral("Once"))->Enabled());
    EXPECT_FALSE(m_oScheduler->DelayTimerActive());
}

TEST_F(TaskCmd, AnEMailGoesToTheSettingsRecipientsWithExpandedTexts)
{
    auto pServer = std::make_unique<TLoopbackServer>(
        QStringLiteral("smtp_server.py"), QStringList{m_oDir.filePath(QStringLiteral("smtp.log")), "--tls", "plain"});
    ASSERT_NE(pServer->Port(), 0) << pServer->ErrorOutput().toStdString();
    m_oSettings.m_sEMailFrom = QStringLiteral("tasks@example.org");
    m_oSettings.m_sEMailTo = QStringLiteral("ops@example.org");
    m_oSettings.m_sEMailSmtpServer = QStringLiteral("127.0.0.1");
    m_oSettings.m_nEMailSmtpPort = pServer->Port();
    m_oSettings.m_nEMailSslMode = TEMailSSLMode::emsNone;
    // m_sTo is left unset here, which makes the mail go to m_sEMailTo of the settings; the command
    // name below shows that address.
    auto pDefault = std::make_unique<TEMailTaskAction>();
    pDefault->m_sSubject = QStringLiteral("Report %Year%");
    pDefault->m_sMessage = QStringLiteral("Day %Day%");
    auto pTyped = std::make_unique<TEMailTaskAction>();
    pTyped->m_sTo = QStringLiteral("%Year%@example.org");
    pTyped->m_sSubject = QStringLiteral("typed");
    TTask* pTask = AddDocTask(QStringLiteral("Mail"), {}, Actions(std::move(pDefault), std::move(pTyped)));
    m_oScheduler->StartTask(pTask, -1);
    ASSERT_EQ(m_oApp.m_oCmds.size(), 1u);
    EXPECT_EQ(m_oApp.m_oCmds[0]->m_sCmdName, QStringLiteral("Mail: ops@example.org"));
    ASSERT_TRUE(RunUntilDone(pTask, 30));
    // The second recipient text is sent as typed, its subject and message expanded.
    std::vector<QJsonObject> aData;
    // The log holds other server events too. Those named "data" carry a message, so two are
    // expected.
    for (const QJsonObject& o : ReadJsonLines(m_oDir.filePath(QStringLiteral("smtp.log"))))
        if (o.value(QStringLiteral("event")).toString() == QLatin1String("data"))
            aData.push_back(o);
    ASSERT_EQ(aData.size(), 2u);
    EXPECT_EQ(pTask->m_hrResCode, S_OK);
    EXPECT_EQ(aData[0].value("subject").toString(), QStringLiteral("Report 2026"));
    EXPECT_EQ(aData[0].value("body").toString(), QStringLiteral("Day 4"));
    EXPECT_EQ(aData[0].value("rcpt").toArray(), QJsonArray({"ops@example.org"}));
    EXPECT_EQ(aData[0].value("from").toString(), QStringLiteral("tasks@example.org"));
    EXPECT_EQ(aData[1].value("rcpt").toArray(), QJsonArray({"%Year%@example.org"}));
}

// The service's refusal text must reach the task's error text and the database, and the
// notification after it must not run.
TEST_F(TaskCmd, ATelegramRefusalEndsTheRunWithTheServicesDescription)
{
    ASSERT_FALSE(SharedTestCerts().isEmpty());
    auto pServer = std::make_unique<TLoopbackServer>(
        QStringLiteral("https_server.py"),
        QStringList{m_oDir.filePath(QStringLiteral("tg.log")), "--cert", SharedTestCerts() + "/server.pem", "--key",
                    SharedTestCerts() + "/server.key"});
    ASSERT_NE(pServer->Port(), 0) << pServer->ErrorOutput().toStdString();
    // The base address is set on the class, not on an object, and must point to the local server
    // before the task starts.
    TTelegramSender::SetApiBase(QStringLiteral("https://127.0.0.1:%1").arg(pServer->Port()));
    m_oSettings.m_sTgToken = QStringLiteral("123456:task-token");
    m_oSettings.m_sTgTo = QStringLiteral("42");
    auto pDefault = std::make_unique<TSendTgTaskAction>();
    pDefault->m_sMessage = QStringLiteral("Day %Day%");
    auto pBlocked = std::make_unique<TSendTgTaskAction>();
    // Chat 403 is the one the server refuses. Both requests reach it, as the two logged bodies
    // below prove.
    pBlocked->m_sTo = QStringLiteral("403");
    pBlocked->m_sMessage = QStringLiteral("blocked");
    TTask* pTask = AddDocTask(QStringLiteral("Tg"), {},
                              Actions(std::move(pDefault), std::move(pBlocked), Notif(QStringLiteral("never"))));
    m_oScheduler->StartTask(pTask, -1);
    ASSERT_TRUE(RunUntilDone(pTask, 30));
    EXPECT_LT(pTask->m_hrResCode, 0);
    EXPECT_TRUE(pTask->m_sErrorText.contains(QStringLiteral("Forbidden: bot was blocked by the user")))
        << pTask->m_sErrorText.toStdString();
    EXPECT_TRUE(m_oMainWnd.m_aShown.isEmpty());
    std::vector<QJsonObject> aBodies;
    // A log line keeps the request body as a string that is itself JSON, so it is parsed a second
    // time.
    for (const QJsonObject& o : ReadJsonLines(m_oDir.filePath(QStringLiteral("tg.log"))))
        if (o.contains(QStringLiteral("body")))
            aBodies.push_back(QJsonDocument::fromJson(o.value(QStringLiteral("body")).toString().toUtf8()).object());
    ASSERT_EQ(aBodies.size(), 2u);
    // Going through a variant accepts the chat id as a number or as a string.
    EXPECT_EQ(aBodies[0].value("chat_id").toVariant().toString(), QStringLiteral("42"));
    EXPECT_EQ(aBodies[0].value("text").toString(), QStringLiteral("Day 4"));
    EXPECT_EQ(aBodies[1].value("chat_id").toVariant().toString(), QStringLiteral("403"));
    EXPECT_EQ(LoadedTask(QStringLiteral("Tg"))->m_sErrorText, pTask->m_sErrorText);
}

} // namespace
