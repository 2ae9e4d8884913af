#pragma once

#include <array>

class TGIFSubImage;

// Which colour indices the pixels that must stay visible draw.
using DrawnIndices = std::array<bool, 256>;

// An index a frame can make transparent without hiding a pixel that must stay visible.
struct TransparentIndexChoice {
    int Index = -1;             // -1: the frame's table has no room for one
    bool AppendsEntry = false;  // the index is a new entry at the end of the frame's table
    bool IsFound() const { return Index >= 0; }
};

// The cheapest index frame can make transparent when the pixels it keeps draw only indices
// outside `kept`, in this order: its own transparent index; sharedIndex, the one the frames on the
// global table share (-1 for none); a new entry where the table, as written, has a free place;
// an entry no kept pixel draws; for a local table, a new entry that widens it (which costs table
// bytes and wider codes: the caller weighs that). A global table is never widened, since that
// would widen the codes of every frame on it.
TransparentIndexChoice ChooseTransparentIndex(const TGIFSubImage& frame, const DrawnIndices& kept, int sharedIndex);
