// The zoom of the frame strip: the slider, the "Fit" button and Ctrl with the mouse wheel.

#include "editor/MainFormUnit.h"

#include "editor/TImagePanelList.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

namespace {

// One notch of the wheel, in percent, on the slider's grid.
constexpr int WheelStep = 25;
// The panel's margins around its picture (as UpdatePanelWidths counts them).
constexpr int PanelMargins = 12;

}  // namespace

double TMainForm::StripScale() const
{
    if (StripZoom != TConfiguration::StripZoomFit) {
        return StripZoom / 100.0;
    }
    // The room is measured as if the vertical scroll bar were there: a fit that made the bar come
    // and go would change the room it was measured in.
    const int room = ImagesScrollBox->contentsRect().width() - ImagesScrollBox->verticalScrollBar()->sizeHint().width() -
                     PanelMargins;
    if (AnimationWidth <= 0 || room <= 0) {
        return 1.0;
    }
    return std::min(1.0, static_cast<double>(room) / AnimationWidth);
}

void TMainForm::SetStripZoom(int32_t zoom)
{
    StripZoom = ValidStripZoom(zoom);
    const bool fit = StripZoom == TConfiguration::StripZoomFit;
    {
        const QSignalBlocker sliderQuiet(StripZoomSlider);
        const QSignalBlocker fitQuiet(StripFitButton);
        StripFitButton->setChecked(fit);
        if (!fit) {
            StripZoomSlider->setValue(StripZoom);
        }
    }
    UpdatePanelWidths();
}

void TMainForm::StripZoomWheel(int notches)
{
    if (notches == 0) {
        return;
    }
    const int shown = qRound(StripScale() * 100);
    SetStripZoom(std::clamp((shown / WheelStep + notches) * WheelStep, int(TConfiguration::MinStripZoom),
                            int(TConfiguration::MaxStripZoom)));
}
