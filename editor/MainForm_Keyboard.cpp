// The keyboard in the frame strip: moving to another frame, stretching the selection, moving the
// current frame within the animation (Alt+arrows), playing and stopping, and going to the delay
// box.

#include "editor/MainFormUnit.h"

#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

namespace {

// The frame the keyboard stands on: the one it moved to last, or else the current frame, or else
// the first selected one; -1 when there is none.
int StripCursor(int remembered, int currentFrame, const TImagePanelList& panels)
{
    // Turns key presses in the frame strip into strip actions. StripKeyDown sends every Alt key to
    // NudgeKeyDown and handles the rest itself. Arrow, Home and End keys go through
    // MoveStripCursor, which selects the range between an anchor and the target and stores the
    // target in stripCursor_ for the next key. Space and Enter go to PlayOrStop and
    // FocusDelayEdit. A handler returns false for a key it does not use.
    if (remembered >= 0 && remembered < panels.Count()) {
        return remembered;
    }
    if (currentFrame >= 0 && currentFrame < panels.Count()) {
        return currentFrame;
    }
    for (int i = 0; i < panels.Count(); ++i) {
        if (panels.PanelAt(i)->Selected()) {
            return i;
        }
    }
    return -1;
}

}  // namespace

bool TMainForm::StripKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Shift does two jobs: it extends the selection for plain keys and picks NudgeLargeStep
    // instead of 1 for Alt+arrows.
    const bool extend = modifiers.testFlag(Qt::ShiftModifier);
    if (modifiers.testFlag(Qt::AltModifier)) {
        return NudgeKeyDown(key, extend ? NudgeLargeStep : 1);
    }
    const int from = StripCursor(stripCursor_, CurrentFrame, *Panels);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // With no cursor (-1), Left or Up goes to frame 0. From frame 0 it asks for -1, which
        // MoveStripCursor clamps back to 0. Right from -1 gives 0.
        MoveStripCursor(from < 0 ? 0 : from - 1, extend);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        MoveStripCursor(from + 1, extend);
        return true;
    case Qt::Key_Home:
        MoveStripCursor(0, extend);
        return true;
    case Qt::Key_End:
        // On an empty strip this is -1, and MoveStripCursor returns before using it.
        MoveStripCursor(PanelCount() - 1, extend);
        return true;
    case Qt::Key_Space:
        PlayOrStop();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FocusDelayEdit();
        return true;
    default:
        return false;
    }
}

bool TMainForm::NudgeKeyDown(int key, int step)
{
    switch (key) {
    case Qt::Key_Left:
        NudgeCurrentFrame(-step, 0);
        return true;
    case Qt::Key_Right:
        NudgeCurrentFrame(step, 0);
        return true;
    case Qt::Key_Up:
        NudgeCurrentFrame(0, -step);
        return true;
    case Qt::Key_Down:
        NudgeCurrentFrame(0, step);
        return true;
    default:
        return false;
    }
}

void TMainForm::MoveStripCursor(int index, bool extend)
{
    const int count = PanelCount();
    if (count == 0) {
        return;
    }
    index = std::clamp(index, 0, count - 1);
    if (!extend) {
        // A plain move resets the anchor, so a later Shift move extends from here. Example: anchor
        // 2, then Shift+End on 6 frames selects 2 to 5.
        selectionAnchor_ = index;
    } else if (selectionAnchor_ < 0 || selectionAnchor_ >= count) {
        const int from = StripCursor(stripCursor_, CurrentFrame, *Panels);
        // With no usable anchor, the range starts at the frame the cursor was on before this move.
        selectionAnchor_ = from >= 0 ? from : index;
    }
    // The range replaces the old selection rather than adding to it.
    ClearSelection();
    for (int i = std::min(selectionAnchor_, index); i <= std::max(selectionAnchor_, index); ++i) {
        Panels->PanelAt(i)->SetSelected(true);
    }
    stripCursor_ = index;
    ShowFrameSettings();
    UpdateCommands();
    ImagesScrollBox->ensureWidgetVisible(Panels->PanelAt(index), 0, 0);
}

void TMainForm::PlayOrStop()
{
    // Stop is tested first, so Space stops an animation that is playing even when Play is also
    // enabled.
    if (StopAction->isEnabled()) {
        StopButtonClick();
    } else if (PlayAction->isEnabled()) {
        PreviewButtonClick();
    }
}

void TMainForm::FocusDelayEdit()
{
    if (!DelayEdit->isEnabled()) {
        return;
    }
    DelayEdit->setFocus(Qt::ShortcutFocusReason);
    DelayEdit->selectAll();
}
