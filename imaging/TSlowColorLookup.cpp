/*
 * Keeps at most 256 of the palette's entries, and their count, as LookupEntries; the search object
 * is built from the same palette.
 */
#include "imaging/TSlowColorLookup.h"

#include <algorithm>

TSlowColorLookup::TSlowColorLookup(const HPALETTE& palette)
    : TColorLookup(palette), LookupPalette(palette), search_(palette)
{
    const int count = std::min(PaletteEntryCount(palette), 256);
    lookupColorCount_ = count;
    if (count > 0) {
        LookupEntries.assign(palette->Entries().begin(), palette->Entries().begin() + count);
    }
}

std::unique_ptr<TColorLookup> TSlowColorLookup::Create(const HPALETTE& palette)
{
    return std::make_unique<TSlowColorLookup>(palette);
}
