// The controller page (sub-page 1 of a controller tab) in the running main window over a real database,
// against the device emulator on a pseudo-terminal, with the file dialogs and boxes answered as a
// user would: the configuration block read, edited and written, "Controller -> File..." and "File ->
// Controller..." restoring a changed block byte for byte, a block of the wrong size refused, a bank
// dumped, the fire block written and kept bold while an edit made during the write is unsynced, the fire
// and security blocks reported not written (nothing sent) through a converter outside its advanced
// mode, and the groups and options each model shows.

#include "CtrEmuTabFixture.h"

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrControllerPg.h"
#include "controller_pages/uCtrCfgFile.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/QStringPrint.h"
#include "ui_kit/uSmartTabs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

constexpr uint8_t kNetModelCode = 0x25;
const QString kWrongSize = QStringLiteral("Wrong data size (not a suitable model?).");

class CtrControllerPgTest : public CtrEmuTabFixture
{
protected:
    // The window with the controller page, the emulator's controller of AModelCode connected in its tab
    // and the controller page shown. The converter runs in its advanced mode, in which it serves the
    // extended questions and carries configuration blocks without a frame byte of its own.
    TfmCtrControllerPg* OpenConnected(uint8_t AModelCode, const QStringList& AArgs,
                                      const QString& AFamily = QStringLiteral("advanced"))
    {
        StartEmuCtr(AArgs, AModelCode, 8192, AFamily);
        InstallCtrControllerPg();
        if (OpenCtrTab(m_pCtrI) == nullptr)
            return nullptr;
        auto* page = ShowPage<TfmCtrControllerPg>(int(TCtrPageN::cpController));
        ConnectTab();
        return page;
    }
    // Waits until the commands have ended and the page has asked AText (a box).
    bool WaitForBox(const QString& AText, int ACount = 1)
    {
        return WaitIdle([&] { return m_pTab->Work().CmdCount() == 0 && AskedTexts().count(AText) >= ACount; });
    }
    // The emulator's configuration block as it holds it now.
    QByteArray EmuConfig()
    {
        const qsizetype nBefore = m_oEmu.Log().count(QStringLiteral("emulator: config "));
        if (!m_oEmu.Command("config") ||
            !WaitFor([&] { return m_oEmu.Log().count(QStringLiteral("emulator: config ")) > nBefore; }))
            return {};
        const QString sLog = m_oEmu.Log();
        const qsizetype nAt = sLog.lastIndexOf(QStringLiteral("emulator: config ")) + 17;
        return QByteArray::fromHex(sLog.mid(nAt, sLog.indexOf(QLatin1Char('\n'), nAt) - nAt).toLatin1());
    }
    static QStringList ListTexts(const QListWidget* AList)
    {
        QStringList a;
        for (int i = 0; i < AList->count(); ++i)
            a << AList->item(i)->text();
        return a;
    }
    qsizetype ConfigWrites() const
    {
        return m_oEmu.Log().count(QRegularExpression(QStringLiteral("ctr-cmd 13 [0-9a-f]")));
    }
};

