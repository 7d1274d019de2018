#pragma once

// What the tests of the task dialog share: a real database opened in a fresh document, message boxes
// answered through the queued answers (unanswered ones take their escape answer without showing), and
// the dialog shown offscreen, not modal, in create mode (starting enabled) or over the selected tasks.

#include "app/uApp.h"
#include "app/uEMailSender.h"
#include "app/uTelegramSender.h"
#include "platform/uMessageWindow.h"
#include "support/LoopbackServer.h"
#include "storage/DocTestUtil.h"
#include "support/gui/GuiWait.h"
#include "task_pages/uTaskDlg.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <QStringList>

#include <memory>

// Records the titles and icons of the popup notifications the tasks show.
class TShownRecorder : public IAppMainWnd
{
public:
    void ShowNotification(int, const QString&, const QString&) override {}
    bool ShowPopupMsg(int AIcon, const QString& ATitle, const QString&) override
    {
        m_aShown << ATitle;
        m_aIcons << AIcon;
        return true;
    }
    bool ShowTrayMsg(int, const QString& ATitle, const QString&) override
    {
        if (m_fTray)
            m_aShown << ATitle;
        return m_fTray;
    }
    bool CloseForRestart() override { return false; }
    QStringList m_aShown;
    QList<int> m_aIcons;
    bool m_fTray = true; // whether the desktop has a system tray for balloons
};

class TaskDlgFixture : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        InstallAppMsgBoxUi();
        ResetNextAnswers();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        m_pDlg.reset();
        ResetNextAnswers();
        DocFileTest::TearDown();
    }

    TfmTaskDlg& Show(bool ACreate)
    {
        m_pDlg = std::make_unique<TfmTaskDlg>();
        m_pDlg->Data().m_fCreateMode = ACreate;
        if (ACreate)
            m_pDlg->Data().m_nParams = {TTaskDlgData::TParamId::piEnabled};
        m_pDlg->show();
        ProcessQueued();
        return *m_pDlg;
    }

    // The SMTP sink on loopback (logging to "smtp.log"), made the settings' server without TLS.
    std::unique_ptr<TLoopbackServer> StartMailSink()
    {
        auto pServer = std::make_unique<TLoopbackServer>("smtp_server.py", QStringList{Path("smtp.log"), "--tls", "plain"});
        m_oSettings.m_sEMailFrom = "tasks@example.org";
        m_oSettings.m_sEMailTo = "ops@example.org";
        m_oSettings.m_sEMailSmtpServer = "127.0.0.1";
        m_oSettings.m_nEMailSmtpPort = pServer->Port();
        m_oSettings.m_nEMailSslMode = TEMailSSLMode::emsNone;
        return pServer;
    }
    // The window of thread notifications, to which the senders report as they do to the main window.
    std::unique_ptr<TMessageWindow> SenderReports()
    {
        auto pWnd = std::make_unique<TMessageWindow>([this](TMessage& AMsg) {
            if (AMsg.Msg != TApp::UM_THREAD_NOTIFY)
                return;
            if (AMsg.WParam == TApp::tnkEMailSender && m_pApp->m_oEMailSender)
                m_pApp->m_oEMailSender->ProcessEvents();
            if (AMsg.WParam == TApp::tnkTgSender && m_pApp->m_oTgSender)
                m_pApp->m_oTgSender->ProcessEvents();
        });
        m_pApp->m_hThreadNotifyWnd = pWnd->Handle();
        return pWnd;
    }

    std::unique_ptr<TfmTaskDlg> m_pDlg;
};
