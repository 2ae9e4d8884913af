/*
 * Builds the stored pixels of a frame's change rectangle as a copy of `holes` in which chosen
 * changed rows are replaced by the row as `shown` has it. The two public functions differ only in
 * the test that picks which changed rows are replaced.
 */
#include "imaging/ChangedRowsWhole.h"

#include <algorithm>
#include <cstddef>

namespace {

// Counts maximal runs of equal values: the row 5 5 7 7 5 gives 3 runs, and an empty row gives 0.
size_t RunsIn(const uint8_t* pixels, size_t count)
{
    size_t runs = count > 0 ? 1 : 0;
    for (size_t i = 1; i < count; ++i) {
        runs += pixels[i] != pixels[i - 1] ? 1 : 0;
    }
    return runs;
}

// The rows that hold a change drawn whole where `takesWhole` says so of the row whole and the row
// with holes (each `width` pixels).
template <typename TakesWhole>
std::vector<uint8_t> WithChangedRowsWhole(const std::vector<uint8_t>& holes, const std::vector<uint8_t>& shown,
                                          const std::vector<bool>& changedRows, size_t width, int unknown,
                                          TakesWhole takesWhole)
{
    std::vector<uint8_t> pixels = holes;
    std::vector<uint8_t> whole(width);
    for (size_t row = 0; row < changedRows.size(); ++row) {
        if (!changedRows[row]) {
            continue;
        }
        const size_t start = row * width;
        for (size_t x = 0; x < width; ++x) {
            // A pixel that `shown` marks unknown takes its value from `holes`, so the whole row
            // never invents a colour for it.
            whole[x] = shown[start + x] != unknown ? shown[start + x] : holes[start + x];
        }
        // Rows the test rejects keep their holes from the copy made above.
        if (takesWhole(whole.data(), holes.data() + start)) {
            std::copy(whole.begin(), whole.end(), pixels.begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
    return pixels;
}

}  // namespace

std::vector<uint8_t> RowKeepingArea(const std::vector<uint8_t>& holes, const std::vector<uint8_t>& shown,
                                    const std::vector<bool>& changedRows, size_t width, int unknown)
{
    return WithChangedRowsWhole(holes, shown, changedRows, width, unknown,
                                [](const uint8_t*, const uint8_t*) { return true; });
}

std::vector<uint8_t> RowChoosingArea(const std::vector<uint8_t>& holes, const std::vector<uint8_t>& shown,
                                     const std::vector<bool>& changedRows, size_t width, int unknown)
{
    return WithChangedRowsWhole(holes, shown, changedRows, width, unknown, [width](const uint8_t* whole, const uint8_t* row) {
        // The comparison is strict: a row of 3 runs drawn whole against 3 runs with holes keeps
        // its holes.
        return RunsIn(whole, width) < RunsIn(row, width);
    });
}
