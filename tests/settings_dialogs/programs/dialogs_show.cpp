// Shows the settings dialog at each of its pages, the facilities dialog, the key-number dialog and the key
// formats dialog with its editor on the display the process runs on and saves a PNG of the screen with
// each: dialogs_show FOLDER SHOTS. The
// database is made in FOLDER, the pictures are SHOTS/<name>_x11.png, and FOLDER/bare.png is the screen
// before any window. Prints one line per window shown:
//   <name>: shown "<title>" at <x> <y> <width> <height> <what the window holds>
// and exits 1 when a window could not be shown or a picture not be saved.

#include "app/uApp.h"
#include "facility_pages/uFacilitiesDlg.h"
#include "foundation/uAppSettings.h"
#include "foundation/uKeyNum.h"
#include "main_window/uPageHost.h"
#include "settings_dialogs/uKeyFormatDlg.h"
#include "settings_dialogs/uKeyFormatsDlg.h"
#include "settings_dialogs/uKeyNumDlg.h"
#include "settings_dialogs/uSettingsDlg.h"
#include "settings_dialogs/uSettingsPage.h"
#include "storage/uDbDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "ui_kit/uNextAnswer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QStackedWidget>

#include <cstdio>

namespace {

QString g_sShots;

// Shows the window, keeps the screen and says what it shows.
bool ShowAndShoot(QWidget& AWindow, const char* AName, const QString& AHolds)
{
    AWindow.move(24, 24);
    const bool fExposed = ShowExposed(AWindow);
    Settle(500);
    if (!fExposed || !SaveScreen(g_sShots + QStringLiteral("/%1_x11.png").arg(QLatin1String(AName))))
        return false;
    const QRect r = AWindow.geometry();
    std::printf("%s: shown \"%s\" at %d %d %d %d %s\n", AName, qPrintable(AWindow.windowTitle()), r.x(), r.y(),
                r.width(), r.height(), qPrintable(AHolds));
    std::fflush(stdout);
    return true;
}

struct TShownPage
{
    TSettingPageId m_nId;
    const char* m_sName;
};

// The dialog as ExecSettingsDlg opens it at a page; says which page it holds in view.
bool ShowSettingsAt(const TShownPage& APage)
{
    TfmSettingsDlg dlg(*g_pAppSettings, false);
    dlg.Data().SetActivePageId(APage.m_nId);
    dlg.show();
    QCoreApplication::processEvents();
    const TSettingsPage* frame = dlg.PageFrame(APage.m_nId);
    const bool fInView = frame != nullptr && dlg.panPage->currentWidget() == frame;
    const QString holds = QStringLiteral("page \"%1\"%2")
                              .arg(SettingPageCaption(dlg.Data().CurrPageId()),
                                   fInView ? QStringLiteral(" built") : QStringLiteral(" missing"));
    const bool fOk = ShowAndShoot(dlg, APage.m_sName, holds);
    dlg.reject();
    return fOk && fInView;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    g_sShots = QString::fromLocal8Bit(argv[2]);
    TAppSettings settings(false);
    g_pAppSettings = &settings;
    TApp theApp(true);
    g_pApp = &theApp;
    bool fOk = SaveScreen(folder + QStringLiteral("/bare.png"));
    {
        TDbDoc doc;
        g_pDbDoc = &doc;
        doc.SetFileName(folder + QStringLiteral("/Brelvapp_2.db"));
        doc.Open(true);
        doc.NewFacility(QStringLiteral("Head office"), QStringLiteral("Main building, doors 1 to 12"), -1);
        doc.NewFacility(QStringLiteral("Warehouse"), QStringLiteral("Loading gates"), -1);
        // A new database starts with the default facility; the dialog is to list the two made here.
        if (const int nDefault = doc.FindFacilityByName(TDbDoc::DefFacilityName()); nDefault >= 0)
            doc.DeleteFacility(nDefault);

        const TShownPage pages[] = {
            {TSettingPageId::spGeneral, "settings_general"},
            {TSettingPageId::spData, "settings_data"},
            {TSettingPageId::spConverter, "settings_converter"},
            {TSettingPageId::spCvtSearch, "settings_converter_search"},
            {TSettingPageId::spController, "settings_controller"},
            {TSettingPageId::spCtrSearch, "settings_controller_search"},
            {TSettingPageId::spGui, "settings_appearance"},
            {TSettingPageId::spFonts, "settings_fonts"},
            {TSettingPageId::spHistory, "settings_history"},
            {TSettingPageId::spConfirm, "settings_confirmations"},
            {TSettingPageId::spEvents, "settings_events"},
            {TSettingPageId::spEventLog, "settings_event_log"},
            {TSettingPageId::spPV, "settings_photo_verification"},
            {TSettingPageId::spNotifications, "settings_notifications"},
            {TSettingPageId::spHotkeys, "settings_hotkeys"},
            {TSettingPageId::spAdvanced, "settings_advanced"},
        };
        for (const TShownPage& page : pages)
            fOk = ShowSettingsAt(page) && fOk;

        {
            TfmFacilitiesDlg dlg(DetachedPageHost());
            dlg.show();
            QCoreApplication::processEvents();
            fOk =
                ShowAndShoot(dlg, "facilities_dialog", QStringLiteral("%1 facilities").arg(dlg.lbContents->count())) &&
                fOk;
            dlg.reject();
        }

        // Through the dialog's own opener; the queued answer keeps the screen, then cancels.
        TKeyNum num(uint64_t(0x0A1B2C3D4Eull));
        bool fShot = false;
        SetNextFormAnswer([&fShot](QDialog& AForm) {
            fShot = ShowAndShoot(AForm, "key_number_dialog", QStringLiteral("key number"));
            return int(QDialog::Rejected);
        });
        ExecKeyNumDlg(DetachedPageHost(), num, nullptr);
        fOk = fShot && fOk;

        // The built-in key formats are read at the second opening of a new database.
        doc.Close(false);
        doc.Open(false);
        {
            TfmKeyFormatsDlg dlg(DetachedPageHost(), nullptr);
            dlg.resize(640, 420);
            dlg.show();
            QCoreApplication::processEvents();
            dlg.Data().SetSamples(num);
            fOk = ShowAndShoot(dlg, "key_formats_dialog",
                               QStringLiteral("%1 formats").arg(dlg.Data().ViewData().GetCount())) &&
                  fOk;
            dlg.reject();
        }
        {
            int nIdx = -1;
            doc.m_oKeyFmts.SearchName(QStringLiteral("Em-Marine + Facility"), nIdx);
            TfmKeyFormatDlg dlg(DetachedPageHost(), nullptr, doc.m_oKeyFmts, nIdx, num);
            dlg.resize(760, 600);
            dlg.show();
            QCoreApplication::processEvents();
            dlg.btnFormat->click();
            dlg.btnParse->click();
            fOk = ShowAndShoot(dlg, "key_format_dialog", QStringLiteral("format \"%1\"").arg(dlg.edtTitle->text())) &&
                  fOk;
            dlg.reject();
        }

        doc.Close(false);
        g_pDbDoc = nullptr;
    }
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
    return fOk ? 0 : 1;
}
