// One display frame of the panel widget in a 1920 x 1080 window, from the frame's end to the painted
// widget: a text at the right end of the top strip and one at the left of the bottom strip change, as
// the status and the readouts do every frame with nothing else on; optionally a dot trace over screen
// 1 moves by a row as well. What is painted is what changed, not the screen between the strips.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <string>

#include "BenchPanelWindow.h"
#include "display/SignalLayers.h"
#include "ui/DisplayPanelView.h"

namespace {

using namespace vt;

void PanelFrame(benchmark::State& state, bool trace) {
    TBenchPanelWindow panel;
    TDisplayPanelWidget* view = panel.View;
    TScopeCRT& crt = *panel.Crt;
    TParentSignalLayer* dots = trace ? crt.DotLayer(ssCh1) : nullptr;
    constexpr int Points = 4096;
    if (dots) dots->SetScales(Points, 1, 0);
    TVerhText& top = crt.TopStrip();
    top.SetVisible(true);
    TNizText& bottom = crt.BottomStrip();
    view->Updates().EndFrame();
    QApplication::processEvents();
    const auto paintsBefore = view->PaintEvents();
    int frame = 0;
    for (auto _ : state) {
        const std::string text = std::to_string(1000 + frame % 1000) + " ms";
        top.TextRect({top.Width() - 124, 2, top.Width() - 4, 14}, 0, 0, text);
        bottom.TextRect({4, 2, 120, 14}, 0, 0, text);
        if (dots) {
            const double shift = (frame & 1) * 0.05;
            dots->SetScales(Points, 1, 0);
            crt.Screen(1)->BeginUpdate();
            for (int n = 0; n < Points; ++n) dots->PutPoint(n, 2.5 * ((n / 256) % 2 ? 1 : -1) * (n % 256) / 256.0 + shift);
            crt.Screen(1)->EndUpdate();
        }
        ++frame;
        view->Updates().EndFrame();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    state.counters["paints"] = static_cast<double>(view->PaintEvents() - paintsBefore) / static_cast<double>(state.iterations());
}

void BM_PanelFrameStrips(benchmark::State& state) { PanelFrame(state, false); }
void BM_PanelFrameStripsAndDots(benchmark::State& state) { PanelFrame(state, true); }
BENCHMARK(BM_PanelFrameStrips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelFrameStripsAndDots)->Unit(benchmark::kMicrosecond);

}  // namespace
