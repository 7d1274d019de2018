// The controller tab in the running main window over a real database, against the device emulator on
// a pseudo-terminal: opening shows the page names (the power-control page only with power control),
// pages out of step in bold with a mark, the event monitor and event log made at once; connecting
// stores what the controller reported; the door and mode actions reach the emulator; closing reports
// "Controller closed (...)"; a reader's card and a tray balloon's click reach the sub-pages; the
// door is locked and unlocked and the clock set from the window; a key write cut midway leaves the
// keys page out of step.

#include "main_window/MainWndTestUtil.h"
#include "support/gui/SubPageDoubles.h"

#include "app/uAppHelp.h"
#include "controller_pages/ControllerPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDevFirmware.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "main_window/uPageListDelegate.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uSmartTabs.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QTest>

namespace {

// Leading bytes, then a payload of 300 bytes whose last 4 hold its length: a whole controller image.
QByteArray CtrImage()
{
    QByteArray a(37 + 300, '\0');
    for (qsizetype i = 0; i < a.size(); ++i)
        a[i] = char((i * 11 + 5) & 0xFF);
    for (int i = 0; i < 4; ++i)
        a[a.size() - 4 + i] = char((300 >> (8 * i)) & 0xFF);
    return a;
}

void WriteBytes(const QString& APath, const QByteArray& AData)
{
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << APath.toStdString();
    f.write(AData);
}

class ControllerPgTest : public MainWndFixture
{
protected:
    void TearDown() override
    {
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
        MainWndFixture::TearDown();
        m_oEmu.Stop();
    }
    // The window with recording sub-pages for information, keys and the event monitor, and the
    // emulator's controller (address 3, serial 0x1234) in the document on the emulator's port.
    TCtrInfo* StartWithEmulator(const QStringList& AArgs)
    {
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"), AArgs)) << m_oEmu.Error().toStdString();
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        for (int i : {0, 4, 6})
            TfmControllerPg::SetSubPageMaker(
                i, [this, i](TfmControllerPg&) { return new TRecordingCtrPage(m_oLog, i, i == 4); });
        return NewEmulatorCtrRecord(*g_pDbDoc, m_oEmu.Endpoint());
    }
    TfmControllerPg* CurrentPage() const
    {
        TDocTabData* tab = m_pForm->DocTabs()->CurrTabData();
        return tab != nullptr ? qobject_cast<TfmControllerPg*>(tab->GetView()) : nullptr;
    }
    static QStringList Names(TfmControllerPg* APage, bool ABoldOnly = false)
    {
        QStringList a;
        for (int i = 0; i < APage->lbPages->model()->rowCount(); ++i) {
            const QModelIndex idx = APage->lbPages->model()->index(i, 0);
            if (!ABoldOnly || idx.data(TPageListDelegate::kOutOfStepRole).toBool())
                a << idx.data().toString();
        }
        return a;
    }
    QAction* Action(TMyActionKind AKind) const
    {
        m_pForm->Actions()->UpdateAll();
        return m_pForm->Actions()->Action(AKind);
    }

    TEmuProcess m_oEmu;
    TSubPageCallLog m_oLog;
};

TEST_F(ControllerPgTest, OpeningConnectingCommandsAndClosingAsANewUserSeesThem)
{
    TCtrInfo* pCtrI = StartWithEmulator({QStringLiteral("--features"), QStringLiteral("0x24")});
    m_pForm->resize(900, 560);
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    TfmControllerPg* page = CurrentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_pForm->DocTabs()->CurrTabData()->m_pTab->Caption(), pCtrI->GetDisplayName());
    EXPECT_EQ(Names(page), (QStringList{"Information", "Controller", "Lock", "Schedule", "Keys", "Events",
                                        "Events monitor", "Events log"}));
    EXPECT_EQ(Names(page, true), (QStringList{"Lock", "Schedule", "Keys"})) << "a new record is out of step";
    EXPECT_EQ(m_oLog.Take("Init"), (QStringList{"6 Init", "0 Init"})) << "the monitor at once, then the page shown";
    EXPECT_TRUE(page->Pages().Created(int(TCtrPageN::cpEventLog)));
    auto* label = page->Pages().Page(7).m_pPage->findChild<QLabel*>(QStringLiteral("labNotAvailable"));
    ASSERT_NE(label, nullptr) << "a page not built yet says so";
    EXPECT_NE(page->Pages().Page(7).m_pPage->objectName(), page->objectName()) << "frame names stay unique";
    EXPECT_FALSE(Action(TMyActionKind::maOpenToEnter)->isEnabled()) << "no commands before connecting";

