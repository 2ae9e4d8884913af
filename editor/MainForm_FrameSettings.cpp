// The "General GIF settings" and "Frame settings" groups, and the editor's view of the animation
// size, which follows the frames.

#include "editor/MainFormUnit.h"

#include "editor/FileAnimationSettings.h"
#include "editor/TEditHistory.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"
#include "platform/ui/NumberText.h"
#include "platform/ui/TShape.h"
#include "platform/ui/WidgetColors.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QGroupBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

namespace {
// "Restore previous background" shows disposal 2 (restore background), 3 (restore previous) and
// anything above; it writes 3 when ticked and 0 (unspecified) when not.
bool RestoresBackground(int disposal) { return disposal >= 2; }
constexpr int RestorePrevious = 3;
constexpr int NoDisposal = 0;
// The delay arrows step by a tenth of a second; below 2 hundredths they stop, as viewers show
// faster delays as a tenth of a second.
constexpr int DelayStep = 10;
// How long the status bar says that browsers slow a delay of 0 or 1 down.
constexpr int DelayHintMilliseconds = 6000;
}  // namespace

void TMainForm::ShowFrameSettings()
{
    // Typing in a box after another frame was shown is a new step.
    History->BreakRun();
    HidePickPalette();
    CurrentFrame = -1;
    if (SelectedPanelCount() != 1) {
        EnableFrameSettings(false);
        if (SelectedPanelCount() > 1) {
            ShowSelectionDelay();
        }
        if (!Playing) {
            ShowStillFrame();
        }
        return;
    }
    EnableFrameSettings(true);
    const auto& items = Panels->Items();
    const int index = static_cast<int>(std::find_if(items.begin(), items.end(), [](const TImagePanel* p) {
                                           return p->Selected();
                                       }) - items.begin());
    TImagePanel* panel = items[static_cast<size_t>(index)];
    TGIFSubImage* frame = panel->Frame;

    // The edits are filled while CurrentFrame is still -1, so their change handlers leave the
    // frame alone. The arrows start from the numbers shown.
    LeftEdit->setText(QString::number(frame->FrameLeft()));
    LeftUpDown->SetPosition(frame->FrameLeft());
    TopEdit->setText(QString::number(frame->FrameTop()));
    TopUpDown->SetPosition(frame->FrameTop());
    const int delay = panel->GetDelay();
    DelayEdit->setText(QString::number(delay));
    DelayUpDown->SetPosition(delay);
    TranspCheck->setChecked(panel->GetTransparent());
    TransparentShape->SetBrushColor(panel->GetTransparentColor());

    CurrentFrame = index;
    PrevCheck->setChecked(RestoresBackground(panel->GetDisposal()));

    ShowFramePalette(frame);
    if (!Playing) {
        ShowStillFrame();
    }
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
        ShowFramePalette(nullptr);
    }
}

TImagePanel* TMainForm::CurrentPanel() const
{
    if (CurrentFrame < 0 || CurrentFrame >= PanelCount()) {
        return nullptr;
    }
    return Panels->PanelAt(CurrentFrame);
}

// ---- Animation size ----

void TMainForm::SetAnimationWidth(int32_t width)
{
    AnimationWidth = width;
    for (TImagePanel* panel : Panels->Items()) {
        panel->SetPictureWidth(width);
    }
    WidthEdit->setText(QString::number(width));
    Document->SetWidth(width);
}

void TMainForm::SetAnimationHeight(int32_t height)
{
    AnimationHeight = height;
    for (TImagePanel* panel : Panels->Items()) {
        panel->SetPictureHeight(height);
    }
    Panels->Arrange();
    HeightEdit->setText(QString::number(height));
    Document->SetHeight(height);
}

// The animation is exactly as large as its frames reach, so it shrinks as well as grows.
void TMainForm::RecalcAnimationSize()
{
    int width = 0;
    int height = 0;
    const TGIFImageList& frames = Document->FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const TGIFSubImage* frame = frames.FrameAt(i);
        width = std::max(width, frame->FrameLeft() + frame->FrameWidth());
        height = std::max(height, frame->FrameTop() + frame->FrameHeight());
    }
    SetAnimationWidth(width);
    SetAnimationHeight(height);
}

