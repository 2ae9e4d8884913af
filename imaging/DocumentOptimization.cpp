// The document operations of the optimiser. Every change they make leaves what playback shows as
// it was: the same screens for the same time, only the colours beyond 256 in use approximated.

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/Animation.h"
#include "imaging/CodedSize.h"
#include "imaging/DisposalRewrite.h"
#include "imaging/FrameChanges.h"
#include "imaging/FrameFacts.h"
#include "imaging/RepeatedPixelMerge.h"
#include "imaging/ScreensUnderFrames.h"
#include "imaging/TColorMapOptimizer.h"
#include "platform/MemoryClaim.h"
#include "platform/MulDiv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const OptimizingMessage = "Optimizing...";

// Steps through a fixed total so that the passes together report 0 to 100 percent.
class TOptimizeProgress {
public:
    TOptimizeProgress(TGIFImage& image, int total) : image_(image), total_(total) {}
    void Advance(int steps)
    {
        step_ += steps;
        image_.Progress(&image_, TProgressStage::psRunning, static_cast<uint8_t>(MulDiv(step_, 100, total_)), false,
                        TRect{}, OptimizingMessage);
    }

private:
    TGIFImage& image_;
    int total_;
    int step_ = 0;
};

void SortTables(TGIFImage& image, TOptimizeProgress& progress)
{
    TGIFImageList& frames = image.FrameList();
    if (image.GlobalTable().EntryCount() > 0 && frames.ItemCount() > 0) {
        image.GlobalTable().SortByUsage();
    }
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFLocalColorMap& table = frames.FrameAt(i)->LocalTable();
        if (table.EntryCount() > 0) {
            table.SortByUsage();
        }
        progress.Advance(1);
    }
}

// The frame whose loop extension playback meets first: later passes start there, drawn over what
// the last frame left instead of what the frame before it left. -1 when no frame has one.
int LoopStartFrame(TGIFImage& image)
{
    TGIFImageList& frames = image.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const TGIFExtensionList& extensions = frames.FrameAt(i)->ExtensionItems();
        for (int e = 0; e < extensions.ItemCount(); ++e) {
            if (dynamic_cast<const TGIFAppExtNSLoop*>(extensions.ItemAt(e)) != nullptr) {
                return i;
            }
        }
    }
    return -1;
}

// The transparent index the frames on the global table already share: the first such frame's.
int SharedTransparentIndex(TGIFImage& image)
{
    TGIFImageList& frames = image.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const TGIFSubImage& frame = *frames.FrameAt(i);
        const int index = TransparentIndexOf(frame);
        if (frame.LocalTable().EntryCount() == 0 && index >= 0 && index < image.GlobalTable().EntryCount()) {
            return index;
        }
    }
    return -1;
}

// For each frame, the part that must stay, in its own coordinates (see AreasToKeep); nullopt for
// frames no pass draws.
using KeptAreas = std::vector<std::optional<TRect>>;

// What frame, drawn over `under`, must keep of `changed` (what it changes): a frame of disposal 2,
// which gives its whole area back to the background afterwards, also what it covers that is not
// background.
TRect KeptArea(const AnimationFrame& frame, const TRect& changed, const ScreensUnder& under, int width, int height)
{
    return frame.Disposal() == 2 ? Union(changed, ShownUnder(frame, under, width, height)) : changed;
}

