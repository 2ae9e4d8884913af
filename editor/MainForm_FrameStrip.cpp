// The strip of frame panels in the "Frames" group: making panels for frames, selecting them,
// reordering them by dragging, moving a frame within the animation (Ctrl+drag on its picture,
// Alt+arrow keys) and editing a frame's delay in place.

#include "editor/MainFormUnit.h"

#include "editor/FrameOffsetLimits.h"
#include "editor/ListBgColor.h"
#include "editor/TDropMark.h"
#include "editor/TFlipvaneApplication.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelDragObject.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"
#include "platform/ui/WidgetColors.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

int TMainForm::PanelCount() const { return Panels ? Panels->Count() : 0; }

int TMainForm::SelectedPanelCount() const
{
    if (!Panels) {
        return 0;
    }
    const auto& items = Panels->Items();
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const TImagePanel* p) { return p->Selected(); }));
}

TImagePanel* TMainForm::AddFramePanel(TGIFSubImage* frame, const std::string& sourceName, int index)
{
    // The comment a frame brings along is dropped: the animation's comment is the window's.
    TGIFExtensionList& extensions = frame->ExtensionItems();
    for (int i = 0; i < extensions.ItemCount(); ++i) {
        if (dynamic_cast<TGIFCommentExtension*>(extensions.ExtensionAt(i)) != nullptr) {
            extensions.DeleteItem(i);
            break;
        }
    }

    const bool hadControl = frame->ControlExtension() != nullptr;
    auto* panel = new TImagePanel(ImagesScrollBox->widget());
    panel->resize(ImagesScrollBox->viewport()->width(), panel->height());
    panel->move(0, panel->y());
    panel->SetSourceName(sourceName);
    panel->Frame = frame;
    panel->DrawHeight = frame->FrameHeight();
    panel->DrawWidth = frame->FrameWidth();
    // The picture's size first: the zoom then makes the panel as tall as the picture it shows.
    panel->SetPictureWidth(AnimationWidth);
    panel->SetPictureHeight(AnimationHeight);
    panel->SetZoom(StripScale());
    // A panel made while picking picks too.
    panel->SetPickMode(PickMode);

    panel->OnMouseDown = [this](TImagePanel* p, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        RunGuarded([&] { PanelMouseDown(p, button, shift, x, y); });
    };
    panel->OnMouseUp = [this](TImagePanel* p, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        RunGuarded([&] { PanelMouseUp(p, button, shift, x, y); });
    };
    panel->OnDelayEdited = [this](TImagePanel* p, int delay) { RunGuarded([&] { PanelDelayEdited(p, delay); }); };
    panel->OnStartDrag = [this](TImagePanel* p) {
        std::unique_ptr<TDragObject> drag;
        RunGuarded([&] { drag = PanelStartDrag(p); });
        return drag;
    };
    panel->OnDragOver = [this](TImagePanel* target, TDragObject* source, int x, int y, bool& accept) {
        accept = false;
        RunGuarded([&] { PanelDragOver(target, source, x, y, accept); });
    };
    panel->OnDragDrop = [this](TImagePanel* target, TDragObject* source, int x, int y) {
        RunGuarded([&] { PanelDragDrop(target, source, x, y); });
    };
    panel->OnEndDrag = [this](TImagePanel* source, TImagePanel* target, int x, int y) {
        RunGuarded([&] { PanelEndDrag(source, target, x, y); });
    };
    panel->OnOffsetChanged = [this](TImagePanel* p) { RunGuarded([&] { PanelOffsetChanged(p); }); };
    panel->OnPickColor = [this](TImagePanel* p, TColor color, bool cancelled) {
        RunGuarded([&] { FinishPick(p, color, cancelled); });
    };
    panel->OnContextMenu = [this](TImagePanel* p) { RunGuarded([&] { ShowPanelContextMenu(p); }); };

    if (index < 0) {
        Panels->Add(panel);
    } else {
        Panels->Insert(panel, index);
    }
    panel->show();

    // A frame without timing gets the default delay; a delay of 0 that a file holds stays, as
    // typed ones do.
    if (!hadControl) {
        panel->SetDelay(DefaultDelay);
    }
    return panel;
}

