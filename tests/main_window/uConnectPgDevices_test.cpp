// The connection page connecting real devices in the running main window: the device emulator on a
// pseudo-terminal and on loopback TCP named on the command line, its five controllers found, one of
// them kept connected without a tab while its events reach the event log, a pulled cable and a
// restarted emulator, and the automatic event-log upload: controllers behind an unreachable port, and
// a controller whose log lags, on the real controller page and on its stand-in.

#include "main_window/connection_page/ConnectPg.h"

#include "CtrPageDouble.h"
#include "MainWndTestUtil.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uConnectPgHandles.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainStatusBar.h"
#include "main_window/uPageMakers.h"
#include "settings_dialogs/uAutoExitDlg.h"
#include "storage/uDbDoc.h"
#include "support/EmuProcess.h"
#include "support/EvLogPositions.h"

#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

const QStringList kFiveCtrs{QStringLiteral("--address"),    QStringLiteral("3"),      QStringLiteral("--serial"),
                            QStringLiteral("4097"),         QStringLiteral("--ctr"),  QStringLiteral("7:0x1002"),
                            QStringLiteral("--ctr"),        QStringLiteral("12:0x2003"), QStringLiteral("--ctr"),
                            QStringLiteral("20:0x3004"),    QStringLiteral("--ctr"),  QStringLiteral("30:0x7005"),
                            QStringLiteral("--event-period"), QStringLiteral("1000")};

