// Commands of the tools: optimisation, video import and export, frame export, browser preview
// with its temporary files, preferences.

#include "editor/MainFormUnit.h"

#include "editor/ListBgColor.h"
#include "tools/OptionsFormUnit.h"

void TMainForm::OptimizeButtonClick()
{
    // Filled by the optimise command: ask for the options, optimise, report the sizes.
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
