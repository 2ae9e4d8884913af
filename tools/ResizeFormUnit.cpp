#include "tools/ResizeFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace {

constexpr int LargestSide = 65535;

}  // namespace

TResizeForm::TResizeForm(const Animation& animation, QWidget* parent)
    : TOperationDialog(parent, "ResizeForm", "Resize animation"), animation_(animation)
{
    WidthEdit = AddNumberRow("WidthEdit", "Width:", 1, LargestSide, animation.Width);
    HeightEdit = AddNumberRow("HeightEdit", "Height:", 1, LargestSide, animation.Height);
    KeepAspectCheck = new QCheckBox("Keep aspect ratio", this);
    KeepAspectCheck->setObjectName("KeepAspectCheck");
    KeepAspectCheck->setChecked(true);
    AddRow(KeepAspectCheck);
    auto* note = new QLabel("Colours are reduced again as set in Preferences.", this);
    note->setWordWrap(true);
    AddRow(note);

    connect(WidthEdit, &QSpinBox::valueChanged, this, [this] { SideChanged(WidthEdit); });
    connect(HeightEdit, &QSpinBox::valueChanged, this, [this] { SideChanged(HeightEdit); });
    // Ticking the box again brings the height back in line with the width.
    connect(KeepAspectCheck, &QCheckBox::toggled, this, [this] { SideChanged(WidthEdit); });
    FinishLayout();
}

ScreenSize TResizeForm::NewSize() const
{
    return {WidthEdit->value(), HeightEdit->value()};
}

// The engine's own rule (a side of 0 follows from the other) gives the other side, so what the
// dialog shows is what the resize makes.
void TResizeForm::SideChanged(QSpinBox* typed)
{
    if (following_ || !KeepAspectCheck->isChecked()) {
        return;
    }
    following_ = true;
    if (typed == WidthEdit) {
        HeightEdit->setValue(ResizedScreen(animation_, WidthEdit->value(), 0).Height);
    } else {
        WidthEdit->setValue(ResizedScreen(animation_, 0, HeightEdit->value()).Width);
    }
    following_ = false;
    UpdatePreview();
}

void TResizeForm::UpdatePreview()
{
    const ScreenSize size = NewSize();
    PreviewLabel->setText(QStringLiteral("New size: %1 pixels (now %2)")
                              .arg(SizeText(size.Width, size.Height), SizeText(animation_.Width, animation_.Height)));
}
