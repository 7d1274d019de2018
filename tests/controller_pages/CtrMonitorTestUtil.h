#pragma once

// The running main window with a controller tab on its event monitor, against the device emulator on a
// pseudo-terminal that records events every 200 ms or when the test asks (key openings at the entry by
// the keys of cells 0 to 3 of bank 0, and passages): the controller's record with its monitor on, the
// keys 0x5A0000 to 0x5A0003 in those cells held by Ann, Bob, Cid and Dee Stone.

#include "main_window/MainWndTestUtil.h"

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrMonitorPg.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"

#include <QRegularExpression>
#include <QTcpServer>

#include <array>

class CtrMonitorFixture : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallControllerPages();
    }
    void TearDown() override
    {
        MainWndFixture::TearDown();
        m_oEmu.Stop();
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
    }
    // The window, the emulator's controller with its monitor on, and the holders of its four keys. The
    // emulator records an event every 200 ms, or, with AEvents, as the test asks (RecordEvents).
    TCtrInfo* StartWithEmulator(const QStringList& AEvents = {QStringLiteral("--event-period"), QStringLiteral("200")})
    {
        const QStringList aArgs{QStringLiteral("--bank-size"), QStringLiteral("8192"), QStringLiteral("--keys"),
                                QStringLiteral("4")};
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"), aArgs + AEvents)) << m_oEmu.Error().toStdString();
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        TCtrInfo* pCtrI = NewEmulatorCtrRecord(*g_pDbDoc, m_oEmu.Endpoint(), 8192);
        pCtrI->EnableEventMonitor(true);
        TFacility* pFac = g_pDbDoc->GetDefFacility(true);
        const char* const aNames[4] = {"Ann", "Bob", "Cid", "Dee"};
        for (int k = 0; k < 4; ++k) {
            m_aHolders[size_t(k)] =
                pFac->NewEmployee(QString::fromLatin1(aNames[k]), QStringLiteral("Stone"), QString(), 0, nullptr,
                                  nullptr, nullptr, false, QString(), QString(), QString(), QString());
            pFac->NewKey(TKeyNum(0x5A0000 + k), false, TKeyType::ktSimple, m_aHolders[size_t(k)], nullptr, false,
                         QStringLiteral("Desk %1").arg(k), 0, -1);
        }
        return pCtrI;
    }
    // The same behind the emulator's converter on a loopback TCP port with Telnet framing, as a converter
    // reached as a server, with a second controller (address 7) on its bus.
    TCtrInfo* StartWithTcpEmulator()
    {
        quint16 nPort = 0;
        {
            QTcpServer oProbe;
            EXPECT_TRUE(oProbe.listen(QHostAddress::LocalHost, 0));
            nPort = oProbe.serverPort();
        }
        const QStringList aArgs{QStringLiteral("--bank-size"), QStringLiteral("8192"),   QStringLiteral("--keys"),
                                QStringLiteral("4"),           QStringLiteral("--ctr"),       QStringLiteral("7:0x2002"),
                                QStringLiteral("--tcp"),       QString::number(nPort), QStringLiteral("--telnet")};
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"), aArgs)) << m_oEmu.Error().toStdString();
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        TDbDocDevices& rDevs = g_pDbDoc->Devs();
        TCvtInfo* pCvt = rDevs.NewCvtInfo(TCvtModel::CvtModelQ814, 12345, QStringLiteral("Tcp"), QString(), false,
                                          false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0, TCvtMode::CvtModeUndef,
                                          TCvtScanDevices{TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
        TCvtPortInfo* pPort = rDevs.NewPortInfo(TPortType::ptServer, QStringLiteral("127.0.0.1:") + m_oEmu.Endpoint(),
                                                -1, false, false, false, -1, pCvt);
        TCtrInfo* pCtrI = g_pDbDoc->NewCtrInfo(MakeCtrId(0x24, 0x1234, 3), 3, 8192, {}, 0, 0,
                                               TPassPointType::pptUndef, false, pPort, QStringLiteral("Gate"), QString());
        pCtrI->EnableEventMonitor(true);
        return pCtrI;
    }
    // The controller's tab opened and connected, its keys 0 to 3 in cells 0 to 3 of bank 0, the monitor
    // shown.
    TfmCtrMonitorPg* OpenMonitor(TCtrInfo* ACtrI)
    {
        m_pForm->resize(1000, 600);
        m_pForm->ConnectPage()->DevWork().OpenCtr(ACtrI, false, true, false);
        TDocTabData* pTab = m_pForm->DocTabs()->CurrTabData();
        m_pTab = pTab != nullptr ? qobject_cast<TfmControllerPg*>(pTab->GetView()) : nullptr;
        EXPECT_NE(m_pTab, nullptr);
        if (m_pTab == nullptr)
            return nullptr;
        EXPECT_NE(ACtrI->m_oCardsDump, nullptr);
        for (int k = 0; k < 4; ++k) {
            const int n = ACtrI->AddKey(TKeyNum(0x5A0000 + k), TKeyType::ktSimple, 0, 0);
            ACtrI->SetKeyBankParams(ACtrI->m_oCardsDump->m_oKeys[n], 0, ckmCell | ckmAccess, k, false, 255);
        }
        m_pTab->SelectPage(int(TCtrPageN::cpMonitor));
        m_pTab->DoCtrConnect();
        return qobject_cast<TfmCtrMonitorPg*>(m_pTab->Pages().Page(int(TCtrPageN::cpMonitor)).m_pPage);
    }
    // Connected after the converter's first scan (which may connect the controller once more), and
    // both the converter thread's fetch pointer and the monitor know where new events begin: an event
    // recorded from now on is one the monitor takes.
    bool Following(TfmCtrMonitorPg* APage) const
    {
        TDispCtr* pCtr = m_pTab->GetCtr();
        if (!m_pTab->IsCtrConnected() || pCtr == nullptr || !m_pTab->Work().CtrH()->m_pCvt->ScanCtrsInit() ||
            APage->Monitor().EvMonReadIdx() == -1)
            return false;
        TCSLock oLock(m_pTab->Work().CtrH()->m_pCvt->m_oCS);
        return pCtr->m_nEvReadIdx != -1;
    }
    // The emulator records ACount events now (key openings and passages by turns).
    void RecordEvents(int ACount)
    {
        for (int i = 0; i < ACount; ++i)
            EXPECT_TRUE(m_oEmu.Command("event"));
    }
    // The ring positions of the events the emulator recorded on request, oldest first.
    QList<int> RecordedPositions() const
    {
        QList<int> a;
        static const QRegularExpression re(QStringLiteral("event recorded at (\\d+)\\n"));
        for (auto it = re.globalMatch(m_oEmu.Log()); it.hasNext();)
            a << it.next().captured(1).toInt();
        return a;
    }
    // The ring positions of the monitor's controller events, oldest first.
    static QList<int> MonitorPositions(TfmCtrMonitorPg* APage)
    {
        QList<int> a;
        for (const auto& p : APage->Monitor().Events())
            if (const TMonCtrEvent* e = AsCtrEvent(*p))
                a << e->m_nEventPos;
        return a;
    }
    static int CtrEntries(TfmCtrMonitorPg* APage, TCtrEventType AType)
    {
        int n = 0;
        for (const auto& p : APage->Monitor().Events())
            if (const TMonCtrEvent* e = AsCtrEvent(*p); e != nullptr && e->m_rInfo.m_nEvType == AType)
                ++n;
        return n;
    }

    TEmuProcess m_oEmu;
    TfmControllerPg* m_pTab = nullptr;
    std::array<TEmployee*, 4> m_aHolders{};
};
