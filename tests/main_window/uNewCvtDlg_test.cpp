// Adding a converter: the port-name forms, the proxy name's serial number and key kept in step with
// their controls, what the dialog stores and remembers, "Ping" through a recording terminal program on
// PATH, and, as a new user would, "Add" with a server name and "Connect now" against the device
// emulator over loopback TCP.

#include "ConnDocTestUtil.h"
#include "devices/DispatcherTestUtil.h"

#include "app/uAppMsgBox.h"
#include "devices/uCvtAppCmd.h"
#include "main_window/connection_page/uNewCvtDlg.h"
#include "devices/uDevSearch.h"
#include "model/uDbTypesPortNames.h"
#include "support/TelnetPeer.h"

#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

TEST(NewCvtDlgNames, PortNameForms)
{
    struct
    {
        TPortType nType;
        const char* sName;
        bool fValid;
    } aCases[] = {
        {TPortType::ptComPort, "COM5", true},
        {TPortType::ptComPort, "\\\\.\\COM12", true},
        {TPortType::ptComPort, "COMx", false},
        {TPortType::ptComPort, "/dev/ttyUSB0", true},
        {TPortType::ptServer, "10.0.0.5", true},
        {TPortType::ptServer, "10.0.0.5:4001", true},
        {TPortType::ptServer, "10.0.0.5:70000", false},
        {TPortType::ptServer, "", false},
        {TPortType::ptClient, "123@5000", true},
        {TPortType::ptClient, "123", true},
        {TPortType::ptClient, "@5000", false},
        {TPortType::ptClient, "123@70000", false},
        {TPortType::ptProxy, "proxy.example", true},
        {TPortType::ptProxy, "77@proxy.example:25002", true},
        {TPortType::ptProxy, "x7@proxy.example", false},
        {TPortType::ptProxy, "77@", false},
        {TPortType::ptProxy, "proxy.example:65536", false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(TNewCvtDlgData::IsValidPortName(c.nType, QString::fromLatin1(c.sName)), c.fValid) << c.sName;
    EXPECT_EQ(TNewCvtDlgData::NameUpToBlank(QStringLiteral("COM3 (USB serial)")), QStringLiteral("COM3"));
}

TEST(NewCvtDlgNames, ProxyNameCarriesSerialNumberAndKey)
{
    TNewCvtDlgData d;
    d.FPortType = TPortType::ptProxy;
    bool fKey = false, fSn = false;
    EXPECT_TRUE(d.PortNameChanged(QStringLiteral("4321:1F2E3D4C@proxy.example:25002 note"), fKey, fSn));
    EXPECT_TRUE(fKey && fSn);
    EXPECT_EQ(d.m_nProxySn, 4321);
    EXPECT_EQ(d.KeyText(), QStringLiteral("1F2E3D4C"));
    EXPECT_TRUE(d.m_fProxyInPortName);
    // A new key or serial number rewrites the name's prefix.
    QString sName = QStringLiteral("4321:1F2E3D4C@proxy.example:25002");
    EXPECT_TRUE(d.KeyChanged(QStringLiteral("0000ABCD"), sName));
    EXPECT_EQ(sName, QStringLiteral("4321:0000ABCD@proxy.example:25002"));
    EXPECT_TRUE(d.SnChanged(QStringLiteral("99"), sName));
    EXPECT_EQ(sName, QStringLiteral("99:0000ABCD@proxy.example:25002"));
    EXPECT_FALSE(d.SnChanged(QStringLiteral("99"), sName));

    // A name without the serial number takes it from the "S/n:" list when collected.
    EXPECT_FALSE(d.PortNameChanged(QStringLiteral("proxy.example"), fKey, fSn));
    EXPECT_FALSE(d.m_fProxyInPortName);
    d.CollectPortName(QStringLiteral("proxy.example"));
    EXPECT_EQ(d.FPortName, QStringLiteral("99@proxy.example:25001"));
    // And the stored name shows without it.
    d.FPortName = QStringLiteral("55@proxy.example:25003");
    EXPECT_EQ(d.DisplayPortName(), QStringLiteral("proxy.example:25003"));
    EXPECT_EQ(d.m_nProxySn, 55);
}

TEST(NewCvtDlgNames, PingCommand)
{
    QString sProgram, sError;
    QStringList aArgs;
    ASSERT_TRUE(NewCvtPingCommand(TPortType::ptServer, QStringLiteral("10.0.0.5:1000"), sProgram, aArgs, sError));
    EXPECT_EQ(sProgram, QStringLiteral("x-terminal-emulator"));
    EXPECT_EQ(aArgs, (QStringList{"-e", "ping", "10.0.0.5"}));
    ASSERT_TRUE(NewCvtPingCommand(TPortType::ptProxy, QStringLiteral("7@gate.example"), sProgram, aArgs, sError));
    EXPECT_EQ(aArgs.last(), QStringLiteral("gate.example"));
    for (const char* s : {"-t10.0.0.5", "--help:1000"}) {
        EXPECT_FALSE(NewCvtPingCommand(TPortType::ptServer, QString::fromLatin1(s), sProgram, aArgs, sError)) << s;
        EXPECT_EQ(sError, QStringLiteral("Port name is not correct."));
    }
    EXPECT_FALSE(NewCvtPingCommand(TPortType::ptComPort, QStringLiteral("COM1"), sProgram, aArgs, sError));
}

class NewCvtDlg : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        UseFastDevSettings();
        m_pApp->m_oDevDispatcher = std::make_unique<TDevDispatcher>();
        m_oOldBox = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aBoxes << AText;
            return TMsgBoxResult::Ok;
        });
        m_oSettings.m_nPortType = TPortType::ptServer;
        m_oSettings.m_nCvtRequestTO = 1000;
    }
    void TearDown() override
    {
        m_pApp->m_oDevDispatcher.reset();
        SetAppMsgBoxHandler(m_oOldBox);
        ConnDocTest::TearDown();
    }
    TMsgBoxHandler m_oOldBox;
    QStringList m_aBoxes;
};

