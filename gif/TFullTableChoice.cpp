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

TFullTableChoice::TFullTableChoice() : fresh_(std::make_unique<THashTable>()) {}

bool TFullTableChoice::NewTablePays(const THashTable& full, const uint8_t* pixels, int64_t count, int minCodeSize)
{
    full_ = TCoding{};
    new_ = TCoding{};
    if (count <= 0) {
        newChosen_ = false;
        return false;
    }
    THashTable& fresh = *fresh_;
    fresh.ClearTableKeys();
    bool filled = false;
    int width = minCodeSize + 1;
    int64_t newBits = width;
    int nextCode = (1 << minCodeSize) + 2;
    int fullPrefix = pixels[0];
    int newPrefix = pixels[0];
    // Both tables in one loop: each look-up waits for the one before in its own table only, so
    // the processor works on the two side by side (coding one after the other, even with the
    // second stopped once it had lost, took a tenth longer on screen recordings). The new table's
    // codes are each counted in the width the coder writes them: the width grows after the code
    // that passes its limit, as TLZWEncoder::EmitCode does. Once the new table is full, a coder
    // that took it would weigh again at the next string: then its codes are of no use.
    for (int64_t i = 1; i < count; ++i) {
        const uint8_t pixel = pixels[i];
        const int fullCode = full.LookupKey(StringKey(fullPrefix, pixel));
        if (fullCode >= 0) {
            fullPrefix = fullCode;
        } else {
            full_.Codes.push_back(static_cast<uint16_t>(fullPrefix));
            full_.OpenStringStart = i;
            fullPrefix = pixel;
        }
        const uint32_t key = StringKey(newPrefix, pixel);
        const int newCode = fresh.LookupKey(key);
        if (newCode >= 0) {
            newPrefix = newCode;
            continue;
        }
        newBits += width;
        new_.Codes.push_back(static_cast<uint16_t>(newPrefix));
        new_.OpenStringStart = i;
        if (nextCode > (1 << width) - 1 && width < CodeBits) {
            ++width;
        }
        if (nextCode < CodeCount) {
            fresh.InsertKey(key, nextCode++);
        } else {
            filled = true;
        }
        newPrefix = pixel;
    }
    if (filled) {
        new_ = TCoding{};
    }
    // The open strings will take a code each too.
    const int64_t fullBits = static_cast<int64_t>(full_.Codes.size() + 1) * CodeBits;
    newChosen_ = (newBits + width) * 100 < fullBits * NewTableAllowancePercent;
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
