// Shows a controller tab on its schedule page on the display the process runs on and saves a PNG of the
// screen: ctr_schedule_show FOLDER PAGE.png. The database is made in FOLDER; the controller (two
// schedules and mode zones) is not connected. Prints the lists shown, their rows and how many rows are
// out of step (bold); exits 1 when the window could not be shown or the picture not be saved.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrSchedulePg.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QGroupBox>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    bool fOk = true;
    {
        TShowProgramDoc show(QString::fromLocal8Bit(argv[1]));
        TCtrInfo* ctr = NewEmulatorCtrRecord(show.Doc(), QStringLiteral("/dev/null"));
        ctr->SetBankSizeAndFlags(ctr->m_nBankSize, {TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfModes});
        ctr->SetCurrPageN(uint8_t(TCtrPageN::cpSchedule));
        {
            TCtrUpdateGuard upd(*ctr);
            // Working days 08:00 to 17:00 on both doors, the weekend zone off; zone 2 not written yet.
            for (uint8_t b = 0; b < 2; ++b)
                for (int i = 0; i < 7; ++i)
                    ctr->SetTz(b, i, i < 3, uint8_t(8 + i), 0, uint8_t(17 + i / 2), 30, i == 2 ? 0x60 : 0x1F, false,
                               i != 2);
            ctr->SetTzDescription(0, 0, QStringLiteral("Office hours"));
            ctr->SetModeTz(0, true, 22, 0, 6, 0, 0x7F, TCtrMode::cmBlock, false, false);
            ctr->SetModeTz(1, false, 0, 0, 23, 59, 0x7F, TCtrMode::cmInactive, false, true);
        }
        InstallControllerPages();
        {
            TfmControllerPg page;
            page.Init(TDocTabParam(ctr));
            page.OnTabOpen(false);
            page.resize(1000, 720);
            page.setWindowTitle(ctr->GetDisplayName());
            auto* sched = qobject_cast<TfmCtrSchedulePg*>(page.Pages().Page(int(TCtrPageN::cpSchedule)).m_pPage);
            fOk = sched != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2]));
            int nLists = 0, nRows = 0, nBold = 0;
            for (TTzListId id : {TTzListId::TzListIdInOut, TTzListId::TzListIdOut, TTzListId::TzListIdMode}) {
                if (sched == nullptr || !sched->m_aGroups[size_t(id)]->isVisible())
                    continue;
                ++nLists;
                const int n = sched->GetListViewById(id)->GetItemCount();
                nRows += n;
                for (int i = 0; i < n; ++i)
                    nBold += ScheduleTzInSync(*ctr, id, i) ? 0 : 1;
            }
            std::printf("schedule page: %d lists, %d rows, %d bold\n", nLists, nRows, nBold);
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
