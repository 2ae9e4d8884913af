/*
 * Builds the dialog that asks which stretch of a video to import, the highest frame rate and the
 * width to scale to, and shows how many frames and how much memory that choice makes. Every
 * field's change ends in UpdatePreview, which pushes Options() into the shared TVideoImport so
 * that its estimates follow the fields, then rewrites the height label and the preview line. The
 * rate and the width are each a check box paired with a spin box, built by AddCheckedNumberRow,
 * and Options() gives 0 for either whose box is unchecked.
 */
#include "tools/VideoImportFormUnit.h"

#include "imaging/TVideoImport.h"
#include "platform/MemoryBudget.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// Times and options are kept in hundredths of a second; dividing by this gives the seconds the
// boxes show, e.g. 1234 hundredths become 12.34 s.
constexpr double kHundredthsPerSecond = 100.0;
// Two decimals match the hundredths, so each value a seconds box holds maps back to a whole
// hundredth.
constexpr int kSecondDecimals = 2;
// GIF delays come in hundredths and viewers stretch those under 2: 50 frames a second is the
// most an animation shows.
constexpr int kFastestRate = 50;

// The video's own rate, as a whole number of frames a second within what the cap offers.
int VideoRate(const TVideoImport& video)
{
    const int64_t duration = video.DurationHundredths();
    // A video with no duration, or a negative one, gets the cap instead of a division by zero.
    if (duration <= 0) {
        return kFastestRate;
    }
    // Frames per hundredth times 100: 300 frames over 1000 hundredths gives 30; 1200 frames over
    // 1000 gives 120, clamped to 50 below; 1 frame over 1000 gives 0.1, which rounds to 0 and is
    // raised to 1.
    const double rate = video.FrameCount() * kHundredthsPerSecond / static_cast<double>(duration);
    return std::clamp(static_cast<int>(std::lround(rate)), 1, kFastestRate);
}

}  // namespace

TVideoImportForm::TVideoImportForm(TVideoImport& video, QWidget* parent)
    : TOperationDialog(parent, "VideoImportForm", "Import video"), video_(video)
{
    // The end box starts at the full length, which is also its maximum.
    const double seconds = static_cast<double>(video.DurationHundredths()) / kHundredthsPerSecond;
    StartEdit = AddSecondsRow("StartEdit", "Start", 0);
    EndEdit = AddSecondsRow("EndEdit", "End", seconds);
    const int rate = VideoRate(video);
    // The rate box runs from 1 to kFastestRate and starts at the video's rounded rate.
    RateEdit = AddCheckedNumberRow(RateCheck, "RateCheck", QStringLiteral("Frame rate (the video's: %1)").arg(rate),
                                   "RateEdit", kFastestRate, rate, " frames a second");
    // The row's label holds the description; the check box itself says only what checking it does.
    RateCheck->setText("At most");
    // The width box can only shrink the frames: its maximum and its starting value are both the
    // video's width.
    WidthEdit = AddCheckedNumberRow(ScaleCheck, "ScaleCheck", QStringLiteral("Size (the video's: %1)").arg(SizeText(video.Width(), video.Height())),
                                    "WidthEdit", video.Width(), video.Width(), " pixels wide");
    ScaleCheck->setText("Scale to");
    HeightLabel = new QLabel(this);
    HeightLabel->setObjectName("HeightLabel");
    // Beside the width, before the stretch that ends the row.
    auto* sizeRow = static_cast<QHBoxLayout*>(WidthEdit->parentWidget()->layout());
    // The row's layout ends with the stretch added in AddCheckedNumberRow, so count() - 1 puts the
    // label just before it; the cast holds only because that row was given a QHBoxLayout there.
    sizeRow->insertWidget(sizeRow->count() - 1, HeightLabel);
    FinishLayout();
}

QDoubleSpinBox* TVideoImportForm::AddSecondsRow(const char* name, const QString& label, double value)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setDecimals(kSecondDecimals);
    // The range is the whole video, so neither the start nor the end can be set past the video's
    // end.
    box->setRange(0, static_cast<double>(video_.DurationHundredths()) / kHundredthsPerSecond);
    box->setValue(value);
    box->setSuffix(" s");
    AddRow(label, box);
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    return box;
}

// check is filled in for the caller, which passes its own member pointer to receive the new box.
QSpinBox* TVideoImportForm::AddCheckedNumberRow(QCheckBox*& check, const char* checkName, const QString& label,
                                                const char* name, int maximum, int value, const QString& suffix)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    check = new QCheckBox(row);
    check->setObjectName(QLatin1String(checkName));
    auto* box = new QSpinBox(row);
    box->setObjectName(QLatin1String(name));
    // A maximum below 1 is raised to 1 so the range stays valid, e.g. for a video that reports a
    // width of 0.
    box->setRange(1, std::max(maximum, 1));
    box->setValue(value);
    box->setSuffix(suffix);
    // Starts disabled to match the unchecked box; the toggled handler below keeps the two in step
    // and refreshes the preview.
    box->setEnabled(false);
    layout->addWidget(check);
    layout->addWidget(box);
    layout->addStretch(1);
    AddRow(label, row);
    connect(check, &QCheckBox::toggled, this, [this, box](bool on) {
        box->setEnabled(on);
        UpdatePreview();
    });
    connect(box, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    return box;
}

TVideoImportOptions TVideoImportForm::Options() const
{
    TVideoImportOptions options;
    // Seconds round to the nearest hundredth: 1.5 s gives 150.
    options.StartHundredths = std::lround(StartEdit->value() * kHundredthsPerSecond);
    // An end left at the video's end takes every picture to the end, however late its time.
    if (EndEdit->value() < EndEdit->maximum()) {
        options.EndHundredths = std::lround(EndEdit->value() * kHundredthsPerSecond);
    }
    // An unchecked box gives 0, for the rate here and for the width below.
    options.MaxPicturesPerSecond = RateCheck->isChecked() ? RateEdit->value() : 0;
    options.ScaledWidth = ScaleCheck->isChecked() ? WidthEdit->value() : 0;
    return options;
}

void TVideoImportForm::UpdatePreview()
{
    // The options go into the video first, so FrameHeight, EstimatedFrameCount and EstimatedBytes
    // below answer for the fields as they now stand.
    video_.SetOptions(Options());
    HeightLabel->setText(QStringLiteral("× %1").arg(video_.FrameHeight()));
    // A video too short to last a hundredth has only the one stretch.
    const bool ordered = EndEdit->value() > StartEdit->value() || video_.DurationHundredths() == 0;
    OkButton->setEnabled(ordered);
    if (!ordered) {
        PreviewLabel->setText("The end must come after the start.");
        return;
    }
    // Over the budget the estimate is still shown with a note added, and this method leaves OK
    // enabled.
    const uint64_t bytes = video_.EstimatedBytes();
    QString text = QStringLiteral("Frames: about %1 of %2, memory: about %3")
                       .arg(video_.EstimatedFrameCount())
                       .arg(SizeText(video_.FrameWidth(), video_.FrameHeight()))
                       .arg(QString::fromStdString(MemoryBudget::SizeText(bytes)));
    if (bytes > MemoryBudget::Bytes()) {
        text += QStringLiteral(", more than the limit of %1").arg(QString::fromStdString(MemoryBudget::SizeText(MemoryBudget::Bytes())));
    }
    PreviewLabel->setText(text);
}
