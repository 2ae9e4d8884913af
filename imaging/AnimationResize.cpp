// Resizing works on what playback shows: every screen is composed, scaled and reduced to a
// palette again, becomes a frame covering the screen, and the optimiser then takes out what
// repeats from frame to frame.

#include "gif/GIFException.h"
#include "gif/TGIFImage.h"
#include "imaging/AnimationOperations.h"
#include "imaging/FrameForScreen.h"
#include "imaging/OptimizeFlags.h"
#include "imaging/PlaybackScene.h"
#include "imaging/ReduceToPalette.h"
#include "platform/ArgbScaling.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int LargestSide = 65535;
// A scaled pixel shows something when at least half of what it covers did.
constexpr uint32_t HalfOpaque = 0x80u << 24;

ScreenPixels ScaledScreen(const ScreenPixels& screen, int width, int height, ScreenSize size)
{
    ScreenPixels scaled = ScaleArgbSmoothly(screen, width, height, size.Width, size.Height);
    for (uint32_t& pixel : scaled) {
        pixel = pixel >= HalfOpaque ? (pixel | OpaqueAlpha) : NothingShown;
    }
    return scaled;
}

// The screen reduced to a palette as pictures becoming frames are. Where it shows nothing the
// reduction sees a colour it shows anyway, so that no colour is spent there.
ScreenPixels ReducedScreen(const ScreenPixels& screen, int width, int height, const TReductionSettings& reduction)
{
    const auto shown = std::find_if(screen.begin(), screen.end(), [](uint32_t p) { return p != NothingShown; });
    if (shown == screen.end()) {
        return screen;
    }
    const uint32_t filler = *shown;
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = bitmap.ScanLine(y);
        const uint32_t* in = screen.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = in[x] == NothingShown ? filler : in[x];
            *out++ = static_cast<uint8_t>(pixel);
            *out++ = static_cast<uint8_t>(pixel >> 8);
            *out++ = static_cast<uint8_t>(pixel >> 16);
        }
    }
    const std::unique_ptr<TBitmap> reduced =
        ReduceToPalette(bitmap, reduction.Method, reduction.Dither, reduction.Depth);
    if (reduced->Empty()) {
        throw GIFException("Invalid image dimensions");
    }
    std::vector<uint32_t> colors(256, OpaqueAlpha);
    const std::vector<TPaletteEntry>& entries = reduced->Palette()->Entries();
    for (size_t i = 0; i < std::min(entries.size(), colors.size()); ++i) {
        colors[i] = ScreenColor(TGIFColor{entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
    }
    ScreenPixels result(screen.size());
    for (int y = 0; y < height; ++y) {
        const uint8_t* indices = reduced->ScanLine(y);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            result[row + static_cast<size_t>(x)] =
                screen[row + static_cast<size_t>(x)] == NothingShown ? NothingShown : colors[indices[x]];
        }
    }
    return result;
}

// Whether a pixel frame shows is left empty by next, so frame must give back its area.
bool EmptiedByNext(const AnimationFrame& frame, const AnimationFrame& next)
{
    const int transparent = frame.TransparentIndex();
    const int nextTransparent = next.TransparentIndex();
    if (nextTransparent < 0) {
        return false;
    }
    const std::vector<uint8_t>& pixels = *frame.Pixels;
    const std::vector<uint8_t>& nextPixels = *next.Pixels;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (nextPixels[i] == nextTransparent && pixels[i] != transparent) {
            return true;
        }
    }
    return false;
}

// Every frame covers the whole screen; one that shows something where the next shows nothing
// gives back the screen after it (the last one before the loop's first, for the next pass).
void GiveBackWhereNextIsEmpty(std::vector<AnimationFrame>& frames, int loopStart)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        const AnimationFrame& next = frames[i + 1 < frames.size() ? i + 1 : static_cast<size_t>(loopStart)];
        if (EmptiedByNext(frames[i], next)) {
            frames[i] = frames[i].WithDisposal(2);
        }
    }
}

// What scaling and reducing one screen holds beside the scene: a premultiplied copy of the
// screen, the scaler's pass at the new width, the scaled screen in three forms, the picture the
// reduction reads (3 bytes a pixel) and the one it makes (1 byte).
uint64_t ScalingBytes(const Animation& animation, ScreenSize size)
{
    constexpr uint64_t ScaledScreens = 3;
    constexpr uint64_t ReductionBytesPerPixel = 4;
    const uint64_t newPixels = static_cast<uint64_t>(size.Width) * static_cast<uint64_t>(size.Height);
    return PlaybackScene::ScreenBytes(animation.Width, animation.Height) +
           PlaybackScene::ScreenBytes(size.Width, std::max(animation.Height, size.Height)) +
           ScaledScreens * PlaybackScene::ScreenBytes(size.Width, size.Height) + ReductionBytesPerPixel * newPixels;
}

