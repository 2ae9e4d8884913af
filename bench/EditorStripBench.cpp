// The editor with a long animation: 300 frames of 640 x 480, each with its own 256-colour table.
//
//   EditorOpen                 Open in the main window (offscreen): decode, copy the frames into
//                              the document, make the 300 panels, measure the size for the status
//                              bar, then paint the window once
//   FlipvaneDecode             the same file decoded by the engine alone (the floor of Open)
//   ImageMagickRead            convert FILE null: (the peer: a whole decode of every frame)
//   EditorSelectFrame          a click on a frame's title: settings panel and commands refreshed
//   EditorScrollStrip          the strip scrolled by one window and painted, over frames shown
//                              before (the strip is scrolled through once untimed)
//   EditorScrollStripZoomed    the same at a zoom of 25 %: four times the panels in a window, each
//                              painted from the scaled picture it keeps
//   ScaleEveryPaint            the peer of the zoomed scroll: the pictures of one window of panels
//                              drawn and scaled anew, as each paint would without kept pictures
//   EditorSizeInSteps          after Open, the size for the status bar, measured between events
//   EditorDocumentChanged      the common refresh after an edit (size of the written document)
//
// The animation is written once per run into the system's temporary folder.

#include "bench/EditorBenchMain.h"
#include "bench/LongAnimation.h"
#include "editor/MainFormUnit.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "editor/TPanelPicture.h"
#include "gif/TGIFImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bench::FrameCount;
using bench::LongAnimationFile;
using bench::LongAnimationWindow;

constexpr int QuarterZoom = 25;

int RunProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void EditorOpen(benchmark::State& state)
{
    LongAnimationFile();
    for (auto _ : state) {
        auto window = std::make_unique<LongAnimationWindow>();
        benchmark::DoNotOptimize(window->Form().PanelCount());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void FlipvaneDecode(benchmark::State& state)
{
    LongAnimationFile();
    for (auto _ : state) {
        TGIFImage image;
        image.LoadFromFile(LongAnimationFile());
        benchmark::DoNotOptimize(image.FrameList().ItemCount());
    }
}

void ImageMagickRead(benchmark::State& state)
{
    LongAnimationFile();
    for (auto _ : state) {
        if (RunProgram({"convert", LongAnimationFile(), "null:"}) != 0) {
            state.SkipWithError("ImageMagick's convert did not run");
            return;
        }
    }
}

void ClickTitle(TImagePanel* panel)
{
    const QPointF at(3, 3);
    const QPointF global = panel->TitleLabel->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel->TitleLabel, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel->TitleLabel, &release);
}

void EditorSelectFrame(benchmark::State& state)
{
    LongAnimationWindow window;
    int i = 0;
    for (auto _ : state) {
        ClickTitle(window->Panels->PanelAt(i % 3));
        window->repaint();
        ++i;
    }
}

// Scrolls the strip by one window, back to the top after the end, and paints it.
void ScrollOneWindow(TMainForm& form)
{
    QScrollBar* bar = form.ImagesScrollBox->verticalScrollBar();
    const int page = form.ImagesScrollBox->viewport()->height();
    bar->setValue(bar->value() + page >= bar->maximum() ? 0 : bar->value() + page);
    form.ImagesScrollBox->viewport()->repaint();
}

// The strip is scrolled through once before the clock runs: the user scrolls mostly over frames
// already shown, and a panel's first paint (decoding and scaling its picture) belongs to Open.
void ScrollByWindows(benchmark::State& state, TMainForm& form)
{
    QScrollBar* bar = form.ImagesScrollBox->verticalScrollBar();
    bar->setValue(0);
    do {
        ScrollOneWindow(form);
    } while (bar->value() != 0);
    for (auto _ : state) {
        ScrollOneWindow(form);
    }
}

void EditorScrollStrip(benchmark::State& state)
{
    LongAnimationWindow window;
    ScrollByWindows(state, window.Form());
}

// Shows the strip at a quarter of the size.
void ZoomOut(TMainForm& form)
{
    form.StripZoomSlider->setValue(QuarterZoom);
    QApplication::processEvents();
}

void EditorScrollStripZoomed(benchmark::State& state)
{
    LongAnimationWindow window;
    ZoomOut(window.Form());
    ScrollByWindows(state, window.Form());
}

void ScaleEveryPaint(benchmark::State& state)
{
    LongAnimationWindow window;
    ZoomOut(window.Form());
    const int perWindow = window->ImagesScrollBox->viewport()->height() / window->Panels->PanelAt(0)->height() + 1;
    int first = 0;
    for (auto _ : state) {
        for (int i = 0; i < perWindow; ++i) {
            TPanelPicture* picture = window->Panels->PanelAt((first + i) % FrameCount)->PictureImage;
            picture->Invalidate();
            benchmark::DoNotOptimize(picture->Shown().constBits());
        }
        first = (first + perWindow) % FrameCount;
    }
}

// Lets the window finish measuring the animation's size between events, as it does while the user
// looks at it; returns the time that took.
double FinishSizeMeasurement(TMainForm& form)
{
    QElapsedTimer clock;
    clock.start();
    while (form.StatusPanels[0]->text() == "Size: 0 bytes" && clock.elapsed() < 60000) {
        QApplication::processEvents();
    }
    return static_cast<double>(clock.elapsed());
}

void EditorSizeInSteps(benchmark::State& state)
{
    for (auto _ : state) {
        LongAnimationWindow window;
        state.SetIterationTime(FinishSizeMeasurement(window.Form()) / 1000.0);
    }
}

void EditorDocumentChanged(benchmark::State& state)
{
    LongAnimationWindow window;
    FinishSizeMeasurement(window.Form());
    for (auto _ : state) {
        window->DocumentChanged();
    }
}

}  // namespace

BENCHMARK(EditorOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(FlipvaneDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ImageMagickRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(EditorSizeInSteps)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(EditorSelectFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorScrollStrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorScrollStripZoomed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScaleEveryPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EditorDocumentChanged)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) { return bench::RunEditorBenchmarks(argc, argv, "flipvane-strip-bench-settings"); }
