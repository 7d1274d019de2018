// Shows a facility's access-rights page and the access-right dialog on the display the process runs on
// and saves a PNG of the screen with each: fac_ars_show FOLDER PAGE.png DIALOG.png. The database is made
// in FOLDER. Prints the rows the table and the grid show; exits 1 when a window could not be shown or a
// picture not be saved.

#include "facility_pages/uFacArDlg.h"
#include "facility_pages/uFacArsPg.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppTypes.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

// Sets up three controllers with schedules and a three-level tree of access rights, gives one
// right permissions for two of the controllers, then shows the rights sub-page and the dialog for
// that right. Controllers come first because the permission records point to them, and the
// selection is set before the dialog is constructed. The model is declared outside the block of
// the windows, so it outlives both. Exit code 2 means missing arguments or no screen, as opposed
// to a failed picture.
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
        TArea* hall = fac->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
        std::vector<TCtrInfo*> ctrs;
        // The index picks name, id and flags together: i = 1 gives "Car park" with id number 202
        // and, alone of the three, the two-banks flag. The pointers are kept in this order for the
        // permissions below.
        for (int i = 0; i < 3; ++i) {
            TCtrInfo* p = doc.NewCtrInfo(MakeCtrId(0x25, 201 + i, 0), i + 1, 1024,
                                         i == 1 ? TCtrFlags{TCtrFlag::ctrfTwoBanks} : TCtrFlags{}, 0, 0,
                                         TPassPointType::pptUndef, false, nullptr,
                                         QStringList{"Main entrance", "Car park", "Server room"}[i], QString());
            p->SetTz(0, 0, true, 8, 0, 18, 0, 0x1F, false, false);
            p->SetTz(1, 0, true, 7, 30, 19, 0, 0x7F, false, false);
            p->SetAreas(hall, nullptr, true);
            ctrs.push_back(p);
        }
        TAccessRight* staff = fac->NewAccessRight(QStringLiteral("Staff"), QStringLiteral("Everyone employed"), false,
                                                  nullptr, -1);
        // Children are made through their parent here, which gives Staff > Night shift > Guards
        // and Staff > Cleaners, with Visitors as a second top-level right.
        TAccessRight* night = staff->NewAccessRight(QStringLiteral("Night shift"), QString(), false, -1);
        staff->NewAccessRight(QStringLiteral("Cleaners"), QStringLiteral("Contract\rRenewed yearly"), false, -1);
        night->NewAccessRight(QStringLiteral("Guards"), QString(), false, -1);
        fac->NewAccessRight(QStringLiteral("Visitors"), QString(), false, nullptr, -1);
        TArCtrPermsList perms;
        // One record serves both inserts, so the controller and both words must be set again
        // before the second. Word 0 is for in and word 1 for out: "Car park" gets 1 and 80 in
        // hexadecimal. "Server room" gets no record, so the right does not list it.
        TArCtrPerms rec;
        rec.m_pCtrInfo = ctrs[0];
        rec.m_aTZs[0] = 0x100;
        rec.m_aTZs[1] = 0x100;
        perms.Insert(rec);
        rec.m_pCtrInfo = ctrs[1];
        rec.m_aTZs[0] = 0x001;
        rec.m_aTZs[1] = 0x080;
        perms.Insert(rec);
        staff->SetCtrPerms(perms);
        TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpAccessRights),
                                       [](TfmFacilityPg& AOwner) { return new TfmFacAccessRightsPg(AOwner); });
        {
            TfmFacilityPg page;
            page.Init(TDocTabParam(fac));
            page.OnTabOpen(false);
            page.SelectPage(int(TFacPageN::fpAccessRights));
            page.resize(900, 420);
            page.setWindowTitle(QStringLiteral("Head office"));
            auto* rights =
                qobject_cast<TfmFacAccessRightsPg*>(page.Pages().Page(int(TFacPageN::fpAccessRights)).m_pPage);
            fOk = rights != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2])) && fOk;
            std::printf("rights page: %d rows\n", rights != nullptr ? rights->List()->GetItemCount() : -1);
            page.hide();
            staff->SetSelected(true);
            TfmFacAccessRightDlg dlg(DetachedPageHost(), *fac, false);
            dlg.resize(760, 560);
            // The picture is taken before the old flag is looked at, so an earlier failure is kept
            // without skipping this window.
            fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[3])) && fOk;
            std::printf("dialog: %s, %d grid rows\n", qPrintable(dlg.windowTitle()), dlg.lvCtrs->GetItemCount());
            std::printf("status: %s\n", qPrintable(dlg.labPermissionsStatus->text()));
            dlg.reject();
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
