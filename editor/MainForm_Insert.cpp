// Inserting pictures, GIF files and videos as frames.

#include "editor/MainFormUnit.h"

#include "editor/FileAnimationSettings.h"
#include "editor/GifFileCompleteness.h"
#include "editor/InsertImageDialogUnit.h"
#include "editor/TImagePanelList.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFLocalColorMap.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"
#include "imaging/ReductionSettings.h"
#include "imaging/AnimatedPictureImport.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TPicture.h"
#include "platform/ui/Dialogs.h"
#include "tools/ProgressFormUnit.h"
#include "tools/TOperationProgress.h"
#include "tools/VideoImportCommand.h"

#include <QRadioButton>
#include <QStatusBar>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The extension with its dot, upper-cased (".AVI"); empty when the name has none.
std::string UpperExtension(const std::string& fileName)
{
    const std::string extension = TPicture::ExtensionOf(fileName);
    return extension.empty() ? std::string() : "." + Upper(extension);
}

// Files the video import reads rather than the picture loader: AVI files, and the other common
// video containers that the video reader opens as well.
constexpr const char* VideoExtensions[] = {"avi", "mp4", "mov", "webm", "mkv"};

bool IsVideoFileName(const std::string& fileName)
{
    const std::string extension = UpperExtension(fileName);
    return std::any_of(std::begin(VideoExtensions), std::end(VideoExtensions),
                       [&](const char* video) { return extension == "." + Upper(video); });
}

// "*.avi;*.mp4;...": the videos "Add frames" offers beside the pictures.
QString VideoPatterns()
{
    QStringList patterns;
    for (const char* video : VideoExtensions) {
        patterns << QStringLiteral("*.%1").arg(QLatin1String(video));
    }
    return patterns.join(';');
}

std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash);
}

// The "Add frames" dialog's filter in the dialogs' classic form: every registered picture format
// and the videos together, then each format, then the videos ("All (*.bmp;*.gif;*.avi;...)|...|
// Bitmaps (*.bmp)|*.bmp|...|Videos (*.avi;...)|*.avi;...").
std::string PictureOpenFilter()
{
    std::string filter;
    bool first = true;
    for (const QString& entry : QString::fromStdString(TPicture::GraphicFilter()).split(";;", Qt::SkipEmptyParts)) {
        const qsizetype open = entry.lastIndexOf('(');
        const qsizetype close = entry.lastIndexOf(')');
        if (open < 0 || close < open) {
            continue;
        }
        QString patterns = entry.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts).join(';');
        if (first) {
            patterns += ';' + VideoPatterns();  // the entry of every format together
            first = false;
        }
        const QString description = entry.left(open).trimmed() + " (" + patterns + ")";
        filter += (filter.empty() ? "" : "|") + description.toStdString() + "|" + patterns.toStdString();
    }
    const QString videos = VideoPatterns();
    filter += "|Videos (" + videos.toStdString() + ")|" + videos.toStdString();
    return filter;
}

// A picture read by the class the picture loader registers for the file's extension; nullptr
// when no format claims it. GIF files are read by the document class even before its format is
// registered (tools and tests that skip the program's start-up).
//
// A long read (a GIF of many frames) shows the progress window; Cancel there ends the command
// with EAbort before anything of the file went into the animation.
std::unique_ptr<TGraphic> LoadPicture(QWidget* owner, const std::string& fileName)
{
    // Qt's picture classes read only the first screen of an animated WebP or PNG.
    std::unique_ptr<TGraphic> picture = IsAnimatedPictureFile(fileName) ? AnimatedPictureDocumentFor(fileName)
                                                                        : TPicture::CreateForFileName(fileName);
    if (!picture && TPicture::ExtensionOf(fileName) == "gif") {
        picture = std::make_unique<TGIFImage>();
    }
    if (picture) {
        TOperationProgress progress(owner, "Loading...", fileName, true);
        const TProgressWatch watch(*picture, progress.Handler());
        picture->LoadFromFile(fileName);
    }
    return picture;
}

}  // namespace

// ---- Commands ----

void TMainForm::AddMenuClick()
{
    TFileDialogRequest request;
    request.Filter = PictureOpenFilter();
    request.MultiSelect = true;
    request.InitialDir = addOpenFolder_;
    const TFileDialogResult chosen = Dialogs().OpenFile(request);
    if (!chosen.Accepted || chosen.Files.empty()) {
        return;
    }
    addOpenFolder_ = FolderOf(chosen.Files.front());
    InsertFiles(chosen.Files);
}

void TMainForm::InsertFiles(const std::vector<std::string>& fileNames)
{
    const TStep step(*this, "Add frames");
    for (const std::string& name : fileNames) {
        InsertFile(name);
    }
    UpdatePanelWidths();
    ShowFrameSettings();
    UpdateCommands();
}

