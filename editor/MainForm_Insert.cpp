// Inserting pictures, GIF files and videos as frames.

#include "editor/MainFormUnit.h"

#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "platform/ui/Dialogs.h"

void TMainForm::AddMenuClick()
{
    // Filled by the frame insertion: choose picture files and insert them.
}

void TMainForm::InsertFiles(const std::vector<std::string>& fileNames)
{
    for (const std::string& name : fileNames) {
        InsertFile(name);
    }
    UpdatePanelWidths();
    ShowFrameSettings();
    UpdateCommands();
}

// For now only GIF files are read, which is all that Open needs; the frame insertion adds
// videos, the other picture formats through the picture loader, and their conversion.
void TMainForm::InsertFile(const std::string& fileName)
{
    TGIFImage picture;
    try {
        picture.LoadFromFile(fileName);
    } catch (...) {
        MessageDlg("Error", "Can not load file \"" + fileName + "\"", TMsgDlgType::mtWarning, mbOK);
        return;
    }
    InsertGifFrames(picture, fileName, -1);
    DocumentChanged();
}

// Each frame is copied with its own colours as a local table sorted by use, so frames that
// shared the source's global table keep their look wherever they go.
void TMainForm::InsertGifFrames(TGIFImage& source, const std::string& sourceLabel, int index)
{
    if (index < 0) {
        index = Document->FrameList().ItemCount();
    }
    const int count = source.FrameList().ItemCount();
    for (int i = 0; i < count; ++i) {
        TGIFSubImage* original = source.FrameList().FrameAt(i);
        auto copy = std::make_unique<TGIFSubImage>(Document.get());
        copy->Assign(original);
        copy->LocalTable().Assign(&original->ActiveTable());
        copy->LocalTable().SortByUsage();

        TGIFSubImage* frame = copy.get();
        Document->FrameList().InsertItem(index + i, copy.release());
        if (frame->FrameLeft() + frame->FrameWidth() > Document->GetWidth()) {
            SetAnimationWidth(frame->FrameLeft() + frame->FrameWidth());
        }
        if (frame->FrameTop() + frame->FrameHeight() > Document->GetHeight()) {
            SetAnimationHeight(frame->FrameTop() + frame->FrameHeight());
        }
        AddFramePanel(frame, sourceLabel, index + i);
    }
}
