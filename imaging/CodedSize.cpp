/*
 * Counts or codes a frame's image data with TLZWEncoder and TKeptImageData. Each entry point first
 * picks the starting code width through CodeBits, so every count matches what the writer produces.
 * The limited variants let a caller stop a count once it passes the best size found so far.
 */
#include "imaging/CodedSize.h"

#include "gif/LZWCodeSize.h"
#include "gif/TKeptImageData.h"
#include "gif/TLZWEncoder.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int MostColors = 256;

// Pixels may index beyond their table (a transparent index the table lost, say): the count
// widens the codes to reach them rather than refusing them.
int BitsReaching(const std::vector<uint8_t>& pixels, int bitsPerPixel)
{
    // An empty picture counts as highest value 0, so its width stays at bitsPerPixel.
    const int highest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
    int bits = bitsPerPixel;
    // Widens one bit at a time until every value fits: bitsPerPixel 2 with a highest value of 9
    // goes from 2 to 3 (since 4 ≤ 9), then to 4 (since 8 ≤ 9), and stops because 16 > 9.
    while ((1 << bits) <= highest) {
        ++bits;
    }
    return bits;
}

// As the writer codes them: no wider than the pixels need.
int CodeBits(const std::vector<uint8_t>& pixels, int bitsPerPixel)
{
    // Takes the narrower of two widths: the one that reaches every value, and SmallestCodeSize of
    // the same pixels.
    return std::min(BitsReaching(pixels, bitsPerPixel), SmallestCodeSize(pixels.data(), pixels.size()));
}

int64_t CountCoded(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, bool interlaced, int64_t limit)
{
    TLZWEncoder encoder;
    // Uses a fresh encoder for each count, and passes MostColors (256) as the colour count.
    return encoder.CountImageBytes(CodeBits(pixels, bitsPerPixel), width, height, interlaced, pixels.data(), MostColors, limit);
}

}  // namespace

int64_t CodedSize(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, bool interlaced)
{
    // With the largest int64_t as its limit, the count never stops early.
    return CountCoded(pixels, width, height, bitsPerPixel, interlaced, std::numeric_limits<int64_t>::max());
}

int64_t CodedSizeUpTo(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, int64_t limit,
                      bool interlaced)
{
    return CountCoded(pixels, width, height, bitsPerPixel, interlaced, limit);
}

std::vector<int64_t> CodedSizesUpTo(const std::vector<CodedSizeQuery>& queries, int width, int height)
{
    std::vector<TLZWEncoder::TCount> counts;
    counts.reserve(queries.size());
    for (const CodedSizeQuery& query : queries) {
        TLZWEncoder::TCount count;
        count.Pixels = query.Pixels->data();
        // Each query gets a width worked out from its own pixels, while width and height are
        // shared by every query.
        count.BitsPerPixel = CodeBits(*query.Pixels, query.BitsPerPixel);
        count.ByteLimit = query.Limit;
        counts.push_back(count);
    }
    return TLZWEncoder::CountImagesBytes(width, height, counts, MostColors);
}

std::shared_ptr<const TKeptImageData> CodedDataUpTo(const std::shared_ptr<const std::vector<uint8_t>>& pixels, int width,
                                                    int height, int bitsPerPixel, int64_t limit, bool interlaced)
{
    return TKeptImageData::Code(pixels, width, height, CodeBits(*pixels, bitsPerPixel), interlaced, limit);
}

std::vector<std::shared_ptr<const TKeptImageData>> CodedDataSideBySide(
    const std::vector<std::shared_ptr<const std::vector<uint8_t>>>& pixels, int width, int height, int bitsPerPixel,
    bool interlaced)
{
    std::vector<int> bits;
    bits.reserve(pixels.size());
    for (const auto& picture : pixels) {
        // Widths are worked out for each picture before the side-by-side coding begins.
        bits.push_back(CodeBits(*picture, bitsPerPixel));
    }
    return TKeptImageData::CodeSideBySide(pixels, bits, width, height, interlaced);
}
