#pragma once

#include "gif/TLZWEncoder.h"

#include <cstdint>
#include <vector>

// Whether an LZW coder whose string table is full should send a clear code and start a new table.
// A full table takes no new strings but may go on coding with the ones it has; decoders stop
// adding strings at 4096 codes and read 12-bit codes until the clear code, as the format allows.
// Screens of text and user interfaces repeat the same strings all over, so a table that keeps them
// codes far better than a new one that must learn them again; a photograph moves on to other
// colours, which a new table learns. The choice codes the next pixels both ways (counting bits,
// writing nothing) and takes the cheaper.
class TFullTableChoice {
public:
    // How many pixels ahead each choice looks, and so how long the full table is kept at least:
    // enough that the new table's learning shows in its cost.
    static constexpr int64_t PixelsAhead = 4096;

    // Whether a new table codes the count pixels at `pixels` (coding order) in fewer bits than
    // `full` does, allowing the new table a margin: it goes on learning after the pixels looked at,
    // the full table does not.
    bool NewTablePays(const THashTable& full, const uint8_t* pixels, int64_t count, int minCodeSize);

    // After NewTablePays: the codes the full table sends for the strings that end among the pixels
    // looked at, and where the string still open at their end starts (an offset from `pixels`).
    // A coder that keeps the table sends these codes and goes on from there: the same codes it
    // would find again.
    const std::vector<uint16_t>& FullTableCodes() const { return fullTableCodes_; }
    int64_t OpenStringStart() const { return openStringStart_; }

private:
    int64_t FullTableBits(const THashTable& full, const uint8_t* pixels, int64_t count);
    int64_t NewTableBits(const uint8_t* pixels, int64_t count, int minCodeSize);

    THashTable fresh_;
    std::vector<uint16_t> fullTableCodes_;
    int64_t openStringStart_ = 0;
};
