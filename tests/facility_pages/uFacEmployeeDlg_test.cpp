// The employee dialog on a real database, offscreen: three employees edited at once (the check boxes of
// what they do not share, the grey "Individual", a department set to "<None>" for all), a new employee
// with a typed position, the replace question (yes, no, switched off), empty names, the keys of one
// employee, the e-mail check, a photo taken with our fake camera behind the live-photo dialog, and
// "Show in the file manager" through recording dbus-send and xdg-open scripts.

#include "FacKeyTestUtil.h"

#include "facility_pages/uFacEmployeeDlg.h"
#include "settings_dialogs/uLivePhotoDlg.h"
#include "settings_dialogs/uLivePhotoDlgData.h"
#include "support/FakeWebCamSource.h"
#include "support/gui/ConfirmingHost.h"
#include "support/gui/GuiWait.h"
#include "support/gui/PathRecorder.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using EmpParam = TFacEmployeeDlgData::TParamId;

// Fixture for tests that drive one real dialog over the facility of the base document. A test adds
// employees, marks the ones to edit with SelectOnly, calls Open and then works the widgets. The
// selection comes before Open because the checks right after it expect the dialog to show those
// employees already.
class FacEmployeeDlgTest : public FacKeyDocTest
{
protected:
    void SetUp() override
    {
        // The base goes first: m_oSettings, which is written just below, is its member.
        FacKeyDocTest::SetUp();
        m_sPhotoDir = Path(QStringLiteral("Photo"));
        m_oSettings.m_sPhotoDir = m_sPhotoDir;
        QDir().mkpath(m_sPhotoDir);
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        // The dialog goes before everything else, while the facility and the host it was built on
        // still exist. The base tear-down comes last for the same reason.
        m_pDlg.reset();
        // The factory set by the web camera test holds a reference to a log local to that test's
        // body, so it must not stay installed for later tests.
        TLivePhotoDlgData::SetSourceFactory({});
        TApp::SetLivePhotoDlg({});
        ResetNextAnswers();
        SetAppMsgBoxHandler({});
        FacKeyDocTest::TearDown();
    }
    TfmFacEmployeeDlg& Open(bool ACreate)
    {
        // Without this reset, make_unique would build the new dialog before the assignment
        // destroyed the old one, and two dialogs would be alive on the same facility.
        m_pDlg.reset();
        m_pDlg = std::make_unique<TfmFacEmployeeDlg>(m_oHost, *m_pFac, ACreate);
        // Shown even though no one looks at it: isVisible() of a child widget is true only when
        // its window is shown too, and the tests check the check boxes that way.
        m_pDlg->show();
        return *m_pDlg;
    }
    TEmployee* AddEmp(const QString& AFirst, const QString& ALast, TDepartment* ADep = nullptr,
                      bool AIndividual = false)
    {
        return m_pFac->NewEmployee(AFirst, ALast, QString(), 0, nullptr, ADep, nullptr, AIndividual, QString(),
                                   QString(), QString(), QString());
    }
    void SelectOnly(std::initializer_list<TEmployee*> AEmps)
    {
        // Clearing first makes the selection exactly the given list, whatever flags the employees
        // had before.
        m_pFac->SetAllEmpSelectFlag(false);
        for (TEmployee* p : AEmps)
            p->SetSelected(true);
    }
    static void Type(QLineEdit* AEdit, const QString& AText)
    {
        // The typed text replaces the selected old text. With an empty AText no key is sent, so
        // the old text stays, merely selected; a caller who wants the field empty must press
        // Backspace afterwards.
        AEdit->selectAll();
        QTest::keyClicks(AEdit, AText);
    }

    QString m_sPhotoDir;
    // Scripts the yes/no questions: m_aAnswers holds the replies, m_aAsked records what was asked,
    // and m_fConfirmsOn switches the questions on or off.
    ConfirmingHost m_oHost;
    // Declared after m_oHost, so that it is also destroyed before it.
    std::unique_ptr<TfmFacEmployeeDlg> m_pDlg;
};

