#pragma once

#include "platform/Palette.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The pictures of a scene cut into runs that each share one colour table. Consecutive pictures
// whose colours together fit a table form a run that keeps every one of them exactly; a picture
// with more colours than a table holds goes into a run to be quantised (with its neighbours of
// that kind). A screen recording whose colours overflow the table only now and then (a menu, a
// coloured line number) so stays exact wherever a picture's own colours fit.
struct TColourRun {
    size_t First = 0;
    size_t End = 0;
    // The run's colours in order of first appearance; empty for a run to be quantised.
    std::vector<TPaletteEntry> Exact;

    bool IsExact() const { return !Exact.empty(); }
};

// pictures: red, green, blue triples of pixelCount pixels each, in order. A table holds at most
// maxColours (1..256).
std::vector<TColourRun> ExactColourRuns(const std::vector<const uint8_t*>& pictures, size_t pixelCount, int maxColours);

// Whether a picture's colours fit a table of maxColours (1..256): a picture that does not goes into
// a run to be quantised. Gives up as soon as they do not.
bool FitsColourTable(const uint8_t* rgb, size_t pixelCount, int maxColours);