// Every pixel is weighed against the screens playback draws it over, so what a frame repeats is
// found whatever its colour table and whichever frame put it there. Returns what each frame must
// keep, which merging leaves as it was (it changes nothing a frame shows).
KeptAreas MergeUnchanged(TGIFImage& image, TOptimizeProgress& progress)
{
    NarrowBackgroundDisposals(image);
    // The frames as they were: merging never changes what a frame shows, so the screens under
    // later frames stay the same.
    const Animation before = Animation::FromDocument(image);
    const int globalBits = image.MaxBitsPerPixel();
    int sharedIndex = SharedTransparentIndex(image);
    int advanced = 0;
    KeptAreas areas(static_cast<size_t>(image.FrameList().ItemCount()));
    VisitScreensUnderFrames(before, [&](int i, const ScreensUnder& under) {
        const AnimationFrame& shown = *before.Frames[static_cast<size_t>(i)];
        TGIFSubImage& frame = *image.FrameList().FrameAt(i);
        const FrameChanges changes = ChangesOf(shown, before.ColorsOf(shown), under, before.Width, before.Height);
        areas[static_cast<size_t>(i)] = KeptArea(shown, changes.Area, under, before.Width, before.Height);
        const int index = MergeRepeatedPixels(frame, changes, sharedIndex, globalBits);
        if (index >= 0 && sharedIndex < 0 && frame.LocalTable().EntryCount() == 0) {
            sharedIndex = index;
        }
        // The first frame has nothing under it to repeat in the first pass: it takes no step.
        if (i > 0) {
            progress.Advance(1);
            ++advanced;
        }
    });
    const int skipped = std::max(image.FrameList().ItemCount() - 1, 0) - advanced;
    if (skipped > 0) {
        progress.Advance(skipped);
    }
    return areas;
}

// Disposal 2 puts the background back over the frame's whole area, so cropping such a frame is
// invisible only when its cut-off borders cover nothing but background. Follows the scene through
// the animation (which pixels show background) and answers, per frame, whether that holds.
class TBackgroundScene {
public:
    explicit TBackgroundScene(TGIFImage& image)
        : image_(image),
          width_(image.Width()),
          height_(image.Height()),
          claim_(static_cast<uint64_t>(std::max(width_, 0)) * static_cast<uint64_t>(std::max(height_, 0)),
                 "Following the background of " + std::to_string(width_) + " x " + std::to_string(height_) + " pixels"),
          background_(static_cast<size_t>(std::max(width_, 0)) * static_cast<size_t>(std::max(height_, 0)), 1),
          holds_(static_cast<size_t>(image.FrameList().ItemCount()), 1),
          played_(holds_.size(), 0)
    {
    }

    // Plays frames from first on, up to the end or an empty frame (where playback stops).
    void Play(int first)
    {
        TGIFImageList& frames = image_.FrameList();
        for (int i = first; i < frames.ItemCount(); ++i) {
            TGIFSubImage& frame = *frames.FrameAt(i);
            if (frame.IsBlank()) {
                return;
            }
            played_[static_cast<size_t>(i)] = 1;
            Show(i, frame);
        }
    }

    // Whether frame i's cut-off borders covered only background every time it was shown.
    bool BordersCoverOnlyBackground(int i) const
    {
        return played_[static_cast<size_t>(i)] != 0 && holds_[static_cast<size_t>(i)] != 0;
    }

private:
    void Show(int i, TGIFSubImage& frame)
    {
        const TRect area{std::max(frame.FrameLeft(), 0), std::max(frame.FrameTop(), 0),
                         std::min(frame.FrameLeft() + frame.FrameWidth(), width_),
                         std::min(frame.FrameTop() + frame.FrameHeight(), height_)};
        if (area.IsEmpty()) {
            return;
        }
        const int disposal = PlayedDisposal(frame);
        if (disposal == 2) {
            if (TransparentIndexOf(frame) >= 0 && !CutOffShowsOnlyBackground(frame, area)) {
                holds_[static_cast<size_t>(i)] = 0;
            }
            for (int y = area.Top; y < area.Bottom; ++y) {
                std::memset(Row(y) + area.Left, 1, static_cast<size_t>(area.Width()));
            }
        } else if (disposal <= 1) {
            const int transparent = TransparentIndexOf(frame);
            for (int y = area.Top; y < area.Bottom; ++y) {
                const uint8_t* pixels = frame.PixelRow(y - frame.FrameTop()) + (area.Left - frame.FrameLeft());
                uint8_t* row = Row(y) + area.Left;
                for (int x = 0; x < area.Width(); ++x) {
                    row[x] = static_cast<uint8_t>(row[x] & (pixels[x] == transparent ? 1 : 0));
                }
            }
        }
        // Disposal 3 gives the scene back as it was; 4 to 7 are not drawn into it.
    }

