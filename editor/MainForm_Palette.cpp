// The "Palette" group and the picking of the transparent colour.

#include "editor/MainFormUnit.h"

#include "editor/Cursors.h"
#include "editor/PaletteUnit.h"
#include "editor/PickPaletteFormUnit.h"
#include "editor/TFlipvaneApplication.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TImage.h"
#include "platform/ui/TShape.h"

#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Empties the view, then appends one swatch per table entry in order, so swatch i always stands
// for entry i of the table. EditPaletteColor and the transparent picker rely on that match.
void FillSwatches(TGifPalette& palette, const TGIFColorMap& table)
{
    palette.SetColorCount(0);
    for (int i = 0; i < table.EntryCount(); ++i) {
        palette.AppendSwatch(table.ColorAt(i));
    }
    palette.UpdateSize();
}

// What the screen shows at a point of a control: the control and everything behind it, as the
// window paints them.
TColor DisplayedColor(QWidget* control, QPoint position)
{
    // Grabs a 1 x 1 area of the top-level window at the point mapped into window coordinates. The
    // result is the colour as painted, backgrounds included. Black stands in when the grab yields
    // no image.
    QWidget* window = control->window();
    const QImage shot = window->grab(QRect(control->mapTo(window, position), QSize(1, 1))).toImage();
    if (shot.isNull()) {
        return clBlack;
    }
    const QRgb rgb = shot.pixel(0, 0);
    return RGBColor(static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
                    static_cast<uint8_t>(qBlue(rgb)));
}

}  // namespace

void TMainForm::CreateFramePaletteView()
{
    // Sixteen swatches per row. A double click goes through RunGuarded to EditPaletteColor, which
    // edits the swatch selected by the press.
    FramePaletteView = new TGifPalette;
    FramePaletteView->setObjectName("FramePaletteView");
    FramePaletteView->SetColumns(16);
    FramePaletteView->setToolTip("Frame palette");
    FramePaletteView->OnDblClick = [this](TGifPalette*) { RunGuarded([this] { EditPaletteColor(); }); };
    // The scroll box owns the view from here on.
    PaletteScrollBox->setWidget(FramePaletteView);
}

void TMainForm::ShowFramePalette(TGIFSubImage* frame)
{
    // Called before the view exists, this does nothing.
    if (FramePaletteView == nullptr) {
        return;
    }
    // No frame leaves an empty view under the plain title.
    if (frame == nullptr) {
        FramePaletteView->SetColorCount(0);
        FramePaletteView->UpdateSize();
        PaletteGroupBox->setTitle("Palette");
        return;
    }
    const TGIFColorMap& table = frame->ActiveTable();
    FillSwatches(*FramePaletteView, table);
    PaletteScrollBox->verticalScrollBar()->setValue(0);
    // Tables are compared by address. A frame whose active table is the document's own global
    // table is titled global, even if a local table held the same colours.
    const bool global = &table == &Document->GlobalTable();
    PaletteGroupBox->setTitle(global ? "Palette (global)" : "Palette (local)");
}

void TMainForm::HidePickPalette()
{
    // The picker may already have been destroyed; the guarded pointer is then null and nothing is
    // hidden.
    if (!PickPaletteForm.isNull()) {
        PickPaletteForm->hide();
    }
}

// The press of the double click has already selected the swatch under the mouse.
void TMainForm::EditPaletteColor()
{
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr || FramePaletteView == nullptr) {
        return;
    }
    const int index = FramePaletteView->SelectedIndex();
    // A press on empty space can leave no valid selection, for example -1.
    if (index < 0 || index >= FramePaletteView->ColorCount()) {
        return;
    }
    TColor color = FramePaletteView->SwatchColor(index);
    if (!Dialogs().PickColor(color)) {
        return;
    }
    // The step is only created once a colour was accepted, so a cancelled dialog creates none.
    const TStep step(*this, "Palette color");
    TGIFColorMap& table = panel->Frame->ActiveTable();
    // The view may show fewer colours than a table that grew behind its back, never more.
    if (index >= table.EntryCount()) {
        return;
    }
    table.SetColorAt(index, color);

    // Recalculated before any redraw, so the pictures are drawn with the updated size.
    RecalcAnimationSize();
    // A change to the global table reaches every panel. A local table belongs to this frame alone,
    // so only its panel is redrawn.
    if (&table == &Document->GlobalTable()) {
        // Every frame without a table of its own shows the new colour.
        for (TImagePanel* each : Panels->Items()) {
            each->RedrawPicture();
        }
    } else {
        panel->RedrawPicture();
    }
    DocumentChanged();
    ShowFrameSettings();
}

