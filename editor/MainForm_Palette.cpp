// The "Palette" group and the picking of the transparent colour.

#include "editor/MainFormUnit.h"

#include "editor/TImagePanel.h"

void TMainForm::EditPaletteColor()
{
    // Filled by the palette view: change the double-clicked colour of the current frame's table.
}

void TMainForm::TransparentShapeMouseDown(Qt::MouseButton /*button*/)
{
    // Filled by the palette view: open the colour picker under the transparent-colour box.
}

void TMainForm::PickButtonClick()
{
    // Filled by the palette view: pick mode follows the tool button.
}

void TMainForm::SetPickMode(bool flag)
{
    // Filled by the palette view: panels, preview and strip take the pipette cursor.
    PickMode = flag;
}

void TMainForm::PreviewImageMouseDown(Qt::MouseButton /*button*/, QPoint /*position*/)
{
    // Filled by the palette view: in pick mode, take the colour under the mouse.
}

void TMainForm::PreviewScrollBoxMouseDown(Qt::MouseButton /*button*/)
{
    // Filled by the palette view: in pick mode, any button but the left cancels.
}

void TMainForm::ImagesScrollBoxMouseDown(Qt::MouseButton /*button*/)
{
    // Filled by the palette view: in pick mode, any button but the left cancels.
}

void TMainForm::FinishPick(TImagePanel* /*panel*/, TColor color, bool cancelled)
{
    SetPickMode(false);
    // The colour goes to the current frame, whichever picture it was taken from.
    if (!cancelled) {
        if (TImagePanel* current = CurrentPanel()) {
            current->SetTransparentColor(color);
            DocumentChanged();
        }
    }
    ShowFrameSettings();
}