TEST_F(CtrControllerPgTest, AConfigurationSavedToAFileIsRestoredByteForByte)
{
    TfmCtrControllerPg* page = OpenConnected(kNetModelCode, {});
    ASSERT_NE(page, nullptr);
    page->UpdateActions();
    EXPECT_TRUE(page->grCtrCfgParams->isVisibleTo(page));
    EXPECT_EQ(page->labCfgStatus->text(), QStringLiteral("Need to load data."));
    EXPECT_FALSE(page->btnCfgWrite->isEnabled());
    EXPECT_FALSE(page->btnCfgSaveToFile->isEnabled());
    EXPECT_TRUE(page->btnCfgFileToCtr->isEnabled());
    EXPECT_FALSE(page->chkO2nOneReader->isVisibleTo(page)) << "only for the Ostrel-II Net";
    const QByteArray aOriginal = EmuConfig();
    ASSERT_EQ(aOriginal.size(), 45);

    // Read: the net layout has no memory size and lists three flags.
    page->btnCfgRead->click();
    ASSERT_TRUE(WaitIdle([&] { return page->CfgBlock().Status() == TCfgParamsStatus::CfgParamsLoaded; }))
        << AskedTexts().join('|').toStdString() << page->labCfgStatus->text().toStdString() << " "
        << page->CfgBlock().Data().toHex().toStdString() << " model " << int(m_pCtrI->m_nModel);
    EXPECT_EQ(page->labCfgStatus->text(), QStringLiteral("The data is successfully loaded."));
    EXPECT_EQ(page->CfgBlock().Data(), aOriginal);
    EXPECT_FALSE(page->cbCfgMemSize->isEnabled());
    EXPECT_EQ(page->cbCfgMemSize->currentIndex(), -1);
    EXPECT_EQ(page->cbCfgPassPt->currentText(), QStringLiteral("Door"));
    EXPECT_EQ(ListTexts(page->lbCfgFlags),
              (QStringList{"Wiegand-26", "Using two zones", "Interlock activates the guard"}));
    EXPECT_TRUE(page->btnCfgWrite->isEnabled());
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_config_page"));

    // "Controller -> File...": a name typed without an extension gets the model's.
    SetNextFileName(Path("gate"));
    page->btnCfgCtrToFile->click();
    ASSERT_TRUE(WaitForBox(QStringLiteral("Successfully."))) << AskedTexts().join('|').toStdString();
    EXPECT_EQ(ReadCtrCfgFile(Path("gate.q7n")), aOriginal);

    // The block changed on the page and written: the controller holds another block.
    page->lbCfgFlags->item(1)->setCheckState(Qt::Checked);
    page->btnCfgWrite->click();
    ASSERT_TRUE(WaitForBox(QStringLiteral("Successfully."), 2)) << AskedTexts().join('|').toStdString();
    const QByteArray aChanged = EmuConfig();
    ASSERT_EQ(aChanged.size(), 45);
    EXPECT_NE(aChanged, aOriginal);
    EXPECT_EQ(aChanged.mid(3), aOriginal.mid(3)) << "patched in place";

    // "File -> Controller..." puts the saved block back.
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->IsCtrConnected(); })) << "connected again after the write";
    SetNextFileName(Path("gate.q7n"));
    EXPECT_TRUE(page->DoCfgFileToCtr());
    ASSERT_TRUE(WaitForBox(QStringLiteral("Successfully."), 3)) << AskedTexts().join('|').toStdString();
    EXPECT_EQ(EmuConfig(), aOriginal);

    // A hand-written file (plain lower-case digits) of 40 bytes is refused before anything is sent; one
    // with a wrong check byte too.
    const qsizetype nWrites = ConfigWrites();
    for (const QByteArray& aBad : {aOriginal.left(40), QByteArray(1, char(aOriginal[0] ^ 1)) + aOriginal.mid(1)}) {
        QFile f(Path("bad.q7n"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[IMAGE]\nBIN=" + aBad.toHex() + "\n");
        f.close();
        SetNextFileName(Path("bad.q7n"));
        EXPECT_FALSE(page->DoCfgFileToCtr());
    }
    EXPECT_EQ(AskedTexts().mid(AskedTexts().size() - 2), (QStringList{kWrongSize, QStringLiteral("Invalid value.")}));
    EXPECT_EQ(ConfigWrites(), nWrites);

    // "Load from file..." takes a hand-written lower-case value; "Save to file..." proposes the serial number.
    SetNextFileName(Path("bad.q7n"));
    EXPECT_TRUE(page->DoCfgLoadFromFile());
    EXPECT_EQ(page->labCfgStatus->text(), QStringLiteral("Data is loaded. Wrong checksum."));
    EXPECT_TRUE(page->btnCfgSaveToFile->isEnabled());
    SetNextFileName(Path("fixed"));
    EXPECT_TRUE(page->DoCfgSaveToFile());
    EXPECT_EQ(AskedFiles().back().sFileName, QStringLiteral("4660.q7n"));
    SetNextFileName(Path("fixed.q7n"));
    EXPECT_TRUE(page->DoCfgLoadFromFile());
    EXPECT_EQ(page->CfgBlock().Status(), TCfgParamsStatus::CfgParamsLoaded) << "saving wrote a fresh check byte";
}

TEST_F(CtrControllerPgTest, ABlockOfTheWrongSizeCannotBeWrittenOrSaved)
{
    TfmCtrControllerPg* page = OpenConnected(kNetModelCode, {QStringLiteral("--cfg-size"), QStringLiteral("40")});
    ASSERT_NE(page, nullptr);
    page->btnCfgRead->click();
    ASSERT_TRUE(WaitIdle([&] { return page->CfgBlock().Status() != TCfgParamsStatus::CfgParamsEmpty; }));
    EXPECT_EQ(page->labCfgStatus->text(), kWrongSize);
    EXPECT_FALSE(page->btnCfgWrite->isEnabled());
    EXPECT_FALSE(page->btnCfgSaveToFile->isEnabled());
    EXPECT_FALSE(page->lbCfgFlags->isEnabled());
    EXPECT_FALSE(page->DoCfgSaveToFile());
    ASSERT_FALSE(AskedTexts().isEmpty());
    EXPECT_EQ(AskedTexts().constLast(), kWrongSize);
    EXPECT_TRUE(AskedFiles().empty()) << "refused before any dialog";
    const qsizetype nWrites = ConfigWrites();
    page->DoStartCfgWrite();
    EXPECT_EQ(AskedTexts().constLast(), kWrongSize);
    EXPECT_EQ(ConfigWrites(), nWrites);
}

TEST_F(CtrControllerPgTest, TheKeyBankDumpEqualsTheControllersBank)
{
    // Memory is read in pieces of the converter's normal mode.
    TfmCtrControllerPg* page =
        OpenConnected(kNetModelCode, {QStringLiteral("--keys"), QStringLiteral("30")}, QStringLiteral("portan"));
    ASSERT_NE(page, nullptr);
    page->UpdateActions();
    ASSERT_TRUE(page->actReadBank[0]->isEnabled());
    SetNextFileName(Path("bank0"));
    page->actReadBank[0]->trigger();
    ASSERT_TRUE(WaitForBox(QStringLiteral("Successfully."))) << AskedTexts().join('|').toStdString();
    EXPECT_EQ(AskedFiles().back().sFileName, CtrDumpFileName(g_pApp->GetFullDocDirPath(false), m_pCtrI->Id()));
    QFile f(Path("bank0.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray aDump = f.readAll();
    EXPECT_EQ(aDump.size(), 8192);
    EXPECT_TRUE(aDump == m_oEmu.Memory(0, 0xA0, 0, 8192)) << "the bytes as the controller holds them";

    // Bank 1 of a controller with one bank: an empty file, and success.
    SetNextFileName(Path("bank1.bin"));
    page->actReadBank[1]->trigger();
    ASSERT_TRUE(WaitForBox(QStringLiteral("Successfully."), 2)) << AskedTexts().join('|').toStdString();
    EXPECT_TRUE(QFile::exists(Path("bank1.bin")));
    EXPECT_EQ(QFile(Path("bank1.bin")).size(), 0);
}

TEST_F(CtrControllerPgTest, TheFireBlockIsBoldUntilItsWriteAndStaysBoldForAnEditMadeMeanwhile)
{
    // Feature bits: modes, extended questions, anti-passback.
    TfmCtrControllerPg* page = OpenConnected(0x24, {QStringLiteral("--features"), QStringLiteral("0x64")});
    ASSERT_NE(page, nullptr);
    page->UpdateActions();
    EXPECT_TRUE(page->grFireConfig->isVisibleTo(page));
    EXPECT_TRUE(page->grApbTime->isVisibleTo(page));
    EXPECT_FALSE(page->grCtrCfgParams->isVisibleTo(page)) << "no configuration block for this model";
    EXPECT_TRUE(page->chkO2nOneReader->isVisibleTo(page));
    ASSERT_TRUE(page->btnFireWrite->isEnabled());
    page->btnFireRead->click();
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0 && m_pCtrI->m_fFireSync; }));
    EXPECT_EQ(page->edtFireTemp->value(), 60);
    EXPECT_FALSE(page->edtFireTemp->font().bold());

    // Typing a threshold: the block is out of step at once and stored when the edit is left; the record
    // keeps the temperature in a byte, so the edit takes no more than 255.
    page->edtFireTemp->setValue(300);
    EXPECT_EQ(page->edtFireTemp->value(), 255);
    EXPECT_FALSE(m_pCtrI->m_fFireSync);
    EXPECT_TRUE(page->edtFireTemp->font().bold());
    EXPECT_TRUE(page->chkFireExtSignal->font().bold());
    EXPECT_EQ(page->edtFireTemp->value(), 255) << "the value typed stays while the block turns bold";
    Q_EMIT page->edtFireTemp->editingFinished();
    EXPECT_EQ(m_pCtrI->m_nFireTemp, 255);
    page->edtFireTemp->setValue(70);
    Q_EMIT page->edtFireTemp->editingFinished();
    EXPECT_EQ(m_pCtrI->m_nFireTemp, 70);

    page->btnFireWrite->click();
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; }));
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("ctr-cmd 19 0346"))) << m_oEmu.Log().toStdString();
    EXPECT_TRUE(m_pCtrI->m_fFireSync);
    EXPECT_FALSE(page->edtFireTemp->font().bold());

    // An edit made while the write runs stays bold.
    page->edtFireTemp->setValue(75);
    Q_EMIT page->edtFireTemp->editingFinished();
    page->btnFireWrite->click();
    page->chkFireTempSensor->click();
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; }));
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("ctr-cmd 19 034b"))) << m_oEmu.Log().toStdString();
    EXPECT_EQ(m_pCtrI->m_nFireSrcFlags, 1);
    EXPECT_FALSE(m_pCtrI->m_fFireSync);
    EXPECT_TRUE(page->chkFireTempSensor->font().bold());

    // The siren time is stored when its edit is left.
    page->edtSecTime->setValue(40);
    Q_EMIT page->edtSecTime->editingFinished();
    EXPECT_EQ(m_pCtrI->m_nSecAlarmTime, 40);
    EXPECT_FALSE(m_pCtrI->m_fSecSync);
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_page_fire_unsynced"));
}

