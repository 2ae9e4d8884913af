#pragma once

// Small animations for the optimiser's tests. Pixels are strings with one character per pixel,
// row after row: '0'..'9' are indices 0..9, 'a'..'z' are 10..35.

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace optfix {

constexpr TColor Black = RGBColor(0, 0, 0);
constexpr TColor White = RGBColor(255, 255, 255);
constexpr TColor Red = RGBColor(255, 0, 0);
constexpr TColor Green = RGBColor(0, 255, 0);
constexpr TColor Blue = RGBColor(0, 0, 255);
constexpr TColor Yellow = RGBColor(255, 255, 0);

struct FrameRecipe {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string Pixels;
    int Disposal = -1;     // -1: no graphic control extension
    int Transparent = -1;  // -1: opaque
    int Delay = 0;
    std::vector<TColor> LocalColors{};  // empty: the frame uses the global table
    bool Loop = false;                  // a looping extension in front of the others
    std::string Comment{};              // a comment extension when not empty

    FrameRecipe& Local(std::vector<TColor> colors)
    {
        LocalColors = std::move(colors);
        return *this;
    }
    FrameRecipe& Looping()
    {
        Loop = true;
        return *this;
    }
    FrameRecipe& Commented(std::string text)
    {
        Comment = std::move(text);
        return *this;
    }
};

// A frame at (left, top) of width × height pixels; disposal, transparent index and delay as in
// FrameRecipe.
inline FrameRecipe Frame(int left, int top, int width, int height, std::string pixels, int disposal = -1,
                       int transparent = -1, int delay = 0)
{
    FrameRecipe recipe;
    recipe.Left = left;
    recipe.Top = top;
    recipe.Width = width;
    recipe.Height = height;
    recipe.Pixels = std::move(pixels);
    recipe.Disposal = disposal;
    recipe.Transparent = transparent;
    recipe.Delay = delay;
    return recipe;
}

inline int IndexOf(char c)
{
    return c >= 'a' ? c - 'a' + 10 : c - '0';
}

inline std::string Repeat(const std::string& row, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += row;
    }
    return result;
}

inline TGIFSubImage* AddFrame(TGIFImage& doc, const FrameRecipe& recipe)
{
    auto* frame = new TGIFSubImage(&doc);
    doc.FrameList().AppendItem(frame);
    frame->SetFrameBounds(recipe.Left, recipe.Top, recipe.Width, recipe.Height);
    EXPECT_EQ(recipe.Pixels.size(), static_cast<size_t>(recipe.Width * recipe.Height)) << "pixel string of the wrong size";
    for (size_t i = 0; i < recipe.Pixels.size() && i < frame->PixelBufferSize(); ++i) {
        frame->WritablePixelBuffer()[i] = static_cast<uint8_t>(IndexOf(recipe.Pixels[i]));
    }
    for (TColor c : recipe.LocalColors) {
        frame->LocalTable().AddColor(c);
    }
    if (recipe.Loop) {
        auto* loop = new TGIFAppExtNSLoop(frame);
        frame->ExtensionItems().AppendItem(loop);
    }
    if (!recipe.Comment.empty()) {
        auto* comment = new TGIFCommentExtension(frame);
        comment->CommentLines().push_back(recipe.Comment);
        frame->ExtensionItems().AppendItem(comment);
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
    return frame;
}

inline std::unique_ptr<TGIFImage> Document(int width, int height, const std::vector<TColor>& globalColors,
                                           const std::vector<FrameRecipe>& frames)
{
    auto doc = std::make_unique<TGIFImage>();
    doc->SetWidth(width);
    doc->SetHeight(height);
    for (TColor c : globalColors) {
        doc->GlobalTable().AddColor(c);
    }
    for (const FrameRecipe& recipe : frames) {
        AddFrame(*doc, recipe);
    }
    return doc;
}

// Two frames of noise over a global table of exactly 128 colours, the second changing every other
// pixel (corners included) and drawing every colour of the table with them. Making its unchanged
// pixels transparent would need a 129th entry, which doubles the table and widens every code of
// both frames; nothing can be cropped, and sorting only renames the colours: optimising cannot
// make this animation smaller.
inline std::unique_ptr<TGIFImage> NoiseThatOptimizingCannotShrink()
{
    constexpr int Side = 24;
    constexpr int Colors = 128;
    std::vector<TColor> colors;
    for (int k = 0; k < Colors; ++k) {
        colors.push_back(RGBColor(k * 2, 255 - k * 2, (k * 37) % 256));
    }
    const std::string unused(Side * Side, '0');
    std::unique_ptr<TGIFImage> doc =
        Document(Side, Side, colors, {Frame(0, 0, Side, Side, unused, 1, -1, 10), Frame(0, 0, Side, Side, unused, 1, -1, 10)});
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    uint8_t* first = doc->FrameList().FrameAt(0)->WritablePixelBuffer();
    uint8_t* second = doc->FrameList().FrameAt(1)->WritablePixelBuffer();
    int changed = 0;
    for (size_t i = 0; i < Side * Side; ++i) {
        const bool changes = (i % Side + i / Side) % 2 == 0;
        const int drawn = changed % Colors;
        // A colour of the first frame other than the one the second draws over it.
        first[i] = static_cast<uint8_t>(changes ? (drawn + 1 + next() % (Colors - 1)) % Colors : next() % Colors);
        second[i] = changes ? static_cast<uint8_t>(drawn) : first[i];
        changed += changes ? 1 : 0;
    }
    return doc;
}

inline std::string PixelsOf(TGIFSubImage& frame)
{
    std::string result;
    for (size_t i = 0; i < frame.PixelBufferSize(); ++i) {
        const int v = frame.PixelBuffer()[i];
        result += static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10);
    }
    return result;
}

inline int DelayOf(const TGIFSubImage& frame)
{
    return frame.ControlExtension() != nullptr ? frame.ControlExtension()->DelayTime() : -1;
}

}  // namespace optfix