// Panels are as wide as the strip's window, or as the animation and the panel's margins when that
// is wider (the strip then scrolls sideways).
void TMainForm::UpdatePanelWidths()
{
    // The pictures are as wide as the animation at the strip's zoom ("Fit" follows the strip).
    const double scale = StripScale();
    StripZoomLabel->setText(QStringLiteral("%1 %").arg(qRound(scale * 100)));
    if (!Panels) {
        return;
    }
    const int pictureWidth = static_cast<int>(std::lround(AnimationWidth * scale));
    const int width = std::max(ImagesScrollBox->viewport()->width(), pictureWidth + 12);
    for (TImagePanel* panel : Panels->Items()) {
        panel->SetZoom(scale);
        if (panel->width() == width) {
            panel->update();
        } else {
            panel->resize(width, panel->height());
        }
    }
    // A new zoom changes the panels' heights.
    Panels->Arrange();
    Panels->UpdateExtent();
}

void TMainForm::ImagesScrollBoxResize() { UpdatePanelWidths(); }

void TMainForm::ListColorChanged()
{
    SetBackground(ImagesScrollBox->viewport(), ToQColor(ListBgColor));
    for (TImagePanel* panel : Panels->Items()) {
        panel->ListColorChanged();
    }
}

// ---- Selection ----

void TMainForm::ClearSelection()
{
    for (TImagePanel* panel : Panels->Items()) {
        panel->SetSelected(false);
    }
}

// A press selects at once, as in any film strip: a press on a panel not yet selected makes it the
// only one (Ctrl adds it), and a press on a selected panel keeps the selection, so that a drag
// from there carries every selected panel together.
void TMainForm::PanelMouseDown(TImagePanel* panel, Qt::MouseButton button, Qt::KeyboardModifiers shift, int, int)
{
    if (button != Qt::LeftButton || panel->Selected()) {
        return;
    }
    if (!shift.testFlag(Qt::ControlModifier)) {
        ClearSelection();
    }
    panel->SetSelected(true);
    // The settings follow the selection at once: they never edit a frame no longer selected
    // alone, should the drag that follows be cancelled.
    ShowFrameSettings();
    UpdateCommands();
}

void TMainForm::PanelMouseUp(TImagePanel* panel, Qt::MouseButton button, Qt::KeyboardModifiers shift, int, int)
{
    if (button != Qt::LeftButton) {
        return;
    }
    if (!shift.testFlag(Qt::ControlModifier)) {
        ClearSelection();
    }
    panel->SetSelected(true);
    // The keyboard goes on from the frame clicked.
    stripCursor_ = Panels->IndexOf(panel);
    selectionAnchor_ = stripCursor_;
    ImagesScrollBox->setFocus(Qt::MouseFocusReason);
    ShowFrameSettings();
    UpdateCommands();
}

void TMainForm::ShowPanelContextMenu(TImagePanel*) { PanelContextMenu->popup(QCursor::pos()); }

// ---- Moving a frame within the animation ----

// The frame moved is selected alone, so that Left and Top show where it went.
void TMainForm::PanelOffsetChanged(TImagePanel* panel)
{
    const TStep step(*this, "Move frame offset");
    ClearSelection();
    panel->SetSelected(true);
    stripCursor_ = Panels->IndexOf(panel);
    selectionAnchor_ = stripCursor_;
    RecalcAnimationSize();
    ShowFrameSettings();
    UpdatePanelWidths();
    DocumentChanged();
}

// Alt+arrow keys: the current frame by a pixel (by NudgeLargeStep with Shift), never past the
// screen's edges (FrameOffsetLimits). A run of presses is one step of the history.
void TMainForm::NudgeCurrentFrame(int dx, int dy)
{
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr) {
        return;
    }
    TGIFSubImage* frame = panel->Frame;
    const QRect bounds(frame->FrameLeft(), frame->FrameTop(), frame->FrameWidth(), frame->FrameHeight());
    const QPoint offset = OffsetWithinScreen(bounds.topLeft() + QPoint(dx, dy), bounds,
                                             QSize(AnimationWidth, AnimationHeight));
    if (offset == bounds.topLeft()) {
        return;
    }
    const TStep step(*this, "Move frame offset", mkNudge);
    frame->SetFrameBounds(offset.x(), offset.y(), frame->FrameWidth(), frame->FrameHeight());
    panel->RedrawPicture();
    ShowFrameOffset(frame);
    RecalcAnimationSize();
    UpdatePanelWidths();
    DocumentChanged();
}

