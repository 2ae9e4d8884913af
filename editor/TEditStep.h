#pragma once

#include "editor/TEditorState.h"

#include <QUndoCommand>

#include <functional>
#include <memory>

// One step of the undo history: the states before and after a change. The change itself has
// already happened when the step is recorded; undoing and redoing only bring a state back.
class TEditStep : public QUndoCommand {
public:
    using TStatePtr = std::shared_ptr<const TEditorState>;
    using TRestore = std::function<void(const TStatePtr& state)>;

    // Steps of the same merge key (not 0) and the same run merge: a run of typing in one box is
    // one step. The restore function is the history's.
    TEditStep(const QString& name, TStatePtr before, TStatePtr after, int mergeKey, int run, TRestore restore);

    const TStatePtr& Before() const { return before_; }
    const TStatePtr& After() const { return after_; }
    int MergeKey() const { return mergeKey_; }
    int Run() const { return run_; }

    void undo() override;
    void redo() override;
    int id() const override { return mergeKey_ == 0 ? -1 : mergeKey_; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    TStatePtr before_;
    TStatePtr after_;
    int mergeKey_;
    int run_;
    TRestore restore_;
    // The change was made before the step was pushed, which runs redo once.
    bool applied_ = true;
};
