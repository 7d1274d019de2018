// Shows the controller dialog on the display the process runs on and saves a PNG of the screen with it,
// once for one controller and once for two: ctr_dlg_show FOLDER ONE.png TWO.png. The database is made in
// FOLDER. Prints each dialog's caption; exits 1 when a window could not be shown or a picture not be saved.

#include "controller_pages/uControllerDlg.h"
#include "foundation/uAppSettings.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/gui/ShowOnScreen.h"
#include "support/gui/ShowProgramDoc.h"

#include <QApplication>

#include <cstdio>

namespace {

// Makes the listed controllers the only ones in the document that carry the editing flag. Clearing
// the flag everywhere first means a call replaces the earlier marking instead of adding to it, and
// an empty list would leave no controller marked.
void Mark(TDbDoc& ADoc, std::initializer_list<TCtrInfo*> ACtrs)
{
    ADoc.ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisEditing);
    for (TCtrInfo* p : ACtrs)
        p->SetState(TCtrIStateFlag::ctrisEditing, true);
}

} // namespace

// Both dialogs are built without arguments, so the editing flags set by Mark are all that differs
// between the one-controller and the two-controller case.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The three arguments plus the program name make four. The screen can be queried only once the
    // QApplication exists, and code 2 keeps a failed start apart from a failed picture, which
    // gives 1.
    if (argc < 4 || QGuiApplication::primaryScreen() == nullptr)
        return 2;
    bool fOk = true;
    {
        // The document is reached through this object, so the references and pointers taken below
        // must not outlive the block.
        TShowProgramDoc show(QString::fromLocal8Bit(argv[1]));
        TDbDoc& doc = show.Doc();
        TFacility* fac = doc.NewFacility(QStringLiteral("Head office"), QString(), -1);
        TArea* hall = fac->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
        TArea* stairs = fac->NewArea(QStringLiteral("Stairs"), QString(), false, hall, -1);
        fac->NewArea(QStringLiteral("Lobby"), QString(), false, nullptr, -1);
        TCvtInfo* cvt = doc.Devs().NewCvtInfo(TCvtModel::CvtModelQ814, 11, QStringLiteral("Gate"), QString(), true,
                                              false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                              TCvtMode::CvtModeNormal, TCvtScanDevices{TCvtScanDevice::csdNetController},
                                              TCtrScanMethod::ctrsmAuto);
        // The records are made in dependency order: the port needs the converter, and both
        // controllers need the port.
        TCvtPortInfo* port = doc.Devs().NewPortInfo(TPortType::ptComPort, QStringLiteral("/dev/ttyUSB0"), -1, false,
                                                    false, false, -1, cvt);
        TCtrInfo* front = doc.NewCtrInfo(MakeCtrId(0x25, 101, 0), 3, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                         port, QStringLiteral("Front door"), QString());
        TCtrInfo* back = doc.NewCtrInfo(MakeCtrId(0x25, 102, 0), 7, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                        port, QStringLiteral("Back door"), QString());
        // The current name is passed back in, while the areas and two of the switches differ
        // between the two controllers.
        front->SetProperties(front->m_sName, QStringLiteral("Main entrance"), stairs, hall, false, true, true, false,
                             TCtrFwType::ctrfwStandard);
        back->SetProperties(back->m_sName, QStringLiteral("Yard"), stairs, nullptr, true, false, true, false,
                            TCtrFwType::ctrfwStandard);
        Mark(doc, {front});
        {
            TfmControllerDlg dlg;
            fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[2])) && fOk;
            std::printf("dialog: %s\n", qPrintable(dlg.windowTitle()));
            dlg.reject();
        }
        // The first dialog is already destroyed here, so the marking changes with no dialog open.
        // Front is listed again because Mark clears it first.
        Mark(doc, {front, back});
        {
            TfmControllerDlg dlg;
            // The call stands left of && so that the second picture is still attempted after the
            // first has failed, and one failure is enough to keep fOk false.
            fOk = ShowAndShoot(dlg, QString::fromLocal8Bit(argv[3])) && fOk;
            std::printf("dialog: %s\n", qPrintable(dlg.windowTitle()));
            dlg.reject();
        }
    }
    return fOk ? 0 : 1;
}
