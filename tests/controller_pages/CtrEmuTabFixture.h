#pragma once

// A controller tab in the running main window over a real database, connected to the device
// emulator's controller on a pseudo-terminal, with one of its sub-pages shown; program boxes answered
// through the settable answers.

#include "main_window/MainWndTestUtil.h"

#include "controller_work/uCtrTabWork.h"
#include "controller_pages/ControllerPg.h"
#include "devices/uCtrRecords.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"

class CtrEmuTabFixture : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        m_fnOldBoxes = SetAppMsgBoxHandler({});
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
        MainWndFixture::TearDown();
        SetAppMsgBoxHandler(m_fnOldBoxes);
        m_oEmu.Stop();
    }
    // The emulator's converter of AFamily started with the controller of the model code (0x2F has two key
    // banks) and AArgs, and the window with its record (banks of ABankSize bytes) in m_pCtrI.
    void StartEmuCtr(const QStringList& AArgs = {}, uint8_t AModelCode = 0x24, uint32_t ABankSize = 16384,
                     const QString& AFamily = QStringLiteral("portan"))
    {
        const QStringList aCtr{QStringLiteral("--model-code"), QString::number(AModelCode), QStringLiteral("--bank-size"),
                               QString::number(ABankSize)};
        EXPECT_TRUE(m_oEmu.Start(AFamily, AArgs + aCtr)) << m_oEmu.Error().toStdString();
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        m_pCtrI = NewEmulatorCtrRecord(*g_pDbDoc, m_oEmu.Endpoint(), ABankSize, AModelCode);
    }
    // The tab of ACtrI opened in the window (the sub-pages installed before); the tab or null.
    TfmControllerPg* OpenCtrTab(TCtrInfo* ACtrI)
    {
        m_pForm->resize(1000, 760);
        m_pForm->ConnectPage()->DevWork().OpenCtr(ACtrI, false, true, false);
        TDocTabData* tab = m_pForm->DocTabs()->CurrTabData();
        m_pTab = tab != nullptr ? qobject_cast<TfmControllerPg*>(tab->GetView()) : nullptr;
        return m_pTab;
    }
    // Connects the tab's controller and waits until it is connected with no command left.
    void ConnectTab()
    {
        m_pTab->DoCtrConnect();
        EXPECT_TRUE(WaitIdle([&] { return m_pTab->IsCtrConnected() && m_pTab->Work().CmdCount() == 0; }))
            << m_oEmu.Log().right(3000).toStdString();
    }
    // Page APage of the tab shown; the page or null.
    template <class TPage>
    TPage* ShowPage(int APage)
    {
        m_pTab->SelectPage(APage);
        return qobject_cast<TPage*>(m_pTab->Pages().Page(APage).m_pPage);
    }
    // The emulator's controller started with AArgs, its tab opened (and connected when AConnect) with page
    // APage shown; the page or null.
    template <class TPage>
    TPage* OpenTab(int APage, const QStringList& AArgs = {}, bool AConnect = true, uint8_t AModelCode = 0x24)
    {
        StartEmuCtr(AArgs, AModelCode);
        InstallControllerPages();
        if (OpenCtrTab(m_pCtrI) == nullptr)
            return nullptr;
        if (AConnect)
            ConnectTab();
        return ShowPage<TPage>(APage);
    }
    bool WaitDone() { return WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; }); }

    TEmuProcess m_oEmu;
    TMsgBoxHandler m_fnOldBoxes;
    TCtrInfo* m_pCtrI = nullptr;
    TfmControllerPg* m_pTab = nullptr;
};
