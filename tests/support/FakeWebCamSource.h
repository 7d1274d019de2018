#pragma once

// A camera source of our own for the web-cam tests: it opens only "Fake Cam", lists two modes and a
// current format that is not among them, and records starts and stops; the test pushes frames into
// the real QVideoSink it was given.

#include "app/uWebCam.h"

#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <optional>

// A frame of AColor in a 32-bit format an image reads directly.
inline QVideoFrame SolidFrame(int AWidth, int AHeight, QRgb AColor)
{
    QVideoFrame f(QVideoFrameFormat(QSize(AWidth, AHeight), QVideoFrameFormat::Format_BGRX8888));
    if (!f.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < AHeight; ++y) {
        auto* p = reinterpret_cast<QRgb*>(f.bits(0) + y * f.bytesPerLine(0));
        std::fill(p, p + AWidth, AColor | 0xFF000000u);
    }
    f.unmap();
    return f;
}

struct TFakeCamLog
{
    int nStarts = 0, nStops = 0, nCloses = 0;
    std::optional<TWebCamMode> oMode; // of the last start
    QVideoSink* pSink = nullptr;      // while started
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
    void Start(const TWebCamMode* AMode, QVideoSink* ASink) override
    {
        ++m_rLog.nStarts;
        m_rLog.oMode = AMode ? std::optional<TWebCamMode>(*AMode) : std::nullopt;
        m_rLog.pSink = ASink;
    }
    void Stop() override
    {
        ++m_rLog.nStops;
        m_rLog.pSink = nullptr;
    }

private:
    TFakeCamLog& m_rLog;
};
