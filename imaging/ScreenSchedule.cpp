#include "imaging/ScreenSchedule.h"

#include "imaging/ActiveArea.h"
#include "imaging/FrameForScreen.h"
#include "imaging/ComposedScreens.h"
#include "imaging/PlaybackScene.h"

#include <string>
#include <unordered_set>
#include <utility>

namespace {

const char* const ApproximatedColors =
    "A screen shows more than 256 colours: its rarest colours were replaced by the nearest kept ones";

// Builds the new animation frame by frame, playing it as it grows.
class ScheduleBuilder {
public:
    ScheduleBuilder(const Animation& source, const OperationFeedback& feedback)
        : source_(source),
          feedback_(feedback),
          screens_(source),
          result_(EmptyLike(source)),
          scene_(source.Width, source.Height, true),
          beforeLast_(scene_),
          screensClaim_(WorkingScreens * PlaybackScene::ScreenBytes(source.Width, source.Height),
                        "Rebuilding frames on " + ScreenText(source)),
          framesClaim_(0, "The rebuilt frames of " + ScreenText(source))
    {
        for (const FramePtr& frame : source.Frames) {
            heldPixels_.insert(frame->Pixels.get());
        }
    }

    void Append(const ScheduledScreen& entry)
    {
        ScreenPixels target = screens_.At(entry.SourceFrame);
        if (!TakeOverOrDraw(entry, target) && !result_.Frames.empty()) {
            // The new frame must leave empty what the frame before shows: that frame gives back
            // its area after it, or a frame rebuilt to cover what must go does.
            const AnimationFrame& last = *result_.Frames.back();
            bool done = false;
            if (last.Disposal() != 2) {
                ReplaceLast(std::make_shared<const AnimationFrame>(last.WithDisposal(2)));
                done = TakeOverOrDraw(entry, target);
            }
            if (!done) {
                ReplaceLast(Rebuilt(lastTarget_, lastEntry_, EmptiedArea(lastTarget_, target)));
                TakeOverOrDraw(entry, target);
            }
        }
        lastTarget_ = std::move(target);
        lastEntry_ = entry;
    }

    // Later passes start at the loop's first frame over what the last frame left: unless that
    // plays as the first pass did, the last frame gives back everything it shows.
    void CloseLoop(const std::vector<ScheduledScreen>& schedule)
    {
        if (result_.Frames.empty()) {
            return;
        }
        const int loopStart = result_.LoopStartFrame();
        if (LaterPassesRepeatFirst(loopStart)) {
            return;
        }
        if (loopStart > 0) {
            // The loop's first frame must then find an empty screen in the first pass too.
            Truncate(loopStart);
            lastEntry_ = schedule[static_cast<size_t>(loopStart - 1)];
            lastTarget_ = screens_.At(lastEntry_.SourceFrame);
            ReplaceLast(Rebuilt(lastTarget_, lastEntry_, ShownArea(lastTarget_, source_.Width, source_.Height)));
            for (size_t i = static_cast<size_t>(loopStart); i < schedule.size(); ++i) {
                Append(schedule[i]);
            }
        }
        ReplaceLast(Rebuilt(lastTarget_, lastEntry_, ShownArea(lastTarget_, source_.Width, source_.Height)));
    }

    Animation Finish()
    {
        for (size_t i = static_cast<size_t>(source_.PlayedFrameCount()); i < source_.Frames.size(); ++i) {
            result_.Frames.push_back(source_.Frames[i]);
        }
        return std::move(result_);
    }

private:
    // Screens held beside the scenes: the one to show, the last one shown and the emptied area.
    static constexpr uint64_t WorkingScreens = 3;

    static std::string ScreenText(const Animation& source)
    {
        return std::to_string(source.Width) + " x " + std::to_string(source.Height) + " pixels";
    }

    static Animation EmptyLike(const Animation& source)
    {
        Animation empty = source;
        empty.Frames.clear();
        return empty;
    }

    // Appends the source frame when it shows target as it stands, else a frame drawing what
    // changes; false when neither can (target leaves empty what is shown now). A frame that
    // cannot hold target's colours changes target into what it shows.
    bool TakeOverOrDraw(const ScheduledScreen& entry, ScreenPixels& target)
    {
        const FramePtr taken = TakenOver(entry);
        if (taken->Disposal() <= 3 && TryAppend(taken, target)) {
            return true;
        }
        bool approximated = false;
        AnimationFrame drawn = FrameForScreen(target, &scene_.Scene(), source_.Width, source_.Height, TRect{},
                                              source_.GlobalColors, &approximated);
        const FramePtr frame = WithEntry(std::move(drawn), entry);
        if (approximated) {
            feedback_.Warn(ApproximatedColors);
            PlaybackScene trial = scene_;
            target = trial.Show(*frame, result_.ColorsOf(*frame));
        }
        return TryAppend(frame, target);
    }

    // The source frame with the entry's delay and blocks, itself when they are its own.
    FramePtr TakenOver(const ScheduledScreen& entry) const
    {
        const FramePtr& frame = source_.Frames[static_cast<size_t>(entry.SourceFrame)];
        if (frame->StoredDelay() == entry.StoredDelay && frame->Extensions == entry.Extensions &&
            frame->ControlPosition == entry.ControlPosition && frame->StartsLoop == entry.StartsLoop) {
            return frame;
        }
        return WithEntry(*frame, entry);
    }

