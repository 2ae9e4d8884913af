/*
 * Reads a WebP file held in memory screen by screen through libwebp's animation decoder. The
 * constructor checks the signature and header, claims memory for three canvases of the header's
 * size, builds the decoder, and refuses a file with no frames or whose canvas differs from the
 * header. It then records the size, frame count, loop count and summed duration. Each later call
 * to Next hands out one composed screen until the decoder runs out.
 */
#include "platform/WebPAnimationReader.h"

#include "platform/Exceptions.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <string>

namespace {

// "RIFF", the size, "WEBP".
constexpr size_t kSignatureBytes = 12;
// The decoder keeps the canvas shown and the one before (for disposal) and decodes each frame
// into a buffer of its own.
constexpr uint64_t kDecoderScreens = 3;

[[noreturn]] void Refuse(const std::string& why)
{
    throw EInvalidGraphic("The WebP file cannot be read: " + why);
}

// The frames' durations added up, as the decoder adds them for each frame's end.
int64_t LengthOf(const WebPDemuxer* demuxer)
{
    int64_t milliseconds = 0;
    WebPIterator frame;
    // Frame numbers start at 1, so this asks for the first frame; a missing demuxer or frame
    // leaves the length at 0.
    if (demuxer != nullptr && WebPDemuxGetFrame(demuxer, 1, &frame)) {
        do {
            milliseconds += frame.duration;
        } while (WebPDemuxNextFrame(&frame));
        WebPDemuxReleaseIterator(&frame);
    }
    return milliseconds;
}

}  // namespace

struct TWebPAnimationReader::TDecoder {
    WebPAnimDecoder* Decoder = nullptr;
    // The decoder_ member is already built when a Refuse after its creation throws, so this still
    // runs and deletes the decoder.
    ~TDecoder() { WebPAnimDecoderDelete(Decoder); }
};

bool TWebPAnimationReader::HasSignature(const uint8_t* data, size_t size)
{
    // Bytes 4 to 7, the RIFF size, are not checked here.
    return size >= kSignatureBytes && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

TWebPAnimationReader::TWebPAnimationReader(const uint8_t* data, size_t size)
{
    if (!HasSignature(data, size)) {
        Refuse("it is no WebP file");
    }
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || features.width <= 0 || features.height <= 0) {
        Refuse("its header is damaged or cut short");
    }
    // Made before the decoder exists; a 100 x 50 canvas claims 3 * 100 * 50 * 4 = 60000 bytes.
    claim_ = MemoryClaim(kDecoderScreens * static_cast<uint64_t>(features.width) *
                             static_cast<uint64_t>(features.height) * sizeof(uint32_t),
                         "Decoding a WebP animation of " + std::to_string(features.width) + " x " +
                             std::to_string(features.height) + " pixels");
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        throw EPlatformError("The WebP library does not match the version the program was built with");
    }
    // Blue, green, red, alpha in memory: 0xAARRGGBB words on the little-endian machines we run on.
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData webpData{data, size};
    decoder_ = std::make_unique<TDecoder>();
    decoder_->Decoder = WebPAnimDecoderNew(&webpData, &options);
    if (decoder_->Decoder == nullptr) {
        Refuse("its frames are damaged, cut short or lie outside the canvas");
    }
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder_->Decoder, &info) || info.frame_count == 0) {
        Refuse("it holds no frame");
    }
    if (static_cast<int>(info.canvas_width) != features.width || static_cast<int>(info.canvas_height) != features.height) {
        Refuse("its canvas size is given twice, differently");
    }
    width_ = features.width;
    height_ = features.height;
    frameCount_ = static_cast<int>(info.frame_count);
    // Passed through unchanged, so 0 still means the animation repeats for ever.
    playCount_ = static_cast<int>(info.loop_count);
    lengthMilliseconds_ = LengthOf(WebPAnimDecoderGetDemuxer(decoder_->Decoder));
}

TWebPAnimationReader::~TWebPAnimationReader() = default;

bool TWebPAnimationReader::Next(const uint32_t*& screen, int64_t& endMilliseconds)
{
    // Running out of frames is the normal end, not an error.
    if (!WebPAnimDecoderHasMoreFrames(decoder_->Decoder)) {
        return false;
    }
    uint8_t* pixels = nullptr;
    int end = 0;
    if (!WebPAnimDecoderGetNext(decoder_->Decoder, &pixels, &end)) {
        Refuse("a frame is damaged or cut short");
    }
    static_assert(sizeof(uint32_t) == 4, "a pixel is four bytes");
    // The pixels belong to the decoder and are replaced by the next call, so a caller must copy a
    // screen it keeps.
    screen = reinterpret_cast<const uint32_t*>(pixels);
    // The decoder's timestamp marks the end of this frame, the running sum of durations.
    endMilliseconds = end;
    return true;
}
