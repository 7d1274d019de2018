/*
 * Builds one task in memory, adds its triggers and actions, creates the groups and controllers its
 * last triggers point to, and only then hands the task to the document. Insertion order is part of
 * the contract: action_pages_show.cpp picks actions 0 to 5 and triggers 1 to 3 by index and names
 * its pictures accordingly. An entry added in the middle would put pages under the wrong names.
 */
#pragma once

// The task the programs that show the task dialog work on: stored and selected, with one action of each
// kind that has a page (program, sound, e-mail, notification, Telegram, delay) and a date-and-time, a
// controller-event and a connection-lost trigger, over a group with a subgroup and two controllers.

#include "foundation/uDateTime.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"

#include <memory>
#include <utility>

// Appends a default-made action and returns it typed, so the caller can fill in its fields while
// the task's list owns it. The cast holds because the inserted object was created as T just here.
template <class T> inline T* AddShownAction(TTask& ATask)
{
    return static_cast<T*>(ATask.m_oActions.Insert(-1, std::make_unique<T>()));
}

// A stored task with an action of each kind, filled in as a user would.
inline void AddShownTask(TDbDoc& ADoc)
{
    auto pTask = std::make_unique<TTask>();
    pTask->m_sName = QStringLiteral("Front door");
    // Takes trigger index 0, which the page program skips: its item 6 reads trigger 6 - 5 = 1, the
    // date-and-time one.
    pTask->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
    auto* pProg = AddShownAction<TProgTaskAction>(*pTask);
    pProg->m_sProg = QStringLiteral("notify-send");
    pProg->m_sArguments = QStringLiteral("\"Door %CtrSn%\" \"%HOME%\"");
    pProg->m_sInitialDir = QStringLiteral("%HOME%");
    auto* pSound = AddShownAction<TSoundTaskAction>(*pTask);
    pSound->m_sSoundFile = QStringLiteral("/usr/share/sounds/alarm.wav");
    pSound->m_nSoundVolume = 333;
    auto* pMail = AddShownAction<TEMailTaskAction>(*pTask);
    pMail->m_sTo = QStringLiteral("ops@example.org, guard@");
    pMail->m_sSubject = QStringLiteral("Door opened on %Now%");
    pMail->m_sMessage = QStringLiteral("The door was opened.\nSee the event log.");
    auto* pNotif = AddShownAction<TShowNotifTaskAction>(*pTask);
    pNotif->m_nIconType = TLogMsgType::lmWarning;
    pNotif->m_sTitle = QStringLiteral("%HOME%");
    pNotif->m_sText = QStringLiteral("Someone is at the door.");
    auto* pTg = AddShownAction<TSendTgTaskAction>(*pTask);
    pTg->m_sTo = QStringLiteral("-1001234567");
    pTg->m_sMessage = QStringLiteral("<b>Alarm</b> at %Now%");
    pTg->m_nFormat = TTgTextFormat::ttfHTML;
    pTg->m_fSilent = true;
    AddShownAction<TDelayTaskAction>(*pTask)->m_nMilliseconds = 2500;
    auto pTrigger = std::make_unique<TDateTimeTaskTrigger>();
    pTrigger->m_nType = TTaskTriggerType::tttDateTime;
    // Counted back from the current moment, so the date on the page depends on when the program
    // runs.
    pTrigger->m_dtDateTime = Now() - 3;
    pTrigger->m_nRepeatMode = TDtRepeatMode::dtrmByDays;
    pTrigger->m_nRepeatSubMode = uint8_t(TByDaysMode::bdmDaysOfWeek);
    pTrigger->m_nItems = 0x11;
    pTask->m_oTriggers.Insert(-1, std::move(pTrigger));
    // A group with a subgroup, and controllers in and outside it.
    TCtrGroup* pSouth = ADoc.Devs().NewCtrGroup(QStringLiteral("South"), QString(), false, nullptr, -1);
    // South is passed as the parent, so it has to exist first.
    TCtrGroup* pAnnex = ADoc.Devs().NewCtrGroup(QStringLiteral("Annex"), QString(), false, pSouth, -1);
    TCtrInfo* pGate = nullptr;
    for (const auto& [nSn, sName] : {std::pair{11, "Gate"}, std::pair{12, "Back door"}}) {
        TCtrInfo* pCtr = ADoc.NewCtrInfo(MakeCtrId(0x25, nSn, 0), nSn, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                         nullptr, QLatin1String(sName), QString());
        // Keeps the first controller made: the pass for 11 sets it, the pass for 12 leaves it
        // alone.
        pGate = pGate != nullptr ? pGate : pCtr;
    }
    // Gate is thus inside South only by way of Annex, while Back door stays outside both groups.
    pAnnex->AddCtr(pGate);
    auto pEvent = std::make_unique<TCtrEventTaskTrigger>();
    pEvent->m_nType = TTaskTriggerType::tttCtrEvent;
    // A group selection carries the group and a null controller; the connection-lost trigger below
    // does the reverse.
    pEvent->SetSelection(TCtrTaskTrigger::TCtrSelType::cstGroup, pSouth, nullptr);
    pEvent->m_nEvents = CtrEventTypeToBit(TCtrEventType::ceKeyOpen) | CtrEventTypeToBit(TCtrEventType::ceReboot) |
                        CtrEventTypeToBit(TCtrEventType::ceLostPower) |
                        CtrEventTypeToBit(TCtrEventType::cePowerAppered);
    pEvent->m_nDirectMask = 1;
    // The flag and the name belong together: the flag turns the user name condition on, the next
    // field holds the name.
    pEvent->m_nConditions = TCtrEventTaskTrigger::CondUsername;
    pEvent->m_sUsername = QStringLiteral("Petrov Ivan");
    pTask->m_oTriggers.Insert(-1, std::move(pEvent));
    auto pLost = std::make_unique<TCtrTaskTrigger>();
    pLost->m_nType = TTaskTriggerType::tttCtrConnectLost;
    pLost->SetSelection(TCtrTaskTrigger::TCtrSelType::cstCtr, nullptr, pGate);
    pTask->m_oTriggers.Insert(-1, std::move(pLost));
    // Outside create mode the dialog works on the selected tasks, so without this it would have no
    // actions to show.
    pTask->SetSelected(true);
    ADoc.InsertTask(std::move(pTask), -1);
}

