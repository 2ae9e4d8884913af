#pragma once

// The long animation the editor benchmarks open: 300 frames of 640 x 480, each with its own
// 256-colour table, written once per run into the system's temporary folder; and a shown main
// window that holds it.

#include "editor/MainFormUnit.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>

#include <memory>
#include <string>

namespace bench {

constexpr int FrameCount = 300;
constexpr int Width = 640;
constexpr int Height = 480;

// Answers the Open dialog with one file and every question with No.
class OneFileDialogs : public TDialogProvider {
public:
    std::string file;
    TModalResult ShowMessage(const TMessageRequest&) override { return TModalResult::mrNo; }
    TFileDialogResult OpenFile(const TFileDialogRequest&) override { return {true, {file}, 1}; }
    TFileDialogResult SaveFile(const TFileDialogRequest&) override { return {}; }
    bool PickColor(TColor&) override { return false; }
};

inline const std::string& LongAnimationFile()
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

// The same animation as an optimiser leaves a video: the first frame whole, each later one only
// the 320 x 240 area that changed, its unchanged pixels transparent, drawn over what came before
// (no disposal). Showing a frame means composing every frame before it.
inline const std::string& OptimizedLongAnimationFile()
{
    static const std::string name = [] {
        const std::string path = QDir::temp().filePath("flipvane-optimized-bench.gif").toStdString();
        constexpr int PatchWidth = 320;
        constexpr int PatchHeight = 240;
        constexpr uint8_t Unchanged = 255;
        TGIFImage image;
        for (int f = 0; f < FrameCount; ++f) {
            auto* frame = new TGIFSubImage(&image);
            image.FrameList().AppendItem(frame);
            const int left = f == 0 ? 0 : (f * 7) % (Width - PatchWidth);
            const int top = f == 0 ? 0 : (f * 5) % (Height - PatchHeight);
            frame->SetFrameBounds(left, top, f == 0 ? Width : PatchWidth, f == 0 ? Height : PatchHeight);
            for (int i = 0; i < 256; ++i) {
                frame->LocalTable().AddColor(RGBColor(static_cast<uint8_t>(i), static_cast<uint8_t>((i + f) & 255),
                                                      static_cast<uint8_t>(255 - i)));
            }
            for (int y = 0; y < frame->FrameHeight(); ++y) {
                uint8_t* row = frame->WritablePixelRow(y);
                for (int x = 0; x < frame->FrameWidth(); ++x) {
                    const bool changed = f == 0 || ((x / 16 + y / 16 + f) % 3) != 0;
                    row[x] = changed ? static_cast<uint8_t>(((x + y) / 3 + f * 2) % 255) : Unchanged;
                }
            }
            auto* control = new TGIFGraphicControlExtension(frame);
            control->SetDelayTime(4);
            control->SetDisposalMethod(1);
            control->SetTransparentColorFlag(f > 0);
            control->SetTransparentColorIndex(Unchanged);
            frame->ExtensionItems().AppendItem(control);
        }
        image.SetWidth(Width);
        image.SetHeight(Height);
        image.SaveToFile(path);
        return path;
    }();
    return name;
}

// A shown main window (offscreen) that opened the long animation (or the file given) and painted
// itself once. Its dialogs answer while it lives.
class LongAnimationWindow {
public:
    explicit LongAnimationWindow(const std::string& file = LongAnimationFile())
    {
        SetDialogProvider(&dialogs_);
        dialogs_.file = file;
        form_ = std::make_unique<TMainForm>();
        form_->resize(1000, 800);
        form_->show();
        QApplication::processEvents();
        form_->OpenButtonClick();
        form_->repaint();
        QApplication::processEvents();
    }
    ~LongAnimationWindow()
    {
        form_.reset();
        SetDialogProvider(nullptr);
    }
    LongAnimationWindow(const LongAnimationWindow&) = delete;
    LongAnimationWindow& operator=(const LongAnimationWindow&) = delete;

    TMainForm& Form() { return *form_; }
    TMainForm* operator->() { return form_.get(); }

private:
    OneFileDialogs dialogs_;
    std::unique_ptr<TMainForm> form_;
};

}  // namespace bench
