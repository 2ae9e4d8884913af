// The strip of frame panels in the "Frames" group.

#include "editor/MainFormUnit.h"

#include "editor/ListBgColor.h"
#include "editor/WidgetColors.h"

#include <QScrollArea>

int TMainForm::PanelCount() const
{
    // Answered by the frame strip's panel list once it exists.
    return 0;
}

int TMainForm::SelectedPanelCount() const
{
    // Answered by the frame strip's panel list once it exists.
    return 0;
}

void TMainForm::UpdatePanelWidths()
{
    // Filled by the frame strip: every panel as wide as the strip, or as the animation plus its
    // margins when that is wider.
}

void TMainForm::ClearSelection()
{
    // Filled by the frame strip: deselect every panel.
}

void TMainForm::ToggleDropMark(int /*y*/)
{
    // Filled by the frame strip: draw or erase the insertion line shown while panels are dragged.
}

void TMainForm::ImagesScrollBoxResize()
{
    // Filled by the frame strip: panels follow the strip's width.
}

void TMainForm::ListColorChanged()
{
    SetBackground(ImagesScrollBox->viewport(), ToQColor(ListBgColor));
    // Each frame panel repaints its margin in the new colour here, once the strip has panels.
}
