#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QString;

// "Quality": the caption, a slider from 1 to 100 and the slider's value in figures, in one row
// that greys as a whole. It starts at the default quality.
class TQualityRow : public QWidget {
    Q_OBJECT
public:
    TQualityRow(QWidget* parent, const QString& toolTip);

    QSlider* Slider = nullptr;  // "QualitySlider"
    QLabel* Value = nullptr;    // "QualityValue", always the slider's value
};
