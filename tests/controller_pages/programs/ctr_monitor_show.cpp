// Shows a controller tab at its event monitor on the display the process runs on and saves a PNG of
// the screen: ctr_monitor_show FOLDER MONITOR.png. The database is made in FOLDER; the monitor takes
// twelve events of a ring (key openings by four holders' keys, passages) and a lost connection, as
// its controller would report them. Prints the rows the table shows; exits 1 when the window could
// not be shown or the picture not be saved.

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrMonitorPg.h"
#include "foundation/uAppSettings.h"
#include "controller_pages/programs/MonitorShowDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>

#include <cstdio>

namespace {

std::vector<TCtrEvent> Ring()
{
    std::vector<TCtrEvent> a(1024);
    for (int i = 0; i < 1024; ++i) {
        TCtrEvent& e = a[size_t(i)];
        const bool fKey = i % 3 != 2;
        e.m_nEvType = fKey ? TCtrEventType::ceKeyOpen : TCtrEventType::cePassage;
        e.m_aRaw[0] = fKey ? 4 : 16;
        e.SetValid(true);
        e.SetDirect(i % 2 == 0 ? TPassageDirection::pdIn : TPassageDirection::pdOut);
        e.m_dtDateTime = EncodeDateTime(2026, 12, 16, 9, i / 60 % 60, i % 60, 0);
        if (fKey) {
            e.m_rKey.m_rKeyNum = TKeyNum(0x5A0000ull + uint64_t(i % 4));
            e.m_nKeyIdx = int16_t(i % 4);
            e.m_nKeyBankN = 0;
        }
    }
    return a;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    TAppSettings settings(false);
    g_pAppSettings = &settings;
    TApp theApp(true);
    g_pApp = &theApp;
    bool fOk = true;
    {
        TDbDoc doc;
        g_pDbDoc = &doc;
        doc.SetFileName(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Brelvapp_2.db"));
        doc.Open(true);
        std::array<TEmployee*, 4> aHolders{};
        TCtrInfo* pCtrI = NewMonitoredCtr(doc, aHolders);
        InstallControllerPages();
        {
            TfmControllerPg page;
            page.Init(TDocTabParam(pCtrI));
            page.OnTabOpen(false);
            PutKeysInCells(*pCtrI);
            page.SelectPage(int(TCtrPageN::cpMonitor));
            auto* pMon = qobject_cast<TfmCtrMonitorPg*>(page.Pages().Page(int(TCtrPageN::cpMonitor)).m_pPage);
            if (pMon != nullptr) {
                const std::vector<TCtrEvent> ring = Ring();
                pMon->Monitor().AddTaken(TakeFromRing(500, 506, 506, ring), 1024, Now());
                pMon->Monitor().ConnectChanged(TConnectionStatus::csConnected, false, true, Now());
                pMon->Monitor().ConnectChanged(TConnectionStatus::csDisconnected, true, true, Now());
                pMon->Monitor().AddTaken(TakeFromRing(pMon->Monitor().EvMonReadIdx(), 512, 512, ring), 1024, Now());
                pMon->UpdateView();
            }
            page.resize(960, 440);
            page.setWindowTitle(pCtrI->GetDisplayName());
            page.move(24, 24);
            const bool fExposed = ShowExposed(page);
            Settle(500);
            fOk = pMon != nullptr && fExposed && SaveScreen(QString::fromLocal8Bit(argv[2]));
            std::printf("monitor: %d rows\n", pMon != nullptr ? pMon->lvMonEvents->GetItemCount() : -1);
            page.OnTabClose(false, false);
        }
        doc.Close(false);
        g_pDbDoc = nullptr;
    }
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
    return fOk ? 0 : 1;
}
