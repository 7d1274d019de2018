#include "app/uWebCam.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

namespace {

// Bits per pixel of a camera's pixel format (compressed formats count as 24-bit colour).
int32_t WebCamBitCount(QVideoFrameFormat::PixelFormat AFormat)
{
    switch (AFormat) {
    case QVideoFrameFormat::Format_Y8:
        return 8;
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_IMC1:
    case QVideoFrameFormat::Format_IMC2:
    case QVideoFrameFormat::Format_IMC3:
    case QVideoFrameFormat::Format_IMC4:
        return 12;
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_Y16:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return 16;
    case QVideoFrameFormat::Format_Jpeg:
        return 24;
    case QVideoFrameFormat::Format_Invalid:
        return 0;
    default:
        return 32;
    }
}

class TQtWebCamSource : public IWebCamSource
{
public:
    bool Open(const QString& AName) override
    {
        for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
            if (d.description() == AName) {
                m_oDevice = d;
                m_pCamera = std::make_unique<QCamera>(d);
                m_oSession.setCamera(m_pCamera.get());
                return true;
            }
        }
        return false;
    }
    void Close() override
    {
        Stop();
        m_oSession.setCamera(nullptr);
        m_pCamera.reset();
    }
    TWebCamModeList Modes() const override
    {
        TWebCamModeList a;
        const QList<QCameraFormat> aFormats = m_oDevice.videoFormats();
        for (qsizetype i = 0; i < aFormats.size(); ++i)
            a.push_back(ModeOf(aFormats[i], static_cast<int32_t>(i)));
        return a;
    }
    TWebCamMode CurrentFormat() const override
    {
        QCameraFormat f = m_pCamera ? m_pCamera->cameraFormat() : QCameraFormat();
        if (f.isNull() && !m_oDevice.videoFormats().isEmpty())
            f = m_oDevice.videoFormats().first();
        return ModeOf(f, -1);
    }
    void Start(const TWebCamMode* AMode, QVideoSink* ASink) override
    {
        if (!m_pCamera)
            return;
        const QList<QCameraFormat> aFormats = m_oDevice.videoFormats();
        if (AMode && AMode->m_nModeN >= 0 && AMode->m_nModeN < aFormats.size())
            m_pCamera->setCameraFormat(aFormats[AMode->m_nModeN]);
        m_oSession.setVideoSink(ASink);
        m_pCamera->start();
    }
    void Stop() override
    {
        if (m_pCamera)
            m_pCamera->stop();
        m_oSession.setVideoSink(nullptr);
    }

private:
    static TWebCamMode ModeOf(const QCameraFormat& AFormat, int32_t AModeN)
    {
        return {AModeN, AFormat.resolution().width(), AFormat.resolution().height(),
                WebCamBitCount(AFormat.pixelFormat()), static_cast<int32_t>(std::lround(AFormat.maxFrameRate()))};
    }

    QCameraDevice m_oDevice;
    std::unique_ptr<QCamera> m_pCamera;
    QMediaCaptureSession m_oSession;
};

} // namespace

int TWebCamModeList::FindMode(int32_t AWidth, int32_t AHeight, int32_t ABitCount, int32_t AFps) const
{
    for (size_t i = 0; i < size(); ++i) {
        const TWebCamMode& m = (*this)[i];
        if (m.m_nWidth == AWidth && m.m_nHeight == AHeight && m.m_nBitCount == ABitCount && m.m_nFps == AFps)
            return static_cast<int>(i);
    }
    return -1;
}

int TWebCamModeList::FindModeN(int32_t AModeN) const
{
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].m_nModeN == AModeN)
            return static_cast<int>(i);
    return -1;
}

void TSampleGrabberCb::SampleCB(const QVideoFrame& AFrame)
{
    QVideoFrame oFrame(AFrame);
    if (oFrame.width() != m_nWidth || oFrame.height() != m_nHeight) {
        m_nDropped.fetch_add(1);
        return;
    }
    QImage oImage;
    const QImage::Format nFormat = QVideoFrameFormat::imageFormatFromPixelFormat(oFrame.pixelFormat());
    if (nFormat != QImage::Format_Invalid) {
        // Formats an image reads directly: one copy of the bytes, once they are known to cover the frame.
        if (!oFrame.map(QVideoFrame::ReadOnly)) {
            m_nDropped.fetch_add(1);
            return;
        }
        const qsizetype nStride = oFrame.bytesPerLine(0);
        const qsizetype nRowBytes = qsizetype(m_nWidth) * QImage::toPixelFormat(nFormat).bitsPerPixel() / 8;
        if (nStride >= nRowBytes && nStride * m_nHeight <= oFrame.mappedBytes(0) && oFrame.bits(0) != nullptr)
            oImage = QImage(oFrame.bits(0), m_nWidth, m_nHeight, nStride, nFormat).copy();
        oFrame.unmap();
    } else {
        oImage = oFrame.toImage(); // planar and compressed formats through Qt's conversion
    }
    if (oImage.isNull() || oImage.size() != QSize(m_nWidth, m_nHeight)) {
        m_nDropped.fetch_add(1);
        return;
    }
    std::lock_guard lock(m_oCS);
    m_pBuffer.swap(oImage);
    m_nImageCounter.fetch_add(1);
}

