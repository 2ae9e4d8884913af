#pragma once

#include "platform/Palette.h"
#include "platform/PaletteSearch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One k-means step over the pictures a palette is for: every entry moves to the mean of the pixels
// nearest to it. The palette comes from a histogram that merged similar colours; the pixels
// themselves say where each entry's colours really lie, which lowers the error of every pixel the
// remapping takes as it is. Entries no pixel is nearest to stay where they are, and a colour that
// is in the palette exactly keeps it (its pixels all lie on it).
class TPaletteRefinement {
public:
    explicit TPaletteRefinement(const std::vector<TPaletteEntry>& palette);

    // Pixels are red, green, blue triples; those whose `importance` (optional) is 0 do not count.
    // With a step above 1 only every step-th pixel from `first` counts.
    void AddPixels(const uint8_t* rgb, size_t count, const uint8_t* importance = nullptr, size_t first = 0,
                   size_t step = 1);
    // Adds the pixels another refinement of the same palette counted (pictures shared out among
    // threads).
    void AddSums(const TPaletteRefinement& other);
    // The palette with every entry that pixels chose moved to their mean.
    std::vector<TPaletteEntry> Refined() const;

private:
    struct TSum {
        uint64_t Red = 0;
        uint64_t Green = 0;
        uint64_t Blue = 0;
        uint64_t Count = 0;
    };

    std::vector<TPaletteEntry> palette_;
    // One search for every picture added: the tables it fills while answering carry over.
    TPaletteSearch search_;
    std::vector<TSum> sums_;
};
