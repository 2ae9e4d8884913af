#pragma once

#include "gif/PlaybackOptions.h"
#include "gif/PlaybackPosition.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/TEvent.h"
#include "platform/TThread.h"

#include "platform/MemoryClaim.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class TBitmap;
class TCanvas;
class TClock;
class TGIFImage;
class TGIFPainter;
class TGIFSubImage;
class TPlaybackSchedule;

using TGIFPainterEvent = std::function<void(TGIFPainter* painter)>;

// Plays a document onto a canvas: shows the frames one after another with their delays, disposal
// methods and the loop count of the document.
//
// A threaded painter (poBackgroundThread) keeps time and renders frame bitmaps ahead on its own
// thread; every drawing step and every event runs on the main thread (TThread::Synchronize). It
// frees itself when its play ends and leaves the document's PainterList then. Without
// poBackgroundThread, StartPainting plays the whole animation on the calling thread.
//
// A painter that was told to stop draws nothing more: the check is made on the main thread right
// before each step, where the canvas it draws on may be freed.
class TGIFPainter : public TThread {
public:
    // slot, when given, is the caller's variable that points at this painter; it is cleared when
    // the painter goes away.
    TGIFPainter(TGIFImage* image, TCanvas* canvas, const TRect& rect, TPlaybackOptions options,
                TGIFPainter** slot);
    ~TGIFPainter() override;
    const char* ClassName() const override { return "TGIFPainter"; }

    void StartPainting();
    // Marks the painter terminated and wakes it so that it ends promptly; any thread may call it.
    void StopPainting();

    TGIFImage* PaintedImage() const { return paintedImage_.load(); }
    // The document goes away: the painter must not touch it any more.
    void DetachImage() { paintedImage_.store(nullptr); }
    TCanvas* TargetCanvas() const { return targetCanvas_; }
    const TRect& TargetRect() const { return targetRect_; }
    TPlaybackOptions PainterOptions() const { return painterOptions_; }
    int PainterSpeed() const { return painterSpeed_; }
    bool IsThreaded() const { return (painterOptions_ & poBackgroundThread) != 0; }

    // Index of the frame being shown; -1 before and after play. Event handlers may set it to jump.
    int ActiveFrame() const { return activeFrame_.load(); }
    void SetActiveFrame(int index) { activeFrame_.store(index); }
    int CurrentDisposal() const { return currentDisposal_; }
    int PreviousDisposal() const { return previousDisposal_; }
    bool FirstFramePainted() const { return firstFramePainted_.load(); }
    // Execute has returned: nothing more will be painted.
    bool PlayEnded() const { return playEnded_.load(); }
    // A step of this painter (a paint or an event handler) is running on the main thread right
    // now; whoever stops the painter from inside such a step must not wait for it to end.
    bool InPaintStep() const { return inPaintStep_.load(); }
    TColor BackgroundColor() const { return backgroundColor_; }

    TBitmap* SceneBuffer() const { return sceneBuffer_.get(); }
    TBitmap* WorkBuffer() const { return workBuffer_.get(); }
    TBitmap* BackgroundCopy() const { return backgroundCopy_.get(); }
    TEvent* WakeEvent() const { return wakeEvent_.get(); }

    // An exception that ended the play, or none.
    std::exception_ptr CapturedError() const { return capturedError_; }

    // The clock the play keeps time by (the system's unless a test hands in its own); set it
    // before StartPainting.
    void SetClock(TClock& clock) { clock_ = &clock; }

    // Goes on from where a play of another version of the animation stood (call before
    // StartPainting): the first frame shown is position.frame, drawn at once over underlay (the
    // screen the frames before it left, as large as the target rect), the frame after it comes at
    // position.nextDue, and the passes through the loop count on from position.pass.
    void ResumeFrom(const TPlaybackPosition& position, TCanvas& underlay);

    // Shows one frame the way the play loop does (disposal of the frame before it included), on
    // the calling thread. For tools that step through an animation without timing.
    void ShowFrame(int index);

    TGIFPainterEvent OnPlayStart;
    TGIFPainterEvent OnFrameShow;
    TGIFPainterEvent OnFrameShown;
    TGIFPainterEvent OnPlayRepeat;
    TGIFPainterEvent OnPlayEnd;

protected:
    void Execute() override;
    void DoTerminate() override;

private:
    void PlayLoop();
    // Renders the frame ahead, then waits until it is due: the delay of the frame before (in
    // hundredths; 0 before the first frame) after the moment that one was due.
    void WaitForFrame(TPlaybackSchedule& schedule, int delay, int frameIndex);
    // Renders the frame ahead, then waits until the schedule's deadline.
    void WaitUntilDue(TPlaybackSchedule& schedule, int frameIndex);
    // Paints the active frame and records the position it makes, on the main thread.
    void ShowActiveFrame(const TPlaybackPosition& position);
    // Hands the position as it stands to the document when this painter plays its Draw, the play
    // the window resumes from after an edit.
    void RecordPosition(const TPlaybackPosition& position);
    // Runs a step on the main thread unless the painter is terminated (checked there too).
    void CallInPaintContext(const std::function<void()>& step);
    void FireEvent(const TGIFPainterEvent& event);
    void PaintActiveFrame();
    void PaintFrameSimple();
    void PaintFrameComposed();
    void RestoreFrameArea(TGIFSubImage& frame);
    // Frame i of the painted document, or nullptr when it has gone or has fewer frames.
    TGIFSubImage* FrameAt(int index) const;
    int FrameCount() const;
    // Leaves the document's PainterList and clears the slot; frees the buffers.
    void ReleasePainter();

    std::atomic<TGIFImage*> paintedImage_;
    TCanvas* targetCanvas_;
    TRect targetRect_;
    TPlaybackOptions painterOptions_;
    int painterSpeed_ = 100;
    std::atomic<int> activeFrame_{-1};
    int currentDisposal_ = 0;
    int previousDisposal_ = 1;
    std::unique_ptr<TBitmap> sceneBuffer_;
    std::unique_ptr<TBitmap> workBuffer_;
    std::unique_ptr<TBitmap> backgroundCopy_;
    MemoryClaim buffersClaim_;  // the buffers above, held against the memory budget
    TColor backgroundColor_ = clWhite;
    std::atomic<bool> firstFramePainted_{false};
    std::atomic<bool> playEnded_{false};
    std::atomic<bool> inPaintStep_{false};
    TGIFPainter** painterSlot_;
    std::unique_ptr<TEvent> wakeEvent_;
    std::exception_ptr capturedError_;
    TClock* clock_;
    std::optional<TPlaybackPosition> resumeFrom_;
};
