// The editor with a long animation: 300 frames of 640 x 480, each with its own 256-colour table.
//
//   EditorOpen                 Open in the main window (offscreen): decode, copy the frames into
//                              the document, make the 300 panels, measure the size for the status
//                              bar, then paint the window once
//   FlipvaneDecode             the same file decoded by the engine alone (the floor of Open)
//   ImageMagickRead            convert FILE null: (the peer: a whole decode of every frame)
//   EditorSelectFrame          a click on a frame's title: settings panel and commands refreshed
//   EditorScrollStrip          the strip scrolled by one window and painted
//   EditorScrollStripZoomed    the same at a zoom of 25 %: four times the panels in a window, each
//                              painted from the scaled picture it keeps
//   ScaleEveryPaint            the peer of the zoomed scroll: the pictures of one window of panels
//                              drawn and scaled anew, as each paint would without kept pictures
//   EditorSizeInSteps          after Open, the size for the status bar, measured between events
//   EditorDocumentChanged      the common refresh after an edit (size of the written document)
//
// The animation is written once per run into the system's temporary folder.

#include "editor/MainFormUnit.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "editor/TPanelPicture.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "platform/ui/Dialogs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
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

constexpr int FrameCount = 300;
constexpr int Width = 640;
constexpr int Height = 480;
constexpr int QuarterZoom = 25;

// Answers the Open dialog with one file and every question with No.
class OneFileDialogs : public TDialogProvider {
public:
    std::string file;
    TModalResult ShowMessage(const TMessageRequest&) override { return TModalResult::mrNo; }
    TFileDialogResult OpenFile(const TFileDialogRequest&) override { return {true, {file}, 1}; }
    TFileDialogResult SaveFile(const TFileDialogRequest&) override { return {}; }
    bool PickColor(TColor&) override { return false; }
};

const std::string& AnimationFile()
{
    static const std::string name = [] {
        const std::string path = QDir::temp().filePath("flipvane-strip-bench.gif").toStdString();
        TGIFImage image;
        for (int f = 0; f < FrameCount; ++f) {
            auto* frame = new TGIFSubImage(&image);
            image.FrameList().AppendItem(frame);
            frame->SetFrameBounds(0, 0, Width, Height);
            for (int i = 0; i < 256; ++i) {
                frame->LocalTable().AddColor(RGBColor(static_cast<uint8_t>(i), static_cast<uint8_t>((i + f) & 255),
                                                      static_cast<uint8_t>(255 - i)));
            }
            for (int y = 0; y < Height; ++y) {
                uint8_t* row = frame->WritablePixelRow(y);
                for (int x = 0; x < Width; ++x) {
                    // Soft diagonal bands that drift from frame to frame, as in a video.
                    row[x] = static_cast<uint8_t>(((x + y) / 3 + f * 2 + ((x / 40) ^ (y / 40))) & 255);
                }
            }
            auto* control = new TGIFGraphicControlExtension(frame);
            control->SetDelayTime(4);
            frame->ExtensionItems().AppendItem(control);
        }
        image.SaveToFile(path);
        return path;
    }();
    return name;
}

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

// A shown window holding the animation.
std::unique_ptr<TMainForm> OpenedForm(OneFileDialogs& dialogs)
{
    auto form = std::make_unique<TMainForm>();
    form->resize(1000, 800);
    form->show();
    QApplication::processEvents();
    dialogs.file = AnimationFile();
    form->OpenButtonClick();
    form->repaint();
    QApplication::processEvents();
    return form;
}

