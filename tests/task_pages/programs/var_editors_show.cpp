// Shows the two variable editors with their lists on the display the process runs on and saves a PNG
// of the screen with each: var_editors_show ONE_LINE.png MULTI_LINE.png. Prints the rows each list
// shows; exits 1 when an editor could not be shown with its list or a picture not be saved.

#include "support/gui/ShowOnScreen.h"

#include "foundation/uAppSettings.h"
#include "task_pages/uInputEditVarDlg.h"
#include "task_pages/uInputMemoVarDlg.h"
#include "ui_kit/PropertyGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdio>

namespace {

bool Shoot(TfmInputVarDlgBase& ADlg, const QString& AValue, const QString& AFile)
{
    ADlg.Data().m_sValue = AValue;
    ADlg.move(24, 24);
    ShowExposed(ADlg);
    TPropertyGridData& grid = ADlg.m_oGrid1->Data();
    const int row = grid.FindRow(QStringLiteral("%HOME%"), false, 0, false);
    if (row >= 0) {
        ADlg.m_oGrid1->SetCurrent(grid.RowItems(row), 0, true);
        ADlg.m_oGrid1->scrollTo(ADlg.m_oGrid1->model()->index(row, 0));
    }
    Settle(500);
    std::printf("%s: %d rows, list %s\n", qPrintable(ADlg.windowTitle()), grid.RowCount(),
                ADlg.ListShown() && ADlg.m_oGrid1->isVisible() ? "shown" : "hidden");
    const bool fSaved = QGuiApplication::primaryScreen()->grabWindow(0).save(AFile, "PNG");
    ADlg.reject();
    return fSaved && ADlg.ListShown() && grid.RowCount() > 99;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    TAppSettings settings(false);
    settings.m_fIEVDlgShowList = true;
    settings.m_fIMVDlgShowList = true;
    g_pAppSettings = &settings;
    bool fOk = true;
    {
        TfmInputEditVarDlg dlg;
        fOk = Shoot(dlg, QStringLiteral("ls %HOME%/"), QString::fromLocal8Bit(argv[1])) && fOk;
    }
    {
        TfmInputMemoVarDlg dlg;
        fOk = Shoot(dlg, QStringLiteral("Door %CtrSn%\nopened on %Now%\nin %HOME%"), QString::fromLocal8Bit(argv[2])) &&
              fOk;
    }
    g_pAppSettings = nullptr;
    return fOk ? 0 : 1;
}
