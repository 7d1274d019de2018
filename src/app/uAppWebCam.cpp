// The application object's web-cam services: the list of capture devices, whether the configured
// camera is present, and the live-photo dialog's front door.

#include "app/uApp.h"
#include "app/uMediaModule.h"
#include "app/uWebCam.h"
#include "foundation/uLateLib.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"

#include <QObject>

#include <utility>

namespace {

TApp::TLivePhotoDlg g_fnLivePhotoDlg;
const QString kAutoWebCam = QStringLiteral("<auto>");

} // namespace

// Rebuilds the sorted device list. When the media library is missing, the list becomes empty, so a
// camera that was present counts as absent. With AUpdateCurrPresent false the caller has to call
// UpdateCurrWebCamPresent itself.
void TApp::UpdateWebCamList(bool AUpdateCurrPresent)
{
    TUpdateGuard<TApp> bracket(*this);
    QStringList aNames;
    try {
        IMediaModule& rModule = MediaModule(WebCamFeatureText());
        // Registered once; each later device change calls this method again through the callback.
        if (!m_pWebCamWatch)
            m_pWebCamWatch = rModule.WatchVideoInputs([this] { UpdateWebCamList(true); });
        aNames = rModule.VideoInputs();
    } catch (const ELibraryMissing& e) {
        // The flag is set on the first failure, so repeated updates do not log the same message
        // again.
        if (!std::exchange(m_fWebCamModuleReported, true))
            AddAppMsg(TLogMsgType::lmError, WebCamFeatureText(), e.Message());
    }
    // Sorted before comparing, so that the same devices reported in another order raise no update
    // flag.
    aNames.sort();
    if (aNames != m_aWebCams) {
        m_aWebCams = aNames;
        AddUpdateFlag(TAppUFlag::aufWebcamList);
        if (AUpdateCurrPresent)
            UpdateCurrWebCamPresent();
    }
}

QString TApp::GetAutoWebCam() const
{
    // First in sorted order: of "USB Cam" and "Integrated" it picks "Integrated".
    return m_aWebCams.isEmpty() ? QString() : m_aWebCams.first();
}

void TApp::UpdateCurrWebCamPresent()
{
    TUpdateGuard<TApp> bracket(*this);
    QString sName = g_pAppSettings ? g_pAppSettings->m_sWebCam : QString();
    if (sName == kAutoWebCam)
        sName = GetAutoWebCam();
    // With "<auto>" and no devices the name is empty here, which counts as not present.
    const bool fPresent = !sName.isEmpty() && m_aWebCams.contains(sName);
    if (fPresent != m_fWebCamPresent) {
        m_fWebCamPresent = fPresent;
        AddUpdateFlag(TAppUFlag::aufWebcamPresent);
    }
}

void TApp::SetLivePhotoDlg(TLivePhotoDlg ADlg)
{
    g_fnLivePhotoDlg = std::move(ADlg);
}

bool TApp::DoWebCamDlg(QString& VFileName, QObject* AParent, bool AAutoCamera, TWebCam* ACam)
{
    // A camera passed in ACam skips the test of the configured one.
    if (ACam == nullptr && (g_pAppSettings == nullptr || g_pAppSettings->m_sWebCam.isEmpty() || !m_fWebCamPresent))
        return false;
    if (!g_fnLivePhotoDlg || g_pAppSettings == nullptr)
        return false;
    TAppSettings& rSettings = *g_pAppSettings;
    TPhotoScaling nScaling = rSettings.m_nWebCamScaling;
    int32_t nFilter = rSettings.m_nWebCamFileFilter;
    QString sFileName = VFileName;
    const bool fSaved = g_fnLivePhotoDlg(sFileName, AParent, AAutoCamera, ACam, nScaling, nFilter);
    {
        // Scaling and filter are kept even when no photo was saved; VFileName changes only on a
        // save.
        TUpdateGuard<TAppSettings> bracket(rSettings);
        rSettings.SetWebCamScaling(nScaling);
        rSettings.SetWebCamFileFilter(nFilter);
    }
    if (fSaved)
        VFileName = sFileName;
    return fSaved;
}
