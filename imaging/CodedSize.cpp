#include "imaging/CodedSize.h"

#include "gif/LZWCodeSize.h"
#include "gif/TLZWEncoder.h"
#include "platform/Stream.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int MostColors = 256;

// Pixels may index beyond their table (a transparent index the table lost, say): the count
// widens the codes to reach them rather than refusing them.
int BitsReaching(const std::vector<uint8_t>& pixels, int bitsPerPixel)
{
    const int highest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
    int bits = bitsPerPixel;
    while ((1 << bits) <= highest) {
        ++bits;
    }
    return bits;
}

// Thrown through the coder once the bytes have passed the limit: what follows cannot make them
// fewer.
struct TPastLimit {};

// Counts the bytes written to it and keeps none: only the size is asked for.
class TByteCount : public TStream {
public:
    explicit TByteCount(int64_t limit) : limit_(limit) {}
    const char* ClassName() const override { return "TByteCount"; }

    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t count) override
    {
        count_ += count;
        if (count_ > limit_) {
            throw TPastLimit{};
        }
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return count_; }
    int64_t Size() override { return count_; }

private:
    int64_t count_ = 0;
    int64_t limit_;
};

int64_t CountCoded(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, bool interlaced, int64_t limit)
{
    TByteCount coded(limit);
    TLZWEncoder encoder;
    // As the writer codes it: no wider than the pixels need.
    const int bits = std::min(BitsReaching(pixels, bitsPerPixel), SmallestCodeSize(pixels.data(), pixels.size()));
    try {
        encoder.EncodeImage(coded, bits, width, height, interlaced, pixels.data(), MostColors);
    } catch (const TPastLimit&) {
    }
    return coded.Size();
}

}  // namespace

int64_t CodedSize(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, bool interlaced)
{
    return CountCoded(pixels, width, height, bitsPerPixel, interlaced, std::numeric_limits<int64_t>::max());
}

int64_t CodedSizeUpTo(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, int64_t limit)
{
    return CountCoded(pixels, width, height, bitsPerPixel, false, limit);
}
