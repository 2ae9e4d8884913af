// Commands of the tools: optimisation, video import and export, frame export, browser preview
// with its temporary files, preferences.

#include "editor/MainFormUnit.h"

#include "editor/ListBgColor.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "imaging/AviExport.h"
#include "imaging/OptimizeIfSmaller.h"
#include "platform/Exceptions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumberText.h"
#include "tools/FrameExport.h"
#include "tools/OptimizeFormUnit.h"
#include "tools/OptionsFormUnit.h"
#include "tools/TOperationProgress.h"
#include "tools/VideoImportCommand.h"
#include "tools/ViewerLauncher.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <filesystem>
#include <string>
#include <system_error>

// The sizes are those of the document's own stream, without the loop and comment that saving
// adds, so they match the size in the status bar. The optimiser works on a copy, which replaces
// the animation only when it is smaller: an animation that cannot be reduced, or whose
// optimisation fails, stays as it was, with its strip and selection.
//
// The optimiser changes the frames' sizes, places, colours and pixels and may drop frames that
// show nothing, so the strip is made anew from the frames as they are now. This happens before the
// report, whose message loop would otherwise paint panels of frames that are gone.
void TMainForm::OptimizeButtonClick()
{
    TOptimizeForm& dialog = OptimizeDialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const TStep step(*this, "Optimize");
    TOptimizeResult result;
    // The optimiser works on a copy until it is done, and the copy replaces the animation only
    // after the last look at Cancel: Cancel leaves the animation as it was.
    auto optimized = NewDocument();
    optimized->Assign(Document.get());
    {
        TOperationProgress progress(this, "Optimizing...", DocumentFileName, true);
        const TProgressWatch watch(*optimized, progress.Handler());
        result = OptimizeIfSmaller(*optimized, dialog.ColorCheck->isChecked(), dialog.FrameOptions(), dialog.Quality());
        progress.Finish();
    }
    if (result.Reduced()) {
        ShowOptimizedFrames(std::move(optimized));
    }
    MessageDlg("Optimize", OptimizeReport(result), TMsgDlgType::mtInformation, mbOK);
}

// The rows of the strip are made for the animation's size at the strip's zoom.
void TMainForm::ShowOptimizedFrames(std::unique_ptr<TGIFImage> optimized)
{
    const std::vector<std::string> names(static_cast<size_t>(optimized->FrameList().ItemCount()), "Optimized");
    ReplaceDocument(std::move(optimized), names, {});
    CurrentFrame = -1;
    DocumentChanged();
    ShowFrameSettings();
    UpdateCommands();
}

void TMainForm::AviImportMenuClick()
{
    const TStep step(*this, "Import video");
    RunAviImportMenu(*this);
}

bool TMainForm::AviImport(const std::string& fileName)
{
    return ImportVideo(*this, fileName);
}

QWidget* TMainForm::ImportWindow()
{
    return this;
}

void TMainForm::AppendImportedFrames(TGIFImage& frames, const std::string& sourceLabel)
{
    InsertGifFrames(frames, sourceLabel, -1);
    UpdatePanelWidths();
}

void TMainForm::ImportedFramesChanged()
{
    DocumentChanged();
    ShowFrameSettings();
    UpdateCommands();
}

