// The application core's message boxes shown as QMessageBox.

#include "support/gui/GuiWait.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Setting a handler returns the previous one. SetUp swaps in an empty handler to get hold of it,
// then installs the one under test; TearDown puts the saved one back.
class AppMsgBoxUiFixture : public ::testing::Test
{
protected:
    void SetUp() override { m_fnOld = SetAppMsgBoxHandler({}); InstallAppMsgBoxUi(); }
    void TearDown() override
    {
        // A prepared answer that no box took would otherwise answer the first box of a later test.
        ResetNextAnswers();
        SetAppMsgBoxHandler(m_fnOld);
    }
    TMsgBoxHandler m_fnOld;
};

} // namespace

TEST_F(AppMsgBoxUiFixture, NextAnswerIsTakenOnceWithoutShowingABox)
{
    // No modal callback is registered for this call, so if a box did appear nothing here would
    // close it.
    SetNextAnswer(TMsgBoxResult::Yes);
    EXPECT_EQ(AppMsgBox(QStringLiteral("Restart now?"), TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNo),
              TMsgBoxResult::Yes);
    // The next box shows itself again: answered here by its No button.
    WhenModalShown([](QWidget* AModal) {
        auto* pBox = qobject_cast<QMessageBox*>(AModal);
        // Inside the lambda a failed ASSERT leaves only the lambda, not the test; it guards the
        // button access that follows.
        ASSERT_NE(pBox, nullptr);
        pBox->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(AppMsgBox(QStringLiteral("Restart now?"), TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNo),
              TMsgBoxResult::No);
}

// Each case opens one box, reads it while it is open and closes it by a button or by Esc. Esc
// answers Cancel where the box has that button; a box with only Yes and No answers No.
TEST_F(AppMsgBoxUiFixture, BoxShowsTextIconAndButtonsOfTheCall)
{
    struct TCase
    {
        TMsgBoxIcon nIcon;
        TMsgBoxButtons nButtons;
        QMessageBox::Icon nQtIcon;
        QMessageBox::StandardButtons nQtButtons;
        QMessageBox::StandardButton nPress; // NoButton: closed with Esc
        TMsgBoxResult nResult;
    };
    const TCase aCases[] = {
        {TMsgBoxIcon::Information, TMsgBoxButtons::Ok, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
         TMsgBoxResult::Ok},
        {TMsgBoxIcon::Error, TMsgBoxButtons::OkCancel, QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::NoButton, TMsgBoxResult::Cancel},
        {TMsgBoxIcon::Warning, TMsgBoxButtons::YesNoCancel, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, TMsgBoxResult::Yes},
        {TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoButton, TMsgBoxResult::No},
        {TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNoNoToAllCancel, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel, QMessageBox::NoToAll,
         TMsgBoxResult::NoToAll},
        {TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNoNoToAllCancel, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel, QMessageBox::NoButton,
         TMsgBoxResult::Cancel},
    };
    for (const TCase& c : aCases) {
        // The number names the button set in a failure message. The last two cases share it and
        // differ in how the box is closed.
        SCOPED_TRACE(static_cast<int>(c.nButtons));
        QString sShown;
        QMessageBox::Icon nShownIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons nShownButtons;
        // Registered before the call because AppMsgBox returns only once the box is answered. What
        // the box showed is copied into locals and compared after that.
        WhenModalShown([&](QWidget* AModal) {
            auto* pBox = qobject_cast<QMessageBox*>(AModal);
            ASSERT_NE(pBox, nullptr);
            sShown = pBox->text();
            nShownIcon = pBox->icon();
            nShownButtons = pBox->standardButtons();
            // Qt's dialogs handle Esc by calling reject, so this stands for the key without
            // needing keyboard focus.
            if (c.nPress == QMessageBox::NoButton)
                pBox->reject();
            else
                pBox->button(c.nPress)->click();
        });
        // The quotes and the full stop must reach the box unchanged.
        EXPECT_EQ(AppMsgBox(QStringLiteral("Database \"a.db\" is locked."), c.nIcon, c.nButtons), c.nResult);
        EXPECT_EQ(sShown, QStringLiteral("Database \"a.db\" is locked."));
        EXPECT_EQ(nShownIcon, c.nQtIcon);
        EXPECT_EQ(nShownButtons, c.nQtButtons);
    }
}

// Enter presses the default button: the safe answer of a question that destroys data, else Qt's choice.
TEST_F(AppMsgBoxUiFixture, EnterAnswersADestructiveQuestionWithItsSafeButton)
{
    struct TCase
    {
        TMsgBoxButtons nButtons;
        QMessageBox::StandardButtons nQtButtons;
        TMsgBoxResult nEnter;
    };
    // The first two cases show the same two buttons, so only the answer to Enter tells them apart:
    // Yes for the plain question, No for the one with No as default.
    const TCase aCases[] = {
        {TMsgBoxButtons::YesNo, QMessageBox::Yes | QMessageBox::No, TMsgBoxResult::Yes},
        {TMsgBoxButtons::YesNoDefaultNo, QMessageBox::Yes | QMessageBox::No, TMsgBoxResult::No},
        {TMsgBoxButtons::OkCancelDefaultCancel, QMessageBox::Ok | QMessageBox::Cancel, TMsgBoxResult::Cancel},
        // Writing over a key the external database holds.
        {TMsgBoxButtons::YesNoCancelNoToAllYesToAll,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::NoToAll | QMessageBox::YesToAll,
         TMsgBoxResult::No},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(static_cast<int>(c.nButtons));
        QMessageBox::StandardButtons nShown;
        WhenModalShown([&](QWidget* AModal) {
            auto* pBox = qobject_cast<QMessageBox*>(AModal);
            ASSERT_NE(pBox, nullptr);
            nShown = pBox->standardButtons();
            // The key goes to the box itself, not to one of its buttons, so the dialog's default
            // button decides the answer.
            QTest::keyClick(pBox, Qt::Key_Return);
        });
        EXPECT_EQ(AppMsgBox(QStringLiteral("Replace the current database?"), TMsgBoxIcon::Warning, c.nButtons),
                  c.nEnter);
        // Choosing another default must not change which buttons are offered.
        EXPECT_EQ(nShown, c.nQtButtons);
        // The Esc answer depends on the button set alone and ignores the default: No for both
        // Yes/No sets, Cancel for the others, which have that button.
        EXPECT_EQ(EscapeAnswer(c.nButtons),
                  c.nButtons == TMsgBoxButtons::YesNo || c.nButtons == TMsgBoxButtons::YesNoDefaultNo
                      ? TMsgBoxResult::No
                      : TMsgBoxResult::Cancel);
    }
}
