// Shows a controller tab on its keys page on the display the process runs on and saves a PNG of the
// screen: ctr_keys_show FOLDER PAGE.png. The database is made in FOLDER; the controller is not
// connected. Prints the rows the table shows and how many of them are bold; exits 1 when the window
// could not be shown or the picture not be saved.

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrKeysPg.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QTabBar>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    bool fOk = true;
    {
        TShowProgramDoc show(QString::fromLocal8Bit(argv[1]));
        TCtrInfo* ctr = NewEmulatorCtrRecord(show.Doc(), QStringLiteral("/dev/null"), 192 + 8 * 40, 0x2F);
        ctr->SetBankSizeAndFlags(ctr->m_nBankSize, {TCtrFlag::ctrfTwoBanks});
        ctr->SetCurrPageN(uint8_t(TCtrPageN::cpKeys));
        InstallControllerPages();
        {
            TfmControllerPg page;
            page.Init(TDocTabParam(ctr));
            page.OnTabOpen(false);
            {
                TCtrUpdateGuard upd(*ctr);
                for (int i = 0; i < 12; ++i) {
                    TDKey* key = ctr->m_oCardsDump->m_oKeys[ctr->AddKey(
                        TKeyNum(uint64_t(0x0A1B2C000000ull + uint64_t(i) * 0x10101u)), TKeyType::ktSimple, 0, 1)];
                    ctr->SetKeyBankParams(key, 0, ckmCell | ckmBlocked | ckmAccess, i, i % 5 == 4,
                                          i % 3 == 0 ? 255 : 0x05);
                    ctr->SetKeyBankParams(key, 1, ckmCellOut | ckmAccessOut, i % 2 == 0 ? i : -2, false, 255);
                    // The first eight keys were written to the controller.
                    for (uint8_t b = 0; b < 2 && i < 8; ++b)
                        ctr->SetKeyCellSyncFlag(b, i, true);
                }
            }
            page.resize(960, 440);
            page.setWindowTitle(ctr->GetDisplayName());
            auto* keys = qobject_cast<TfmCtrKeysPg*>(page.Pages().Page(int(TCtrPageN::cpKeys)).m_pPage);
            fOk = keys != nullptr && ShowAndShoot(page, QString::fromLocal8Bit(argv[2]));
            int nBold = 0;
            const int nRows = keys != nullptr ? keys->List()->GetItemCount() : -1;
            for (int i = 0; i < nRows; ++i)
                nBold += keys->KeyViewData().Item(i).m_fChanged ? 1 : 0;
            std::printf("keys page: %d rows, %d bold, %d tabs\n", nRows, nBold,
                        keys != nullptr ? keys->BankTabs()->count() : 0);
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
