#include "imaging/DisposalRewrite.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/Animation.h"
#include "imaging/FrameChanges.h"
#include "imaging/FrameFacts.h"
#include "imaging/ScreensUnderFrames.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int KeepDisposal = 1;
constexpr int BackgroundDisposal = 2;
constexpr int PreviousDisposal = 3;
constexpr int FirstUndefinedDisposal = 4;

// A frame's part of the screen's row y, looked up once for the whole row: Draws(x) says whether
// the frame draws the pixel at screen column x (never off the frame).
struct DrawnRow {
    const uint8_t* Pixels = nullptr;
    int Left = 0;
    int Right = 0;
    int Transparent = -1;

    DrawnRow(const AnimationFrame& frame, int y)
    {
        if (y >= frame.Top && y < frame.Top + frame.Height) {
            Pixels = frame.Row(y - frame.Top);
            Left = frame.Left;
            Right = frame.Left + frame.Width;
            Transparent = frame.TransparentIndex();
        }
    }

    bool Draws(int x) const { return x >= Left && x < Right && Pixels[x - Left] != Transparent; }
};

// Whether one of the screens under the frame (their pixels) shows something at offset.
bool ShownUnderAt(const std::vector<const uint32_t*>& under, size_t offset)
{
    bool shown = false;
    for (const uint32_t* screen : under) {
        shown = shown || screen[offset] != NothingShown;
    }
    return shown;
}

// The part of `frame`'s area, in screen coordinates, that its disposal must give back to the
// background: every pixel that shows something while `frame` stays (one `frame` draws, or one any
// of the screens under it shows) and that `next` leaves as it finds it. Empty when `next` draws
// over all of them. Found a row at a time: the rows' spans make the same bounding rectangle as
// the pixels.
TRect AreaToClear(const AnimationFrame& frame, const AnimationFrame& next, const ScreensUnder& under, int width,
                  int height)
{
    const TRect area = Intersection(frame.Rect(), Bounds(0, 0, width, height));
    std::vector<const uint32_t*> screens;
    for (const ScreenPixels* screen : under) {
        screens.push_back(screen->data());
    }
    TRect cleared;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const DrawnRow drawn(frame, y);
        const DrawnRow drawnNext(next, y);
        const size_t rowOffset = static_cast<size_t>(y) * static_cast<size_t>(width);
        int first = area.Right;
        int last = area.Left - 1;
        for (int x = area.Left; x < area.Right; ++x) {
            const bool shows = drawn.Draws(x) || ShownUnderAt(screens, rowOffset + static_cast<size_t>(x));
            if (shows && !drawnNext.Draws(x)) {
                first = std::min(first, x);
                last = x;
            }
        }
        if (last >= first) {
            cleared = Union(cleared, TRect{first, y, last + 1, y + 1});
        }
    }
    return cleared;
}

// How a frame of disposal 2 changes: disposal 1 when the next frame hides all it would clear,
// else the part of it to keep (frame coordinates) when smaller than the frame.
struct NarrowedDisposal {
    int Index = 0;
    bool Keeps = false;
    TRect Kept;
};

// Whether the frame changed.
bool Apply(TGIFImage& image, const NarrowedDisposal& change)
{
    TGIFSubImage& frame = *image.FrameList().FrameAt(change.Index);
    TGIFGraphicControlExtension* control = frame.ControlExtension();
    // Playback obeys a frame's last control block: a frame with another after this one stays.
    if (control == nullptr || PlayedDisposal(frame) != BackgroundDisposal) {
        return false;
    }
    if (!change.Keeps) {
        frame.CropTo(change.Kept);
        return true;
    }
    control->SetDisposalMethod(KeepDisposal);
    if (PlayedDisposal(frame) != KeepDisposal) {
        control->SetDisposalMethod(BackgroundDisposal);
        return false;
    }
    return true;
}

}  // namespace

namespace {

// One round over every frame of disposal 2, from the screens of the frames as they are; whether it
// changed any.
bool NarrowOnce(TGIFImage& image)
{
    const Animation animation = Animation::FromDocument(image);
    const bool undefined = std::any_of(animation.Frames.begin(), animation.Frames.end(),
                                       [](const FramePtr& f) { return f->Disposal() >= FirstUndefinedDisposal; });
    if (undefined) {
        return false;
    }
    const int count = animation.PlayedFrameCount();
    std::vector<NarrowedDisposal> changes;
    // A screen shown while a frame stays does not change when an earlier frame clears less (the
    // next frame hides what it leaves), so the screens of the frames as they are decide every frame.
    VisitScreensUnderFrames(animation, [&](int i, const ScreensUnder& under) {
        const AnimationFrame& frame = *animation.Frames[static_cast<size_t>(i)];
        // The last frame's next is the loop's first, met over another screen: left alone.
        if (frame.Disposal() != BackgroundDisposal || i + 1 >= count) {
            return;
        }
        const AnimationFrame& next = *animation.Frames[static_cast<size_t>(i) + 1];
        // A next frame of disposal 3 puts back the screen it found, which would now show this one.
        if (next.Disposal() == PreviousDisposal) {
            return;
        }
        const TRect cleared = AreaToClear(frame, next, under, animation.Width, animation.Height);
        if (cleared.IsEmpty()) {
            changes.push_back({i, true, {}});
            return;
        }
        // The frame keeps what it changes while it stays and what its disposal must clear; the
        // rest of its area shows, while it stays, what it showed, and after it what the next frame
        // draws there.
        const FrameChanges changed = ChangesOf(frame, animation.ColorsOf(frame), under, animation.Width, animation.Height);
        const TRect kept = Union(changed.Area, Intersection(Bounds(cleared.Left - frame.Left, cleared.Top - frame.Top,
                                                                   cleared.Width(), cleared.Height()),
                                                            Bounds(0, 0, frame.Width, frame.Height)));
        if (kept != Bounds(0, 0, frame.Width, frame.Height)) {
            changes.push_back({i, false, kept});
        }
    });
    bool changed = false;
    for (const NarrowedDisposal& change : changes) {
        changed = Apply(image, change) || changed;
    }
    return changed;
}

}  // namespace

void NarrowBackgroundDisposals(TGIFImage& image)
{
    // A frame that now keeps its pixels, or clears less, leaves more on the screen under the next
    // frame, which may then change less and clear less in turn: rounds go on until none changes
    // anything. Each change shrinks a frame or ends a disposal 2, so the rounds come to an end.
    const TGIFImageList& frames = image.FrameList();
    bool clearsSomething = false;
    for (int i = 0; i < frames.ItemCount() && !clearsSomething; ++i) {
        clearsSomething = PlayedDisposal(*frames.FrameAt(i)) == BackgroundDisposal;
    }
    while (clearsSomething && NarrowOnce(image)) {
    }
}
