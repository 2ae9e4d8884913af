#pragma once

#include "imaging/AnimationOperations.h"
#include "tools/OperationDialog.h"

// "Reduce frame rate": keep every Nth frame, each shown for as long as the frames it stands for,
// and how many frames that keeps.
class TFrameRateForm : public TOperationDialog {
    Q_OBJECT
public:
    // animation must outlive the dialog.
    TFrameRateForm(const Animation& animation, QWidget* parent);

    QSpinBox* EveryEdit = nullptr;  // N

    int Every() const;

protected:
    void UpdatePreview() override;

private:
    const Animation& animation_;
};
