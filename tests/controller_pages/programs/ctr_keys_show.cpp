// Shows a controller tab on its keys page on the display the process runs on and saves a PNG of the
// screen: ctr_keys_show FOLDER PAGE.png [NEWKEY.png THREEKEYS.png | EXPORTMENU.png]. The database is
// made in FOLDER; the controller is not connected. Prints the rows the table shows and how many of them
// are bold; with two further names also shows the key dialog for a new key in a free cell and for three
// selected keys, saves a picture of each and prints their captions and the new key's cell; with one,
// opens the export tool's drop-down (the last target BaseQ7T) over the page and saves a picture of it.
// Exits 1 when a window could not be shown or a picture not be saved.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrKeysPg.h"
#include "controller_pages/uCtrKeyDlg.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>
#include <QMenu>
#include <QSpinBox>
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
            if (argc == 4 && fOk && keys != nullptr) {
                g_pAppSettings->m_nCtrKeyExportKind = TCtrKeyExportKind::ckeBaseQ7tDB;
                QMenu menu;
                keys->UpdateMyToolMenu(TMyToolType::mtExport, &menu);
                menu.popup(page.mapToGlobal(QPoint(40, 40)));
                Settle(500);
                fOk = menu.isVisible() && SaveScreen(QString::fromLocal8Bit(argv[3]));
                std::printf("export menu: %d items, default \"%s\"\n", int(menu.actions().size()),
                            menu.defaultAction() != nullptr ? qPrintable(menu.defaultAction()->text()) : "");
                menu.hide();
            }
            if (argc >= 5 && fOk) {
                TfmCtrKeyDlg create(page, true, nullptr);
                create.Data().PresetCell(0, 20);
                fOk = ShowAndShoot(create, QString::fromLocal8Bit(argv[3]));
                std::printf("new key dialog: %s, cell %d\n", qPrintable(create.windowTitle()), create.edtCell->value());
                create.reject();
                for (int i = 0; i < 3; ++i)
                    ctr->m_oCardsDump->m_oKeys[i]->m_nFlags |= dkmSelected | dkmSelectedOut;
                TfmCtrKeyDlg change(page, false, nullptr);
                fOk = fOk && ShowAndShoot(change, QString::fromLocal8Bit(argv[4]));
                std::printf("change dialog: %s\n", qPrintable(change.windowTitle()));
                change.reject();
            }
            page.OnTabClose(false, false);
        }
    }
    return fOk ? 0 : 1;
}
