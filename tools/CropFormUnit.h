#pragma once

#include "imaging/AnimationOperations.h"
#include "tools/OperationDialog.h"

// "Crop animation": the rectangle of the screen to keep (left, top, width, height), and the size
// that will result. The rectangle may reach past the screen; only its part on the screen is kept.
class TCropForm : public TOperationDialog {
    Q_OBJECT
public:
    // animation must outlive the dialog.
    TCropForm(const Animation& animation, QWidget* parent);

    QSpinBox* LeftEdit = nullptr;
    QSpinBox* TopEdit = nullptr;
    QSpinBox* WidthEdit = nullptr;
    QSpinBox* HeightEdit = nullptr;

    TRect Area() const;

protected:
    void UpdatePreview() override;

private:
    const Animation& animation_;
};