void EditorOpen(benchmark::State& state)
{
    OneFileDialogs dialogs;
    SetDialogProvider(&dialogs);
    AnimationFile();
    for (auto _ : state) {
        auto form = OpenedForm(dialogs);
        benchmark::DoNotOptimize(form->PanelCount());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    SetDialogProvider(nullptr);
}

void FlipvaneDecode(benchmark::State& state)
{
    AnimationFile();
    for (auto _ : state) {
        TGIFImage image;
        image.LoadFromFile(AnimationFile());
        benchmark::DoNotOptimize(image.FrameList().ItemCount());
    }
}

void ImageMagickRead(benchmark::State& state)
{
    AnimationFile();
    for (auto _ : state) {
        if (RunProgram({"convert", AnimationFile(), "null:"}) != 0) {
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
    OneFileDialogs dialogs;
    SetDialogProvider(&dialogs);
    auto form = OpenedForm(dialogs);
    int i = 0;
    for (auto _ : state) {
        ClickTitle(form->Panels->PanelAt(i % 3));
        form->repaint();
        ++i;
    }
    form.reset();
    SetDialogProvider(nullptr);
}

// Each iteration scrolls the strip by one window, back to the top after the end, and paints it.
void ScrollByWindows(benchmark::State& state, TMainForm& form)
{
    QScrollBar* bar = form.ImagesScrollBox->verticalScrollBar();
    const int page = form.ImagesScrollBox->viewport()->height();
    for (auto _ : state) {
        bar->setValue(bar->value() + page >= bar->maximum() ? 0 : bar->value() + page);
        form.ImagesScrollBox->viewport()->repaint();
    }
}

void EditorScrollStrip(benchmark::State& state)
{
    OneFileDialogs dialogs;
    SetDialogProvider(&dialogs);
    auto form = OpenedForm(dialogs);
    ScrollByWindows(state, *form);
    form.reset();
    SetDialogProvider(nullptr);
}

// A window holding the animation with its strip at a quarter of the size.
std::unique_ptr<TMainForm> ZoomedOutForm(OneFileDialogs& dialogs)
{
    auto form = OpenedForm(dialogs);
    form->StripZoomSlider->setValue(QuarterZoom);
    QApplication::processEvents();
    return form;
}

void EditorScrollStripZoomed(benchmark::State& state)
{
    OneFileDialogs dialogs;
    SetDialogProvider(&dialogs);
    auto form = ZoomedOutForm(dialogs);
    ScrollByWindows(state, *form);
    form.reset();
    SetDialogProvider(nullptr);
}

void ScaleEveryPaint(benchmark::State& state)
{
    OneFileDialogs dialogs;
    SetDialogProvider(&dialogs);
    auto form = ZoomedOutForm(dialogs);
    const int perWindow = form->ImagesScrollBox->viewport()->height() / form->Panels->PanelAt(0)->height() + 1;
    int first = 0;
    for (auto _ : state) {
        for (int i = 0; i < perWindow; ++i) {
            TPanelPicture* picture = form->Panels->PanelAt((first + i) % FrameCount)->PictureImage;
            picture->Invalidate();
            benchmark::DoNotOptimize(picture->Shown().constBits());
        }
        first = (first + perWindow) % FrameCount;
    }
    form.reset();
    SetDialogProvider(nullptr);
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
    OneFileDialogs dialogs;
    SetDialogProvider(&dialogs);
    for (auto _ : state) {
        auto form = OpenedForm(dialogs);
        state.SetIterationTime(FinishSizeMeasurement(*form) / 1000.0);
        form.reset();
    }
    SetDialogProvider(nullptr);
}

void EditorDocumentChanged(benchmark::State& state)
{
    OneFileDialogs dialogs;
    SetDialogProvider(&dialogs);
    auto form = OpenedForm(dialogs);
    FinishSizeMeasurement(*form);
    for (auto _ : state) {
        form->DocumentChanged();
    }
    form.reset();
    SetDialogProvider(nullptr);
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

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Settings are read from and written to a folder of the run's own.
    const QString settings = QDir::temp().filePath("flipvane-strip-bench-settings");
    QDir().mkpath(settings);
    qputenv("FLIPVANE_CONFIG_DIR", settings.toUtf8());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