void TMainForm::TransparentShapeMouseDown(Qt::MouseButton /*button*/)
{
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr) {
        return;
    }
    // The picker is refilled from the current frame's active table at each press, with the frame's
    // transparent index preselected. Its OnSelect handler is set again each time.
    TPickPaletteForm& picker = PickPaletteDialog(this);
    TGifPalette* palette = picker.PickerPalette;
    palette->OnSelect = [this](TGifPalette* p, int index) { RunGuarded([&] { PickerColorSelected(p, index); }); };
    FillSwatches(*palette, panel->Frame->ActiveTable());
    palette->SetSelectedIndex(panel->GetTransparentIndex());

    // Under the colour box, its left edges lined up.
    picker.move(TransparentShape->mapToGlobal(QPoint(0, TransparentShape->height())));
    picker.show();
    picker.raise();
    picker.activateWindow();
    DocumentChanged();
}

void TMainForm::PickerColorSelected(TGifPalette* /*palette*/, int index)
{
    const TStep step(*this, "Transparent color");
    // The picker is hidden before anything else, so it closes even when no panel is current.
    HidePickPalette();
    TImagePanel* panel = CurrentPanel();
    if (panel == nullptr) {
        return;
    }
    // The colour becomes the transparent one; whether the frame is transparent stays the user's
    // choice with "Transparent".
    panel->SetTransparentIndex(index);
    TransparentShape->SetBrushColor(panel->GetTransparentColor());
    DocumentChanged();
}

// ---- Pick mode ----

void TMainForm::PickButtonClick() { SetPickMode(PickButton->isChecked()); }

void TMainForm::SetPickMode(bool flag)
{
    // Every panel follows the mode, and so does the button. This keeps the button unchecked when
    // FinishPick ends the mode.
    PickMode = flag;
    if (Panels) {
        for (TImagePanel* panel : Panels->Items()) {
            panel->SetPickMode(flag);
        }
    }
    PickButton->setChecked(flag);
    // All four preview and image areas show the pick cursor while picking and their usual cursor
    // otherwise.
    for (QWidget* area : {static_cast<QWidget*>(PreviewScrollBox), static_cast<QWidget*>(PreviewImage),
                          static_cast<QWidget*>(StopImage), static_cast<QWidget*>(ImagesScrollBox)}) {
        if (flag) {
            area->setCursor(ApplicationCursor(crPick));
        } else {
            area->unsetCursor();
        }
    }
}

void TMainForm::PreviewImageMouseDown(Qt::MouseButton button, QPoint position)
{
    PickFromPreview(PreviewImage, button, position);
}

void TMainForm::StopImageMouseDown(Qt::MouseButton button, QPoint position)
{
    PickFromPreview(StopImage, button, position);
}

void TMainForm::PickFromPreview(QWidget* image, Qt::MouseButton button, QPoint position)
{
    if (!PickMode) {
        return;
    }
    // Any button other than the left one cancels picking.
    if (button != Qt::LeftButton) {
        FinishPick(nullptr, 0, true);
        return;
    }
    // A press outside the picture's bounds is ignored, and pick mode stays on.
    if (position.x() < 0 || position.y() < 0 || position.x() > image->width() || position.y() > image->height()) {
        return;
    }
    // Only a still frame with an index of 0 or more is recomposed over the plain background. A
    // still bitmap kept by Stop has index -1, so its colour is read from the screen instead.
    const bool composed = image == StopImage && stillFrameShown_ >= 0;
    FinishPick(nullptr, composed ? StillFrameColorAt(PreviewToAnimation(position)) : DisplayedColor(image, position),
               false);
}

void TMainForm::PreviewScrollBoxMouseDown(Qt::MouseButton button)
{
    // In the surrounding scroll areas, only a button other than the left one has an effect: it
    // cancels.
    if (PickMode && button != Qt::LeftButton) {
        FinishPick(nullptr, 0, true);
    }
}

void TMainForm::ImagesScrollBoxMouseDown(Qt::MouseButton button)
{
    if (PickMode && button != Qt::LeftButton) {
        FinishPick(nullptr, 0, true);
    }
}

void TMainForm::FinishPick(TImagePanel* /*panel*/, TColor color, bool cancelled)
{
    const TStep step(*this, "Transparent color");
    // Pick mode ends in every case, cancelled or not. The colour is applied only when a frame is
    // current, and the frame settings are shown again either way.
    SetPickMode(false);
    // The colour goes to the current frame, whichever picture it was taken from.
    if (!cancelled) {
        if (TImagePanel* current = CurrentPanel()) {
            current->SetTransparentColor(color);
            DocumentChanged();
        }
    }
    ShowFrameSettings();
}