// The frame as it is, or, when its pixels index the global table, with that table as its own: the
// resized animation has no global table (frames playback never reaches stay as they were).
FramePtr WithOwnColors(const Animation& animation, const FramePtr& frame)
{
    if ((frame->LocalColors && !frame->LocalColors->empty()) || !animation.GlobalColors) {
        return frame;
    }
    AnimationFrame own = *frame;
    own.LocalColors = animation.GlobalColors;
    own.LocalSorted = animation.GlobalSorted;
    return std::make_shared<const AnimationFrame>(std::move(own));
}

Animation Optimized(const Animation& animation)
{
    TGIFImage document;
    animation.CopyToDocument(document);
    document.OptimizeFrames(ofSortTables | ofMergeUnchanged | ofCropTransparent);
    return Animation::FromDocument(document);
}

}  // namespace

ScreenSize ResizedScreen(const Animation& animation, int width, int height)
{
    if (width < 0 || height < 0 || width > LargestSide || height > LargestSide || (width == 0 && height == 0)) {
        throw GIFException("Invalid image dimensions");
    }
    if (animation.Width <= 0 || animation.Height <= 0) {
        throw GIFException("Image is empty");
    }
    // The side left open keeps the aspect ratio; when that side would not fit a GIF screen the
    // ratio cannot be kept, and squeezing it silently would distort the pictures.
    const auto keepingRatio = [](int side, int given, int givenWas, const char* name) {
        const double scaled = std::round(static_cast<double>(side) * given / givenWas);
        if (scaled > LargestSide) {
            throw GIFException("Keeping the aspect ratio, the animation would be " + std::to_string(static_cast<long long>(scaled)) +
                               " pixels " + name + ", more than the largest GIF screen of 65535 pixels");
        }
        return std::max(static_cast<int>(scaled), 1);
    };
    if (width == 0) {
        width = keepingRatio(animation.Width, height, animation.Height, "wide");
    } else if (height == 0) {
        height = keepingRatio(animation.Height, width, animation.Width, "high");
    }
    return ScreenSize{std::clamp(width, 1, LargestSide), std::clamp(height, 1, LargestSide)};
}

Animation ResizeAnimation(const Animation& animation, int width, int height, const TReductionSettings& reduction,
                          const OperationFeedback& feedback)
{
    const ScreenSize size = ResizedScreen(animation, width, height);
    if (size == ScreenSize{animation.Width, animation.Height}) {
        return animation;
    }
    const int played = animation.PlayedFrameCount();
    PlaybackScene scene(animation.Width, animation.Height, animation.KeepsScene());
    const MemoryClaim working(ScalingBytes(animation, size), "Scaling screens of " + std::to_string(animation.Width) +
                                                                 " x " + std::to_string(animation.Height) + " pixels");
    MemoryClaim made(0, "The resized frames");
    std::vector<AnimationFrame> frames;
    for (int i = 0; i < played; ++i) {
        feedback.Report(i, played + 1);
        made.Grow(static_cast<uint64_t>(size.Width) * static_cast<uint64_t>(size.Height));
        const AnimationFrame& source = *animation.Frames[static_cast<size_t>(i)];
        const ScreenPixels& shown = scene.Show(source, animation.ColorsOf(source));
        const ScreenPixels scaled = ScaledScreen(shown, animation.Width, animation.Height, size);
        const ScreenPixels reduced = ReducedScreen(scaled, size.Width, size.Height, reduction);
        AnimationFrame frame =
            FrameForScreen(reduced, nullptr, size.Width, size.Height, Bounds(0, 0, size.Width, size.Height), nullptr);
        if (source.StoredDelay() != 0) {
            frame = frame.WithDelay(source.StoredDelay());
        }
        frame.Extensions = source.Extensions;
        frame.ControlPosition = source.ControlPosition;
        frame.StartsLoop = source.StartsLoop;
        frames.push_back(std::move(frame));
    }
    GiveBackWhereNextIsEmpty(frames, std::min(animation.LoopStartFrame(), std::max(played - 1, 0)));

    Animation resized = animation;
    resized.Width = size.Width;
    resized.Height = size.Height;
    resized.GlobalColors = nullptr;
    resized.Frames.clear();
    for (AnimationFrame& frame : frames) {
        resized.Frames.push_back(std::make_shared<const AnimationFrame>(std::move(frame)));
    }
    frames.clear();
    for (size_t i = static_cast<size_t>(played); i < animation.Frames.size(); ++i) {
        resized.Frames.push_back(WithOwnColors(animation, animation.Frames[i]));
    }
    Animation result = Optimized(resized);
    feedback.Report(1, 1);
    return result;
}
