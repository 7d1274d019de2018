// The event monitor page in the running main window over a real database, against the device emulator
// on a pseudo-terminal recording events (key openings by the keys of cells 0 to 3 of bank 0, and
// passages): the events appear newest first with their key numbers and holders, a notification task of
// the document fires for each key opening, a controller that stops answering and comes back adds the
// lost and restored entries (and fires the connection tasks); switching the event log on and its upload
// add no event twice and none that did not arrive; "Add a task..." on two selected key openings opens
// the task dialog prepared from them; the XLSX and ODS exports, converted by LibreOffice, hold the cells
// shown.

#include "CtrMonitorTestUtil.h"

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrEventLogPg.h"
#include "controller_pages/CtrEventsPg.h"
#include "controller_pages/CtrMonitorPg.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "main_window/uPageMakers.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"
#include "settings_dialogs/uNotificationsWnd.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"
#include "support/OfficeTestUtil.h"
#include "support/QStringPrint.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTaskPages.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QPushButton>

namespace {

using EvCol = TEventsColumnId;

class CtrMonitorPg : public CtrMonitorFixture
{
protected:
    void TearDown() override
    {
        CtrMonitorFixture::TearDown();
        SetAddTaskDlg({});
    }
    static int AppEntries(TfmCtrMonitorPg* APage, TAppEventType AType)
    {
        int n = 0;
        for (const auto& p : APage->Monitor().Events())
            n += p->m_nAppEvent == AType ? 1 : 0;
        return n;
    }
    static QStringList Notifications(const QString& ATitle)
    {
        QStringList a;
        if (TfmNotifications* pWnd = NotificationWnd())
            for (int i = 0; i < pWnd->Msgs().Count(); ++i)
                if (pWnd->Msgs().Msg(i).m_sHeader == ATitle)
                    a << pWnd->Msgs().Msg(i).m_sMessage;
        return a;
    }
    static std::unique_ptr<TTask> NotifTask(const QString& AName, std::unique_ptr<TTaskTrigger> ATrigger,
                                            const QString& ATitle, const QString& AText)
    {
        auto p = std::make_unique<TTask>();
        p->m_sName = AName;
        p->SetEnabled(true);
        p->m_oTriggers.Insert(-1, std::move(ATrigger));
        auto pNotif = std::make_unique<TShowNotifTaskAction>();
        pNotif->m_nNotifType = TNotificationType::ntNotificationsWnd;
        pNotif->m_sTitle = ATitle;
        pNotif->m_sText = AText;
        p->m_oActions.Insert(-1, std::move(pNotif));
        return p;
    }
    // What the window showed and the program said, for a failure's message.
    static std::string Diagnosis()
    {
        QStringList a;
        if (TfmNotifications* pWnd = NotificationWnd())
            for (int i = 0; i < pWnd->Msgs().Count(); ++i)
                a << pWnd->Msgs().Msg(i).m_sHeader + QStringLiteral(": ") + pWnd->Msgs().Msg(i).m_sMessage;
        for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
            a << QStringLiteral("message ") + m.m_sSource + QStringLiteral(": ") + m.m_sText;
        return a.join(QLatin1Char('\n')).toStdString();
    }
    QString Num(TCtrInfo* ACtrI, int AKey) const
    {
        return TKeyNum(0x5A0000 + AKey).FormatNumDef(ACtrI->m_pKeyViewFmt, QString());
    }

};

TEST_F(CtrMonitorPg, EventsNewestFirstRunTasksAndLostAndRestoredConnectionsAreNoted)
{
    TCtrInfo* pCtrI = StartWithEmulator({});
    auto pEvTrigger = std::make_unique<TCtrEventTaskTrigger>();
    pEvTrigger->m_nType = TTaskTriggerType::tttCtrEvent;
    pEvTrigger->SetSelection(TCtrTaskTrigger::TCtrSelType::cstCtr, nullptr, pCtrI);
    pEvTrigger->m_nEvents = CtrEventTypeToBit(TCtrEventType::ceKeyOpen);
    g_pDbDoc->InsertTask(NotifTask(QStringLiteral("Door"), std::move(pEvTrigger), QStringLiteral("Door"),
                                   QStringLiteral("%Keynum% %EventDirect%")),
                         -1);
    auto pLostTrigger = std::make_unique<TCtrTaskTrigger>();
    pLostTrigger->m_nType = TTaskTriggerType::tttCtrConnectLost;
    pLostTrigger->SetSelection(TCtrTaskTrigger::TCtrSelType::cstCtr, nullptr, pCtrI);
    g_pDbDoc->InsertTask(NotifTask(QStringLiteral("Lost"), std::move(pLostTrigger), QStringLiteral("Lost"),
                                   QStringLiteral("%Ctr% is gone")),
                         -1);
    TfmCtrMonitorPg* pMon = OpenMonitor(pCtrI);
    ASSERT_NE(pMon, nullptr);
    // Connected, the monitor knows where the new events begin.
    ASSERT_TRUE(WaitIdle([&] { return Following(pMon); })) << m_oEmu.Log().toStdString();

    // Key openings of all four keys and passages arrive; the table shows them newest first.
    RecordEvents(10);
    ASSERT_TRUE(WaitIdle([&] { return CtrEntries(pMon, TCtrEventType::ceKeyOpen) == 5; }))
        << m_oEmu.Log().toStdString() << " positions " << MonitorPositions(pMon).size();
    TCtrEvMonViewData& vd = pMon->ViewData();
    ASSERT_TRUE(WaitIdle([&] { return vd.GetCount() == pMon->Monitor().Count(); }));
    const int nRows = vd.GetCount();
    for (int r = 0; r + 1 < nRows; ++r)
        ASSERT_GT(vd.GetEventIdx(r), vd.GetEventIdx(r + 1)) << "newest first";
    int nKeyRows = 0;
    for (int r = 0; r < nRows; ++r) {
        const TMonCtrEvent* e = AsCtrEvent(*vd.GetEvent(r));
        ASSERT_NE(e, nullptr);
        if (e->m_rInfo.m_nEvType != TCtrEventType::ceKeyOpen)
            continue;
        ++nKeyRows;
        const int nKey = e->m_nEventPos >= 0 ? int(e->m_rInfo.m_rKey.m_rKeyNum.GetAsUInt64() - 0x5A0000) : -1;
        ASSERT_GE(nKey, 0);
        ASSERT_LT(nKey, 4);
        const TCtrEventViewItem& item = vd.Item(r);
        EXPECT_EQ(item.m_aText[size_t(EvCol::EventsColKeyNumber)], Num(pCtrI, nKey));
        EXPECT_TRUE(item.m_aText[size_t(EvCol::EventsColEmployee)].contains(QStringLiteral("Stone")))
            << item.m_aText[size_t(EvCol::EventsColEmployee)].toStdString();
        EXPECT_EQ(item.m_aText[size_t(EvCol::EventsColEvent)], QStringLiteral("The key is found, the door is open"));
    }
    EXPECT_GE(nKeyRows, 5);

    // The notification task fired for each key opening, with its key number and direction.
    ASSERT_TRUE(WaitIdle([&] { return Notifications(QStringLiteral("Door")).size() >= 5; })) << Diagnosis();
    for (const QString& s : Notifications(QStringLiteral("Door"))) {
        bool fKnownKey = false;
        for (int k = 0; k < 4; ++k)
            fKnownKey = fKnownKey || s.startsWith(Num(pCtrI, k) + QLatin1Char(' '));
        EXPECT_TRUE(fKnownKey) << s.toStdString();
    }
    const int nOpens = CtrEntries(pMon, TCtrEventType::ceKeyOpen);
    ASSERT_TRUE(WaitIdle([&] { return Notifications(QStringLiteral("Door")).size() >= nOpens; }));
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_event_monitor"));

    // The controller stops answering: a lost entry and the connection-lost task; back: a restored entry.
    // On a loaded machine a reply later than its time-out can have lost the connection already (and
    // restored it, or not yet): so the test waits for the connection's last entry to be a lost one,
    // and each lost entry brings one notification.
    const auto lost = [&] { return AppEntries(pMon, TAppEventType::aeCtrConnectLost); };
    const auto restored = [&] { return AppEntries(pMon, TAppEventType::aeCtrConnectRest); };
    ASSERT_TRUE(m_oEmu.Command("mute"));
    ASSERT_TRUE(WaitIdle([&] { return lost() > restored(); })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(lost(), restored() + 1);
    EXPECT_EQ(vd.Item(0).m_aText[size_t(EvCol::EventsColEvent)],
              QStringLiteral("Communication with the controller is lost"));
    ASSERT_TRUE(WaitIdle([&] { return Notifications(QStringLiteral("Lost")).size() == lost(); }));
    for (const QString& s : Notifications(QStringLiteral("Lost")))
        EXPECT_EQ(s, pCtrI->GetDisplayName() + QStringLiteral(" is gone"));
    ASSERT_TRUE(m_oEmu.Command("unmute"));
    ASSERT_TRUE(WaitIdle([&] { return restored() == lost(); })) << m_oEmu.Log().toStdString();
    const int nAfter = CtrEntries(pMon, TCtrEventType::ceKeyOpen) + CtrEntries(pMon, TCtrEventType::cePassage);
    RecordEvents(2);
    ASSERT_TRUE(WaitIdle([&] {
        return CtrEntries(pMon, TCtrEventType::ceKeyOpen) + CtrEntries(pMon, TCtrEventType::cePassage) > nAfter;
    })) << "events flow again";
    pMon->UpdateView();
    bool fRestoredShown = false;
    for (int r = 0; r < vd.GetCount(); ++r)
        fRestoredShown = fRestoredShown || vd.Item(r).m_aText[size_t(EvCol::EventsColEvent)] ==
                                               QStringLiteral("Communication with the controller is restored");
    EXPECT_TRUE(fRestoredShown);
    // One lost entry for each loss, however long it lasted.
    EXPECT_EQ(lost(), restored());
}

TEST_F(CtrMonitorPg, AConverterThatStopsAnsweringAndComesBackRunsBothConnectionTasks)
{
    TCtrInfo* pCtrI = StartWithTcpEmulator();
    // One task for every controller on both triggers, running a program that notes its trigger.
    const QString sNotes = Path("notes.txt");
    const QString sScript = Path("bin/note.sh");
    {
        QFile f(sScript);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$1\" >> \"" + sNotes.toUtf8() + "\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    auto pTask = std::make_unique<TTask>();
    pTask->m_sName = QStringLiteral("Connection");
    pTask->SetEnabled(true);
    for (TTaskTriggerType t : {TTaskTriggerType::tttCtrConnectLost, TTaskTriggerType::tttCtrConnectRestore}) {
        auto p = std::make_unique<TCtrTaskTrigger>();
        p->m_nType = t;
        p->SetSelection(TCtrTaskTrigger::TCtrSelType::cstAllCtrs, nullptr, nullptr);
        pTask->m_oTriggers.Insert(-1, std::move(p));
    }
    auto pProg = std::make_unique<TProgTaskAction>();
    pProg->m_sProg = sScript;
    pProg->m_sArguments = QStringLiteral("\"%TriggerType.Name%\"");
    pProg->m_fWaitProg = true;
    pTask->m_oActions.Insert(-1, std::move(pProg));
    g_pDbDoc->InsertTask(std::move(pTask), -1);
    const auto notes = [&] {
        QFile f(sNotes);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    };
    TfmCtrMonitorPg* pMon = OpenMonitor(pCtrI);
    ASSERT_NE(pMon, nullptr);
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->IsCtrConnected() && m_pTab->Work().CmdCount() == 0; }))
        << m_oEmu.Log().right(3000).toStdString();

