// The media module (app/uMediaModule.h): Qt Multimedia's players, cameras and device lists behind the
// module's interface. It is a library of its own that the program opens when a sound or a camera is
// first needed; it uses nothing of the program but the interface's headers.

#include "app/uMediaModule.h"
#include "app/uWebCam.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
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
    // In 4:2:0 formats each pixel has its own 8-bit luma and four pixels share two 8-bit chroma
    // samples: 8 + 16 / 4 = 12.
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
    // Formats not named above, 32-bit RGB among them, count as 32.
    default:
        return 32;
    }
}

// Gives an image of exactly ASize or a null one; it does not scale. A frame of another size, a
// failed mapping and a failed conversion all come out as null, so a receiver must test the image
// before using it.
QImage FrameToImage(const QVideoFrame& AFrame, QSize ASize)
{
    QVideoFrame oFrame(AFrame);
    if (oFrame.size() != ASize)
        return {};
    QImage oImage;
    const QImage::Format nFormat = QVideoFrameFormat::imageFormatFromPixelFormat(oFrame.pixelFormat());
    if (nFormat != QImage::Format_Invalid) {
        // Formats an image reads directly: one copy of the bytes, once they are known to cover the frame.
        if (!oFrame.map(QVideoFrame::ReadOnly))
            return {};
        const qsizetype nStride = oFrame.bytesPerLine(0);
        // A row of 640 pixels at 32 bits needs 640 * 32 / 8 = 2560 bytes. The stride may be larger
        // because of row padding, but with a smaller one the image would read past its row.
        const qsizetype nRowBytes = qsizetype(ASize.width()) * QImage::toPixelFormat(nFormat).bitsPerPixel() / 8;
        // The inner QImage only borrows the mapped bytes, so copy() must take its own before
        // unmap() ends their life.
        if (nStride >= nRowBytes && nStride * ASize.height() <= oFrame.mappedBytes(0) && oFrame.bits(0) != nullptr)
            oImage = QImage(oFrame.bits(0), ASize.width(), ASize.height(), nStride, nFormat).copy();
        oFrame.unmap();
    } else {
        oImage = oFrame.toImage(); // planar and compressed formats through Qt's conversion
    }
    return oImage.size() == ASize ? oImage : QImage();
}

// One camera, picked by name in Open. Start does nothing before that. Stop ends the stream but
// keeps the camera for another Start, while Close gives up both.
class TQtWebCamSource : public IWebCamSource
{
public:
    ~TQtWebCamSource() override { Close(); }
    bool Open(const QString& AName) override
    {
        // The description is the only key, so of two cameras with the same description the first
        // listed is opened.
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
        // The session holds a plain pointer, so the camera is taken out of it before it is
        // destroyed.
        m_oSession.setCamera(nullptr);
        m_pCamera.reset();
    }
    TWebCamModeList Modes() const override
    {
        TWebCamModeList a;
        const QList<QCameraFormat> aFormats = m_oDevice.videoFormats();
        // The index in the device's format list becomes the mode number, by which Start finds the
        // same format again.
        for (qsizetype i = 0; i < aFormats.size(); ++i)
            a.push_back(ModeOf(aFormats[i], static_cast<int32_t>(i)));
        return a;
    }
    TWebCamMode CurrentFormat() const override
    {
        // While the camera reports no format of its own, the first listed one stands in. The mode
        // number -1 says that the result is not a choice from the list.
        QCameraFormat f = m_pCamera ? m_pCamera->cameraFormat() : QCameraFormat();
        if (f.isNull() && !m_oDevice.videoFormats().isEmpty())
            f = m_oDevice.videoFormats().first();
        return ModeOf(f, -1);
    }
    void Start(const TWebCamMode* AMode, QSize AFrameSize, TWebCamFrameFn AOnFrame) override
    {
        if (!m_pCamera)
            return;
        const QList<QCameraFormat> aFormats = m_oDevice.videoFormats();
        // A null mode or a number outside the list, such as the -1 of CurrentFormat, leaves the
        // camera's format as it is.
        if (AMode && AMode->m_nModeN >= 0 && AMode->m_nModeN < aFormats.size())
            m_pCamera->setCameraFormat(aFormats[AMode->m_nModeN]);
        // The sink is also the context of the connection, so destroying it drops the callback too.
        // AFrameSize is fixed for the whole run.
        m_pSink = std::make_unique<QVideoSink>();
        // Frames arrive on the thread that delivers them and are copied there.
        QObject::connect(
            m_pSink.get(), &QVideoSink::videoFrameChanged, m_pSink.get(),
            [AFrameSize, fnOnFrame = std::move(AOnFrame)](const QVideoFrame& AFrame) {
                fnOnFrame(FrameToImage(AFrame, AFrameSize));
            },
            Qt::DirectConnection);
        m_oSession.setVideoSink(m_pSink.get());
        m_pCamera->start();
    }
    void Stop() override
    {
        if (m_pCamera)
            m_pCamera->stop();
        // Detached first, so the session is not left pointing at a destroyed sink.
        m_oSession.setVideoSink(nullptr);
        m_pSink.reset(); // no frame reaches the receiver after this
    }

private:
    static TWebCamMode ModeOf(const QCameraFormat& AFormat, int32_t AModeN)
    {
        // The rate is rounded to a whole number: 29.97 becomes 30.
        return {AModeN, AFormat.resolution().width(), AFormat.resolution().height(),
                WebCamBitCount(AFormat.pixelFormat()), static_cast<int32_t>(std::lround(AFormat.maxFrameRate()))};
    }