void TMainForm::InsertFile(const std::string& fileName)
{
    if (IsVideoFileName(fileName)) {
        if (AviImport(fileName)) {
            DocumentChanged();
        }
        return;
    }
    if (std::unique_ptr<TGraphic> picture = LoadPictureOrSay(fileName)) {
        InsertLoadedPicture(std::move(picture), fileName);
    }
}

bool TMainForm::ReplaceWithFile(const std::string& fileName)
{
    // The file's frames start a new history.
    const THistoryPause pause(*this);
    if (!ReplaceWithFileFrames(fileName)) {
        return false;
    }
    ResetHistory();
    return true;
}

bool TMainForm::ReplaceWithFileFrames(const std::string& fileName)
{
    if (IsVideoFileName(fileName)) {
        // The import dialog's Cancel leaves the animation as it was.
        if (!ImportVideo(*this, fileName, [this] { ClearDocument(); })) {
            return false;
        }
        DocumentChanged();
        return true;
    }
    std::unique_ptr<TGraphic> picture = LoadPictureOrSay(fileName);
    if (!picture) {
        return false;
    }
    // A file with nothing to show (a GIF of no frames) would leave an empty animation in place of
    // the one the user had.
    if (picture->Empty()) {
        CannotLoad(fileName);
        return false;
    }
    // A GIF brings its loop count and comment; the frames drop their comments as they come in.
    const auto* gif = dynamic_cast<const TGIFImage*>(picture.get());
    // An animated WebP or PNG brings its frames, but Save must not write a GIF over that file.
    const bool isGif = gif != nullptr && !IsAnimatedPictureFile(fileName);
    const int fileFrames = isGif ? gif->FrameList().ItemCount() : 0;
    TAnimationSettings settings = gif != nullptr ? AnimationSettingsOf(*gif) : TAnimationSettings{};
    ClearDocument();
    InsertLoadedPicture(std::move(picture), fileName);
    if (isGif && PanelCount() == fileFrames) {
        TakeFileSettings(fileName, settings);
    } else if (gif != nullptr && !isGif) {
        // It plays as often as the file says; such a file has no comment to replace the box's.
        settings.Comment = CurrentAnimationSettings().Comment;
        RestoreAnimationSettings(settings);
        RefreshPreview();
    }
    return true;
}

// Only a file whose every frame came in becomes the animation's file: Save must never write part
// of the animation over the whole of it.
void TMainForm::TakeFileSettings(const std::string& fileName, const TAnimationSettings& settings)
{
    RestoreAnimationSettings(settings);
    DocumentFileName = fileName;
    DocumentModified = false;
    UpdateWindowTitle();
    // The preview plays with the file's loop count.
    RefreshPreview();
}

// Whatever the reason (no format claims the name, damaged data, no such file), the user learns
// which file it was, and the other files of a list still go in.
std::unique_ptr<TGraphic> TMainForm::LoadPictureOrSay(const std::string& fileName)
{
    std::unique_ptr<TGraphic> picture;
    try {
        picture = LoadPicture(this, fileName);
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        picture.reset();
    }
    if (!picture) {
        CannotLoad(fileName);
    } else if (dynamic_cast<TGIFImage*>(picture.get()) != nullptr && !IsAnimatedPictureFile(fileName)) {
        SayIfIncomplete(fileName);
    }
    return picture;
}

// The reader keeps what a cut-off or damaged file holds without a word; the status bar says how
// much that was, for as long as a user takes to read it.
void TMainForm::SayIfIncomplete(const std::string& fileName)
{
    const std::string message = IncompleteFileMessage(GifFileCompleteness(fileName));
    if (!message.empty()) {
        statusBar()->showMessage(QString::fromStdString(message), IncompleteFileMessageMilliseconds);
    }
}

void TMainForm::CannotLoad(const std::string& fileName)
{
    MessageDlg("Error", "Can not load file \"" + fileName + "\"", TMsgDlgType::mtWarning, mbOK);
}

void TMainForm::InsertLoadedPicture(std::unique_ptr<TGraphic> picture, const std::string& fileName)
{
    if (auto* gif = dynamic_cast<TGIFImage*>(picture.get())) {
        InsertGifFrames(*gif, fileName, -1);
    } else {
        InsertPicture(*picture, fileName, -1);
    }
    // The picture goes before the refresh makes the preview's copy of the document.
    picture.reset();
    DocumentChanged();
}

// ---- Pictures ----