TEST_F(NewCvtDlg, AddWithServerNameAndConnectNow)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {"--tcp", "0", "--telnet", "--cvt-serial", "4242"}))
        << oEmu.Error().toStdString();
    const QString sName = QStringLiteral("127.0.0.1:") + oEmu.Endpoint();
    m_oSettings.m_sPortName = sName;
    m_oSettings.m_fAddCvtConnectNow = true;
    TfmNewCvtDlg dlg;
    int nConnects = 0;
    dlg.FOnConnect = [&](TfmNewCvtDlg* ASender) {
        EXPECT_EQ(ASender, &dlg);
        ++nConnects;
    };
    dlg.show();
    EXPECT_EQ(dlg.cbPortName->currentText(), sName);
    dlg.btnOkClick();
    ASSERT_TRUE(PumpUntil([&] { return dlg.result() == QDialog::Accepted; }))
        << m_aBoxes.join('|').toStdString() << oEmu.Log().toStdString();
    EXPECT_EQ(nConnects, 1);
    EXPECT_EQ(dlg.PortType(), TPortType::ptServer);
    EXPECT_EQ(dlg.PortName(), sName);
    TCvtPortInfo* pPort = nullptr;
    ASSERT_TRUE(m_pDevs->m_oPortMap.TryGetPort(TPortType::ptServer, sName, pPort));
    ASSERT_NE(pPort->m_pCvtInfo, nullptr);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nSn, 4242);
    EXPECT_NE(pPort->m_pCvtInfo->m_nModel, TCvtModel::CvtModelUndef);
    EXPECT_NE(pPort->m_pCvtInfo->m_nFwVersion, 0u);
    EXPECT_EQ(pPort->m_nConnectStatus, TConnectionStatus::csConnected);
    EXPECT_TRUE(m_aBoxes.isEmpty());
    // Stored in the database: the converter is there after reopening.
    const TCvtModel nModel = pPort->m_pCvtInfo->m_nModel;
    Reopen();
    EXPECT_NE(m_pDoc->Devs().GetCvtInfo(nModel, 4242), nullptr);
}

