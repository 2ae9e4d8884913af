// Operations on the order and timing of frames. Those that reorder or drop frames describe the
// screens the new animation shows and let PlaySchedule find frames that show them.

#include "gif/GIFException.h"
#include "imaging/ActiveArea.h"
#include "imaging/AnimationOperations.h"
#include "imaging/FrameTiming.h"
#include "imaging/FrameFacts.h"
#include "imaging/PlaybackScene.h"
#include "imaging/ScreenSchedule.h"

#include <algorithm>
#include <cmath>

namespace {

// The selected frames that have an image, ascending; every such frame for an empty selection.
std::vector<int> SelectedFrames(const Animation& animation, const FrameSelection& selection)
{
    const int count = static_cast<int>(animation.Frames.size());
    std::vector<int> frames;
    if (selection.empty()) {
        for (int i = 0; i < count; ++i) {
            frames.push_back(i);
        }
    } else {
        for (int i : selection) {
            if (i < 0 || i >= count) {
                throw GIFException("No such frame");
            }
            frames.push_back(i);
        }
        std::sort(frames.begin(), frames.end());
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    }
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](int i) { return animation.Frames[static_cast<size_t>(i)]->IsBlank(); }),
                 frames.end());
    return frames;
}

std::vector<ScheduledScreen> ScheduleAsPlayed(const Animation& animation)
{
    std::vector<ScheduledScreen> schedule;
    for (int i = 0; i < animation.PlayedFrameCount(); ++i) {
        schedule.push_back(ScheduledScreen::Of(animation, i));
    }
    return schedule;
}

std::vector<uint8_t> Concatenated(const SharedBytes& a, const SharedBytes& b)
{
    std::vector<uint8_t> bytes;
    for (const SharedBytes& part : {a, b}) {
        if (part) {
            bytes.insert(bytes.end(), part->begin(), part->end());
        }
    }
    return bytes;
}

// Frames first to end - 1 shown as one: the first frame's screen for their time together, with
// the blocks of them all. A time longer than a GIF delay holds becomes several frames of that
// screen.
void AppendMerged(std::vector<ScheduledScreen>& schedule, const Animation& animation, int first, int end)
{
    ScheduledScreen merged = ScheduledScreen::Of(animation, first);
    if (end - first <= 1) {
        schedule.push_back(merged);
        return;
    }
    int64_t hundredths = 0;
    for (int i = first; i < end; ++i) {
        const AnimationFrame& frame = *animation.Frames[static_cast<size_t>(i)];
        hundredths += frame.PlayedDelay();
        if (i > first && frame.Extensions) {
            merged.Extensions =
                std::make_shared<const std::vector<uint8_t>>(Concatenated(merged.Extensions, frame.Extensions));
            merged.StartsLoop = merged.StartsLoop || frame.StartsLoop;
        }
    }
    const std::vector<uint16_t> delays = DelaysFor(hundredths);
    for (size_t part = 0; part < delays.size(); ++part) {
        ScheduledScreen entry = part == 0 ? merged : ScheduledScreen::RepeatOf(animation, first);
        entry.StoredDelay = delays[part];
        schedule.push_back(entry);
    }
}

// The animation with frame i replaced by change(frame i) for each selected i; frames whose delay
// comes back unchanged stay as they were, shared.
template <typename Change>
Animation WithFramesChanged(const Animation& animation, const std::vector<int>& frames, Change change)
{
    Animation result = animation;
    for (int i : frames) {
        FramePtr& frame = result.Frames[static_cast<size_t>(i)];
        AnimationFrame changed = change(*frame);
        if (changed.StoredDelay() != frame->StoredDelay()) {
            frame = std::make_shared<const AnimationFrame>(std::move(changed));
        }
    }
    return result;
}

}  // namespace

Animation ReverseFrames(const Animation& animation, const FrameSelection& selection, const OperationFeedback& feedback)
{
    const int played = animation.PlayedFrameCount();
    std::vector<int> frames = SelectedFrames(animation, selection);
    frames.erase(std::remove_if(frames.begin(), frames.end(), [played](int i) { return i >= played; }), frames.end());
    if (frames.size() < 2) {
        return animation;
    }
    std::vector<ScheduledScreen> schedule = ScheduleAsPlayed(animation);
    for (size_t k = 0; k < frames.size(); ++k) {
        schedule[static_cast<size_t>(frames[k])] = ScheduledScreen::Of(animation, frames[frames.size() - 1 - k]);
    }
    return PlaySchedule(animation, schedule, feedback);
}

