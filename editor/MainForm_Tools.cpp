// Commands of the tools: optimisation, video import and export, frame export, browser preview
// with its temporary files, preferences.

#include "editor/MainFormUnit.h"

#include "editor/ListBgColor.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "platform/Stream.h"
#include "platform/ui/Dialogs.h"
#include "tools/OptimizeFormUnit.h"
#include "tools/OptionsFormUnit.h"

#include <QCheckBox>

#include <string>

// The sizes are those of the document's own stream, without the loop and comment that saving
// adds, so they match the size in the status bar.
//
// The optimiser changes the frames' sizes, places, colours and pixels and may drop frames that
// show nothing, so the strip is made anew from the frames as they are now. This happens before the
// report, whose message loop would otherwise paint panels of frames that are gone, and also when
// the optimiser fails half-way: what it did to the document stays done, and the strip shows it.
void TMainForm::OptimizeButtonClick()
{
    TOptimizeForm& dialog = OptimizeDialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    TMemoryStream stream;
    Document->SaveToStream(stream);
    const int64_t sizeBefore = stream.Size();
    stream.Clear();
    try {
        if (dialog.ColorCheck->isChecked()) {
            Document->OptimizeColorTables();
        }
        Document->OptimizeFrames(dialog.FrameOptions());
    } catch (...) {
        ShowOptimizedFrames();
        throw;
    }
    ShowOptimizedFrames();
    Document->SaveToStream(stream);
    const int64_t sizeAfter = stream.Size();
    MessageDlg("Optimize",
               "Animation size was reduced from " + std::to_string(sizeBefore) + " bytes to " +
                   std::to_string(sizeAfter) + " bytes",
               TMsgDlgType::mtInformation, mbOK);
}

void TMainForm::ShowOptimizedFrames()
{
    Panels->Clear();
    for (int i = 0; i < Document->FrameList().ItemCount(); ++i) {
        AddFramePanel(Document->FrameList().FrameAt(i), "Optimized", -1);
    }
    CurrentFrame = -1;
    DocumentChanged();
    ShowFrameSettings();
    UpdateCommands();
}

void TMainForm::AviImportMenuClick()
{
    // Filled by the video import: choose an AVI file and insert its frames.
}

void TMainForm::AviImport(const std::string& /*fileName*/)
{
    // Filled by the video import: decode the video's frames and insert them with InsertGifFrames.
}

void TMainForm::AviExportMenuClick()
{
    // Filled by the video export: write the animation as an AVI file.
}

void TMainForm::ExportFramesMenuClick()
{
    // Filled by the frame export: write the selected frames as picture files.
}

void TMainForm::BrowserPreviewButtonClick()
{
    // Filled by the browser preview: write a temporary GIF and open it in the browser.
}

void TMainForm::TempFilesTimerTimer()
{
    // Filled by the browser preview: delete the temporary files the browser is done with.
}

void TMainForm::DeleteTempFiles()
{
    // Filled by the browser preview: delete every temporary file still listed.
}

void TMainForm::PreferencesMenuClick()
{
    TPreferences settings{InsertMode, Reduction, WinPalette, Comment, DefaultDelay, ListBgColor, ShowSplash};
    if (!OptionsDialog(this).Execute(settings)) {
        return;
    }
    // Only in memory: the settings file is written when the window goes.
    Comment = settings.Comment;
    InsertMode = settings.InsertMode;
    Reduction = settings.Reduction;
    WinPalette = settings.WinPalette;
    ShowSplash = settings.ShowSplash;
    DefaultDelay = settings.DefaultDelay;
    ListBgColor = settings.ListBgColor;
    ListColorChanged();
}