    // The converter and both controllers stop answering: the controller is lost, once.
    const auto lost = [&] { return AppEntries(pMon, TAppEventType::aeCtrConnectLost); };
    const auto restored = [&] { return AppEntries(pMon, TAppEventType::aeCtrConnectRest); };
    ASSERT_TRUE(m_oEmu.Command("mute"));
    ASSERT_TRUE(WaitIdle([&] { return !m_pTab->IsCtrConnected() && lost() == 1; }))
        << m_oEmu.Log().right(3000).toStdString();
    ASSERT_TRUE(WaitIdle([&] { return notes().size() == 1; })) << Diagnosis();
    EXPECT_EQ(notes(), QStringList{QStringLiteral("Controller connection lost")});
    EXPECT_EQ(restored(), 0);

    // Back: restored, once; the table shows both rows, newest first.
    ASSERT_TRUE(m_oEmu.Command("unmute"));
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->IsCtrConnected() && restored() == 1; }))
        << m_oEmu.Log().right(3000).toStdString();
    ASSERT_TRUE(WaitIdle([&] { return notes().size() == 2; })) << Diagnosis();
    EXPECT_EQ(notes(), (QStringList{QStringLiteral("Controller connection lost"),
                                    QStringLiteral("Controller connection restored")}));
    EXPECT_EQ(lost(), 1);
    pMon->UpdateView();
    TCtrEvMonViewData& vd = pMon->ViewData();
    ASSERT_EQ(vd.GetCount(), 2);
    EXPECT_EQ(vd.Item(0).m_aText[size_t(EvCol::EventsColEvent)],
              QStringLiteral("Communication with the controller is restored"));
    EXPECT_EQ(vd.Item(1).m_aText[size_t(EvCol::EventsColEvent)],
              QStringLiteral("Communication with the controller is lost"));
}