    static FramePtr WithEntry(AnimationFrame frame, const ScheduledScreen& entry)
    {
        if (frame.StoredDelay() != entry.StoredDelay) {
            frame = frame.WithDelay(entry.StoredDelay);
        }
        frame.Extensions = entry.Extensions;
        frame.ControlPosition = entry.ControlPosition;
        frame.StartsLoop = entry.StartsLoop;
        return std::make_shared<const AnimationFrame>(std::move(frame));
    }

    // A frame for the last place that shows target as the last frame did and afterwards gives
    // back at least area.
    FramePtr Rebuilt(const ScreenPixels& target, const ScheduledScreen& entry, const TRect& area) const
    {
        AnimationFrame frame =
            FrameForScreen(target, &beforeLast_.Scene(), source_.Width, source_.Height, area, source_.GlobalColors);
        return WithEntry(frame.WithDisposal(2), entry);
    }

    // Where target shows nothing but shown shows something.
    TRect EmptiedArea(const ScreenPixels& shown, const ScreenPixels& target) const
    {
        ScreenPixels emptied(shown.size(), NothingShown);
        for (size_t i = 0; i < shown.size(); ++i) {
            if (target[i] == NothingShown) {
                emptied[i] = shown[i];
            }
        }
        return ShownArea(emptied, source_.Width, source_.Height);
    }

    bool TryAppend(const FramePtr& frame, const ScreenPixels& target)
    {
        PlaybackScene trial = scene_;
        if (trial.Show(*frame, result_.ColorsOf(*frame)) != target) {
            return false;
        }
        ClaimIfNew(*frame);
        beforeLast_ = std::move(scene_);
        scene_ = std::move(trial);
        result_.Frames.push_back(frame);
        return true;
    }

    // Another last frame that shows the same screen; only what it leaves behind changes.
    void ReplaceLast(const FramePtr& frame)
    {
        ClaimIfNew(*frame);
        scene_ = beforeLast_;
        scene_.Show(*frame, result_.ColorsOf(*frame));
        result_.Frames.back() = frame;
    }

    // Frames drawn from screens hold pixels of their own, which the new animation keeps; the
    // source's stay shared. Counted as they come, never given back: the count stays on the safe
    // side when a frame is replaced.
    void ClaimIfNew(const AnimationFrame& frame)
    {
        if (frame.Pixels && heldPixels_.insert(frame.Pixels.get()).second) {
            framesClaim_.Grow(frame.Pixels->size());
        }
    }

    void Truncate(int count)
    {
        result_.Frames.resize(static_cast<size_t>(count));
        scene_ = PlaybackScene(source_.Width, source_.Height, true);
        beforeLast_ = scene_;
        for (const FramePtr& frame : result_.Frames) {
            beforeLast_ = scene_;
            scene_.Show(*frame, result_.ColorsOf(*frame));
        }
    }

    bool LaterPassesRepeatFirst(int loopStart) const
    {
        PlaybackScene play(source_.Width, source_.Height, true);
        PlaybackScene firstPassAtLoop = play;
        for (size_t i = 0; i < result_.Frames.size(); ++i) {
            play.Show(*result_.Frames[i], result_.ColorsOf(*result_.Frames[i]));
            if (static_cast<int>(i) == loopStart) {
                firstPassAtLoop = play;
            }
        }
        const AnimationFrame& frame = *result_.Frames[static_cast<size_t>(loopStart)];
        play.Show(frame, result_.ColorsOf(frame));
        return play.SameAs(firstPassAtLoop);
    }

    const Animation& source_;
    const OperationFeedback& feedback_;
    ComposedScreens screens_;
    Animation result_;
    PlaybackScene scene_;       // the new animation played up to its last frame
    PlaybackScene beforeLast_;  // ... and up to the frame before
    ScreenPixels lastTarget_;
    ScheduledScreen lastEntry_;
    MemoryClaim screensClaim_;
    MemoryClaim framesClaim_;
    std::unordered_set<const void*> heldPixels_;  // the source's buffers and those counted
};

}  // namespace

ScheduledScreen ScheduledScreen::Of(const Animation& source, int frame)
{
    const AnimationFrame& f = *source.Frames[static_cast<size_t>(frame)];
    return ScheduledScreen{frame, f.StoredDelay(), f.Extensions, f.ControlPosition, f.StartsLoop};
}

ScheduledScreen ScheduledScreen::RepeatOf(const Animation& source, int frame)
{
    const AnimationFrame& f = *source.Frames[static_cast<size_t>(frame)];
    return ScheduledScreen{frame, f.StoredDelay(), nullptr, -1, false};
}

Animation PlaySchedule(const Animation& source, const std::vector<ScheduledScreen>& schedule,
                       const OperationFeedback& feedback)
{
    // The screens are composed only where frames draw.
    const ActiveArea active(source);
    ScheduleBuilder builder(active.Local(), feedback);
    for (size_t i = 0; i < schedule.size(); ++i) {
        feedback.Report(static_cast<long long>(i), static_cast<long long>(schedule.size()) + 1);
        builder.Append(schedule[i]);
    }
    builder.CloseLoop(schedule);
    feedback.Report(1, 1);
    return active.ToScreen(builder.Finish());
}