qint64 LogBytes(const QString& ADir)
{
    qint64 n = 0;
    for (QDirIterator it(ADir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        n += QFileInfo(it.next()).size();
    return n;
}

class ConnectPgDevices : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        // Five controllers behind one converter are found in one scan, and a controller missed by a range
        // question is lost until the next: the status bar shows messages of controllers lost and found
        // instead of the scan.
        SaveEmuScanRangeTimeOut();
        SetPageMaker(TDocTabType::DocTabController, [](IPageHost& AHost) { return new TCtrPageDouble(AHost); });
        TCtrPageDouble::s_nConnects = 0;
    }
    void TearDown() override
    {
        MainWndFixture::TearDown();
        SetPageMaker(TDocTabType::DocTabController, nullptr);
        m_oEmu.Stop();
    }
    void StartWith(const QStringList& AArgs)
    {
        QStringList a{QStringLiteral("-n")};
        a += AArgs;
        ASSERT_TRUE(AppStartup(a));
        std::unique_ptr<QObject> p = TfmMain::Create();
        m_pForm.reset(static_cast<TfmMain*>(p.release()));
        ASSERT_TRUE(WaitFor([this] { return m_pForm->PostInitDone(); }));
        m_pPage = m_pForm->ConnectPage();
        ASSERT_NE(m_pPage, nullptr);
    }
    void Restart(const QStringList& AArgs)
    {
        m_pForm->close();
        m_pForm.reset();
        AppExitProc();
        StartWith(AArgs);
    }
    TCvtPortInfo* Port(TPortType AType, const QString& AName) const
    {
        return g_pDbDoc ? g_pDbDoc->GetPortInfo(AType, AName) : nullptr;
    }
    static bool Connected(const TCvtPortInfo* APortI)
    {
        return APortI && APortI->m_nConnectStatus == TConnectionStatus::csConnected;
    }
    // The converter connected with what it reported, then its five controllers found and present.
    void ExpectConverterAndFive(TPortType AType, const QString& AName)
    {
        ASSERT_TRUE(WaitIdle([&] { return Connected(Port(AType, AName)); })) << AName.toStdString();
        TCvtPortInfo* pPortI = Port(AType, AName);
        ASSERT_NE(pPortI->m_pCvtInfo, nullptr);
        EXPECT_NE(pPortI->m_pCvtInfo->m_nModel, TCvtModel::CvtModelUndef);
        EXPECT_EQ(pPortI->m_pCvtInfo->m_nSn, 12345);
        EXPECT_TRUE(pPortI->m_pCvtInfo->Activated());
        EXPECT_GE(m_pPage->DevViewData().FindCvt(pPortI->m_pCvtInfo), 0);
        ASSERT_TRUE(WaitFor([&] {
            int nPresent = 0;
            for (const auto& p : pPortI->m_oCtrs)
                nPresent += p->IsPresent() ? 1 : 0;
            return nPresent == 5;
        }));
        EXPECT_EQ(m_pPage->CtrViewData().GetCount(), 5);
    }
    TCtrInfo* CtrAt(TCvtPortInfo* APortI, int32_t AAddress) const
    {
        for (const auto& p : APortI->m_oCtrs)
            if (p->m_nAddress == AAddress)
                return p.get();
        return nullptr;
    }
    // The controller at address 3 (the one recording an event a second) kept connected without a tab;
    // its events reach its event log and its "Events" cell.
    TCtrInfo* AttachAutomatically(TCvtPortInfo* APortI)
    {
        TCtrInfo* pCtrI = CtrAt(APortI, 3);
        EXPECT_NE(pCtrI, nullptr);
        if (pCtrI == nullptr)
            return nullptr;
        pCtrI->EnableEventLog(true);
        pCtrI->SetAutoConnectFlag(true);
        EXPECT_TRUE(WaitIdle([&] { return m_pPage->DevHandles().CtrHandleByCtrId(pCtrI->Id()) != nullptr; }));
        EXPECT_EQ(m_pForm->FindCtrTab(pCtrI), -1);
        EXPECT_TRUE(WaitIdle([&] { return pCtrI->m_nConnectStatus == TConnectionStatus::csConnected; }));
        return pCtrI;
    }
    void ExpectEventsArrive(TCtrInfo* ACtrI)
    {
        const QString sDir = ACtrI->GetRealLogDirPath(false);
        ASSERT_TRUE(WaitIdle([&] { return LogBytes(sDir) > 0 && ACtrI->m_nEvLogIdx != -1; })) << sDir.toStdString();
        const qint64 nBytes = LogBytes(sDir);
        const int32_t nIdx = ACtrI->m_nEvLogIdx;
        const QString sCell = TDbDoc::CtrColumnText(*ACtrI, TCtrColumnId::cciEventCount);
        // Two more events at least: the log grows and the position and the cell move on.
        ASSERT_TRUE(WaitIdle([&] {
            return LogBytes(sDir) > nBytes && ACtrI->m_nEvLogIdx != nIdx &&
                   TDbDoc::CtrColumnText(*ACtrI, TCtrColumnId::cciEventCount) != sCell;
        }));
    }

    // Restarts with AArgs; true once the window asked to exit (the question is cancelled).
    bool RunAutoExit(const QStringList& AArgs)
    {
        bool fExitAsked = false;
        WhenModalShown([&](QWidget* AModal) {
            auto* pExit = qobject_cast<TfmAutoExitDlg*>(AModal);
            ASSERT_NE(pExit, nullptr);
            fExitAsked = true;
            pExit->btnCancel->click();
        });
        Restart(AArgs);
        return WaitIdle([&] { return fExitAsked; });
    }

    TEmuProcess m_oEmu;
    TfmConnectPg* m_pPage = nullptr;
};

