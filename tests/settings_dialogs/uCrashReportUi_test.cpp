// The crash box and the send form, answered as a user would.

#include "settings_dialogs/uCrashReportUi.h"
#include "support/gui/GuiWait.h"

#include "app/uApp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a report as for an exception in the running program. Its exception line is what the tests
// look for in the box.
TCrashReport LiveReport()
{
    TCrashReport rReport;
    rReport.m_sText = BuildCrashReportText(CrashText(TCrashText::ctException), QStringLiteral("unhandled exception"),
                                           QStringLiteral("Exception: Access violation"));
    return rReport;
}

} // namespace

// A report that is not fatal offers Continue, Restart, Close and Send. A fatal one has no Restart,
// and its OK gives the same answer as Continue, so the caller needs no separate case for it.
TEST(CrashReportUi, BoxOffersTheWaysOnThatSuitTheReport)
{
    struct TCase
    {
        bool fFatal;
        TCrashText nPress;
        TCrashBoxAnswer nAnswer;
    };
    const TCase aCases[] = {
        {false, TCrashText::ctContinue, TCrashBoxAnswer::cbaContinue},
        {false, TCrashText::ctRestart, TCrashBoxAnswer::cbaRestart},
        {false, TCrashText::ctClose, TCrashBoxAnswer::cbaClose},
        {false, TCrashText::ctSend, TCrashBoxAnswer::cbaSend},
        {true, TCrashText::ctOk, TCrashBoxAnswer::cbaContinue},
        {true, TCrashText::ctSend, TCrashBoxAnswer::cbaSend},
    };
    TCrashReportUi ui;
    for (const TCase& c : aCases) {
        SCOPED_TRACE(static_cast<int>(c.nPress));
        TCrashReport rReport = LiveReport();
        rReport.m_fFatal = c.fFatal;
        // Starts as true so that a fatal case fails if the box never appeared. For the other cases
        // the empty sShownReport does the same.
        bool fRestartOffered = true;
        QString sShownReport;
        // The handler has to be set before ShowCrashBox, which returns only once the box is
        // answered.
        WhenModalShown([&](QWidget* AModal) {
            auto* pBox = qobject_cast<TfmCrashBox*>(AModal);
            ASSERT_NE(pBox, nullptr);
            fRestartOffered = pBox->Button(TCrashText::ctRestart) != nullptr;
            // The report is hidden until asked for. isHidden tells the view's own state, while
            // isVisible would also depend on its parents.
            EXPECT_TRUE(pBox->ReportView()->isHidden());
            pBox->Button(TCrashText::ctShow)->click();
            EXPECT_TRUE(pBox->ReportView()->isVisible());
            // The text is copied before the button is pressed, because the press ends the box.
            sShownReport = pBox->ReportView()->toPlainText();
            pBox->Button(c.nPress)->click();
        });
        EXPECT_EQ(ui.ShowCrashBox(rReport), c.nAnswer);
        EXPECT_EQ(fRestartOffered, !c.fFatal) << "a report of an earlier run has only OK";
        EXPECT_TRUE(sShownReport.contains(QStringLiteral("Exception: Access violation")));
    }
}

TEST(CrashReportUi, SendFormShowsAndReturnsTheChoices)
{
    QTemporaryDir dir;
    // The program's file name is global. It points into the temporary directory for this test and
    // is cleared again at the end.
    TApp::SetExeFileName(dir.filePath(QStringLiteral("Brelvapp")));
    TCrashSendForm form(LiveReport());
    form.m_sName = QStringLiteral("Ann");
    // The disabled check box and the false m_fDebugLog expected below both rest on this, so the
    // test stops if it does not hold.
    ASSERT_FALSE(form.m_fDebugLogEnabled) << "no settings, so no debug log";

    bool fLogBoxEnabled = true;
    QString sNameShown;
    WhenModalShown([&](QWidget* AModal) {
        ASSERT_EQ(AModal->objectName(), QStringLiteral("SendForm"));
        // The state is copied out while the form is open and compared after it has closed.
        fLogBoxEnabled = AModal->findChild<QCheckBox*>(QStringLiteral("DebugLogCheck"))->isEnabled();
        auto* pName = AModal->findChild<QLineEdit*>(QStringLiteral("NameEdit"));
        sNameShown = pName->text();
        // The blanks around the name must be trimmed: "  Ann Berg " comes back as "Ann Berg".
        pName->setText(QStringLiteral("  Ann Berg "));
        AModal->findChild<QLineEdit*>(QStringLiteral("EMailEdit"))->setText(QStringLiteral("ann@example.org"));
        // Only this box is cleared. The form must return it as false and leave the application
        // settings at true, which shows that each box has its own field.
        AModal->findChild<QCheckBox*>(QStringLiteral("DbCheck"))->setChecked(false);
        AModal->findChild<QPushButton*>(QStringLiteral("SendButton"))->click();
    });
    TCrashReportUi ui;
    EXPECT_TRUE(ui.ShowSendForm(form));
    EXPECT_FALSE(fLogBoxEnabled);
    EXPECT_EQ(sNameShown, QStringLiteral("Ann"));
    EXPECT_EQ(form.m_sName, QStringLiteral("Ann Berg"));
    EXPECT_EQ(form.m_sEMail, QStringLiteral("ann@example.org"));
    EXPECT_FALSE(form.m_fDb);
    EXPECT_TRUE(form.m_fAppSettings);
    EXPECT_FALSE(form.m_fDebugLog);

    // Cancel keeps the form's values.
    WhenModalShown([](QWidget* AModal) {
        // The name is changed before cancelling, so the check below would fail if the form wrote
        // its fields back on Cancel too.
        AModal->findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Other"));
        AModal->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    });
    EXPECT_FALSE(ui.ShowSendForm(form));
    EXPECT_EQ(form.m_sName, QStringLiteral("Ann Berg"));
    TApp::SetExeFileName({});
}

TEST(CrashReportUi, AnEscapedExceptionIsShownInTheBoxAndContinues)
{
    // Installs the interface for the whole process, so it is taken out again at the end of the
    // test.
    InstallCrashReportUi();
    QString sMessage;
    WhenModalShown([&](QWidget* AModal) {
        auto* pBox = qobject_cast<TfmCrashBox*>(AModal);
        ASSERT_NE(pBox, nullptr);
        sMessage = pBox->ReportView()->toPlainText();
        pBox->Button(TCrashText::ctContinue)->click();
    });
    // Returns normally once Continue is pressed; that the next lines run is itself part of the
    // test.
    ReportUnhandledException(QStringLiteral("Index out of range"));
    EXPECT_TRUE(sMessage.contains(QStringLiteral("Index out of range")));
    SetCrashReportUi(nullptr);
}