void TMainForm::AviExportMenuClick()
{
    TFileDialogRequest request;
    request.Filter = "AVI files (*.avi)|*.avi|All files|*.*";
    request.DefaultExt = "avi";
    const TFileDialogResult chosen = Dialogs().SaveFile(request);
    if (!chosen.Accepted || chosen.Files.empty()) {
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        // The export works on a copy of its own and replaces the file only when complete: Cancel
        // leaves no file behind.
        TOperationProgress progress(this, "Exporting AVI...", chosen.Files.front(), true);
        const int count = std::max(1, Document->FrameList().ItemCount());
        ExportAvi(*Document, chosen.Files.front(), [&](int frame) { progress.Report(frame * 100 / count); });
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
}

// One frame selected alone: its file is named in the dialog, which asks about replacing a file.
// Several (or none): the name is numbered for each selected frame in strip order, anim.gif giving
// anim0.gif, anim1.gif, ..., and each existing file is asked about here.
//
// A name whose extension is no picture type the export writes is refused with a message before
// anything is written, rather than exporting nothing without a word.
void TMainForm::ExportFramesMenuClick()
{
    TFileDialogRequest request;
    request.Title = "Export frames";
    request.Filter = "GIF image (*.gif)|*.gif|JPEG image (*.jpg)|*.jpg|Bitmap image (*.bmp)|*.bmp|PNG image (*.png)|*.png";
    request.DefaultExt = "gif";
    request.FileName = exportFramesFileName_;
    request.OverwritePrompt = CurrentFrame != -1;
    const TFileDialogResult chosen = Dialogs().SaveFile(request);
    if (!chosen.Accepted || chosen.Files.empty()) {
        return;
    }
    const std::string fileName = chosen.Files.front();
    exportFramesFileName_ = fileName;
    if (FrameFileKind(fileName) == TFrameFileKind::fkUnsupported) {
        throw Exception(UnsupportedFrameFileMessage(fileName));
    }
    if (CurrentFrame != -1) {
        WriteFrame(Document->FrameList().FrameAt(CurrentFrame), fileName, false);
        return;
    }
    const std::string extension = std::filesystem::path(fileName).extension().string();
    const std::string stem = fileName.substr(0, fileName.size() - extension.size());
    // Each file is whole once written: Cancel stops before the next one.
    TOperationProgress progress(this, "Exporting frames...", fileName, true);
    const int selected = SelectedPanelCount();
    int n = 0;
    for (TImagePanel* panel : Panels->Items()) {
        if (!panel->Selected()) {
            continue;
        }
        progress.Report(n * 100 / std::max(1, selected));
        if (!WriteFrame(panel->Frame, stem + std::to_string(n) + extension, true)) {
            break;
        }
        ++n;
    }
}

bool TMainForm::WriteFrame(TGIFSubImage* frame, const std::string& fileName, bool ask)
{
    std::error_code error;
    if (ask && std::filesystem::exists(fileName, error)) {
        const TModalResult answer = MessageDlg("Warning", "File " + fileName + " exists already. Overwrite?",
                                               TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel);
        if (answer == TModalResult::mrCancel) {
            return false;
        }
        if (answer != TModalResult::mrYes) {
            return true;
        }
    }
    WriteFrameFile(*frame, fileName);
    return true;
}

// The name is taken by creating the file, which fails when anything at all is there (even a link
// that leads nowhere), so no other program can slip in between choosing the name and writing.
// Only the user may read it: the temporary folder is shared with every other user of the machine.
std::string TMainForm::CreateTempFile()
{
    QString folder = QDir::tempPath();
    if (!folder.endsWith('/')) {
        folder += '/';
    }
    for (int n = 1;; ++n) {
        const QString name = folder + QStringLiteral("fvan%1.gif").arg(n);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            return name.toStdString();
        }
        if (file.exists() || QFileInfo(name).isSymLink()) {
            continue;
        }
        throw EFCreateError("Cannot create file \"" + name.toStdString() + "\". " + file.errorString().toStdString());
    }
}

// The file is written as Save writes it, over the empty one that holds the name, whose
// permissions it keeps. A file that could not be written completely is removed, and nothing is
// listed for it.
void TMainForm::BrowserPreviewButtonClick()
{
    const std::string fileName = CreateTempFile();
    try {
        WriteAnimation(fileName);
    } catch (...) {
        QFile::remove(QString::fromStdString(fileName));
        throw;
    }
    TempFiles.append(QString::fromStdString(fileName));
    TempFileTicks.append("2");
    if (!ViewerLauncher().Open(fileName)) {
        MessageDlg("Flipvane", "CreateProcess failed.", TMsgDlgType::mtCustom, mbOK);
    }
}

// Each file lives for two ticks, that is one to two minutes: time enough for the viewer to read
// it, whether or not it still shows it.
void TMainForm::TempFilesTimerTimer()
{
    for (QString& ticks : TempFileTicks) {
        ticks = QString::number(StrToIntDef(ticks, 0) - 1);
    }
    for (int i = TempFileTicks.indexOf("0"); i >= 0; i = TempFileTicks.indexOf("0")) {
        QFile::remove(TempFiles[i]);
        TempFiles.removeAt(i);
        TempFileTicks.removeAt(i);
    }
}

// A file that cannot be deleted is forgotten all the same.
void TMainForm::DeleteTempFiles()
{
    for (const QString& fileName : TempFiles) {
        QFile::remove(fileName);
    }
    TempFiles.clear();
    TempFileTicks.clear();
}

void TMainForm::PreferencesMenuClick()
{
    TPreferences settings{InsertMode, Reduction, WinPalette, Comment, DefaultDelay, ListBgColor, ShowSplash, Quality};
    if (!OptionsDialog(this).Execute(settings)) {
        return;
    }
    // Only in memory: the settings file is written when the window goes.
    Comment = settings.Comment;
    InsertMode = settings.InsertMode;
    Reduction = settings.Reduction;
    WinPalette = settings.WinPalette;
    Quality = settings.Quality;
    ShowSplash = settings.ShowSplash;
    DefaultDelay = settings.DefaultDelay;
    ListBgColor = settings.ListBgColor;
    ListColorChanged();
}