TEST_F(ConnectPgDevices, APortOnTheCommandLineConnectsItsConverterAndAControllerLogsEventsWithoutATab)
{
    ASSERT_TRUE(m_oEmu.Start(QStringLiteral("portan"), kFiveCtrs)) << m_oEmu.Error().toStdString();
    const QString sPty = m_oEmu.Endpoint();
    StartWith({QStringLiteral("-p=") + sPty});
    ASSERT_NO_FATAL_FAILURE(ExpectConverterAndFive(TPortType::ptComPort, sPty));
    TCvtPortInfo* pPortI = Port(TPortType::ptComPort, sPty);
    // Opened by the operator's command line: reconnected at the next start.
    EXPECT_TRUE(pPortI->RestoreConnect());
    EXPECT_EQ(m_pPage->DevHandles().Count(), 1);
    TCtrInfo* pCtrI = AttachAutomatically(pPortI);
    ASSERT_NE(pCtrI, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectEventsArrive(pCtrI));
    EXPECT_EQ(TCtrPageDouble::s_nConnects, 0);

    // The cable pulled: the port and the controller show disconnected.
    m_oEmu.Stop();
    ASSERT_TRUE(WaitIdle([&] { return !Connected(pPortI); }));
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->m_nConnectStatus != TConnectionStatus::csConnected; }));

    // Closing the port by hand releases the page's handles and says so.
    EXPECT_TRUE(m_pPage->DevWork().ClosePort(pPortI, true, false));
    EXPECT_EQ(m_pPage->DevHandles().Count(), 0);
    EXPECT_EQ(m_pPage->DevHandles().CtrHandleByCtrId(pCtrI->Id()), nullptr);
    EXPECT_FALSE(pPortI->RestoreConnect());
    const auto& aMsgs = g_pApp->m_oAppMsgs;
    ASSERT_FALSE(aMsgs.empty());
    EXPECT_EQ(aMsgs.back().m_sText, QStringLiteral("Converter port \"%1\" is closed.").arg(sPty));
}

// While the connection page searches a converter's bus for controllers, the window's status bar shows
// the search and its progress through the bus addresses (the page's status reaches it through its
// host).
TEST_F(ConnectPgDevices, TheControllerSearchShowsItsProgressInTheStatusBar)
{
    ASSERT_TRUE(m_oEmu.Start(QStringLiteral("portan"), kFiveCtrs)) << m_oEmu.Error().toStdString();
    const QString sPty = m_oEmu.Endpoint();
    StartWith({QStringLiteral("-p=") + sPty});
    m_pForm->resize(900, 600);
    m_pForm->show();
    TMainStatusBar* pBar = m_pForm->StatusBar();
    ASSERT_NE(pBar, nullptr);
    const QString sScanning = QStringLiteral("Scanning of controllers");
    float nFirst = -1.0f;
    // The page's own status read while the bar shows it: the bar can show a scan that has just ended.
    TDocStatusInfo rInfo;
    ASSERT_TRUE(WaitIdle([&] {
        if (pBar->Text() != sScanning || pBar->Progress() < 0.0f || !m_pPage->GetStatusInfo(rInfo))
            return false;
        nFirst = pBar->Progress();
        return true;
    })) << pBar->Text().toStdString();
    EXPECT_LE(nFirst, 1.0f);
    EXPECT_EQ(rInfo.pStatus, sScanning);
    EXPECT_GT(rInfo.nTotal, 0);
    KeepScreenshot(m_pForm.get(), QStringLiteral("connection-page-scan-progress"));
    // The bar follows the search as it moves on through the addresses.
    EXPECT_TRUE(WaitIdle([&] { return pBar->Text() != sScanning || pBar->Progress() != nFirst; }));
}

TEST_F(ConnectPgDevices, RestoringABackupClosesEveryConnectedConverterFirst)
{
    ASSERT_TRUE(m_oEmu.Start(QStringLiteral("portan"), kFiveCtrs)) << m_oEmu.Error().toStdString();
    const QString sPty = m_oEmu.Endpoint();
    StartWith({QStringLiteral("-p=") + sPty});
    ASSERT_NO_FATAL_FAILURE(ExpectConverterAndFive(TPortType::ptComPort, sPty));
    TCvtPortInfo* pPortI = Port(TPortType::ptComPort, sPty);
    ASSERT_EQ(m_pPage->DevHandles().Count(), 1);

    EXPECT_TRUE(m_pForm->PrepareRestoreBackup());
    EXPECT_EQ(m_pPage->DevHandles().Count(), 0);
    EXPECT_FALSE(Connected(pPortI));
    EXPECT_TRUE(m_pPage->DevWork().CloseAllItems(true)) << "nothing left to close";
}

