#include "tools/VideoImportCommand.h"

#include "gif/TGIFImage.h"
#include "imaging/TVideoImport.h"
#include "platform/ui/Dialogs.h"
#include "tools/ProgressFormUnit.h"
#include "tools/TFrameImportHost.h"
#include "tools/VideoImportFormUnit.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace {

// The busy cursor (arrow with hourglass) for as long as the object lives, whatever ends the work.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The import reads AVI files first of all; the other video files people have go the same way.
const char* const VideoFilter =
    "Video files (*.avi;*.mp4;*.mov;*.webm;*.mkv)|*.avi;*.mp4;*.mov;*.webm;*.mkv|"
    "Avi files (*.avi)|*.avi|All files|*.*";

}  // namespace

void RunAviImportMenu(TFrameImportHost& host)
{
    TFileDialogRequest request;
    request.Title = "Import video file";
    request.Filter = VideoFilter;
    const TFileDialogResult chosen = Dialogs().OpenFile(request);
    if (!chosen.Accepted || chosen.Files.empty()) {
        return;
    }
    if (ImportVideo(host, chosen.Files.front())) {
        host.ImportedFramesChanged();
    }
}

bool ImportVideo(TFrameImportHost& host, const std::string& fileName, const std::function<void()>& beforeInsert)
{
    // Declared in this order so that they go in the reverse one: the decoded frames, then the
    // video file with its decoder, then the cursor (off while the user chooses what to take).
    std::optional<TBusyCursor> busy(std::in_place);
    TVideoImport video(fileName);
    // With the classic settings the import keeps its fixed colour cube.
    if (host.BestVideoQuality() > 0) {
        video.UseBestQuality(host.BestVideoQuality());
    }
    busy.reset();
    {
        TVideoImportForm dialog(video, host.ImportWindow());
        if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        video.SetOptions(dialog.Options());
    }
    busy.emplace();
    // Refused before the progress window shows: the animation is not touched.
    video.CheckMemory();
    const QPointer<QWidget> window(host.ImportWindow());
    std::unique_ptr<TGIFImage> frames;
    {
        // Decoding a long video takes a while: the progress window shows how far it got, and its
        // Cancel ends the decoding with the frames read so far, which still go in.
        std::unique_ptr<TProgressRun> progress;
        if (video.StretchPictureCount() >= 2) {
            progress = std::make_unique<TProgressRun>(host.ImportWindow(), video.StretchPictureCount(), fileName);
        }
        frames = video.ReadFrames([&window, &progress](int index, int) {
            if (!progress) {
                QCoreApplication::processEvents();
                return !window.isNull();
            }
            const bool cancelled = progress->Step(index);
            return !cancelled && !window.isNull();
        });
    }
    if (window.isNull()) {
        return false;
    }
    if (beforeInsert) {
        beforeInsert();
    }
    host.AppendImportedFrames(*frames, fileName);
    return true;
}