    // Connecting stores what the controller reported.
    page->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->m_nBankSize == 16384 && pCtrI->HasFlag(TCtrFlag::ctrfModes); }))
        << m_oEmu.Log().toStdString();
    EXPECT_EQ(pCtrI->m_nAddress, 3);
    EXPECT_TRUE(pCtrI->HasFlag(TCtrFlag::ctrfExtAsk));
    ASSERT_TRUE(WaitIdle([&] { return page->IsCtrConnected(); }));

    // "Open to enter" and a mode reach the emulator.
    QAction* open = Action(TMyActionKind::maOpenToEnter);
    ASSERT_TRUE(open->isEnabled());
    open->trigger();
    ASSERT_TRUE(WaitIdle([&] { return m_oEmu.Log().contains("ctr-cmd 7"); })) << m_oEmu.Log().toStdString();
    QAction* free = Action(TMyActionKind::maCtrModeFree);
    ASSERT_TRUE(free->isEnabled());
    free->trigger();
    ASSERT_TRUE(WaitIdle([&] { return m_oEmu.Log().contains("ctr-cmd 22 0"); })) << m_oEmu.Log().toStdString();
    EXPECT_FALSE(Action(TMyActionKind::maCtrPowerOn)->isEnabled()) << "no power control";
    EXPECT_TRUE(Action(TMyActionKind::maPhotoVerif)->isEnabled()) << "photo verification opens its window";
    // Another action goes to the current sub-page.
    m_oLog.Take();
    EXPECT_TRUE(page->MyActionExecute(TMyActionKind::maCtrRead));
    EXPECT_EQ(m_oLog.Take(), (QStringList{QStringLiteral("0 MyActionExecute %1").arg(int(TMyActionKind::maCtrRead))}));
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_tab"));

    // Closing adds "Controller closed (...)".
    g_pApp->ClearAppMsgs();
    ASSERT_TRUE(
        m_pForm->CloseTab(m_pForm->DocTabs()->FindTabByType(TDocTabType::DocTabController), false, true, false));
    EXPECT_EQ(m_oLog.Take("OnPageClose"), (QStringList{"0 OnPageClose 1 0", "6 OnPageClose 1 0"}));
    bool fClosed = false;
    for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
        fClosed = fClosed ||
                  m.m_sText ==
                      QStringLiteral("Controller closed (%1)").arg(CtrIdToDisplayName(pCtrI->Id(), pCtrI->m_nBankSize));
    EXPECT_TRUE(fClosed);
    EXPECT_FALSE(pCtrI->RestoreConnect()) << "closed by the user: not reconnected at start";
}

TEST_F(ControllerPgTest, LockingAndUnlockingTheDoorAndSynchronizingTheClockFromTheWindow)
{
    TCtrInfo* pCtrI = StartWithEmulator({});
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    TfmControllerPg* page = CurrentPage();
    EXPECT_FALSE(Action(TMyActionKind::maLockDoor)->isEnabled()) << "no commands before connecting";
    page->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] { return page->IsCtrConnected() && page->Work().CmdCount() == 0; }))
        << m_oEmu.Log().toStdString();

    // The stored open time differs from the controller's 3 s.
    pCtrI->SetLockTime(0, 0, 42, true);
    // "Lock the door": the controller's open time becomes 0, the stored one stays.
    QAction* lock = Action(TMyActionKind::maLockDoor);
    ASSERT_TRUE(lock->isEnabled());
    lock->trigger();
    ASSERT_TRUE(WaitIdle([&] {
        return page->Work().CmdCount() == 0 && pCtrI->HasState(TCtrIStateFlag::ctrisLockDoor);
    })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(m_oEmu.Memory(0, 0xA0, 0, 1), QByteArray(1, '\0'));
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_aLTimes[0], 42);
    EXPECT_TRUE(Action(TMyActionKind::maLockDoorMode)->isChecked());
    // "Unlock the door": the stored open time goes back.
    Action(TMyActionKind::maUnlockDoor)->trigger();
    ASSERT_TRUE(
        WaitIdle([&] { return page->Work().CmdCount() == 0 && !pCtrI->HasState(TCtrIStateFlag::ctrisLockDoor); }));
    EXPECT_EQ(m_oEmu.Memory(0, 0xA0, 0, 1), QByteArray(1, char(42)));
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nLTimeSync & 1, 1);

    // "Synchronize clock" writes the controller's clock.
    QAction* clock = Action(TMyActionKind::maCtrSyncClock);
    ASSERT_TRUE(clock->isEnabled());
    clock->trigger();
    ASSERT_TRUE(WaitIdle([&] {
        return m_oEmu.Log().contains(QRegularExpression(QStringLiteral("ctr-cmd [35] 00d0")));
    })) << m_oEmu.Log().toStdString();
}

