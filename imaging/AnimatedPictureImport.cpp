/*
 * Turns an animated WebP or PNG, read screen by screen through a TAnimatedPictureReader, into the
 * frames of a GIF document. ReadInto drives the reader. Each screen becomes a whole-canvas frame
 * with an exact colour table when its colours fit, else one reduced by the document's settings.
 * WebPFrames holds each frame until the next start time fixes its delays through TFrameTimer. The
 * frames gather in an Animation that is copied into the document once every frame's disposal is
 * set, and the entry points wrap ReadInto so that the document is emptied when reading throws.
 */
#include "imaging/AnimatedPictureImport.h"

#include "gif/TGIFHeader.h"
#include "imaging/Animation.h"
#include "imaging/FrameFacts.h"
#include "imaging/FrameTiming.h"
#include "imaging/PlaybackScene.h"
#include "platform/ApngReader.h"
#include "platform/ArgbPicture.h"
#include "platform/Exceptions.h"
#include "platform/MemoryClaim.h"
#include "platform/Stream.h"
#include "platform/TPicture.h"
#include "platform/WebPAnimationReader.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;
// Below half opaque shows as transparent, as pictures with alpha become frames elsewhere.
constexpr uint32_t kHalfOpaque = 0x80000000u;
constexpr int kTableSize = 256;
constexpr int kMillisecondsPerHundredth = 10;
constexpr int kGiveBackBackground = 2;
constexpr int kKeepOnScreen = 1;
const char* const kLoading = "Loading...";

// Rounds half up, so 15 ms gives (15 + 5) / 10 = 2 hundredths and 14 ms gives 1.
int64_t NearestHundredth(int64_t milliseconds)
{
    return (milliseconds + kMillisecondsPerHundredth / 2) / kMillisecondsPerHundredth;
}

// Comparing the whole word works because alpha is the top byte: any pixel whose alpha is under
// 0x80 falls below kHalfOpaque.
bool IsTransparent(uint32_t pixel) { return pixel < kHalfOpaque; }

// The screen as a frame over the whole canvas whose table holds exactly the colours it shows;
// none when they do not fit a table.
FramePtr ExactFrame(const uint32_t* screen, int width, int height, bool& transparent)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    transparent = std::any_of(screen, screen + count, IsTransparent);
    // Index 0 is kept for transparency when any pixel is transparent, so 255 colours fit instead
    // of 256.
    const int room = transparent ? kTableSize - 1 : kTableSize;
    std::unordered_map<uint32_t, uint8_t> indexOf;
    auto colors = std::make_shared<ColorList>();
    auto pixels = std::make_shared<std::vector<uint8_t>>(count);
    const int transparentIndex = transparent ? 0 : -1;
    if (transparent) {
        colors->push_back(TGIFColor{});
    }
    for (size_t i = 0; i < count; ++i) {
        // Every transparent pixel maps to index 0 whatever its colour bits.
        if (IsTransparent(screen[i])) {
            (*pixels)[i] = 0;
            continue;
        }
        // Alpha is dropped here, so pixels that differ only in opacity share one table entry.
        const uint32_t rgb = screen[i] & ~kAlphaMask;
        auto found = indexOf.find(rgb);
        if (found == indexOf.end()) {
            // On a 257th distinct colour (256th when index 0 is taken) the exact table cannot hold
            // the screen, and the caller reduces it instead.
            if (static_cast<int>(indexOf.size()) == room) {
                return nullptr;
            }
            found = indexOf.emplace(rgb, static_cast<uint8_t>(colors->size())).first;
            colors->push_back(TGIFColor{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                        static_cast<uint8_t>(rgb)});
        }
        (*pixels)[i] = found->second;
    }
    AnimationFrame frame;
    frame.Width = width;
    frame.Height = height;
    frame.Pixels = std::move(pixels);
    frame.LocalColors = std::move(colors);
    frame.Control = TGIFControlBlock{};
    if (transparentIndex >= 0) {
        return std::make_shared<const AnimationFrame>(frame.WithTransparentIndex(transparentIndex));
    }
    return std::make_shared<const AnimationFrame>(std::move(frame));
}

