// The occupancy-limit dialog over a controller tab of the running main window: the slot's name, the
// sync bit kept only for unchanged values, "Write to the controller now" offered only with an enabled
// controller object, a limit written at once into the emulator's memory with the record in step, and
// the box's state remembered in the settings also after Cancel.

#include "controller_pages/CtrEmuTabFixture.h"

#include "controller_pages/uMaxCvd19Dlg.h"
#include "foundation/uAppSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int kAreaLimits = 0xD1;

class MaxCvd19DlgTest : public CtrEmuTabFixture
{
protected:
    // The emulator's limit of a slot (0 when off).
    int EmuLimit(int ASlot)
    {
        const QByteArray a = m_oEmu.Memory(0, kAreaLimits, ASlot * 2, 2);
        return a.size() == 2 ? uint8_t(a[0]) | uint8_t(a[1]) << 8 : -1;
    }
    bool WriteNowDefault() const { return g_pAppSettings->m_nAutoWriteCtr.Contains(TCtrParamKind::ctrpCvd19Maxs); }
};

TEST_F(MaxCvd19DlgTest, SlotNames)
{
    const struct
    {
        int nSlot;
        const char* sName;
    } cases[] = {{0, "Time zone 1"}, {3, "Time zone 4"}, {6, "Time zone 7"}, {7, "Ever"}};
    for (const auto& c : cases) {
        TfmMaxCvd19Dlg dlg(nullptr, nullptr, c.nSlot);
        EXPECT_EQ(dlg.stAccessV->text(), QString::fromUtf8(c.sName)) << c.nSlot;
    }
}

TEST_F(MaxCvd19DlgTest, TheSyncBitIsKeptOnlyForUnchangedValuesAndNothingIsWrittenOffline)
{
    ASSERT_NE(OpenTab<QWidget>(int(TCtrPageN::cpInfo), {}, false), nullptr);
    m_pCtrI->SetMaxCvd(2, true, 40, true);
    TfmMaxCvd19Dlg dlg(m_pCtrI, &m_pTab->Work(), 2);
    // No controller object: the box is not offered.
    EXPECT_TRUE(dlg.chkWriteNow->isHidden());
    EXPECT_TRUE(dlg.chkEnabled->isChecked());
    EXPECT_EQ(dlg.edtMax->value(), 40);
    EXPECT_FALSE(dlg.btnApply->isEnabled());

    // Unchanged values of a slot in step keep it in step.
    ASSERT_TRUE(dlg.ApplyChanges());
    EXPECT_EQ(m_pCtrI->m_nMaxCvdSync & 0x04, 0x04);

    // Only the box changed: out of step, and Apply is offered until applied.
    dlg.chkEnabled->click();
    EXPECT_TRUE(dlg.btnApply->isEnabled());
    EXPECT_FALSE(dlg.edtMax->isEnabled());
    dlg.btnApply->click();
    EXPECT_FALSE(dlg.btnApply->isEnabled());
    EXPECT_EQ(m_pCtrI->m_nMaxCvdEnables & 0x04, 0);
    EXPECT_EQ(m_pCtrI->m_aMaxCvds[2], 40);
    EXPECT_EQ(m_pCtrI->m_nMaxCvdSync & 0x04, 0);
    EXPECT_FALSE(dlg.Data().WriteStarted());

    // Without a record OK changes nothing and leaves the dialog open.
    TfmMaxCvd19Dlg none(nullptr, nullptr, 2);
    none.btnOK->click();
    EXPECT_NE(none.result(), QDialog::Accepted);
    EXPECT_FALSE(none.ApplyChanges());
}

TEST_F(MaxCvd19DlgTest, ALimitWrittenNowIsInTheControllerAndInStep)
{
    ASSERT_NE(OpenTab<QWidget>(int(TCtrPageN::cpInfo)), nullptr);
    ASSERT_TRUE(m_pCtrI->HasFlag(TCtrFlag::ctrfAntiCovid));
    g_pAppSettings->SetAutoWriteCtrFlag(TCtrParamKind::ctrpCvd19Maxs, false);
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = dynamic_cast<TfmMaxCvd19Dlg&>(AForm);
        EXPECT_FALSE(dlg.chkWriteNow->isHidden());
        EXPECT_FALSE(dlg.chkWriteNow->isChecked()) << "the default from the settings";
        dlg.chkEnabled->click();
        dlg.edtMax->setValue(123);
        dlg.chkWriteNow->click();
        dlg.btnOK->click();
        return dlg.result();
    });
    ASSERT_TRUE(ShowMaxCvd19Dlg(m_pTab, *m_pTab, 4));
    ASSERT_TRUE(WaitDone()) << m_oEmu.Log().right(2000).toStdString();
    EXPECT_EQ(EmuLimit(4), 123);
    EXPECT_EQ(m_pCtrI->m_nMaxCvdEnables & 0x10, 0x10);
    EXPECT_EQ(m_pCtrI->m_aMaxCvds[4], 123);
    EXPECT_EQ(m_pCtrI->m_nMaxCvdSync & 0x10, 0x10);
    EXPECT_TRUE(WriteNowDefault());

    // Applied unchanged while in step: nothing is written (the emulator's value changed behind the
    // program's back stays).
    ASSERT_TRUE(m_oEmu.Command("poke:0:0xd1:8:0700"));
    TfmMaxCvd19Dlg same(m_pCtrI, &m_pTab->Work(), 4);
    ASSERT_TRUE(same.ApplyChanges());
    EXPECT_FALSE(same.Data().WriteStarted());
    EXPECT_EQ(EmuLimit(4), 7);

    // Unchecked, applied, then cancelled: the box's state stays remembered.
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = dynamic_cast<TfmMaxCvd19Dlg&>(AForm);
        EXPECT_TRUE(dlg.chkWriteNow->isChecked());
        dlg.chkWriteNow->click();
        dlg.edtMax->setValue(50);
        dlg.btnApply->click();
        dlg.btnCancel->click();
        return dlg.result();
    });
    EXPECT_FALSE(ShowMaxCvd19Dlg(m_pTab, *m_pTab, 4));
    EXPECT_FALSE(WriteNowDefault());
    EXPECT_EQ(m_pCtrI->m_aMaxCvds[4], 50);
    EXPECT_EQ(m_pCtrI->m_nMaxCvdSync & 0x10, 0);
    EXPECT_EQ(EmuLimit(4), 7);
}

} // namespace
