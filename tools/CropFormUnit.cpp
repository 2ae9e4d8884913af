/*
 * Builds the crop dialog's four number rows and the preview line that shows the size the crop
 * would leave. Area reads the rows as a rectangle, and UpdatePreview clips that rectangle to the
 * animation's bounds before reporting it.
 */
#include "tools/CropFormUnit.h"

#include <QLabel>
#include <QSpinBox>

namespace {

// Width and height start at 1, not 0, so the rows can never describe an area with no size.
constexpr int LargestCoordinate = 65535;

}  // namespace

// The whole screen to start with: the user moves the edges in from there.
TCropForm::TCropForm(const Animation& animation, QWidget* parent)
    : TOperationDialog(parent, "CropForm", "Crop animation"), animation_(animation)
{
    LeftEdit = AddNumberRow("LeftEdit", "Left:", 0, LargestCoordinate, 0);
    TopEdit = AddNumberRow("TopEdit", "Top:", 0, LargestCoordinate, 0);
    WidthEdit = AddNumberRow("WidthEdit", "Width:", 1, LargestCoordinate, animation.Width);
    HeightEdit = AddNumberRow("HeightEdit", "Height:", 1, LargestCoordinate, animation.Height);
    FinishLayout();
}

TRect TCropForm::Area() const
{
    return Bounds(LeftEdit->value(), TopEdit->value(), WidthEdit->value(), HeightEdit->value());
}

void TCropForm::UpdatePreview()
{
    // For example, on a 100×80 animation, left 90 and width 50 with top 0 and height 80 keep
    // 10×80.
    const TRect kept = Intersection(Area(), Bounds(0, 0, animation_.Width, animation_.Height));
    if (kept.IsEmpty()) {
        PreviewLabel->setText(QStringLiteral("The area lies outside the animation (%1)")
                                  .arg(SizeText(animation_.Width, animation_.Height)));
        return;
    }
    PreviewLabel->setText(QStringLiteral("New size: %1 pixels (now %2)")
                              .arg(SizeText(kept.Width(), kept.Height()), SizeText(animation_.Width, animation_.Height)));
}