void TMainForm::InsertPicture(TGraphic& picture, const std::string& sourceLabel, int index)
{
    const int width = picture.Width();
    const int height = picture.Height();
    if (Document->FrameList().ItemCount() == 0) {
        SetAnimationWidth(width);
        SetAnimationHeight(height);
    }

    std::unique_ptr<TBitmap> scaled;
    if (width > AnimationWidth || height > AnimationHeight) {
        TInsertImageMode mode = TInsertImageMode::imResize;
        if (InsertMode == "INCREASE") {
            mode = TInsertImageMode::imIncrease;
        } else if (InsertMode != "SCALE") {
            mode = AskInsertMode(sourceLabel);
        }
        if (mode == TInsertImageMode::imIncrease) {
            if (width > AnimationWidth) {
                SetAnimationWidth(width);
            }
            if (height > AnimationHeight) {
                SetAnimationHeight(height);
            }
        } else {
            // One ratio for both sides keeps the picture's proportions; the side that overflows
            // more decides it. A sliver of a picture still keeps one row or column.
            const double ratio = std::max(static_cast<double>(width) / AnimationWidth,
                                          static_cast<double>(height) / AnimationHeight);
            const int scaledWidth = std::max(1, static_cast<int>(std::trunc(width / ratio)));
            const int scaledHeight = std::max(1, static_cast<int>(std::trunc(height / ratio)));
            scaled = std::make_unique<TBitmap>();
            scaled->SetPixelFormat(TPixelFormat::pf24bit);
            scaled->SetSize(scaledWidth, scaledHeight);
            scaled->Canvas().StretchDraw(TRect{0, 0, scaledWidth, scaledHeight}, picture);
        }
    }

    std::unique_ptr<TGIFImage> converted = ConvertPicture(scaled ? *scaled : picture);
    InsertGifFrames(*converted, sourceLabel, index);
}

std::unique_ptr<TGIFImage> TMainForm::ConvertPicture(TGraphic& picture)
{
    const TReductionSettings reduction = InsertedPictureReduction(Reduction, WinPalette);
    auto image = std::make_unique<TGIFImage>();
    image->SetReductionMethod(reduction.Method);
    image->SetDitherMethod(reduction.Dither);
    image->SetReductionDepth(reduction.Depth);
    const int index = image->AddFrameFrom(&picture);

    TGIFSubImage* frame = image->FrameList().FrameAt(index);
    // A picture with transparency comes with the control extension that holds it; the delay goes
    // there too, so that the frame keeps one block.
    TGIFGraphicControlExtension* control = frame->ControlExtension();
    if (control == nullptr) {
        auto made = std::make_unique<TGIFGraphicControlExtension>(frame);
        control = made.get();
        frame->ExtensionItems().AppendItem(made.release());
    }
    control->SetDelayTime(static_cast<uint16_t>(std::clamp(DefaultDelay, 0, LongestStoredDelay)));
    return image;
}

TInsertImageMode TMainForm::AskInsertMode(const std::string& fileName)
{
    TInsertImageDialog dialog(this);
    dialog.SetFileName(fileName);
    dialog.exec();
    return dialog.IncreaseRadio->isChecked() ? TInsertImageMode::imIncrease : TInsertImageMode::imResize;
}

// ---- GIF frames ----

// Each frame is copied with its own colours as a local table sorted by use, so frames that
// shared the source's global table keep their look wherever they go.
//
// Many frames show the progress window, whose Cancel is read between frames: the frames copied
// until then stay. Events are processed there, so a command may run in between; should it
// replace the document, the copying stops, and frames always go where the document has room.
void TMainForm::InsertGifFrames(TGIFImage& source, const std::string& sourceLabel, int index)
{
    const int count = source.FrameList().ItemCount();
    std::unique_ptr<TProgressRun> progress;
    if (count >= 2) {
        progress = std::make_unique<TProgressRun>(this, count, sourceLabel);
    }
    TGIFImage* const target = Document.get();
    if (index < 0) {
        index = target->FrameList().ItemCount();
    }
    for (int i = 0; i < count; ++i) {
        if (progress && (progress->Step(i) || Document.get() != target)) {
            break;
        }
        TGIFSubImage* original = source.FrameList().FrameAt(i);
        auto copy = std::make_unique<TGIFSubImage>(target);
        copy->Assign(original);
        copy->LocalTable().Assign(&original->ActiveTable());
        copy->LocalTable().SortByUsage();

        const int position = std::min(index + i, target->FrameList().ItemCount());
        TGIFSubImage* frame = copy.get();
        target->FrameList().InsertItem(position, frame);
        copy.release();
        if (frame->FrameLeft() + frame->FrameWidth() > target->GetWidth()) {
            SetAnimationWidth(frame->FrameLeft() + frame->FrameWidth());
        }
        if (frame->FrameTop() + frame->FrameHeight() > target->GetHeight()) {
            SetAnimationHeight(frame->FrameTop() + frame->FrameHeight());
        }
        AddFramePanel(frame, sourceLabel, std::min(position, PanelCount()));
    }
}
