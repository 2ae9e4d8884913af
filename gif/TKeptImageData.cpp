/*
 * Codes a frame's pixels into a finished image data block before saving, and records the settings
 * used, so a save can check them with CodedFrom and write the bytes unchanged. Code handles one
 * image under a byte cap. CodeSideBySide codes several same-sized images in one pass when none is
 * interlaced and every buffer matches the size; otherwise it codes them one at a time. Both pass
 * the bytes to Kept, which stores them with the settings.
 */
#include "gif/TKeptImageData.h"

#include "gif/TLZWEncoder.h"
#include "platform/Stream.h"

#include <algorithm>
#include <limits>

namespace {

// The coder's own floor for the minimum code size.
constexpr int FewestCodeBits = 2;
// Coding ahead checks no colour count: the writer's is checked against the highest pixel instead.
constexpr int AnyPixel = 256;

}  // namespace

std::shared_ptr<const TKeptImageData> TKeptImageData::Code(const TPixels& pixels, int width, int height, int bitsPerPixel,
                                                           bool interlaced, int64_t byteLimit)
{
    TMemoryStream stream;
    TLZWEncoder encoder;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Gives nullptr for a missing buffer, a buffer whose size is not width × height, or coding
    // that would pass byteLimit.
    if (!pixels || pixels->size() != count ||
        !encoder.EncodeImageUpTo(stream, bitsPerPixel, width, height, interlaced, pixels->data(), AnyPixel, byteLimit)) {
        return nullptr;
    }
    return Kept(pixels, width, height, bitsPerPixel, interlaced, stream.Bytes());
}

std::vector<std::shared_ptr<const TKeptImageData>> TKeptImageData::CodeSideBySide(const std::vector<TPixels>& pixels,
                                                                                  const std::vector<int>& bitsPerPixel,
                                                                                  int width, int height, bool interlaced)
{
    std::vector<std::shared_ptr<const TKeptImageData>> kept(pixels.size());
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // One missing or wrongly sized buffer, or interlacing, sends every image through Code without
    // a byte limit instead, so only the bad buffers come back nullptr.
    bool sideBySide = !interlaced;
    for (const TPixels& image : pixels) {
        sideBySide = sideBySide && image && image->size() == count;
    }
    if (!sideBySide) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            kept[i] = Code(pixels[i], width, height, bitsPerPixel[i], interlaced, std::numeric_limits<int64_t>::max());
        }
        return kept;
    }
    // Each image gets its own output stream, and CountImagesBytes fills them all in one call.
    std::vector<TMemoryStream> blocks(pixels.size());
    std::vector<TLZWEncoder::TCount> counts(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        counts[i].Pixels = pixels[i]->data();
        counts[i].BitsPerPixel = bitsPerPixel[i];
        counts[i].Output = &blocks[i];
    }
    TLZWEncoder::CountImagesBytes(width, height, counts, AnyPixel);
    for (size_t i = 0; i < pixels.size(); ++i) {
        kept[i] = Kept(pixels[i], width, height, bitsPerPixel[i], interlaced, blocks[i].Bytes());
    }
    return kept;
}

std::shared_ptr<const TKeptImageData> TKeptImageData::Kept(const TPixels& pixels, int width, int height, int bitsPerPixel,
                                                           bool interlaced, const std::vector<uint8_t>& block)
{
    auto kept = std::make_shared<TKeptImageData>();
    kept->pixels_ = pixels;
    kept->width_ = width;
    kept->height_ = height;
    // With bitsPerPixel 1 this stores 2, and CodedFrom raises its argument the same way, so 1 and
    // 2 match each other.
    kept->minCodeSize_ = std::max(bitsPerPixel, FewestCodeBits);
    kept->interlaced_ = interlaced;
    // For pixels {3, 7, 1} this is 7, so CodedFrom accepts a limit of 8 or more but not 7.
    kept->highestPixel_ = pixels->empty() ? 0 : *std::max_element(pixels->begin(), pixels->end());
    kept->bytes_ = block;
    return kept;
}

bool TKeptImageData::CodedFrom(const TPixels& pixels, int width, int height, int bitsPerPixel, bool interlaced, int limit) const
{
    // Pixels match only when they are the same shared buffer; equal contents in another buffer do
    // not count.
    return pixels == pixels_ && width == width_ && height == height_ && std::max(bitsPerPixel, FewestCodeBits) == minCodeSize_ &&
           interlaced == interlaced_ && highestPixel_ < limit;
}
