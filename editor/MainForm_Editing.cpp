// Frame editing: clipboard, duplicate, delete, reorder, select all.

#include "editor/MainFormUnit.h"

#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/GIFRegistration.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/TPicture.h"

#include <QAction>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const char* const ClipboardSourceLabel = "From Clipboard";
const char* const PasteFailure = "Can not copy image from clipboard.";

// The first picture on the clipboard, in the order its formats were placed, that a picture class
// reads; nullptr when the clipboard holds none, it cannot be read or it is empty (a GIF without
// frames, a picture without pixels), since there is nothing to insert then.
std::unique_ptr<TPicture> ClipboardPicture()
{
    auto picture = std::make_unique<TPicture>();
    try {
        if (!Clipboard().AssignToPicture(*picture) || picture->Graphic() == nullptr || picture->Graphic()->Empty()) {
            return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
    return picture;
}

}  // namespace

// The copied frames go into a document of their own, each with the colours it shows as its own
// table, so they look the same wherever they are pasted. The document is just large enough to
// hold the frames where they stand.
void TMainForm::CopyButtonClick()
{
    TGIFImage copy;
    int width = 0;
    int height = 0;
    for (TImagePanel* panel : Panels->Items()) {
        if (!panel->Selected()) {
            continue;
        }
        auto frame = std::make_unique<TGIFSubImage>(&copy);
        frame->Assign(panel->Frame);
        frame->LocalTable().Assign(&panel->Frame->ActiveTable());
        width = std::max(width, frame->FrameLeft() + frame->FrameWidth());
        height = std::max(height, frame->FrameTop() + frame->FrameHeight());
        copy.FrameList().AppendItem(frame.release());
    }
    copy.SetWidth(width);
    copy.SetHeight(height);
    if (copy.FrameList().ItemCount() > 0) {
        Clipboard().Assign(copy);
    }
    UpdatePanelWidths();
    DocumentChanged();
}

void TMainForm::CutButtonClick()
{
    const TStep step(*this, "Cut");
    CopyButtonClick();
    std::vector<TImagePanel*> selected;
    for (TImagePanel* panel : Panels->Items()) {
        if (panel->Selected()) {
            selected.push_back(panel);
        }
    }
    TGIFImageList& frames = Document->FrameList();
    for (TImagePanel* panel : selected) {
        TGIFSubImage* frame = panel->Frame;
        // The panel goes first: nothing may show a frame that is gone.
        Panels->Delete(panel);
        const int index = frames.IndexOfItem(frame);
        if (index >= 0) {
            frames.DeleteItem(index);
        }
    }
    Panels->Arrange();
    ShowFrameSettings();
    UpdateCommands();
    DocumentChanged();
}

void TMainForm::PasteButtonClick()
{
    const TStep step(*this, "Paste");
    // After the last selected frame, or at the end when none is selected.
    int index = -1;
    for (int i = 0; i < PanelCount(); ++i) {
        if (Panels->PanelAt(i)->Selected()) {
            index = i + 1;
        }
    }

    // Whatever goes wrong while reading, nothing is inserted.
    const std::unique_ptr<TPicture> picture = ClipboardPicture();
    if (!picture) {
        throw Exception(PasteFailure);
    }

    TGraphic* graphic = picture->Graphic();
    if (auto* gif = dynamic_cast<TGIFImage*>(graphic)) {
        InsertGifFrames(*gif, ClipboardSourceLabel, index);
    } else {
        InsertPicture(*graphic, ClipboardSourceLabel, index);
    }
    Panels->Arrange();
    DocumentChanged();
    UpdateCommands();
}

void TMainForm::ClipboardTimerTimer()
{
    const std::vector<TClipboardFormat> formats = Clipboard().Formats();
    const auto offers = [&formats](TClipboardFormat format) {
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    };
    PasteAction->setEnabled(offers(GifClipFormat) || offers(CF_BITMAP));
}

// The copy stands before its source, so the source keeps its place after it; nothing stays
// selected.
void TMainForm::DuplicateActionExecute()
{
    int count = 0;
    int a = -1;
    for (int i = 0; i < PanelCount(); ++i) {
        if (Panels->PanelAt(i)->Selected()) {
            ++count;
            a = i;
        }
    }
    if (count != 1) {
        return;
    }
    const TStep step(*this, "Duplicate");
    TImagePanel* source = Panels->PanelAt(a);
    source->SetSelected(false);
    CurrentFrame = -1;

    auto copy = std::make_unique<TGIFSubImage>(Document.get());
    copy->Assign(source->Frame);
    TGIFSubImage* frame = copy.get();
    Document->FrameList().InsertItem(a, copy.release());
    AddFramePanel(frame, source->SourceName(), a);

    UpdatePanelWidths();
    ShowFrameSettings();
    DocumentChanged();
}

void TMainForm::DelButtonClick()
{
    const TStep step(*this, "Delete frames");
    TGIFImageList& frames = Document->FrameList();
    for (;;) {
        const auto& items = Panels->Items();
        const auto found = std::find_if(items.begin(), items.end(), [](const TImagePanel* p) { return p->Selected(); });
        if (found == items.end()) {
            break;
        }
        TImagePanel* panel = *found;
        TGIFSubImage* frame = panel->Frame;
        Panels->Delete(panel);
        const int index = frames.IndexOfItem(frame);
        if (index >= 0) {
            frames.DeleteItem(index);
        }
    }
    ShowFrameSettings();
    UpdateCommands();
    DocumentChanged();
}

namespace {

// Moves the frame at from, with its panel, to the index to; the panel stays selected.
void MoveFrame(TGIFImage& document, TImagePanelList& panels, int from, int to)
{
    TImagePanel* panel = panels.PanelAt(from);
    TGIFSubImage* frame = panel->Frame;
    document.FrameList().RemoveItem(frame);
    panels.Remove(panel);
    panels.Insert(panel, to);
    document.FrameList().InsertItem(to, frame);
}

}  // namespace

void TMainForm::MoveUpActionExecute()
{
    const int m = CurrentFrame;
    if (m <= 0 || m >= PanelCount()) {
        return;
    }
    const TStep step(*this, "Move frame up");
    MoveFrame(*Document, *Panels, m, m - 1);
    CurrentFrame = m - 1;
    DocumentChanged();
}

void TMainForm::MoveDownActionExecute()
{
    const int m = CurrentFrame;
    if (m < 0 || m >= PanelCount() - 1) {
        return;
    }
    const TStep step(*this, "Move frame down");
    MoveFrame(*Document, *Panels, m, m + 1);
    CurrentFrame = m + 1;
    DocumentChanged();
}

void TMainForm::SelectAllMenuClick()
{
    for (TImagePanel* panel : Panels->Items()) {
        panel->SetSelected(true);
    }
    ShowFrameSettings();
    UpdateCommands();
}
