// The power-control page (sub-page 8 of a controller tab) in the running main window over a real
// database, against the device emulator's controller with the electro-control function on a
// pseudo-terminal: power switched on and off by command with the state and its causes following, the
// configuration and time zone 7 written to the controller's record and read back, a delay of 300 not
// taken, an option edited while a reload arrives kept bold until written, and zone 7 edited through the
// schedule link.

#include "CtrEmuTabFixture.h"

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrElectroPg.h"
#include "controller_pages/uTimezoneDlg.h"
#include "devices/uCtrRecords.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

class CtrElectroPgTest : public CtrEmuTabFixture
{
protected:
    // The emulator's controller of model code 0x24 with firmware x.03, which has the electro-control
    // function, connected in its tab with the power-control page shown.
    TfmCtrElectroPg* OpenConnected()
    {
        auto* page = OpenTab<TfmCtrElectroPg>(int(TCtrPageN::cpElectro),
                                              {QStringLiteral("--fw-version"), QStringLiteral("771")});
        return m_pCtrI != nullptr && m_pCtrI->HasFlag(TCtrFlag::ctrfElectro) ? page : nullptr;
    }
    // The electro-control record of the emulator (time zone 7 of bank 0).
    QByteArray EmuRecord() { return m_oEmu.Memory(0, 0xA0, 168, 8); }
};

TEST_F(CtrElectroPgTest, PowerSwitchedByCommandAndTheStateFollows)
{
    TfmCtrElectroPg* page = OpenConnected();
    ASSERT_NE(page, nullptr) << "the electro-control page of a controller with the function";
    EXPECT_EQ(page->m_aCardReader[0]->text(), CtrModelToStrEx(m_pCtrI->Model(), m_pCtrI->m_nModelCode));
    // Power management off: the options and the power commands are not offered.
    if ((m_pCtrI->m_nEcFlags & kEcEnable) != 0)
        page->chkElEnable->click();
    EXPECT_FALSE(page->actElPowerOn->isEnabled());
    EXPECT_FALSE(page->chkElSchedule->isEnabled());
    EXPECT_FALSE(page->labElSchedule->isEnabled());

    page->chkElEnable->click();
    EXPECT_EQ(m_pCtrI->m_nEcFlags & kEcEnable, kEcEnable);
    EXPECT_TRUE(page->actElPowerOn->isEnabled());
    EXPECT_TRUE(page->chkElSchedule->isEnabled());
    QAction primary;
    EXPECT_TRUE(page->MyActionUpdate(TMyActionKind::maPrimaryCheckbox, &primary));
    EXPECT_EQ(primary.text(), QStringLiteral("Enabled"));

    page->btnElPowerOn->click();
    ASSERT_TRUE(WaitIdle([&] { return page->panElStatus->text().startsWith(QStringLiteral("Power on (")); }))
        << m_oEmu.Log().right(2000).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Power on \\(\\d\\d:\\d\\d:\\d\\d\\)$"))
                    .match(page->panElStatus->text())
                    .hasMatch());
    EXPECT_EQ(page->lbElStatus2->item(1)->text(), QStringLiteral("[v] Remote command"));
    EXPECT_EQ(page->lbElStatus2->item(0)->text(), QStringLiteral("[ ] time zone"));
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("ctr-cmd 16 01")));

    page->btnElPowerOff->click();
    ASSERT_TRUE(WaitIdle([&] { return page->panElStatus->text().startsWith(QStringLiteral("Power off (")); }));
    EXPECT_EQ(page->lbElStatus2->item(1)->text(), QStringLiteral("[ ] Remote command"));

    // The main window's primary check box turns it off again.
    EXPECT_TRUE(page->MyActionExecute(TMyActionKind::maPrimaryCheckbox));
    EXPECT_EQ(m_pCtrI->m_nEcFlags & kEcEnable, 0);
    EXPECT_FALSE(page->btnElPowerOn->isEnabled());
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_power_page"));
}