TEST_F(FacEmployeeDlgTest, ThreeEmployeesTwoSharingADepartmentGetOnlyTheTickedDepartment)
{
    // The departments are made once, outside the loop. Each case clears only the employees, so the
    // pointers held in the table stay good for all cases.
    TDepartment* depA = m_pFac->NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, nullptr, -1);
    TDepartment* depB = m_pFac->NewDepartment(QStringLiteral("Stores"), QString(), false, nullptr, nullptr, -1);
    struct TCase
    {
        const char* sName;
        bool fTick;
        const char* sChoose; // the department box's item chosen, or null
        // Expected departments in the order e1, e2, e3, which start as A, A, B.
        std::array<TDepartment*, 3> aAfter;
    };
    const TCase aCases[] = {
        {"left unticked: each keeps its own", false, nullptr, {depA, depA, depB}},
        {"ticked at <None>: none for all three", true, nullptr, {nullptr, nullptr, nullptr}},
        {"ticked and chosen: the one for all three", true, "Stores", {depB, depB, depB}},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sName);
        // The dialog of the previous case is closed before the employees it was editing are
        // cleared.
        m_pDlg.reset();
        m_pFac->ClearEmployees();
        TEmployee* e1 = AddEmp(QStringLiteral("Ann"), QStringLiteral("Ames"), depA, true);
        TEmployee* e2 = AddEmp(QStringLiteral("Bob"), QStringLiteral("Burr"), depA, false);
        TEmployee* e3 = AddEmp(QStringLiteral("Cy"), QStringLiteral("Cole"), depB, true);
        SelectOnly({e1, e2, e3});
        TfmFacEmployeeDlg& dlg = Open(false);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Employee properties (3 pcs.)"));
        EXPECT_TRUE(dlg.chkDepartment->isVisible());
        EXPECT_FALSE(dlg.chkDepartment->isChecked());
        // The departments differ, so the box shows the same "<None>" that also means "no
        // department". Only the tick tells "leave as it is" from "set none for all", which is what
        // the first two cases compare.
        EXPECT_EQ(dlg.cbDepartment->currentText(), QStringLiteral("<None>"));
        EXPECT_FALSE(dlg.cbDepartment->isEnabled());
        EXPECT_FALSE(dlg.chkPost->isVisible()) << "no post for any: shared";
        // The flags are true, false and true, so the box can be neither checked nor unchecked.
        EXPECT_EQ(dlg.chkArIndividual->checkState(), Qt::PartiallyChecked);
        EXPECT_FALSE(dlg.edtFirstName->isEnabled()) << "no names in bulk";
        EXPECT_FALSE(dlg.grKeys->isVisible());
        if (c.fTick) {
            dlg.chkDepartment->click();
            EXPECT_TRUE(dlg.cbDepartment->isEnabled());
        }
        if (c.sChoose != nullptr) {
            dlg.cbDepartment->setCurrentIndex(dlg.cbDepartment->findText(QLatin1String(c.sChoose)));
            // In Qt, setCurrentIndex emits no activated signal, which is kept for a choice by the
            // user. It is sent by hand so that the dialog gets the same signals as from a real
            // choice.
            Q_EMIT dlg.cbDepartment->activated(dlg.cbDepartment->currentIndex());
        }
        ASSERT_TRUE(dlg.Apply());
        const std::array<TEmployee*, 3> emps{e1, e2, e3};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(emps[i]->m_pDepartment, c.aAfter[i]) << i;
        EXPECT_TRUE(e1->m_fArIndividual) << "the grey box keeps each one's own";
        EXPECT_FALSE(e2->m_fArIndividual);
        EXPECT_EQ(e1->FirstName(), QStringLiteral("Ann"));
    }
}

