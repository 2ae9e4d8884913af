#pragma once

#include "OptimizeFixtures.h"

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

#include <memory>

// Builds small animations for rendering and playback tests, with the optimiser tests' frame
// recipes: pixels are strings of digits, one character per pixel, row after row ("0120" is four
// pixels of indices 0, 1, 2, 0), on a global table of four colours.
namespace anim {

using optfix::AddFrame;
using optfix::FrameRecipe;

// The four colours of every test animation, by index.
constexpr TColor Black = optfix::Black;
constexpr TColor Red = optfix::Red;
constexpr TColor Green = optfix::Green;
constexpr TColor Blue = optfix::Blue;

inline std::unique_ptr<TGIFImage> MakeDocument(int width, int height)
{
    return optfix::Document(width, height, {Black, Red, Green, Blue}, {});
}

// Puts a looping extension in front of a frame's other extensions.
inline void AddLoop(TGIFSubImage& frame, int count)
{
    auto* loop = new TGIFAppExtNSLoop(&frame);
    loop->SetLoopCount(count);
    frame.ExtensionItems().InsertItem(0, loop);
}

} // namespace anim