bool TSampleGrabberCb::GetBitmap(TCapturedBitmap& VImage, uint32_t* VCounter)
{
    QImage oFrame;
    {
        std::lock_guard lock(m_oCS);
        if (VCounter)
            *VCounter = m_nImageCounter.load();
        oFrame = m_pBuffer; // shared; a new frame replaces the buffer rather than writing into it
    }
    if (oFrame.isNull())
        return false;
    // Shared with the buffer, which the grabber never writes into: the caller's changes detach it.
    VImage = oFrame.format() == QImage::Format_RGB32 ? oFrame : oFrame.convertToFormat(QImage::Format_RGB32);
    return !VImage.isNull();
}

std::unique_ptr<IWebCamSource> CreateQtWebCamSource()
{
    return std::make_unique<TQtWebCamSource>();
}

QStringList GetVideoCaptureDevices()
{
    QStringList a;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
        a << d.description();
    return a;
}

TWebCam::TWebCam(std::unique_ptr<IWebCamSource> ASource)
    : m_pSource(ASource ? std::move(ASource) : CreateQtWebCamSource())
{
}

TWebCam::~TWebCam()
{
    Close();
}

void TWebCam::SetActive(bool AValue)
{
    if (AValue == m_fActive)
        return;
    if (AValue)
        Open();
    else
        Close();
}

void TWebCam::SetCurrentMode(int32_t AValue)
{
    if (AValue == m_nCamMode)
        return;
    const bool fGrabbing = Grabbing();
    if (fGrabbing)
        StopGrab();
    m_nCamMode = AValue;
    if (fGrabbing && m_fGrabberEnabled)
        StartGrab();
}

void TWebCam::SetGrabberEnabled(bool AValue)
{
    if (AValue == m_fGrabberEnabled)
        return;
    if (m_fActive)
        StopGrab();
    m_fGrabberEnabled = AValue;
    if (m_fActive && AValue)
        StartGrab();
}

void TWebCam::Open()
{
    if (!m_pSource->Open(m_sCamera))
        return;
    m_fActive = true;
    try {
        m_oDefFormat = m_pSource->CurrentFormat();
        m_oModes = m_pSource->Modes();
        if (m_fGrabberEnabled)
            StartGrab();
    } catch (...) {
        Close();
        throw;
    }
}

void TWebCam::Close()
{
    StopGrab();
    if (m_fActive)
        m_pSource->Close();
    m_fActive = false;
}

void TWebCam::StartGrab()
{
    const int nIdx = m_nCamMode == -1 ? m_oModes.FindMode(m_oDefFormat.m_nWidth, m_oDefFormat.m_nHeight,
                                                          m_oDefFormat.m_nBitCount, m_oDefFormat.m_nFps)
                                      : m_oModes.FindModeN(m_nCamMode);
    const TWebCamMode oMode = nIdx >= 0 ? m_oModes[size_t(nIdx)] : m_oDefFormat;
    m_nWidth = oMode.m_nWidth;
    m_nHeight = oMode.m_nHeight;
    m_pGrabber = std::make_unique<TSampleGrabberCb>(m_nWidth, m_nHeight);
    m_pSink = std::make_unique<QVideoSink>();
    TSampleGrabberCb* pGrabber = m_pGrabber.get();
    // Frames arrive on the thread that delivers them; the grabber copies them there.
    QObject::connect(
        m_pSink.get(), &QVideoSink::videoFrameChanged, m_pSink.get(),
        [pGrabber](const QVideoFrame& AFrame) { pGrabber->SampleCB(AFrame); }, Qt::DirectConnection);
    try {
        m_pSource->Start(nIdx >= 0 ? &oMode : nullptr, m_pSink.get());
    } catch (...) {
        StopGrab();
        throw;
    }
}

void TWebCam::StopGrab()
{
    if (!m_pGrabber)
        return;
    m_pSource->Stop();
    m_pSink.reset(); // no frame reaches the grabber after this
    m_pGrabber.reset();
}

bool TWebCam::IsImageAvailable() const
{
    return m_pGrabber && m_pGrabber->ImageCounter() > 0;
}

uint32_t TWebCam::GetImageCounter() const
{
    return m_pGrabber ? m_pGrabber->ImageCounter() : 0;
}

bool TWebCam::GetBitmap(TCapturedBitmap& VImage, uint32_t* VCounter)
{
    if (!m_pGrabber) {
        if (VCounter)
            *VCounter = 0;
        return false;
    }
    return m_pGrabber->GetBitmap(VImage, VCounter);
}
