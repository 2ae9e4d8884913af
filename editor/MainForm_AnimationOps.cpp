// The whole-animation operations of the Animation menu: resize, crop, turn and mirror, reorder
// and retime. The engine computes each as a new animation from the current one; the window only
// asks for the numbers, shows the progress and puts the result in place.

#include "editor/MainFormUnit.h"

#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFImage.h"
#include "imaging/AnimationOperations.h"
#include "imaging/ReductionSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuarded.h"
#include "tools/CropFormUnit.h"
#include "tools/FrameRateFormUnit.h"
#include "tools/ResizeFormUnit.h"
#include "tools/SpeedFormUnit.h"
#include "tools/TOperationProgress.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QAction* NewOperationAction(QObject* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}

// Whether after is before itself: the operation found nothing to do (auto-crop of an animation
// that changes everywhere, speed 1, ...). Operations hand on what they do not change, so the
// pointers tell.
bool Unchanged(const Animation& before, const Animation& after)
{
    return before.Width == after.Width && before.Height == after.Height &&
           before.GlobalColors == after.GlobalColors && before.HeadExtensions == after.HeadExtensions &&
           before.Frames == after.Frames;
}

// One name shared by every frame (an animation opened from one file) stays with every frame. With
// names of their own, the frames keep them by place while their number stays; when frames were
// added or merged, nothing says which name belongs where, and every frame takes the change's.
std::vector<std::string> NewSourceNames(const std::vector<std::string>& names, size_t count,
                                        const std::string& changeName)
{
    const bool oneName = !names.empty() && std::all_of(names.begin(), names.end(), [&](const std::string& name) {
        return name == names.front();
    });
    if (oneName) {
        return std::vector<std::string>(count, names.front());
    }
    if (names.size() == count) {
        return names;
    }
    return std::vector<std::string>(count, changeName);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

}  // namespace

void TMainForm::CreateAnimationOperations(QMenu* animationMenu)
{
    ResizeMenu = NewOperationAction(this, "ResizeMenu", "Resize . . .", "Scale the animation to a new size");
    CropMenu = NewOperationAction(this, "CropMenu", "Crop . . .", "Keep a rectangle of the animation");
    AutoCropMenu = NewOperationAction(this, "AutoCropMenu", "Auto-crop", "Cut off the borders that never change");
    RotateRightMenu = NewOperationAction(this, "RotateRightMenu", "90° clockwise", "Turn the animation clockwise");
    RotateLeftMenu =
        NewOperationAction(this, "RotateLeftMenu", "90° anticlockwise", "Turn the animation anticlockwise");
    Rotate180Menu = NewOperationAction(this, "Rotate180Menu", "180°", "Turn the animation upside down");
    FlipHorizontalMenu =
        NewOperationAction(this, "FlipHorizontalMenu", "Flip horizontally", "Mirror the animation left to right");
    FlipVerticalMenu =
        NewOperationAction(this, "FlipVerticalMenu", "Flip vertically", "Mirror the animation top to bottom");
    ReverseMenu = NewOperationAction(this, "ReverseMenu", "Reverse",
                                     "Play the frames backwards (the selected ones when several are selected)");
    YoyoMenu = NewOperationAction(this, "YoyoMenu", "Yo-yo", "Play forwards, then backwards");
    ChangeSpeedMenu = NewOperationAction(this, "ChangeSpeedMenu", "Change speed . . .",
                                         "Play faster or slower (the selected frames when several are selected)");
    ReduceFrameRateMenu =
        NewOperationAction(this, "ReduceFrameRateMenu", "Reduce frame rate . . .", "Keep one frame of every few");
    RemoveDuplicatesMenu = NewOperationAction(this, "RemoveDuplicatesMenu", "Remove duplicate frames",
                                              "Merge frames that show the same picture as the one before");

    animationMenu->addSeparator();
    animationMenu->addActions({ResizeMenu, CropMenu, AutoCropMenu});
    RotateMenu = animationMenu->addMenu("Rotate");
    RotateMenu->setObjectName("RotateMenu");
    RotateMenu->addActions({RotateRightMenu, RotateLeftMenu, Rotate180Menu});
    animationMenu->addActions({FlipHorizontalMenu, FlipVerticalMenu});
    animationMenu->addSeparator();
    animationMenu->addActions({ReverseMenu, YoyoMenu, ChangeSpeedMenu, ReduceFrameRateMenu, RemoveDuplicatesMenu});

    // The context menu opens over the selection, so it offers what works on the selection.
    PanelContextMenu->addSeparator();
    PanelContextMenu->addActions({ReverseMenu, ChangeSpeedMenu});

    const auto wire = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this, [handler] { RunGuarded(handler); });
    };
    wire(ResizeMenu, [this] { ResizeMenuClick(); });
    wire(CropMenu, [this] { CropMenuClick(); });
    wire(AutoCropMenu, [this] { AutoCropMenuClick(); });
    wire(RotateRightMenu, [this] { RotateMenuClick(90); });
    wire(RotateLeftMenu, [this] { RotateMenuClick(270); });
    wire(Rotate180Menu, [this] { RotateMenuClick(180); });
    wire(FlipHorizontalMenu, [this] { FlipHorizontalMenuClick(); });
    wire(FlipVerticalMenu, [this] { FlipVerticalMenuClick(); });
    wire(ReverseMenu, [this] { ReverseMenuClick(); });
    wire(YoyoMenu, [this] { YoyoMenuClick(); });
    wire(ChangeSpeedMenu, [this] { ChangeSpeedMenuClick(); });
    wire(ReduceFrameRateMenu, [this] { ReduceFrameRateMenuClick(); });
    wire(RemoveDuplicatesMenu, [this] { RemoveDuplicatesMenuClick(); });
}

