#include "tools/FrameRateFormUnit.h"

#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {

constexpr int FirstInterval = 2;

}  // namespace

TFrameRateForm::TFrameRateForm(const Animation& animation, QWidget* parent)
    : TOperationDialog(parent, "FrameRateForm", "Reduce frame rate"), animation_(animation)
{
    const int played = animation.PlayedFrameCount();
    EveryEdit = AddNumberRow("EveryEdit", "Keep one frame of every", FirstInterval, std::max(FirstInterval, played), FirstInterval);
    EveryEdit->setSuffix(" frames");
    FinishLayout();
}

int TFrameRateForm::Every() const
{
    return EveryEdit->value();
}

// Frames 0, N, 2N, ... stay, so a count of F keeps F / N rounded up; the time stays as it was
// since each kept frame takes over the delays of those dropped after it.
void TFrameRateForm::UpdatePreview()
{
    const int played = animation_.PlayedFrameCount();
    const int kept = (played + Every() - 1) / Every();
    PreviewLabel->setText(QStringLiteral("Frames kept: %1 of %2, playing time stays %3")
                              .arg(kept)
                              .arg(played)
                              .arg(PlayingTimeText(animation_.PlayingTime())));
}
