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

// A shown main window (offscreen) that opened the long animation and painted itself once. Its
// dialogs answer while it lives.
class LongAnimationWindow {
public:
    LongAnimationWindow()
    {
        SetDialogProvider(&dialogs_);
        dialogs_.file = LongAnimationFile();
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