void TMainForm::UpdateAnimationCommands()
{
    const bool haveFrames = PanelCount() > 0;
    for (QAction* item : {ResizeMenu, CropMenu, AutoCropMenu, RotateRightMenu, RotateLeftMenu, Rotate180Menu,
                          FlipHorizontalMenu, FlipVerticalMenu, ReverseMenu, YoyoMenu, ChangeSpeedMenu,
                          ReduceFrameRateMenu, RemoveDuplicatesMenu}) {
        item->setEnabled(haveFrames);
    }
    RotateMenu->setEnabled(haveFrames);
}

// ---- Applying a change ----

void TMainForm::ApplyAnimationChange(const QString& stepName, const TAnimationChange& change)
{
    const Animation before = Animation::FromDocument(*Document);
    std::vector<std::string> warnings;
    Animation after;
    {
        // The operation reads only its own copy of the animation, so Cancel (EAbort out of
        // Report) can stop it anywhere.
        TOperationProgress progress(this, stepName.toStdString() + "...", AnimationLabel(), true);
        OperationFeedback feedback;
        feedback.Progress = [&progress](int percent) {
            progress.Report(percent);
            return true;
        };
        feedback.Warning = [&warnings](const std::string& message) { warnings.push_back(message); };
        after = change(before, feedback);
        progress.Finish();
    }
    if (Unchanged(before, after)) {
        return;
    }
    // One step of the undo history, named after the operation.
    const TStep step(*this, stepName);
    ShowAnimation(after, stepName.toStdString());
    DocumentChanged();
    if (!warnings.empty()) {
        MessageDlg(stepName.toStdString(), Joined(warnings), TMsgDlgType::mtWarning, mbOK);
    }
}

// The new document is filled before anything is taken down, so running out of memory on the way
// leaves the animation and its strip as they were.
void TMainForm::ShowAnimation(const Animation& animation, const std::string& changeName)
{
    std::unique_ptr<TGIFImage> replacement = NewDocument();
    animation.CopyToDocument(*replacement);

    std::vector<std::string> names;
    std::vector<int> selected;
    for (const TImagePanel* panel : Panels->Items()) {
        if (panel->Selected()) {
            selected.push_back(static_cast<int>(names.size()));
        }
        names.push_back(panel->SourceName());
    }
    const size_t count = static_cast<size_t>(replacement->FrameList().ItemCount());
    // The selection stays by place while the number of frames does.
    if (names.size() != count) {
        selected.clear();
    }
    ReplaceDocument(std::move(replacement), NewSourceNames(names, count, changeName), selected);
    ShowFrameSettings();
    UpdateCommands();
}

