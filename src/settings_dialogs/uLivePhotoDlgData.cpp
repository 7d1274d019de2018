/*
 * Works the webcam and the photo files for the live photo dialog. Open takes the caller's camera
 * or makes its own from the settings and starts it, FetchFrame copies a picture when the camera's
 * counter has moved, and Save writes a photo. m_pWebCam points to the camera in use, while
 * m_pOwnWebCam is set only when this class made it. Close therefore leaves a caller's camera
 * running, but stops its own and stores the camera and mode in the settings.
 */
#include "settings_dialogs/uLivePhotoDlgData.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>

namespace {

TLivePhotoDlgData::TSourceFactory g_fnLivePhotoSourceFactory;
// The settings hold this fixed marker in place of a camera name; the "<Auto>" shown to the user is
// a separate, translated text.
const QString kLivePhotoAutoCam = QStringLiteral("<auto>");

QString LivePhotoText(const char* AText)
{
    return QCoreApplication::translate("TfmLivePhotoDlg", AText);
}

// The name without the extension of its last part.
QString LivePhotoWithoutExt(const QString& AName)
{
    // Only a dot after the last slash counts: "set/cat.jpg" gives "set/cat", while "set.1/cat"
    // stays whole.
    const int nDot = AName.lastIndexOf(QLatin1Char('.'));
    return nDot > AName.lastIndexOf(QLatin1Char('/')) ? AName.left(nDot) : AName;
}

QString LivePhotoModeText(int32_t AWidth, int32_t AHeight, int32_t ABits, int32_t AFps)
{
    return QStringLiteral("%1x%2x%3, %4 fps").arg(AWidth).arg(AHeight).arg(ABits).arg(AFps);
}

} // namespace

void TLivePhotoDlgData::SetSourceFactory(TSourceFactory AFactory)
{
    g_fnLivePhotoSourceFactory = std::move(AFactory);
}