// A screen of more colours than a table holds, reduced as the document's settings say.
FramePtr ReducedFrame(const uint32_t* screen, int width, int height, const TGIFImage& settings)
{
    // A scratch document carries only the reduction and dither settings, so the conversion makes
    // the same choices as the target document would, without touching it.
    TGIFImage converted;
    converted.SetReductionMethod(settings.ReductionMethod());
    converted.SetDitherMethod(settings.DitherMethod());
    const std::unique_ptr<TGraphic> picture = MakeArgbPicture(screen, width, height);
    converted.AddFrameFrom(picture.get());
    const Animation animation = Animation::FromDocument(converted);
    if (animation.Frames.empty()) {
        throw EInvalidGraphic("The animated picture cannot be read: a frame could not be converted");
    }
    return animation.Frames.front();
}

// Collects the frames with their times; a frame's delays are known once the next one starts.
class WebPFrames {
public:
    explicit WebPFrames(Animation& animation) : animation_(animation) {}

    // When the timer does not accept the new start, the frame is dropped and the pending one keeps
    // showing, which merges the two screens.
    void Arrive(FramePtr frame, int64_t start)
    {
        if (timer_.Arrive(start)) {
            Flush();
            pending_ = std::move(frame);
        }
    }
    void End(int64_t end)
    {
        timer_.End(end);
        Flush();
    }

private:
    void Flush()
    {
        if (!pending_) {
            return;
        }
        // The ended frame may get more than one delay; each becomes its own copy of the pending
        // frame.
        for (const uint16_t delay : timer_.EndedFrame()) {
            animation_.Frames.push_back(std::make_shared<const AnimationFrame>(pending_->WithDelay(delay)));
        }
        pending_ = nullptr;
    }

    Animation& animation_;
    TFrameTimer timer_;
    FramePtr pending_;
};

void ReadInto(TAnimatedPictureReader& reader, TGIFImage& document)
{
    const int width = reader.Width();
    const int height = reader.Height();
    // GIF's screen and frame sizes are 16-bit fields, so a larger canvas cannot be stored.
    if (width > GIFLargestCoordinate || height > GIFLargestCoordinate) {
        throw EInvalidGraphic("The animated picture cannot be read as frames: its canvas is larger than 65535 pixels");
    }
    // Every frame's pixels, held by the animation made here and by the document it becomes.
    MemoryClaim framesClaim(2 * static_cast<uint64_t>(reader.FrameCount()) * static_cast<uint64_t>(width) *
                                static_cast<uint64_t>(height),
                            "Reading " + std::to_string(reader.FrameCount()) + " frames of " +
                                std::to_string(width) + " x " + std::to_string(height) + " pixels");
    Animation animation;
    animation.Width = width;
    animation.Height = height;
    WebPFrames frames(animation);
    const uint32_t* screen = nullptr;
    int64_t start = 0;
    int64_t end = 0;
    bool anyTransparent = false;
    int read = 0;
    document.Progress(&document, TProgressStage::psStarting, 0, false, TRect{}, kLoading);
    // Next hands back the screen's pixels and the millisecond the screen ends; start still holds
    // when this screen began.
    while (reader.Next(screen, end)) {
        bool transparent = false;
        FramePtr frame = ExactFrame(screen, width, height, transparent);
        if (!frame) {
            frame = ReducedFrame(screen, width, height, document);
        }
        anyTransparent = anyTransparent || transparent;
        frames.Arrive(std::move(frame), NearestHundredth(start));
        // The max keeps start from going back if the reader reports an end earlier than the start.
        start = std::max(start, end);
        ++read;
        // The divisor is at least 1 so a reader reporting no frames cannot divide by zero; for
        // example, 3 of 4 read gives 75.
        document.Progress(&document, TProgressStage::psRunning,
                          static_cast<uint8_t>(100LL * read / std::max(1, reader.FrameCount())), false, TRect{},
                          kLoading);
    }
    // The last frame's delays are only known from the end time of the last screen.
    frames.End(NearestHundredth(start));
    // Each screen is whole, so frames are cleared back to background only when some pixel is
    // transparent, since otherwise a transparent pixel would show the screen before.
    const int disposal = anyTransparent ? kGiveBackBackground : kKeepOnScreen;
    for (FramePtr& frame : animation.Frames) {
        frame = std::make_shared<const AnimationFrame>(frame->WithDisposal(disposal));
    }
    animation.CopyToDocument(document);
    // A single pass needs no loop extension.
    if (reader.PlayCount() != 1) {
        document.SetLoopExtension(reader.PlayCount());
    }
    document.Progress(&document, TProgressStage::psEnding, 100, true, TRect{}, kLoading);
}

}  // namespace