TEST_F(ControllerPgTest, AKeyWriteCutMidwayLeavesOnlyTheVerifiedCellsInStep)
{
    // The emulator holds 20 keys and goes off the line in the middle of the third key-bank write.
    TCtrInfo* pCtrI = StartWithEmulator(
        {QStringLiteral("--keys"), QStringLiteral("20"), QStringLiteral("--cut-after-writes"), QStringLiteral("2")});
    m_pForm->resize(900, 560);
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    TfmControllerPg* page = CurrentPage();
    page->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] { return page->IsCtrConnected() && page->Work().CmdCount() == 0; }))
        << m_oEmu.Log().toStdString();
    ASSERT_TRUE(page->Work().DoSyncKeys(false, true, 0));
    ASSERT_TRUE(WaitIdle([&] { return page->Work().CmdCount() == 0 && pCtrI->m_fCardsSync; }))
        << m_oEmu.Log().toStdString();
    EXPECT_FALSE(Names(page, true).contains(QStringLiteral("Keys")));
    EXPECT_EQ(pCtrI->m_oCardsDump->m_oKeys.Count(), 20);

    {
        TCtrUpdateGuard upd(*pCtrI);
        for (int k = 0; k < 200; ++k)
            pCtrI->AddKey(TKeyNum(0x610000ull + uint64_t(k)), TKeyType::ktSimple, 0, 1);
    }
    EXPECT_TRUE(Names(page, true).contains(QStringLiteral("Keys")));
    ASSERT_TRUE(page->Work().DoSyncKeys(true, false, 0));
    ASSERT_TRUE(WaitIdle([&] { return page->Work().CmdCount() == 0; })) << m_oEmu.Log().toStdString();
    ASSERT_TRUE(m_oEmu.Log().contains(QStringLiteral("line cut after bank write")));
    // The cells read before stay in step; none the failed write reached is taken for written.
    for (int i = 0; i < 220; ++i)
        EXPECT_EQ(pCtrI->GetKeyCellSyncFlag(0, i), i < 20) << i;
    EXPECT_EQ(pCtrI->m_oCardsDump->m_oKeys.Count(), 220);
    EXPECT_FALSE(pCtrI->m_fCardsSync);
    EXPECT_TRUE(Names(page, true).contains(QStringLiteral("Keys")));
    bool fTold = false;
    for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
        fTold = fTold || m.m_sText.contains(QStringLiteral("Writing keys"));
    EXPECT_TRUE(fTold) << "the failed write is told in the window";
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_keys_write_cut"));
}

TEST_F(ControllerPgTest, PowerControlAddsItsPageWhichLeavesWithTheFlag)
{
    TCtrInfo* pCtrI = StartWithEmulator({});
    pCtrI->SetBankSizeAndFlags(16384, {TCtrFlag::ctrfElectro});
    pCtrI->SetCurrPageN(8);
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    TfmControllerPg* page = CurrentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Names(page).size(), 9);
    EXPECT_EQ(Names(page).last(), QStringLiteral("ElectroControl"));
    EXPECT_EQ(page->CurrPageN(), 8) << "reopened on its own last page";
    EXPECT_TRUE(Names(page, true).contains(QStringLiteral("ElectroControl")));
    // The widest name coming into step leaves the list as wide as it was: the page beside it stays put.
    const int nListWidth = page->lbPages->width();
    pCtrI->SetEcParams(pCtrI->m_nEcFlags, pCtrI->m_nEcDelay, true);
    ASSERT_TRUE(WaitIdle([&] { return !Names(page, true).contains(QStringLiteral("ElectroControl")); }));
    EXPECT_EQ(page->lbPages->width(), nListWidth);
    pCtrI->SetDeviceInfo(3, {}, 0, 0, 16384, TPassPointType::pptUndef, TCtrMode::cmNormal, nullptr);
    EXPECT_EQ(Names(page).size(), 8);
    EXPECT_EQ(page->CurrPageN(), 0) << "the power page went: the information page shows";
    EXPECT_EQ(page->lbPages->currentIndex().row(), 0);
}