TEST_F(CtrMonitorPg, SwitchingTheEventLogOnAndItsUploadAddOnlyTheEventsThatArrived)
{
    // Fourteen old events in the ring; the others only when the test records them.
    TCtrInfo* pCtrI = StartWithEmulator({QStringLiteral("--events"), QStringLiteral("14")});
    // A notification for every event the task scheduler is handed.
    auto pTrigger = std::make_unique<TCtrEventTaskTrigger>();
    pTrigger->m_nType = TTaskTriggerType::tttCtrEvent;
    pTrigger->SetSelection(TCtrTaskTrigger::TCtrSelType::cstCtr, nullptr, pCtrI);
    pTrigger->m_nEvents = ~uint64_t(0);
    pTrigger->m_nDirectMask = 3;
    g_pDbDoc->InsertTask(
        NotifTask(QStringLiteral("Any"), std::move(pTrigger), QStringLiteral("Any"), QStringLiteral("%Ctr%")), -1);
    TfmCtrMonitorPg* pMon = OpenMonitor(pCtrI);
    ASSERT_NE(pMon, nullptr);
    ASSERT_TRUE(WaitIdle([&] { return Following(pMon) && m_pTab->Work().CmdCount() == 0; }))
        << m_oEmu.Log().toStdString();
    const auto settled = [&](int ACount) {
        return MonitorPositions(pMon).size() >= ACount && Notifications(QStringLiteral("Any")).size() >= ACount;
    };
    // What the monitor, the scheduler and the log hold, for a failure's message.
    const auto state = [&] {
        QStringList a;
        for (int n : MonitorPositions(pMon))
            a << QString::number(n);
        int nRead = -1, nWrite = -1;
        if (TDispCtr* pCtr = m_pTab->GetCtr()) {
            TCSLock oLock(m_pTab->Work().CtrH()->m_pCvt->m_oCS);
            nRead = pCtr->m_nEvReadIdx;
            nWrite = pCtr->m_nEvWrIdx;
        }
        return QStringLiteral("monitor %1 (%2 entries), notifications %3, log position %4, fetch %5, write %6")
            .arg(a.mid(0, 20).join(QLatin1Char(' ')))
            .arg(a.size())
            .arg(Notifications(QStringLiteral("Any")).size())
            .arg(pCtrI->m_nEvLogIdx)
            .arg(nRead)
            .arg(nWrite)
            .toStdString();
    };

    // The events page reads the whole ring: every slot, the unused ones too, holds a record now.
    m_pTab->SelectPage(int(TCtrPageN::cpEvents));
    auto* pEvents = qobject_cast<TfmCtrEventsPg*>(m_pTab->Pages().Page(int(TCtrPageN::cpEvents)).m_pPage);
    ASSERT_NE(pEvents, nullptr);
    ASSERT_TRUE(pEvents->DoReadAllEvents());
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; }));
    EXPECT_TRUE(MonitorPositions(pMon).isEmpty()) << "nothing new yet";

    // Two events arrive; then the event log is switched on, which sets the controller's fetch pointer
    // back to where the log begins; the next event arrives.
    RecordEvents(2);
    ASSERT_TRUE(WaitIdle([&] { return settled(2); })) << state();
    auto* pLog = qobject_cast<TfmCtrEventLogPg*>(m_pTab->Pages().Page(int(TCtrPageN::cpEventLog)).m_pPage);
    ASSERT_NE(pLog, nullptr);
    pLog->TogglePrimaryCheckbox();
    ASSERT_TRUE(pCtrI->EventLog());
    RecordEvents(1);
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->m_nEvLogIdx == 17 && settled(3); })) << state();
    EXPECT_EQ(RecordedPositions(), (QList<int>{14, 15, 16}));
    EXPECT_EQ(MonitorPositions(pMon), RecordedPositions());
    EXPECT_EQ(Notifications(QStringLiteral("Any")).size(), 3);

    // The log switched off while an event arrives, on again, and its upload of what it missed: the
    // monitor and the scheduler still have each event once.
    pLog->TogglePrimaryCheckbox();
    ASSERT_FALSE(pCtrI->EventLog());
    RecordEvents(1);
    ASSERT_TRUE(WaitIdle([&] { return settled(4); })) << state();
    pLog->TogglePrimaryCheckbox();
    m_pTab->Work().StartUploadLogEvents();
    RecordEvents(1);
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->m_nEvLogIdx == 19 && m_pTab->Work().CmdCount() == 0 && settled(5); }))
        << state();
    EXPECT_EQ(RecordedPositions(), (QList<int>{14, 15, 16, 17, 18}));
    EXPECT_EQ(MonitorPositions(pMon), RecordedPositions());
    EXPECT_EQ(Notifications(QStringLiteral("Any")).size(), 5);
    pMon->UpdateView();
    EXPECT_EQ(pMon->ViewData().GetCount(), 5);
}

