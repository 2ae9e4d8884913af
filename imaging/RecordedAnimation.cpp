/*
 * Turns a spooled screen recording into GIF animations. PlanRecordedFrames keeps the first picture
 * and each picture marked changed, timing them in hundredths from the first. MakeRecordedAnimation
 * either feeds these frames to the best-quality encoder or appends each one as a 24-bit bitmap
 * frame with a delay extension, then adds a looping extension. StreamRecordedAnimation feeds the
 * same plan to one encoder and hands over a part each time about partBytes of pixels have been
 * gathered.
 */
#include "imaging/RecordedAnimation.h"

#include "gif/GIFImage.h"
#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/BestEncoderMemory.h"
#include "imaging/TBestAnimationEncoder.h"
#include "platform/MemoryBudget.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <string>

namespace {

constexpr int64_t kMicrosecondsPerHundredth = 10000;

int64_t Hundredths(int64_t microseconds)
{
    // Rounds to the nearest hundredth: 15000 µs gives 2, and 4999 gives 0.
    return (microseconds + kMicrosecondsPerHundredth / 2) / kMicrosecondsPerHundredth;
}

void AddLoop(TGIFImage& document)
{
    // With no frames there is nothing to attach the extension to.
    if (document.FrameList().ItemCount() == 0) {
        return;
    }
    TGIFSubImage* first = document.FrameList().FrameAt(0);
    auto loop = std::make_unique<TGIFAppExtNSLoop>(first);
    // A loop count of 0 in this extension means the animation repeats without end.
    loop->SetLoopCount(0);
    // Before the graphic control extension, which belongs right before the picture.
    first->ExtensionItems().InsertItem(0, loop.release());
}

void AppendReducedFrame(TGIFImage& document, const TScreenPicture& picture, uint16_t delay)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(picture.Width, picture.Height);
    const uint8_t* in = picture.Rgb.data();
    for (int y = 0; y < picture.Height; ++y) {
        // Rows of a 24-bit bitmap hold blue, green, red.
        uint8_t* out = bitmap.ScanLine(y);
        for (int x = 0; x < picture.Width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    const int index = document.AddFrameFrom(&bitmap);
    TGIFSubImage* frame = document.FrameList().FrameAt(index);
    // The delay goes in a graphic control extension appended after the frame's other extensions;
    // AddLoop later inserts the loop extension in front of it on the first frame.
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
    control->SetDelayTime(delay);
    frame->ExtensionItems().AppendItem(control.release());
}

}  // namespace

std::vector<TTimedFrame> PlanRecordedFrames(const std::vector<TRecordingSpool::TEntry>& entries, int64_t length)
{
    std::vector<int64_t> changed;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entry 0 is kept even when it is unchanged, so a spool with any entries yields at least
        // one frame.
        if (entries[i].Changed || i == 0) {
            changed.push_back(static_cast<int64_t>(i));
        }
    }
    if (changed.empty()) {
        return {};
    }
    // The recording plays from its first picture.
    const int64_t origin = entries.front().Time;
    const auto count = static_cast<int64_t>(changed.size());
    std::vector<TTimedFrame> frames = PlanFrames(count, [&](int64_t i) {
        // Positions below count read the time of a kept entry; any position from count on stands
        // for the end of the recording, length.
        const int64_t time = i < count ? entries[static_cast<size_t>(changed[static_cast<size_t>(i)])].Time : length;
        // A time earlier than the first picture counts as 0.
        return Hundredths(std::max(time, origin) - origin);
    });
    for (TTimedFrame& frame : frames) {
        // frame.Picture comes back as a position in changed and is turned into a spool index: with
        // entries 0, 3 and 7 kept, 2 becomes 7.
        frame.Picture = changed[static_cast<size_t>(frame.Picture)];
    }
    return frames;
}

