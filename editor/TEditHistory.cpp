#include "editor/TEditHistory.h"

#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace {

struct TStepData {
    QString Name;
    TEditHistory::TStatePtr Before;
    TEditHistory::TStatePtr After;
    int MergeKey = 0;
    int Run = 0;
};

}  // namespace

TEditHistory::TEditHistory(TRestore restore) : restore_(std::move(restore)) {}

void TEditHistory::Reset(TStatePtr state)
{
    stack_.clear();
    current_ = std::move(state);
    BreakRun();
}

void TEditHistory::Record(const QString& name, TStatePtr after, int mergeKey)
{
    TStatePtr before = current_;
    current_ = after;
    stack_.push(new TEditStep(name, std::move(before), std::move(after), mergeKey, run_,
                              [this](const TStatePtr& state) { Restore(state); }));
    DropOldestOverLimit();
}

void TEditHistory::Restore(const TStatePtr& state)
{
    if (rebuilding_) {
        return;
    }
    restore_(state);
    current_ = state;
}

void TEditHistory::Undo()
{
    // A run of typing never continues into a step that was undone.
    BreakRun();
    stack_.undo();
}

void TEditHistory::Redo()
{
    BreakRun();
    stack_.redo();
}

size_t TEditHistory::HeldBytes() const
{
    std::unordered_set<const void*> counted;
    const auto countPixels = [&counted](const TGIFImage& document) {
        size_t bytes = 0;
        const TGIFImageList& frames = document.FrameList();
        for (int i = 0; i < frames.ItemCount(); ++i) {
            const TGIFSubImage& frame = *frames.FrameAt(i);
            if (frame.SharedPixels() && counted.insert(frame.SharedPixels().get()).second) {
                bytes += frame.PixelBufferSize();
            }
        }
        return bytes;
    };
    if (current_) {
        countPixels(current_->Document());
    }
    std::unordered_set<const TEditorState*> states;
    size_t bytes = 0;
    const auto countState = [&](const TStatePtr& state) {
        if (state && state != current_ && states.insert(state.get()).second) {
            bytes += state->OwnBytes() + countPixels(state->Document());
        }
    };
    for (int i = 0; i < stack_.count(); ++i) {
        const auto* step = static_cast<const TEditStep*>(stack_.command(i));
        countState(step->Before());
        countState(step->After());
    }
    return bytes;
}

void TEditHistory::SetMemoryLimit(size_t bytes)
{
    memoryLimit_ = bytes;
    DropOldestOverLimit();
}

// One step at a time: the oldest steps usually hold the most that nothing later shares.
void TEditHistory::DropOldestOverLimit()
{
    while (stack_.count() > 1 && stack_.index() > 1 && HeldBytes() > memoryLimit_) {
        DropOldest(1);
    }
}

// Qt's stack removes no step from the bottom once it has steps, so it is made anew from the kept
// steps, which only hold pointers to their states. Nothing is restored meanwhile.
void TEditHistory::DropOldest(int count)
{
    std::vector<TStepData> kept;
    for (int i = count; i < stack_.count(); ++i) {
        const auto* step = static_cast<const TEditStep*>(stack_.command(i));
        kept.push_back({step->text(), step->Before(), step->After(), step->MergeKey(), step->Run()});
    }
    const int index = stack_.index() - count;
    const int clean = stack_.cleanIndex() - count;

    rebuilding_ = true;
    stack_.clear();
    for (const TStepData& step : kept) {
        stack_.push(new TEditStep(step.Name, step.Before, step.After, step.MergeKey, step.Run,
                                  [this](const TStatePtr& state) { Restore(state); }));
    }
    if (clean >= 0) {
        stack_.setIndex(clean);
        stack_.setClean();
    } else {
        // The saved state was among the dropped steps: no state left is the saved one.
        stack_.resetClean();
    }
    stack_.setIndex(index);
    rebuilding_ = false;
}
