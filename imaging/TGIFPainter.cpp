#include "imaging/TGIFPainter.h"

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFExtensionList.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"
#include "imaging/TPlaybackSchedule.h"
#include "platform/Clock.h"
#include "platform/MemoryBudget.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TThreadList.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// A painter without wake event (one that plays on the calling thread) sleeps in slices so that it
// still notices a stop request.
constexpr int SleepSlice = 20;

// A bitmap of the rectangle's size holding what the canvas shows there.
std::unique_ptr<TBitmap> CopyOfCanvas(TCanvas& canvas, const TRect& rect, TColor brush)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(rect.Width(), rect.Height());
    TCanvas& target = bitmap->Canvas();
    target.Brush.Color = brush;
    target.CopyMode = TCopyMode::cmSrcCopy;
    target.CopyRect(Bounds(0, 0, rect.Width(), rect.Height()), canvas, rect);
    return bitmap;
}

// A painter composes on its target and keeps up to three pictures of the target's size besides.
// A file declares the screen's size, so the lot is checked against the memory budget before any
// of it is allocated.
void RequireComposingMemory(const TRect& rect, int buffers)
{
    constexpr uint64_t kBytesPerPixel = 4;
    const uint64_t pixels = static_cast<uint64_t>(std::max(rect.Width(), 0)) * static_cast<uint64_t>(std::max(rect.Height(), 0));
    MemoryBudget::Require(pixels * kBytesPerPixel * static_cast<uint64_t>(1 + buffers),
                          "Composing frames on " + std::to_string(rect.Width()) + " x " + std::to_string(rect.Height()) +
                              " pixels");
}

// The frame's looping extension, the first when it has several; nullptr without one.
TGIFAppExtNSLoop* LoopExtensionOf(TGIFSubImage& frame)
{
    TGIFExtensionList& extensions = frame.ExtensionItems();
    for (int i = 0; i < extensions.ItemCount(); ++i) {
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extensions.ExtensionAt(i))) {
            return loop;
        }
    }
    return nullptr;
}

// Passes a play has left, the one under way included, for a loop count (0: for ever) when `pass`
// passes have begun. A loop count lowered below the passes played ends the play with the pass
// under way.
constexpr int PlaysForever = -1;
int PassesLeft(int loopCount, int pass) { return loopCount == 0 ? PlaysForever : std::max(1, loopCount - (pass - 1)); }

} // namespace

TGIFPainter::TGIFPainter(TGIFImage* image, TCanvas* canvas, const TRect& rect, TPlaybackOptions options,
                         TGIFPainter** slot)
    : TThread(true), paintedImage_(image), targetCanvas_(canvas), targetRect_(rect), painterOptions_(options),
      painterSlot_(slot), clock_(&SystemClock())
{
    painterSpeed_ = image->PlaybackSpeed();
    SetFreeOnTerminate(true);

    const int frameCount = image->FrameList().ItemCount();
    if ((options & poBackgroundThread) != 0 && (options & poPlayFrames) != 0 && frameCount > 1) {
        wakeEvent_ = std::make_unique<TEvent>();
    }

    if (image->PaintBackground() != clNone) {
        backgroundColor_ = ColorToRGB(image->PaintBackground());
    } else if (image->GlobalTable().EntryCount() > 0) {
        backgroundColor_ = image->BackgroundColorValue();
    } else {
        backgroundColor_ = ColorToRGB(clWindow);
    }

    unsigned disposals = 0;
    for (int i = 0; i < frameCount; ++i) {
        disposals |= 1u << (PlayedDisposal(*image->FrameList().FrameAt(i)) & 7);
    }
    const bool restoresBackground = (disposals & (1u << 2)) != 0;
    const bool restoresPrevious = (disposals & (1u << 3)) != 0;
    // Only disposal to background or to the previous picture needs to remember what was there;
    // every other animation draws straight onto the target.
    const bool copiesBackground = canvas != nullptr && restoresBackground && (options & poUseTransparency) != 0;
    const bool buffersScenes = canvas != nullptr && (restoresBackground || restoresPrevious);
    RequireComposingMemory(rect, (copiesBackground ? 1 : 0) + (buffersScenes ? 2 : 0));
    if (copiesBackground) {
        backgroundCopy_ = CopyOfCanvas(*canvas, rect, backgroundColor_);
    }
    if (buffersScenes) {
        sceneBuffer_ = CopyOfCanvas(*canvas, rect, backgroundColor_);
        workBuffer_ = std::make_unique<TBitmap>();
        workBuffer_->SetSize(rect.Width(), rect.Height());
        workBuffer_->Canvas().Brush.Color = backgroundColor_;
        workBuffer_->Canvas().CopyMode = TCopyMode::cmSrcCopy;
    }
    // Each buffer asked the budget as it was made; from now on they count as held beside the rest
    // of the work.
    uint64_t held = 0;
    for (const TBitmap* buffer : {backgroundCopy_.get(), sceneBuffer_.get(), workBuffer_.get()}) {
        if (buffer != nullptr) {
            held += static_cast<uint64_t>(buffer->Width()) * static_cast<uint64_t>(buffer->Height()) *
                    static_cast<uint64_t>(buffer->BitsPerPixel()) / 8;
        }
    }
    buffersClaim_ = MemoryClaim(held, "Composing frames on " + std::to_string(rect.Width()) + " x " +
                                          std::to_string(rect.Height()) + " pixels");
}

