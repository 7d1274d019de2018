// Shows the task dialog with one action of each kind that has a page (and a date-and-time, a controller-event and a
// connection-lost trigger) on the display the process runs on, and saves a PNG of the screen with each page:
// action_pages_show FOLDER. The pages' PNGs are named "action_page_<kind>.png". Prints each page's name as it is shown;
// exits 1 when a page did not show or a picture was not saved.

#include "support/gui/ShowOnScreen.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"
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
    // A group with a subgroup, and controllers in and outside it.
    TCtrGroup* pSouth = ADoc.Devs().NewCtrGroup(QStringLiteral("South"), QString(), false, nullptr, -1);
    TCtrGroup* pAnnex = ADoc.Devs().NewCtrGroup(QStringLiteral("Annex"), QString(), false, pSouth, -1);
    TCtrInfo* pGate = nullptr;
    for (const auto& [nSn, sName] : {std::pair{11, "Gate"}, std::pair{12, "Back door"}}) {
        TCtrInfo* pCtr = ADoc.NewCtrInfo(MakeCtrId(0x25, nSn, 0), nSn, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                         nullptr, QLatin1String(sName), QString());
        pGate = pGate != nullptr ? pGate : pCtr;
    }
    pAnnex->AddCtr(pGate);
    auto pEvent = std::make_unique<TCtrEventTaskTrigger>();
    pEvent->m_nType = TTaskTriggerType::tttCtrEvent;
    pEvent->SetSelection(TCtrTaskTrigger::TCtrSelType::cstGroup, pSouth, nullptr);
    pEvent->m_nEvents = CtrEventTypeToBit(TCtrEventType::ceKeyOpen) | CtrEventTypeToBit(TCtrEventType::ceReboot) |
                        CtrEventTypeToBit(TCtrEventType::ceLostPower) |
                        CtrEventTypeToBit(TCtrEventType::cePowerAppered);
    pEvent->m_nDirectMask = 1;
    pEvent->m_nConditions = TCtrEventTaskTrigger::CondUsername;
    pEvent->m_sUsername = QStringLiteral("Petrov Ivan");
    pTask->m_oTriggers.Insert(-1, std::move(pEvent));
    auto pLost = std::make_unique<TCtrTaskTrigger>();
    pLost->m_nType = TTaskTriggerType::tttCtrConnectLost;
    pLost->SetSelection(TCtrTaskTrigger::TCtrSelType::cstCtr, nullptr, pGate);
    pTask->m_oTriggers.Insert(-1, std::move(pLost));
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
            const char* aNames[] = {"program", "sound",    "email",    "notification", "telegram",
                                    "delay",   "datetime", "ctrevent", "connection"};
            for (int i = 0; i < 9; ++i) {
                const void* pItem = i < 6 ? static_cast<const void*>(dlg.Data().m_oActions[i])
                                          : static_cast<const void*>(dlg.Data().m_oTriggers[i - 5]);
                dlg.SetCurrPage(i < 6 ? dlg.Data().RowOfAction(dlg.Data().m_oActions[i])
                                      : dlg.Data().RowOfTrigger(dlg.Data().m_oTriggers[i - 5]));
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
