/*
 * Undo and redo pass the before or after state to the history's restore function. A merge keeps
 * this step's before state and takes the newer step's after state.
 */
#include "editor/TEditStep.h"

#include <utility>

TEditStep::TEditStep(const QString& name, TStatePtr before, TStatePtr after, int mergeKey, int run, TRestore restore)
    : QUndoCommand(name), before_(std::move(before)), after_(std::move(after)), mergeKey_(mergeKey), run_(run),
      restore_(std::move(restore))
{
}

void TEditStep::undo() { restore_(before_); }

void TEditStep::redo()
{
    // The first redo comes from QUndoStack::push, which runs after the change is made, so it is
    // skipped.
    if (applied_) {
        applied_ = false;
        return;
    }
    restore_(after_);
}

bool TEditStep::mergeWith(const QUndoCommand* other)
{
    const auto* next = dynamic_cast<const TEditStep*>(other);
    if (next == nullptr || next->mergeKey_ != mergeKey_ || next->run_ != run_) {
        return false;
    }
    after_ = next->after_;
    return true;
}
