#include "tools/AnimationExportMenu.h"

#include "gif/TGIFImage.h"
#include "imaging/Animation.h"
#include "imaging/AnimationFileExport.h"
#include "imaging/AnimationFileFit.h"
#include "platform/ReplaceFileContents.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RunGuarded.h"
#include "tools/FitUnderProgress.h"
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

std::string WithoutFolder(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Whether the search chose the export as the options make it: their own quality (or lossless) at
// the animation's own rate and size.
bool IsAsItIs(const AnimationFileAttempt& attempt, const Animation& animation, const AnimationFileOptions& options)
{
    return attempt.Lossless == options.Lossless && (attempt.Lossless || attempt.Quality == options.Quality) &&
           attempt.ScreensPerSecond == 0 && attempt.Width == animation.Width && attempt.Height == animation.Height;
}

// The file of the export, made to fit under limit (0: no limit) when it is larger; chosen is set
// to the settings the search chose, and left empty when the export as it is fits. The search's
// first try is the export as it is, made only once, and a lossy export's quality is the highest
// it may choose: a limit only ever makes the file smaller than the export without one.
std::vector<uint8_t> EncodeFittingUnder(const Animation& animation, const AnimationFileOptions& options, uint64_t limit,
                                        const TFitUnderProgress& search, std::optional<AnimationFileAttempt>& chosen)
{
    if (limit == 0) {
        return EncodeAnimationFile(animation, options, search.Feedback);
    }
    AnimationFileFit fit = FitAnimationFile(animation, options, limit, !options.Lossless, search.Tried, search.Feedback);
    if (!IsAsItIs(fit.Chosen, animation, options)) {
        chosen = fit.Chosen;
    }
    return std::move(fit.Bytes);
}

void RunExport(QWidget* owner, const ExportItem& item, const TDocumentToExport& documentToExport, TFitUnder& fitUnder)
{
    TFileDialogRequest request;
    request.Title = std::string("Export ") + AnimationFileFormatName(item.Format);
    request.Filter = std::string(item.Filter) + "|All files|*.*";
    request.DefaultExt = item.Extension;
    request.OverwritePrompt = true;
    request.FitUnder = fitUnder;
    const TFileDialogResult chosen = Dialogs().SaveFile(request);
    if (!chosen.Accepted || chosen.Files.empty()) {
        return;
    }
    fitUnder = chosen.FitUnder;
    const std::unique_ptr<TGIFImage> document = documentToExport();
    const std::string& fileName = chosen.Files.front();
    const uint64_t limit = chosen.FitUnder.Limit();
    const std::optional<AnimationFileAttempt> written =
        ExportAnimationFileWithProgress(owner, *document, item.Format, fileName, limit);
    if (written) {
        ShowFitOutcome(owner, "Exported " + WithoutFolder(fileName) + " under " + FileSizeText(limit) + ": " +
                                  written->Text());
    } else if (limit > 0) {
        ShowFitOutcome(owner, "Exported " + WithoutFolder(fileName) + " as it is: it fits under " + FileSizeText(limit));
    }
}

}  // namespace

std::optional<AnimationFileAttempt> ExportAnimationFileWithProgress(QWidget* owner, const TGIFImage& document,
                                                                    TAnimationFileFormat format,
                                                                    const std::string& fileName, uint64_t limit)
{
    AnimationFileOptions options;
    options.Format = format;
    options.PlayCount = PlayCountOf(document);
    options.Lossless = !IsVideoFormat(format);
    options.Quality = DefaultLossyQuality(format);
    std::optional<AnimationFileAttempt> chosen;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        // The file is written only once the whole of it is made: Cancel leaves no file behind.
        TOperationProgress progress(owner, FitUnderStage(std::string("Exporting ") + AnimationFileFormatName(format), limit),
                                    fileName, true);
        const TFitUnderProgress search = FitUnderProgress(progress);
        const std::vector<uint8_t> bytes =
            EncodeFittingUnder(Animation::FromDocument(document), options, limit, search, chosen);
        progress.Finish();
        ReplaceFileContents(fileName, bytes.data(), bytes.size());
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    return chosen;
}

QMenu* AddAnimationExportMenu(QWidget* owner, QMenu* menu, TDocumentToExport document, TFitUnder& fitUnder)
{
    QMenu* exports = menu->addMenu("&Export");
    exports->setObjectName("ExportMenu");
    for (const ExportItem& item : kItems) {
        QAction* action = exports->addAction(item.Text);
        action->setObjectName(item.ObjectName);
        QObject::connect(action, &QAction::triggered, owner,
                         [owner, &item, document, &fitUnder] {
                             RunGuarded([&] { RunExport(owner, item, document, fitUnder); });
                         });
    }
    return exports;
}
