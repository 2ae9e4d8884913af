#include "editor/TEditHistory.h"

#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"

#include <algorithm>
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

// Adds up what states hold, each state and each pixel buffer once however many steps share them.
class THeldBytesCounter {
public:
    // What the window shows costs the history nothing: its buffers are never counted.
    explicit THeldBytesCounter(const TEditHistory::TStatePtr& current) : current_(current)
    {
        if (current_) {
            NewPixelBytes(current_->Document());
        }
    }

    // The bytes state adds to those counted so far.
    size_t Add(const TEditHistory::TStatePtr& state)
    {
        if (!state || state == current_ || !states_.insert(state.get()).second) {
            return 0;
        }
        return state->OwnBytes() + NewPixelBytes(state->Document());
    }

private:
    size_t NewPixelBytes(const TGIFImage& document)
    {
        size_t bytes = 0;
        const TGIFImageList& frames = document.FrameList();
        for (int i = 0; i < frames.ItemCount(); ++i) {
            const TGIFSubImage& frame = *frames.FrameAt(i);
            if (frame.SharedPixels() && buffers_.insert(frame.SharedPixels().get()).second) {
                bytes += frame.PixelBufferSize();
            }
        }
        return bytes;
    }

    const TEditHistory::TStatePtr& current_;
    std::unordered_set<const void*> buffers_;
    std::unordered_set<const TEditorState*> states_;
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

const TEditStep& TEditHistory::StepAt(int index) const
{
    return *static_cast<const TEditStep*>(stack_.command(index));
}

size_t TEditHistory::HeldBytes() const
{
    THeldBytesCounter counter(current_);
    size_t bytes = 0;
    for (int i = 0; i < stack_.count(); ++i) {
        bytes += counter.Add(StepAt(i).Before()) + counter.Add(StepAt(i).After());
    }
    return bytes;
}

// The steps are added up from the latest down: the first step that takes the sum over the
// limit is the newest of those that go. One walk over the states, however many steps go.
int TEditHistory::OldestStepsOverLimit() const
{
    THeldBytesCounter counter(current_);
    size_t bytes = 0;
    for (int i = stack_.count() - 1; i >= 0; --i) {
        bytes += counter.Add(StepAt(i).Before()) + counter.Add(StepAt(i).After());
        if (bytes > memoryLimit_) {
            return i + 1;
        }
    }
    return 0;
}

void TEditHistory::SetMemoryLimit(size_t bytes)
{
    memoryLimit_ = bytes;
    DropOldestOverLimit();
}

// The latest step always stays, and so does the step that leads to the state shown.
void TEditHistory::DropOldestOverLimit()
{
    const int count = std::min({OldestStepsOverLimit(), stack_.count() - 1, stack_.index() - 1});
    if (count > 0) {
        DropOldest(count);
    }
}

// Qt's stack removes no step from the bottom once it has steps, so it is made anew from the kept
// steps, which only hold pointers to their states. Nothing is restored meanwhile.
void TEditHistory::DropOldest(int count)
{
    std::vector<TStepData> kept;
    for (int i = count; i < stack_.count(); ++i) {
        const TEditStep& step = StepAt(i);
        kept.push_back({step.text(), step.Before(), step.After(), step.MergeKey(), step.Run()});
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