TGIFPainter::~TGIFPainter()
{
    // A play that failed on the painter's own thread has nobody to tell but the main thread's
    // error handler; raising from here would end the program.
    if (capturedError_) {
        ReportThreadError(capturedError_);
    }
}

void TGIFPainter::StartPainting()
{
    if (IsThreaded()) {
        Start();
        return;
    }
    // Played on the calling thread, start to end; the painter then frees itself like a thread would.
    Execute();
    DoTerminate();
    const std::exception_ptr error = capturedError_;
    capturedError_ = nullptr;
    delete this;
    if (error) {
        std::rethrow_exception(error);
    }
}

void TGIFPainter::StopPainting()
{
    Terminate();
    if (wakeEvent_) {
        wakeEvent_->SetEvent();
    }
    SetPriority(TThreadPriority::tpNormal);
    // A painter that never ran must still run to its end to leave the painter list.
    if (IsThreaded() && Suspended()) {
        Resume();
    }
}

TGIFSubImage* TGIFPainter::FrameAt(int index) const
{
    TGIFImage* image = paintedImage_.load();
    if (image == nullptr || index < 0 || index >= image->FrameList().ItemCount()) {
        return nullptr;
    }
    return image->FrameList().FrameAt(index);
}

int TGIFPainter::FrameCount() const
{
    TGIFImage* image = paintedImage_.load();
    return image != nullptr ? image->FrameList().ItemCount() : 0;
}

void TGIFPainter::Execute()
{
    try {
        PlayLoop();
    } catch (...) {
        Terminate();
        capturedError_ = std::current_exception();
    }
    activeFrame_ = -1;
}

void TGIFPainter::PlayLoop()
{
    const int firstFrame = resumeFrom_ ? resumeFrom_->frame : 0;
    activeFrame_ = firstFrame;
    FireEvent(OnPlayStart);
    firstFramePainted_ = false;
    int pass = resumeFrom_ ? resumeFrom_->pass : 1;
    int loopsLeft = 1;
    int loopStart = 0;
    bool loopSeen = false;
    // A resumed play counts its passes by a looping extension that came before its first frame.
    for (int i = 0; i < firstFrame && !loopSeen; ++i) {
        if (TGIFSubImage* frame = FrameAt(i); TGIFAppExtNSLoop* loop = frame ? LoopExtensionOf(*frame) : nullptr) {
            loopSeen = true;
            loopsLeft = PassesLeft(loop->LoopCount(), pass);
            loopStart = i;
        }
    }
    // The frame on screen when the play was handed over stays until it was due to go, whatever its
    // delay is now: an edited delay counts from the next time the frame is shown.
    std::optional<int64_t> handedOverDue;
    if (resumeFrom_) {
        handedOverDue = resumeFrom_->nextDue;
    }
    bool dueSet = false;
    int passStart = firstFrame;
    int delay = 0;
    previousDisposal_ = 1;
    TPlaybackSchedule schedule(painterSpeed_);
    schedule.Start(clock_->Now());

    while (loopsLeft != 0 && !Terminated()) {
        activeFrame_ = passStart;
        if (firstFramePainted_) {
            FireEvent(OnPlayRepeat);
        }
        while (activeFrame_ < FrameCount() && !Terminated()) {
            TGIFSubImage* frame = FrameAt(activeFrame_);
            if (frame == nullptr || frame->IsBlank()) {
                break;
            }
            if (dueSet) {
                WaitUntilDue(schedule, activeFrame_);
                dueSet = false;
            } else {
                WaitForFrame(schedule, delay, activeFrame_);
            }
            if (Terminated()) {
                break;
            }
            FireEvent(OnFrameShow);
            if (Terminated()) {
                break;
            }
            // The handler may have moved the play to another frame.
            frame = FrameAt(activeFrame_);
            if (frame == nullptr) {
                break;
            }

            if (TGIFAppExtNSLoop* loop = loopSeen ? nullptr : LoopExtensionOf(*frame)) {
                loopSeen = true;
                loopsLeft = PassesLeft(loop->LoopCount(), pass);
                loopStart = activeFrame_;
            }
            currentDisposal_ = PlayedDisposal(*frame);
            delay = PlayedDelay(*frame);
            const int64_t nextDue = handedOverDue.value_or(
                schedule.Deadline() + TPlaybackSchedule::DelayMilliseconds(delay, painterSpeed_));
            ShowActiveFrame(TPlaybackPosition{activeFrame_, pass, nextDue});
            previousDisposal_ = currentDisposal_;
            if (Terminated()) {
                break;
            }
            if (handedOverDue) {
                schedule.Start(*handedOverDue);
                handedOverDue.reset();
                dueSet = true;
            }

            const int shown = activeFrame_;
            FireEvent(OnFrameShown);
            if (Terminated()) {
                break;
            }
            if (activeFrame_ == shown) {
                ++activeFrame_;
            }
            if ((painterOptions_ & poPlayFrames) == 0) {
                break;
            }
        }
        if (loopsLeft > 0) {
            --loopsLeft;
        }
        ++pass;
        passStart = loopStart;
        if ((painterOptions_ & poPlayFrames) == 0 || (painterOptions_ & poRepeat) == 0) {
            break;
        }
    }
    activeFrame_ = -1;
    FireEvent(OnPlayEnd);
}

