// Shows the task dialog with one action of each kind that has a page (and a date-and-time trigger) on the display the
// process runs on, and saves a PNG of the screen with each page: action_pages_show FOLDER. The pages' PNGs are named
// "action_page_<kind>.png". Prints each page's name as it is shown; exits 1 when a page did not show or
// a picture was not saved.

#include "support/gui/ShowOnScreen.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTaskPages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

namespace {

template <class T> T* Add(TTask& ATask)
{
    return static_cast<T*>(ATask.m_oActions.Insert(-1, std::make_unique<T>()));
}

// A stored task with an action of each kind, filled in as a user would.
void AddTask(TDbDoc& ADoc)
{
    auto pTask = std::make_unique<TTask>();
    pTask->m_sName = QStringLiteral("Front door");
    pTask->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
    auto* pProg = Add<TProgTaskAction>(*pTask);
    pProg->m_sProg = QStringLiteral("notify-send");
    pProg->m_sArguments = QStringLiteral("\"Door %CtrSn%\" \"%HOME%\"");
    pProg->m_sInitialDir = QStringLiteral("%HOME%");
    auto* pSound = Add<TSoundTaskAction>(*pTask);
    pSound->m_sSoundFile = QStringLiteral("/usr/share/sounds/alarm.wav");
    pSound->m_nSoundVolume = 333;
    auto* pMail = Add<TEMailTaskAction>(*pTask);
    pMail->m_sTo = QStringLiteral("ops@example.org, guard@");
    pMail->m_sSubject = QStringLiteral("Door opened on %Now%");
    pMail->m_sMessage = QStringLiteral("The door was opened.\nSee the event log.");
    auto* pNotif = Add<TShowNotifTaskAction>(*pTask);
    pNotif->m_nIconType = TLogMsgType::lmWarning;
    pNotif->m_sTitle = QStringLiteral("%HOME%");
    pNotif->m_sText = QStringLiteral("Someone is at the door.");
    auto* pTg = Add<TSendTgTaskAction>(*pTask);
    pTg->m_sTo = QStringLiteral("-1001234567");
    pTg->m_sMessage = QStringLiteral("<b>Alarm</b> at %Now%");
    pTg->m_nFormat = TTgTextFormat::ttfHTML;
    pTg->m_fSilent = true;
    Add<TDelayTaskAction>(*pTask)->m_nMilliseconds = 2500;
    auto pTrigger = std::make_unique<TDateTimeTaskTrigger>();
    pTrigger->m_nType = TTaskTriggerType::tttDateTime;
    pTrigger->m_dtDateTime = Now() - 3;
    pTrigger->m_nRepeatMode = TDtRepeatMode::dtrmByDays;
    pTrigger->m_nRepeatSubMode = uint8_t(TByDaysMode::bdmDaysOfWeek);
    pTrigger->m_nItems = 0x11;
    pTask->m_oTriggers.Insert(-1, std::move(pTrigger));
    pTask->SetSelected(true);
    ADoc.InsertTask(std::move(pTask), -1);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    const QString sFolder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    TAppSettings settings(false);
    settings.m_sBackupDir = dir.filePath(QStringLiteral("bak"));
    g_pAppSettings = &settings;
    TApp oApp(true);
    g_pApp = &oApp;
    bool fOk = true;
    {
        TDbDoc doc;
        g_pDbDoc = &doc;
        doc.SetFileName(dir.filePath(QStringLiteral("Brelvapp_2.db")));
        doc.Open(true);
        RegisterTaskPropertyPages();
        AddTask(doc);
        {
            TfmTaskDlg dlg;
            dlg.move(24, 24);
            dlg.resize(720, 460);
            ShowExposed(dlg);
            const char* aNames[] = {"program", "sound", "email", "notification", "telegram", "delay", "datetime"};
            for (int i = 0; i < 7; ++i) {
                const void* pItem = i < 6 ? static_cast<const void*>(dlg.Data().m_oActions[i])
                                          : static_cast<const void*>(dlg.Data().m_oTriggers[1]);
                dlg.SetCurrPage(i < 6 ? dlg.Data().RowOfAction(dlg.Data().m_oActions[i])
                                      : dlg.Data().RowOfTrigger(dlg.Data().m_oTriggers[1]));
                Settle(400);
                const bool fShown = dlg.PageOf(pItem) != nullptr && dlg.CurrentSheet()->isVisible();
                const QString sFile = sFolder + QStringLiteral("/action_page_%1.png").arg(QLatin1String(aNames[i]));
                const bool fSaved = QGuiApplication::primaryScreen()->grabWindow(0).save(sFile, "PNG");
                std::printf("%s: %s\n", aNames[i], fShown && fSaved ? "shown" : "missing");
                fOk = fOk && fShown && fSaved;
            }
            dlg.reject();
        }
        doc.Close(false);
        g_pDbDoc = nullptr;
    }
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
    return fOk ? 0 : 1;
}
