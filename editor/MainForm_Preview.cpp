// The "Preview" group: playback, the still picture and the background swatches.
//
// The preview plays a copy of the document, never the document itself: edits replace the copy,
// and the painter of a copy can never see a frame that an edit is changing. Stop keeps the frame
// that was on screen as a plain bitmap over the background colour of that moment.

#include "editor/MainFormUnit.h"

#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "editor/TPaintBox.h"
#include "editor/TStillScreens.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "platform/Checkerboard.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TImage.h"
#include "platform/ui/WidgetColors.h"

#include <QAction>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

namespace {

// Memory the still picture's key screens may take: 72 screens of 640 x 480, one every five
// frames of a 300-frame animation, so that any step draws at most four frames.
constexpr size_t StillKeyScreenBudget = size_t{64} << 20;
// Frames the idle composition of key screens draws between two events: a few milliseconds.
constexpr int FramesComposedPerIdleSlice = 2;

}  // namespace

void TMainForm::PreviewButtonClick()
{
    PreviewImage->Clear();
    if (Document->FrameList().ItemCount() > 0) {
        AssignPreviewCopy();
        StopImage->hide();
        PreviewImage->show();
        Playing = true;
        PlayAction->setEnabled(false);
        StopAction->setEnabled(true);
        LayOutPreview();
    }
    UpdateCommands();
}

// Shown, the copy starts playing. A copy that goes on from an earlier one's position shows that
// frame (the last one when the animation is now shorter) over what the frames before it leave.
void TMainForm::AssignPreviewCopy(const TPlaybackPosition& playedTo)
{
    auto copy = std::make_unique<TGIFImage>();
    copy->Assign(Document.get());
    AddLoopExtension(*copy);
    if (PreviewClock != nullptr) {
        copy->SetPlaybackClock(*PreviewClock);
    }
    if (playedTo.frame >= 0) {
        copy->ResumePlayFrom(playedTo);
    }
    PreviewImage->SetGraphic(std::move(copy));
    LayOutPreview();
}

TPlaybackPosition TMainForm::PreviewPosition() const
{
    auto* copy = dynamic_cast<TGIFImage*>(PreviewImage->Graphic());
    return copy != nullptr ? copy->PlayPosition() : TPlaybackPosition{};
}

// A playing preview goes on where it is with the edited animation: typing in a box must not send
// it back to the first frame at every key. It stays empty while there is nothing to play. A
// stopped one shows the current frame as it now is, so that the preview never shows an animation
// that is no longer there.
void TMainForm::RefreshPreview()
{
    DropStillScreen();
    const TPlaybackPosition playedTo = PreviewPosition();
    PreviewImage->Clear();
    if (Playing && Document->FrameList().ItemCount() > 0) {
        AssignPreviewCopy(playedTo);
    }
    if (!Playing) {
        ShowStillFrame();
    }
}

// The screens are kept (TStillScreens): walking on to a later frame draws only the frames in
// between, and walking back starts from a key screen composed while the editor was idle, so the
// still picture follows the keyboard through hundreds of frames either way.
void TMainForm::ShowStillFrame()
{
    if (deferStillFrame_) {
        stillFrameTimer_->start();
        return;
    }
    if (stillFrameTimer_ != nullptr) {
        stillFrameTimer_->stop();
    }
    stillFrameShown_ = -1;
    if (Document->FrameList().ItemCount() == 0 || Document->Width() <= 0 || Document->Height() <= 0) {
        DropStillScreen();
        StopImage->Clear();
        LayOutPreview();
        return;
    }
    const TColor background = PreviewColors[static_cast<size_t>(PreviewColorIndex)];
    const int index = StillFrameIndex();
    auto still = std::make_unique<TBitmap>();
    if (!stillScreens_ || stillScreens_->Background() != background) {
        StartStillScreen(background);
    }
    try {
        still->Assign(&stillScreens_->ScreenAt(index));
    } catch (...) {
        // A frame that cannot be drawn leaves what was drawn before it; the editor stays usable,
        // and the next still picture starts anew.
        still->Assign(&stillScreens_->Screen());
        DropStillScreen();
    }
    stillFrameShown_ = index;
    StopImage->SetGraphic(std::move(still));
    LayOutPreview();
}

void TMainForm::StartStillScreen(TColor background)
{
    DropStillScreen();
    stillScreens_ = std::make_unique<TStillScreens>(*Document, background, CheckerboardPartner(background),
                                                    StillKeyScreenBudget);
    if (stillScreens_->KeyInterval() > 0) {
        stillFillTimer_->start();
    }
}

