// Shows the task dialog with one action of each kind that has a page (and a date-and-time, a controller-event and a
// connection-lost trigger) on the display the process runs on, and saves a PNG of the screen with each page:
// action_pages_show FOLDER. The pages' PNGs are named "action_page_<kind>.png". Prints each page's name as it is shown;
// exits 1 when a page did not show or a picture was not saved.

#include "support/gui/ShowOnScreen.h"
#include "task_pages/programs/ShownTask.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"
#include "task_pages/uTaskDlg.h"
#include "task_pages/uTaskPages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    const QString sFolder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    TAppSettings settings(false);
    settings.m_sBackupDir = dir.filePath(QStringLiteral("bak"));
    g_pAppSettings = &settings;
    TApp oApp(true);
    g_pApp = &oApp;
    bool fOk = true;
    {
        TDbDoc doc;
        g_pDbDoc = &doc;
        doc.SetFileName(dir.filePath(QStringLiteral("Brelvapp_2.db")));
        doc.Open(true);
        RegisterTaskPropertyPages();
        AddShownTask(doc);
        {
            TfmTaskDlg dlg;
            dlg.move(24, 24);
            dlg.resize(720, 460);
            ShowExposed(dlg);
            const char* aNames[] = {"program", "sound",    "email",    "notification", "telegram",
                                    "delay",   "datetime", "ctrevent", "connection"};
            for (int i = 0; i < 9; ++i) {
                const void* pItem = i < 6 ? static_cast<const void*>(dlg.Data().m_oActions[i])
                                          : static_cast<const void*>(dlg.Data().m_oTriggers[i - 5]);
                dlg.SetCurrPage(i < 6 ? dlg.Data().RowOfAction(dlg.Data().m_oActions[i])
                                      : dlg.Data().RowOfTrigger(dlg.Data().m_oTriggers[i - 5]));
                Settle(400);
                const bool fShown = dlg.PageOf(pItem) != nullptr && dlg.CurrentSheet()->isVisible();
                const QString sFile = sFolder + QStringLiteral("/action_page_%1.png").arg(QLatin1String(aNames[i]));
                const bool fSaved = QGuiApplication::primaryScreen()->grabWindow(0).save(sFile, "PNG");
                std::printf("%s: %s\n", aNames[i], fShown && fSaved ? "shown" : "missing");
                fOk = fOk && fShown && fSaved;
            }
            dlg.reject();
        }
        doc.Close(false);
        g_pDbDoc = nullptr;
    }
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
    return fOk ? 0 : 1;
}
