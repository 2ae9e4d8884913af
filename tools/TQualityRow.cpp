/*
 * Builds one row: a caption, a slider from 1 up to the lossless quality that starts at the
 * default, and a label that echoes the slider's value, with no margins around it.
 */
#include "tools/TQualityRow.h"

#include "imaging/QualityTolerance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace {
constexpr int MinimumQuality = 1;
constexpr int QualityPageStep = 10;
// The value's room: the widest figure the slider can show, and a little air.
const char* const WidestValue = "100";
constexpr int ValueSpacing = 2;
}  // namespace

TQualityRow::TQualityRow(QWidget* parent, const QString& toolTip) : QWidget(parent)
{
    setObjectName("QualityRow");
    Slider = new QSlider(Qt::Horizontal, this);
    Slider->setObjectName("QualitySlider");
    Slider->setRange(MinimumQuality, TQualityTolerance::LosslessQuality);
    Slider->setPageStep(QualityPageStep);
    Slider->setValue(TQualityTolerance::DefaultQuality);
    Slider->setToolTip(toolTip);
    Value = new QLabel(this);
    Value->setObjectName("QualityValue");
    // Reserves room for the widest figure, so the slider does not change width as the value goes
    // from 9 to 10 or to 100.
    Value->setMinimumWidth(Value->fontMetrics().horizontalAdvance(WidestValue) + ValueSpacing);
    Value->setNum(Slider->value());
    // Connected after the first setNum, so the label matches the slider from construction and
    // follows every later change.
    connect(Slider, &QSlider::valueChanged, Value, qOverload<int>(&QLabel::setNum));
    auto* caption = new QLabel("Quality", this);
    caption->setBuddy(Slider);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    // Stretch factor 1 gives the slider all the spare width; the caption and the value keep their
    // own sizes.
    layout->addWidget(Slider, 1);
    layout->addWidget(Value);
}