TEST_F(ControllerPgTest, WithTheCommonPageEveryControllerOpensOnTheLastPageClicked)
{
    TCtrInfo* pCtrI = StartWithEmulator({});
    g_pAppSettings->m_fCommonCtrCP = true;
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    TfmControllerPg* page = CurrentPage();
    QListView* list = page->lbPages;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(4, 0)).center());
    EXPECT_EQ(page->CurrPageN(), 4);
    EXPECT_EQ(g_pAppSettings->m_nCtrCurrPage, 4);
    m_oLog.Take();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(4, 0)).center());
    EXPECT_TRUE(m_oLog.Take("Init").isEmpty()) << "a click on the shown page changes nothing";
    ASSERT_TRUE(
        m_pForm->CloseTab(m_pForm->DocTabs()->FindTabByType(TDocTabType::DocTabController), false, true, false));
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    EXPECT_EQ(CurrentPage()->CurrPageN(), 4);
}

TEST_F(ControllerPgTest, CardsReachTheCreatedSubPagesAndABalloonClickTheMonitor)
{
    TCtrInfo* pCtrI = StartWithEmulator({});
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    TfmControllerPg* page = CurrentPage();
    m_oLog.Take();
    TCardNum card;
    const uint8_t aUid[] = {1, 2, 3, 4};
    card.SetUID(aUid, 4);
    EXPECT_FALSE(page->PmInsertCard(card)) << "the keys page was never opened: nobody takes it";
    EXPECT_EQ(m_oLog.Take("Card"), (QStringList{"0 Card " + card.ToString(), "6 Card " + card.ToString()}));
    page->SelectPage(4);
    EXPECT_TRUE(page->PmInsertCard(card));
    // A balloon shown for the tab: the click reaches the monitor page and selects the tab.
    m_pForm->DocTabs()->SelectTab(0);
    m_pForm->ShowTrayMsg(int(TLogMsgType::lmInfo), QStringLiteral("Gate"), QStringLiteral("Door opened"), page);
    m_oLog.Take();
    m_pForm->TrayBalloonClick();
    EXPECT_EQ(m_oLog.Take("TrayMsgClick"), (QStringList{"6 TrayMsgClick"}));
    EXPECT_EQ(CurrentPage(), page);
    m_pForm->TrayBalloonClick();
    EXPECT_TRUE(m_oLog.Take("TrayMsgClick").isEmpty()) << "the balloon's tab is forgotten after its click";
}

TEST_F(ControllerPgTest, AConnectOffersANewerSuppliedFirmwareOnlyWhenAsked)
{
    TCtrInfo* pCtrI = StartWithEmulator({});
    g_pAppSettings->m_fCtrUpdateFW = true;
    g_pAppSettings->m_nConfirms += TConfirmFlag::cfAutoUpdateCtrFw;
    ASSERT_TRUE(QDir().mkpath(SuppliedFwDir()));
    WriteBytes(SuppliedFwPath(QStringLiteral("ControllerFW.ini")),
               QStringLiteral("[ctr.rom]\nVersion=9.1\nModel=%1\n").arg(int(pCtrI->m_nModel)).toLatin1());
    WriteBytes(SuppliedFwPath(QStringLiteral("ctr.rom")), CtrImage());
    g_pApp->LoadCtrFwInfoMap();
    pCtrI->m_nFwType = TCtrFwType::ctrfwStandard;
    auto fnFwCmds = [] {
        int n = 0;
        for (TZAppCmd* p : g_pApp->m_oCmds)
            n += p->m_sCmdName == QStringLiteral("Update controller firmware") ? 1 : 0;
        return n;
    };
    // Asked after the connect; "No" starts nothing.
    SetNextAnswer(TMsgBoxResult::No);
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, true, true, false);
    ASSERT_TRUE(WaitIdle([] { return PendingAnswers() == 0; })) << m_oEmu.Log().toStdString();
    ASSERT_FALSE(AskedTexts().isEmpty());
    EXPECT_TRUE(AskedTexts().last().startsWith(QStringLiteral("Update the controller firmware to a new version (")));
    EXPECT_TRUE(AskedTexts().last().endsWith(QStringLiteral("->9.1)?"))) << AskedTexts().last().toStdString();
    EXPECT_EQ(fnFwCmds(), 0);
    // Connected again with the confirmation switched off: the update starts without a question.
    g_pAppSettings->m_nConfirms -= TConfirmFlag::cfAutoUpdateCtrFw;
    const qsizetype nAsked = AskedTexts().size();
    TfmControllerPg* page = CurrentPage();
    page->DoCtrDisconnect();
    page->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] { return fnFwCmds() == 1; })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(AskedTexts().size(), nAsked);
    for (TZAppCmd* p : std::vector<TZAppCmd*>(g_pApp->m_oCmds))
        if (p->m_sCmdName == QStringLiteral("Update controller firmware"))
            p->BreakCmd();
}

