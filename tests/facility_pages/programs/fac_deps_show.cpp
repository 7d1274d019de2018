// Shows a facility's departments page and the department dialog on the display the process runs on and
// saves a PNG of the screen with each: fac_deps_show FOLDER PAGE.png DIALOG.png. The database is made in
// FOLDER. Prints the rows the table shows, a row's employee count and access right, and the dialog's
// caption and access right; exits 1 when a window could not be shown or a picture not be saved.

#include "facility_pages/uFacDepartmentDlg.h"
#include "facility_pages/uFacDepartmentsPg.h"
#include "facility_pages/uFacilityPg.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QComboBox>

#include <cstdio>

// Fills a facility with two access rights, five departments that refer to them and four employees
// placed in departments, then shows the departments sub-page and a dialog for two selected
// departments. The data is made in order of dependence: rights, departments, people. Page and
// dialog work on the same facility one after the other, and both are closed before the document
// goes. Missing arguments or no screen give exit code 2, apart from the 1 of a failed picture.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 4 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    bool fOk = true;
    {
        TShowProgramDoc show(QString::fromLocal8Bit(argv[1]));
        TDbDoc& doc = show.Doc();
        TFacility* fac = doc.NewFacility(QStringLiteral("Head office"), QString(), -1);
        TAccessRight* staff = fac->NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
        TAccessRight* night = fac->NewAccessRight(QStringLiteral("Night shift"), QString(), false, staff, -1);
        // Administration holds Finance and Security, and Security holds Night desk. Workshop
        // stands at the top level with neither parent nor right, the case of a department without
        // an access right.
        TDepartment* admin =
            fac->NewDepartment(QStringLiteral("Administration"), QStringLiteral("Second floor"), false, nullptr, staff, -1);
        TDepartment* finance = fac->NewDepartment(QStringLiteral("Finance"), QStringLiteral("Accounts\rPayroll"), false,
                                                  admin, staff, -1);
        TDepartment* security = fac->NewDepartment(QStringLiteral("Security"), QString(), false, admin, night, -1);
        fac->NewDepartment(QStringLiteral("Night desk"), QString(), false, security, night, -1);
        fac->NewDepartment(QStringLiteral("Workshop"), QString(), false, nullptr, nullptr, -1);
        // Finance gets two employees, Security and Administration one each, Night desk and
        // Workshop none, so the counts differ between rows.
        const std::vector<std::pair<const char*, TDepartment*>> people{
            {"Anna", finance}, {"Boris", finance}, {"Carl", security}, {"Dora", admin}};
        for (const auto& [name, dep] : people)
            fac->NewEmployee(QLatin1String(name), QStringLiteral("Smith"), QString(), 0, nullptr, dep, nullptr, false,
                             QString(), QString(), QString(), QString());
        TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpDepartments),
                                       [](TfmFacilityPg& AOwner) { return new TfmFacDepartmentsPg(AOwner); });
        {
            TfmFacilityPg page;
            page.Init(TDocTabParam(fac));
            page.OnTabOpen(false);
            page.SelectPage(int(TFacPageN::fpDepartments));
            page.resize(900, 420);
            page.setWindowTitle(QStringLiteral("Head office"));
            auto* deps =
                qobject_cast<TfmFacDepartmentsPg*>(page.Pages().Page(int(TFacPageN::fpDepartments)).m_pPage);
            fOk = deps != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2])) && fOk;
            std::printf("departments page: %d rows\n", deps != nullptr ? deps->List()->GetItemCount() : -1);
            // Rows count from 0, so row 1 is the one below Administration; the label relies on
            // Finance, its first child, standing there.
            if (deps != nullptr)
                std::printf("finance: %s, %s\n", qPrintable(deps->List()->FetchRow(1).CellText(1)),
                            qPrintable(deps->List()->FetchRow(1).CellText(2)));
            // The saved picture is of the screen, so the page is hidden to keep it out of the
            // dialog's picture.
            page.hide();
            // The two share the parent Administration but differ in access right, Staff against
            // Night shift, so the base and right printed below cover a value in common and one
            // that is not.
            for (TDepartment* p : {finance, security})
                p->SetSelected(true);
            TfmFacDepartmentDlg dlg(DetachedPageHost(), *fac, false);
            dlg.resize(400, 400);
            fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[3])) && fOk;
            std::printf("dialog: %s, base %s, right %s\n", qPrintable(dlg.windowTitle()),
                        qPrintable(dlg.cbParent->currentText()), qPrintable(dlg.cbAccessRight->currentText()));
            dlg.reject();
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
