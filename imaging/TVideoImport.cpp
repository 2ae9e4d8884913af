#include "imaging/TVideoImport.h"

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/BestEncoderMemory.h"
#include "imaging/BestQualityReduction.h"
#include "imaging/FrameTiming.h"
#include "imaging/ReductionSettings.h"
#include "imaging/TBestAnimationEncoder.h"
#include "platform/AviFormat.h"
#include "platform/MemoryBudget.h"
#include "platform/TBitmap.h"
#include "platform/TPackedDib.h"
#include "platform/TPicture.h"
#include "platform/VideoFileReader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

bool HasVideoExtension(const std::string& fileName)
{
    static const char* const videos[] = {"avi", "mp4", "mov", "webm", "mkv"};
    const std::string extension = TPicture::ExtensionOf(fileName);
    return std::any_of(std::begin(videos), std::end(videos), [&](const char* video) { return extension == video; });
}

namespace {

// A bitmap row's pixels (blue, green, red, and for 32 bits a fourth byte: `step` bytes each) as
// red, green, blue triples. A pixel at a time as one word (on the little-endian machines we run
// on: blue in the low byte), its bytes turned round; the word's fourth byte goes to the next
// pixel's place, which that pixel then fills. The last pixel is copied byte by byte: its word would
// reach past the row.
void TurnRow(const uint8_t* in, size_t step, size_t width, uint8_t* out)
{
    for (size_t x = 0; x + 1 < width; ++x) {
        uint32_t word;
        std::memcpy(&word, in + step * x, sizeof word);
        word = __builtin_bswap32(word) >> 8;
        std::memcpy(out + 3 * x, &word, sizeof word);
    }
    const uint8_t* last = in + step * (width - 1);
    uint8_t* lastOut = out + 3 * (width - 1);
    lastOut[0] = last[2];
    lastOut[1] = last[1];
    lastOut[2] = last[0];
}

// The picture's colours as the encoder takes them: red, green, blue triples, rows from the top.
// A true-colour picture's rows are read straight; a palette picture goes through a bitmap, which
// looks its colours up.
std::vector<uint8_t> PictureColours(const TPackedDib& picture)
{
    const int bitCount = picture.BitCount();
    if (picture.Empty() || picture.Compression() != BI_RGB || (bitCount != 24 && bitCount != 32) || picture.Width() <= 0) {
        TBitmap bitmap;
        picture.AssignTo(bitmap);
        return RgbPixels(bitmap);
    }
    const auto width = static_cast<size_t>(picture.Width());
    const int height = picture.Height();
    // Rows are turned in a buffer of their own and appended: the picture's memory is new (its
    // scene keeps every picture until it is encoded), and filling it with zeros first would only
    // cost a pass over it.
    std::vector<uint8_t> rgb;
    rgb.reserve(3 * width * static_cast<size_t>(height));
    std::vector<uint8_t> row(3 * width);
    for (int y = 0; y < height; ++y) {
        TurnRow(picture.Row(y), static_cast<size_t>(bitCount / 8), width, row.data());
        rgb.insert(rgb.end(), row.begin(), row.end());
    }
    return rgb;
}

}  // namespace

// The steps of opening a video, each failing with its own message. Declared in the order of
// opening, so that they are released in the reverse order on every path.
struct TVideoImport::TOpenVideo {
    explicit TOpenVideo(const std::string& path)
        : file(path),
          stream(file.GetVideoStream()),
          info(stream.Info()),
          format(stream.ReadFormat()),
          frames(stream.GetFrameOpen())
    {
    }

    TAviFile file;
    TAviStream stream;
    TAviStreamInfo info;
    std::vector<uint8_t> format;
    TAviFrameGetter frames;
};

TVideoImport::TVideoImport(const std::string& path) : video_(std::make_unique<TOpenVideo>(path)) {}

namespace {
// Times and counts multiplied together: a damaged file can declare any duration.
using Wide = __int128;
}  // namespace

