// Crop, auto-crop, rotation and flips: each frame on its own, since none of them changes which
// pixels a frame covers relative to the others. Pixels keep their colour indices.

#include "gif/GIFException.h"
#include "imaging/ActiveArea.h"
#include "imaging/AnimationOperations.h"
#include "imaging/PlaybackScene.h"
#include "imaging/ScreenArea.h"

#include <algorithm>
#include <cmath>

namespace {

FramePtr Shared(AnimationFrame frame)
{
    return std::make_shared<const AnimationFrame>(std::move(frame));
}

// A frame that draws nothing: one transparent pixel in the corner. Playback stops at a frame
// without pixels, so a frame whose area is cropped away keeps this much, and its time.
AnimationFrame EmptiedFrame(const Animation& animation, const AnimationFrame& frame)
{
    AnimationFrame emptied = frame;
    emptied.Left = 0;
    emptied.Top = 0;
    emptied.Width = 1;
    emptied.Height = 1;
    if (animation.ColorsOf(frame).empty()) {
        emptied.LocalColors = std::make_shared<const ColorList>(ColorList{TGIFColor{}});
    }
    // The pixel must index a colour of its table to be written, even a transparent one: a
    // transparent index past the table (which a file may declare) gives way to the first entry.
    int transparent = frame.TransparentIndex();
    if (transparent < 0 || static_cast<size_t>(transparent) >= animation.ColorsOf(emptied).size()) {
        transparent = 0;
        emptied = emptied.WithTransparentIndex(transparent);
    }
    emptied.Pixels = std::make_shared<const std::vector<uint8_t>>(1, static_cast<uint8_t>(transparent));
    // Giving back its area would now clear a pixel it never covered. Disposal 3 leaves the scene
    // alone just as well, and keeps playback keeping a scene as before.
    if (frame.Disposal() == 2) {
        emptied = emptied.WithDisposal(3);
    }
    return emptied;
}

// The part of frame inside area, placed relative to area's corner.
FramePtr CroppedFrame(const Animation& animation, const FramePtr& frame, const TRect& area)
{
    if (frame->IsBlank()) {
        return frame;
    }
    const TRect kept = Intersection(frame->Rect(), area);
    if (kept.IsEmpty()) {
        return Shared(EmptiedFrame(animation, *frame));
    }
    if (kept == frame->Rect() && area.Left == 0 && area.Top == 0) {
        return frame;
    }
    AnimationFrame cropped = *frame;
    cropped.Left = kept.Left - area.Left;
    cropped.Top = kept.Top - area.Top;
    cropped.Width = kept.Width();
    cropped.Height = kept.Height();
    if (kept != frame->Rect()) {
        auto pixels = std::make_shared<std::vector<uint8_t>>();
        pixels->reserve(static_cast<size_t>(kept.Width()) * static_cast<size_t>(kept.Height()));
        for (int y = kept.Top; y < kept.Bottom; ++y) {
            const uint8_t* row = frame->Row(y - frame->Top) + (kept.Left - frame->Left);
            pixels->insert(pixels->end(), row, row + kept.Width());
        }
        cropped.Pixels = std::move(pixels);
    }
    return Shared(std::move(cropped));
}

// Frames moved to new places with their pixels rearranged. place(old rectangle) gives the new
// rectangle; source(x, y, old width, old height) gives, for a pixel (x, y) of the new frame, the
// offset of the old pixel.
template <typename Placement, typename PixelSource>
Animation Rearranged(const Animation& animation, ScreenSize screen, Placement place, PixelSource source)
{
    // Parts of frames outside the logical screen never show and would land outside the new one.
    Animation result = CropAnimation(animation, Bounds(0, 0, animation.Width, animation.Height));
    result.Width = screen.Width;
    result.Height = screen.Height;
    // Every frame gets pixels of its own, and the input keeps its own until the result replaces it.
    MemoryClaim moved(0, "Rearranging the frames");
    for (FramePtr& frame : result.Frames) {
        if (frame->IsBlank()) {
            continue;
        }
        moved.Grow(frame->Pixels->size());
        AnimationFrame moved = *frame;
        const TRect rect = place(frame->Rect());
        moved.Left = rect.Left;
        moved.Top = rect.Top;
        moved.Width = rect.Width();
        moved.Height = rect.Height();
        auto pixels = std::make_shared<std::vector<uint8_t>>(frame->Pixels->size());
        const uint8_t* old = frame->Pixels->data();
        uint8_t* out = pixels->data();
        for (int y = 0; y < moved.Height; ++y) {
            for (int x = 0; x < moved.Width; ++x) {
                *out++ = old[source(x, y, frame->Width, frame->Height)];
            }
        }
        moved.Pixels = std::move(pixels);
        frame = Shared(std::move(moved));
    }
    return result;
}

size_t At(int x, int y, int width)
{
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

// A pixel aspect ratio byte stands for (byte + 15) / 64; a quarter turn inverts the ratio.
uint8_t TurnedAspectRatio(uint8_t ratio)
{
    if (ratio == 0) {
        return 0;
    }
    const double turned = 64.0 * 64.0 / (ratio + 15.0) - 15.0;
    return static_cast<uint8_t>(std::clamp(std::lround(turned), 1L, 255L));
}

bool ShowsBackground(uint32_t pixel, uint32_t backgroundColor)
{
    return pixel == NothingShown || pixel == backgroundColor;
}

}  // namespace

Animation CropAnimation(const Animation& animation, const TRect& area)
{
    const TRect kept = Intersection(area, Bounds(0, 0, animation.Width, animation.Height));
    if (kept.IsEmpty()) {
        throw GIFException("The crop area lies outside the animation");
    }
    Animation result = animation;
    result.Width = kept.Width();
    result.Height = kept.Height();
    MemoryClaim cut(0, "Cropping the frames");
    for (FramePtr& frame : result.Frames) {
        const TRect part = frame->IsBlank() ? TRect{} : Intersection(frame->Rect(), kept);
        if (!part.IsEmpty() && part != frame->Rect()) {
            cut.Grow(static_cast<uint64_t>(part.Width()) * static_cast<uint64_t>(part.Height()));
        }
        frame = CroppedFrame(animation, frame, kept);
    }
    return result;
}

TRect ChangingArea(const Animation& animation, const OperationFeedback& feedback)
{
    const ColorList* global = animation.GlobalColors.get();
    const uint32_t backgroundColor = global != nullptr && animation.BackgroundIndex < global->size()
                                         ? ScreenColor((*global)[animation.BackgroundIndex])
                                         : NothingShown;
    TRect area;
    // Outside the area frames draw on the screen shows nothing, which is background.
    const ActiveArea active(animation);
    const Animation& local = active.Local();
    PlaybackScene scene(local.Width, local.Height, local.KeepsScene());
    const int count = local.PlayedFrameCount();
    // A border of one colour is trimmed too: the colour the first screen shows in its top left
    // corner, as picture editors' "trim" does. Where frames leave that corner undrawn, the screen
    // shows nothing there and only the background counts.
    const bool cornerInLocal = active.ToScreen(Bounds(0, 0, 1, 1)) == Bounds(0, 0, 1, 1);
    uint32_t borderColor = NothingShown;
    for (int i = 0; i < count; ++i) {
        feedback.Report(i, count);
        const AnimationFrame& frame = *local.Frames[static_cast<size_t>(i)];
        const ScreenPixels& shown = scene.Show(frame, local.ColorsOf(frame));
        if (i == 0 && cornerInLocal && !shown.empty()) {
            borderColor = shown[0];
        }
        area = Union(area, AreaWhere(local.Width, local.Height, [&](size_t at) {
                         return !ShowsBackground(shown[at], backgroundColor) && shown[at] != borderColor;
                     }));
    }
    feedback.Report(count, count);
    return area.IsEmpty() ? TRect{} : active.ToScreen(area);
}

Animation AutoCropAnimation(const Animation& animation, const OperationFeedback& feedback)
{
    const TRect area = ChangingArea(animation, feedback);
    if (area.IsEmpty() || area == Bounds(0, 0, animation.Width, animation.Height)) {
        return animation;
    }
    return CropAnimation(animation, area);
}

Animation RotateAnimation(const Animation& animation, int degreesClockwise)
{
    const int width = animation.Width;
    const int height = animation.Height;
    switch (degreesClockwise) {
    case 90: {
        Animation result = Rearranged(
            animation, ScreenSize{height, width},
            [height](const TRect& r) { return Bounds(height - r.Bottom, r.Left, r.Height(), r.Width()); },
            [](int x, int y, int w, int h) { return At(y, h - 1 - x, w); });
        result.AspectRatio = TurnedAspectRatio(animation.AspectRatio);
        return result;
    }
    case 180:
        return Rearranged(
            animation, ScreenSize{width, height},
            [width, height](const TRect& r) {
                return Bounds(width - r.Right, height - r.Bottom, r.Width(), r.Height());
            },
            [](int x, int y, int w, int h) { return At(w - 1 - x, h - 1 - y, w); });
    case 270: {
        Animation result = Rearranged(
            animation, ScreenSize{height, width},
            [width](const TRect& r) { return Bounds(r.Top, width - r.Right, r.Height(), r.Width()); },
            [](int x, int y, int w, int) { return At(w - 1 - y, x, w); });
        result.AspectRatio = TurnedAspectRatio(animation.AspectRatio);
        return result;
    }
    default:
        throw GIFException("Animations turn by 90, 180 or 270 degrees");
    }
}

Animation FlipAnimation(const Animation& animation, FlipDirection direction)
{
    const int width = animation.Width;
    const int height = animation.Height;
    if (direction == FlipDirection::Horizontal) {
        return Rearranged(
            animation, ScreenSize{width, height},
            [width](const TRect& r) { return Bounds(width - r.Right, r.Top, r.Width(), r.Height()); },
            [](int x, int y, int w, int) { return At(w - 1 - x, y, w); });
    }
    return Rearranged(
        animation, ScreenSize{width, height},
        [height](const TRect& r) { return Bounds(r.Left, height - r.Bottom, r.Width(), r.Height()); },
        [](int x, int y, int w, int h) { return At(x, h - 1 - y, w); });
}
