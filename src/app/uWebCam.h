#pragma once

// Frames from a video capture device: the camera's source (the media module's, app/uMediaModule.h)
// hands each frame as an image to a grabber, which keeps it under its lock; the interface copies the
// latest frame into an image when it wants to show or save it. The camera's capture modes can be listed
// and chosen. Main thread, except TSampleGrabberCb::SampleCB, which runs on the thread that delivers
// frames.

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct TWebCamMode
{
    int32_t m_nModeN = -1; // index in the camera's list of formats
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nBitCount = 0;
    int32_t m_nFps = 0;
    bool operator==(const TWebCamMode&) const = default;
};

class TWebCamModeList : public std::vector<TWebCamMode>
{
public:
    // The index of the first mode with all four values equal, else -1.
    int FindMode(int32_t AWidth, int32_t AHeight, int32_t ABitCount, int32_t AFps) const;
    // The index of the mode with that format index, else -1.
    int FindModeN(int32_t AModeN) const;
};

using TCapturedBitmap = QImage;

// Keeps the latest frame. SampleCB takes a frame in; a null frame (one the source could not read) or one
// whose size is not the expected one is dropped.
class TSampleGrabberCb
{
public:
    TSampleGrabberCb(int32_t AWidth, int32_t AHeight) : m_nWidth(AWidth), m_nHeight(AHeight) {}
    void SampleCB(const QImage& AFrame);
    // Under the lock: the counter into VCounter, and the latest frame into VImage (32-bit); false
    // (VImage unchanged) before the first frame.
    bool GetBitmap(TCapturedBitmap& VImage, uint32_t* VCounter);
    uint32_t ImageCounter() const { return m_nImageCounter.load(); }
    // Frames that were dropped.
    uint32_t DroppedCount() const { return m_nDropped.load(); }

private:
    const int32_t m_nWidth, m_nHeight;
    std::mutex m_oCS;
    QImage m_pBuffer; // the last frame, in a format QImage reads directly (null before the first)
    std::atomic<uint32_t> m_nImageCounter{0};
    std::atomic<uint32_t> m_nDropped{0};
};

// Receives a started source's frames, on the thread that delivers them: the image of a frame of the size
// asked for, or a null image for a frame that was dropped.
using TWebCamFrameFn = std::function<void(const QImage& AFrame)>;

// What TWebCam needs of a camera; tests give their own.
class IWebCamSource
{
public:
    virtual ~IWebCamSource() = default;
    // Opens the device of exactly that name; false when there is none.
    virtual bool Open(const QString& AName) = 0;
    virtual void Close() = 0;
    virtual TWebCamModeList Modes() const = 0;
    // The camera's current format (m_nModeN -1).
    virtual TWebCamMode CurrentFormat() const = 0;
    // Starts delivering frames of AMode (null: the current format), expected to be AFrameSize, to AOnFrame.
    virtual void Start(const TWebCamMode* AMode, QSize AFrameSize, TWebCamFrameFn AOnFrame) = 0;
    // No frame reaches the receiver after this.
    virtual void Stop() = 0;
};

// The descriptions of the video inputs, in the system's order; raises ELibraryMissing without the media
// module.
QStringList GetVideoCaptureDevices();

// What the camera features are called in the message when the media module is missing.
QString WebCamFeatureText();

class TWebCam
{
public:
    // ASource: the camera's source (null: the system's cameras, through the media module when the camera
    // is first opened).
    explicit TWebCam(std::unique_ptr<IWebCamSource> ASource = {});
    ~TWebCam();
    TWebCam(const TWebCam&) = delete;
    TWebCam& operator=(const TWebCam&) = delete;

    const QString& Camera() const { return m_sCamera; }
    void SetCamera(const QString& AName) { m_sCamera = AName; }
    bool Active() const { return m_fActive; }
    // True opens the camera (a name not found leaves it inactive), false closes it. Opening raises
    // ELibraryMissing when the system's cameras are asked for and the media module is missing.
    void SetActive(bool AValue);
    int32_t CurrentMode() const { return m_nCamMode; }
    // While grabbing, grabbing restarts with the new mode.
    void SetCurrentMode(int32_t AValue);
    bool GrabberEnabled() const { return m_fGrabberEnabled; }
    // While active, grabbing stops and starts again when enabled (with a new counter).
    void SetGrabberEnabled(bool AValue);
    const TWebCamModeList& ModeList() const { return m_oModes; }
    int32_t DefWidth() const { return m_oDefFormat.m_nWidth; }
    int32_t DefHeight() const { return m_oDefFormat.m_nHeight; }
    int32_t DefBitCount() const { return m_oDefFormat.m_nBitCount; }
    int32_t DefFps() const { return m_oDefFormat.m_nFps; }
    int32_t Width() const { return m_nWidth; }
    int32_t Height() const { return m_nHeight; }
    bool Grabbing() const { return m_pGrabber != nullptr; }

    // Only while grabbing.
    bool IsImageAvailable() const;
    uint32_t GetImageCounter() const;
    bool GetBitmap(TCapturedBitmap& VImage, uint32_t* VCounter = nullptr);

private:
    void Open();
    void Close();
    void StartGrab();
    void StopGrab();

    std::unique_ptr<IWebCamSource> m_pSource;
    std::unique_ptr<TSampleGrabberCb> m_pGrabber;
    QString m_sCamera;
    int32_t m_nCamMode = -1;
    bool m_fGrabberEnabled = true;
    bool m_fActive = false;
    TWebCamModeList m_oModes;
    TWebCamMode m_oDefFormat;
    int32_t m_nWidth = 0, m_nHeight = 0;
};