// The order matters, since Open picks formats by index: 0 PNG, 1 JPEG, 2 BMP. The list is built at
// the first call, so its captions keep the language in force then.
const std::vector<TLivePhotoDlgData::TFileFormat>& TLivePhotoDlgData::FileFormats()
{
    // Saving a JPEG appends ".jpg", so the listing takes both JPEG extensions.
    static const std::vector<TFileFormat> formats{
        {LivePhotoText("Portable Network Graphics (*.png)"), {QStringLiteral("*.png")}, QStringLiteral(".png"), "PNG"},
        {LivePhotoText("JPEG Image File (*.jpeg)"),
         {QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")},
         QStringLiteral(".jpg"),
         "JPEG"},
        {LivePhotoText("Bitmaps (*.bmp)"), {QStringLiteral("*.bmp")}, QStringLiteral(".bmp"), "BMP"},
    };
    return formats;
}

TLivePhotoDlgData::TLivePhotoDlgData(TApp& AApp, TAppSettings& ASettings) : FApp(AApp), FSettings(ASettings) {}

TLivePhotoDlgData::~TLivePhotoDlgData()
{
    // Stops an own camera even when Close was never called.
    if (m_pOwnWebCam)
        m_pOwnWebCam->SetActive(false);
}

void TLivePhotoDlgData::StartOwnCamera(const QString& AName)
{
    m_pOwnWebCam = std::make_unique<TWebCam>(g_fnLivePhotoSourceFactory ? g_fnLivePhotoSourceFactory()
                                                                         : std::unique_ptr<IWebCamSource>());
    m_pOwnWebCam->SetCamera(AName);
    m_pOwnWebCam->SetCurrentMode(FSettings.m_nWebcamMode);
    // The grabber stays off until the camera has been activated; Open and ChooseSource switch it
    // on after that.
    m_pOwnWebCam->SetGrabberEnabled(false);
    m_pWebCam = m_pOwnWebCam.get();
}

void TLivePhotoDlgData::Open()
{
    if (FWebCam != nullptr) {
        m_pWebCam = FWebCam;
        if (!m_pWebCam->Active())
            m_pWebCam->SetGrabberEnabled(false);
    } else {
        QString sName = FSettings.m_sWebCam;
        if (sName == kLivePhotoAutoCam) {
            sName = FApp.GetAutoWebCam();
            // Remembered so that Close writes the marker back instead of the name found this time.
            m_fAutoWebCam = true;
        }
        // With no name there is no camera and m_pWebCam stays null, which the other methods allow
        // for.
        if (!sName.isEmpty())
            StartOwnCamera(sName);
    }
    if (m_pWebCam != nullptr) {
        try {
            m_pWebCam->SetActive(true);
            if (!m_pWebCam->GrabberEnabled())
                m_pWebCam->SetGrabberEnabled(true);
        } catch (...) {
            // An own camera is stopped before the failure is passed on; a caller's camera is left
            // to the caller.
            if (m_pOwnWebCam)
                m_pOwnWebCam->SetActive(false);
            throw;
        }
    }

    const int nCount = int(FileFormats().size());
    m_nCurrFileFilter = FFileFilter >= 0 && FFileFilter < nCount ? FFileFilter : 0;
    // The extension of the name handed in wins over the filter: "cat.bmp" with filter 0 selects 2.
    if (FFileName.endsWith(QLatin1String(".bmp")))
        m_nCurrFileFilter = 2;
    else if (FFileName.endsWith(QLatin1String(".jpg")))
        m_nCurrFileFilter = 1;
    else if (FFileName.endsWith(QLatin1String(".png")))
        m_nCurrFileFilter = 0;
    m_sInitialName = LivePhotoWithoutExt(FFileName);
    if (Capturing())
        FetchFrame();
}

void TLivePhotoDlgData::Close()
{
    FFileFilter = m_nCurrFileFilter;
    // The filter is handed back in every case, but a caller's camera is neither stopped nor
    // written to the settings.
    if (FWebCam != nullptr || m_pWebCam == nullptr)
        return;
    m_pWebCam->SetActive(false);
    TUpdateGuard<TAppSettings> bracket(FSettings);
    FSettings.SetWebCam(m_fAutoWebCam ? kLivePhotoAutoCam : m_pWebCam->Camera());
    FSettings.SetWebCamMode(m_pWebCam->CurrentMode());
}

QStringList TLivePhotoDlgData::SourceItems(int& VSelected) const
{
    QString sAuto = LivePhotoText("<Auto>");
    const QString sAutoName = FApp.GetAutoWebCam();
    if (!sAutoName.isEmpty())
        sAuto += QStringLiteral(" [") + sAutoName + QLatin1Char(']');
    QStringList a{sAuto};
    a += FApp.m_aWebCams;
    if (m_fAutoWebCam)
        VSelected = 0;
    else {
        // Row 0 is "<Auto>", so the camera at index 2 of the list is row 3. One that is not listed
        // gives -1.
        const int n = m_pWebCam != nullptr ? int(FApp.m_aWebCams.indexOf(m_pWebCam->Camera())) : -1;
        VSelected = n < 0 ? -1 : n + 1;
    }
    return a;
}

QStringList TLivePhotoDlgData::ModeItems(std::vector<int32_t>& VModes, int& VSelected) const
{
    QString sAuto = LivePhotoText("<Auto>");
    if (Capturing())
        sAuto += QStringLiteral(" [") +
                 LivePhotoModeText(m_pWebCam->DefWidth(), m_pWebCam->DefHeight(), m_pWebCam->DefBitCount(),
                                   m_pWebCam->DefFps()) +
                 QLatin1Char(']');
    QStringList a{sAuto};
    VModes = {-1};
    if (m_pWebCam != nullptr)
        for (const TWebCamMode& m : m_pWebCam->ModeList()) {
            a << QStringLiteral("%1 [%2]").arg(m.m_nModeN).arg(
                LivePhotoModeText(m.m_nWidth, m.m_nHeight, m.m_nBitCount, m.m_nFps));
            VModes.push_back(m.m_nModeN);
        }
    const int32_t nCurrent = m_pWebCam != nullptr ? m_pWebCam->CurrentMode() : -1;
    // VModes runs parallel to the rows. With modes 4 and 7 it is {-1, 4, 7}, and a current mode of
    // 7 selects row 2.
    const auto it = std::find(VModes.begin(), VModes.end(), nCurrent);
    VSelected = it == VModes.end() ? -1 : int(it - VModes.begin());
    return a;
}

void TLivePhotoDlgData::ChooseSource(int AIndex, const QString& AText)
{
    if (AIndex < 0)
        return;
    m_fAutoWebCam = AIndex == 0;
    const QString sWanted = m_fAutoWebCam ? FApp.GetAutoWebCam() : AText;
    if (m_pWebCam == nullptr) {
        if (sWanted.isEmpty())
            return;
        // Made without a name, so that the steps below give it the wanted one and start it like
        // any other switch.
        StartOwnCamera(QString());
    }
    // Going from "<Auto>" to the same camera by name changes only m_fAutoWebCam and does not
    // interrupt the picture.
    if (sWanted == m_pWebCam->Camera())
        return;
    m_pWebCam->SetGrabberEnabled(false);
    m_pWebCam->SetActive(false);
    // A mode number belongs to one camera's list, so the new camera starts with -1, the automatic
    // mode.
    m_pWebCam->SetCurrentMode(-1);
    m_pWebCam->SetCamera(sWanted);
    // Makes Save refuse until the new camera has delivered a frame.
    m_fFrameArrived = false;
    m_nCounter = 0;
    if (!sWanted.isEmpty()) {
        m_pWebCam->SetActive(true);
        m_pWebCam->SetGrabberEnabled(true);
    }
}

void TLivePhotoDlgData::ChooseMode(int32_t AMode)
{
    if (m_pWebCam == nullptr)
        return;
    m_pWebCam->SetGrabberEnabled(false);
    m_pWebCam->SetCurrentMode(AMode);
    // The count seen so far is dropped, so that the next non-zero counter is taken as a new frame.
    m_nCounter = 0;
    if (!m_pWebCam->Camera().isEmpty()) {
        m_pWebCam->SetGrabberEnabled(true);
        m_pWebCam->SetActive(true);
    }
}

void TLivePhotoDlgData::ChooseFileFilter(int AIndex)
{
    // An index outside the list is ignored, which keeps m_nCurrFileFilter valid for the direct
    // lookups in ExistingPhotos and Save.
    if (AIndex >= 0 && AIndex < int(FileFormats().size()))
        m_nCurrFileFilter = AIndex;
}

QStringList TLivePhotoDlgData::ExistingPhotos() const
{
    const QString sDir = FApp.GetFullPhotoDirPath(false);
    if (sDir.isEmpty())
        return {};
    QStringList aPatterns = FileFormats()[size_t(m_nCurrFileFilter)].m_aPatterns;
    if (aPatterns.isEmpty())
        aPatterns = {QStringLiteral("*.*")};
    QStringList a;
    // Names are listed without extension because Save adds the one of the current format.
    for (const QString& sFile : QDir(sDir).entryList(aPatterns, QDir::Files, QDir::Name))
        a << LivePhotoWithoutExt(sFile);
    return a;
}

bool TLivePhotoDlgData::FetchFrame()
{
    if (m_pWebCam == nullptr || !m_pWebCam->Grabbing())
        return false;
    uint32_t nCounter = m_pWebCam->GetImageCounter();
    // An unchanged counter means the same frame, so the copy is skipped.
    if (nCounter == m_nCounter)
        return false;
    const bool fTaken = m_pWebCam->GetBitmap(m_oTempBmp, &nCounter);
    // Stored even when no picture was taken, so the next attempt waits for the counter to move
    // again.
    m_nCounter = nCounter;
    m_fFrameArrived = m_fFrameArrived || fTaken;
    return fTaken;
}

TLivePhotoDlgData::TSaveResult TLivePhotoDlgData::Save(const QString& AName)
{
    if (!m_fFrameArrived)
        return TSaveResult::srNoFrame;
    if (AName.isEmpty()) {
        AppMsgBox(LivePhotoText("The field must be filled in."), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return TSaveResult::srEmptyName;
    }
    const TFileFormat& format = FileFormats()[size_t(m_nCurrFileFilter)];
    // The extension is added to whatever was typed: "cat" becomes "cat.jpg" under JPEG.
    const QString sName = AName + format.m_sExtension;
    const QString sPath = FApp.GetFullPhotoPath(sName, true);
    QImage oImage;
    // The photo is a picture taken from the camera now, not the one kept for display, so the
    // camera must still be grabbing.
    if (m_pWebCam == nullptr || !m_pWebCam->Grabbing() || !m_pWebCam->GetBitmap(oImage))
        return TSaveResult::srNoFrame;
    // Written beside and renamed over the old file, which stays whole when writing fails.
    QSaveFile oFile(sPath);
    QString sError;
    if (!oFile.open(QIODevice::WriteOnly))
        sError = oFile.errorString();
    else {
        QImageWriter oWriter(&oFile, format.m_pFormat);
        if (!oWriter.write(oImage)) {
            sError = oWriter.errorString();
            // Discards the partly written data, so the target file is not replaced.
            oFile.cancelWriting();
        } else if (!oFile.commit())
            sError = oFile.errorString();
    }
    if (!sError.isEmpty()) {
        AppMsgBox(QStringLiteral("%1\n%2").arg(sPath, sError), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        return TSaveResult::srFailed;
    }
    // Set only after a successful commit, with the extension included, for the caller to read.
    FFileName = sName;
    return TSaveResult::srSaved;
}
