#pragma once

#include "imaging/VideoImportOptions.h"
#include "tools/OperationDialog.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class TVideoImport;

// Before a video is imported: the stretch of it to take (start and end in seconds, the whole
// video at first), how many frames a second at most (the video's own rate unless capped) and the
// width to scale to (its own unless asked), with the frames and memory that will make, worked out
// again at each change.
class TVideoImportForm : public TOperationDialog {
    Q_OBJECT
public:
    // video must outlive the dialog; the dialog sets its options as the fields change, for the
    // estimate.
    TVideoImportForm(TVideoImport& video, QWidget* parent);

    QDoubleSpinBox* StartEdit = nullptr;  // seconds
    QDoubleSpinBox* EndEdit = nullptr;
    QCheckBox* RateCheck = nullptr;       // cap the rate at RateEdit
    QSpinBox* RateEdit = nullptr;         // frames a second
    QCheckBox* ScaleCheck = nullptr;      // scale to WidthEdit
    QSpinBox* WidthEdit = nullptr;        // pixels
    QLabel* HeightLabel = nullptr;        // the height that follows

    // The options as the fields stand.
    TVideoImportOptions Options() const;

protected:
    void UpdatePreview() override;

private:
    QDoubleSpinBox* AddSecondsRow(const char* name, const QString& label, double value);
    // A check box with a number box beside it, enabled while it is checked.
    QSpinBox* AddCheckedNumberRow(QCheckBox*& check, const char* checkName, const QString& label, const char* name,
                                  int maximum, int value, const QString& suffix);

    TVideoImport& video_;
};