TEST_F(ConnectPgDevices, OverTcpAPulledCableAndARestartedEmulatorReconnectByThemselves)
{
    quint16 nTcp = 0;
    {
        QTcpServer oProbe;
        ASSERT_TRUE(oProbe.listen(QHostAddress::LocalHost, 0));
        nTcp = oProbe.serverPort();
    }
    QStringList aArgs = kFiveCtrs;
    aArgs << QStringLiteral("--tcp") << QString::number(nTcp) << QStringLiteral("--telnet");
    ASSERT_TRUE(m_oEmu.Start(QStringLiteral("portan"), aArgs)) << m_oEmu.Error().toStdString();
    const QString sName = QStringLiteral("127.0.0.1:%1").arg(nTcp);
    StartWith({QStringLiteral("-p=") + sName});
    ASSERT_NO_FATAL_FAILURE(ExpectConverterAndFive(TPortType::ptServer, sName));
    TCvtPortInfo* pPortI = Port(TPortType::ptServer, sName);
    TCtrInfo* pCtrI = AttachAutomatically(pPortI);
    ASSERT_NE(pCtrI, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectEventsArrive(pCtrI));

    m_oEmu.Stop();
    ASSERT_TRUE(WaitIdle([&] { return !Connected(pPortI); }));
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->m_nConnectStatus != TConnectionStatus::csConnected; }));
    EXPECT_EQ(m_pPage->DevHandles().Count(), 1);

    ASSERT_TRUE(m_oEmu.Start(QStringLiteral("portan"), aArgs)) << m_oEmu.Error().toStdString();
    ASSERT_TRUE(WaitIdle([&] { return Connected(pPortI); }));
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->m_nConnectStatus == TConnectionStatus::csConnected; }));
    EXPECT_NE(m_pPage->DevHandles().CtrHandleByCtrId(pCtrI->Id()), nullptr);
}

TEST_F(ConnectPgDevices, TheAutomaticUploadCountsControllersBehindAnUnreachablePortAsErrorsAndExits)
{
    quint16 nClosed = 0;
    {
        QTcpServer oProbe;
        ASSERT_TRUE(oProbe.listen(QHostAddress::LocalHost, 0));
        nClosed = oProbe.serverPort();
    }
    const QString sName = QStringLiteral("127.0.0.1:%1").arg(nClosed);
    StartWith({});
    std::vector<uint32_t> aIds;
    {
        TCvtPortInfo* pPortI = g_pDbDoc->AddOrUpdateCvt(TPortType::ptServer, sName, TCvtModel::CvtModelQ814, -1, false,
                                                        TCvtFwType::cvtfwUnknown, -1, false);
        ASSERT_NE(pPortI, nullptr);
        // Connected by the operator before: reconnected at start.
        pPortI->SetRestoreConnectFlag(true);
        pPortI->m_pCvtInfo->SetRestoreConnectFlag(true);
        for (int i = 0; i < 2; ++i)
            aIds.push_back(g_pDbDoc
                               ->NewCtrInfo(MakeCtrId(0x25, 500 + i, 0), 5 + i, 1024, {}, 0, 0,
                                            TPassPointType::pptUndef, false, pPortI,
                                            QStringLiteral("Far %1").arg(i), QString())
                               ->Id());
    }
    const QString sCtrs = QStringLiteral("-ctrs=%1,%2").arg(aIds[0]).arg(aIds[1]);
    ASSERT_TRUE(RunAutoExit({QStringLiteral("-aexit"), sCtrs}))
        << m_pPage->CtrsStatusLabel()->text().toStdString() << " handles " << m_pPage->DevHandles().Count()
        << (m_pPage->DevHandles().Count() ? m_pPage->DevHandles().At(0)->Cvt()->ConnectInit() : false);
    EXPECT_FALSE(m_pForm->AutoAppExit());
    EXPECT_FALSE(m_pPage->CtrsStatusLabel()->isVisible());
    EXPECT_TRUE(m_pPage->CtrsStatusLabel()->text().startsWith(
        QStringLiteral("Auto unloading event log... 0/2 (0 in progress, 0 in queue, 2 errors).")))
        << m_pPage->CtrsStatusLabel()->text().toStdString();
    for (uint32_t nId : aIds) {
        TCtrInfo* pCtrI = g_pDbDoc->GetCtrInfo(nId);
        ASSERT_NE(pCtrI, nullptr);
        EXPECT_TRUE(pCtrI->RestoreConnect());
        EXPECT_TRUE(pCtrI->HasState(TCtrIStateFlag::ctrisUploadDone));
        EXPECT_EQ(m_pForm->FindCtrTab(pCtrI), -1);
    }
    EXPECT_EQ(TCtrPageDouble::s_nConnects, 0);
}

