// 1920x1080 camera frames through the media module's frame image and the web cam's grabber (the module
// copies the frame, SampleCB keeps it, GetBitmap makes the 32-bit image), beside QVideoFrame::toImage on the same frames; "x_toImage" is the ratio of the
// grabber's time to toImage's.
#include "app/uMediaModule.h"
#include "app/uWebCam.h"

#include <QGuiApplication>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

QVideoFrame MakeFrame(QVideoFrameFormat::PixelFormat AFormat)
{
    QVideoFrame f(QVideoFrameFormat(QSize(1920, 1080), AFormat));
    if (f.map(QVideoFrame::WriteOnly)) {
        for (int p = 0; p < f.planeCount(); ++p)
            std::memset(f.bits(p), 0x5A + p, static_cast<size_t>(f.mappedBytes(p)));
        f.unmap();
    }
    return f;
}

// Qt converts video frames with the help of the GUI application (offscreen is enough).
void EnsureGuiApp()
{
    static int s_argc = 1;
    static char s_szName[] = "bench_webcam";
    static char* s_argv[] = {s_szName, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication s_oApp(s_argc, s_argv);
    }
}

void RunGrabber(benchmark::State& AState, QVideoFrameFormat::PixelFormat AFormat)
{
    EnsureGuiApp();
    TSampleGrabberCb oGrabber(1920, 1080);
    IMediaModule& rModule = MediaModule(QStringLiteral("The benchmark"));
    QImage oImage;
    double nOurs = 0, nQt = 0;
    for (auto _ : AState) {
        // Fresh frames each time: a frame keeps the image toImage made of it.
        AState.PauseTiming();
        const QVideoFrame oFrame = MakeFrame(AFormat);
        QVideoFrame oRefFrame = MakeFrame(AFormat);
        AState.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        oGrabber.SampleCB(rModule.FrameImage(oFrame, QSize(1920, 1080)));
        oGrabber.GetBitmap(oImage, nullptr);
        auto t1 = std::chrono::steady_clock::now();
        QImage oRef = oRefFrame.toImage();
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(oImage.constBits());
        benchmark::DoNotOptimize(oRef.constBits());
        nOurs += std::chrono::duration<double>(t1 - t0).count();
        nQt += std::chrono::duration<double>(t2 - t1).count();
    }
    if (oGrabber.ImageCounter() == 0)
        AState.SkipWithError("no frame was taken");
    AState.counters["x_toImage"] = nQt > 0 ? nOurs / nQt : 0;
}

void BM_GrabberBgrx(benchmark::State& AState)
{
    RunGrabber(AState, QVideoFrameFormat::Format_BGRX8888);
}
BENCHMARK(BM_GrabberBgrx)->Unit(benchmark::kMillisecond);

void BM_GrabberYuyv(benchmark::State& AState)
{
    RunGrabber(AState, QVideoFrameFormat::Format_YUYV);
}
BENCHMARK(BM_GrabberYuyv)->Unit(benchmark::kMillisecond);

} // namespace
