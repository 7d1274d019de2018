// Shows a facility's areas page and the area dialog on the display the process runs on and saves a PNG
// of the screen with each: fac_areas_show FOLDER PAGE.png DIALOG.png. The database is made in FOLDER.
// Prints the rows the table shows and the dialog's caption and base; exits 1 when a window could not
// be shown or a picture not be saved.

#include "facility_pages/uFacAreaDlg.h"
#include "facility_pages/uFacAreasPg.h"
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
#include <QComboBox>

#include <cstdio>

// Builds a tree of five areas with three controllers between them, then shows that one facility
// twice: in the areas sub-page hosted by a facility page, and in the dialog once the page is
// hidden. The sub-page maker is registered before the facility page is made, and the area to work
// on reaches the dialog through the model's selection. A result flag gathers both pictures, so one
// failure does not stop the other picture. Too few arguments or no screen end the run with 2
// before anything is built.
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
        TArea* ground = fac->NewArea(QStringLiteral("Ground floor"), QStringLiteral("Street level"), false, nullptr, -1);
        TArea* hall = fac->NewArea(QStringLiteral("Hall"), QStringLiteral("Main hall\rOpen 7-19"), false, ground, -1);
        TArea* office = fac->NewArea(QStringLiteral("Office"), QString(), false, ground, -1);
        fac->NewArea(QStringLiteral("Archive"), QString(), false, office, -1);
        TArea* outside = fac->NewArea(QStringLiteral("Outside"), QString(), false, nullptr, -1);
        const QStringList names{"Main entrance", "Office door", "Turnstile"};
        // Inner area first, outer second, in the order of the names above. Hall fills four of the
        // six places: inner of the first, outer of the second and both of the third, which covers
        // a controller with the same area on each side.
        const std::vector<std::pair<TArea*, TArea*>> links{{hall, outside}, {office, hall}, {hall, hall}};
        for (int i = 0; i < 3; ++i) {
            TCtrInfo* p = doc.NewCtrInfo(MakeCtrId(0x25, 401 + i, 0), i + 1, 1024, {}, 0, 0, TPassPointType::pptUndef,
                                         false, nullptr, names[i], QString());
            p->SetAreas(links[size_t(i)].first, links[size_t(i)].second, true);
        }
        TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpAreas),
                                       [](TfmFacilityPg& AOwner) { return new TfmFacAreasPg(AOwner); });
        {
            TfmFacilityPg page;
            page.Init(TDocTabParam(fac));
            page.OnTabOpen(false);
            page.SelectPage(int(TFacPageN::fpAreas));
            page.resize(900, 420);
            page.setWindowTitle(QStringLiteral("Head office"));
            auto* areas = qobject_cast<TfmFacAreasPg*>(page.Pages().Page(int(TFacPageN::fpAreas)).m_pPage);
            // The cast gives null when the sub-page is of another type; the picture is then
            // skipped and the flag turns false, while the dialog part still runs.
            fOk = areas != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2])) && fOk;
            std::printf("areas page: %d rows\n", areas != nullptr ? areas->List()->GetItemCount() : -1);
            if (areas != nullptr)
                std::printf("hall: %s\n", qPrintable(areas->List()->FetchRow(1).CellText(1)));
            page.hide();
            // The dialog's constructor gets the facility but no area, so the selection has to be
            // set before it is made.
            hall->SetSelected(true);
            TfmFacAreaDlg dlg(DetachedPageHost(), *fac, false);
            dlg.resize(380, 340);
            fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[3])) && fOk;
            std::printf("dialog: %s, base %s\n", qPrintable(dlg.windowTitle()), qPrintable(dlg.cbParent->currentText()));
            dlg.reject();
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