std::unique_ptr<TGIFImage> MakeRecordedAnimation(const TRecordingSpool& spool, int64_t length,
                                                  const TRecordingReduction& reduction, bool& everyColourKept,
                                                  const TRecordingStep& step)
{
    const std::vector<TTimedFrame> frames = PlanRecordedFrames(spool.Entries(), length);
    const auto count = static_cast<int64_t>(frames.size());
    // Every frame holds an index for each pixel until the animation is optimised.
    MemoryBudget::Require(uint64_t(count) * uint64_t(spool.Width()) * uint64_t(spool.Height()),
                          "The " + std::to_string(count) + " frames of the recording");
    TRecordingSpool::TReader reader(spool);
    // This stays false for every reduction except the best one, whose encoder reports it after
    // Finish.
    everyColourKept = false;
    const bool best = reduction.Reduction == rmBest;
    TBestAnimationEncoder encoder(reduction.Quality);
    auto document = std::make_unique<TGIFImage>();
    document->SetReductionMethod(reduction.Reduction);
    document->SetDitherMethod(reduction.Dither);
    for (int64_t i = 0; i < count; ++i) {
        const TTimedFrame& frame = frames[static_cast<size_t>(i)];
        const TScreenPicture& picture = reader.PictureAt(frame.Picture);
        if (best) {
            encoder.AddPicture(picture.Rgb, picture.Width, picture.Height, frame.Delay);
        } else {
            AppendReducedFrame(*document, picture, frame.Delay);
        }
        // When the progress callback returns false, reading stops, and the frames gathered so far
        // still make up the document.
        if (step && !step(i + 1, count)) {
            break;
        }
    }
    if (best) {
        // The encoder's document replaces the one made above, which received no frames on this
        // path.
        document = encoder.Finish();
        everyColourKept = encoder.KeptEveryColour();
    } else {
        document->SetWidth(spool.Width());
        document->SetHeight(spool.Height());
    }
    AddLoop(*document);
    return document;
}

void StreamRecordedAnimation(const TRecordingSpool& spool, int64_t length, int quality, uint64_t partBytes,
                             const TTakeRecordedPart& takePart)
{
    const std::vector<TTimedFrame> frames = PlanRecordedFrames(spool.Entries(), length);
    const uint64_t pixels = uint64_t(spool.Width()) * uint64_t(spool.Height());
    const uint64_t recording = uint64_t(frames.size()) * pixels;
    // A part is handed over once it reaches partBytes (one frame more at most) and is then written
    // while the reader and the encoder hold their pictures.
    const uint64_t part = std::min(partBytes, recording) + pixels;
    // A part ends its scene, so no scene holds more pictures than a part.
    const size_t sceneCap = static_cast<size_t>(std::min<uint64_t>(BestEncoderMemory::SceneCap(), 3 * part));
    MemoryBudget::Require(part + 3 * pixels + BestEncoderMemory::HeldBytes(sceneCap, 3 * pixels),
                          "Making the recording of " + std::to_string(spool.Width()) + " x " +
                              std::to_string(spool.Height()) + " pixels");
    TRecordingSpool::TReader reader(spool);
    TBestAnimationEncoder encoder(quality, sceneCap);
    uint64_t gathered = 0;
    const auto handOver = [&]() {
        std::unique_ptr<TGIFImage> made = encoder.Finish();
        gathered = 0;
        // Empty documents, such as the one from a recording with no frames, are never passed to
        // takePart.
        if (made->FrameList().ItemCount() > 0) {
            takePart(std::move(made), encoder.KeptEveryColour());
        }
    };
    for (const TTimedFrame& frame : frames) {
        // The check runs before a picture is added. With the numbers above, the fifth picture
        // finds 1228800 bytes gathered, so each part holds four pictures. A partBytes of 0 first
        // hands over an empty encoder, which takePart never sees.
        if (gathered >= partBytes) {
            handOver();
        }
        const TScreenPicture& picture = reader.PictureAt(frame.Picture);
        encoder.AddPicture(picture.Rgb, picture.Width, picture.Height, frame.Delay);
        gathered += pixels;
    }
    // The pictures added since the last hand-over form the final part.
    handOver();
}
