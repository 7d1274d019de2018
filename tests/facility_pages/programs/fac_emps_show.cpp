// Shows a facility's employees page, the employee dialog and the posts dialog on the display the
// process runs on and saves a PNG of the screen with each: fac_emps_show FOLDER PAGE.png EMPLOYEE.png
// POSTS.png. The database is made in FOLDER. Prints the rows the tables show; exits 1 when a window
// could not be shown or a picture not be saved.

#include "facility_pages/uFacEmployeeDlg.h"
#include "facility_pages/uFacEmployeesPg.h"
#include "facility_pages/uFacPostsDlg.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>

#include <cstdio>

// Fills a new document with one facility, its departments, posts, employees and two keys, then
// shows three windows over it in turn: the facility page opened at its employees sub-page, the
// employee dialog and the posts dialog. The objects are nested by lifetime: the document lives
// inside the application object, the page inside the document, and each dialog inside the page's
// block. The result of each picture is folded into fOk, which becomes the exit code.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The application object has to exist before the screen can be asked for. Four arguments after
    // the program name make argc 5; exit code 2 keeps a missing argument or screen apart from a
    // failed picture, which gives 1.
    if (argc < 5 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    bool fOk = true;
    {
        TShowProgramDoc show(QString::fromLocal8Bit(argv[1]));
        TDbDoc& doc = show.Doc();
        TFacility* fac = doc.NewFacility(QStringLiteral("Head office"), QString(), -1);
        TDepartment* sales = fac->NewDepartment(QStringLiteral("Sales"), QString(), false, nullptr, nullptr, -1);
        TDepartment* north = sales->NewDepartment(QStringLiteral("North"), QString(), false, nullptr, -1);
        TAccessRight* staff = fac->NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
        TPost* driver = fac->NewPost(QStringLiteral("Driver"));
        TPost* clerk = fac->NewPost(QStringLiteral("Clerk"));
        fac->NewPost(QStringLiteral("Manager"));
        // Between them the rows cover a nested department, a description of two lines parted by
        // \r, an empty description and an employee with neither post nor department.
        const struct
        {
            const char* sFirst;
            const char* sLast;
            TPost* pPost;
            TDepartment* pDep;
            const char* sDescription;
        } aEmps[] = {{"Ann", "Ames", driver, sales, "Day shift"},
                     {"Bob", "Burr", clerk, north, "Night shift\rWeekends too"},
                     {"Cy", "Cole", driver, north, ""},
                     {"Dee", "Dunn", nullptr, nullptr, "Contractor"}};
        for (const auto& e : aEmps)
            fac->NewEmployee(QString::fromLatin1(e.sFirst), QString::fromLatin1(e.sLast), QString(),
                             EncodeDate(1985, 3, 14), e.pPost, e.pDep, staff, false, QStringLiteral("555-0100"),
                             QString(), QString(), QString::fromLatin1(e.sDescription));
        // Index 1 is Bob, the second employee made; both keys below go to him, so the employee
        // dialog has keys to list.
        TEmployee* bob = fac->m_oEmps[1];
        for (uint64_t n : {0xA1B2C3ull, 0xA1B2C4ull}) {
            TKeyNum num;
            num.SetAsUInt64(n);
            fac->NewKey(num, false, TKeyType::ktSimple, bob, nullptr, false, QStringLiteral("Front door"), 0, -1);
        }
        TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpEmployees),
                                       [](TfmFacilityPg& AOwner) { return new TfmFacEmployeesPg(AOwner); });
        {
            TfmFacilityPg page;
            page.Init(TDocTabParam(fac));
            page.OnTabOpen(false);
            page.SelectPage(int(TFacPageN::fpEmployees));
            page.resize(1000, 420);
            page.setWindowTitle(QStringLiteral("Head office"));
            // The cast gives null when the sub-page is missing or of another class; that counts as
            // a failure and prints -1 rows.
            auto* emps = qobject_cast<TfmFacEmployeesPg*>(page.Pages().Page(int(TFacPageN::fpEmployees)).m_pPage);
            fOk = emps != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2])) && fOk;
            std::printf("employees page: %d rows\n", emps != nullptr ? emps->List()->GetItemCount() : -1);
            page.hide();
            // No employee is passed to the dialog, so the selection is cleared and Bob alone is
            // marked before it is built.
            fac->SetAllEmpSelectFlag(false);
            bob->SetSelected(true);
            {
                TfmFacEmployeeDlg dlg(DetachedPageHost(), *fac, false);
                dlg.resize(680, 600);
                // ShowAndShoot stands left of fOk, so an earlier failure does not skip this
                // picture, yet the result still stays false.
                fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[3])) && fOk;
                std::printf("employee dialog: %s, %d keys\n", qPrintable(dlg.windowTitle()),
                            dlg.lvKeys->GetItemCount());
                dlg.reject();
            }
            {
                TfmFacPostsDlg dlg(DetachedPageHost(), *fac);
                dlg.resize(380, 420);
                fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[4])) && fOk;
                std::printf("posts dialog: %s, %d rows\n", qPrintable(dlg.windowTitle()), dlg.lvPosts->GetItemCount());
                dlg.reject();
            }
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
