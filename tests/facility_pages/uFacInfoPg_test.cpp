// The facility information page and the facilities dialog in the running main window over a real
// database: renaming is checked against the other facilities, the description is stored when left
// and on Ctrl+Enter, the counts follow the facility, a facility goes to a JSON file and comes back
// into another; the dialog's facilities reach the File menu, deleting one closes its tab, with none
// left "Facility" opens the dialog, and an Apply on a database that takes no writes changes nothing.

#include "FacTabTestUtil.h"

#include "facility_pages/uFacInfoPg.h"
#include "facility_pages/uFacilitiesDlg.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

namespace {

class FacInfoPgTest : public FacTabFixture
{
protected:
    void TearDown() override
    {
        SetAppMsgBoxHandler({});
        FacTabFixture::TearDown();
    }
    void StartInstalled()
    {
        // The boxes as the program shows them: asked through the next answers.
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        StartAndOpen();
        InstallFacilityPages();
        m_pForm->resize(900, 560);
    }
    // The information page of facility AIdx's tab (opened on it).
    TfmFacInfoPg* OpenInfo(int AIdx)
    {
        m_pForm->OpenFacility(AIdx);
        CurrentPage()->SelectPage(0);
        return qobject_cast<TfmFacInfoPg*>(CurrentPage()->Pages().Page(0).m_pPage);
    }
    QStringList MenuFacilities() const
    {
        QMenu* menu = m_pForm->FacilityMenu();
        Q_EMIT menu->aboutToShow();
        QStringList items;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                break;
            items << item->text();
        }
        return items;
    }
    static void Leave(QWidget* AEdit)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(AEdit, &out);
    }
    static QString Counts(TfmFacInfoPg* APage)
    {
        return QStringList{APage->stDepVal->text(), APage->stEmpVal->text(), APage->labKeyVal->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))),
                           APage->stAreaVal->text(), APage->stArVal->text()}
            .join(QLatin1Char(' '));
    }
};

TEST_F(FacInfoPgTest, TheNameIsCheckedAgainstTheOtherFacilitiesWhenTheEditIsLeft)
{
    StartInstalled();
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South")});
    TfmFacInfoPg* page = OpenInfo(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("helpContext").toInt(), 251);
    EXPECT_EQ(page->edtName->text(), QStringLiteral("North"));
    const struct
    {
        const char* m_sTyped;
        bool m_fTaken;
        const char* m_sName;
    } cases[] = {
        {"South", false, "North"},      // another facility's name
        {"", false, "North"},           // empty
        {"SOUTH", true, "SOUTH"},       // exact comparison: another case is another name
        {"North Gate", true, "North Gate"},
        {"North Gate", true, "North Gate"}, // its own name
    };
    for (const auto& c : cases) {
        page->edtName->setText(QString::fromUtf8(c.m_sTyped));
        page->edtName->setModified(true);
        Leave(page->edtName);
        EXPECT_EQ(page->edtName->ErrorMode(), !c.m_fTaken) << c.m_sTyped;
        EXPECT_EQ(Fac(0)->m_sName, QString::fromUtf8(c.m_sName)) << c.m_sTyped;
    }
    EXPECT_EQ(m_pForm->DocTabs()->CurrTabData()->m_pTab->Caption(), QStringLiteral("North Gate"));
    // A refused name stays in the edit until the tab closes; then the old name stays.
    page->edtName->setText(QStringLiteral("South"));
    page->edtName->setModified(true);
    Leave(page->edtName);
    EXPECT_TRUE(page->edtName->ErrorMode());
    ASSERT_TRUE(m_pForm->CloseTab(m_pForm->DocTabs()->FindTabByType(TDocTabType::DocTabFacility), false, true, false));
    EXPECT_EQ(Fac(0)->m_sName, QStringLiteral("North Gate"));
}

