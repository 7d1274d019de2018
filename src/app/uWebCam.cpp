/*
 * Drives a camera source and keeps its latest frame for callers to fetch. Open reads the default
 * format and the modes, and StartGrab picks a mode and creates a grabber that receives the
 * source's frames. The grabber's lock covers the frame buffer, shared between SampleCB and
 * GetBitmap. The source must be stopped before the grabber is destroyed, because its callback
 * holds a plain pointer to it.
 */
#include "app/uWebCam.h"

#include "app/uMediaModule.h"

#include <QCoreApplication>

int TWebCamModeList::FindMode(int32_t AWidth, int32_t AHeight, int32_t ABitCount, int32_t AFps) const
{
    for (size_t i = 0; i < size(); ++i) {
        const TWebCamMode& m = (*this)[i];
        if (m.m_nWidth == AWidth && m.m_nHeight == AHeight && m.m_nBitCount == ABitCount && m.m_nFps == AFps)
            return static_cast<int>(i);
    }
    return -1;
}

// Searches by the mode's own number, which need not equal its position: a mode numbered 5 at the
// front of the list gives 0.
int TWebCamModeList::FindModeN(int32_t AModeN) const
{
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].m_nModeN == AModeN)
            return static_cast<int>(i);
    return -1;
}

void TSampleGrabberCb::SampleCB(const QImage& AFrame)
{
    if (AFrame.isNull() || AFrame.size() != QSize(m_nWidth, m_nHeight)) {
        m_nDropped.fetch_add(1);
        return;
    }
    // Declared before the lock, so the old frame swapped into it is released after unlocking.
    QImage oImage(AFrame);
    std::lock_guard lock(m_oCS);
    m_pBuffer.swap(oImage);
    m_nImageCounter.fetch_add(1);
}

bool TSampleGrabberCb::GetBitmap(TCapturedBitmap& VImage, uint32_t* VCounter)
{
    QImage oFrame;
    {
        std::lock_guard lock(m_oCS);
        // Read under the lock that SampleCB holds while counting, so the number belongs to the
        // frame taken below. It is set even when there is no frame yet.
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

QString WebCamFeatureText()
{
    return QCoreApplication::translate("TWebCam", "The web cam");
}

QStringList GetVideoCaptureDevices()
{
    return MediaModule(WebCamFeatureText()).VideoInputs();
}

TWebCam::TWebCam(std::unique_ptr<IWebCamSource> ASource) : m_pSource(std::move(ASource)) {}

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
    // Changed between stop and start, since StartGrab reads it to choose the mode.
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
    if (!m_pSource)
        m_pSource = MediaModule(WebCamFeatureText()).CreateWebCamSource();
    if (!m_pSource->Open(m_sCamera))
        return;
    // Set before the calls that may throw, because Close closes the source only when this is set.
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
    // Before the first Open there is no grabber and m_fActive is false, so a null source is never
    // touched.
    StopGrab();
    if (m_fActive)
        m_pSource->Close();
    m_fActive = false;
}

void TWebCam::StartGrab()
{
    // With -1 the camera's default format is looked up in the list. If either search fails, the
    // default size is used and Start gets a null mode.
    const int nIdx = m_nCamMode == -1 ? m_oModes.FindMode(m_oDefFormat.m_nWidth, m_oDefFormat.m_nHeight,
                                                          m_oDefFormat.m_nBitCount, m_oDefFormat.m_nFps)
                                      : m_oModes.FindModeN(m_nCamMode);
    const TWebCamMode oMode = nIdx >= 0 ? m_oModes[size_t(nIdx)] : m_oDefFormat;
    m_nWidth = oMode.m_nWidth;
    m_nHeight = oMode.m_nHeight;
    // Takes only frames of exactly this size; SampleCB counts others as dropped.
    m_pGrabber = std::make_unique<TSampleGrabberCb>(m_nWidth, m_nHeight);
    TSampleGrabberCb* pGrabber = m_pGrabber.get();
    try {
        m_pSource->Start(nIdx >= 0 ? &oMode : nullptr, QSize(m_nWidth, m_nHeight),
                         [pGrabber](const QImage& AFrame) { pGrabber->SampleCB(AFrame); });
    } catch (...) {
        StopGrab();
        throw;
    }
}

void TWebCam::StopGrab()
{
    if (!m_pGrabber)
        return;
    m_pSource->Stop(); // no frame reaches the grabber after this
    m_pGrabber.reset();
}

bool TWebCam::IsImageAvailable() const
{
    return m_pGrabber && m_pGrabber->ImageCounter() > 0;
}

uint32_t TWebCam::GetImageCounter() const
{
    // Counts for the current grabber only, so a restart, for example by SetCurrentMode, begins a
    // new count.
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
