/*
 * Spreads each pixel's error over twelve neighbours in two rows below and the current one.
 */
#pragma once

#include "imaging/T5by3Ditherer.h"

// Stucki error diffusion in 42nds:
//   current row:            . X 8 4
//   next row:           2 4 8 4 2
//   the row after:      1 2 4 2 1
// (mirrored on right-to-left rows).
class TStuckiDitherer : public T5by3Ditherer {
public:
    TStuckiDitherer(int rowWidth, TColorLookup& lookup) : T5by3Ditherer(rowWidth, lookup, 42) {}
    static std::unique_ptr<TDitherEngine> Create(int rowWidth, TColorLookup& lookup)
    {
        return std::make_unique<TStuckiDitherer>(rowWidth, lookup);
    }

protected:
    // The weights add up to 8 + 4 + 2 + 4 + 8 + 4 + 2 + 1 + 2 + 4 + 2 + 1 = 42, the divisor given
    // to the base class. A direction of -1 makes "ahead" point left, which mirrors the pattern.
    void SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int at, int direction, int32_t error) override
    {
        const int ahead1 = at + direction, ahead2 = at + 2 * direction;
        const int behind1 = at - direction, behind2 = at - 2 * direction;
        row0[ahead1] += 8 * error;
        row0[ahead2] += 4 * error;
        row1[behind2] += 2 * error;
        row1[behind1] += 4 * error;
        row1[at] += 8 * error;
        row1[ahead1] += 4 * error;
        row1[ahead2] += 2 * error;
        row2[behind2] += error;
        row2[behind1] += 2 * error;
        row2[at] += 4 * error;
        row2[ahead1] += 2 * error;
        row2[ahead2] += error;
    }
};
