#pragma once

// The controller tab's device work on a real document, against the device emulator on a
// pseudo-terminal: the emulator's controller as a record on the emulator's port, and the tab's work on
// it with its own device dispatcher.

#include "controller_work/uCtrTabWork.h"

#include "devices/DispatcherTestUtil.h"
#include "storage/DocTestUtil.h"

#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"

#include <memory>

class CtrTabWorkFixture : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        TestApp();
        m_pDoc->Open(true);
        UseFastDevSettings();
        m_pApp->m_oDevDispatcher = std::make_unique<TDevDispatcher>();
        m_pApp->m_oDevDispatcher->m_fnPrepareCvt = [](TDispCvt* ACvt) {
            ACvt->SetParams(19200, 0, 0, false, kEmuRequestTimeOutMs, 0);
            ACvt->SetCtrSearch(false);
        };
        m_oSettings.m_nCtrRACParams = {};
    }
    void TearDown() override
    {
        m_pWork.reset();
        m_pApp->m_oDevDispatcher.reset();
        m_oEmu.Stop();
        DocFileTest::TearDown();
    }
    // The emulator's controller (address 3, serial 0x1234) as a record on the emulator's port.
    TCtrInfo* StartEmulator(const QStringList& AArgs, uint8_t AModelCode = 0x24,
                            const QString& AFamily = QStringLiteral("portan"))
    {
        const QStringList aCode{QStringLiteral("--model-code"), QString::number(AModelCode)};
        EXPECT_TRUE(m_oEmu.Start(AFamily, AArgs + aCode)) << m_oEmu.Error().toStdString();
        TDbDocDevices& rDevs = m_pDoc->Devs();
        TCvtInfo* pCvt = rDevs.NewCvtInfo(TCvtModel::CvtModelQ814, 12345, QStringLiteral("Pty"), QString(), false,
                                          false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0, TCvtMode::CvtModeUndef,
                                          TCvtScanDevices{TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
        TCvtPortInfo* pPort =
            rDevs.NewPortInfo(TPortType::ptComPort, m_oEmu.Endpoint(), -1, false, false, false, -1, pCvt);
        TCtrInfo* pCtrI = m_pDoc->NewCtrInfo(MakeCtrId(AModelCode, 0x1234, 3), 3, 16384, {}, 0, 0,
                                             TPassPointType::pptUndef, false, pPort, QStringLiteral("Gate"), QString());
        m_pWork = std::make_unique<TCtrTabWork>(
            pCtrI, [this] { return m_pApp->m_oDevDispatcher.get(); }, [] { return QStringLiteral("Gate tab"); });
        m_pWork->Hooks.AutoProcessDone = [this] { ++m_nAutoDone; };
        return pCtrI;
    }
    // Connects the tab and waits until the connect (and what it started) has ended.
    void ConnectAndSettle()
    {
        m_pWork->DoCtrConnect();
        ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0 && m_pWork->IsCtrConnected(); }))
            << m_oEmu.Log().toStdString();
    }

    TEmuProcess m_oEmu;
    std::unique_ptr<TCtrTabWork> m_pWork;
    int m_nAutoDone = 0;
};
