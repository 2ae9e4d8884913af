#include "tools/AnimationExportMenu.h"

#include "gif/TGIFImage.h"
#include "imaging/Animation.h"
#include "imaging/AnimationFileExport.h"
#include "platform/ReplaceFileContents.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuarded.h"
#include "tools/TOperationProgress.h"

#include <QGuiApplication>
#include <QMenu>

namespace {

struct ExportItem {
    TAnimationFileFormat Format;
    const char* Text;
    const char* ObjectName;
    const char* Filter;
    const char* Extension;
};

constexpr ExportItem kItems[] = {
    {TAnimationFileFormat::WebP, "Animated &WebP . . .", "ExportWebPMenu", "Animated WebP (*.webp)|*.webp", "webp"},
    {TAnimationFileFormat::APNG, "Animated &PNG (APNG) . . .", "ExportApngMenu", "Animated PNG (*.png;*.apng)|*.png;*.apng",
     "png"},
    {TAnimationFileFormat::MP4, "&MP4 video . . .", "ExportMp4Menu", "MP4 video (*.mp4)|*.mp4", "mp4"},
    {TAnimationFileFormat::WebM, "Web&M video . . .", "ExportWebMMenu", "WebM video (*.webm)|*.webm", "webm"},
};

// A quality a format takes when lossy: the command line's defaults.
constexpr int kVideoQuality = 55;

void RunExport(QWidget* owner, const ExportItem& item, const TDocumentToExport& documentToExport)
{
    TFileDialogRequest request;
    request.Title = std::string("Export ") + AnimationFileFormatName(item.Format);
    request.Filter = std::string(item.Filter) + "|All files|*.*";
    request.DefaultExt = item.Extension;
    request.OverwritePrompt = true;
    const TFileDialogResult chosen = Dialogs().SaveFile(request);
    if (!chosen.Accepted || chosen.Files.empty()) {
        return;
    }
    const std::unique_ptr<TGIFImage> document = documentToExport();
    ExportAnimationFileWithProgress(owner, *document, item.Format, chosen.Files.front());
}

}  // namespace

void ExportAnimationFileWithProgress(QWidget* owner, const TGIFImage& document, TAnimationFileFormat format,
                                     const std::string& fileName)
{
    AnimationFileOptions options;
    options.Format = format;
    options.PlayCount = PlayCountOf(document);
    const bool video = format == TAnimationFileFormat::MP4 || format == TAnimationFileFormat::WebM;
    options.Lossless = !video;
    options.Quality = kVideoQuality;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        // The file is written only once the whole of it is made: Cancel leaves no file behind.
        TOperationProgress progress(owner, std::string("Exporting ") + AnimationFileFormatName(format) + "...",
                                    fileName, true);
        OperationFeedback feedback;
        feedback.Progress = [&progress](int percent) {
            progress.Report(percent);
            return true;
        };
        const std::vector<uint8_t> bytes = EncodeAnimationFile(Animation::FromDocument(document), options, feedback);
        progress.Finish();
        ReplaceFileContents(fileName, bytes.data(), bytes.size());
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
}

QMenu* AddAnimationExportMenu(QWidget* owner, QMenu* menu, TDocumentToExport document)
{
    QMenu* exports = menu->addMenu("&Export");
    exports->setObjectName("ExportMenu");
    for (const ExportItem& item : kItems) {
        QAction* action = exports->addAction(item.Text);
        action->setObjectName(item.ObjectName);
        QObject::connect(action, &QAction::triggered, owner,
                         [owner, &item, document] { RunGuarded([&] { RunExport(owner, item, document); }); });
    }
    return exports;
}
