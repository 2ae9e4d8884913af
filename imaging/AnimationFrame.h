#pragma once

#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

using ColorList = std::vector<TGIFColor>;
using SharedColors = std::shared_ptr<const ColorList>;
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// One frame of an Animation. Frames never change once made: an operation builds new frames for
// what it changes and hands on the others, so the states of an animation share their unchanged
// frames, and a frame that changes only its timing shares its pixels with the one it came from.
struct AnimationFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    // Width × Height colour indices, rows from the top; none for a frame without an image (the
    // extensions after the last image of a file make such a frame).
    SharedBytes Pixels;
    // The frame's own colour table; none when it uses the global one.
    SharedColors LocalColors;
    bool LocalSorted = false;
    bool Interlaced = false;
    // The graphic control block: delay, disposal and transparency.
    std::optional<TGIFControlBlock> Control;
    // The frame's other extension blocks (comments, texts, application blocks) in stream form and
    // in order; none when it has none.
    SharedBytes Extensions;
    // How many of those blocks stand before the graphic control block; -1 for all of them.
    int ControlPosition = -1;
    // Whether those blocks hold a looping block, which makes later passes start at this frame.
    bool StartsLoop = false;

    bool IsBlank() const { return !Pixels || Width <= 0 || Height <= 0; }
    TRect Rect() const { return Bounds(Left, Top, Width, Height); }
    const uint8_t* Row(int y) const { return Pixels->data() + static_cast<size_t>(y) * static_cast<size_t>(Width); }

    // The delay as stored, in hundredths; 0 without a control block.
    int StoredDelay() const { return Control ? Control->DelayTime : 0; }
    // Hundredths of a second playback shows the frame.
    int PlayedDelay() const;
    // The disposal method playback applies: 1 without a control block.
    int Disposal() const;
    // The transparent colour index, -1 when the frame draws every pixel.
    int TransparentIndex() const;

    // The same frame with another stored delay (a control block is added when it has none).
    AnimationFrame WithDelay(int hundredths) const;
    AnimationFrame WithDisposal(int disposal) const;
    // The same frame drawing its pixels of index `index` as transparent.
    AnimationFrame WithTransparentIndex(int index) const;
};

using FramePtr = std::shared_ptr<const AnimationFrame>;
