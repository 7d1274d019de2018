// The automatic-exit dialog: its countdown, and the dialog on the offscreen platform.

#include "settings_dialogs/uAutoExitDlg.h"

#include "foundation/uAppSettings.h"
#include "support/LiveSettings.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/uNextAnswer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Tick returns true on the tick that ends the countdown, so the loop records only the values shown
// while it goes on. From 5 the list is 5, 4, 3, 2, 1 and the fifth tick ends it. From 1 and from 0
// the first tick already ends it, so zero must not count down past itself.
TEST(AutoExitCountdown, CountsDownAndRunsOut)
{
    struct TCase
    {
        uint32_t nSeconds;
        std::vector<int> aShown; // the seconds shown at the start and after each tick that goes on
    };
    const TCase aCases[] = {{5, {5, 4, 3, 2, 1}}, {1, {1}}, {0, {0}}};
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.nSeconds);
        TAutoExitCountdown countdown(c.nSeconds);
        countdown.Start();
        std::vector<int> aShown{static_cast<int>(countdown.SecondsLeft())};
        while (!countdown.Tick()) {
            // The longest case shows five values. Without this bound a Tick that never returned
            // true would keep the test running forever.
            ASSERT_LT(aShown.size(), 10u);
            aShown.push_back(static_cast<int>(countdown.SecondsLeft()));
        }
        EXPECT_EQ(aShown, c.aShown);
        // A new start counts from the beginning again.
        countdown.Start();
        EXPECT_EQ(countdown.SecondsLeft(), c.nSeconds);
    }
}

TEST(AutoExitCountdown, MessageBreaksTheLineOnce)
{
    // The two texts differ only in the number, so Message has to be built from the seconds left at
    // the moment it is asked for.
    TAutoExitCountdown countdown(5);
    countdown.Start();
    EXPECT_EQ(countdown.Message(), QStringLiteral("The application will close by\n5 sec."));
    countdown.Tick();
    EXPECT_EQ(countdown.Message(), QStringLiteral("The application will close by\n4 sec."));
}

class AutoExitDlg : public ::testing::Test
{
protected:
    TLiveSettings m_oLive;
    // The reference is bound to a member of m_oLive, which therefore has to be declared, and so
    // constructed, first.
    TAppSettings& m_oSettings = m_oLive.m_oSettings;
};

TEST_F(AutoExitDlg, CountsDownOnScreenAndClosesWithOk)
{
    // The seconds are given to the constructor here. ExecAutoExitDlg, used further down, takes
    // them from m_nAutoExitSec instead.
    TfmAutoExitDlg dlg(3, nullptr);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Brelvane - Auto exit notify"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);

    QElapsedTimer clock;
    clock.start();
    // open() returns at once, unlike exec(), so the test can follow the label while the countdown
    // runs. The first text must be there before any tick.
    dlg.open();
    EXPECT_EQ(dlg.labMessage->text(), QStringLiteral("The application will close by\n3 sec."));
    ASSERT_TRUE(WaitFor([&] { return dlg.labMessage->text().endsWith(QStringLiteral("\n2 sec.")); }));
    ASSERT_TRUE(WaitFor([&] { return dlg.labMessage->text().endsWith(QStringLiteral("\n1 sec.")); }));
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    // Running out ends the dialog as its Close button does: Accepted means that the program may
    // exit.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_GE(clock.elapsed(), 2800); // three ticks of a second, give or take the first one's start
    // The timer has to stop with the dialog, or it would go on ticking on a closed one.
    EXPECT_FALSE(dlg.Timer1->isActive());
}

// Each block starts from 30 seconds, far longer than a click takes, so the result comes from the
// button or key and not from the countdown running out.
TEST_F(AutoExitDlg, CloseEndsAtOnceCancelAndEscapeKeepTheProgram)
{
    {
        TfmAutoExitDlg dlg(30, nullptr);
        dlg.open();
        QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.Timer1->isActive());
    }
    {
        TfmAutoExitDlg dlg(30, nullptr);
        dlg.open();
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(dlg.Timer1->isActive());
    }
    {
        TfmAutoExitDlg dlg(30, nullptr);
        dlg.open();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    {
        // Enter presses the default button, "Close".
        TfmAutoExitDlg dlg(30, nullptr);
        dlg.open();
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

TEST_F(AutoExitDlg, ZeroAndOneSecondCloseWithOkAfterOneTick)
{
    // Both values end on the first tick, so both take about a second. Zero does not close the
    // dialog the moment it opens.
    for (uint32_t nSeconds : {0u, 1u}) {
        SCOPED_TRACE(nSeconds);
        m_oSettings.m_nAutoExitSec = nSeconds;
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(ExecAutoExitDlg(nullptr)); // modal: runs until the timer ends it
        // The limit is a little below one second to leave room for the timer's precision, yet high
        // enough to fail if the dialog ended without waiting for a tick.
        EXPECT_GE(clock.elapsed(), 900);
    }
}

TEST_F(AutoExitDlg, TheAnswerKitAnswersTheDialog)
{
    m_oSettings.m_nAutoExitSec = 60;
    ResetNextAnswers();
    for (const bool fCancel : {true, false}) {
        SCOPED_TRACE(fCancel);
        QString sShown;
        // The answer runs in place of a user: it reads the text first, then clicks, and hands back
        // the result that the click set. With Cancel that is Rejected, so ExecAutoExitDlg returns
        // false.
        SetNextFormAnswer([&](QDialog& AForm) {
            sShown = AForm.findChild<QLabel*>(QStringLiteral("labMessage"))->text();
            AForm.findChild<QPushButton*>(fCancel ? QStringLiteral("btnCancel") : QStringLiteral("btnClose"))->click();
            return AForm.result();
        });
        EXPECT_EQ(ExecAutoExitDlg(nullptr), !fCancel);
        EXPECT_EQ(sShown, QStringLiteral("The application will close by\n60 sec."));
        // The one queued answer must have been used up, or it would be taken by the next dialog.
        EXPECT_EQ(PendingAnswers(), 0);
    }
    // With showing turned off and nothing queued, the program stays without a dialog shown.
    SetShowUnanswered(false);
    EXPECT_FALSE(ExecAutoExitDlg(nullptr));
    ResetNextAnswers();
}

} // namespace
