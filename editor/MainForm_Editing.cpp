// Frame editing: clipboard, duplicate, delete, reorder, select all.

#include "editor/MainFormUnit.h"

void TMainForm::CopyButtonClick()
{
    // Filled by the frame editing commands: put the selected frames on the clipboard.
}

void TMainForm::CutButtonClick()
{
    // Filled by the frame editing commands: copy the selected frames, then delete them.
}

void TMainForm::PasteButtonClick()
{
    // Filled by the frame editing commands: insert the clipboard's frames or picture.
}

void TMainForm::DuplicateActionExecute()
{
    // Filled by the frame editing commands: copy the selected frame in place.
}

void TMainForm::DelButtonClick()
{
    // Filled by the frame editing commands: delete the selected frames.
}

void TMainForm::MoveUpActionExecute()
{
    // Filled by the frame editing commands: swap the current frame with the one before it.
}

void TMainForm::MoveDownActionExecute()
{
    // Filled by the frame editing commands: swap the current frame with the one after it.
}

void TMainForm::SelectAllMenuClick()
{
    // Filled by the frame editing commands: select every frame.
}

void TMainForm::ClipboardTimerTimer()
{
    // Filled by the frame editing commands: Paste is available while the clipboard holds a GIF
    // or a picture.
}
