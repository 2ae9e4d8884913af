// The document as a picture: Draw shows the first frame, or starts a painter that animates the
// document into a cached composite; stopping and resetting that machinery.

#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TGIFPainter.h"
#include "imaging/TScreenStepper.h"
#include "platform/Clock.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TThread.h"
#include "platform/TThreadList.h"

#include <algorithm>

namespace {

using PainterLock = TThreadList<TGIFPainter*>::Guard;

// While the main thread waits for painters, it serves their requests; a short timed wait instead
// of spinning leaves the processor to the painters.
void ServePainters()
{
    if (IsMainThread()) {
        CheckSynchronize(1);
    } else {
        Sleep(1);
    }
}

} // namespace

TGIFPainter* TGIFImage::CreatePainter(TGIFPainter** slot, TCanvas* canvas, TPlaybackOptions options, const TRect& rect)
{
    if (FrameList().ItemCount() == 0 || rect.IsEmpty()) {
        if (slot != nullptr) {
            *slot = nullptr;
        }
        return nullptr;
    }
    auto* painter = new TGIFPainter(this, canvas, rect, options, slot);
    painter->OnPlayStart = OnPlayStart;
    painter->OnFrameShow = OnFrameShow;
    painter->OnFrameShown = OnFrameShown;
    painter->OnPlayRepeat = OnPlayRepeat;
    painter->OnPlayEnd = OnPlayEnd;
    {
        PainterLock painters(PainterList());
        painters->push_back(painter);
        if (slot != nullptr) {
            *slot = painter;
        }
    }
    painter->SetPriority(painterPriority_);
    return painter;
}

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect)
{
    if (isPainting_ || FrameList().ItemCount() == 0) {
        return;
    }
    struct PaintingFlag {
        bool& flag;
        explicit PaintingFlag(bool& f) : flag(f) { flag = true; }
        ~PaintingFlag() { flag = false; }
    } painting(isPainting_);

    const bool animated = FrameList().ItemCount() > 1 && (playbackOptions_ & poPlayFrames) != 0;
    if (!animated) {
        const int count = FrameList().ItemCount();
        const int index = stillFrameIndex_ >= 0 && stillFrameIndex_ < count ? stillFrameIndex_ : 0;
        FrameList().FrameAt(index)->DrawFrameScaled(canvas, rect, (playbackOptions_ & poUseTransparency) != 0);
        return;
    }

    {
        PainterLock painters(PainterList());
        if (cachedBitmap_) {
            canvas.StretchDraw(rect, *cachedBitmap_);
            return;
        }
        if (drawPainter_ != nullptr && drawPainter_->TargetCanvas() == &canvas && drawPainter_->TargetRect() == rect) {
            return;  // already animating there
        }
    }
    // Not under the lock: the painter being stopped needs it to leave the list.
    StopDrawing();

    TGIFPainter* painter = nullptr;
    {
        PainterLock painters(PainterList());
        auto composite = std::make_unique<TBitmap>();
        composite->SetPalette(CopyPalette(GetPalette()));
        composite->SetSize(GetWidth(), GetHeight());
        TCanvas& target = composite->Canvas();
        target.CopyMode = TCopyMode::cmSrcCopy;
        target.CopyRect(Bounds(0, 0, GetWidth(), GetHeight()), canvas, rect);
        WireCompositeNotification(*composite);
        cachedBitmap_ = std::move(composite);
        painter = CreatePainter(&drawPainter_, &cachedBitmap_->Canvas(), playbackOptions_,
                                Bounds(0, 0, GetWidth(), GetHeight()));
        if (painter == nullptr) {
            return;
        }
        if (playbackClock_ != nullptr) {
            painter->SetClock(*playbackClock_);
        }
        playPosition_ = TPlaybackPosition{};
        if (resumePlayFrom_) {
            ResumeDrawPainter(*painter, *cachedBitmap_);
        }
    }
    painter->StartPainting();

    // Show at least the first frame before returning. The lock is taken only to look: a painter
    // that ends right away needs it to leave the list.
    for (;;) {
        {
            PainterLock painters(PainterList());
            TGIFPainter* current = drawPainter_;
            if (current == nullptr || current->Terminated() || current->FirstFramePainted() || current->PlayEnded()) {
                break;
            }
        }
        ServePainters();
    }

    PainterLock painters(PainterList());
    if (TBitmap* composite = CompositeBitmap()) {
        canvas.StretchDraw(rect, *composite);
    }
}

