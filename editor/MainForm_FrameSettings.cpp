// The "General GIF settings" and "Frame settings" groups.

#include "editor/MainFormUnit.h"

#include "editor/NumberText.h"
#include "editor/TShape.h"
#include "editor/WidgetColors.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

void TMainForm::ShowFrameSettings()
{
    // The colour picker window is hidden here once it exists.
    CurrentFrame = -1;
    if (SelectedPanelCount() != 1) {
        EnableFrameSettings(false);
        return;
    }
    // Filled by the settings panel: show the one selected frame's offset, delay, transparency and
    // disposal, make it the current frame and fill the palette view.
}

void TMainForm::EnableFrameSettings(bool enable)
{
    for (QLineEdit* edit : {LeftEdit, TopEdit, DelayEdit}) {
        edit->setEnabled(enable);
        SetEditColor(edit, enable ? clWindow : clBtnFace);
    }
    // The "Apply to all" buttons stay clickable; only their text greys.
    for (QToolButton* button : {ApplyDelayButton, ApplyTranspButton}) {
        QPalette pal = button->palette();
        pal.setColor(QPalette::ButtonText, ToQColor(enable ? clWindowText : clBtnShadow));
        button->setPalette(pal);
    }
    TranspCheck->setEnabled(enable);
    TransparentShape->setEnabled(enable);
    if (enable) {
        TransparentShape->SetBrushStyle(TShape::TBrushStyle::bsSolid);
        TransparentShape->SetBrushColor(clBtnFace);
    } else {
        TransparentShape->SetBrushStyle(TShape::TBrushStyle::bsDiagCross);
        TransparentShape->SetBrushColor(clBtnShadow);
    }
    for (TUpDown* upDown : {LeftUpDown, TopUpDown, DelayUpDown}) {
        upDown->setEnabled(enable);
    }
    PickButton->setEnabled(enable);
    PrevCheck->setEnabled(enable);
    if (!enable) {
        // The palette view is emptied here once it exists.
        PaletteGroupBox->setTitle("Palette");
    }
}

void TMainForm::SetAnimationWidth(int32_t width)
{
    // Filled by the settings panel: panels, WidthEdit and the document's logical screen follow.
    AnimationWidth = width;
}

void TMainForm::SetAnimationHeight(int32_t height)
{
    // Filled by the settings panel: panels, HeightEdit and the document's logical screen follow.
    AnimationHeight = height;
}

void TMainForm::RecalcAnimationSize()
{
    // Filled by the settings panel: the animation's size becomes the extent of its frames.
}

void TMainForm::LoopsEditChange()
{
    LoopSetting = StrToIntDef(LoopsEdit->text(), 1);
    LoopsUpDown->SetPosition(LoopSetting);
}

void TMainForm::LoopsUpDownClick(TUDBtnType /*button*/)
{
    // Filled by the settings panel: one loop more or less, never below 1.
}

void TMainForm::LoopsEditKeyDown(int /*key*/) { DocumentChanged(); }

void TMainForm::InfCheckClick()
{
    const bool infinite = InfCheck->isChecked();
    LoopsEdit->setEnabled(!infinite);
    LoopsUpDown->setEnabled(!infinite);
    SetEditColor(LoopsEdit, infinite ? clBtnFace : clWindow);
    if (infinite) {
        LoopSetting = 0;
    } else {
        LoopsEditChange();
    }
    DocumentChanged();
}

void TMainForm::CommentEditChange() { DocumentChanged(); }

void TMainForm::LeftEditChange()
{
    // Filled by the settings panel: move the current frame horizontally.
}

void TMainForm::LeftUpDownClick(TUDBtnType /*button*/)
{
    // Filled by the settings panel: one pixel left or right, never below 0.
}

void TMainForm::LeftEditKeyDown(int /*key*/) { DocumentChanged(); }

void TMainForm::TopEditChange()
{
    // Filled by the settings panel: move the current frame vertically.
}

void TMainForm::TopUpDownClick(TUDBtnType /*button*/)
{
    // Filled by the settings panel: one pixel up or down, never below 0.
}

void TMainForm::TopEditKeyDown(int /*key*/) { DocumentChanged(); }

void TMainForm::DelayEditChange()
{
    // Filled by the settings panel: the current frame's delay, at least 10.
}

void TMainForm::DelayUpDownClick(TUDBtnType /*button*/)
{
    // Filled by the settings panel: ten hundredths more or less, never below 10.
}

void TMainForm::DelayEditKeyDown(int /*key*/) { DocumentChanged(); }

void TMainForm::TranspCheckClick()
{
    // Filled by the settings panel: the current frame's transparent flag.
}

void TMainForm::PrevCheckClick()
{
    // Filled by the settings panel: the current frame's disposal (restore previous or none).
}

void TMainForm::ApplyDelayButtonClick()
{
    // Filled by the settings panel: the current frame's delay for every frame.
}

void TMainForm::ApplyTranspButtonClick()
{
    // Filled by the settings panel: the current frame's transparency for every frame.
}
