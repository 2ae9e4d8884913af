#include "tools/cli/StreamedVideoMake.h"

#include "gif/GIFImage.h"
#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/BestAnimationOptimization.h"
#include "imaging/TVideoImport.h"
#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/ReplaceFileContents.h"
#include "platform/Stream.h"
#include "tools/cli/CliFiles.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The logical screen descriptor and the signature before it, and the trailer after the frames.
constexpr size_t HeaderBytes = 13;
constexpr size_t TrailerBytes = 1;
// A part holds up to this many bytes of frame pixels, or an eighth of the memory budget.
constexpr uint64_t LargestPart = uint64_t{64} << 20;
constexpr uint64_t PartShare = 8;

// Standard output or a file that takes OUT's place once everything is written.
class StreamedOutput {
public:
    explicit StreamedOutput(const std::string& fileName)
    {
        if (!IsStandardStream(fileName)) {
            file_.emplace(fileName);
        }
    }
    void Write(const uint8_t* data, size_t size)
    {
        if (file_) {
            file_->Write(data, size);
        } else if (std::fwrite(data, 1, size, stdout) != size) {
            throw EWriteError("Cannot write standard output");
        }
    }
    void Commit()
    {
        if (file_) {
            file_->Commit();
        } else if (std::fflush(stdout) != 0) {
            throw EWriteError("Cannot write standard output");
        }
    }

private:
    std::optional<TFileContentsReplacement> file_;
};

size_t PartBytes()
{
    return static_cast<size_t>(std::min(LargestPart, MemoryBudget::Bytes() / PartShare));
}

// The frames as make's other paths give them: no comments, a control block each, the delay the
// command line gives where the video gives none.
void PrepareFrames(TGIFImage& part, int delay)
{
    for (int i = 0; i < part.FrameList().ItemCount(); ++i) {
        TGIFSubImage& frame = *part.FrameList().FrameAt(i);
        TGIFExtensionList& extensions = frame.ExtensionItems();
        for (int e = extensions.ItemCount() - 1; e >= 0; --e) {
            if (dynamic_cast<TGIFCommentExtension*>(extensions.ExtensionAt(e)) != nullptr) {
                extensions.DeleteItem(e);
            }
        }
        TGIFGraphicControlExtension* control = frame.ControlExtension();
        if (control == nullptr) {
            control = new TGIFGraphicControlExtension(&frame);
            extensions.AppendItem(control);
        }
        if (control->DelayTime() == 0) {
            control->SetDelayTime(delay);
        }
    }
}

// Frames after the first part cannot use its global table, which another part's frames do not
// share: each frame on the global table takes it as its own.
void WithoutGlobalTable(TGIFImage& part)
{
    if (part.GlobalTable().EntryCount() == 0) {
        return;
    }
    for (int i = 0; i < part.FrameList().ItemCount(); ++i) {
        TGIFSubImage& frame = *part.FrameList().FrameAt(i);
        if (frame.LocalTable().EntryCount() == 0) {
            frame.LocalTable().Assign(&part.GlobalTable());
        }
    }
    part.GlobalTable().ClearTable();
}

// Optimises each part and writes it; a part waits for the next, so that the last one is known
// (a still, a single frame, is stored exactly as quantised, as make stores it).
class PartWriter {
public:
    PartWriter(const StreamedVideoMake& job, StreamedOutput& output, int width, int height)
        : job_(job), output_(output), width_(width), height_(height)
    {
    }

    void Take(std::unique_ptr<TGIFImage> part, bool keptEveryColour)
    {
        if (pending_) {
            WritePending(false);
        }
        pending_ = std::move(part);
        pendingKeptEveryColour_ = keptEveryColour;
    }

    // Writes the last part and the trailer; fails when no video gave a frame.
    void Finish()
    {
        if (!pending_) {
            throw EInvalidGraphic("the video has no frames");
        }
        WritePending(true);
        const uint8_t trailer = 0x3B;
        output_.Write(&trailer, TrailerBytes);
    }

private:
    void WritePending(bool last)
    {
        TGIFImage& part = *pending_;
        part.SetWidth(width_);
        part.SetHeight(height_);
        PrepareFrames(part, job_.Delay);
        if (first_) {
            part.SetLoopExtension(job_.Loop);
        }
        // As make does for an animation made whole; a part is a still only when it is the whole.
        const bool still = first_ && last && part.FrameList().ItemCount() == 1;
        OptimizeBestAnimation(part, FinishingQuality(job_.Quality, still, pendingKeptEveryColour_));
        if (!first_) {
            WithoutGlobalTable(part);
        }
        TMemoryStream encoded;
        part.SaveToStream(encoded);
        pending_.reset();
        const std::vector<uint8_t>& bytes = encoded.Bytes();
        // The first part brings the file's header (screen, global table); every part's frames
        // follow, and the trailer comes once, at the end.
        const size_t skipped = first_ ? 0 : HeaderBytes;
        if (bytes.size() < skipped + TrailerBytes) {
            throw EWriteError("Cannot write the animation");
        }
        output_.Write(bytes.data() + skipped, bytes.size() - skipped - TrailerBytes);
        first_ = false;
    }

    const StreamedVideoMake& job_;
    StreamedOutput& output_;
    int width_;
    int height_;
    bool first_ = true;
    std::unique_ptr<TGIFImage> pending_;
    bool pendingKeptEveryColour_ = false;
};

}  // namespace

bool CanStreamVideos(const std::vector<std::string>& videos)
{
    std::optional<std::pair<int, int>> size;
    try {
        for (const std::string& fileName : videos) {
            if (IsStandardStream(fileName) || IsDeviceOrPipe(fileName)) {
                return false;
            }
            TVideoImport video(fileName);
            const std::pair<int, int> videoSize{video.Width(), video.Height()};
            if (videoSize.first <= 0 || videoSize.second <= 0 || (size && *size != videoSize)) {
                return false;
            }
            size = videoSize;
        }
    } catch (const Exception&) {
        return false;  // the whole-animation path reports what is wrong
    }
    return size.has_value();
}

int MakeStreamedFromVideos(const StreamedVideoMake& job)
{
    std::string current;
    try {
        StreamedOutput output(job.Output);
        std::optional<PartWriter> writer;
        for (const std::string& fileName : job.Videos) {
            current = fileName;
            TVideoImport video(fileName);
            if (!writer) {
                writer.emplace(job, output, video.Width(), video.Height());
            }
            video.UseBestQuality(job.Quality);
            int parts = 0;
            video.StreamBestFrames(PartBytes(), [&writer, &parts](std::unique_ptr<TGIFImage> part, bool keptEveryColour) {
                writer->Take(std::move(part), keptEveryColour);
                ++parts;
            });
            if (parts == 0) {
                throw EInvalidGraphic("the video has no frames");
            }
        }
        current.clear();
        if (!writer) {
            throw EInvalidGraphic("no video given");
        }
        writer->Finish();
        output.Commit();
    } catch (const Exception& e) {
        if (current.empty()) {
            std::fprintf(stderr, "flipvane-cli make: %s\n", e.Message().c_str());
        } else {
            std::fprintf(stderr, "flipvane-cli make: Can not load file \"%s\": %s\n", current.c_str(), e.Message().c_str());
        }
        return 1;
    }
    return 0;
}
