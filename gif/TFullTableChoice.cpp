#include "gif/TFullTableChoice.h"

#include <limits>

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

TFullTableChoice::TFullTableChoice() : fresh_(std::make_unique<THashTable>()) {}

bool TFullTableChoice::NewTablePays(const THashTable& full, const uint8_t* pixels, int64_t count, int minCodeSize)
{
    full_ = TCoding{};
    new_ = TCoding{};
    if (count <= 0) {
        newChosen_ = false;
        return false;
    }
    // The table that won last time is likely to win again, and is weighed first: the other's
    // coding stops as soon as it has lost, on screens (the full table keeps winning) and on
    // photographs (the new one does) mostly early. Either way the same table wins.
    if (newChosen_) {
        const int64_t newBits = NewTableBits(pixels, count, minCodeSize, std::numeric_limits<int64_t>::max());
        newChosen_ = FullTableBits(full, pixels, count, newBits * 100) * NewTableAllowancePercent > newBits * 100;
    } else {
        const int64_t fullBits = FullTableBits(full, pixels, count, std::numeric_limits<int64_t>::max());
        newChosen_ = NewTableBits(pixels, count, minCodeSize, fullBits * NewTableAllowancePercent) * 100 <
                     fullBits * NewTableAllowancePercent;
    }
    return newChosen_;
}

const std::vector<uint16_t>& TFullTableChoice::ChosenCodes() const
{
    return newChosen_ ? new_.Codes : full_.Codes;
}

int64_t TFullTableChoice::OpenStringStart() const
{
    return newChosen_ ? new_.OpenStringStart : full_.OpenStringStart;
}

// The bits of the codes the full table sends, or once their count times the allowance passes
// `most`, some count that does.
int64_t TFullTableChoice::FullTableBits(const THashTable& full, const uint8_t* pixels, int64_t count, int64_t most)
{
    int prefix = pixels[0];
    for (int64_t i = 1; i < count; ++i) {
        const int code = full.LookupKey(StringKey(prefix, pixels[i]));
        if (code >= 0) {
            prefix = code;
            continue;
        }
        full_.Codes.push_back(static_cast<uint16_t>(prefix));
        full_.OpenStringStart = i;
        prefix = pixels[i];
        // The open string will take a code too.
        const int64_t bits = static_cast<int64_t>(full_.Codes.size() + 1) * CodeBits;
        if (bits * NewTableAllowancePercent > most) {
            // Bits only add up from here on; the codes so far are of no use.
            full_ = TCoding{};
            return bits;
        }
    }
    return static_cast<int64_t>(full_.Codes.size() + 1) * CodeBits;
}

// The bits of the clear code and of the codes the new table sends, each in the width the coder
// writes it (the width grows after the code that passes its limit, as TLZWEncoder::EmitCode does),
// or once their count times 100 reaches `most`, some count that does. The codes are kept: a coder
// that takes the new table sends them as they are. Once the new table is full, a coder would weigh
// again at the next string: then the codes are of no use.
int64_t TFullTableChoice::NewTableBits(const uint8_t* pixels, int64_t count, int minCodeSize, int64_t most)
{
    THashTable& fresh = *fresh_;
    fresh.ClearTableKeys();
    bool filled = false;
    int width = minCodeSize + 1;
    int64_t bits = width;
    int nextCode = (1 << minCodeSize) + 2;
    int prefix = pixels[0];
    for (int64_t i = 1; i < count; ++i) {
        const uint32_t key = StringKey(prefix, pixels[i]);
        const int code = fresh.LookupKey(key);
        if (code >= 0) {
            prefix = code;
            continue;
        }
        bits += width;
        if (bits * 100 >= most) {
            // Bits only add up from here on; the codes so far are of no use.
            new_ = TCoding{};
            return bits;
        }
        new_.Codes.push_back(static_cast<uint16_t>(prefix));
        new_.OpenStringStart = i;
        if (nextCode > (1 << width) - 1 && width < CodeBits) {
            ++width;
        }
        if (nextCode < CodeCount) {
            fresh.InsertKey(key, nextCode++);
        } else {
            filled = true;
        }
        prefix = pixels[i];
    }
    if (filled) {
        new_ = TCoding{};
    }
    return bits + width;
}