TEST_F(CtrControllerPgTest, FireAndSecurityOutsideAdvancedModeAreReportedNotWritten)
{
    // A converter in its normal mode does not carry the fire and security settings: the page says so
    // and sends nothing; the blocks stay out of step.
    TfmCtrControllerPg* page =
        OpenConnected(0x24, {QStringLiteral("--features"), QStringLiteral("0x64")}, QStringLiteral("portan"));
    ASSERT_NE(page, nullptr);
    page->UpdateActions();
    ASSERT_TRUE(page->grFireConfig->isVisibleTo(page));
    struct Case
    {
        const char* name;
        QPushButton* button;
        QString title;
        bool fWrite;
        bool* pSync;
    };
    const std::vector<Case> cases = {
        {"fire write", page->btnFireWrite, QStringLiteral("Writing fire mode parameters"), true, &m_pCtrI->m_fFireSync},
        {"fire read", page->btnFireRead, QStringLiteral("Reading fire mode parameters"), false, &m_pCtrI->m_fFireSync},
        {"security write", page->btnSecurWrite, QStringLiteral("Writing security mode parameters"), true,
         &m_pCtrI->m_fSecSync},
        {"security read", page->btnSecurRead, QStringLiteral("Reading security mode parameters"), false,
         &m_pCtrI->m_fSecSync},
    };
    page->edtFireTemp->setValue(70);
    Q_EMIT page->edtFireTemp->editingFinished();
    page->edtSecTime->setValue(40);
    Q_EMIT page->edtSecTime->editingFinished();
    const auto said = [](const QString& AStart) {
        int n = 0;
        for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
            n += m.m_sText.startsWith(AStart) ? 1 : 0;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sFailed =
            QStringLiteral("Failed to execute \"%1\": The command is not supported in the current converter mode")
                .arg(c.title);
        const QString sDone = c.title + QStringLiteral(" completed successfully");
        const int nFailed = said(sFailed);
        const int nDone = said(sDone);
        ASSERT_TRUE(c.button->isEnabled());
        c.button->click();
        ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0 && said(sFailed) > nFailed; }));
        EXPECT_EQ(said(sFailed), nFailed + 1);
        EXPECT_EQ(said(sDone), nDone);
        EXPECT_FALSE(*c.pSync);
    }
    // Nothing of either group reached the controller.
    EXPECT_FALSE(m_oEmu.Log().contains(QRegularExpression(QStringLiteral("ctr-cmd (19|21) ")))) << m_oEmu.Log().toStdString();
    EXPECT_EQ(m_pCtrI->m_nFireTemp, 70);
    EXPECT_TRUE(page->edtFireTemp->font().bold());
}