// ---- Loops and comment ----

void TMainForm::LoopsEditChange()
{
    // An empty box plays the animation once (the box says so in grey).
    if (LoopsEdit->text().isEmpty()) {
        LoopSetting = PlayOnceLoopSetting;
        LoopsUpDown->SetPosition(1);
        return;
    }
    LoopSetting = StrToIntDef(LoopsEdit->text(), 1);
    LoopsUpDown->SetPosition(LoopSetting);
}

void TMainForm::LoopsUpDownClick(TUDBtnType button)
{
    const TStep step(*this, "Number of loops", mkLoops);
    int n = StrToIntDef(LoopsEdit->text(), 1);
    n = button == TUDBtnType::btNext ? n + 1 : n - 1;
    LoopsEdit->setText(n > 0 ? QString::number(n) : QStringLiteral("1"));
    DocumentChanged();
}

void TMainForm::LoopsEditKeyDown(int /*key*/) { DocumentChanged(); }

void TMainForm::InfCheckClick()
{
    const TStep step(*this, "Infinite");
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

void TMainForm::CommentEditChange()
{
    const TStep step(*this, "Comment", mkComment);
    AnimationSettingsChanged();
}

// The comment is no part of the document and plays no part in playback: the size and the
// pictures stay, and a playing preview plays on where it is. (The loop count does reach the
// playing copy, which is why its changes go through DocumentChanged.)
void TMainForm::AnimationSettingsChanged()
{
    DocumentModified = true;
    UpdateWindowTitle();
    try {
        RecordUnnamedChange();
    } catch (...) {
        // As in DocumentChanged: the change stands without its step.
    }
}

// ---- Offset ----

namespace {
// The number in an edit box, or fallback when it holds none; never below zero.
int NonNegativeNumber(const QLineEdit* edit, int fallback) { return std::max(0, StrToIntDef(edit->text(), fallback)); }

// One step of an offset arrow: the number shown (0 when there is none) moved by one, never below 0.
QString SteppedOffset(const QLineEdit* edit, TUDBtnType button)
{
    int n = StrToIntDef(edit->text(), 0);
    n = button == TUDBtnType::btNext ? n + 1 : n - 1;
    return n < 0 ? QStringLiteral("0") : QString::number(n);
}
}  // namespace

void TMainForm::LeftEditChange()
{
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr) {
        return;
    }
    int left = NonNegativeNumber(LeftEdit, panel->Frame->FrameLeft());
    if (left + panel->Frame->FrameWidth() > GIFLargestCoordinate) {
        left = panel->Frame->FrameLeft();  // no GIF screen reaches so far: the offset stays
    }
    panel->Frame->SetFrameLeft(left);
    LeftUpDown->SetPosition(left);
    RecalcAnimationSize();
    UpdatePanelWidths();
}

void TMainForm::LeftUpDownClick(TUDBtnType button)
{
    const TStep step(*this, "Left", mkLeft);
    LeftEdit->setText(SteppedOffset(LeftEdit, button));
    DocumentChanged();
}

void TMainForm::LeftEditKeyDown(int /*key*/) { DocumentChanged(); }

void TMainForm::TopEditChange()
{
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr) {
        return;
    }
    int top = NonNegativeNumber(TopEdit, panel->Frame->FrameTop());
    if (top + panel->Frame->FrameHeight() > GIFLargestCoordinate) {
        top = panel->Frame->FrameTop();  // no GIF screen reaches so far: the offset stays
    }
    panel->Frame->SetFrameTop(top);
    TopUpDown->SetPosition(top);
    RecalcAnimationSize();
    UpdatePanelWidths();
}

void TMainForm::TopUpDownClick(TUDBtnType button)
{
    const TStep step(*this, "Top", mkTop);
    TopEdit->setText(SteppedOffset(TopEdit, button));
    DocumentChanged();
}

void TMainForm::TopEditKeyDown(int /*key*/) { DocumentChanged(); }

// ---- Delay ----

