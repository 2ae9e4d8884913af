#pragma once

#include "gif/TLZWEncoder.h"

#include <cstdint>
#include <memory>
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

    TFullTableChoice();

    // Whether a new table codes the count pixels at `pixels` (coding order) in fewer bits than
    // `full` does, allowing the new table a margin: it goes on learning after the pixels looked at,
    // the full table does not.
    bool NewTablePays(const THashTable& full, const uint8_t* pixels, int64_t count, int minCodeSize);

    // After NewTablePays: the codes the chosen table sends for the strings that end among the
    // pixels looked at, and where the string still open at their end starts (an offset from
    // `pixels`). A coder that takes the choice sends these codes and goes on from there: the same
    // codes it would find again. Empty when the new table was chosen but filled up among the
    // pixels looked at: a coder then weighs again, so it must code them itself.
    const std::vector<uint16_t>& ChosenCodes() const;
    int64_t OpenStringStart() const;
    // After NewTablePays chose the new table with codes to send: the table it built, which holds
    // the strings of those codes. The coder takes it in exchange for its full one.
    std::unique_ptr<THashTable>& NewTable() { return fresh_; }

private:
    // A table's codes for the pixels looked at, and where the open string at their end starts.
    struct TCoding {
        std::vector<uint16_t> Codes;
        int64_t OpenStringStart = 0;
    };

    std::unique_ptr<THashTable> fresh_;
    TCoding full_;
    TCoding new_;
    bool newChosen_ = false;
};
