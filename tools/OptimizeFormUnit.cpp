/*
 * Builds the optimisation options dialog: four check boxes, a quality row under the lossy box, and
 * OK, Cancel and Help buttons. The lossy box's toggled signal drives the quality row's enabled
 * state, so the slider is usable only while lossy compression is checked. After the dialog runs,
 * FrameOptions and Quality read the boxes. OptimizeDialog creates the instance on its first call
 * and returns the same one while it lives.
 */
#include "tools/OptimizeFormUnit.h"

#include "imaging/QualityTolerance.h"
#include "platform/ui/RunGuarded.h"
#include "tools/HelpLauncher.h"
#include "tools/TQualityRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// A QPointer goes null when the dialog is deleted, so OptimizeDialog then makes a fresh one
// instead of using a dangling pointer.
QPointer<TOptimizeForm> OptimizeForm;

namespace {

constexpr int ClientWidth = 302;
constexpr int ClientHeight = 156;
// The quality row stands under the text of the lossy compression box it belongs to.
constexpr int QualityIndent = 20;

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QLatin1String(name));
    // Every box starts checked; the constructor unchecks the lossy box afterwards.
    check->setChecked(true);
    return check;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Auto-default is off on every button here, so Enter goes to whichever button is made default,
    // OK, and not to the focused one.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TOptimizeForm::TOptimizeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("OptimizeForm");
    setWindowTitle("Optimization options");
    // Modal over the main window only, so that the help page its Help button opens stays usable.
    setWindowModality(Qt::WindowModal);

    ColorCheck = NewCheck(this, "ColorCheck", "Optimize color map");
    ColorCheck->setToolTip("One colour table of the colours in use replaces the frames' own tables");
    CropCheck = NewCheck(this, "CropCheck", "Crop unused transparent areas");
    CropCheck->setToolTip("Cut every frame down to the part that changes the screen");
    MergeCheck = NewCheck(this, "MergeCheck", "Merge pixels of same colors");
    MergeCheck->setToolTip("Pixels that show what is on screen already become transparent where that makes the frame smaller");
    LossyCheck = NewCheck(this, "LossyCheck", "Lossy compression");
    // The quality row is disabled separately below, because the toggled connection is made after
    // this and does not react to the starting state.
    LossyCheck->setChecked(false);
    LossyCheck->setToolTip("Let the compression use colours close to a pixel's own where that makes the file smaller");
    // Caption, slider and value sit in one row under the box, open only while lossy compression
    // is asked for.
    QualityRow = new TQualityRow(this, "Lower values allow colours further from the pixels' own");
    QualityRow->setContentsMargins(QualityIndent, 0, 0, 0);
    QualityRow->setEnabled(false);
    QualitySlider = QualityRow->Slider;
    QualityValue = QualityRow->Value;
    // From here on the row's enabled state follows each change of the lossy box.
    connect(LossyCheck, &QCheckBox::toggled, QualityRow, &QWidget::setEnabled);

    Button1 = NewButton(this, "Button1", "OK");
    Button1->setDefault(true);
    Button2 = NewButton(this, "Button2", "Cancel");
    HelpButton = NewButton(this, "HelpButton", "Help");

    auto* checks = new QVBoxLayout;
    for (QCheckBox* check : {ColorCheck, CropCheck, MergeCheck, LossyCheck}) {
        checks->addWidget(check);
    }
    checks->addWidget(QualityRow);
    checks->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(HelpButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->addLayout(checks, 1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The Help click runs its handler inside RunGuarded.
    connect(HelpButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { HelpButtonClick(); }); });

    // The designed client area, or more when the desktop's fonts need it; never resizable.
    adjustSize();
    // At least 302 by 156, or larger when the fonts need it, and then fixed.
    setFixedSize(size().expandedTo(QSize(ClientWidth, ClientHeight)));
}

TOptimizeFlags TOptimizeForm::FrameOptions() const
{
    // Table sorting is always requested; ColorCheck is not read here.
    TOptimizeFlags options = ofSortTables;
    if (CropCheck->isChecked()) {
        options |= ofCropTransparent;
    }
    if (MergeCheck->isChecked()) {
        options |= ofMergeUnchanged;
    }
    return options;
}

int TOptimizeForm::Quality() const
{
    // When lossy compression is off, the slider's position is ignored and the lossless value is
    // returned, e.g. a slider at 40 still gives LosslessQuality.
    return LossyCheck->isChecked() ? QualitySlider->value() : TQualityTolerance::LosslessQuality;
}

void TOptimizeForm::HelpButtonClick()
{
    OpenHelpTopic(OptimizationTopic);
}

TOptimizeForm& OptimizeDialog(QWidget* owner)
{
    // The owner argument matters only when the dialog is created; later calls return the existing
    // dialog with its first owner.
    if (OptimizeForm.isNull()) {
        OptimizeForm = new TOptimizeForm(owner);
    }
    return *OptimizeForm;
}