// The file saved last, else the one the first frame came from: an animation opened is only named
// once it is saved.
std::string TMainForm::AnimationLabel() const
{
    if (!DocumentFileName.empty() || PanelCount() == 0) {
        return DocumentFileName;
    }
    return Panels->PanelAt(0)->SourceName();
}

std::vector<int> TMainForm::OperationSelection() const
{
    std::vector<int> selection;
    if (SelectedPanelCount() < 2) {
        return selection;
    }
    const auto& items = Panels->Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->Selected()) {
            selection.push_back(static_cast<int>(i));
        }
    }
    return selection;
}

// ---- The commands ----

// Resizing composes, scales and reduces every frame anew: the longest of the operations, and
// the one that reduces colours as the preferences say, like any picture that becomes a frame.
void TMainForm::ResizeMenuClick()
{
    const Animation current = Animation::FromDocument(*Document);
    TResizeForm dialog(current, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const ScreenSize size = dialog.NewSize();
    const TReductionSettings reduction = InsertedPictureReduction(Reduction, WinPalette);
    ApplyAnimationChange("Resize", [size, reduction](const Animation& animation, const OperationFeedback& feedback) {
        return ResizeAnimation(animation, size.Width, size.Height, reduction, feedback);
    });
}

void TMainForm::CropMenuClick()
{
    const Animation current = Animation::FromDocument(*Document);
    TCropForm dialog(current, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const TRect area = dialog.Area();
    ApplyAnimationChange("Crop", [area](const Animation& animation, const OperationFeedback&) {
        return CropAnimation(animation, area);
    });
}

void TMainForm::AutoCropMenuClick()
{
    ApplyAnimationChange("Auto-crop", [](const Animation& animation, const OperationFeedback& feedback) {
        return AutoCropAnimation(animation, feedback);
    });
}

void TMainForm::RotateMenuClick(int degreesClockwise)
{
    ApplyAnimationChange("Rotate", [degreesClockwise](const Animation& animation, const OperationFeedback&) {
        return RotateAnimation(animation, degreesClockwise);
    });
}

void TMainForm::FlipHorizontalMenuClick()
{
    ApplyAnimationChange("Flip horizontally", [](const Animation& animation, const OperationFeedback&) {
        return FlipAnimation(animation, FlipDirection::Horizontal);
    });
}

void TMainForm::FlipVerticalMenuClick()
{
    ApplyAnimationChange("Flip vertically", [](const Animation& animation, const OperationFeedback&) {
        return FlipAnimation(animation, FlipDirection::Vertical);
    });
}

void TMainForm::ReverseMenuClick()
{
    const FrameSelection selection = OperationSelection();
    ApplyAnimationChange("Reverse", [selection](const Animation& animation, const OperationFeedback& feedback) {
        return ReverseFrames(animation, selection, feedback);
    });
}

void TMainForm::YoyoMenuClick()
{
    ApplyAnimationChange("Yo-yo", [](const Animation& animation, const OperationFeedback& feedback) {
        return YoyoFrames(animation, feedback);
    });
}

void TMainForm::ChangeSpeedMenuClick()
{
    const FrameSelection selection = OperationSelection();
    const Animation current = Animation::FromDocument(*Document);
    TSpeedForm dialog(current, selection, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const double factor = dialog.Factor();
    ApplyAnimationChange("Change speed", [factor, selection](const Animation& animation, const OperationFeedback&) {
        return ChangeSpeed(animation, factor, selection);
    });
}

void TMainForm::ReduceFrameRateMenuClick()
{
    const Animation current = Animation::FromDocument(*Document);
    TFrameRateForm dialog(current, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const int every = dialog.Every();
    ApplyAnimationChange("Reduce frame rate", [every](const Animation& animation, const OperationFeedback& feedback) {
        return KeepEveryNthFrame(animation, every, feedback);
    });
}

void TMainForm::RemoveDuplicatesMenuClick()
{
    ApplyAnimationChange("Remove duplicate frames", [](const Animation& animation, const OperationFeedback& feedback) {
        return RemoveDuplicateFrames(animation, feedback);
    });
}
