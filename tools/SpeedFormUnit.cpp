/*
 * A dialog that asks how many times as fast frames should play, from 0.05 to 20 in quarter steps
 * and starting at 2. Every change of the factor runs ChangeSpeed on the held animation and the
 * selection, and the preview shows the resulting playing time next to the current one. The label
 * names either every played frame or the selection's size.
 */
#include "tools/SpeedFormUnit.h"

#include <QDoubleSpinBox>
#include <QLabel>

namespace {

constexpr double SlowestFactor = 0.05;
constexpr double FastestFactor = 20;
constexpr double FirstFactor = 2;
constexpr double FactorStep = 0.25;

}  // namespace

TSpeedForm::TSpeedForm(const Animation& animation, FrameSelection selection, QWidget* parent)
    : TOperationDialog(parent, "SpeedForm", "Change speed"), animation_(animation), selection_(std::move(selection))
{
    FactorEdit = new QDoubleSpinBox(this);
    FactorEdit->setObjectName("FactorEdit");
    FactorEdit->setRange(SlowestFactor, FastestFactor);
    FactorEdit->setDecimals(2);
    FactorEdit->setSingleStep(FactorStep);
    FactorEdit->setValue(FirstFactor);
    FactorEdit->setSuffix(" times as fast");
    AddRow("Speed:", FactorEdit);
    FramesLabel = new QLabel(this);
    FramesLabel->setObjectName("FramesLabel");
    // An empty selection stands for every frame, so the count then comes from the animation's
    // played frames rather than from the selection.
    FramesLabel->setText(selection_.empty()
                             ? QStringLiteral("All %1 frames").arg(animation.PlayedFrameCount())
                             : QStringLiteral("The %1 selected frames").arg(selection_.size()));
    AddRow(FramesLabel);
    // Each change of the value computes the whole changed animation again; nothing is kept between
    // values.
    connect(FactorEdit, &QDoubleSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    FinishLayout();
}

double TSpeedForm::Factor() const
{
    return FactorEdit->value();
}

// The new delays only change numbers, never pixels, so the preview runs the operation itself and
// shows exactly the time it makes, rounding and the shortest delay included.
void TSpeedForm::UpdatePreview()
{
    const Animation changed = ChangeSpeed(animation_, Factor(), selection_);
    PreviewLabel->setText(QStringLiteral("Playing time: %1 (now %2)")
                              .arg(PlayingTimeText(changed.PlayingTime()), PlayingTimeText(animation_.PlayingTime())));
}
