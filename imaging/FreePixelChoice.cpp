/*
 * Chooses, for each pixel marked free, between its own index and the transparent one by replaying
 * LZW string building over the pixels. A THashTable keyed by prefix code and pixel stands for the
 * dictionary, with codes numbered from clear + 2 as strings are added.
 */
#include "imaging/FreePixelChoice.h"

#include "gif/TLZWEncoder.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int CodeCount = 4096;
// The format cannot describe a minimum code size below 2.
constexpr int NarrowestCodeBits = 2;

uint32_t StringKey(int prefix, uint8_t pixel)
{
    return (static_cast<uint32_t>(prefix) << 8) | pixel;
}

}  // namespace

std::vector<uint8_t> PixelsContinuingStrings(const std::vector<uint8_t>& own, const std::vector<uint8_t>& free,
                                             int transparent, int bitsPerPixel)
{
    std::vector<uint8_t> stored = own;
    if (stored.empty()) {
        return stored;
    }
    // The clear code is 2 to the code size, and the code size is never below 2, so 1-bit pixels
    // still give a clear code of 4.
    const auto clear = 1 << std::max(bitsPerPixel, NarrowestCodeBits);
    const auto hidden = static_cast<uint8_t>(transparent);
    auto table = std::make_unique<THashTable>(static_cast<int64_t>(own.size()));
    int nextCode = clear + 2;
    stored[0] = free[0] != 0 ? hidden : own[0];
    int prefix = stored[0];
    for (size_t i = 1; i < own.size(); ++i) {
        const bool either = free[i] != 0;
        const int asHidden = either ? table->LookupKey(StringKey(prefix, hidden)) : -1;
        const int asOwn = asHidden < 0 ? table->LookupKey(StringKey(prefix, own[i])) : -1;
        if (asHidden >= 0 || asOwn >= 0) {
            stored[i] = asHidden >= 0 ? hidden : own[i];
            prefix = asHidden >= 0 ? asHidden : asOwn;
            continue;
        }
        stored[i] = either ? hidden : own[i];
        // Once 4096 codes are in use, the next new string clears the dictionary instead of growing
        // it, and numbering restarts at clear + 2.
        if (nextCode < CodeCount) {
            table->InsertKey(StringKey(prefix, stored[i]), nextCode++);
        } else {
            table->ClearTableKeys();
            nextCode = clear + 2;
        }
        prefix = stored[i];
    }
    return stored;
}