// The automatic event-log upload of "-aexit" with a controller whose log lags behind its ring: the
// controller page (the real one, or the stand-in) opens, reports, is closed, and the window asks to
// exit. The real page logs exactly the missing events (slots 1,023, 0, 1 and 2 of a ring of 1,024);
// with the emulator stopped while the tab works, the failure is counted and the window still asks to
// exit; a controller with its log off counts as done at once.
class ConnectPgAutoUpload : public ConnectPgDevices, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ConnectPgDevices::SetUp();
        if (RealPage())
            SetPageMaker(TDocTabType::DocTabController, nullptr);
    }
    static bool RealPage() { return GetParam(); }
    // The emulator's controller on its port, reconnected at start, its log at slot 1,023.
    TCtrInfo* PrepareLaggingCtr(const QStringList& AArgs)
    {
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"), AArgs)) << m_oEmu.Error().toStdString();
        StartWith({});
        // A pseudo-terminal is no serial device the search finds: the port is marked always present.
        TCvtPortInfo* pPortI =
            g_pDbDoc->AddOrUpdateCvt(TPortType::ptComPort, m_oEmu.Endpoint(), TCvtModel::CvtModelQ814, -1, true,
                                     TCvtFwType::cvtfwUnknown, -1, false);
        EXPECT_NE(pPortI, nullptr);
        if (pPortI == nullptr)
            return nullptr;
        pPortI->SetRestoreConnectFlag(true);
        pPortI->m_pCvtInfo->SetRestoreConnectFlag(true);
        TCtrInfo* pCtrI = g_pDbDoc->NewCtrInfo(MakeCtrId(0x24, 0x1234, 3), 3, 8192, {}, 0, 0, TPassPointType::pptUndef,
                                               false, pPortI, QStringLiteral("Lagging"), QString());
        pCtrI->EnableEventLog(true);
        pCtrI->SetEvLogIdx(1023);
        return pCtrI;
    }
    static QStringList AutoExitArgs(uint32_t ACtrId)
    {
        return {QStringLiteral("-aexit"), QStringLiteral("-ctrs=%1").arg(ACtrId)};
    }
    QString Counts() const { return m_pPage->CtrsStatusLabel()->text(); }
};

TEST_P(ConnectPgAutoUpload, AControllerWhoseLogLagsIsUploadedClosedAndTheWindowExits)
{
    TCtrInfo* pCtrI =
        PrepareLaggingCtr({QStringLiteral("--bank-size"), QStringLiteral("8192"), QStringLiteral("--events"),
                           QStringLiteral("6"), QStringLiteral("--events-at"), QStringLiteral("1021")});
    ASSERT_NE(pCtrI, nullptr);
    const uint32_t nId = pCtrI->Id();
    ASSERT_TRUE(RunAutoExit(AutoExitArgs(nId))) << Counts().toStdString() << "\n" << m_oEmu.Log().toStdString();
    EXPECT_TRUE(
        Counts().startsWith(QStringLiteral("Auto unloading event log... 1/1 (0 in progress, 0 in queue, 0 errors).")))
        << Counts().toStdString();
    pCtrI = g_pDbDoc->GetCtrInfo(nId);
    ASSERT_NE(pCtrI, nullptr);
    EXPECT_TRUE(pCtrI->HasState(TCtrIStateFlag::ctrisUploadDone));
    EXPECT_EQ(m_pForm->FindCtrTab(pCtrI), -1) << "the tab was closed";
    if (!RealPage())
        return;
    const std::vector<int32_t> aLogged = LoggedPositions(pCtrI->GetRealLogDirPath(false) + QStringLiteral("/ZOZI.csv"));
    EXPECT_EQ(aLogged, (std::vector<int32_t>{1023, 0, 1, 2}));
    EXPECT_EQ(pCtrI->m_nEvLogIdx, 3);
}

