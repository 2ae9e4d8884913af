// Document commands (New, Open, Save, Save as), writing the animation with its loop count and
// comment, the modified bookkeeping, the status bar and the availability of the commands.

#include "editor/MainFormUnit.h"

#include "editor/FileAnimationSettings.h"
#include "editor/TDocumentSizeMeter.h"
#include "editor/TEditHistory.h"
#include "editor/TImagePanel.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/GifSizeFit.h"
#include "platform/Exceptions.h"
#include "platform/ReplaceFileContents.h"
#include "platform/Stream.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TImage.h"
#include "tools/FitUnderProgress.h"
#include "tools/TOperationProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

const char* const ApplicationTitle = "Flipvane";

// Pixels coded at once for the size panel: within a change (a few hundredths of a second), then
// per step between events.
constexpr int64_t PixelsCodedAtOnce = 4'000'000;
constexpr int64_t PixelsCodedPerStep = 1'000'000;
// The quality of a GIF written as it is, in the size search's terms.
constexpr int AsMadeQuality = 100;

std::string WithoutFolder(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::unique_ptr<TGIFImage> TMainForm::NewDocument()
{
    auto document = std::make_unique<TGIFImage>();
    document->SetReductionMethod(crOctree);
    document->SetReductionDepth(8);
    document->SetDitherMethod(dtFloydSteinberg);
    return document;
}

// ---- Commands ----

void TMainForm::NewButtonClick()
{
    AskToSaveModified();
    ClearDocument();
}

// Cancel, and a Yes whose save did not happen (its file dialog was cancelled), end the command
// that asked (New, Open, closing the window) with the animation as it was: nothing the user has
// not saved is ever dropped without a No.
void TMainForm::AskToSaveModified()
{
    if (!DocumentModified) {
        return;
    }
    const TModalResult answer = MessageDlg("Warning", "Current animation not saved. Do you want to save it?",
                                           TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel);
    if (answer == TModalResult::mrYes) {
        if (!SaveDocument(DocumentFileName.empty())) {
            throw EAbort();
        }
    } else if (answer != TModalResult::mrNo) {
        throw EAbort();
    }
}

void TMainForm::ClearDocument()
{
    const THistoryPause pause(*this);
    Panels->Clear();
    CommentEdit->setText(QString::fromStdString(Comment));
    // Nothing may keep drawing the document that goes.
    DropStillScreen();
    Document = NewDocument();
    AnimationWidth = 0;
    AnimationHeight = 0;
    PreviewImage->Clear();
    ShowFrameSettings();
    UpdateCommands();
    InfCheck->setChecked(true);
    WidthEdit->clear();
    HeightEdit->clear();
    DocumentChanged();

    DocumentModified = false;
    DocumentFileName.clear();
    UpdateWindowTitle();
    ResetHistory();
}

// The file is read before anything is cleared: a file that cannot be read leaves the animation
// as it was, whatever the answer to the save question.
void TMainForm::OpenButtonClick()
{
    TFileDialogRequest request;
    request.Filter = "Gif images (*.gif)|*.gif";
    request.DefaultExt = "gif";
    const TFileDialogResult chosen = Dialogs().OpenFile(request);
    if (!chosen.Accepted || chosen.Files.empty()) {
        return;
    }
    AskToSaveModified();
    // A GIF file becomes the animation's file: Save writes back to it.
    if (ReplaceWithFile(chosen.Files.front())) {
        RememberRecentFile(chosen.Files.front());
        UpdatePanelWidths();
        ShowFrameSettings();
        UpdateCommands();
    }
}

namespace {

// Both ways of choosing a name ask before an existing file is replaced.
TFileDialogRequest SaveRequest(const std::string& fileName)
{
    TFileDialogRequest request;
    request.Filter = "GIF Image (*.gif)|*.gif|All files(*.*)|*.*";
    request.DefaultExt = "gif";
    request.FileName = fileName;
    request.OverwritePrompt = true;
    return request;
}

}  // namespace

void TMainForm::SaveButtonClick() { SaveDocument(DocumentFileName.empty()); }

void TMainForm::SaveasMenuClick() { SaveDocument(true); }

// The animation takes a new name only once it is written there: a Save as that fails leaves Save
// writing to the file the animation came from.
//
// With "Fit under" ticked, a file that is small enough as it is makes an ordinary save. A file the
// size search had to make smaller is a copy, as an export is: the animation is not changed by it,
// keeps its own name and stays modified as it was, so Save and the question before closing still
// mean its full version; and when the copy replaced the animation's own file, that file no longer
// holds it, so the animation counts as modified.
bool TMainForm::SaveDocument(bool askForName)
{
    if (PanelCount() == 0) {
        throw Exception("There's no frames in the animation");
    }
    std::string fileName = DocumentFileName;
    uint64_t limit = 0;
    if (askForName) {
        TFileDialogRequest request = SaveRequest(DocumentFileName);
        request.FitUnder = FitUnderChoice;
        const TFileDialogResult chosen = Dialogs().SaveFile(request);
        if (!chosen.Accepted || chosen.Files.empty()) {
            return false;
        }
        FitUnderChoice = chosen.FitUnder;
        fileName = chosen.Files.front();
        limit = chosen.FitUnder.Limit();
    }
    if (const std::optional<AnimationFileAttempt> fitted = WriteAnimationFittingUnder(fileName, limit)) {
        if (fileName == DocumentFileName) {
            // No state of the history is what the file holds now: Undo can no longer come back
            // to a saved one.
            DocumentModified = true;
            if (History) {
                History->Stack().resetClean();
            }
            UpdateWindowTitle();
        }
        ShowFitOutcome(this, "Saved a smaller copy: " + fitted->Text());
        return false;
    }
    if (limit > 0) {
        ShowFitOutcome(this, "Saved as it is: it fits under " + FileSizeText(limit));
    }
    DocumentFileName = fileName;
    DocumentModified = false;
    HistorySaved();
    RememberRecentFile(DocumentFileName);
    UpdateWindowTitle();
    return true;
}

// "name.gif — Flipvane" for an animation with a file, "Flipvane" for an untitled one; a leading
// "*" while it holds changes that are not saved.
void TMainForm::UpdateWindowTitle()
{
    QString title = ApplicationTitle;
    if (!DocumentFileName.empty()) {
        title = QString::fromStdString(WithoutFolder(DocumentFileName)) + QStringLiteral(" \u2014 ") + title;
    }
    if (DocumentModified) {
        title.prepend(QLatin1Char('*'));
    }
    if (windowTitle() != title) {
        setWindowTitle(title);
    }
}

// ---- Writing ----

// The loop count and the comment live in the window, not in the document; they go into a copy that
// is written and then dropped. The file is replaced only by a complete new one: an error half-way
// (a full disk, a frame the writer refuses) leaves the earlier file as it was.
void TMainForm::WriteAnimation(const std::string& fileName) { WriteAnimationFittingUnder(fileName, 0); }

std::optional<AnimationFileAttempt> TMainForm::WriteAnimationFittingUnder(const std::string& fileName, uint64_t limit)
{
    if (PanelCount() == 0) {
        throw Exception("The animation does not contain any frames");
    }
    // The file is written only after the whole stream is made, so Cancel can stop the work at
    // any report, the size search included, and leave the file as it was.
    TOperationProgress progress(this, FitUnderStage("Saving", limit), fileName, true);
    TMemoryStream stream;
    std::optional<AnimationFileAttempt> fitted;
    {
        // The copy reports through the document while it is made, through itself afterwards.
        const TProgressWatch copying(*Document, progress.Handler());
        TGIFImage copy;
        copy.Assign(Document.get());
        const TProgressWatch saving(copy, progress.Handler());
        AddLoopExtension(copy);
        const std::string comment = CommentEdit->text().toStdString();
        if (!comment.empty() && copy.FrameList().ItemCount() > 0) {
            TGIFSubImage* first = copy.FrameList().FrameAt(0);
            auto extension = std::make_unique<TGIFCommentExtension>(first);
            extension->CommentLines().push_back(comment);
            first->ExtensionItems().AppendItem(extension.release());
        }
        copy.SaveToStream(stream);
        if (limit > 0) {
            const TFitUnderProgress search = FitUnderProgress(progress);
            // The file as made is the first try, as the search counts it: quality 100.
            AnimationFileAttempt asMade;
            asMade.Quality = AsMadeQuality;
            asMade.Width = copy.GetWidth();
            asMade.Height = copy.GetHeight();
            asMade.Bytes = static_cast<uint64_t>(stream.Size());
            search.Tried(asMade);
            if (asMade.Bytes > limit) {
                const AnimationFileFit fit = FitGif(copy, limit, search.Tried, search.Feedback);
                stream.Clear();
                stream.WriteBuffer(fit.Bytes.data(), static_cast<int64_t>(fit.Bytes.size()));
                fitted = fit.Chosen;
            }
        }
    }
    progress.Finish();
    ReplaceFileContents(fileName, stream.Memory(), static_cast<size_t>(stream.Size()));
    return fitted;
}

// The loop count the user set replaces any looping extension that came with an opened file or
// an imported video: readers differ in which of two they obey.
void TMainForm::AddLoopExtension(TGIFImage& image)
{
    if (LoopSetting != PlayOnceLoopSetting) {
        image.SetLoopExtension(LoopSetting & 0xFFFF);
        return;
    }
    for (int f = 0; f < image.FrameList().ItemCount(); ++f) {
        TGIFExtensionList& extensions = image.FrameList().FrameAt(f)->ExtensionItems();
        for (int e = extensions.ItemCount() - 1; e >= 0; --e) {
            if (dynamic_cast<TGIFAppExtNSLoop*>(extensions.ExtensionAt(e)) != nullptr) {
                extensions.DeleteItem(e);
            }
        }
    }
}

// ---- Status ----

// Below 10000 bytes the size is shown exactly; above, in kilobytes rounded to the nearest, halves
// to the even neighbour.
QString TMainForm::SizeStatusText(int64_t bytes)
{
    if (bytes < 10000) {
        return QStringLiteral("Size: %1 bytes").arg(bytes);
    }
    int64_t kilobytes = bytes / 1024;
    const int64_t rest = bytes % 1024;
    if (rest > 512 || (rest == 512 && kilobytes % 2 == 1)) {
        ++kilobytes;
    }
    return QStringLiteral("Size: %1 K").arg(kilobytes);
}

void TMainForm::DocumentChanged()
{
    DocumentModified = true;
    UpdateWindowTitle();
    try {
        RefreshPreview();

        StatusPanels[1]->setText(QStringLiteral("Frames: %1").arg(PanelCount()));
        if (PanelCount() == 0) {
            sizeTimer_->stop();
            StatusPanels[0]->setText("Size: 0 bytes");
        } else {
            MeasureDocumentSize();
        }
    } catch (...) {
        // A refresh that fails leaves the status as it was; the change itself stands.
    }
    try {
        RecordUnnamedChange();
    } catch (...) {
        // A step that cannot be recorded (no memory for its frames) leaves the history as it was;
        // the change itself stands.
    }
}

// The document alone, as it would be written without the loop count and comment. What cannot be
// measured at once is measured in steps; until then the panel keeps its last size.
void TMainForm::MeasureDocumentSize()
{
    sizeTimer_->stop();
    if (sizeMeter_->Start(*Document, PixelsCodedAtOnce)) {
        StatusPanels[0]->setText(SizeStatusText(sizeMeter_->Size()));
    } else {
        sizeTimer_->start();
    }
}

void TMainForm::MeasureDocumentSizeStep()
{
    try {
        if (sizeMeter_->Continue(PixelsCodedPerStep)) {
            sizeTimer_->stop();
            StatusPanels[0]->setText(SizeStatusText(sizeMeter_->Size()));
        }
    } catch (...) {
        sizeTimer_->stop();
    }
}

void TMainForm::UpdateCommands()
{
    const int frames = PanelCount();
    const int selected = SelectedPanelCount();

    StopAction->setEnabled(PreviewImage->Graphic() != nullptr && Playing);

    const bool haveFrames = frames > 0;
    PlayAction->setEnabled(haveFrames && !Playing);
    for (QToolButton* button : {BrowserPreviewButton, SaveButton, OptimizeButton}) {
        button->setEnabled(haveFrames);
    }
    for (QAction* item : {SaveMenu, SaveasMenu, AviExportMenu, ExportFramesMenu, OptimizeMenu, SelectAllMenu}) {
        item->setEnabled(haveFrames);
    }

    DuplicateAction->setEnabled(selected == 1);
    CopyAction->setEnabled(selected >= 1);
    CutAction->setEnabled(selected >= 1);
    DeleteAction->setEnabled(selected >= 1);
    UpdateAnimationCommands();

    // Without a current frame the move commands keep their state; they do nothing then.
    if (haveFrames && CurrentFrame >= 0) {
        MoveUpAction->setEnabled(CurrentFrame > 0);
        MoveDownAction->setEnabled(CurrentFrame < frames - 1);
    }
}