    QCameraDevice m_oDevice;
    std::unique_ptr<QCamera> m_pCamera;
    QMediaCaptureSession m_oSession;
    std::unique_ptr<QVideoSink> m_pSink;
};

class TQtMediaPlayer : public IMediaPlayer
{
public:
    TQtMediaPlayer()
    {
        // Without an audio output QMediaPlayer plays silently.
        m_oPlayer.setAudioOutput(&m_oOutput);
        QObject::connect(&m_oPlayer, &QMediaPlayer::mediaStatusChanged, &m_oPlayer,
                         [this](QMediaPlayer::MediaStatus AStatus) {
                             if (AStatus == QMediaPlayer::EndOfMedia || AStatus == QMediaPlayer::InvalidMedia)
                                 Ended();
                         });
        // The back end finds out only now that the file cannot be played: the sound has ended.
        QObject::connect(&m_oPlayer, &QMediaPlayer::errorOccurred, &m_oPlayer,
                         [this](QMediaPlayer::Error AError, const QString&) {
                             if (AError != QMediaPlayer::NoError)
                                 Ended();
                         });
    }
    ~TQtMediaPlayer() override
    {
        // Disconnected before stopping, so nothing the player signals during teardown can reach
        // Ended and the owner's callback.
        m_oPlayer.disconnect();
        m_oPlayer.stop();
    }
    void Play(const QString& AFile) override
    {
        // fromLocalFile keeps characters such as # and % as part of the path instead of reading
        // them as URL syntax.
        m_oPlayer.setSource(QUrl::fromLocalFile(AFile));
        m_oPlayer.play();
    }
    void Stop() override { m_oPlayer.stop(); }
    bool IsPlaying() const override { return m_oPlayer.playbackState() == QMediaPlayer::PlayingState; }
    void SetVolume(float AVolume) override { m_oOutput.setVolume(AVolume); }
    float Volume() const override { return m_oOutput.volume(); }
    // Replaces the previous callback; an empty function switches the notice off, since Ended tests
    // it.
    void SetOnEnd(std::function<void()> AOnEnd) override { m_fnOnEnd = std::move(AOnEnd); }

private:
    void Ended()
    {
        if (m_fnOnEnd)
            m_fnOnEnd();
    }

    // Declared before the player, so it is destroyed after it and the player has its output to the
    // last.
    QAudioOutput m_oOutput;
    QMediaPlayer m_oPlayer;
    std::function<void()> m_fnOnEnd;
};

class TQtMediaModule : public IMediaModule
{
public:
    // These descriptions are the names that TQtWebCamSource::Open looks for.
    QStringList VideoInputs() override
    {
        QStringList a;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            a << d.description();
        return a;
    }
    std::unique_ptr<IWebCamSource> CreateWebCamSource() override { return std::make_unique<TQtWebCamSource>(); }
    // The returned object is the watch itself: the caller keeps it as long as it wants notices,
    // and destroying it ends them. AOnChange must not be empty, as it is called untested.
    std::unique_ptr<QObject> WatchVideoInputs(std::function<void()> AOnChange) override
    {
        auto pDevices = std::make_unique<QMediaDevices>();
        QObject::connect(pDevices.get(), &QMediaDevices::videoInputsChanged, pDevices.get(),
                         [fnOnChange = std::move(AOnChange)] { fnOnChange(); });
        return pDevices;
    }
    std::unique_ptr<IMediaPlayer> CreatePlayer() override { return std::make_unique<TQtMediaPlayer>(); }
    bool HasListedAudioOutput() override { return !QMediaDevices::audioOutputs().isEmpty(); }
    QImage FrameImage(const QVideoFrame& AFrame, QSize ASize) override { return FrameToImage(AFrame, ASize); }
};

} // namespace

// C linkage keeps the name unmangled for lookup by name, and default visibility exports it even
// when the library hides its other symbols.
extern "C" __attribute__((visibility("default"))) IMediaModule* BrelvMediaModule()
{
    // Built on the first call and owned by the library, so callers must not delete it.
    static TQtMediaModule s_oModule;
    return &s_oModule;
}
