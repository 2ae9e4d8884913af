// The undo history: every change of the animation becomes a step between two captured states,
// Undo and Redo bring a state back, and the modified flag follows the saved state.

#include "editor/MainFormUnit.h"

#include "editor/TEditHistory.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/WidgetColors.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QUndoStack>

#include <vector>

namespace {
// The name of a change no command named.
const char* const UnnamedStepName = "Change";
}  // namespace

// ---- Steps ----

TMainForm::TStep::TStep(TMainForm& form, const QString& name, int mergeKey) : form_(form)
{
    if (form_.stepDepth_++ == 0) {
        form_.stepName_ = name;
        form_.stepMergeKey_ = mergeKey;
    }
}

// A command that fails half-way has still changed what it changed: that part is a step too. A
// step that cannot be recorded (no memory for its frames) leaves the history as it was.
TMainForm::TStep::~TStep()
{
    if (--form_.stepDepth_ == 0) {
        try {
            form_.RecordStep(form_.stepName_, form_.stepMergeKey_);
        } catch (...) {
        }
    }
}

TMainForm::THistoryPause::THistoryPause(TMainForm& form) : form_(form) { ++form_.historyPauses_; }

TMainForm::THistoryPause::~THistoryPause() { --form_.historyPauses_; }

// The menu items name the step they undo or redo ("Undo Delete frames") and are greyed out when
// there is none.
void TMainForm::CreateHistory()
{
    History = std::make_unique<TEditHistory>([this](const TEditHistory::TStatePtr& state) { RestoreState(*state); });
    History->SetMemoryLimit(static_cast<size_t>(UndoMemoryLimit) * TEditHistory::BytesPerMegabyte);
    QUndoStack& stack = History->Stack();
    const auto follow = [](QAction* action, const QString& verb) {
        return [action, verb](const QString& step) {
            const QString text = step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
            action->setText(text);
            action->setToolTip(text);
        };
    };
    connect(&stack, &QUndoStack::undoTextChanged, UndoAction, follow(UndoAction, QStringLiteral("Undo")));
    connect(&stack, &QUndoStack::redoTextChanged, RedoAction, follow(RedoAction, QStringLiteral("Redo")));
    connect(&stack, &QUndoStack::canUndoChanged, UndoAction, &QAction::setEnabled);
    connect(&stack, &QUndoStack::canRedoChanged, RedoAction, &QAction::setEnabled);
}

TAnimationSettings TMainForm::CurrentAnimationSettings() const
{
    return {LoopsEdit->text(), InfCheck->isChecked(), LoopSetting, CommentEdit->text()};
}

std::vector<std::string> TMainForm::CurrentSourceNames() const
{
    std::vector<std::string> names;
    for (const TImagePanel* panel : Panels->Items()) {
        names.push_back(panel->SourceName());
    }
    return names;
}

void TMainForm::RecordStep(const QString& name, int mergeKey)
{
    if (!History || !Document || !Panels || historyPauses_ > 0 || stepDepth_ > 0) {
        return;
    }
    const std::vector<std::string> names = CurrentSourceNames();
    const TAnimationSettings settings = CurrentAnimationSettings();
    if (!History->Current()) {
        History->Reset(TEditorState::Capture(*Document, names, settings));
        return;
    }
    if (History->Current()->Matches(*Document, names, settings)) {
        return;
    }
    History->Record(name.isEmpty() ? QString(UnnamedStepName) : name, TEditorState::Capture(*Document, names, settings),
                    mergeKey);
}

// The changes DocumentChanged reports outside any named command are steps of their own.
void TMainForm::RecordUnnamedChange() { RecordStep({}); }

void TMainForm::ResetHistory()
{
    if (!History || !Document || !Panels) {
        return;
    }
    History->Reset(TEditorState::Capture(*Document, CurrentSourceNames(), CurrentAnimationSettings()));
    // An animation that counts as modified (the frames of a file just opened, never saved as
    // such) has no saved state to come back to.
    if (DocumentModified) {
        History->Stack().resetClean();
    }
}

void TMainForm::HistorySaved()
{
    if (History) {
        RecordUnnamedChange();
        History->SetClean();
    }
}

// ---- Undo and Redo ----

void TMainForm::UndoActionExecute()
{
    History->Undo();
    DocumentModified = !History->IsClean();
    UpdateWindowTitle();
}

void TMainForm::RedoActionExecute()
{
    History->Redo();
    DocumentModified = !History->IsClean();
    UpdateWindowTitle();
}

// The strip is made anew from the state's frames; the frames selected before stay selected as
// far as they still exist. A state that cannot be copied leaves the window as it was.
void TMainForm::RestoreState(const TEditorState& state)
{
    std::vector<int> selected;
    for (int i = 0; i < PanelCount(); ++i) {
        if (Panels->PanelAt(i)->Selected()) {
            selected.push_back(i);
        }
    }
    const THistoryPause pause(*this);
    ReplaceDocument(state.CopyDocument(), state.SourceNames(), selected);
    RestoreAnimationSettings(state.Settings());
    // The refresh composes the still picture for the new document first; the settings then find
    // it composed up to the frame they show, rather than composing it once more.
    DocumentChanged();
    ShowFrameSettings();
    UpdateCommands();
}

void TMainForm::ReplaceDocument(std::unique_ptr<TGIFImage> document, const std::vector<std::string>& names,
                                const std::vector<int>& selected)
{
    if (PickMode) {
        SetPickMode(false);
    }
    HidePickPalette();
    Panels->Clear();
    CurrentFrame = -1;
    DropStillScreen();
    Document = std::move(document);
    AnimationWidth = Document->GetWidth();
    AnimationHeight = Document->GetHeight();
    const TGIFImageList& frames = Document->FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        AddFramePanel(frames.FrameAt(i), names[static_cast<size_t>(i)], -1);
    }
    if (frames.ItemCount() > 0) {
        SetAnimationWidth(AnimationWidth);
        SetAnimationHeight(AnimationHeight);
    } else {
        WidthEdit->clear();
        HeightEdit->clear();
    }
    for (const int index : selected) {
        if (index < PanelCount()) {
            Panels->PanelAt(index)->SetSelected(true);
        }
    }
    Panels->Arrange();
    UpdatePanelWidths();
}

void TMainForm::RestoreAnimationSettings(const TAnimationSettings& settings)
{
    {
        const QSignalBlocker loops(LoopsEdit);
        const QSignalBlocker infinite(InfCheck);
        const QSignalBlocker comment(CommentEdit);
        LoopsEdit->setText(settings.LoopsText);
        InfCheck->setChecked(settings.Infinite);
        CommentEdit->setText(settings.Comment);
    }
    LoopSetting = settings.LoopSetting;
    LoopsUpDown->SetPosition(StrToIntDef(settings.LoopsText, 1));
    LoopsEdit->setEnabled(!settings.Infinite);
    LoopsUpDown->setEnabled(!settings.Infinite);
    SetEditColor(LoopsEdit, settings.Infinite ? clBtnFace : clWindow);
}

TMainForm::TStep TMainForm::TypingStep(const QObject* edit)
{
    if (edit == LoopsEdit) {
        return TStep(*this, "Number of loops", mkLoops);
    }
    if (edit == LeftEdit) {
        return TStep(*this, "Left", mkLeft);
    }
    if (edit == TopEdit) {
        return TStep(*this, "Top", mkTop);
    }
    if (edit == DelayEdit) {
        return TStep(*this, "Delay time", mkDelay);
    }
    return TStep(*this, "Comment", mkComment);
}
