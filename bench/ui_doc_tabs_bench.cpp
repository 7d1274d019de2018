// Switching among 20 open document tabs 1,000 times against showing and hiding the same 20 frames
// directly, in the same run. Reports the tab switches' time and its ratio to the plain switches
// ("ratio" > 1: the tabs cost that much more).
#include "main_window/uDocTabHost.h"
#include "ui_kit/uSmartTabs.h"

#include "QtBenchRig.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr int kFrames = 20;
constexpr int kSwitches = 1000;

// A frame with some children, as a page has.
QWidget* MakeBenchFrame(QWidget* AParent)
{
    auto* frame = new QWidget(AParent);
    auto* layout = new QVBoxLayout(frame);
    for (int i = 0; i < 8; ++i)
        layout->addWidget(new QLabel(QStringLiteral("Row %1").arg(i), frame));
    return frame;
}

// Each step goes to a tab other than the current one, in no simple order.
int NextBenchIndex(int AStep)
{
    return (AStep * 7 + 3) % kFrames;
}

void BM_Switch1000Among20Tabs(benchmark::State& AState)
{
    QWidget window;
    window.resize(800, 600);
    auto* bar = new TSmartTabBar(&window);
    auto* panel = new QWidget(bar);
    (new QVBoxLayout(bar))->addWidget(panel);
    (new QVBoxLayout(&window))->addWidget(bar);
    TDocTabHost host(bar, panel);
    host.OnCreatePage = [](TDocTabType) { return MakeBenchFrame(nullptr); };
    for (int i = 0; i < kFrames; ++i)
        host.AddTab(TDocTabType::DocTabConverter, {}, false, true);

    QWidget plainWindow;
    plainWindow.resize(800, 600);
    auto* plainLayout = new QGridLayout(&plainWindow);
    std::vector<QWidget*> frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(MakeBenchFrame(&plainWindow));
        plainLayout->addWidget(frames.back(), 0, 0);
        frames.back()->hide();
    }
    window.show();
    plainWindow.show();
    QApplication::processEvents();

    CompareWithReference(
        AState,
        [&] {
            for (int s = 0; s < kSwitches; ++s)
                host.SelectTab(NextBenchIndex(s));
        },
        [&] {
            QWidget* shown = nullptr;
            for (int s = 0; s < kSwitches; ++s) {
                if (shown)
                    shown->hide();
                shown = frames[size_t(NextBenchIndex(s))];
                shown->show();
                shown->raise();
            }
            QApplication::processEvents();
            shown->hide();
        });
}

} // namespace

BENCHMARK(BM_Switch1000Among20Tabs)->UseManualTime()->Unit(benchmark::kMillisecond);