// F1 on a controller tab opens the help of what is in front, through the window's one F1: the topic of
// the sub-page holding the focus, else the tab's. The menu's "Contents" stays the table of contents.
TEST_F(ControllerPgTest, F1OpensTheHelpOfThePageInFront)
{
    TCtrInfo* pCtrI = StartWithEmulator({});
    // A help viewer that notes the topic it is asked for, one line per start.
    const QString sAsked = Path("help-asked.txt");
    {
        QFile viewer(Path("bin/xchm"));
        ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
        viewer.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(sAsked).toUtf8());
    }
    QFile::setPermissions(Path("bin/xchm"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray sOldPath = qgetenv("PATH");
    qputenv("PATH", Path("bin").toUtf8() + ":" + sOldPath);
    const QString sOldHelp = AppHelpFile();
    SetAppHelpFile(Path("help.chm"));
    static QStringList s_aWarnings;
    s_aWarnings.clear();
    const QtMessageHandler pOld = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& AMsg) {
        s_aWarnings << AMsg;
    });
    const auto asked = [&](int ALines) {
        QStringList a;
        WaitIdle([&] {
            QFile f(sAsked);
            a = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                            : QStringList();
            return a.size() >= ALines;
        });
        return a;
    };

    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    TfmControllerPg* page = CurrentPage();
    ASSERT_NE(page, nullptr);
    m_pForm->show();
    QApplication::setActiveWindow(m_pForm.get());
    page->SelectPage(int(TCtrPageN::cpKeys));
    QWidget* pKeys = page->Pages().Page(int(TCtrPageN::cpKeys)).m_pPage;
    ASSERT_NE(pKeys, nullptr);
    SetHelpContext(pKeys, HelpContext::hcCtrKeys);
    pKeys->setFocusPolicy(Qt::StrongFocus);

    // The focus on the keys page: its topic.
    pKeys->setFocus();
    QTest::keyClick(pKeys, Qt::Key_F1);
    QStringList a = asked(1);
    ASSERT_EQ(a.size(), 1) << s_aWarnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(a[0], QStringLiteral("--contextid=245 %1").arg(Path("help.chm")));
    // The focus on the tab's page list: the tab's topic.
    page->lbPages->setFocus();
    QTest::keyClick(page->lbPages, Qt::Key_F1);
    a = asked(2);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1], QStringLiteral("--contextid=203 %1").arg(Path("help.chm")));
    // The menu item: the table of contents.
    Action(TMyActionKind::maHelpContents)->trigger();
    a = asked(3);
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[2], Path("help.chm"));

    qInstallMessageHandler(pOld);
    for (const QString& s : s_aWarnings)
        EXPECT_FALSE(s.contains(QStringLiteral("Ambiguous shortcut"))) << s.toStdString();
    SetAppHelpFile(sOldHelp);
    qputenv("PATH", sOldPath);
}

// What a controller reports when its tab connects is stored at once: the tab shows no change ("*")
// before the operator made one, and a change of the operator's made before the read stays to be saved.
TEST_F(ControllerPgTest, ATabThatConnectsShowsAChangeOnlyForTheOperatorsOwn)
{
    TCtrInfo* pCtrI = StartWithEmulator({QStringLiteral("--keys"), QStringLiteral("3")});
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    TfmControllerPg* page = CurrentPage();
    ASSERT_NE(page, nullptr);
    TSmartTab* pTab = m_pForm->DocTabs()->CurrTabData()->m_pTab;
    ASSERT_NE(pCtrI->m_oCardsDump, nullptr);
    page->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] {
        return page->IsCtrConnected() && page->Work().CmdCount() == 0 && pCtrI->m_oCardsDump->m_oKeys.Count() == 3;
    })) << m_oEmu.Log().toStdString();
    EXPECT_FALSE(page->GetModifiedFlag());
    EXPECT_FALSE(pTab->Modified()) << pTab->DisplayCaption().toStdString();
    // The keys read are in the database.
    pCtrI->ReloadCardsDump();
    EXPECT_EQ(pCtrI->m_oCardsDump->m_oKeys.Count(), 3);

    // A key added while disconnected, then a new read: the tab still has the operator's change to save.
    page->DoCtrDisconnect();
    ASSERT_TRUE(WaitIdle([&] { return !page->IsCtrConnected() && page->Work().CmdCount() == 0; }));
    pCtrI->AddKey(TKeyNum(0x777777), TKeyType::ktSimple, 0, 0);
    ASSERT_TRUE(page->GetModifiedFlag());
    page->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] { return page->IsCtrConnected() && page->Work().CmdCount() == 0; }))
        << m_oEmu.Log().toStdString();
    EXPECT_TRUE(page->GetModifiedFlag());
    EXPECT_TRUE(pTab->Modified());
}

} // namespace