    // Whether the part of area outside the frame's drawn pixels shows background now.
    bool CutOffShowsOnlyBackground(const TGIFSubImage& frame, const TRect& area)
    {
        const TRect drawn = OpaqueBounds(frame);
        const TRect kept = drawn.IsEmpty() ? TRect{}
                                           : Bounds(frame.FrameLeft() + drawn.Left, frame.FrameTop() + drawn.Top,
                                                    drawn.Width(), drawn.Height());
        for (int y = area.Top; y < area.Bottom; ++y) {
            const uint8_t* row = Row(y);
            const bool rowKept = !kept.IsEmpty() && y >= kept.Top && y < kept.Bottom;
            const int left = rowKept ? std::min(std::max(kept.Left, area.Left), area.Right) : area.Right;
            const int right = rowKept ? std::max(std::min(kept.Right, area.Right), left) : area.Right;
            if (std::memchr(row + area.Left, 0, static_cast<size_t>(left - area.Left)) != nullptr ||
                std::memchr(row + right, 0, static_cast<size_t>(area.Right - right)) != nullptr) {
                return false;
            }
        }
        return true;
    }

    uint8_t* Row(int y) { return background_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }

    TGIFImage& image_;
    int width_;
    int height_;
    MemoryClaim claim_;  // a byte a pixel, claimed before it is made
    std::vector<uint8_t> background_;  // 1 where the scene shows background
    std::vector<char> holds_;
    std::vector<char> played_;
};

std::vector<char> BordersCoverOnlyBackground(TGIFImage& image)
{
    TGIFImageList& frames = image.FrameList();
    std::vector<char> result(static_cast<size_t>(frames.ItemCount()), 0);
    bool restoresBackground = false;
    for (int i = 0; i < frames.ItemCount(); ++i) {
        restoresBackground = restoresBackground || PlayedDisposal(*frames.FrameAt(i)) == 2;
    }
    if (!restoresBackground || image.Width() <= 0 || image.Height() <= 0) {
        return result;
    }
    TBackgroundScene scene(image);
    scene.Play(0);
    // Later passes play the loop over what the first pass left. Each frame either covers a pixel
    // with colour, gives it back as background or leaves it, so every pass after the first starts
    // from the same scene: two passes show everything.
    const int loopStart = LoopStartFrame(image);
    if (loopStart >= 0) {
        scene.Play(loopStart);
    }
    for (int i = 0; i < frames.ItemCount(); ++i) {
        result[static_cast<size_t>(i)] = scene.BordersCoverOnlyBackground(i) ? 1 : 0;
    }
    return result;
}

bool HasUndefinedDisposal(TGIFImage& image)
{
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        if (PlayedDisposal(*image.FrameList().FrameAt(i)) >= 4) {
            return true;
        }
    }
    return false;
}

