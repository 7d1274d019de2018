#pragma once

// What the tests of the scheduler and the task commands share: the task fixture's database file with the
// document's own task list, an application object whose worker notifications reach a message window as
// the main window's do, a main window that records what the tasks show, a clock the test sets, and the
// scheduler enabled.

#include "app/uApp.h"
#include "app/uAppStartup.h"
#include "app/uTaskCmd.h"
#include "app/uTaskScheduler.h"
#include "devices/DispatcherTestUtil.h"
#include "model/TaskTestUtil.h"
#include "platform/uMessageWindow.h"

#include <QFile>
#include <QStringList>

// Records what the tasks ask of the main window.
class TFakeMainWnd : public IAppMainWnd
{
public:
    void ShowNotification(int AIconType, const QString& ATitle, const QString& AText) override
    {
        m_aShown << QStringLiteral("notif %1 %2: %3").arg(AIconType).arg(ATitle, AText);
    }
    bool ShowPopupMsg(int AIconType, const QString& ATitle, const QString& AText) override
    {
        if (!m_fPopups)
            return false;
        m_aShown << QStringLiteral("popup %1 %2: %3").arg(AIconType).arg(ATitle, AText);
        return true;
    }
    bool ShowTrayMsg(int AMsgType, const QString& ATitle, const QString& AText) override
    {
        if (!m_fTray)
            return false;
        m_aShown << QStringLiteral("tray %1 %2: %3").arg(AMsgType).arg(ATitle, AText);
        return true;
    }
    bool CloseForRestart() override { return false; }
    void PostAutoExit() override { ++m_nAutoExits; }
    void PlaySoundFile(const QString& APath, uint32_t AVolume, std::function<void()>, const void*) override
    {
        m_aSounds << QStringLiteral("%1 @%2").arg(APath).arg(AVolume);
    }

    QStringList m_aShown;
    QStringList m_aSounds;
    int m_nAutoExits = 0;
    bool m_fTray = true; // whether the desktop has a system tray for balloons
    bool m_fPopups = true; // whether the popup settings let a popup show
};

class TaskRunTest : public TaskDocTest
{
protected:
    void SetUp() override
    {
        TaskDocTest::SetUp();
        TestApp();
        m_oOldNow = SetNowProvider([this] { return m_dtNow; });
        g_pApp = &m_oApp;
        m_oApp.m_hThreadNotifyWnd = m_oWnd.Handle();
        g_pAppMainWnd = &m_oMainWnd;
        SetRestartFlag(false);
        m_oScheduler = std::make_unique<TTaskScheduler>();
        m_oScheduler->SetEnabled(true);
    }
    void TearDown() override
    {
        // Runs still waiting end here, while everything they use still exists.
        for (int i = 0; i < Tasks().Count(); ++i)
            TTaskCmd::BreakTaskCmds(*Tasks()[i]);
        m_oScheduler.reset();
        SetRestartFlag(false);
        g_pAppMainWnd = nullptr;
        g_pApp = nullptr;
        SetNowProvider(m_oOldNow);
        Tasks().Clear();
        TaskDocTest::TearDown();
    }

    TTaskList& Tasks() { return m_oDoc->m_oTasks; }

    // A stored task in the document's own list.
    TTask* AddDocTask(const QString& AName, std::vector<std::unique_ptr<TTaskTrigger>> ATriggers = {},
                      std::vector<std::unique_ptr<TTaskAction>> AActions = {})
    {
        AddTask(AName, std::move(ATriggers), std::move(AActions));
        TTask* p = Tasks().Insert(-1, m_oTasks.Extract(m_oTasks.Count() - 1));
        p->SetEnabled(true);
        TDbTaskRows::SetTaskEnable(Db(), p->m_nDbRecId, true);
        return p;
    }

    static std::unique_ptr<TTaskAction> Notif(const QString& AText, const QString& ATitle = QStringLiteral("T"))
    {
        auto p = std::make_unique<TShowNotifTaskAction>();
        p->m_nNotifType = TNotificationType::ntPopupWindow;
        p->m_sTitle = ATitle;
        p->m_sText = AText;
        return p;
    }
    static std::unique_ptr<TTaskAction> Delay(uint32_t AMs)
    {
        auto p = std::make_unique<TDelayTaskAction>();
        p->m_nMilliseconds = AMs;
        return p;
    }
    static std::unique_ptr<TTaskAction> Prog(const QString& AProg, const QString& AArgs, bool AWait)
    {
        auto p = std::make_unique<TProgTaskAction>();
        p->m_sProg = AProg;
        p->m_sArguments = AArgs;
        p->m_fWaitProg = AWait;
        return p;
    }
    template <class... T> static std::vector<std::unique_ptr<TTaskAction>> Actions(T&&... AItems)
    {
        std::vector<std::unique_ptr<TTaskAction>> v;
        (v.push_back(std::forward<T>(AItems)), ...);
        return v;
    }
    template <class... T> static std::vector<std::unique_ptr<TTaskTrigger>> Triggers(T&&... AItems)
    {
        std::vector<std::unique_ptr<TTaskTrigger>> v;
        (v.push_back(std::forward<T>(AItems)), ...);
        return v;
    }

    // An executable script in the test's folder.
    QString Script(const QString& AName, const QByteArray& ABody)
    {
        const QString sPath = m_oDir.filePath(AName);
        QFile f(sPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + ABody + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        return sPath;
    }

    // Program messages as "type source: text".
    QStringList AppMsgs() const
    {
        QStringList a;
        for (const TAppCmdMsg& m : m_oApp.m_oAppMsgs)
            a << QStringLiteral("%1 %2: %3").arg(int(m.m_nType)).arg(m.m_sSource, m.m_sText);
        return a;
    }

    void OnThreadNotify(TMessage& AMsg)
    {
        if (AMsg.Msg != TApp::UM_THREAD_NOTIFY)
            return;
        switch (AMsg.WParam) {
        case TApp::tnkWaitProg:
            m_oApp.ProcessWaitProgs();
            break;
        case TApp::tnkEMailSender:
            if (m_oApp.m_oEMailSender)
                m_oApp.m_oEMailSender->ProcessEvents();
            break;
        case TApp::tnkTgSender:
            if (m_oApp.m_oTgSender)
                m_oApp.m_oTgSender->ProcessEvents();
            break;
        default:
            break;
        }
    }

    TDateTime m_dtNow = EncodeDateTime(2026, 5, 4, 10, 0, 0, 0);
    TNowProvider m_oOldNow;
    TApp m_oApp;
    TMessageWindow m_oWnd{[this](TMessage& AMsg) { OnThreadNotify(AMsg); }};
    TFakeMainWnd m_oMainWnd;
    std::unique_ptr<TTaskScheduler> m_oScheduler;
};