// The converter stays open through another holder, so the connect is still pending when the dialog
// goes: its end must not reach the dialog (under the address sanitizer this was a use after free).
TEST_F(NewCvtDlg, AConnectThatEndsAfterTheDialogIsGoneLeavesItAlone)
{
    QTcpServer oSilent;
    ASSERT_TRUE(oSilent.listen(QHostAddress::LocalHost, 0));
    const QString sName = QStringLiteral("127.0.0.1:%1").arg(oSilent.serverPort());
    m_oSettings.m_sPortName = sName;
    m_oSettings.m_fAddCvtConnectNow = true;
    auto pDlg = std::make_unique<TfmNewCvtDlg>();
    int nConnects = 0;
    pDlg->FOnConnect = [&](TfmNewCvtDlg*) { ++nConnects; };
    pDlg->show();
    pDlg->btnOkClick();
    ASSERT_EQ(m_pApp->m_oCmds.size(), 1u);
    auto* pCmd = dynamic_cast<TCvtAppCmd*>(m_pApp->m_oCmds.front());
    ASSERT_NE(pCmd, nullptr);
    const TZAppCmdRef oHeld(pCmd);
    ASSERT_TRUE(PumpUntil([&] { return oSilent.hasPendingConnections(); }));
    ASSERT_EQ(pCmd->m_hrStatus, E_PENDING);
    TDevDispatcher& rDisp = *m_pApp->m_oDevDispatcher;
    TCvtHandle* pOther = rDisp.CreateCvtHandle(TPortType::ptServer, sName, nullptr, TCvtModel::CvtModelUndef);
    pDlg.reset();
    EXPECT_EQ(pCmd->m_hrStatus, E_PENDING);
    // The last holder closes the converter: the command ends, aborted, with nobody to tell.
    rDisp.DestroyCvtHandle(pOther);
    ASSERT_TRUE(PumpUntil([&] { return pCmd->m_hrStatus != E_PENDING; }));
    EXPECT_EQ(pCmd->m_hrStatus, E_ABORT);
    EXPECT_EQ(nConnects, 0);
    EXPECT_TRUE(m_aBoxes.isEmpty()) << m_aBoxes.join('|').toStdString();
}

TEST_F(NewCvtDlg, InvalidNameStoresNothingAndCancelRemembersTheEntries)
{
    m_oSettings.m_fAddCvtConnectNow = false;
    TfmNewCvtDlg dlg;
    dlg.show();
    dlg.cbPortName->setEditText(QStringLiteral("10.0.0.9:70000"));
    dlg.btnOkClick();
    EXPECT_EQ(m_aBoxes, QStringList{QStringLiteral("Port name is not correct.")});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_pDevs->m_oPortMap.Count(), 0);
    dlg.cbPortName->setEditText(QStringLiteral("10.0.0.9:4001 the lobby"));
    dlg.reject();
    EXPECT_EQ(m_oSettings.m_sPortName, QStringLiteral("10.0.0.9:4001"));
    EXPECT_EQ(m_oSettings.m_nPortType, TPortType::ptServer);
    EXPECT_EQ(m_pDevs->m_oPortMap.Count(), 0);

    // Without "Connect now" OK stores and closes at once.
    TfmNewCvtDlg dlg2;
    dlg2.show();
    EXPECT_EQ(dlg2.cbPortName->currentText(), QStringLiteral("10.0.0.9:4001"));
    dlg2.btnOkClick();
    EXPECT_EQ(dlg2.result(), QDialog::Accepted);
    EXPECT_TRUE(m_pDevs->m_oPortMap.ContainsPort(TPortType::ptServer, QStringLiteral("10.0.0.9:4001")));
}

