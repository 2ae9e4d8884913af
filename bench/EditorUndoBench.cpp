// The undo history on a long animation: 300 frames of 640 x 480 (bench/LongAnimation.h), 50 steps
// of three kinds (delete a frame, change a frame's delay, move a frame down).
//
//   EditorRecordSteps   the 50 changes, each recorded as a step of the history
//   EditorUndoRedo      the 50 steps undone one by one, then redone
//   DocumentCopy        the peer: one copy of the document (TGIFImage::Assign), what a history
//                       that copies the animation would pay per step
//
// Counters of EditorRecordSteps: held_MB, what the history holds beyond the animation after 50
// steps (counted bytes: pixel buffers only it holds, once each, plus frames and tables);
// copy_MB, the pixels of one copy of the animation; held_per_copy, their ratio (a history of
// copies would hold 50); rss_growth_MB, the growth of the process while recording.

#include "bench/EditorBenchMain.h"
#include "bench/LongAnimation.h"
#include "editor/MainFormUnit.h"
#include "editor/TEditHistory.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <fstream>
#include <memory>

namespace {

using bench::LongAnimationWindow;

constexpr int StepCount = 50;
constexpr double Megabyte = 1024.0 * 1024.0;

void SelectOnly(TMainForm& form, int index)
{
    form.ClearSelection();
    form.Panels->PanelAt(index)->SetSelected(true);
    form.ShowFrameSettings();
    form.UpdateCommands();
}

// Step i of the 50: a delete, a delay or a move, each on another frame.
void MakeStep(TMainForm& form, int i)
{
    SelectOnly(form, (i * 7) % (form.PanelCount() - 1));
    switch (i % 3) {
    case 0:
        form.DelButtonClick();
        break;
    case 1:
        form.DelayUpDownClick(TUDBtnType::btNext);
        break;
    default:
        form.MoveDownActionExecute();
        break;
    }
}

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / Megabyte;
}

double PixelMegabytes(const TGIFImage& document)
{
    double bytes = 0;
    for (int i = 0; i < document.FrameList().ItemCount(); ++i) {
        bytes += static_cast<double>(document.FrameList().FrameAt(i)->PixelBufferSize());
    }
    return bytes / Megabyte;
}

void EditorRecordSteps(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<LongAnimationWindow>();
        TMainForm& form = window->Form();
        const double copy = PixelMegabytes(*form.Document);
        const double residentBefore = ResidentMegabytes();
        state.ResumeTiming();
        for (int i = 0; i < StepCount; ++i) {
            MakeStep(form, i);
            QApplication::processEvents();
        }
        state.PauseTiming();
        const double held = static_cast<double>(form.History->HeldBytes()) / Megabyte;
        state.counters["steps"] = form.History->Stack().count();
        state.counters["held_MB"] = held;
        state.counters["copy_MB"] = copy;
        state.counters["held_per_copy"] = held / copy;
        state.counters["rss_growth_MB"] = ResidentMegabytes() - residentBefore;
        window.reset();
        state.ResumeTiming();
    }
}

void EditorUndoRedo(benchmark::State& state)
{
    LongAnimationWindow window;
    for (int i = 0; i < StepCount; ++i) {
        MakeStep(window.Form(), i);
    }
    for (auto _ : state) {
        // Between two clicks the window gets back to its event loop and repaints, as it does for a
        // user; without that, the events of every rebuilt strip pile up.
        for (int i = 0; i < StepCount; ++i) {
            window->UndoActionExecute();
            QApplication::processEvents();
        }
        for (int i = 0; i < StepCount; ++i) {
            window->RedoActionExecute();
            QApplication::processEvents();
        }
    }
    state.counters["steps_per_iteration"] = 2 * StepCount;
}

void DocumentCopy(benchmark::State& state)
{
    TGIFImage document;
    document.LoadFromFile(bench::LongAnimationFile());
    for (auto _ : state) {
        TGIFImage copy;
        copy.Assign(&document);
        benchmark::DoNotOptimize(copy.FrameList().ItemCount());
    }
}

}  // namespace

BENCHMARK(EditorRecordSteps)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(EditorUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(DocumentCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) { return bench::RunEditorBenchmarks(argc, argv, "flipvane-undo-bench-settings"); }
