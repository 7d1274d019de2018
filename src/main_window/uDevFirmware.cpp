/*
 * Decides whether a firmware image may go to a device and starts the update command for it. The
 * Update functions read a file and pass its bytes to the Start functions, which check the image
 * against its format and the catalogue's model list, show a refusal if it fails, and otherwise
 * fill a command and queue it with the application. The FindNewer functions compare known versions
 * and look for the supplied file; OfferCvtFirmwareUpdate joins that search, the user's consent and
 * the update. The global application object has to exist before the checks, searches and starts
 * run.
 */
#include "main_window/uDevFirmware.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "devices/uCvtAppCmd.h"
#include "devices/uFirmwareImage.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodePage.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "main_window/uPageHost.h"
#include "ui_kit/uPathDialog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// An empty list or a model of value 0 gives no ground for refusal and passes. With a list of
// models 2 and 3, model 3 is suitable, model 5 is fifOtherModel and model 0 is suitable.
template <class TModel>
TFwImageFit FwFileModelFit(const std::vector<TModel>& AListedFor, TModel AModel)
{
    if (AListedFor.empty() || static_cast<int>(AModel) == 0)
        return TFwImageFit::fifSuitable;
    return std::find(AListedFor.begin(), AListedFor.end(), AModel) != AListedFor.end() ? TFwImageFit::fifSuitable
                                                                                      : TFwImageFit::fifOtherModel;
}

// VPath is filled in even when the result is false, so callers must go by the result and not by
// the path.
bool SuppliedFileExists(const QString& AFileName, QString& VPath)
{
    VPath = SuppliedFwPath(AFileName);
    return QFileInfo(VPath).isFile(); // links followed
}

} // namespace

QString SuppliedFwDir()
{
    return TApp::ExeDir() + QStringLiteral("/ROM");
}

QString SuppliedFwPath(const QString& AFileName)
{
    return SuppliedFwDir() + QLatin1Char('/') + AFileName;
}

TFwImageFit CheckCvtFirmware(const QByteArray& AImage, const QString& AFileName, TCvtModel AModel)
{
    // Integrity comes first, so a damaged image is reported as incorrect even when its file name
    // is listed for other models.
    if (!IsValidCvtFirmwareImage(AImage))
        return TFwImageFit::fifIncorrect;
    return FwFileModelFit(g_pApp->GetCvtFwFileModels(AFileName), AModel);
}

TFwImageFit CheckCtrFirmware(const QByteArray& AImage, const QString& AFileName, TCtrModel AModel)
{
    if (!IsValidCtrFirmwareImage(AImage))
        return TFwImageFit::fifIncorrect;
    return FwFileModelFit(g_pApp->GetCtrFwFileModels(AFileName), AModel);
}

QString FwImageFitText(TFwImageFit AFit, const QString& APath)
{
    const QString sFile = QDir::toNativeSeparators(APath);
    switch (AFit) {
    case TFwImageFit::fifSuitable: return {};
    case TFwImageFit::fifIncorrect: return QStringLiteral("Incorrect firmware image:\n%1").arg(sFile);
    case TFwImageFit::fifOtherModel: return QStringLiteral("Not suitable for this device model:\n%1").arg(sFile);
    }
    return {};
}

