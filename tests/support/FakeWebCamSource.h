#pragma once

// A camera source of our own for the web-cam tests: it opens only "Fake Cam", lists two modes and a
// current format that is not among them, and records starts and stops; the test pushes frames to the
// receiver it was given, as the media module's source hands them on.

#include "app/uWebCam.h"

#include <QImage>

#include <optional>

// A frame of AColor as the source hands it on.
inline QImage SolidFrame(int AWidth, int AHeight, QRgb AColor)
{
    QImage f(AWidth, AHeight, QImage::Format_RGB32);
    f.fill(AColor | 0xFF000000u);
    return f;
}

struct TFakeCamLog
{
    int nStarts = 0, nStops = 0, nCloses = 0;
    std::optional<TWebCamMode> oMode; // of the last start
    QSize oFrameSize;                 // of the last start
    TWebCamFrameFn fnOnFrame;         // while started
};

class TFakeWebCamSource : public IWebCamSource
{
public:
    explicit TFakeWebCamSource(TFakeCamLog& ALog) : m_rLog(ALog) {}
    bool Open(const QString& AName) override { return AName == QLatin1String("Fake Cam"); }
    void Close() override { ++m_rLog.nCloses; }
    TWebCamModeList Modes() const override
    {
        TWebCamModeList a;
        a.push_back({0, 640, 480, 32, 30});
        a.push_back({1, 320, 240, 32, 15});
        return a;
    }
    // Not among the modes.
    TWebCamMode CurrentFormat() const override { return {-1, 800, 600, 32, 25}; }
    void Start(const TWebCamMode* AMode, QSize AFrameSize, TWebCamFrameFn AOnFrame) override
    {
        ++m_rLog.nStarts;
        m_rLog.oMode = AMode ? std::optional<TWebCamMode>(*AMode) : std::nullopt;
        m_rLog.oFrameSize = AFrameSize;
        m_rLog.fnOnFrame = std::move(AOnFrame);
    }
    void Stop() override
    {
        ++m_rLog.nStops;
        m_rLog.fnOnFrame = nullptr;
    }

private:
    TFakeCamLog& m_rLog;
};