void TMainForm::FillStillKeyScreens()
{
    try {
        if (stillScreens_ && stillScreens_->FillKeyScreens(FramesComposedPerIdleSlice)) {
            return;
        }
    } catch (...) {
        // A frame that cannot be drawn ends the filling; the steps compose without key screens.
    }
    stillFillTimer_->stop();
}

bool TMainForm::StillKeyScreensPending() const { return stillFillTimer_ != nullptr && stillFillTimer_->isActive(); }

void TMainForm::DropStillScreen()
{
    if (stillFillTimer_ != nullptr) {
        stillFillTimer_->stop();
    }
    stillScreens_.reset();
}

// Composed once more over the plain colour, apart from the kept screens.
TColor TMainForm::StillFrameColorAt(QPoint position)
{
    const TColor background = PreviewColors[static_cast<size_t>(PreviewColorIndex)];
    if (position.x() >= Document->Width() || position.y() >= Document->Height()) {
        return background;
    }
    TStillScreens plain(*Document, background, background, 0);
    try {
        return plain.ScreenAt(stillFrameShown_).PixelColor(position.x(), position.y());
    } catch (...) {
        // What was drawn before the failing frame decides.
        return plain.Screen().PixelColor(position.x(), position.y());
    }
}

int TMainForm::StillFrameIndex() const
{
    if (CurrentFrame >= 0) {
        return CurrentFrame;
    }
    for (int i = 0; i < PanelCount(); ++i) {
        if (Panels->PanelAt(i)->Selected()) {
            return i;
        }
    }
    return 0;
}

void TMainForm::StopButtonClick()
{
    if (auto* copy = dynamic_cast<TGIFImage*>(PreviewImage->Graphic())) {
        // The frame on screen goes on the still picture before the painter is stopped: stopping
        // drops what it has composed.
        auto still = std::make_unique<TBitmap>();
        still->SetPixelFormat(TPixelFormat::pf24bit);
        still->SetSize(copy->Width(), copy->Height());
        TCanvas& canvas = still->Canvas();
        canvas.Brush.Color = PreviewColors[static_cast<size_t>(PreviewColorIndex)];
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.FillRect(TRect{0, 0, still->Width(), still->Height()});
        if (copy->CachedBitmap()) {
            // What playback composed last, over the background it started on.
            canvas.Draw(0, 0, *copy->CompositeBitmap());
        } else {
            // Nothing composed yet (stopped before the preview was first painted): the first
            // frame, through its transparency, as playback would have shown it.
            TGIFSubImage* first = copy->FrameList().FrameAt(0);
            first->DrawFrameScaled(canvas, TRect{0, 0, still->Width(), still->Height()}, true);
        }
        copy->StopDrawing();
        StopImage->SetGraphic(std::move(still));
        stillFrameShown_ = -1;
    }
    LayOutPreview();
    PreviewImage->hide();
    StopImage->show();
    PlayAction->setEnabled(true);
    StopAction->setEnabled(false);
    Playing = false;
    LayOutPreview();
}

// ---- Background swatches ----

void TMainForm::SelectPreviewColor(int index)
{
    PreviewColorIndex = index;
    SetBackground(PreviewScrollBox->viewport(), ToQColor(PreviewColors[static_cast<size_t>(index)]));
    // A running preview restarts so that the new colour shows through its transparent pixels.
    if (!PlayAction->isEnabled()) {
        PreviewButtonClick();
    }
}

void TMainForm::BgColorClick(TPaintBox* swatch)
{
    TPaintBox* old = SelectedSwatch;
    SelectPreviewColor(swatch->Tag);
    SelectedSwatch = swatch;
    if (old != nullptr) {
        old->update();
    }
    swatch->update();
}

// The colour dialog starts from the colour it was last left with, not from the swatch's.
void TMainForm::BgColorDblClick(TPaintBox* swatch)
{
    TColor color = bgColorDialogColor_;
    if (!Dialogs().PickColor(color)) {
        return;
    }
    bgColorDialogColor_ = color;
    PreviewColors[static_cast<size_t>(swatch->Tag)] = color;
    BgColorClick(swatch);
}

void TMainForm::BgColorPaint(TPaintBox* swatch, QPainter& painter)
{
    const TColor color = PreviewColors[static_cast<size_t>(swatch->Tag)];
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ToQColor(color));
    painter.drawRect(0, 0, swatch->width() - 1, swatch->height() - 1);
    if (swatch->Tag == PreviewColorIndex) {
        // The mark must show on the swatch: white on black, black on everything else.
        const QColor mark = color == 0x000000 ? Qt::white : Qt::black;
        const int w = swatch->width() / 2;
        const int h = swatch->height() / 2;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(mark);
        painter.setBrush(mark);
        painter.drawEllipse(QRect(QPoint(w - 3, h - 3), QPoint(w + 2, h + 2)));
    }
}