// Whether frame i, which draws nothing, can go with its time added to the frame before it.
bool CanDropEmptyFrame(TGIFImage& image, int i, bool undefinedDisposals)
{
    // The first frame shows the empty screen for its time; nothing before it could do that.
    if (i == 0) {
        return false;
    }
    TGIFSubImage& frame = *image.FrameList().FrameAt(i);
    TGIFSubImage& previous = *image.FrameList().FrameAt(i - 1);
    // Loop, comment and application blocks would go with it (a loop block also marks where later
    // passes start).
    for (int e = 0; e < frame.ExtensionItems().ItemCount(); ++e) {
        if (dynamic_cast<const TGIFGraphicControlExtension*>(frame.ExtensionItems().ItemAt(e)) == nullptr) {
            return false;
        }
    }
    const int disposal = PlayedDisposal(frame);
    // A frame after one with disposal 4 to 7 is drawn differently (disposal 3) or not at all.
    if (disposal >= 4) {
        return false;
    }
    // Playback keeps a scene (and leaves frames with disposal 4 to 7 undrawn) only while some
    // frame has disposal 2 or 3; removing the last one would change that.
    if ((disposal == 2 || disposal == 3) && undefinedDisposals) {
        return false;
    }
    // After a frame that disposes of itself, this frame's time shows the disposed screen, which
    // no other frame shows.
    if (previous.IsBlank() || PlayedDisposal(previous) > 1) {
        return false;
    }
    return PlayedDelay(previous) + PlayedDelay(frame) <= LongestStoredDelay;
}

// The frame before takes over the time the dropped frame was shown.
void FoldDelayIntoPrevious(TGIFSubImage& previous, const TGIFSubImage& dropped)
{
    const int delay = PlayedDelay(previous) + PlayedDelay(dropped);
    TGIFGraphicControlExtension* control = previous.ControlExtension();
    if (control == nullptr) {
        control = new TGIFGraphicControlExtension(&previous);
        previous.ExtensionItems().AppendItem(control);
    }
    control->SetDelayTime(delay);
}

// A frame that changes nothing but must stay (playback would stop at a blank one) keeps a single
// pixel: a transparent one, or its first, which is transparent, repeats what is under it or lies
// off the screen.
void ShrinkToOnePixel(TGIFSubImage& frame)
{
    if (frame.FrameWidth() == 1 && frame.FrameHeight() == 1) {
        return;
    }
    // A transparent index the table lost in sorting cannot be written.
    const int transparent = TransparentIndexOf(frame);
    const bool writable = transparent >= 0 && transparent < frame.ActiveTable().EntryCount();
    const uint8_t kept = writable ? static_cast<uint8_t>(transparent) : frame.PixelRow(0)[0];
    frame.SetFrameBounds(frame.FrameLeft(), frame.FrameTop(), 1, 1);
    frame.WritablePixelBuffer()[0] = kept;
}

// The part of each frame, in its own coordinates, that must stay: every pixel that changes the
// screen or, when repeated pixels are to stay, every pixel it draws; and for a frame of disposal 2
// (which gives its area back to the background) what it covers that is not background. nullopt
// for frames to leave as they are: those no pass draws, and those of disposal 2 whose borders
// cover more than background. `merged`: what the merge pass found each frame must keep, when it
// ran.
KeptAreas AreasToKeep(TGIFImage& image, bool repeatsStay, const std::optional<KeptAreas>& merged)
{
    KeptAreas areas;
    if (merged) {
        areas = *merged;
    } else {
        const Animation animation = Animation::FromDocument(image);
        areas.resize(static_cast<size_t>(image.FrameList().ItemCount()));
        VisitScreensUnderFrames(animation, [&](int i, const ScreensUnder& under) {
            const AnimationFrame& frame = *animation.Frames[static_cast<size_t>(i)];
            const TRect drawn =
                repeatsStay ? OpaqueBounds(*image.FrameList().FrameAt(i))
                            : ChangesOf(frame, animation.ColorsOf(frame), under, animation.Width, animation.Height).Area;
            areas[static_cast<size_t>(i)] = KeptArea(frame, drawn, under, animation.Width, animation.Height);
        });
    }
    const std::vector<char> bordersCoverOnlyBackground = BordersCoverOnlyBackground(image);
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        if (PlayedDisposal(*image.FrameList().FrameAt(i)) == 2 && bordersCoverOnlyBackground[static_cast<size_t>(i)] == 0) {
            areas[static_cast<size_t>(i)] = std::nullopt;
        }
    }
    return areas;
}