// The Left and Top boxes show where the frame now is, without their change handlers, which would
// break a run of nudges into steps.
void TMainForm::ShowFrameOffset(TGIFSubImage* frame)
{
    const QSignalBlocker leftBlocker(LeftEdit);
    const QSignalBlocker topBlocker(TopEdit);
    LeftEdit->setText(QString::number(frame->FrameLeft()));
    LeftUpDown->SetPosition(frame->FrameLeft());
    TopEdit->setText(QString::number(frame->FrameTop()));
    TopUpDown->SetPosition(frame->FrameTop());
}

// ---- The delay line of a panel ----

// The delay typed in a panel's own box sets that frame's delay, as the delay box would.
void TMainForm::PanelDelayEdited(TImagePanel* panel, int delay)
{
    const TStep step(*this, "Delay time");
    panel->SetDelay(delay);
    // The keyboard goes back to the strip, where the box was.
    ImagesScrollBox->setFocus(Qt::OtherFocusReason);
    if (delay < FastestShownDelay) {
        ShowFastDelayHint();
    }
    ShowFrameSettings();
    DocumentChanged();
}

// ---- Reordering by dragging ----

std::unique_ptr<TDragObject> TMainForm::PanelStartDrag(TImagePanel* panel)
{
    return std::make_unique<TImagePanelDragObject>(panel);
}

namespace {
// Dropping on the upper half of a panel puts the dragged panels before it.
bool DropsBefore(const TImagePanel* target, int y) { return y < target->height() / 2; }
}  // namespace

void TMainForm::PanelDragOver(TImagePanel* target, TDragObject* source, int, int y, bool& accept)
{
    accept = dynamic_cast<TImagePanelDragObject*>(source) != nullptr;
    if (!accept) {
        return;
    }
    if (DropMarkVisible) {
        ToggleDropMark(DropMarkY);
    }
    // In the strip window's coordinates, where the mark is drawn.
    const int top = target->mapTo(ImagesScrollBox->viewport(), QPoint(0, 0)).y();
    DropMarkY = DropsBefore(target, y) ? top : top + target->height();
    DropMarkVisible = true;
    ToggleDropMark(DropMarkY);
}

void TMainForm::PanelEndDrag(TImagePanel*, TImagePanel*, int, int)
{
    if (DropMarkVisible) {
        ToggleDropMark(DropMarkY);
        DropMarkVisible = false;
    }
}

void TMainForm::PanelDragDrop(TImagePanel* target, TDragObject* source, int, int y)
{
    if (dynamic_cast<TImagePanelDragObject*>(source) == nullptr || target->Selected()) {
        return;
    }
    const bool before = DropsBefore(target, y);
    const int number = target->Number();
    // Dropping right next to a selected panel, on the side facing it, would change nothing.
    if (!before && number < Panels->Count() - 1 && Panels->PanelAt(number + 1)->Selected()) {
        return;
    }
    if (before && number >= 1 && Panels->PanelAt(number - 1)->Selected()) {
        return;
    }

    const TStep step(*this, "Move frames");
    std::vector<TImagePanel*> moving;
    for (TImagePanel* panel : Panels->Items()) {
        if (panel->Selected()) {
            moving.push_back(panel);
        }
    }
    for (TImagePanel* panel : moving) {
        Panels->Remove(panel);
    }
    const int at = Panels->IndexOf(target);
    Panels->InsertRange(moving, before ? at : at + 1);
    ClearSelection();

    // The document takes the strip's order.
    TGIFImageList& frames = Document->FrameList();
    for (TImagePanel* panel : Panels->Items()) {
        frames.RemoveItem(panel->Frame);
    }
    for (TImagePanel* panel : Panels->Items()) {
        frames.AppendItem(panel->Frame);
    }

    Panels->Arrange();
    DocumentChanged();
    // Nothing is selected any more: the settings must not go on editing the frame that used to
    // sit at the current index.
    ShowFrameSettings();
    UpdateCommands();
}

void TMainForm::ShowDragKindUnderMouse(bool controlHeld)
{
    for (QWidget* widget = QApplication::widgetAt(QCursor::pos()); widget != nullptr; widget = widget->parentWidget()) {
        if (auto* panel = qobject_cast<TImagePanel*>(widget)) {
            panel->ShowDragKind(controlHeld ? Qt::ControlModifier : Qt::NoModifier);
            return;
        }
    }
}

void TMainForm::ToggleDropMark(int y)
{
    if (DropMark->isVisible() && DropMark->MarkY() == y) {
        DropMark->hide();
    } else {
        DropMark->ShowAt(y);
    }
}