bool AcceptFwImage(TFwImageFit AFit, const QString& APath)
{
    if (AFit == TFwImageFit::fifSuitable)
        return true;
    AppMsgBox(FwImageFitText(AFit, APath), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    return false;
}

bool FindNewerSuppliedCvtFw(const TCvtInfo& ACvtI, TCvtFwInfo& VInfo, QString& VPath)
{
    // The order matters: the cheap field tests come before the catalogue lookup, and that lookup
    // fills VInfo before its file name is used. Equal versions compare as 0 and give no offer. On
    // false, VInfo and VPath may already have been written.
    return ACvtI.m_nFwType != TCvtFwType::cvtfwUnknown && ACvtI.m_nFwVersion != 0 && ACvtI.m_nNewFwVersion != 0 &&
           CompareVersions(ACvtI.m_nFwVersion, ACvtI.m_nNewFwVersion) < 0 &&
           g_pApp->GetAutoCvtFwInfo(ACvtI.m_nModel, ACvtI.m_nFwType, VInfo) &&
           SuppliedFileExists(VInfo.m_sFilename, VPath);
}

bool FindNewerSuppliedCtrFw(const TCtrInfo& ACtrI, TCtrFwInfo& VInfo, QString& VPath)
{
    // Besides the version tests this needs a serial number of 0 or more and an activated port; the
    // null test has to stay ahead of the call to Activated.
    return ACtrI.m_nSn >= 0 && ACtrI.m_pPort != nullptr && ACtrI.m_pPort->Activated() &&
           ACtrI.m_nFwType != TCtrFwType::ctrfwUnknown && ACtrI.m_nFwVersion != 0 && ACtrI.m_nNewFwVersion != 0 &&
           CompareVersions(ACtrI.m_nFwVersion, ACtrI.m_nNewFwVersion) < 0 &&
           g_pApp->GetAutoCtrFwInfo(ACtrI.m_nModel, ACtrI.m_nFwType, VInfo) &&
           SuppliedFileExists(VInfo.m_sFilename, VPath);
}

bool StartCvtFirmwareCmd(TCvtHandle* ACvtH, const QByteArray& AImage, const QString& APath, const TCvtInfo& ACvtI)
{
    // Checked before the command is created, so a refused image leaves nothing to undo.
    if (!AcceptFwImage(CheckCvtFirmware(AImage, APath, ACvtI.m_nModel), APath))
        return false;
    auto* pCmd = new TCvtAppCmd;
    // Taken before the setup calls and kept until the function returns, so it spans both the setup
    // and AddCmd.
    TZAppCmdRef oRef(pCmd);
    pCmd->m_sInitiator = ACvtI.GetDisplayName();
    pCmd->StartSetCvtFirmware(ACvtH, reinterpret_cast<const uint8_t*>(AImage.constData()), uint32_t(AImage.size()));
    g_pApp->AddCmd(pCmd);
    return true;
}

bool StartCtrFirmwareCmd(TCvtHandle* ACvtH, const QByteArray& AImage, const QString& APath, const TCtrInfo& ACtrI,
                         const QByteArray& AInfoText)
{
    if (!AcceptFwImage(CheckCtrFirmware(AImage, APath, ACtrI.m_nModel), APath))
        return false;
    auto* pCmd = new TCvtAppCmd;
    TZAppCmdRef oRef(pCmd);
    pCmd->m_sInitiator = ACtrI.GetDisplayName();
    pCmd->StartSetCtrFirmware(ACvtH, ACtrI.m_nId, reinterpret_cast<const uint8_t*>(AImage.constData()),
                              uint32_t(AImage.size()), AInfoText);
    // Set after StartSetCtrFirmware, so this is the name in place when AddCmd takes the command.
    pCmd->m_sCmdName = QStringLiteral("Update controller firmware");
    g_pApp->AddCmd(pCmd);
    return true;
}

bool UpdateCvtFirmware(TCvtHandle* ACvtH, const QString& AFwPath, const TCvtInfo& ACvtI)
{
    return StartCvtFirmwareCmd(ACvtH, ReadFirmwareFile(AFwPath), AFwPath, ACvtI);
}

bool UpdateCtrFirmware(TCvtHandle* ACvtH, const QString& AFwPath, const TCtrInfo& ACtrI)
{
    return StartCtrFirmwareCmd(ACvtH, ReadFirmwareFile(AFwPath), AFwPath, ACtrI, CtrFwInfoText(AFwPath));
}

QString ChooseFirmwareFile(QWidget* AParent, const QString& AProposed)
{
    TPathDialogRequest request;
    request.sInitialDir = SuppliedFwDir();
    request.sFileName = AProposed;
    request.sFilter = QStringLiteral("Firmware files (*.rom)|*.rom");
    return ExecutePathDialogForOne(AParent, request);
}

QByteArray CtrFwInfoText(const QString& APath)
{
    // The bytes depend on the system's ANSI code page, so one file name can give different info
    // texts on different machines.
    return StrToCodePage(QFileInfo(APath).fileName(), GetACP());
}

TFwOfferHost PageFwOfferHost(IPageHost& AHost)
{
    TFwOfferHost r;
    // The lambdas keep this pointer, so the host has to outlive the returned structure.
    IPageHost* pHost = &AHost;
    r.CanConfirm = [pHost](TConfirmFlag AFlag) { return pHost->CanConfirm(AFlag); };
    r.Confirm = [pHost](const QString& AText, TConfirmFlag AFlag) { return pHost->Confirm(AText, AFlag, nullptr); };
    r.ModalWindowOpen = [] { return QApplication::activeModalWidget() != nullptr; };
    return r;
}

bool OfferCvtFirmwareUpdate(TCvtHandle* ACvtH, const TCvtInfo& ACvtI, bool AAutoCmd, const TFwOfferHost& AHost)
{
    TCvtFwInfo rInfo;
    QString sPath;
    // The setting and the automatic flag are tested first, which spares the catalogue and file
    // lookup when no offer is wanted.
    if (!g_pAppSettings->m_fCvtUpdateFW || AAutoCmd || !FindNewerSuppliedCvtFw(ACvtI, rInfo, sPath))
        return false;
    if (AHost.CanConfirm(TConfirmFlag::cfAutoUpdateCvtFw)) {
        // Tested before Confirm so that no question opens on top of another modal window; the
        // offer is then dropped, not postponed.
        if (AHost.ModalWindowOpen())
            return false;
        const QString sText = Format(QStringLiteral("Update the converter firmware to a new version (%s->%s)?"),
                                     {VersionToStr(ACvtI.m_nFwVersion), VersionToStr(ACvtI.m_nNewFwVersion)});
        if (!AHost.Confirm(sText, TConfirmFlag::cfAutoUpdateCvtFw))
            return false;
    }
    // The file is read and checked only here, so the result can still be false after the user
    // agreed.
    return UpdateCvtFirmware(ACvtH, sPath, ACvtI);
}