void CropFrame(TGIFImage& image, int i, const TRect& kept, bool undefinedDisposals)
{
    TGIFSubImage& frame = *image.FrameList().FrameAt(i);
    if (!kept.IsEmpty()) {
        frame.CropTo(kept);
        return;
    }
    if (CanDropEmptyFrame(image, i, undefinedDisposals)) {
        FoldDelayIntoPrevious(*image.FrameList().FrameAt(i - 1), frame);
        image.FrameList().DeleteItem(i);
        return;
    }
    ShrinkToOnePixel(frame);
}

// Decided for every frame first, from the frames as they are, then done from the last frame
// backwards, so that dropping a frame leaves the decisions for the frames before it in place.
void CropTransparent(TGIFImage& image, bool repeatsStay, const std::optional<KeptAreas>& merged,
                     TOptimizeProgress& progress)
{
    const KeptAreas areas = AreasToKeep(image, repeatsStay, merged);
    const bool undefinedDisposals = HasUndefinedDisposal(image);
    for (int i = image.FrameList().ItemCount() - 1; i >= 0; --i) {
        if (areas[static_cast<size_t>(i)]) {
            CropFrame(image, i, *areas[static_cast<size_t>(i)], undefinedDisposals);
        }
        progress.Advance(1);
    }
}

// Interlacing only orders the rows for a picture that arrives slowly; playback shows the same.
// Each interlaced frame is stored in whichever order codes smaller (row order mostly: the rows
// that follow each other are alike, and a full string table goes on coding only in row order).
void ChooseRowOrder(TGIFImage& image)
{
    TGIFImageList& frames = image.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage& frame = *frames.FrameAt(i);
        if (!frame.IsInterlaced() || frame.IsBlank()) {
            continue;
        }
        const int bits = frame.LocalTable().EntryCount() > 0 ? frame.LocalTable().TableBits() : image.MaxBitsPerPixel();
        const std::vector<uint8_t> pixels(frame.PixelBuffer(), frame.PixelBuffer() + frame.PixelBufferSize());
        if (CodedSize(pixels, frame.FrameWidth(), frame.FrameHeight(), bits) <=
            CodedSize(pixels, frame.FrameWidth(), frame.FrameHeight(), bits, true)) {
            frame.ImageDescriptor().PackedFields &= static_cast<uint8_t>(~idInterlaced);
        }
    }
}

}  // namespace

void TGIFImage::OptimizeColorTables()
{
    TColorMapOptimizer(*this).Optimize();
}

void TGIFImage::OptimizeFrames(TOptimizeFlags options)
{
    const int count = FrameList().ItemCount();
    if (count == 0) {
        return;
    }
    StopAllPainters();
    // No painter may render a frame while the passes change it.
    TThreadList<TGIFPainter*>::Guard painters(PainterList());
    Progress(this, TProgressStage::psStarting, 0, false, TRect{}, OptimizingMessage);
    try {
        TOptimizeProgress progress(*this, 6 * count);
        if ((options & ofSortTables) != 0) {
            SortTables(*this, progress);
        }
        progress.Advance(2 * count);
        std::optional<KeptAreas> merged;
        if ((options & ofMergeUnchanged) != 0) {
            merged = MergeUnchanged(*this, progress);
        } else {
            progress.Advance(count);
        }
        if ((options & ofCropTransparent) != 0) {
            // Without the merge pass the pixels that repeat the screen stay, and so do the borders
            // they fill.
            CropTransparent(*this, (options & ofMergeUnchanged) == 0, merged, progress);
        } else {
            progress.Advance(count);
        }
        ChooseRowOrder(*this);
        progress.Advance(count);
    } catch (...) {
        Progress(this, TProgressStage::psEnding, 0, true, TRect{}, OptimizingMessage);
        throw;
    }
    Progress(this, TProgressStage::psEnding, 100, true, TRect{}, OptimizingMessage);
}
