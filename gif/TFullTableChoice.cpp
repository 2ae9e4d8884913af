#include "gif/TFullTableChoice.h"

namespace {

constexpr int CodeBits = 12;
constexpr int CodeCount = 1 << CodeBits;
// A new table is taken when it codes the pixels looked at in up to this many percent of the bits
// the full table needs. Measured on still photographs and screen recordings: both come out
// smaller than with a clear code as soon as the table fills, the screens by a sixth.
constexpr int64_t NewTableAllowancePercent = 110;

uint32_t StringKey(int prefix, uint8_t pixel)
{
    return (static_cast<uint32_t>(prefix) << 8) | pixel;
}

}  // namespace

bool TFullTableChoice::NewTablePays(const THashTable& full, const uint8_t* pixels, int64_t count, int minCodeSize)
{
    if (count <= 0) {
        return false;
    }
    return NewTableBits(pixels, count, minCodeSize) * 100 < FullTableBits(full, pixels, count) * NewTableAllowancePercent;
}

int64_t TFullTableChoice::FullTableBits(const THashTable& full, const uint8_t* pixels, int64_t count)
{
    fullTableCodes_.clear();
    openStringStart_ = 0;
    int prefix = pixels[0];
    for (int64_t i = 1; i < count; ++i) {
        const int code = full.LookupKey(StringKey(prefix, pixels[i]));
        if (code >= 0) {
            prefix = code;
        } else {
            fullTableCodes_.push_back(static_cast<uint16_t>(prefix));
            openStringStart_ = i;
            prefix = pixels[i];
        }
    }
    // The open string will take a code too.
    return static_cast<int64_t>(fullTableCodes_.size() + 1) * CodeBits;
}

// The bits of the clear code and of the codes the new table sends, each in the width the coder
// writes it (the width grows after the code that passes its limit, as TLZWEncoder::EmitCode does).
int64_t TFullTableChoice::NewTableBits(const uint8_t* pixels, int64_t count, int minCodeSize)
{
    fresh_.ClearTableKeys();
    int width = minCodeSize + 1;
    int64_t bits = width;
    int nextCode = (1 << minCodeSize) + 2;
    int prefix = pixels[0];
    for (int64_t i = 1; i < count; ++i) {
        const uint32_t key = StringKey(prefix, pixels[i]);
        const int code = fresh_.LookupKey(key);
        if (code >= 0) {
            prefix = code;
            continue;
        }
        bits += width;
        if (nextCode > (1 << width) - 1 && width < CodeBits) {
            ++width;
        }
        if (nextCode < CodeCount) {
            fresh_.InsertKey(key, nextCode++);
        }
        prefix = pixels[i];
    }
    return bits + width;
}