TEST_F(FacEmployeeDlgTest, ANewEmployeeWithATypedPositionIsMadeSelectedAndEditedByAFurtherApply)
{
    // An employee already selected before the dialog opens in create mode: it must not be taken
    // for the one to edit, and it must lose its selection to the new one.
    AddEmp(QStringLiteral("Old"), QStringLiteral("Hand"))->SetSelected(true);
    TfmFacEmployeeDlg& dlg = Open(true);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Employee properties"));
    EXPECT_TRUE(dlg.grKeys->isVisible());
    EXPECT_EQ(dlg.lvKeys->GetItemCount(), 0);
    EXPECT_FALSE(dlg.chkBirthDateOn->isChecked());
    // The date offered is 300 months, that is 25 years, before today, while the birth date itself
    // is still switched off.
    EXPECT_EQ(dlg.dtpBirthDate->date(), QDate::currentDate().addMonths(-300));
    // Empty names: the message, nothing written.
    ASSERT_FALSE(dlg.Apply());
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("The field must be filled in."));
    EXPECT_EQ(m_pFac->m_oEmps.Count(), 1);
    Type(dlg.edtFirstName, QStringLiteral(" John "));
    Type(dlg.edtLastName, QStringLiteral("Smith"));
    dlg.cbPost->setEditText(QStringLiteral("Courier"));
    dlg.chkBirthDateOn->click();
    dlg.dtpBirthDate->setDate(QDate(1990, 5, 17));
    ASSERT_TRUE(dlg.Apply());
    TEmployee* made = dlg.Data().m_pNewEmp;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->FirstName(), QStringLiteral("John")) << "trimmed";
    ASSERT_NE(made->m_pPost, nullptr);
    EXPECT_EQ(made->m_pPost->m_sTitle, QStringLiteral("Courier"));
    EXPECT_EQ(DateTimeToQDateTime(made->m_dtBirthDate).date(), QDate(1990, 5, 17));
    EXPECT_TRUE(made->Selected());
    EXPECT_FALSE(m_pFac->m_oEmps[0]->Selected()) << "the new one alone is selected";
    Type(dlg.edtPhoneNumber, QStringLiteral("555-0100"));
    // After the first apply the dialog keeps working on the employee it made. Were it to create
    // again, the count would be 3 instead of 2.
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(m_pFac->m_oEmps.Count(), 2) << "the second apply edits the new one";
    EXPECT_EQ(made->PhoneNumber(), QStringLiteral("555-0100"));
}

TEST_F(FacEmployeeDlgTest, TheReplaceQuestionDecidesWhetherANamesakeGoes)
{
    struct TCase
    {
        const char* sName;
        bool fCreate;
        bool fConfirmsOn;
        bool fAnswer;
        size_t nAsked;
        // Each case starts with two employees, John and Mary. Creating with "yes" gives 2 - 1 + 1
        // = 2; renaming Mary with "yes" removes John and leaves 1; a "no" leaves both.
        int nEmpsAfter;
        bool fWritten;
    };
    const TCase aCases[] = {
        {"a new namesake, answered no: nothing but the typed position", true, true, false, 1, 2, false},
        {"a new namesake, answered yes: the old one replaced", true, true, true, 1, 2, true},
        {"an edited one renamed to another, answered yes: the other goes", false, true, true, 1, 1, true},
        {"an edited one renamed, answered no: nothing written", false, true, false, 1, 2, false},
        {"the question switched off: replaced without asking", false, false, false, 0, 1, true},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sName);
        m_pDlg.reset();
        m_pFac->ClearEmployees();
        // Positions outlive ClearEmployees, so they are removed here; otherwise a "Porter" left by
        // an earlier case would satisfy the check below.
        while (m_pFac->m_oPosts->Count() > 0)
            m_pFac->DeletePost(0);
        m_oHost.m_aAsked.clear();
        m_oHost.m_fConfirmsOn = c.fConfirmsOn;
        // In the switched-off case the waiting answer is "no", so a replacement there shows that
        // the answer was not consulted.
        m_oHost.m_aAnswers = {c.fAnswer};
        AddEmp(QStringLiteral("John"), QStringLiteral("Smith"));
        TEmployee* other = AddEmp(QStringLiteral("Mary"), QStringLiteral("Jones"));
        SelectOnly({other});
        TfmFacEmployeeDlg& dlg = Open(c.fCreate);
        // Differs from the stored "John" only in case. It still counts as the same name, and the
        // spelling found afterwards tells which of the two employees survived.
        Type(dlg.edtFirstName, QStringLiteral("JOHN"));
        Type(dlg.edtLastName, QStringLiteral("Smith"));
        dlg.cbPost->setEditText(QStringLiteral("Porter"));
        EXPECT_EQ(dlg.Apply(), c.fWritten);
        // An ASSERT, because the next check reads the first element of the list.
        ASSERT_EQ(m_oHost.m_aAsked.size(), c.nAsked);
        if (c.nAsked > 0) {
            EXPECT_EQ(m_oHost.m_aAsked[0].first, QStringLiteral("\"Smith JOHN\" is already in the list. Replace it?"));
        }
        EXPECT_EQ(m_pFac->m_oEmps.Count(), c.nEmpsAfter);
        EXPECT_NE(m_pFac->GetPostByTitle(QStringLiteral("Porter"), false), nullptr) << "made before any check";
        // One "John Smith" (names compare without case): the new values when written, else the old.
        const int n = m_pFac->FindEmployeeByName(QStringLiteral("john"), QStringLiteral("smith"), QString());
        ASSERT_GE(n, 0);
        // The search goes on from the place after the first match, so a negative result means
        // there is no second namesake.
        EXPECT_LT(m_pFac->FindEmployeeByName(QStringLiteral("john"), QStringLiteral("smith"), QString(), n + 1), 0);
        const TEmployee* john = m_pFac->m_oEmps[n];
        EXPECT_EQ(john->FirstName(), c.fWritten ? QStringLiteral("JOHN") : QStringLiteral("John"));
        EXPECT_EQ(john->m_pPost != nullptr, c.fWritten);
    }
}