void TGIFImage::ResumeDrawPainter(TGIFPainter& painter, const TBitmap& composite)
{
    TPlaybackPosition position = *resumePlayFrom_;
    resumePlayFrom_.reset();
    position.frame = std::clamp(position.frame, 0, FrameList().ItemCount() - 1);
    // The frames before the one shown first leave their screen over what the composite starts
    // with, as they would have had they been played.
    TBitmap underlay;
    underlay.Assign(&composite);
    try {
        TScreenStepper stepper(*this, underlay.Canvas());
        stepper.StepTo(position.frame - 1);
        painter.ResumeFrom(position, stepper.ScreenUnderNext());
    } catch (...) {
        // A frame that cannot be drawn (or no memory to compose with): the play starts over from
        // the first frame, and shows the failure as a play does when it reaches that frame.
    }
}

TPlaybackPosition TGIFImage::PlayPosition()
{
    PainterLock painters(PainterList());
    // Handed over but not drawn yet: still where the play it replaces stood.
    return resumePlayFrom_.value_or(playPosition_);
}

void TGIFImage::WireCompositeNotification(TBitmap& composite)
{
    // Every picture the painter composes is a change of the document: the control showing it
    // repaints, which brings it back to Draw.
    composite.OnChange = [this](TObject*) { Changed(this); };
}

TBitmap* TGIFImage::CompositeBitmap()
{
    if (FrameList().ItemCount() == 0) {
        return nullptr;
    }
    PainterLock painters(PainterList());
    if (cachedBitmap_) {
        return cachedBitmap_.get();
    }
    auto composite = std::make_unique<TBitmap>();
    TGIFSubImage* first = FrameList().FrameAt(0);
    if (first->FrameWidth() == GetWidth() && first->FrameHeight() == GetHeight()) {
        if (TBitmap* bitmap = first->GetFrameBitmap()) {
            composite->Assign(bitmap);
        }
    } else {
        composite->SetPalette(CopyPalette(GetPalette()));
        composite->SetSize(GetWidth(), GetHeight());
        first->DrawFrameScaled(composite->Canvas(), Bounds(0, 0, GetWidth(), GetHeight()), false);
    }
    WireCompositeNotification(*composite);
    cachedBitmap_ = std::move(composite);
    return cachedBitmap_.get();
}

void TGIFImage::StopDrawing()
{
    for (;;) {
        {
            PainterLock painters(PainterList());
            TGIFPainter* painter = drawPainter_;
            if (painter == nullptr) {
                break;
            }
            painter->StopPainting();
            // A painter playing on this thread, or one whose own step asked for the stop, ends
            // only after we return: waiting for it here would never end.
            if (!painter->IsThreaded() || painter->InPaintStep()) {
                break;
            }
        }
        ServePainters();
    }
    InvalidateRendering();
}

void TGIFImage::StopAllPainters()
{
    for (;;) {
        int waitFor = 0;
        {
            PainterLock painters(PainterList());
            for (auto it = painters->rbegin(); it != painters->rend(); ++it) {
                TGIFPainter* painter = *it;
                painter->StopPainting();
                if (painter->IsThreaded() && !painter->InPaintStep()) {
                    ++waitFor;
                }
            }
        }
        if (waitFor == 0) {
            break;
        }
        ServePainters();
    }
    InvalidateRendering();
}

void TGIFImage::InvalidateRendering()
{
    PainterLock painters(PainterList());
    if (drawPainter_ != nullptr) {
        drawPainter_->StopPainting();
    }
    cachedBitmap_.reset();
}

void TGIFImage::DetachPainters()
{
    PainterLock painters(PainterList());
    for (TGIFPainter* painter : *painters) {
        painter->DetachImage();
    }
    painters->clear();
    drawPainter_ = nullptr;
}

void TGIFImage::SetPlaybackOptions(TPlaybackOptions options)
{
    if (options == playbackOptions_) {
        return;
    }
    {
        // A painter told to stop may still be rendering a frame ahead, with these options.
        PainterLock painters(PainterList());
        if (drawPainter_ != nullptr) {
            drawPainter_->StopPainting();
        }
        playbackOptions_ = options;
        ResetRendering();
    }
    Changed(this);
}

void TGIFImage::ResetRendering()
{
    // Painter threads render under this lock: no frame bitmap goes while one is being made.
    PainterLock painters(PainterList());
    InvalidateRendering();
    SetPalette(nullptr);
    for (int i = 0; i < FrameList().ItemCount(); ++i) {
        TGIFSubImage* frame = FrameList().FrameAt(i);
        frame->FreeFrameBitmap();
        frame->SetFramePalette(nullptr);
    }
    // A single frame's colours are better kept as the global table, which every viewer honours.
    if (GlobalTable().EntryCount() == 0 && FrameList().ItemCount() == 1) {
        TGIFSubImage* frame = FrameList().FrameAt(0);
        GlobalTable().Assign(&frame->LocalTable());
        frame->LocalTable().ClearTable();
    }
}