TEST_F(CtrMonitorPg, AddATaskFromTwoKeyOpeningsAndTheSpreadsheetExports)
{
    InstallTaskPages();
    TCtrInfo* pCtrI = StartWithEmulator();
    TfmCtrMonitorPg* pMon = OpenMonitor(pCtrI);
    ASSERT_NE(pMon, nullptr);
    ASSERT_TRUE(WaitIdle([&] { return CtrEntries(pMon, TCtrEventType::ceKeyOpen) >= 3; }))
        << m_oEmu.Log().toStdString();
    // The monitor off: the list stays as it is.
    pCtrI->EnableEventMonitor(false);
    pMon->UpdateView();
    TCtrEvMonViewData& vd = pMon->ViewData();
    std::vector<int> aKeyRows;
    for (int r = 0; r < vd.GetCount() && aKeyRows.size() < 2; ++r)
        if (AsCtrEvent(*vd.GetEvent(r))->m_rInfo.m_nEvType == TCtrEventType::ceKeyOpen)
            aKeyRows.push_back(r);
    ASSERT_EQ(aKeyRows.size(), 2u);
    const TKeyNum rNewer = AsCtrEvent(*vd.GetEvent(aKeyRows[0]))->m_rInfo.m_rKey.m_rKeyNum;
    ASSERT_NE(rNewer, AsCtrEvent(*vd.GetEvent(aKeyRows[1]))->m_rInfo.m_rKey.m_rKeyNum) << "two different keys";
    for (int r : aKeyRows)
        pMon->lvMonEvents->selectionModel()->select(pMon->lvMonEvents->model()->index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);

    bool fSeen = false;
    WhenModalShown([&](QWidget* AModal) {
        auto* pDlg = qobject_cast<TfmTaskDlg*>(AModal);
        if (pDlg == nullptr) {
            AModal->close();
            return;
        }
        fSeen = true;
        const TTaskDlgData& d = pDlg->Data();
        EXPECT_TRUE(d.m_fCreateMode);
        EXPECT_TRUE(d.m_fEnabled);
        ASSERT_EQ(d.m_oTriggers.Count(), 1);
        auto* pTrig = dynamic_cast<TCtrEventTaskTrigger*>(d.m_oTriggers[0]);
        ASSERT_NE(pTrig, nullptr);
        EXPECT_EQ(pTrig->m_nEvents, uint64_t(1) << 3);
        EXPECT_EQ(pTrig->m_rKeyNum, rNewer);
        EXPECT_EQ(pTrig->m_nConditions & TCtrEventTaskTrigger::CondKeyNum, 0);
        EXPECT_EQ(pTrig->SelCtr(), pCtrI);
        ASSERT_EQ(d.m_oActions.Count(), 1);
        EXPECT_EQ(d.m_oActions[0]->m_nType, TTaskActionType::tatShowNotification);
        pDlg->btnOk->click();
    });
    m_pForm->Actions()->Action(TMyActionKind::maAddTask)->trigger();
    ASSERT_TRUE(fSeen);
    ASSERT_EQ(g_pDbDoc->m_oTasks.Count(), 1);
    EXPECT_EQ(g_pDbDoc->m_oTasks[0]->m_oTriggers.Count(), 1);

    // The exports, converted by LibreOffice, hold the cells shown (the "#" as a number).
    QTemporaryDir dir;
    const QString sXlsx = dir.filePath(QStringLiteral("monitor.xlsx")),
                  sOds = dir.filePath(QStringLiteral("monitor.ods"));
    pMon->DoExportToSheet(true, sXlsx);
    pMon->DoExportToSheet(false, sOds);
    ASSERT_TRUE(QFile::exists(sXlsx));
    ASSERT_TRUE(QFile::exists(sOds));
    const QString sOut = dir.filePath(QStringLiteral("csv"));
    QDir().mkpath(sOut);
    // Two names for one conversion run: LibreOffice names its output after the input's base name.
    const QString sOds2 = dir.filePath(QStringLiteral("monitor_ods.ods"));
    ASSERT_TRUE(QFile::rename(sOds, sOds2));
    ASSERT_EQ(OfficeTest::ConvertAll({sXlsx, sOds2}, OfficeTest::CsvUtf8Filter(), sOut), QString());
    const int nCols = pMon->lvMonEvents->ColumnCount();
    for (const QString& sFile : {OfficeTest::Converted(sXlsx, sOut, QStringLiteral("csv")),
                                 OfficeTest::Converted(sOds2, sOut, QStringLiteral("csv"))}) {
        SCOPED_TRACE(sFile.toStdString());
        const QList<QStringList> rows = OfficeTest::ReadCsvRows(sFile);
        ASSERT_EQ(rows.size(), vd.GetCount() + 1);
        ASSERT_EQ(rows[0].size(), nCols);
        EXPECT_EQ(rows[0][0], QStringLiteral("#"));
        for (int r = 0; r < vd.GetCount(); ++r) {
            const TCtrEventViewItem& item = vd.Item(r);
            for (int c = 0; c < nCols; ++c) {
                const int nTag = pMon->lvMonEvents->Column(c).m_nTag;
                const QString sWant =
                    nTag == int(EvCol::EventsColEvent) ? item.ExportEventText() : item.m_aText[size_t(nTag)];
                EXPECT_EQ(rows[r + 1][c], sWant) << "row " << r << " column " << nTag;
            }
        }
    }
}

} // namespace
