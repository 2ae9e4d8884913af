#pragma once

#include "imaging/AnimationOperations.h"
#include "tools/OperationDialog.h"

class QCheckBox;

// "Resize animation": the new width and height, the second following the first while "Keep
// aspect ratio" is ticked, and the size that will result.
class TResizeForm : public TOperationDialog {
    Q_OBJECT
public:
    // animation must outlive the dialog.
    TResizeForm(const Animation& animation, QWidget* parent);

    QSpinBox* WidthEdit = nullptr;
    QSpinBox* HeightEdit = nullptr;
    QCheckBox* KeepAspectCheck = nullptr;  // "Keep aspect ratio"

    ScreenSize NewSize() const;

protected:
    void UpdatePreview() override;

private:
    // With the aspect kept, the other side follows the one just typed.
    void SideChanged(QSpinBox* typed);

    const Animation& animation_;
    bool following_ = false;  // a side is being set to follow the other
};
