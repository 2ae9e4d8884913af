#pragma once

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Builds small animations for rendering and playback tests. Pixels are given as strings of
// digits, one character per pixel, row after row ("0120" is four pixels of indices 0, 1, 2, 0).
namespace anim {

// The four colours of every test animation, by index.
constexpr TColor Black = RGBColor(0, 0, 0);
constexpr TColor Red = RGBColor(255, 0, 0);
constexpr TColor Green = RGBColor(0, 255, 0);
constexpr TColor Blue = RGBColor(0, 0, 255);

struct FrameRecipe {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string Pixels;
    int Disposal = -1;     // -1: no graphic control extension at all
    int Transparent = -1;  // transparent colour index, -1: opaque
    int Delay = 0;         // hundredths
};

inline std::unique_ptr<TGIFImage> MakeDocument(int width, int height)
{
    auto doc = std::make_unique<TGIFImage>();
    doc->SetWidth(width);
    doc->SetHeight(height);
    for (TColor c : {Black, Red, Green, Blue}) {
        doc->GlobalTable().AddColor(c);
    }
    return doc;
}

inline TGIFSubImage* AddFrame(TGIFImage& doc, const FrameRecipe& recipe)
{
    auto* frame = new TGIFSubImage(&doc);
    frame->SetFrameBounds(recipe.Left, recipe.Top, recipe.Width, recipe.Height);
    for (size_t i = 0; i < recipe.Pixels.size(); ++i) {
        frame->PixelBuffer()[i] = static_cast<uint8_t>(recipe.Pixels[i] - '0');
    }
    if (recipe.Disposal >= 0 || recipe.Transparent >= 0 || recipe.Delay > 0) {
        auto* control = new TGIFGraphicControlExtension(frame);
        frame->ExtensionItems().AppendItem(control);
        control->SetDisposalMethod(recipe.Disposal < 0 ? 0 : recipe.Disposal);
        control->SetDelayTime(recipe.Delay);
        if (recipe.Transparent >= 0) {
            control->SetTransparentColorFlag(true);
            control->SetTransparentColorIndex(recipe.Transparent);
        }
    }
    doc.FrameList().AppendItem(frame);
    return frame;
}

// Puts a looping extension in front of a frame's other extensions.
inline void AddLoop(TGIFSubImage& frame, int count)
{
    auto* loop = new TGIFAppExtNSLoop(&frame);
    loop->SetLoopCount(count);
    frame.ExtensionItems().InsertItem(0, loop);
}

} // namespace anim