void TGIFPainter::WaitForFrame(TPlaybackSchedule& schedule, int delay, int frameIndex)
{
    if (delay <= 0) {
        clock_->Sleep(0);
        return;
    }
    schedule.Advance(delay);
    WaitUntilDue(schedule, frameIndex);
}

void TGIFPainter::WaitUntilDue(TPlaybackSchedule& schedule, int frameIndex)
{
    // Rendering now lets the wait absorb the time it takes.
    if (TGIFSubImage* frame = FrameAt(frameIndex)) {
        frame->GetFrameBitmap();
    }
    for (int64_t left = schedule.WaitFrom(clock_->Now()); left > 0 && !Terminated();
         left = schedule.WaitFrom(clock_->Now())) {
        if (wakeEvent_) {
            // Signalled only to stop; the loop's check of Terminated ends the wait then.
            clock_->WaitFor(*wakeEvent_, left);
        } else {
            clock_->Sleep(static_cast<int>(std::min<int64_t>(left, SleepSlice)));
        }
    }
}

void TGIFPainter::ShowActiveFrame(const TPlaybackPosition& position)
{
    CallInPaintContext([this, &position] {
        PaintActiveFrame();
        RecordPosition(position);
    });
}

void TGIFPainter::RecordPosition(const TPlaybackPosition& position)
{
    if (TGIFImage* image = paintedImage_.load()) {
        TThreadList<TGIFPainter*>::Guard painters(image->PainterList());
        if (image->DrawPainter() == this) {
            image->SetPlayPosition(position);
        }
    }
}

void TGIFPainter::ResumeFrom(const TPlaybackPosition& position, TCanvas& underlay)
{
    resumeFrom_ = position;
    const TRect area = Bounds(0, 0, targetRect_.Width(), targetRect_.Height());
    const auto copyUnderlay = [&](TCanvas& canvas, const TRect& rect) {
        const TCopyMode mode = canvas.CopyMode;
        canvas.CopyMode = TCopyMode::cmSrcCopy;
        canvas.CopyRect(rect, underlay, area);
        canvas.CopyMode = mode;
    };
    if (targetCanvas_ != nullptr) {
        copyUnderlay(*targetCanvas_, targetRect_);
    }
    if (sceneBuffer_) {
        copyUnderlay(sceneBuffer_->Canvas(), area);
    }
}

void TGIFPainter::CallInPaintContext(const std::function<void()>& step)
{
    if (Terminated()) {
        return;
    }
    // The stop request and the freeing of the target both happen on the main thread, so the
    // check made there, right before the step, is the one that counts.
    const auto guarded = [this, &step] {
        if (Terminated()) {
            return;
        }
        inPaintStep_ = true;
        try {
            step();
        } catch (...) {
            inPaintStep_ = false;
            throw;
        }
        inPaintStep_ = false;
    };
    if (IsThreaded()) {
        TThread::Synchronize(guarded);
    } else {
        guarded();
    }
}

void TGIFPainter::FireEvent(const TGIFPainterEvent& event)
{
    if (event) {
        CallInPaintContext([this, &event] { event(this); });
    }
}