TEST_F(FacEmployeeDlgTest, OneEmployeesKeysAreListedAndTheEMailIsOnlyColoured)
{
    TEmployee* emp = AddEmp(QStringLiteral("Kay"), QStringLiteral("Keyes"));
    for (const char* hex : {"000000000011", "000000000022"})
        m_pFac->NewKey(Num(hex), false, TKeyType::ktSimple, emp, nullptr, true, QStringLiteral("front\rback"), 0, -1);
    // A third key not given to this employee; the list must still show two rows.
    AddKey(Num("000000000033"));
    SelectOnly({emp});
    TfmFacEmployeeDlg& dlg = Open(false);
    ASSERT_EQ(dlg.lvKeys->GetItemCount(), 2);
    const TEmpKeyViewItem& row = dlg.KeysViewData().Item(1);
    EXPECT_EQ(row.m_aText[1], QStringLiteral("2"));
    EXPECT_EQ(row.m_aText[2], emp->m_aKeys[1]->m_rKeyNum.FormatNumDef(g_pDbDoc->m_pKeyViewFmt, QString()));
    EXPECT_EQ(row.m_aText[4], QStringLiteral("+"));
    // The key was made with "front\rback", and the column shows only the part before the carriage
    // return.
    EXPECT_EQ(row.m_aText[5], QStringLiteral("front"));

    struct TMail
    {
        const char* sText;
        bool fValid;
    };
    for (const TMail& m :
         {TMail{"a@example.com, b@example.org", true}, TMail{"", true}, TMail{"not an address", false}}) {
        SCOPED_TRACE(m.sText);
        Type(dlg.edtEMail, QString::fromUtf8(m.sText));
        // Type sends nothing for the empty text but leaves the previous address selected, so one
        // Backspace clears it.
        if (*m.sText == 0)
            QTest::keyClick(dlg.edtEMail, Qt::Key_Backspace);
        EXPECT_EQ(dlg.ValidateEMail(), m.fValid);
        ASSERT_TRUE(dlg.Apply()) << "an invalid address does not stop the apply";
        EXPECT_EQ(emp->EMail(), QString::fromUtf8(m.sText)) << "stored as typed";
    }
}