TVideoImport::~TVideoImport() = default;

int TVideoImport::FrameCount() const
{
    return static_cast<int>(std::min<uint32_t>(video_->info.dwLength, std::numeric_limits<int>::max()));
}

void TVideoImport::UseBestQuality(int quality) { bestQuality_ = TQualityTolerance(quality).Quality; }

int TVideoImport::Width() const { return video_->stream.Width(); }
int TVideoImport::Height() const { return video_->stream.Height(); }

int64_t TVideoImport::DurationHundredths() const { return video_->frames.EndHundredths(); }

void TVideoImport::SetOptions(const TVideoImportOptions& options) { options_ = options; }

int TVideoImport::FrameWidth() const { return options_.ScaledWidth > 0 ? options_.ScaledWidth : Width(); }
int TVideoImport::FrameHeight() const { return options_.ScaledHeight(Width(), Height()); }

int TVideoImport::StretchPictureCount() const
{
    const int64_t duration = DurationHundredths();
    const int64_t from = options_.From(duration);
    const int64_t to = options_.To(duration);
    const int64_t count = FrameCount();
    if ((from == 0 && to >= duration) || duration <= 0) {
        return static_cast<int>(count);
    }
    // The pictures of the stretch, rounded up, and the one on show at its start.
    const auto inStretch = static_cast<int64_t>((Wide{count} * (to - from) + duration - 1) / duration + 1);
    return static_cast<int>(std::min(count, inStretch));
}

int TVideoImport::EstimatedFrameCount() const
{
    constexpr int64_t kHundredthsPerSecond = 100;
    int64_t count = StretchPictureCount();
    if (options_.MaxPicturesPerSecond > 0) {
        const int64_t duration = DurationHundredths();
        const int64_t length = options_.To(duration) - options_.From(duration);
        // One picture in each 1/N second the stretch touches.
        count = std::min<int64_t>(count, static_cast<int64_t>(Wide{length} * options_.MaxPicturesPerSecond / kHundredthsPerSecond + 1));
    }
    return static_cast<int>(count);
}

int TVideoImport::ProgressIndex(int64_t start, int count) const
{
    const int64_t duration = DurationHundredths();
    const int64_t from = options_.From(duration);
    const int64_t length = options_.To(duration) - from;
    if (length <= 0 || count <= 0) {
        return 0;
    }
    const Wide index = Wide{start - from} * count / length;
    return static_cast<int>(std::clamp<Wide>(index, 0, count - 1));
}

namespace {

// A frame's pixels (a byte each) are held by the document the import makes, by the animation they
// join, and once more while that animation is optimised and saved.
constexpr uint64_t kFrameCopiesHeld = 3;
// The pictures in decoding at a time: the decoder's, the one held until its delay is known, its
// bitmap and, for the encoder, its colours (4 bytes a pixel each at most).
constexpr uint64_t kPicturesInDecoding = 4;
constexpr uint64_t kDecodedBytesPerPixel = 4;

}  // namespace

uint64_t TVideoImport::EstimatedBytes() const
{
    const uint64_t pixels = static_cast<uint64_t>(FrameWidth()) * static_cast<uint64_t>(FrameHeight());
    const uint64_t frames = static_cast<uint64_t>(EstimatedFrameCount()) * pixels * kFrameCopiesHeld;
    // The decoder's picture is at the stream's size, the others at the frames'.
    const uint64_t streamPixels = static_cast<uint64_t>(Width()) * static_cast<uint64_t>(Height());
    const uint64_t decoding = kPicturesInDecoding * kDecodedBytesPerPixel * std::max(pixels, streamPixels);
    if (bestQuality_ == 0) {
        return frames + decoding;
    }
    const uint64_t video = 3 * static_cast<uint64_t>(EstimatedFrameCount()) * pixels;
    const size_t sceneCap = static_cast<size_t>(std::min<uint64_t>(BestEncoderMemory::SceneCap(), video));
    return frames + decoding + BestEncoderMemory::HeldBytes(sceneCap, 3 * pixels);
}

