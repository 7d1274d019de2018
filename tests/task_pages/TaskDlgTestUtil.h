#pragma once

// What the tests of the task dialog share: a real database opened in a fresh document, message boxes
// answered through the queued answers (unanswered ones take their escape answer without showing), and
// the dialog shown offscreen, not modal, in create mode (starting enabled) or over the selected tasks.

#include "app/uApp.h"
#include "storage/DocTestUtil.h"
#include "support/gui/GuiWait.h"
#include "task_pages/uTaskDlg.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <QStringList>

#include <memory>

// Records the titles of the popup notifications the tasks show.
class TShownRecorder : public IAppMainWnd
{
public:
    void ShowNotification(int, const QString&, const QString&) override {}
    bool ShowPopupMsg(int AIcon, const QString& ATitle, const QString& AText) override
    {
        m_aShown << ATitle;
        m_aIcons << AIcon;
        m_aTexts << AText;
        return true;
    }
    void ShowTrayMsg(int, const QString&, const QString&) override {}
    bool CloseForRestart() override { return false; }
    QStringList m_aShown;
    QList<int> m_aIcons;
    QStringList m_aTexts;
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

    std::unique_ptr<TfmTaskDlg> m_pDlg;
};