TEST_P(ConnectPgAutoUpload, WithTheEmulatorStoppedWhileTheTabWorksTheFailureIsCountedAndTheWindowExits)
{
    if (!RealPage())
        GTEST_SKIP() << "the stand-in reads no events, so the line never goes down";
    // A long way to upload (2,000 events of a ring of 2,048); the emulator ends at its third read of the
    // ring, in the middle of the upload (stopped by the test once the tab showed, it was outrun by the
    // upload on a loaded machine).
    TCtrInfo* pCtrI =
        PrepareLaggingCtr({QStringLiteral("--bank-size"), QStringLiteral("16384"), QStringLiteral("--events"),
                           QStringLiteral("2000"), QStringLiteral("--events-at"), QStringLiteral("125"),
                           QStringLiteral("--cut-after-event-reads"), QStringLiteral("2")});
    ASSERT_NE(pCtrI, nullptr);
    pCtrI->SetEvLogIdx(125);
    const uint32_t nId = pCtrI->Id();
    ASSERT_TRUE(RunAutoExit(AutoExitArgs(nId))) << Counts().toStdString();
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("line cut after event read"))) << "the tab read events";
    EXPECT_TRUE(Counts().contains(QStringLiteral("(0 in progress, 0 in queue, 1 errors)"))) << Counts().toStdString();
    EXPECT_TRUE(g_pDbDoc->GetCtrInfo(nId)->HasState(TCtrIStateFlag::ctrisUploadDone));
}

// A controller whose event log is switched off has nothing to upload: its tab reports at once after the
// connect, is closed, and the window asks to exit instead of waiting for it.
TEST_P(ConnectPgAutoUpload, AControllerWithItsLogOffIsClosedAndTheWindowExits)
{
    if (!RealPage())
        GTEST_SKIP() << "the stand-in reports on its own, whatever the log";
    TCtrInfo* pCtrI =
        PrepareLaggingCtr({QStringLiteral("--bank-size"), QStringLiteral("8192"), QStringLiteral("--events"),
                           QStringLiteral("6"), QStringLiteral("--events-at"), QStringLiteral("1021")});
    ASSERT_NE(pCtrI, nullptr);
    pCtrI->EnableEventLog(false);
    const uint32_t nId = pCtrI->Id();
    ASSERT_TRUE(RunAutoExit(AutoExitArgs(nId))) << Counts().toStdString() << "\n" << m_oEmu.Log().toStdString();
    EXPECT_TRUE(
        Counts().startsWith(QStringLiteral("Auto unloading event log... 1/1 (0 in progress, 0 in queue, 0 errors).")))
        << Counts().toStdString();
    pCtrI = g_pDbDoc->GetCtrInfo(nId);
    ASSERT_NE(pCtrI, nullptr);
    EXPECT_TRUE(pCtrI->HasState(TCtrIStateFlag::ctrisUploadDone));
    EXPECT_EQ(m_pForm->FindCtrTab(pCtrI), -1) << "the tab was closed";
    EXPECT_TRUE(LoggedPositions(pCtrI->GetRealLogDirPath(false) + QStringLiteral("/ZOZI.csv")).empty());
    EXPECT_EQ(pCtrI->m_nEvLogIdx, 1023) << "the log keeps its position";
}

INSTANTIATE_TEST_SUITE_P(Pages, ConnectPgAutoUpload, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                             return AInfo.param ? std::string("RealPage") : std::string("StandIn");
                         });

} // namespace
