#include "tools/cli/StreamedGifWriter.h"

#include "gif/TGIFCommentExtension.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/BestAnimationOptimization.h"
#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/Stream.h"
#include "tools/cli/CliFiles.h"

#include <algorithm>
#include <cstdio>

namespace {

// The logical screen descriptor and the signature before it, and the trailer after the frames.
constexpr size_t HeaderBytes = 13;
constexpr size_t TrailerBytes = 1;
// A part holds up to this many bytes of frame pixels, or an eighth of the memory budget.
constexpr uint64_t LargestPart = uint64_t{64} << 20;
constexpr uint64_t PartShare = 8;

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

}  // namespace

size_t StreamedPartBytes()
{
    return static_cast<size_t>(std::min(LargestPart, MemoryBudget::Bytes() / PartShare));
}

StreamedOutput::StreamedOutput(const std::string& fileName)
{
    if (!IsStandardStream(fileName)) {
        file_.emplace(fileName);
    }
}

void StreamedOutput::Write(const uint8_t* data, size_t size)
{
    if (file_) {
        file_->Write(data, size);
    } else if (std::fwrite(data, 1, size, stdout) != size) {
        throw EWriteError("Cannot write standard output");
    }
}

void StreamedOutput::Commit()
{
    if (file_) {
        file_->Commit();
    } else if (std::fflush(stdout) != 0) {
        throw EWriteError("Cannot write standard output");
    }
}

PartWriter::PartWriter(const StreamedGifSettings& settings, StreamedOutput& output, int width, int height)
    : settings_(settings), output_(output), width_(width), height_(height)
{
}

void PartWriter::Take(std::unique_ptr<TGIFImage> part, bool keptEveryColour)
{
    if (pending_) {
        WritePending(false);
    }
    pending_ = std::move(part);
    pendingKeptEveryColour_ = keptEveryColour;
}

void PartWriter::Finish(const std::string& noFrames)
{
    if (!pending_) {
        throw EInvalidGraphic(noFrames);
    }
    WritePending(true);
    const uint8_t trailer = 0x3B;
    output_.Write(&trailer, TrailerBytes);
}

void PartWriter::WritePending(bool last)
{
    TGIFImage& part = *pending_;
    part.SetWidth(width_);
    part.SetHeight(height_);
    PrepareFrames(part, settings_.Delay);
    if (first_) {
        part.SetLoopExtension(settings_.Loop);
    }
    // As make does for an animation made whole; a part is a still only when it is the whole.
    const bool still = first_ && last && part.FrameList().ItemCount() == 1;
    OptimizeBestAnimation(part, FinishingQuality(settings_.Quality, still, pendingKeptEveryColour_));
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