TEST_F(CtrElectroPgTest, TheConfigurationIsWrittenReadBackAndAnEditSurvivesAReload)
{
    TfmCtrElectroPg* page = OpenConnected();
    ASSERT_NE(page, nullptr);
    if ((m_pCtrI->m_nEcFlags & kEcEnable) == 0)
        page->chkElEnable->click();

    // 300 cannot be entered: the edit stops at 255, which is written and read back.
    page->edtElPwrDelay->setValue(300);
    EXPECT_EQ(page->edtElPwrDelay->value(), 255);
    page->chkElInvInput->click();
    EXPECT_NE(page->ChangeMask() & kElChgConfig, 0u);
    EXPECT_TRUE(page->panElConfig->font().bold());
    // A change of the record arriving now (a read of the configuration elsewhere) leaves the edit.
    m_pCtrI->SetEcParams(m_pCtrI->m_nEcFlags, 7, true);
    EXPECT_TRUE(page->chkElInvInput->isChecked());
    EXPECT_EQ(page->edtElPwrDelay->value(), 255);
    EXPECT_TRUE(page->panElConfig->font().bold());

    ASSERT_TRUE(page->DoWriteElConfig());
    ASSERT_TRUE(WaitDone()) << m_oEmu.Log().right(2000).toStdString();
    EXPECT_EQ(m_pCtrI->m_nEcDelay, 255);
    EXPECT_EQ(m_pCtrI->m_nEcFlags, kEcEnable | kEcInvInput);
    EXPECT_TRUE(m_pCtrI->m_fEcSync);
    EXPECT_FALSE(page->panElConfig->font().bold());
    const QByteArray rec = EmuRecord();
    ASSERT_EQ(rec.size(), 8);
    EXPECT_EQ(uint8_t(rec[5]), kEcEnable | kEcInvInput);
    EXPECT_EQ(uint8_t(rec[6]), 255);

    // Changed in the record, then read back from the controller.
    m_pCtrI->SetEcParams(0x01, 10, false);
    ASSERT_TRUE(page->DoSyncElConfig(false));
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(m_pCtrI->m_nEcDelay, 255);
    EXPECT_EQ(m_pCtrI->m_nEcFlags, kEcEnable | kEcInvInput);
    EXPECT_TRUE(m_pCtrI->m_fEcSync);
    EXPECT_EQ(page->edtElPwrDelay->value(), 255);
    EXPECT_TRUE(page->chkElInvInput->isChecked());
}

TEST_F(CtrElectroPgTest, ZoneSevenEditedThroughTheLinkIsWrittenInStep)
{
    TfmCtrElectroPg* page = OpenConnected();
    ASSERT_NE(page, nullptr);
    if ((m_pCtrI->m_nEcFlags & kEcEnable) == 0)
        page->chkElEnable->click();
    m_pCtrI->SetTz(0, kEcTzIdx, true, 8, 0, 18, 30, 0x1F, false, true);
    EXPECT_TRUE(page->labElSchedule->text().startsWith(QStringLiteral("M T W T F - -  08:00 - 18:30 [<a href=")))
        << page->labElSchedule->text().toStdString();
    EXPECT_FALSE(page->labElSchedule->font().bold());

    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = dynamic_cast<TfmTimezoneDlg&>(AForm);
        dlg.m_aDowChecks[5]->click();
        dlg.btnOk->click();
        return dlg.result();
    });
    ASSERT_TRUE(page->EditSchedule());
    EXPECT_EQ(m_pCtrI->m_aIOs[0]->m_aTimeZones[kEcTzIdx].m_nDows, 0x3F);
    EXPECT_TRUE(page->labElSchedule->text().startsWith(QStringLiteral("M T W T F S -  08:00")));
    EXPECT_TRUE(page->labElSchedule->font().bold());

    ASSERT_TRUE(page->DoWriteElConfig());
    ASSERT_TRUE(WaitDone()) << m_oEmu.Log().right(2000).toStdString();
    EXPECT_NE(m_pCtrI->m_aIOs[0]->m_nTzSync & kEcTzMask, 0);
    EXPECT_FALSE(page->labElSchedule->font().bold());
    TCtrTimeZone z;
    uint8_t nConfig = 0, nDelay = 0;
    const QByteArray rec = EmuRecord();
    ASSERT_EQ(rec.size(), 8);
    DecodeEcRecord(reinterpret_cast<const uint8_t*>(rec.constData()), z, nConfig, nDelay);
    EXPECT_EQ(z.m_nDows, 0x3F);
    EXPECT_EQ(z.m_nBegHour, 8);
    EXPECT_EQ(z.m_nEndMin, 30);
}

} // namespace