// Several frames selected: the delay box sets them all; it shows their delay when they share one
// and stays empty when they differ.
void TMainForm::ShowSelectionDelay()
{
    std::vector<int> delays;
    for (TImagePanel* panel : Panels->Items()) {
        if (panel->Selected()) {
            delays.push_back(panel->GetDelay());
        }
    }
    const bool shared = std::all_of(delays.begin(), delays.end(), [&](int d) { return d == delays.front(); });
    {
        const QSignalBlocker blocker(DelayEdit);
        DelayEdit->setText(shared ? QString::number(delays.front()) : QString());
    }
    DelayUpDown->SetPosition(shared ? delays.front() : 0);
    DelayEdit->setEnabled(true);
    SetEditColor(DelayEdit, clWindow);
    DelayUpDown->setEnabled(true);
}

void TMainForm::DelayEditChange()
{
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr) {
        SetSelectionDelay();
        return;
    }
    // The frame holds what the box shows: any delay a GIF can store, a larger number becoming the
    // longest rather than its low 16 bits.
    const int typed = StrToIntDef(DelayEdit->text(), panel->GetDelay());
    const int delay = std::clamp(typed, 0, LongestStoredDelay);
    panel->SetDelay(delay);
    DelayUpDown->SetPosition(delay);
    if (delay != typed) {
        DelayEdit->setText(QString::number(delay));
    }
    if (delay < FastestShownDelay) {
        ShowFastDelayHint();
    }
}

void TMainForm::ShowFastDelayHint()
{
    statusBar()->showMessage("Browsers show a delay of 0 or 1 as 10 hundredths of a second", DelayHintMilliseconds);
}

void TMainForm::SetSelectionDelay()
{
    if (SelectedPanelCount() < 2 || DelayEdit->text().isEmpty()) {
        return;
    }
    const int typed = StrToIntDef(DelayEdit->text(), -1);
    if (typed < 0) {
        return;  // not a number: every frame keeps its delay
    }
    const int delay = std::min(typed, LongestStoredDelay);
    for (TImagePanel* panel : Panels->Items()) {
        if (panel->Selected()) {
            panel->SetDelay(delay);
        }
    }
    DelayUpDown->SetPosition(delay);
    if (delay != typed) {
        DelayEdit->setText(QString::number(delay));
    }
}

void TMainForm::DelayUpDownClick(TUDBtnType button)
{
    const TStep step(*this, "Delay time", mkDelay);
    int n = StrToIntDef(DelayEdit->text(), 0);
    n = std::clamp(button == TUDBtnType::btNext ? n + DelayStep : n - DelayStep, FastestShownDelay, LongestStoredDelay);
    DelayEdit->setText(QString::number(n));
    DocumentChanged();
}

void TMainForm::DelayEditKeyDown(int /*key*/) { DocumentChanged(); }

void TMainForm::ApplyDelayButtonClick()
{
    TImagePanel* current = CurrentPanel();
    if (current == nullptr) {
        return;
    }
    const TStep step(*this, "Apply delay to all");
    const int delay = current->GetDelay();
    for (TImagePanel* panel : Panels->Items()) {
        panel->SetDelay(delay);
    }
    DocumentChanged();
}

// ---- Transparency and disposal ----

void TMainForm::TranspCheckClick()
{
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr) {
        return;
    }
    const TStep step(*this, "Transparent");
    panel->SetTransparent(TranspCheck->isChecked());
    DocumentChanged();
}

// Each frame gets the current frame's flag and the index of the current frame's transparent colour
// in its own colour table, which gains the colour when it lacks it.
void TMainForm::ApplyTranspButtonClick()
{
    TImagePanel* current = CurrentPanel();
    if (current == nullptr) {
        return;
    }
    const TStep step(*this, "Apply transparency to all");
    const bool transparent = current->GetTransparent();
    const TColor color = current->GetTransparentColor();
    for (TImagePanel* panel : Panels->Items()) {
        panel->SetTransparent(transparent);
        panel->SetTransparentColor(color);
    }
    DocumentChanged();
}

void TMainForm::PrevCheckClick()
{
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr) {
        return;
    }
    const TStep step(*this, "Restore previous background");
    panel->SetDisposal(PrevCheck->isChecked() ? RestorePrevious : NoDisposal);
    DocumentChanged();
}