void TGIFPainter::ShowFrame(int index)
{
    TGIFSubImage* frame = FrameAt(index);
    if (frame == nullptr || frame->IsBlank()) {
        return;
    }
    activeFrame_ = index;
    currentDisposal_ = PlayedDisposal(*frame);
    PaintActiveFrame();
    previousDisposal_ = currentDisposal_;
}

void TGIFPainter::PaintActiveFrame()
{
    TGIFImage* image = paintedImage_.load();
    if (image == nullptr || targetCanvas_ == nullptr || FrameAt(activeFrame_) == nullptr) {
        return;
    }
    // Another painter of the document may be rendering ahead meanwhile; frame bitmaps and
    // palettes are made and dropped under the painter list's lock.
    TThreadList<TGIFPainter*>::Guard painters(image->PainterList());
    if (sceneBuffer_) {
        PaintFrameComposed();
    } else {
        PaintFrameSimple();
    }
}

void TGIFPainter::PaintFrameSimple()
{
    TGIFSubImage* frame = FrameAt(activeFrame_);
    frame->DrawFrameScaled(*targetCanvas_, targetRect_, (painterOptions_ & poUseTransparency) != 0);
    firstFramePainted_ = true;
}

void TGIFPainter::PaintFrameComposed()
{
    TGIFSubImage* frame = FrameAt(activeFrame_);
    const TRect bufferArea = Bounds(0, 0, targetRect_.Width(), targetRect_.Height());
    TCanvas* surface = nullptr;
    TRect surfaceArea = bufferArea;
    bool copyToTarget = false;

    switch (currentDisposal_) {
    case 0:
    case 1:
    case 2:
        surface = &sceneBuffer_->Canvas();
        copyToTarget = true;
        break;
    case 3:
        if (previousDisposal_ <= 1) {
            // The scene stays as it is, so the next frame starts from the picture before this one.
            surface = targetCanvas_;
            surfaceArea = targetRect_;
        } else if (previousDisposal_ <= 3) {
            TCanvas& work = workBuffer_->Canvas();
            work.CopyMode = TCopyMode::cmSrcCopy;
            work.CopyRect(bufferArea, sceneBuffer_->Canvas(), bufferArea);
            surface = &work;
            copyToTarget = true;
        }
        break;
    default:
        break;  // undefined disposal methods: the frame is not drawn, but its delay is honoured
    }

    if (surface != nullptr) {
        HPALETTE palette = frame->FramePalette();
        const HPALETTE previous = surface->SelectPalette(palette ? palette : SystemPalette20());
        surface->RealizePalette();
        frame->DrawFrameScaled(*surface, surfaceArea, (painterOptions_ & poUseTransparency) != 0);
        if (copyToTarget) {
            const TCopyMode mode = targetCanvas_->CopyMode;
            targetCanvas_->CopyMode = TCopyMode::cmSrcCopy;
            targetCanvas_->CopyRect(targetRect_, *surface, surfaceArea);
            targetCanvas_->CopyMode = mode;
        }
        surface->SelectPalette(previous);
        if (currentDisposal_ == 2) {
            RestoreFrameArea(*frame);
        }
    }
    firstFramePainted_ = true;
}

void TGIFPainter::RestoreFrameArea(TGIFSubImage& frame)
{
    TCanvas& scene = sceneBuffer_->Canvas();
    const TRect area = frame.ScaleFrameRect(Bounds(0, 0, targetRect_.Width(), targetRect_.Height()));
    if ((painterOptions_ & poUseTransparency) != 0 && backgroundCopy_) {
        scene.CopyMode = TCopyMode::cmSrcCopy;
        scene.CopyRect(area, backgroundCopy_->Canvas(), area);
    } else {
        scene.Brush.Color = backgroundColor_;
        scene.FillRect(area);
    }
}

void TGIFPainter::DoTerminate()
{
    playEnded_ = true;
    ReleasePainter();
}

void TGIFPainter::ReleasePainter()
{
    if (TGIFImage* image = paintedImage_.load()) {
        TThreadList<TGIFPainter*>::Guard painters(image->PainterList());
        if (painterSlot_ != nullptr && *painterSlot_ == this) {
            *painterSlot_ = nullptr;
        }
        painters->erase(std::remove(painters->begin(), painters->end(), this), painters->end());
        paintedImage_ = nullptr;
    }
    // Nobody reaches the painter any more: stop requests come only through the list or the slot.
    sceneBuffer_.reset();
    workBuffer_.reset();
    backgroundCopy_.reset();
    buffersClaim_ = MemoryClaim();
}