Animation YoyoFrames(const Animation& animation, const OperationFeedback& feedback)
{
    const int played = animation.PlayedFrameCount();
    if (played < 3) {
        return animation;
    }
    std::vector<ScheduledScreen> schedule = ScheduleAsPlayed(animation);
    for (int i = played - 2; i >= 1; --i) {
        schedule.push_back(ScheduledScreen::RepeatOf(animation, i));
    }
    return PlaySchedule(animation, schedule, feedback);
}

Animation TrimFrames(const Animation& animation, int first, int last, const OperationFeedback& feedback)
{
    const int played = animation.PlayedFrameCount();
    if (first < 0 || first > last || first >= played) {
        throw GIFException("No such frames");
    }
    last = std::min(last, played - 1);
    if (first == 0 && last == played - 1) {
        return animation;
    }
    std::vector<ScheduledScreen> schedule;
    for (int i = first; i <= last; ++i) {
        schedule.push_back(ScheduledScreen::Of(animation, i));
    }
    return PlaySchedule(animation, schedule, feedback);
}

Animation KeepEveryNthFrame(const Animation& animation, int n, const OperationFeedback& feedback)
{
    if (n < 1) {
        throw GIFException("Frames are kept at intervals of 1 or more");
    }
    const int played = animation.PlayedFrameCount();
    if (n == 1 || played < 2) {
        return animation;
    }
    std::vector<ScheduledScreen> schedule;
    for (int i = 0; i < played; i += n) {
        AppendMerged(schedule, animation, i, std::min(i + n, played));
    }
    return PlaySchedule(animation, schedule, feedback);
}

Animation RemoveDuplicateFrames(const Animation& animation, const OperationFeedback& feedback)
{
    if (animation.Width <= 0 || animation.Height <= 0) {
        // Every screen of no pixels looks the same, yet viewers that widen such a screen to its
        // frames show them all: merging would lose them.
        return animation;
    }
    const int played = animation.PlayedFrameCount();
    std::vector<ScheduledScreen> schedule;
    // Screens are compared where frames draw: elsewhere they all show nothing.
    const ActiveArea active(animation);
    const Animation& local = active.Local();
    PlaybackScene scene(local.Width, local.Height, local.KeepsScene());
    const MemoryClaim runClaim(PlaybackScene::ScreenBytes(local.Width, local.Height), "Comparing screens");
    ScreenPixels runScreen;
    int runStart = 0;
    int runs = 0;
    for (int i = 0; i < played; ++i) {
        feedback.Report(i, 2LL * played);
        const AnimationFrame& frame = *local.Frames[static_cast<size_t>(i)];
        const ScreenPixels& shown = scene.Show(frame, local.ColorsOf(frame));
        if (i > 0 && shown != runScreen) {
            AppendMerged(schedule, animation, runStart, i);
            ++runs;
            runStart = i;
        }
        if (i == runStart) {
            runScreen = shown;
        }
    }
    if (runs + 1 >= played) {
        return animation;
    }
    AppendMerged(schedule, animation, runStart, played);
    OperationFeedback secondHalf = feedback;
    if (feedback.Progress) {
        secondHalf.Progress = [&feedback](int percent) { return feedback.Progress(50 + percent / 2); };
    }
    return PlaySchedule(animation, schedule, secondHalf);
}

Animation ChangeSpeed(const Animation& animation, double factor, const FrameSelection& selection)
{
    if (!(factor > 0) || !std::isfinite(factor)) {
        throw GIFException("The speed factor must be a positive number");
    }
    // Each new delay is the rounded end of the frame's time less the rounded end of the time
    // before it, so that rounding errors do not add up over many short frames. A frame slowed
    // beyond the longest delay keeps the longest, and the count starts afresh after it: its
    // time could not be kept anyway, and a time beyond what any sum of delays holds would not
    // round.
    double elapsed = 0;
    long long roundedElapsed = 0;
    return WithFramesChanged(animation, SelectedFrames(animation, selection), [&](const AnimationFrame& frame) {
        const double time = frame.PlayedDelay() / factor;
        if (time > LongestStoredDelay) {
            elapsed = 0;
            roundedElapsed = 0;
            return frame.WithDelay(LongestStoredDelay);
        }
        elapsed += time;
        const long long end = std::llround(elapsed);
        const long long delay = std::clamp<long long>(end - roundedElapsed, MinimumChangedDelay, LongestStoredDelay);
        roundedElapsed = end;
        return frame.WithDelay(static_cast<int>(delay));
    });
}

Animation SetFrameDelay(const Animation& animation, int hundredths, const FrameSelection& selection)
{
    if (hundredths < 0 || hundredths > LongestStoredDelay) {
        throw GIFException("Delays run from 0 to 65535 hundredths");
    }
    return WithFramesChanged(animation, SelectedFrames(animation, selection),
                             [hundredths](const AnimationFrame& frame) { return frame.WithDelay(hundredths); });
}
