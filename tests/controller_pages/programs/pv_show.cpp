// Shows the photo-verification window of a controller tab's event monitor on the display the process
// runs on and saves a PNG of the screen: pv_show FOLDER PV.png. The database is made in FOLDER; the
// monitor takes twelve events of a ring (key openings by four holders' keys, passages), the window
// steps back to the newest key opening, Ann's, whose photo is a PNG in the photo folder. Then, with snapping
// to the screen's edges on, the window is moved 6 pixels from the left edge. Prints the table's rows
// and where the window's frame stands after the move; exits 1 when the window could not be shown or
// the picture not be saved.

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrMonitorPg.h"
#include "controller_pages/PhotoVerificationDlg.h"
#include "foundation/uAppSettings.h"
#include "controller_pages/programs/MonitorShowDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "ui_kit/uKitForms.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cstdio>

namespace {

// Key openings at the entry by keys 3, 2, 1, 0 in turn (the newest by key 0), with passages between.
std::vector<TCtrEvent> Ring()
{
    std::vector<TCtrEvent> a(64);
    for (int i = 0; i < 64; ++i) {
        TCtrEvent& e = a[size_t(i)];
        const bool fKey = i % 2 == 0;
        e.m_nEvType = fKey ? TCtrEventType::ceKeyOpen : TCtrEventType::cePassage;
        e.m_aRaw[0] = fKey ? 4 : 16;
        e.SetValid(true);
        e.SetDirect(TPassageDirection::pdIn);
        e.m_dtDateTime = EncodeDateTime(2026, 12, 16, 9, 30, i % 60, 0);
        if (fKey) {
            const int k = 3 - (i / 2) % 4;
            e.m_rKey.m_rKeyNum = TKeyNum(0x5A0000ull + uint64_t(k));
            e.m_nKeyIdx = int16_t(k);
            e.m_nKeyBankN = 0;
        }
    }
    return a;
}

void WritePhoto(const QString& AFile)
{
    QImage img(240, 320, QImage::Format_RGB32);
    img.fill(QColor(0xD8, 0xE4, 0xF0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x70, 0x98));
    p.drawEllipse(QRectF(70, 50, 100, 120));
    p.drawRoundedRect(QRectF(30, 190, 180, 160), 60, 60);
    p.end();
    img.save(AFile);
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
    InstallDialogSnapping();
    bool fOk = true;
    {
        TDbDoc doc;
        g_pDbDoc = &doc;
        doc.SetFileName(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Brelvapp_2.db"));
        doc.Open(true);
        std::array<TEmployee*, 4> aHolders{};
        TCtrInfo* pCtrI = NewMonitoredCtr(doc, aHolders);
        WritePhoto(theApp.GetFullPhotoPath(QStringLiteral("ann.png"), true));
        aHolders[0]->SetPhotoField(QStringLiteral("ann.png"));
        InstallControllerPages();
        {
            TfmControllerPg page;
            page.Init(TDocTabParam(pCtrI));
            page.OnTabOpen(false);
            PutKeysInCells(*pCtrI);
            page.SelectPage(int(TCtrPageN::cpMonitor));
            auto* pMon = qobject_cast<TfmCtrMonitorPg*>(page.Pages().Page(int(TCtrPageN::cpMonitor)).m_pPage);
            TfmPhotoVerificationDlg* pWnd = nullptr;
            if (pMon != nullptr) {
                const std::vector<TCtrEvent> ring = Ring();
                pMon->Monitor().AddTaken(TakeFromRing(4, 16, 16, ring), 1024, Now());
                pMon->UpdateView();
                pMon->ShowPhotoVerification();
                pWnd = pMon->PVWindow();
            }
            if (pWnd != nullptr) {
                pWnd->hide();
                pWnd->resize(360, 480);
                pWnd->move(24, 24);
                const bool fExposed = ShowExposed(*pWnd);
                // Back from the newest match (a passage) to the newest key opening.
                for (int i = 0; i < 12 && pWnd->Panel().Event().m_nEvType != TCtrEventType::ceKeyOpen; ++i)
                    pWnd->DoBack();
                Settle(500);
                fOk = fExposed && SaveScreen(QString::fromLocal8Bit(argv[2]));
                for (const QString& s : pWnd->TableRows())
                    std::printf("row: %s\n", qPrintable(s));
                std::printf("photo: %s\n", pWnd->PhotoShown() ? "shown" : qPrintable(pWnd->PhotoText()));
                settings.m_fSnapToEdges = true;
                const QRect area = pWnd->screen()->availableGeometry();
                pWnd->move(area.left() + 6, area.top() + 200);
                Settle(1000);
                const QPoint at = pWnd->frameGeometry().topLeft() - area.topLeft();
                std::printf("frame after the move: %d,%d\n", at.x(), at.y());
            } else {
                fOk = false;
            }
            page.OnTabClose(false, false);
        }
        doc.Close(false);
        g_pDbDoc = nullptr;
    }
    g_pApp = nullptr;
    g_pAppSettings = nullptr;
    return fOk ? 0 : 1;
}
