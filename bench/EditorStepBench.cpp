// Stepping through a long animation with the keyboard while the preview is stopped: each step
// shows the frame composed as a player shows it. The animation is what an optimiser leaves of a
// 300-frame 640 x 480 video: a whole first frame, then 320 x 240 patches with transparent pixels,
// so that any frame's picture depends on every frame before it.
//
//   EditorStepBack              Left, from the last frame to the first, once the key screens are
//                               composed (a second or so after opening, between events)
//   EditorStepForward           Right, from the first frame to the last
//   EditorJumpBack              Home and End in turn: the longest jumps either way
//   EditorStepBackAtOnce        Left from the last frame right after opening, before the key
//                               screens are composed
//   ComposeFromTheStart         the baseline: the frame before the last composed from the first
//                               frame on, as a step back cost before screens were kept
//
// Each reports its worst step (worst_ms); the target is 16 ms (one screen refresh) for any step.

#include "bench/EditorBenchMain.h"
#include "bench/LongAnimation.h"
#include "editor/MainFormUnit.h"
#include "gif/TGIFImage.h"
#include "imaging/TScreenStepper.h"
#include "platform/Checkerboard.h"
#include "platform/TBitmap.h"
#include "platform/ui/TImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace {

using bench::FrameCount;
using bench::LongAnimationWindow;
using bench::OptimizedLongAnimationFile;

// Lets the window compose its key screens between events, as it does while the user looks.
void LetTheWindowIdle(TMainForm& form)
{
    QElapsedTimer clock;
    clock.start();
    while (form.StillKeyScreensPending() && clock.elapsed() < 60000) {
        QApplication::processEvents();
    }
}

// One key press in the strip and the still picture painted; its time in seconds.
double PressKey(TMainForm& form, int key)
{
    const auto start = std::chrono::steady_clock::now();
    form.StripKeyDown(key, Qt::NoModifier);
    form.StopImage->repaint();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Presses key once per iteration; wrapKey (untimed) starts over when the strip's end is reached.
void StepWith(benchmark::State& state, TMainForm& form, int key, int wrapKey, bool idle)
{
    double worst = 0;
    for (auto _ : state) {
        const int before = form.CurrentFrame;
        const double seconds = PressKey(form, key);
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        if (form.CurrentFrame == before || form.CurrentFrame == 0 || form.CurrentFrame == FrameCount - 1) {
            PressKey(form, wrapKey);
            if (idle) {
                LetTheWindowIdle(form);
            }
        }
    }
    state.counters["worst_ms"] = worst * 1000;
}

void EditorStepBack(benchmark::State& state)
{
    LongAnimationWindow window(OptimizedLongAnimationFile());
    LetTheWindowIdle(window.Form());
    PressKey(window.Form(), Qt::Key_End);
    StepWith(state, window.Form(), Qt::Key_Left, Qt::Key_End, true);
}

void EditorStepForward(benchmark::State& state)
{
    LongAnimationWindow window(OptimizedLongAnimationFile());
    LetTheWindowIdle(window.Form());
    PressKey(window.Form(), Qt::Key_Home);
    StepWith(state, window.Form(), Qt::Key_Right, Qt::Key_Home, true);
}

void EditorJumpBack(benchmark::State& state)
{
    LongAnimationWindow window(OptimizedLongAnimationFile());
    LetTheWindowIdle(window.Form());
    double worst = 0;
    bool home = true;
    for (auto _ : state) {
        const double seconds = PressKey(window.Form(), home ? Qt::Key_Home : Qt::Key_End);
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        home = !home;
    }
    state.counters["worst_ms"] = worst * 1000;
}

void EditorStepBackAtOnce(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<LongAnimationWindow>(OptimizedLongAnimationFile());
        PressKey(window->Form(), Qt::Key_End);
        state.ResumeTiming();
        const double seconds = PressKey(window->Form(), Qt::Key_Left);
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst * 1000;
}

void ComposeFromTheStart(benchmark::State& state)
{
    TGIFImage image;
    image.LoadFromFile(OptimizedLongAnimationFile());
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TBitmap screen;
        screen.SetPixelFormat(TPixelFormat::pf24bit);
        screen.SetSize(image.Width(), image.Height());
        FillCheckerboard(screen.Canvas(), TRect{0, 0, screen.Width(), screen.Height()}, CheckerboardLight,
                         CheckerboardDark);
        TScreenStepper(image, screen.Canvas()).StepTo(FrameCount - 2);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
}

}  // namespace

BENCHMARK(EditorStepBack)->Unit(benchmark::kMillisecond)->Iterations(FrameCount - 1)->UseManualTime();
BENCHMARK(EditorStepForward)->Unit(benchmark::kMillisecond)->Iterations(FrameCount - 1)->UseManualTime();
BENCHMARK(EditorJumpBack)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(EditorStepBackAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(ComposeFromTheStart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char** argv) { return bench::RunEditorBenchmarks(argc, argv, "flipvane-step-bench-settings"); }