uint64_t TVideoImport::StreamedBytes(size_t partBytes) const
{
    const uint64_t pixels = static_cast<uint64_t>(FrameWidth()) * static_cast<uint64_t>(FrameHeight());
    const uint64_t streamPixels = static_cast<uint64_t>(Width()) * static_cast<uint64_t>(Height());
    const uint64_t video = static_cast<uint64_t>(EstimatedFrameCount()) * pixels;
    // A part is handed over once its pictures reach partBytes (a picture's frame more at most), and
    // neither it nor the encoder's scenes hold more than the whole video.
    const uint64_t part = std::min<uint64_t>(partBytes, video) + pixels;
    const size_t sceneCap = static_cast<size_t>(std::min<uint64_t>(BestEncoderMemory::SceneCap(), 3 * video));
    // The part made last waits, once, for the next to be made.
    return (kFrameCopiesHeld + 1) * part + kPicturesInDecoding * kDecodedBytesPerPixel * std::max(pixels, streamPixels) +
           BestEncoderMemory::HeldBytes(sceneCap, 3 * pixels);
}

void TVideoImport::CheckMemory() const
{
    MemoryBudget::Require(EstimatedBytes(), "Importing " + std::to_string(EstimatedFrameCount()) + " frames of " +
                                                std::to_string(FrameWidth()) + " x " + std::to_string(FrameHeight()) +
                                                " pixels");
}

std::unique_ptr<TGIFImage> TVideoImport::ReadFrames(const TVideoImportStep& step)
{
    CheckMemory();
    if (bestQuality_ > 0) {
        return ReadBestFrames(step);
    }
    // Video frames always go through the same fixed reduction, whatever the settings for
    // inserted pictures are: the colour cube keeps neighbouring frames' colours alike.
    const TReductionSettings reduction = AviImportReduction();
    auto document = std::make_unique<TGIFImage>();
    document->SetReductionMethod(reduction.Method);
    document->SetDitherMethod(reduction.Dither);
    document->SetReductionDepth(reduction.Depth);

    ShowFrames(step, [this, &document](const TPackedDib& picture, uint16_t delay) { AppendFrame(*document, picture, delay); });
    return document;
}

void TVideoImport::ShowFrames(const TVideoImportStep& step, const TFrameShow& show)
{
    if (options_.ScaledWidth > 0) {
        video_->frames.ScaleTo(FrameWidth(), FrameHeight());
    }
    TVideoPicturePicker picker(options_, DurationHundredths());
    video_->frames.StartNear(options_.From(DurationHundredths()));
    // A frame's delay is known once the next frame's picture has come: the picture of the frame
    // on show is held until then. Before the stretch starts, the picture held is the one that
    // will be on show when it does (waiting), and it opens the stretch once a later one comes.
    TFrameTimer timer(picker.Length());
    TPackedDib held;
    bool holding = false;
    bool waiting = false;
    const auto showHeld = [&]() {
        for (const uint16_t delay : timer.EndedFrame()) {
            show(held, delay);
        }
    };
    const auto hold = [&](const TTimedPicture& picture) {
        // A palette video's colours are those of its stream format; the decoded picture is the
        // reader's until the next one, so the colours go into a copy.
        held = *picture.Picture;
        held.OverlayColorTable(video_->format);
    };
    const auto openStretch = [&]() {
        if (waiting) {
            timer.Arrive(0);
            holding = true;
            waiting = false;
        }
    };
    const int count = StretchPictureCount();
    int announced = -1;
    TTimedPicture picture;
    while (video_->frames.NextPicture(picture)) {
        announced = ProgressIndex(picture.StartHundredths, count);
        if (step && !step(announced, count)) {
            // The frames made so far stay, the last one ending where this picture starts; a stop
            // before the stretch makes none.
            if (picker.Reached(picture.StartHundredths)) {
                openStretch();
            }
            if (holding) {
                timer.End(picker.SinceStart(picture.StartHundredths));
                showHeld();
            }
            return;
        }
        const TVideoPicturePicker::TChoice choice = picker.Arrive(picture.StartHundredths);
        if (choice == TVideoPicturePicker::TChoice::Wait) {
            hold(picture);
            waiting = true;
            continue;
        }
        openStretch();
        if (choice == TVideoPicturePicker::TChoice::Stop) {
            break;
        }
        if (choice == TVideoPicturePicker::TChoice::Take && timer.Arrive(picker.TakenStart())) {
            if (holding) {
                showHeld();
            }
            hold(picture);
            holding = true;
        }
    }
    // A video that ends before the stretch does shows its last picture there.
    openStretch();
    timer.End(picker.Length());
    showHeld();
    // The count is an upper bound (the stretch's share of the pictures, rounded up): the last
    // picture can stand short of the last step, which the progress still reaches.
    if (step && count > 0 && announced < count - 1) {
        step(count - 1, count);
    }
}

