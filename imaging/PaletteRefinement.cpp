/*
 * Refines a palette by one averaging pass. AddPixels assigns each counted pixel to its nearest
 * entry through the shared search and adds it to that entry's sums. AddSums merges sums gathered
 * by other instances built on the same palette. Refined returns each entry moved to the rounded
 * mean of its pixels.
 */
#include "imaging/PaletteRefinement.h"

// palette_ is declared before search_, so it is built first and the search is handed this object's
// own copy; sums_ gets one zeroed total per entry.
TPaletteRefinement::TPaletteRefinement(const std::vector<TPaletteEntry>& palette)
    : palette_(palette), search_(palette_), sums_(palette.size())
{
}

void TPaletteRefinement::AddPixels(const uint8_t* rgb, size_t count, const uint8_t* importance, size_t first,
                                   size_t step)
{
    // A step of 0 would never advance the loop, and with no entries there is nothing for a pixel
    // to be nearest to.
    if (palette_.empty() || step == 0) {
        return;
    }
    // With first 1 and step 2 over a count of 5, pixels 1 and 3 are counted.
    for (size_t i = first; i < count; i += step) {
        if (importance != nullptr && importance[i] == 0) {
            continue;
        }
        const uint8_t* pixel = rgb + 3 * i;
        TSum& sum = sums_[static_cast<size_t>(search_.Nearest(pixel[0], pixel[1], pixel[2]))];
        sum.Red += pixel[0];
        sum.Green += pixel[1];
        sum.Blue += pixel[2];
        ++sum.Count;
    }
}

void TPaletteRefinement::AddSums(const TPaletteRefinement& other)
{
    for (size_t i = 0; i < sums_.size() && i < other.sums_.size(); ++i) {
        sums_[i].Red += other.sums_[i].Red;
        sums_[i].Green += other.sums_[i].Green;
        sums_[i].Blue += other.sums_[i].Blue;
        sums_[i].Count += other.sums_[i].Count;
    }
}

std::vector<TPaletteEntry> TPaletteRefinement::Refined() const
{
    std::vector<TPaletteEntry> refined = palette_;
    for (size_t i = 0; i < refined.size(); ++i) {
        const TSum& sum = sums_[i];
        if (sum.Count == 0) {
            continue;
        }
        // Rounded to the nearest level.
        const uint64_t half = sum.Count / 2;
        // Adding half the count rounds the mean: a red sum of 10 over 3 pixels gives (10 + 1) / 3
        // = 3, and 5 over 2 pixels gives (5 + 1) / 2 = 3.
        refined[i].peRed = static_cast<uint8_t>((sum.Red + half) / sum.Count);
        refined[i].peGreen = static_cast<uint8_t>((sum.Green + half) / sum.Count);
        refined[i].peBlue = static_cast<uint8_t>((sum.Blue + half) / sum.Count);
    }
    return refined;
}
