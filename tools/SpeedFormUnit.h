#pragma once

#include "imaging/AnimationOperations.h"
#include "tools/OperationDialog.h"

class QDoubleSpinBox;

// "Change speed": how many times as fast the frames play (2 twice as fast, 0.5 half as fast),
// which frames, and the playing time that will result.
class TSpeedForm : public TOperationDialog {
    Q_OBJECT
public:
    // animation must outlive the dialog; selection empty means every frame.
    TSpeedForm(const Animation& animation, FrameSelection selection, QWidget* parent);

    QDoubleSpinBox* FactorEdit = nullptr;
    QLabel* FramesLabel = nullptr;  // which frames change

    double Factor() const;

protected:
    void UpdatePreview() override;

private:
    const Animation& animation_;
    FrameSelection selection_;
};
