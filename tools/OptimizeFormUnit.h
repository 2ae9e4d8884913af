#pragma once

#include "imaging/OptimizeFlags.h"
#include "tools/TQualityRow.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

// "Optimization options": which of the optimiser's passes the Optimize command runs. Made once at
// start-up and reused, so the boxes keep the user's last choice for the rest of the run; nothing
// of it is stored in the settings file, and every run of the program starts with all three
// checked and lossy compression off.
class TOptimizeForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptimizeForm(QWidget* parent = nullptr);

    QCheckBox* ColorCheck = nullptr;  // "Optimize color map"
    QCheckBox* CropCheck = nullptr;   // "Crop unused transparent areas"
    QCheckBox* MergeCheck = nullptr;  // "Merge pixels of same colors"
    QCheckBox* LossyCheck = nullptr;  // "Lossy compression"
    QSlider* QualitySlider = nullptr; // "Quality", 1..100, open while LossyCheck is checked
    QLabel* QualityValue = nullptr;   // the slider's value in figures
    TQualityRow* QualityRow = nullptr; // caption, slider and value
    QPushButton* Button1 = nullptr;   // "OK"
    QPushButton* Button2 = nullptr;   // "Cancel"
    QPushButton* HelpButton = nullptr;

    // The passes of the frame optimisation the boxes ask for: the colour tables are always
    // sorted; cropping and merging as checked. The colour map box is not part of it: it runs a
    // step of its own before.
    TOptimizeFlags FrameOptions() const;
    // The quality the LZW coding may go down to (CompressLossy): 100, lossless, unless lossy
    // compression is checked.
    int Quality() const;

    void HelpButtonClick();
};

// The optimisation options, made once at start-up and reused; empty until then.
extern QPointer<TOptimizeForm> OptimizeForm;

// The optimisation options, made on first use when start-up has not made them (owned by owner).
TOptimizeForm& OptimizeDialog(QWidget* owner);