TEST_F(NewCvtDlg, PingRunsTheTerminalProgramWithAnArgumentList)
{
    const QString sBin = Path(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(sBin));
    const QString sOut = Path(QStringLiteral("ping-args.txt"));
    const QString sScript = sBin + QStringLiteral("/x-terminal-emulator");
    WriteFile(sScript, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(sOut).toUtf8());
    QFile::setPermissions(sScript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray aOldPath = qgetenv("PATH");
    qputenv("PATH", sBin.toUtf8() + ':' + aOldPath);
    TfmNewCvtDlg dlg;
    dlg.show();
    dlg.cbPortName->setEditText(QStringLiteral("10.0.0.7:1000;rm"));
    dlg.miPingClick();
    dlg.cbPortName->setEditText(QStringLiteral("10.0.0.7:1000"));
    dlg.miPingClick();
    const bool fRan = PumpUntil([&] { return QFile::exists(sOut); }, kWaitBudgetMs);
    qputenv("PATH", aOldPath);
    EXPECT_EQ(m_aBoxes, QStringList{QStringLiteral("Port name is not correct.")});
    ASSERT_TRUE(fRan);
    PumpUntil([&] { return ReadFile(sOut).endsWith('\n') && ReadFile(sOut).count('\n') == 3; }, kWaitBudgetMs);
    EXPECT_EQ(ReadFile(sOut), QByteArray("-e\nping\n10.0.0.7\n"));

    // Without a terminal program the message says so.
    qputenv("PATH", Path(QStringLiteral("empty")).toUtf8());
    m_aBoxes.clear();
    dlg.miPingClick();
    qputenv("PATH", aOldPath);
    ASSERT_EQ(m_aBoxes.size(), 1);
    EXPECT_TRUE(m_aBoxes[0].startsWith(QStringLiteral("No terminal program"))) << m_aBoxes[0].toStdString();
}

// Opening the "S/n:" list of a proxy port asks the proxy in the background once, until the address or
// the key changes; the answer fills the list and selects the serial number already typed.
TEST_F(NewCvtDlg, OpeningTheSerialNumberListAsksTheProxy)
{
    m_oSettings.m_fCvtSearchOn = false;
    // The test answers only once it has seen the question: a slow run must not lose it to the time-out.
    m_oSettings.m_nCvtRequestTO = 20000;
    TDevSearch oSearch(m_pDoc.get(), &m_oSettings);
    oSearch.SetEnabled(true);
    TDevSearch* pOldSearch = g_pDevSearch;
    g_pDevSearch = &oSearch;
    TTelnetPeer oProxy(false);
    m_oSettings.m_nPortType = TPortType::ptProxy;
    m_oSettings.m_sPortName = QStringLiteral("43@") + oProxy.Address();
    m_oSettings.m_nCvtAuthKey = 0xABCD;
    {
        TfmNewCvtDlg dlg;
        dlg.show();
        ASSERT_TRUE(dlg.cbProxySn->isVisible());
        EXPECT_EQ(dlg.cbPortName->currentText(), oProxy.Address());
        dlg.cbProxySn->showPopup();
        ASSERT_TRUE(PumpUntil([&] { return oProxy.Data() == "LIST 0000ABCD"; })) << oProxy.Data().toStdString();
        oProxy.SendRaw("LIST 1A 2B");
        ASSERT_TRUE(PumpUntil([&] { return dlg.cbProxySn->count() == 2; }));
        dlg.cbProxySn->hidePopup();
        EXPECT_EQ(dlg.cbProxySn->itemText(0), QStringLiteral("26"));
        EXPECT_EQ(dlg.cbProxySn->currentText(), QStringLiteral("43"));
        EXPECT_TRUE(m_aBoxes.isEmpty()) << m_aBoxes.join('|').toStdString();
        // Up to date: opening the list again asks nothing.
        ASSERT_TRUE(oProxy.WaitClientClosed());
        dlg.cbProxySn->showPopup();
        dlg.cbProxySn->hidePopup();
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(oProxy.ClientCount(), 1);
        // A new key makes the list out of date again.
        dlg.edtProxyPassword->setText(QStringLiteral("0000BEEF"));
        dlg.cbProxySn->showPopup();
        EXPECT_TRUE(PumpUntil([&] { return oProxy.Data() == "LIST 0000BEEF"; })) << oProxy.Data().toStdString();
        dlg.cbProxySn->hidePopup();
        dlg.reject();
    }
    g_pDevSearch = pOldSearch;
}

} // namespace