void TVideoImport::AppendFrame(TGIFImage& document, const TPackedDib& picture, uint16_t delay)
{
    TBitmap bitmap;
    picture.AssignTo(bitmap);

    const int index = document.AddFrameFrom(&bitmap);
    TGIFSubImage* frame = document.FrameList().FrameAt(index);
    if (index == 0) {
        auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
        loop->SetLoopCount(0);
        frame->ExtensionItems().AppendItem(loop.release());
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
    control->SetDelayTime(delay);
    frame->ExtensionItems().AppendItem(control.release());
}

void TVideoImport::StreamBestFrames(size_t partBytes, const TTakePart& takePart, const TVideoImportStep& step)
{
    MemoryBudget::Require(StreamedBytes(partBytes), "Importing frames of " + std::to_string(FrameWidth()) + " x " +
                                                       std::to_string(FrameHeight()) + " pixels");
    TBestAnimationEncoder encoder(bestQuality_ > 0 ? bestQuality_ : TQualityTolerance::DefaultQuality,
                                  BestEncoderMemory::SceneCap());
    uint64_t gathered = 0;
    const auto handOver = [&]() {
        std::unique_ptr<TGIFImage> part = encoder.Finish();
        gathered = 0;
        if (part->FrameList().ItemCount() > 0) {
            takePart(std::move(part), encoder.KeptEveryColour());
        }
    };
    ShowFrames(step, [&](const TPackedDib& picture, uint16_t delay) {
        std::vector<uint8_t> rgb = PictureColours(picture);
        // Handing a part over ends the scene there: its next picture starts a palette of its own,
        // once every partBytes.
        const uint64_t pixels = rgb.size() / 3;
        if (gathered >= partBytes) {
            handOver();
        }
        encoder.AddPicture(std::move(rgb), picture.Width(), picture.Height(), delay);
        gathered += pixels;
    });
    handOver();
    everyColourKept_ = encoder.KeptEveryColour();
}

std::unique_ptr<TGIFImage> TVideoImport::ReadBestFrames(const TVideoImportStep& step)
{
    TBestAnimationEncoder encoder(bestQuality_, BestEncoderMemory::SceneCap());
    ShowFrames(step, [&encoder](const TPackedDib& picture, uint16_t delay) {
        encoder.AddPicture(PictureColours(picture), picture.Width(), picture.Height(), delay);
    });
    std::unique_ptr<TGIFImage> document = encoder.Finish();
    everyColourKept_ = encoder.KeptEveryColour();
    if (document->FrameList().ItemCount() > 0) {
        TGIFSubImage* first = document->FrameList().FrameAt(0);
        auto loop = std::make_unique<TGIFAppExtNSLoop>(first);
        loop->SetLoopCount(0);
        // Before the graphic control extension, which belongs right before the picture.
        first->ExtensionItems().InsertItem(0, loop.release());
    }
    return document;
}