TEST_F(CtrControllerPgTest, ModeComboAndContextMenu)
{
    TfmCtrControllerPg* page = OpenConnected(0x24, {QStringLiteral("--features"), QStringLiteral("0x04")});
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->grCtrMode->isVisibleTo(page));
    EXPECT_FALSE(page->grFireConfig->isVisibleTo(page));
    EXPECT_EQ(page->cbCtrMode->count(), 4);
    EXPECT_EQ(page->cbCtrMode->currentIndex(), int(m_pCtrI->m_nCtrMode) - 1);
    m_pCtrI->SetDeviceInfo(m_pCtrI->m_nAddress, m_pCtrI->m_nCtrFlags, m_pCtrI->m_nFwVersion, m_pCtrI->m_dtFwBuild,
                           m_pCtrI->m_nBankSize, m_pCtrI->m_nPassPoint, TCtrMode::cmInactive, nullptr);
    EXPECT_EQ(page->cbCtrMode->currentIndex(), -1);
    const qsizetype nModeCmds = m_oEmu.Log().count(QStringLiteral("ctr-cmd 22"));
    page->btnCtrModeWrite->click();
    WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; });
    EXPECT_EQ(m_oEmu.Log().count(QStringLiteral("ctr-cmd 22")), nModeCmds) << "no mode chosen, nothing sent";

    // The menu comes over the page's own background only.
    QContextMenuEvent overChild(QContextMenuEvent::Mouse, page->grCtrMode->geometry().center(),
                                page->mapToGlobal(page->grCtrMode->geometry().center()));
    QCoreApplication::sendEvent(page, &overChild);
    EXPECT_FALSE(page->menuCtr->isVisible());
    const QPoint bare(page->width() - 5, page->height() - 5);
    ASSERT_EQ(page->childAt(bare), nullptr);
    QContextMenuEvent overPage(QContextMenuEvent::Mouse, bare, page->mapToGlobal(bare));
    QCoreApplication::sendEvent(page, &overPage);
    EXPECT_TRUE(page->menuCtr->isVisible());
    EXPECT_TRUE(page->actReadAllCtrParams->isEnabled());
    page->menuCtr->hide();
}

} // namespace
