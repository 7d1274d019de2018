// The queued answers of modal questions and choosers, and the log of what was asked.
#include "ui_kit/uNextAnswer.h"

#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uGuiUtils.h"

#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The answers, the log and the showing flag are reached through free functions and outlive a
// single test. Each test therefore starts with showing off, so an unanswered question cannot open
// a window and block, and ends with a reset that drops whatever it left queued.
class NextAnswerTest : public ::testing::Test
{
protected:
    void SetUp() override { SetShowUnanswered(false); }
    void TearDown() override { ResetNextAnswers(); }
};

TEST_F(NextAnswerTest, QueuedAnswersAreTakenInOrderAndEveryQuestionIsLogged)
{
    SetNextAnswer(TMsgBoxResult::Yes);
    SetNextAnswer(TMsgBoxResult::No);
    EXPECT_EQ(PendingAnswers(), 2);
    EXPECT_EQ(ShowAppMsgBox(QStringLiteral("first?"), TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNoCancel),
              TMsgBoxResult::Yes);
    EXPECT_EQ(ShowAppMsgBox(QStringLiteral("second?"), TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNo),
              TMsgBoxResult::No);
    EXPECT_EQ(PendingAnswers(), 0);
    // Nothing queued: the escape answer, logged all the same.
    EXPECT_EQ(ShowAppMsgBox(QStringLiteral("third?"), TMsgBoxIcon::Confirmation, TMsgBoxButtons::YesNo),
              TMsgBoxResult::No);
    // Texts and buttons are logged in the same order, one entry per question, so equal indexes
    // belong to the same question.
    EXPECT_EQ(AskedTexts(), (QStringList{"first?", "second?", "third?"}));
    EXPECT_EQ(AskedButtons(), (std::vector<TMsgBoxButtons>{TMsgBoxButtons::YesNoCancel, TMsgBoxButtons::YesNo,
                                                           TMsgBoxButtons::YesNo}));
}

TEST_F(NextAnswerTest, AnUnansweredQuestionTakesItsEscapeAnswer)
{
    struct TCase
    {
        TMsgBoxButtons nButtons;
        TMsgBoxResult nAnswer;
    };
    // The escape answer is Cancel wherever the box has that button, otherwise No, and Ok when it
    // is the only button.
    const TCase aCases[] = {
        {TMsgBoxButtons::Ok, TMsgBoxResult::Ok},
        {TMsgBoxButtons::OkCancel, TMsgBoxResult::Cancel},
        {TMsgBoxButtons::YesNo, TMsgBoxResult::No},
        {TMsgBoxButtons::YesNoCancel, TMsgBoxResult::Cancel},
        {TMsgBoxButtons::YesNoNoToAllCancel, TMsgBoxResult::Cancel},
    };
    for (const TCase& c : aCases) {
        // Adds the button set's number to a failure message, since the table rows have no names.
        SCOPED_TRACE(int(c.nButtons));
        EXPECT_EQ(TakeNextAnswer(QStringLiteral("?"), c.nButtons), c.nAnswer);
    }
    // Showing on: nothing is answered here, the dialog would show.
    SetShowUnanswered(true);
    // TakeNextAnswer is called directly because ShowAppMsgBox would open a real box here. The
    // nullopt tells the caller to ask the user itself.
    EXPECT_EQ(TakeNextAnswer(QStringLiteral("?"), TMsgBoxButtons::Ok), std::nullopt);
    EXPECT_EQ(TakeNextFileName(TPathDialogRequest{}), std::nullopt);
}

