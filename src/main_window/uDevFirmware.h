#pragma once

// Firmware updates started from the pages: the supplied firmware (the catalogues of the folder "ROM"
// beside the executable), the checks every image passes before a command is started, the commands
// themselves, and the offer of a newer converter firmware after a converter has connected.
// Main thread only.
//
// An image is refused, with a message naming its file, when it is not a whole image of its kind (see
// uFirmwareImage.h) or when the catalogues list a file of that name for other models only. The images
// hold no model of their own, so a file the catalogues do not list is checked for its integrity only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TCvtHandle;
class TCvtInfo;
class TCtrInfo;
class QWidget;

// The supplied-firmware folder, and a catalogue file's path in it.
QString SuppliedFwDir();
QString SuppliedFwPath(const QString& AFileName);

enum class TFwImageFit : uint8_t
{
    fifSuitable,
    fifIncorrect,
    fifOtherModel
};

// AFileName is the image's file (its folder does not count); an undefined model passes the model test.
TFwImageFit CheckCvtFirmware(const QByteArray& AImage, const QString& AFileName, TCvtModel AModel);
TFwImageFit CheckCtrFirmware(const QByteArray& AImage, const QString& AFileName, TCtrModel AModel);
// The refusal of a firmware file ("Incorrect firmware image", "Not suitable for this device model"),
// empty for a suitable one.
QString FwImageFitText(TFwImageFit AFit, const QString& APath);
// Shows the refusal as an error box; true for a suitable image.
bool AcceptFwImage(TFwImageFit AFit, const QString& APath);

// The newest supplied firmware of a device whose installed firmware is older, when its file exists:
// the firmware type, version and newest version known, a catalogue record, and the file.
bool FindNewerSuppliedCvtFw(const TCvtInfo& ACvtI, TCvtFwInfo& VInfo, QString& VPath);
bool FindNewerSuppliedCtrFw(const TCtrInfo& ACtrI, TCtrFwInfo& VInfo, QString& VPath);

// Checks the image and starts one foreground firmware command on the converter handle, initiated by
// the converter's display name; false, with the refusal shown, when the image does not suit.
bool StartCvtFirmwareCmd(TCvtHandle* ACvtH, const QByteArray& AImage, const QString& APath, const TCvtInfo& ACvtI);
bool StartCtrFirmwareCmd(TCvtHandle* ACvtH, const QByteArray& AImage, const QString& APath, const TCtrInfo& ACtrI,
                         const QByteArray& AInfoText);
// Reads the file (a file error raises) and starts the converter's update from it.
bool UpdateCvtFirmware(TCvtHandle* ACvtH, const QString& AFwPath, const TCvtInfo& ACvtI);
// Reads the file (a file error raises) and starts the update of the controller from it.
bool UpdateCtrFirmware(TCvtHandle* ACvtH, const QString& AFwPath, const TCtrInfo& ACtrI);
// The file-open dialog for a firmware file ("Firmware files (*.rom)", in the supplied-firmware folder),
// owned by AParent, proposing the file AProposed; empty when cancelled.
QString ChooseFirmwareFile(QWidget* AParent, const QString& AProposed = {});
// A file's name without its folder in the ANSI code page: the info text of a controller update.
QByteArray CtrFwInfoText(const QString& APath);

// What the offer after connecting asks of the main window.
struct TFwOfferHost
{
    std::function<bool(TConfirmFlag)> CanConfirm;
    std::function<bool(const QString& AText, TConfirmFlag AFlag)> Confirm;
    std::function<bool()> ModalWindowOpen;
};
class IPageHost;
// The confirmation services of a page's host (no question, and the update at once, without a window).
TFwOfferHost PageFwOfferHost(IPageHost& AHost);

// The offer of a newer supplied converter firmware right after a converter connected (never after an
// automatic open): with the setting on and a newer supplied file for the converter, asks "Update the
// converter firmware to a new version (%s->%s)?" unless its confirmation is switched off, asks nothing
// and starts nothing while a modal window is open, and starts the update on yes. True when started.
bool OfferCvtFirmwareUpdate(TCvtHandle* ACvtH, const TCvtInfo& ACvtI, bool AAutoCmd,
                            const TFwOfferHost& AHost);
