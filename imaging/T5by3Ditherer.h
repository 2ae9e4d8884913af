#pragma once

#include "imaging/TDitherEngine.h"

#include <array>
#include <vector>

// Error diffusion with a kernel reaching two pixels ahead on the current row and two pixels to
// either side on the two rows below. Errors are kept per channel in units of 1/KernelDivisor in
// three arrays (the current row and the next two) of RowWidth + 4 cells: cell x + 2 belongs to
// column x, and two guard cells at each end take what flows past the row ends. Finished rows are
// recycled by rotating the arrays.
class T5by3Ditherer : public TDitherEngine {
public:
    T5by3Ditherer(int rowWidth, TColorLookup& lookup, int kernelDivisor);

    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) override;
    void NextRow() override;
    void SkipPixel() override
    {
        TDitherEngine::SkipPixel();
        cursor_ += scanDirection_;
    }

    int KernelDivisor() const { return kernelDivisor_; }
    // The error cells of one channel (0 red, 1 green, 2 blue) for one kernel row (0 current).
    const std::vector<int32_t>& ErrorCells(int channel, int row) const
    {
        return *channels_[static_cast<size_t>(channel)].rows[static_cast<size_t>(row)];
    }

protected:
    // Adds weight × error to the cells of the kernel around `at` (the current pixel's cell);
    // `direction` is +1 when ahead means to the right.
    virtual void SpreadError(int32_t* row0, int32_t* row1, int32_t* row2, int at, int direction, int32_t error) = 0;

private:
    struct Channel {
        std::array<std::vector<int32_t>, 3> storage;
        std::array<std::vector<int32_t>*, 3> rows;
    };
    std::array<Channel, 3> channels_;
    int kernelDivisor_;
    int cursor_ = 2;
};
