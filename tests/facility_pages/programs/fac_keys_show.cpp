// Shows a facility's keys page and the key dialog on the display the process runs on and saves a PNG
// of the screen with each: fac_keys_show FOLDER PAGE.png DIALOG.png [MENU.png]; MENU.png shows the page
// with the tool bar's import drop-down open. The database is made in FOLDER. Prints the rows the table
// shows; exits 1 when a window could not be shown or a picture not be saved.

#include "facility_pages/uFacKeyDlg.h"
#include "facility_pages/uFacKeysPg.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QMenu>

#include <cstdio>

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
        TEmployee* holder = fac->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Lee"), QString(), 0, nullptr,
                                             nullptr, nullptr, false, QString(), QString(), QString(), QString());
        for (int i = 1; i <= 12; ++i) {
            TKeyNum num(uint64_t(0x0A1B2C000000ull + uint64_t(i) * 0x10101u));
            if (i % 4 == 0)
                num.SetLength(3);
            fac->NewKey(num, i % 3 == 0, TKeyType::ktSimple, i % 2 ? holder : nullptr, nullptr, false,
                        i % 5 == 0 ? QStringLiteral("Spare card\rkept in the safe") : QStringLiteral("Card %1").arg(i),
                        0, -1);
        }
        TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpKeys),
                                       [](TfmFacilityPg& AOwner) { return new TfmFacKeysPg(AOwner); });
        {
            TfmFacilityPg page;
            page.Init(TDocTabParam(fac));
            page.OnTabOpen(false);
            page.SelectPage(int(TFacPageN::fpKeys));
            page.resize(900, 420);
            page.setWindowTitle(QStringLiteral("Head office"));
            auto* keys = qobject_cast<TfmFacKeysPg*>(page.Pages().Page(int(TFacPageN::fpKeys)).m_pPage);
            fOk = keys != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2])) && fOk;
            std::printf("keys page: %d rows\n", keys != nullptr ? keys->List()->GetItemCount() : -1);
            if (argc > 4 && keys != nullptr) {
                QMenu menu;
                keys->UpdateMyToolMenu(TMyToolType::mtImport, &menu);
                menu.popup(page.mapToGlobal(QPoint(40, 40)));
                Settle(500);
                fOk = menu.isVisible() && SaveScreen(QString::fromLocal8Bit(argv[4])) && fOk;
                std::printf("import menu: %d items, default \"%s\"\n", int(menu.actions().size()),
                            menu.defaultAction() != nullptr ? qPrintable(menu.defaultAction()->text()) : "");
                menu.hide();
            }
            page.hide();
            fac->m_oKeys[0]->SetSelected(true);
            TfmFacKeyDlg dlg(DetachedPageHost(), *fac, false);
            fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[3])) && fOk;
            std::printf("dialog: %s\n", qPrintable(dlg.windowTitle()));
            dlg.reject();
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