TEST_F(FacEmployeeDlgTest, AWebCamPhotoIsProposedUnderTheFullNameAndKeptRelativeToThePhotoFolder)
{
    TFakeCamLog log;
    m_oSettings.m_sWebCam = QStringLiteral("<auto>");
    m_pApp->m_aWebCams = {QStringLiteral("Fake Cam")};
    // Called after the camera list is filled, so that the presence of the chosen camera is worked
    // out from the new list; the photo button is expected to be enabled below.
    m_pApp->UpdateCurrWebCamPresent();
    TLivePhotoDlgData::SetSourceFactory([&log] { return std::make_unique<TFakeWebCamSource>(log); });
    InstallLivePhotoDlg();
    TEmployee* emp = AddEmp(QStringLiteral("John"), QStringLiteral("Smith"));
    emp->SetNameAndPhoto(QStringLiteral("John"), QStringLiteral("Smith"), QStringLiteral("Lee/Jr"), QString());
    SelectOnly({emp});
    TfmFacEmployeeDlg& dlg = Open(false);
    ASSERT_TRUE(dlg.edtPhoto->Buttons()[0]->Enabled());
    QString proposed;
    // Queued before TakeWebCamPhoto, because the answer runs while that call has the live-photo
    // dialog open. What it returns stands for the dialog's result.
    SetNextFormAnswer([&](QDialog& AForm) {
        auto* live = qobject_cast<TfmLivePhotoDlg*>(&AForm);
        // A failure cancels the dialog, so that the test goes on to report it.
        const auto fail = [](const char* AWhat) {
            ADD_FAILURE() << AWhat;
            return int(QDialog::Rejected);
        };
        if (live == nullptr || !log.fnOnFrame)
            return fail("no live-photo dialog with a started camera");
        proposed = live->findChild<QComboBox*>(QStringLiteral("cbFileName"))->currentText();
        // The camera runs in its current format (no mode chosen): frames of another size are dropped.
        log.fnOnFrame(SolidFrame(800, 600, qRgb(200, 30, 30)));
        // The frame may reach the dialog later than the call that sends it, so the test waits
        // before pressing Save.
        if (!WaitFor([&] { return live->Data().FrameArrived(); }))
            return fail("no frame arrived");
        QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
        return AForm.result();
    });
    dlg.TakeWebCamPhoto();
    EXPECT_EQ(proposed, QStringLiteral("Smith John Lee_Jr")) << "the full name made safe for a file name";
    const QString photo = dlg.edtPhoto->text();
    // Only the beginning is compared, as the saved name may go on after the proposed one, for
    // instance with an extension.
    EXPECT_TRUE(photo.startsWith(QStringLiteral("Smith John Lee_Jr"))) << photo.toStdString();
    EXPECT_FALSE(photo.startsWith(QLatin1Char('/'))) << "relative to the photo folder";
    EXPECT_TRUE(QFileInfo(m_sPhotoDir + QLatin1Char('/') + photo).isFile());
    EXPECT_TRUE(dlg.btnApply->isEnabled());
    // Taking the photo only fills the field; the employee is checked for it after the apply.
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(emp->Photo(), photo);
}

TEST_F(FacEmployeeDlgTest, ShowInExplorerSelectsThePhotoOrOpensThePhotoFolder)
{
    TPathRecorder path(Path(QStringLiteral("bin")));
    const QString shown = Path(QStringLiteral("shown.txt"));
    const QString opened = Path(QStringLiteral("opened.txt"));
    path.Record(QStringLiteral("dbus-send"), shown);
    path.Record(QStringLiteral("xdg-open"), opened);
    // An empty file will do, since the test looks only at the path handed to the file manager.
    QFile photo(m_sPhotoDir + QStringLiteral("/kay.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    TEmployee* emp = AddEmp(QStringLiteral("Kay"), QStringLiteral("Keyes"));
    emp->SetNameAndPhoto(QStringLiteral("Kay"), QStringLiteral("Keyes"), QString(), QStringLiteral("kay.jpg"));
    SelectOnly({emp});
    TfmFacEmployeeDlg& dlg = Open(false);
    dlg.ShowPhotoInExplorer();
    const QStringList aShown = TPathRecorder::Recorded(shown);
    EXPECT_TRUE(aShown.contains(QStringLiteral("array:string:file://") + m_sPhotoDir + QStringLiteral("/kay.jpg")))
        << aShown.join(QLatin1Char(' ')).toStdString();
    // Only the field is cleared, and nothing is applied: the employee still has "kay.jpg". So the
    // second call shows that the dialog goes by the text in the field, and with none it opens the
    // folder through xdg-open.
    dlg.edtPhoto->selectAll();
    QTest::keyClick(dlg.edtPhoto, Qt::Key_Backspace);
    dlg.ShowPhotoInExplorer();
    const QStringList aOpened = TPathRecorder::Recorded(opened);
    EXPECT_TRUE(aOpened.contains(m_sPhotoDir)) << aOpened.join(QLatin1Char(' ')).toStdString();
}

} // namespace
