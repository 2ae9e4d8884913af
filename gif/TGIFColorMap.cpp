/*
 * Keeps a colour table as a vector whose size is the capacity, plus a separate count of used
 * entries, growing in steps of 16 and then 32 up to 256. AddColor, SetColorAt, DeleteColor and the
 * Take loaders end in TableChanged so the subclass can drop palette caches; ReadTable and
 * ClearTable do not. Sorting by use asks the subclass to count pixels, orders the records, builds
 * an old-to-new index map, has the subclass remap pixels, then reorders the entries and trims
 * unused colours.
 */
#include "gif/TGIFColorMap.h"

#include "gif/GIFException.h"
#include "gif/GIFStreamHelpers.h"
#include "gif/PixelValues.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Upper bound of both count_ and the capacity; it also sizes the padded write buffer.
constexpr int MaxEntries = 256;

// The quicksort whose handling of equal counts decides the order of equally used colours; callers
// rely on the resulting order, so it must stay exactly this one.
void SortRecords(TUsageRecords& records, int left, int right)
{
    int i;
    // Sorts records[left..right] into decreasing Count: i skips counts above the pivot, j skips
    // counts below it, and the pair is swapped when they meet.
    do {
        i = left;
        int j = right;
        const int pivot = records[static_cast<size_t>((left + right) / 2)].Count;
        do {
            while (records[static_cast<size_t>(i)].Count > pivot) {
                ++i;
            }
            while (records[static_cast<size_t>(j)].Count < pivot) {
                --j;
            }
            if (i <= j) {
                std::swap(records[static_cast<size_t>(i)], records[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The left part is sorted by recursion; moving left to i makes the next pass of the outer
        // loop sort the right part.
        if (left < j) {
            SortRecords(records, left, j);
        }
        left = i;
    } while (i < right);
}

}  // namespace

void TGIFColorMap::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TGIFColorMap*>(source);
    if (other == nullptr) {
        TPersistent::Assign(source);
        return;
    }
    // The early return matters: ClearTable below would empty the source before anything is copied.
    if (other == this) {
        return;
    }
    ClearTable();
    // The copy gets the source's capacity, but only its first count_ entries are copied; the rest
    // stay black.
    entries_.assign(other->entries_.size(), TGIFColor{});
    count_ = other->count_;
    sorted_ = other->sorted_;
    std::copy_n(other->entries_.begin(), count_, entries_.begin());
    TableChanged();
}

// Frees the storage outright, so capacity drops to 0 and the next add reserves again.
void TGIFColorMap::ClearTable()
{
    entries_.clear();
    entries_.shrink_to_fit();
    count_ = 0;
    sorted_ = false;
}

void TGIFColorMap::ReserveEntries(int count)
{
    if (count < EntryCapacity()) {
        return;
    }
    // Rounds up: 5 gives 16, 17 gives 32, 200 gives 224, and 250 gives 256. Anything above 256
    // stops at 256.
    int capacity = count <= 16 ? 16 : (count + 31) / 32 * 32;
    capacity = std::min(capacity, MaxEntries);
    entries_.resize(static_cast<size_t>(capacity));
}

// Smallest n of at least 1 with 2^n >= count: 1 or 2 entries give 1, 5 give 3, 256 give 8, and an
// empty table gives 0.
int TGIFColorMap::TableBits() const
{
    if (count_ == 0) {
        return 0;
    }
    int bits = 1;
    while ((1 << bits) < count_) {
        ++bits;
    }
    return bits;
}

int TGIFColorMap::AddColor(TColor color)
{
    // Throws rather than grow past 256; AddUniqueColor only gets here when the colour is not yet
    // in the table.
    if (count_ >= MaxEntries) {
        throw GIFException("Color table overflow");
    }
    // For example, 16 entries at capacity 16 ask for 17, which gives capacity 32.
    if (count_ >= EntryCapacity()) {
        ReserveEntries(count_ + 1);
    }
    entries_[static_cast<size_t>(count_)] = ColorToGIFColor(color);
    ++count_;
    sorted_ = false;
    TableChanged();
    return count_ - 1;
}

int TGIFColorMap::FindColor(TColor color) const
{
    const TGIFColor wanted = ColorToGIFColor(color);
    // A sorted table has its most used colours first, so the first match is the one to keep; an
    // unsorted table grows at the end, where the most recently added duplicate lives.
    if (sorted_) {
        for (int i = 0; i < count_; ++i) {
            if (entries_[static_cast<size_t>(i)] == wanted) {
                return i;
            }
        }
    } else {
        for (int i = count_ - 1; i >= 0; --i) {
            if (entries_[static_cast<size_t>(i)] == wanted) {
                return i;
            }
        }
    }
    return -1;
}

int TGIFColorMap::AddUniqueColor(TColor color)
{
    const int index = FindColor(color);
    return index >= 0 ? index : AddColor(color);
}

void TGIFColorMap::CheckIndex(int index) const
{
    // DeleteColor and SetColorAt use this and throw on a bad index; ColorAt instead warns and
    // falls back.
    if (index < 0 || index >= count_) {
        throw GIFException("Invalid color index");
    }
}

void TGIFColorMap::DeleteColor(int index)
{
    CheckIndex(index);
    // Pixels are not remapped here, so a pixel value above index now shows the colour that
    // followed its old one.
    entries_.erase(entries_.begin() + index);
    entries_.push_back(TGIFColor{});  // keep the capacity
    --count_;
    sorted_ = false;
    TableChanged();
}

TColor TGIFColorMap::ColorAt(int index) const
{
    // An out-of-range index only warns at severity 1 and reads entry 0; only an empty table
    // throws.
    if (index < 0 || index >= count_) {
        ReportWarning(1, "Invalid color index");
        if (count_ == 0) {
            throw GIFException("Color table is empty");
        }
        index = 0;
    }
    return GIFColorToColor(entries_[static_cast<size_t>(index)]);
}

void TGIFColorMap::SetColorAt(int index, TColor color)
{
    CheckIndex(index);
    entries_[static_cast<size_t>(index)] = ColorToGIFColor(color);
    TableChanged();
}

void TGIFColorMap::ReadTable(TStream& stream, int count)
{
    // Reads count RGB triples straight into the packed entries; the sort flag ends false through
    // ClearTable, and TableChanged is not called.
    ClearTable();
    ReserveEntries(count);
    ReadExactly(stream, entries_.data(), static_cast<int64_t>(count) * 3);
    count_ = count;
}

void TGIFColorMap::WriteTable(TStream& stream) const
{
    if (count_ == 0) {
        return;
    }
    // The stream can only describe tables of 2^n entries: pad with black.
    uint8_t bytes[MaxEntries * 3] = {};
    // Only the used triples are copied: 5 colours write 24 bytes, the last 3 triples being zero.
    std::memcpy(bytes, entries_.data(), static_cast<size_t>(count_) * 3);
    stream.WriteBuffer(bytes, static_cast<int64_t>(3) << TableBits());
}

void TGIFColorMap::TakePaletteEntries(const HPALETTE& palette)
{
    ClearTable();
    // At most 256 palette entries are taken; any beyond are ignored.
    const int count = std::min(PaletteEntryCount(palette), MaxEntries);
    if (count == 0) {
        return;
    }
    ReserveEntries(count);
    for (int i = 0; i < count; ++i) {
        const TPaletteEntry& e = palette->Entry(i);
        entries_[static_cast<size_t>(i)] = TGIFColor{e.peRed, e.peGreen, e.peBlue};
    }
    count_ = count;
    TableChanged();
}

void TGIFColorMap::TakeTriples(const TGIFColor* triples, int count)
{
    ClearTable();
    count = std::min(count, MaxEntries);
    if (count <= 0) {
        return;
    }
    ReserveEntries(count);
    count_ = count;
    std::copy_n(triples, count, entries_.begin());
    TableChanged();
}

void TGIFColorMap::TakeQuads(const uint8_t* quads, int count)
{
    ClearTable();
    count = std::min(count, MaxEntries);
    if (count <= 0) {
        return;
    }
    ReserveEntries(count);
    count_ = count;
    for (int i = 0; i < count; ++i) {
        const uint8_t* q = quads + 4 * i;
        // Bytes 2, 1 and 0 of each quad give red, green and blue; the fourth byte is skipped.
        entries_[static_cast<size_t>(i)] = TGIFColor{q[2], q[1], q[0]};
    }
    TableChanged();
}

HPALETTE TGIFColorMap::MakePaletteHandle() const
{
    if (count_ == 0) {
        return nullptr;
    }
    std::vector<TPaletteEntry> entries(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i) {
        const TGIFColor& c = entries_[static_cast<size_t>(i)];
        entries[static_cast<size_t>(i)] = TPaletteEntry{c.Red, c.Green, c.Blue, PC_NOCOLLAPSE};
    }
    return CreatePalette(entries);
}

void TGIFColorMap::AddUsage(TUsageRecords& records, const uint8_t* pixels, size_t count)
{
    const TPixelValueCounts counts = CountPixelValues(pixels, count);
    // Sums go through 64 bits and stop at the largest int, so a large pixel count cannot wrap a
    // count negative.
    constexpr uint64_t kMost = std::numeric_limits<int>::max();
    for (size_t v = 0; v < records.size(); ++v) {
        const uint64_t total = static_cast<uint64_t>(records[v].Count) + counts[v];
        records[v].Count = static_cast<int>(std::min(total, kMost));
    }
}

bool TGIFColorMap::SortByUsage()
{
    return SortEntriesByUsage();
}

bool TGIFColorMap::SortEntriesByUsage()
{
    // Tables of 0 or 1 entries return false and leave the sort flag as it was.
    if (count_ <= 1) {
        return false;
    }
    // Set before the work, so it stays true also when nothing has to move.
    sorted_ = true;

    TUsageRecords records;
    for (int i = 0; i < MaxEntries; ++i) {
        records[static_cast<size_t>(i)] = TUsageRecord{0, i};
    }
    // Records past count_ keep (0, i) from the loop above and lie outside the sort range.
    CountUsage(records);
    SortRecords(records, 0, count_ - 1);

    bool moved = false;
    for (int k = 0; k < count_; ++k) {
        moved = moved || records[static_cast<size_t>(k)].Index != k;
    }
    // When nothing moved, this returns true without trimming, so unused colours at the end stay in
    // the table.
    if (!moved) {
        return true;
    }

    // Indices the table does not cover keep their value; only colours that exist are moved.
    TColorMapping map;
    for (int i = 0; i < MaxEntries; ++i) {
        map[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }
    // Example: counts 5, 0, 9 sort to records (9,2), (5,0), (0,1), giving map[2]=0, map[0]=1 and
    // map[1]=2; the entries then follow the same map, and the zero count at k=2 trims count_ to 2.
    for (int k = 0; k < count_; ++k) {
        map[static_cast<size_t>(records[static_cast<size_t>(k)].Index)] = static_cast<uint8_t>(k);
    }
    // Runs while count_ still covers every old entry, which is the count the transparent-index
    // check compares against.
    RemapPixels(map);

    // Built at the full capacity so the table keeps its size; slots past count_ start black.
    std::vector<TGIFColor> moved_entries(entries_.size());
    for (int i = 0; i < count_; ++i) {
        moved_entries[map[static_cast<size_t>(i)]] = entries_[static_cast<size_t>(i)];
    }
    entries_.swap(moved_entries);

    // Counts are in decreasing order, so the first zero marks where the unused colours begin.
    for (int k = 0; k < count_; ++k) {
        if (records[static_cast<size_t>(k)].Count == 0) {
            count_ = k;
            break;
        }
    }
    TableChanged();
    return true;
}