TEST_F(FacInfoPgTest, TheDescriptionIsStoredWhenLeftOrOnCtrlEnterAndEscPutsItBack)
{
    StartInstalled();
    MakeFacilities({QStringLiteral("North")});
    TfmFacInfoPg* page = OpenInfo(0);
    QPlainTextEdit* memo = page->edtDescription;
    QTest::keyClicks(memo, QStringLiteral("gate"));
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(memo->toPlainText(), QString());
    QTest::keyClicks(memo, QStringLiteral("main"));
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Fac(0)->m_sDescription, QStringLiteral("main"));
    QTest::keyClicks(memo, QStringLiteral(" gate"));
    EXPECT_EQ(Fac(0)->m_sDescription, QStringLiteral("main"));
    Leave(memo);
    EXPECT_EQ(Fac(0)->m_sDescription, QStringLiteral("main gate"));
    Fac(0)->SetProperties(QStringLiteral("North"), QStringLiteral("from elsewhere"), 0, false);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("from elsewhere"));
    KeepScreenshot(m_pForm.get(), QStringLiteral("facility_information_page"));
}

TEST_F(FacInfoPgTest, ExportedAndImportedIntoAnotherFacilityItShowsTheSameCounts)
{
    StartInstalled();
    MakeFacilities({QStringLiteral("North/West"), QStringLiteral("Copy")});
    TFacility* north = Fac(0);
    TfmFacInfoPg* page = OpenInfo(0);
    EXPECT_EQ(Counts(page), QStringLiteral("0 0 0 0 0"));
    TDepartment* dep = north->NewDepartment(QStringLiteral("Staff"), QString(), false, nullptr, nullptr, -1);
    north->NewDepartment(QStringLiteral("Night"), QString(), false, dep, nullptr, -1);
    TEmployee* ann = north->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Berg"), QString(), 0, nullptr, dep,
                                        nullptr, false, QString(), QString(), QString(), QString());
    north->NewKey(TKeyNum(0x123456ull), false, TKeyType::ktUndef, ann, nullptr, false, QString(), 0, -1);
    north->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    north->NewAccessRight(QStringLiteral("Always"), QString(), false, nullptr, -1);
    EXPECT_EQ(Counts(page), QStringLiteral("2 1 1 1 1")) << "the counts follow the facility";

    const QString file = Path(QStringLiteral("north.json"));
    SetNextFileName(file);
    ASSERT_TRUE(page->MyActionExecute(TMyActionKind::maFileExport));
    ASSERT_FALSE(AskedFiles().empty());
    EXPECT_EQ(AskedFiles().back().sFileName, QStringLiteral("North_West.json"));
    ASSERT_TRUE(QFile::exists(file));

    TfmFacInfoPg* copy = OpenInfo(1);
    Fac(1)->NewEmployee(QStringLiteral("Bob"), QStringLiteral("Old"), QString(), 0, nullptr, nullptr, nullptr, false,
                        QString(), QString(), QString(), QString());
    SetNextFileName(file);
    ASSERT_TRUE(copy->DoImportFromJsonFile(false));
    EXPECT_EQ(Counts(copy), QStringLiteral("2 1 1 1 1")) << "without Shift only the file's content remains";
    // With Shift held the file's content is added: the departments, employees and keys stay.
    Fac(1)->NewEmployee(QStringLiteral("Bob"), QStringLiteral("Old"), QString(), 0, nullptr, nullptr, nullptr, false,
                        QString(), QString(), QString(), QString());
    SetNextFileName(file);
    ASSERT_TRUE(copy->DoImportFromJsonFile(true));
    EXPECT_EQ(Fac(1)->m_oEmps.Count(), 2) << Counts(copy).toStdString();
    EXPECT_EQ(Fac(1)->m_oKeys.Count(), 1);
    EXPECT_EQ(Fac(1)->m_oDepMap.size(), 2);

    // A file that is no facility document says so and changes nothing.
    QFile other(Path(QStringLiteral("other.json")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(R"({"info": {"name": "Brelvapp.Tasks", "version": "1.0"}})");
    other.close();
    SetNextFileName(other.fileName());
    SetNextAnswer(TMsgBoxResult::Ok);
    EXPECT_FALSE(copy->DoImportFromJsonFile(false));
    EXPECT_TRUE(AskedTexts().last().contains(QStringLiteral("is not a facility document"))) << AskedTexts().last().toStdString();
    EXPECT_EQ(Fac(1)->m_oEmps.Count(), 2);
}

TEST_F(FacInfoPgTest, FacilitiesAddedInTheDialogReachTheMenuAndADeletedOnesTabCloses)
{
    StartInstalled();
    MakeFacilities({QStringLiteral("North")});
    EXPECT_EQ(MenuFacilities(), QStringList{"North"});
    ASSERT_TRUE(m_pForm->FacilitiesAction()->isEnabled()) << "enabled as the menu opens";
    m_pForm->OpenFacility(0);
    {
        TfmFacilitiesDlg dlg(m_pForm->PageHost(), m_pForm.get());
        dlg.show();
        ASSERT_EQ(dlg.lbContents->count(), 1);
        EXPECT_FALSE(dlg.btnApply->isEnabled());
        ASSERT_TRUE(dlg.DoAdd());
        EXPECT_EQ(dlg.edtTitle->text(), QStringLiteral("Facility"));
        dlg.edtTitle->clear();
        SetNextAnswer(TMsgBoxResult::Ok);
        EXPECT_FALSE(dlg.DoAdd());
        EXPECT_EQ(AskedTexts().last(), QStringLiteral("The field must be filled in."));
        SetNextAnswer(TMsgBoxResult::Ok);
        dlg.lbContents->setCurrentRow(0);
        EXPECT_EQ(dlg.lbContents->currentRow(), 1) << "the selection stays on the entry without a title";
        EXPECT_EQ(PendingAnswers(), 0) << "the error was shown again";
        QTest::keyClicks(dlg.edtTitle, QStringLiteral("East"));
        EXPECT_TRUE(dlg.btnApply->isEnabled());
        ASSERT_TRUE(dlg.DoApply());
        EXPECT_FALSE(dlg.btnApply->isEnabled());
        KeepScreenshot(&dlg, QStringLiteral("facilities_dialog"));
        EXPECT_EQ(MenuFacilities(), (QStringList{"North", "East"}));

        // Deleting the facility whose tab is open closes the tab unasked.
        dlg.lbContents->setCurrentRow(0);
        SetNextAnswer(TMsgBoxResult::Ok);
        ASSERT_TRUE(dlg.DoDelete(false));
        ASSERT_TRUE(dlg.DoApply());
        EXPECT_EQ(m_pForm->DocTabs()->FindTabByType(TDocTabType::DocTabFacility), -1);
        EXPECT_EQ(MenuFacilities(), QStringList{"East"});
        // Cancel after Apply keeps what was applied.
        dlg.reject();
    }
    EXPECT_EQ(MenuFacilities(), QStringList{"East"});

    // With every facility deleted, "Facility" opens the dialog.
    g_pDbDoc->ClearFacilities();
    bool shown = false;
    SetNextFormAnswer([&](QDialog& AForm) {
        shown = qobject_cast<TfmFacilitiesDlg*>(&AForm) != nullptr && AForm.isVisible();
        return int(QDialog::Rejected);
    });
    m_pForm->OpenFacilityTab();
    EXPECT_TRUE(shown);
    EXPECT_EQ(PendingAnswers(), 0);
}

TEST_F(FacInfoPgTest, AnApplyOnADatabaseThatTakesNoWritesShowsTheErrorAndARetryCreatesEachFacilityOnce)
{
    StartInstalled();
    MakeFacilities({QStringLiteral("North")});
    TfmFacilitiesDlg dlg(m_pForm->PageHost(), m_pForm.get());
    dlg.show();
    ASSERT_TRUE(dlg.DoAdd());
    ASSERT_TRUE(dlg.DoAdd());
    // Another writer holds the database: it takes no writes (file modes would not stop a test run
    // as root), as a read-only database file does not.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    SetNextAnswer(TMsgBoxResult::Ok);
    const int asked = int(AskedTexts().size());
    EXPECT_FALSE(dlg.DoApply());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(int(AskedTexts().size()), asked + 1) << "the error is shown";
    EXPECT_EQ(MenuFacilities(), QStringList{"North"});
    EXPECT_TRUE(dlg.btnApply->isEnabled()) << "the dialog keeps its copy";
    ASSERT_TRUE(dlg.DoApply());
    EXPECT_EQ(MenuFacilities(), (QStringList{"North", "Facility", "Facility1"}));
    ASSERT_TRUE(dlg.DoApply());
    EXPECT_EQ(g_pDbDoc->m_oFacs.size(), 3u);
}

} // namespace
