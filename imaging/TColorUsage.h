#pragma once

#include "gif/TGIFColorMap.h"

#include <cstdint>
#include <vector>

// How much one entry of one colour table is used, and where it goes when the tables of a document
// are merged into one.
struct TColorUsage {
    static constexpr uint32_t Unmapped = 256;

    int32_t Count = 0;     // pixels of this entry; -1 once pruned as unused
    uint32_t Index = 0;    // entry in its own table
    uint32_t Mapping = Unmapped;  // entry in the new global table
    TGIFColor Color;
    // For a record merged into another record of the same colour, that record.
    TColorUsage* Representative = nullptr;

    // The colour as one number, red lowest: what colour sorting compares.
    int32_t ColorValue() const { return Color.Red + Color.Green * 256 + Color.Blue * 65536; }
    int32_t ChannelSum() const { return Color.Red + Color.Green + Color.Blue; }
};

using TColorUsageList = std::vector<TColorUsage*>;

// Both sorts are the list quicksort with the middle element as pivot; records with equal keys end
// up in the order that quicksort leaves them, which decides which colour gets which index.
// Largest count first.
void SortUsageByCount(TColorUsageList& list);
// Largest colour value first.
void SortUsageByColor(TColorUsageList& list);

// Adds without passing the largest 32-bit count.
int32_t SaturatedCount(int64_t count);
