#include "imaging/DisposalRewrite.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/Animation.h"
#include "imaging/FrameFacts.h"
#include "imaging/ScreensUnderFrames.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int KeepDisposal = 1;
constexpr int BackgroundDisposal = 2;
constexpr int PreviousDisposal = 3;
constexpr int FirstUndefinedDisposal = 4;

bool Draws(const AnimationFrame& frame, int x, int y)
{
    if (x < frame.Left || y < frame.Top || x >= frame.Left + frame.Width || y >= frame.Top + frame.Height) {
        return false;
    }
    return frame.Row(y - frame.Top)[x - frame.Left] != frame.TransparentIndex();
}

// Whether `next` draws over every pixel of `frame`'s area that shows something while `frame`
// stays: one `frame` draws, or one any of the screens under it shows.
bool CoversWhatShows(const AnimationFrame& frame, const AnimationFrame& next, const ScreensUnder& under, int width,
                     int height)
{
    const TRect area = Intersection(frame.Rect(), Bounds(0, 0, width, height));
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            const bool shows = Draws(frame, x, y) || std::any_of(under.begin(), under.end(), [offset](const ScreenPixels* s) {
                                   return (*s)[offset] != NothingShown;
                               });
            if (shows && !Draws(next, x, y)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void KeepFramesTheNextCovers(TGIFImage& image)
{
    const Animation animation = Animation::FromDocument(image);
    const bool undefined = std::any_of(animation.Frames.begin(), animation.Frames.end(),
                                       [](const FramePtr& f) { return f->Disposal() >= FirstUndefinedDisposal; });
    if (undefined) {
        return;
    }
    const int count = animation.PlayedFrameCount();
    std::vector<int> kept;
    // A screen shown while a frame stays does not change when an earlier frame keeps its pixels
    // (the next frame hides them), so the screens of the frames as they are decide every frame.
    VisitScreensUnderFrames(animation, [&](int i, const ScreensUnder& under) {
        const AnimationFrame& frame = *animation.Frames[static_cast<size_t>(i)];
        // The last frame's next is the loop's first, met over another screen: left alone.
        if (frame.Disposal() != BackgroundDisposal || i + 1 >= count) {
            return;
        }
        const AnimationFrame& next = *animation.Frames[static_cast<size_t>(i) + 1];
        // A next frame of disposal 3 puts back the screen it found, which would now show this one.
        if (next.Disposal() != PreviousDisposal && CoversWhatShows(frame, next, under, animation.Width, animation.Height)) {
            kept.push_back(i);
        }
    });
    for (int i : kept) {
        TGIFSubImage& frame = *image.FrameList().FrameAt(i);
        TGIFGraphicControlExtension* control = frame.ControlExtension();
        // Playback obeys a frame's last control block: a frame with another after this one stays.
        if (control != nullptr && PlayedDisposal(frame) == BackgroundDisposal) {
            control->SetDisposalMethod(KeepDisposal);
            if (PlayedDisposal(frame) != KeepDisposal) {
                control->SetDisposalMethod(BackgroundDisposal);
            }
        }
    }
}