TEST_F(NextAnswerTest, FileNamesAnswerTheChoosersAndAnEmptyOneCancels)
{
    // Three answers are queued for four choosers: one file with filter index 2, an empty name that
    // stands for Cancel, and two files given as a single answer. Each chooser call takes one
    // answer, whichever of the two functions makes it.
    SetNextFileName(QStringLiteral("/tmp/a.json"), 2);
    SetNextFileName(QString());
    SetNextFileNames({QStringLiteral("/tmp/x"), QStringLiteral("/tmp/y")});
    TPathDialogRequest request;
    request.sFilter = QStringLiteral("JSON|*.json|All|*.*");
    request.sInitialDir = QStringLiteral("/tmp");
    const TPathDialogAnswer first = ExecutePathDialog(nullptr, request);
    EXPECT_TRUE(first.fAccepted);
    EXPECT_EQ(first.aFiles, QStringList{"/tmp/a.json"});
    EXPECT_EQ(first.nFilterIndex, 2);
    EXPECT_EQ(ExecutePathDialogForOne(nullptr, request), QString()) << "cancelled";
    EXPECT_EQ(ExecutePathDialog(nullptr, request).aFiles, (QStringList{"/tmp/x", "/tmp/y"}));
    EXPECT_FALSE(ExecutePathDialog(nullptr, request).fAccepted) << "nothing queued, showing off: cancelled";
    // Cancelled and unanswered requests are logged too, hence four. The assertion stops the test
    // before the log is indexed if it is shorter.
    ASSERT_EQ(AskedFiles().size(), 4u);
    EXPECT_EQ(AskedFiles()[0].sInitialDir, QStringLiteral("/tmp"));
    EXPECT_EQ(AskedFiles()[0].sFilter, request.sFilter);
}

TEST_F(NextAnswerTest, TheConfirmationTakesItsDoNotAskStateWithItsAnswer)
{
    SetNextAnswer(TMsgBoxResult::Ok);
    // The tick state is queued apart from the answer, and the next confirmation takes both.
    SetNextDontAsk(true);
    bool fDontAsk = false;
    EXPECT_TRUE(ConfirmDlgDontAsk(QStringLiteral("Go on?"), &fDontAsk, nullptr));
    EXPECT_TRUE(fDontAsk);
    // Unanswered: Cancel, and the box left unticked.
    fDontAsk = true;
    // The flag is true on entry, so the false checked below shows that ConfirmDlgDontAsk writes it
    // even when the result is Cancel.
    EXPECT_FALSE(ConfirmDlgDontAsk(QStringLiteral("Again?"), &fDontAsk, nullptr));
    EXPECT_FALSE(fDontAsk);
    EXPECT_EQ(AskedTexts(), (QStringList{"Go on?", "Again?"}));
}

TEST_F(NextAnswerTest, ResetForgetsAnswersAndLogAndShowsAgain)
{
    SetNextAnswer(TMsgBoxResult::Yes);
    SetNextFileName(QStringLiteral("/tmp/f"));
    // Uses up the queued Yes and leaves a log entry, so the reset meets both a file name still
    // waiting and a question already logged.
    TakeNextAnswer(QStringLiteral("asked"), TMsgBoxButtons::YesNo);
    ResetNextAnswers();
    EXPECT_EQ(PendingAnswers(), 0);
    EXPECT_TRUE(AskedTexts().isEmpty());
    EXPECT_TRUE(AskedFiles().empty());
    // Showing was turned off in SetUp, so nullopt instead of the escape answer Ok proves that the
    // reset turned it on again.
    EXPECT_EQ(TakeNextAnswer(QStringLiteral("?"), TMsgBoxButtons::Ok), std::nullopt);
}

} // namespace

TEST_F(NextAnswerTest, AQueuedFormAnswerWorksTheShownFormAndClosesItWithItsResult)
{
    QDialog form;
    auto* edit = new QLineEdit(&form);
    bool wasVisible = false;
    // The lambda holds references to locals of this test, so it must be used up before they go out
    // of scope; the ExecModalForm call below does that.
    SetNextFormAnswer([&](QDialog& AForm) {
        wasVisible = AForm.isVisible();
        edit->setText(QStringLiteral("typed"));
        return int(QDialog::Accepted);
    });
    // Form answers count as pending just as message box answers do.
    EXPECT_EQ(PendingAnswers(), 1);
    EXPECT_EQ(ExecModalForm(form), int(QDialog::Accepted));
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("typed"));

    // An answer that closes the form itself keeps the result it closed with.
    SetNextFormAnswer([](QDialog& AForm) {
        // reject() has already closed the form with Rejected, so the Accepted returned next is
        // ignored.
        AForm.reject();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(ExecModalForm(form), int(QDialog::Rejected));

    // Nothing queued, showing off: cancelled without showing.
    form.setResult(QDialog::Accepted);
    // The form's stored result was set to Accepted just before, so Rejected here cannot be a
    // leftover from the earlier run.
    EXPECT_EQ(ExecModalForm(form), int(QDialog::Rejected));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(PendingAnswers(), 0);
}
