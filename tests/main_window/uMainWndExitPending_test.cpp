// Closing the main window and ending the program while a converter's connect command is still
// pending: a TCP listener that takes the connection and never answers keeps the command waiting, and
// the window, the page and the device objects go away under it.

#include "MainWndTestUtil.h"

#include "app/uApp.h"
#include "devices/uCvtAppCmd.h"
#include "main_window/connection_page/ConnectPg.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ExitPendingTest : public MainWndFixture
{
protected:
    // Starts the page's connect command on a port where nothing will ever answer; the command, held by
    // the test so that its status can be read after it ended.
    TCvtAppCmd* StartSilentConnect()
    {
        if (!m_oSilent.listen(QHostAddress::LocalHost, 0))
            return nullptr;
        const QString sName = QStringLiteral("127.0.0.1:%1").arg(m_oSilent.serverPort());
        TCvtPortInfo* pPort =
            g_pDocDevices->NewPortInfo(TPortType::ptServer, sName, -1, false, false, false, -1, nullptr);
        m_pForm->ConnectPage()->DevWork().OpenCvtPort(pPort, true, false, false);
        if (g_pApp->m_oCmds.size() != 1)
            return nullptr;
        auto* pCmd = dynamic_cast<TCvtAppCmd*>(g_pApp->m_oCmds.front());
        if (pCmd != nullptr)
            m_oHeld = std::make_unique<TZAppCmdRef>(pCmd);
        return pCmd;
    }

    QTcpServer m_oSilent;
    std::unique_ptr<TZAppCmdRef> m_oHeld;
};

TEST_F(ExitPendingTest, ClosingTheWindowWithAConnectPendingEndsCleanly)
{
    StartAndOpen();
    TCvtAppCmd* pCmd = StartSilentConnect();
    ASSERT_NE(pCmd, nullptr);
    // The converter thread is at the port before the window goes.
    ASSERT_TRUE(WaitIdle([&] { return m_oSilent.hasPendingConnections(); }));
    ASSERT_EQ(pCmd->m_hrStatus, E_PENDING);
    m_pForm.reset();
    // The command no longer waits on anything of the window's; the program's end frees it.
    EXPECT_EQ(pCmd->m_hrStatus, E_ABORT);
    m_oHeld.reset();
    AppExitProc();
}

TEST_F(ExitPendingTest, EndingTheProgramWithAConnectPendingEndsCleanly)
{
    StartAndOpen();
    TCvtAppCmd* pCmd = StartSilentConnect();
    ASSERT_NE(pCmd, nullptr);
    ASSERT_TRUE(WaitIdle([&] { return m_oSilent.hasPendingConnections(); }));
    // The device objects go first, as the program's end frees them, while the window still stands.
    g_pApp->FreeDeviceObjects();
    EXPECT_EQ(pCmd->m_hrStatus, E_ABORT);
    EXPECT_EQ(pCmd->m_oCvtCmd, nullptr);
    m_oHeld.reset();
}

} // namespace