namespace {

std::string LowerExtension(const std::string& fileName)
{
    // Searching for the last '.' or '/' means a dot inside a directory name, as in "a.b/file",
    // gives no extension.
    const size_t dot = fileName.find_last_of("./");
    if (dot == std::string::npos || fileName[dot] != '.') {
        return "";
    }
    std::string extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Reads with the reader made of the bytes; the document is left empty on failure.
template <typename Reader>
void ReadWith(const uint8_t* data, size_t size, TGIFImage& document)
{
    try {
        Reader reader(data, size);
        ReadInto(reader, document);
    } catch (...) {
        document.ClearDocument();
        throw;
    }
}

std::vector<uint8_t> WholeStream(TStream& stream)
{
    TMemoryStream contents;
    contents.CopyFrom(stream, 0);
    return contents.Bytes();
}

}  // namespace

bool HasWebPExtension(const std::string& fileName) { return LowerExtension(fileName) == "webp"; }

bool HasPngExtension(const std::string& fileName)
{
    const std::string extension = LowerExtension(fileName);
    return extension == "png" || extension == "apng";
}

bool IsAnimatedPng(const uint8_t* data, size_t size) { return TApngReader::IsAnimated(data, size); }

bool IsAnimatedPngFile(const std::string& fileName)
{
    if (!HasPngExtension(fileName)) {
        return false;
    }
    // The chunks before the image data are small: the first kilobytes tell.
    constexpr int64_t kLookedAt = 64 * 1024;
    try {
        TFileStream file(fileName, TFileMode::fmOpenRead);
        std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(file.Size(), kLookedAt)));
        file.ReadBuffer(head.data(), static_cast<int64_t>(head.size()));
        return IsAnimatedPng(head.data(), head.size());
    } catch (const Exception&) {
        return false;
    }
}

bool IsAnimatedPictureFile(const std::string& fileName)
{
    return HasWebPExtension(fileName) || IsAnimatedPngFile(fileName);
}

std::unique_ptr<TGIFImage> AnimatedPictureDocumentFor(const std::string& fileName)
{
    if (HasWebPExtension(fileName)) {
        return std::make_unique<TWebPAnimationImage>();
    }
    // Any name without a ".webp" extension gets the PNG reader.
    return std::make_unique<TApngAnimationImage>();
}

void ReadAnimatedPicture(TAnimatedPictureReader& reader, TGIFImage& document)
{
    try {
        ReadInto(reader, document);
    } catch (...) {
        document.ClearDocument();
        throw;
    }
}

void ReadWebPAnimation(const uint8_t* data, size_t size, TGIFImage& document)
{
    ReadWith<TWebPAnimationReader>(data, size, document);
}

void ReadApngAnimation(const uint8_t* data, size_t size, TGIFImage& document)
{
    ReadWith<TApngReader>(data, size, document);
}

void TWebPAnimationImage::LoadFromStream(TStream& stream)
{
    const std::vector<uint8_t> bytes = WholeStream(stream);
    ReadWebPAnimation(bytes.data(), bytes.size(), *this);
}

void TApngAnimationImage::LoadFromStream(TStream& stream)
{
    const std::vector<uint8_t> bytes = WholeStream(stream);
    ReadApngAnimation(bytes.data(), bytes.size(), *this);
}
