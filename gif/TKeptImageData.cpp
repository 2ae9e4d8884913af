#include "gif/TKeptImageData.h"

#include "gif/TLZWEncoder.h"
#include "platform/Stream.h"

#include <algorithm>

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
    if (!pixels || pixels->size() != count ||
        !encoder.EncodeImageUpTo(stream, bitsPerPixel, width, height, interlaced, pixels->data(), AnyPixel, byteLimit)) {
        return nullptr;
    }
    auto kept = std::make_shared<TKeptImageData>();
    kept->pixels_ = pixels;
    kept->width_ = width;
    kept->height_ = height;
    kept->minCodeSize_ = std::max(bitsPerPixel, FewestCodeBits);
    kept->interlaced_ = interlaced;
    kept->highestPixel_ = pixels->empty() ? 0 : *std::max_element(pixels->begin(), pixels->end());
    kept->bytes_ = stream.Bytes();
    return kept;
}

bool TKeptImageData::CodedFrom(const TPixels& pixels, int width, int height, int bitsPerPixel, bool interlaced, int limit) const
{
    return pixels == pixels_ && width == width_ && height == height_ && std::max(bitsPerPixel, FewestCodeBits) == minCodeSize_ &&
           interlaced == interlaced_ && highestPixel_ < limit;
}
