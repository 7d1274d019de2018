// Shows a controller tab at its events page on the display the process runs on and saves a PNG of
// the screen: ctr_events_show FOLDER EVENTS.png. The database is made in FOLDER; the page shows a copy
// of a 1024-slot ring from the write index 1000 on, as "Read all" leaves it (key openings and
// passages in slots 0 to 999, the read index at slot 0), with the write-index row selected. Prints the
// rows and the marked rows; exits 1 when the window could not be shown or the picture not be saved.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrEventsPg.h"
#include "support/EmuCtrRecord.h"
#include "support/KeyEventRing.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uTableCtrl.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    TShowProgramDoc doc(QString::fromLocal8Bit(argv[1]));
    TCtrInfo* pCtrI = NewEmulatorCtrRecord(doc.Doc(), QStringLiteral("/dev/null"), 8192);
    InstallControllerPages();
    TfmControllerPg page;
    page.Init(TDocTabParam(pCtrI));
    page.OnTabOpen(false);
    page.SelectPage(int(TCtrPageN::cpEvents));
    auto* pEvents = qobject_cast<TfmCtrEventsPg*>(page.Pages().Page(int(TCtrPageN::cpEvents)).m_pPage);
    page.resize(960, 440);
    page.setWindowTitle(pCtrI->GetDisplayName());
    page.move(24, 24);
    const bool fExposed = ShowExposed(page);
    if (pEvents != nullptr) {
        pEvents->ShowRingCopy(
            CopyRingEvents(
                KeyEventRing(1024, 1000, [](int i) { return EncodeDateTime(2026, 12, 16, 9, i / 60 % 60, i % 60, 0); }),
                1000, 1024),
            1000, 1000, 0);
        pEvents->GotoIndexRow(true);
    }
    Settle(500);
    const bool fOk = pEvents != nullptr && fExposed && SaveScreen(QString::fromLocal8Bit(argv[2]));
    if (pEvents != nullptr)
        std::printf("events: %d rows, write row %d, read row %d\n", pEvents->List()->GetItemCount(),
                    pEvents->WriteIdxRow(), pEvents->ReadIdxRow());
    page.OnTabClose(false, false);
    return fOk ? 0 : 1;
}
