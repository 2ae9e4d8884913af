#pragma once

#include "editor/TEditStep.h"
#include "editor/TEditorState.h"

#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <functional>
#include <memory>

// The undo history of the animation: Qt's undo stack of steps between captured states, with its
// clean state at the state last saved. Steps share what did not change between their states
// (frames' pixel buffers), and the history keeps only as many of the oldest steps as fit its
// memory limit.
class TEditHistory {
public:
    using TStatePtr = TEditStep::TStatePtr;
    // Makes the window show a state; raises when it cannot, and the window stays as it was.
    using TRestore = std::function<void(const TStatePtr& state)>;

    static constexpr size_t BytesPerMegabyte = size_t{1} << 20;

    explicit TEditHistory(TRestore restore);

    QUndoStack& Stack() { return stack_; }
    const QUndoStack& Stack() const { return stack_; }

    // The state the window shows, as of the last step, undo or redo.
    const TStatePtr& Current() const { return current_; }
    // Forgets every step; the window shows state, which counts as saved.
    void Reset(TStatePtr state);
    // A change led from the current state to after: a new step on top (redoable steps are
    // dropped). A step of the same merge key and run as the top one takes its place instead.
    void Record(const QString& name, TStatePtr after, int mergeKey = 0);
    // The next step, of whatever key, starts a run of its own.
    void BreakRun() { ++run_; }

    void Undo();
    void Redo();
    // The current state is the one saved.
    void SetClean() { stack_.setClean(); }
    bool IsClean() const { return stack_.isClean(); }

    // The bytes the steps hold beyond the current state: pixel buffers the current document does
    // not share, counted once however many states share them, and each state's own bytes.
    size_t HeldBytes() const;
    size_t MemoryLimit() const { return memoryLimit_; }
    // Drops the oldest steps while the history holds more; the latest step always stays.
    void SetMemoryLimit(size_t bytes);

private:
    void Restore(const TStatePtr& state);
    const TEditStep& StepAt(int index) const;
    // How many of the oldest steps must go for the rest to fit the memory limit.
    int OldestStepsOverLimit() const;
    void DropOldestOverLimit();
    // Makes the stack anew from the steps from first on, keeping the position and the saved state.
    void DropOldest(int count);

    QUndoStack stack_;
    TRestore restore_;
    TStatePtr current_;
    int run_ = 0;
    size_t memoryLimit_ = 0;
    // While the stack is made anew its undo and redo calls restore nothing.
    bool rebuilding_ = false;
};
