// The time-zone dialog as a new user meets it in the running main window over a real database, with
// the controller tab connected to the device emulator on a pseudo-terminal: a zone drawn on the clock
// with "Write to the controller now" ticked reaches the emulator's memory and is in step afterwards;
// without a connected controller the box is not offered.

#include "main_window/MainWndTestUtil.h"

#include "controller_pages/ControllerPg.h"
#include "controller_pages/uTimezoneDlg.h"
#include "controller_pages/uTzAnalogClock.h"
#include "devices/uCtrRecords.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"
#include "ui_kit/uNextAnswer.h"

#include <QCheckBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QtMath>

#include <cmath>

namespace {

class TimezoneDlgCtr : public MainWndFixture
{
protected:
    void TearDown() override
    {
        ResetNextAnswers();
        MainWndFixture::TearDown();
        m_oEmu.Stop();
    }
    TfmControllerPg* OpenEmulatorTab(TCtrInfo*& VCtrI)
    {
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"), {})) << m_oEmu.Error().toStdString();
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        VCtrI = NewEmulatorCtrRecord(*g_pDbDoc, m_oEmu.Endpoint());
        m_pForm->ConnectPage()->DevWork().OpenCtr(VCtrI, false, true, false);
        TDocTabData* tab = m_pForm->DocTabs()->CurrTabData();
        return tab != nullptr ? qobject_cast<TfmControllerPg*>(tab->GetView()) : nullptr;
    }
    // A press, move or release on the clock in the direction of minute AMinute of its day face.
    static void OnClock(TTzAnalogClock* AClock, QEvent::Type AType, int AMinute)
    {
        const double a = qDegreesToRadians(AMinute / 4.0 - 90);
        const double r = AClock->width() * 0.3;
        const QPoint pt(AClock->width() / 2 + int(std::lround(r * std::cos(a))),
                        AClock->height() / 2 + int(std::lround(r * std::sin(a))));
        const Qt::MouseButtons held =
            AType == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(AType, pt, AClock->mapToGlobal(pt), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(AClock, &e);
    }
    QByteArray ZoneBytes(const TDbTimeZone& AZone)
    {
        TCtrTimeZone t;
        AZone.CopyTo(t);
        QByteArray a(8, '\0');
        EncodeTimeZone(t, reinterpret_cast<uint8_t*>(a.data()));
        return a;
    }

    TEmuProcess m_oEmu;
};

TEST_F(TimezoneDlgCtr, AZoneDrawnOnTheClockIsWrittenToTheControllerAtOnce)
{
    TCtrInfo* pCtrI = nullptr;
    TfmControllerPg* page = OpenEmulatorTab(pCtrI);
    ASSERT_NE(page, nullptr);
    page->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] { return page->IsCtrConnected() && page->Work().CmdCount() == 0; }))
        << m_oEmu.Log().toStdString();
    // Zone 3 of the first door starts disabled, without days.
    pCtrI->SetTz(0, 2, false, 0, 0, 0, 0, 0, true, false);

    QString sCaption;
    bool fWriteNowShown = false;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = dynamic_cast<TfmTimezoneDlg&>(AForm);
        sCaption = dlg.windowTitle();
        fWriteNowShown = dlg.chkWriteNow->isVisibleTo(&dlg);
        dlg.chkEnabled->click();
        dlg.m_oClock->SetTwoCircles(false);
        OnClock(dlg.m_oClock, QEvent::MouseButtonPress, 7 * 60);
        OnClock(dlg.m_oClock, QEvent::MouseMove, 19 * 60 - 5);
        OnClock(dlg.m_oClock, QEvent::MouseButtonRelease, 19 * 60 - 5);
        dlg.menuDow->actions().at(3)->trigger();
        dlg.chkWriteNow->setChecked(true);
        dlg.btnOk->click();
        return dlg.result();
    });
    ASSERT_TRUE(ShowTimezoneDlg(*page, TTzListId::TzListIdInOut, 0x04));
    EXPECT_EQ(sCaption, QStringLiteral("Time Zone properties (1 pcs.)"));
    EXPECT_TRUE(fWriteNowShown);

    const TDbTimeZone& z = pCtrI->m_aIOs[0]->m_aTimeZones[2];
    EXPECT_TRUE(z.m_fEnabled);
    EXPECT_EQ(z.m_nDows, 0x1F);
    EXPECT_EQ(TCtrInfo::TzTimeToStr(z.m_nBeginHour, z.m_nBeginMinute), QStringLiteral("07:00"));
    EXPECT_EQ(TCtrInfo::TzTimeToStr(z.m_nEndHour, z.m_nEndMinute), QStringLiteral("18:59"));
    ASSERT_TRUE(WaitIdle([&] { return page->Work().CmdCount() == 0 && (pCtrI->m_aIOs[0]->m_nTzSync & 4) != 0; }))
        << m_oEmu.Log().toStdString();
    EXPECT_EQ(m_oEmu.Memory(0, 0xA0, 120 + 8 * 2, 8).toHex(), ZoneBytes(z).toHex());
    EXPECT_TRUE(g_pAppSettings->m_nAutoWriteCtr.Contains(TCtrParamKind::ctrpTimeZones)) << "the choice is kept";

    // Disconnected, the next showing does not offer the box; a change stays out of step.
    page->DoCtrDisconnect();
    ASSERT_TRUE(WaitIdle([&] { return !page->IsCtrConnected(); }));
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = dynamic_cast<TfmTimezoneDlg&>(AForm);
        fWriteNowShown = dlg.chkWriteNow->isVisibleTo(&dlg);
        dlg.m_aDowChecks[6]->click();
        dlg.btnOk->click();
        return dlg.result();
    });
    ASSERT_TRUE(ShowTimezoneDlg(*page, TTzListId::TzListIdInOut, 0x04));
    EXPECT_FALSE(fWriteNowShown);
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_aTimeZones[2].m_nDows, 0x5F);
    EXPECT_EQ(pCtrI->m_aIOs[0]->m_nTzSync & 4, 0);
}

} // namespace
