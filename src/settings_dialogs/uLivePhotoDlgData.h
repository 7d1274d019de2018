#pragma once

// The rules of the web-cam photo dialog ("Save photos from your webcam") as plain code: which camera
// and mode are used, the device and mode lists, the file format and the listing of existing photos,
// fetching frames, freezing, saving the current frame and what closing stores. The widget shows
// what this class holds and calls it from its controls and its 30 ms timer. Main thread only.

#include "app/uWebCam.h"
#include "foundation/uGuiTypes.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TApp;
class TAppSettings;

class TLivePhotoDlgData
{
public:
    // The source of a camera the dialog opens itself (null: the system's cameras). Tests set theirs.
    using TSourceFactory = std::function<std::unique_ptr<IWebCamSource>()>;
    static void SetSourceFactory(TSourceFactory AFactory);

    struct TFileFormat
    {
        QString m_sCaption;
        QStringList m_aPatterns; // for listing existing photos
        QString m_sExtension;    // appended when saving
        const char* m_pFormat;   // the image writer's format
    };
    static const std::vector<TFileFormat>& FileFormats();

    enum class TSaveResult : uint8_t
    {
        srNoFrame,   // nothing arrived yet: nothing happens
        srEmptyName, // "The field must be filled in." was shown
        srFailed,    // the system's error was shown; the old file is kept
        srSaved
    };

    TLivePhotoDlgData(TApp& AApp, TAppSettings& ASettings);
    ~TLivePhotoDlgData();
    TLivePhotoDlgData(const TLivePhotoDlgData&) = delete;
    TLivePhotoDlgData& operator=(const TLivePhotoDlgData&) = delete;

    // In: set before Open.
    TWebCam* FWebCam = nullptr; // given by the caller, never freed here
    bool m_fAutoWebCam = false;
    QString FFileName;         // in: the proposed name; out: the saved one (plus extension)
    int32_t FFileFilter = 0;   // in and out
    TPhotoScaling FScaling = TPhotoScaling::psReduceLargeImage;

    // Chooses the camera, starts capturing and takes the format from the proposed name. A failure
    // to start stops a camera of our own again and passes the error on.
    void Open();
    // Stores the format; a camera of our own stops, and its device and mode go to the settings.
    void Close();

    TWebCam* WebCam() const { return m_pWebCam; }
    bool Capturing() const { return m_pWebCam != nullptr && m_pWebCam->Active(); }

    // "<Auto>" (with the automatic device's name) and the devices the application knows.
    QStringList SourceItems(int& VSelected) const;
    // "<Auto>" (mode -1, with the default format while capturing) and the camera's modes.
    QStringList ModeItems(std::vector<int32_t>& VModes, int& VSelected) const;
    void ChooseSource(int AIndex, const QString& AText);
    void ChooseMode(int32_t AMode);

    int CurrFileFilter() const { return m_nCurrFileFilter; }
    void ChooseFileFilter(int AIndex);
    // The proposed name without its extension.
    QString InitialFileName() const { return m_sInitialName; }
    // Names without extension of the files in the photo folder matching the current format.
    QStringList ExistingPhotos() const;

    // A new frame into Frame() when the counter moved; true when one was taken.
    bool FetchFrame();
    const QImage& Frame() const { return m_oTempBmp; }
    bool FrameArrived() const { return m_fFrameArrived; }
    bool ProgressVisible() const { return Capturing() && !m_fFrameArrived; }
    bool TimerShouldRun() const { return Capturing() && !m_fFreeze; }
    bool Frozen() const { return m_fFreeze; }
    void ToggleFreeze() { m_fFreeze = !m_fFreeze; }

    // Saves the current frame under AName plus the format's extension in the photo folder.
    TSaveResult Save(const QString& AName);

private:
    void StartOwnCamera(const QString& AName);

    TApp& FApp;
    TAppSettings& FSettings;
    TWebCam* m_pWebCam = nullptr;
    std::unique_ptr<TWebCam> m_pOwnWebCam;
    int m_nCurrFileFilter = 0;
    QString m_sInitialName;
    bool m_fFreeze = false;
    bool m_fFrameArrived = false;
    uint32_t m_nCounter = 0;
    QImage m_oTempBmp;
};
