#pragma once

#include "platform/Color.h"
#include "platform/Palette.h"
#include "platform/TPersistent.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TStream;

// One colour table entry, laid out as in the stream: red, green, blue.
struct TGIFColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    bool operator==(const TGIFColor& o) const { return Red == o.Red && Green == o.Green && Blue == o.Blue; }
};
static_assert(sizeof(TGIFColor) == 3, "colour triples are packed as in the stream");

// Use count of one colour index while a table is sorted by use.
struct TUsageRecord {
    int Count = 0;
    int Index = 0;
};
using TUsageRecords = std::array<TUsageRecord, 256>;
using TColorMapping = std::array<uint8_t, 256>;

// A GIF colour table: up to 256 colours that pixel values index. The global table (owned by the
// header) and the local tables (owned by frames) differ only in which pixels use them and whose
// palette cache a change must drop; that part is left to the subclasses.
class TGIFColorMap : public TPersistent {
public:
    TGIFColorMap() = default;
    const char* ClassName() const override { return "TGIFColorMap"; }

    void Assign(const TPersistent* source) override;

    // Problems that do not stop the operation go to the owning document's warning hook.
    virtual void ReportWarning(uint8_t severity, const std::string& message) const = 0;
    // Sets records[i] to (0, i) for every entry, then counts every pixel that uses this table.
    virtual void CountUsage(TUsageRecords& records) = 0;
    // Every pixel p that uses this table becomes map[p], and so do transparent colour indices.
    virtual void RemapPixels(const TColorMapping& map) = 0;
    // Orders the entries by decreasing use, drops unused colours from the end and remaps pixels.
    virtual bool SortByUsage();
    // Drops palette caches built from this table.
    virtual void TableChanged() = 0;

    int EntryCount() const { return count_; }
    int EntryCapacity() const { return static_cast<int>(entries_.size()); }
    bool IsSorted() const { return sorted_; }
    void SetIsSorted(bool value) { sorted_ = value; }
    const TGIFColor* Entries() const { return entries_.data(); }

    void ClearTable();
    void ReserveEntries(int count);
    int TableBits() const;
    int AddColor(TColor color);
    int FindColor(TColor color) const;
    int AddUniqueColor(TColor color);
    void DeleteColor(int index);
    TColor ColorAt(int index) const;
    void SetColorAt(int index, TColor color);

    void ReadTable(TStream& stream, int count);
    void WriteTable(TStream& stream) const;

    void TakePaletteEntries(const HPALETTE& palette);
    void TakeTriples(const TGIFColor* triples, int count);
    // Platform colour quads: blue, green, red, reserved.
    void TakeQuads(const uint8_t* quads, int count);
    // A new palette with one entry per colour (no-collapse flag); nullptr for an empty table.
    HPALETTE MakePaletteHandle() const;

protected:
    // The sort shared by both kinds of table (the global table first checks it has frames).
    bool SortEntriesByUsage();
    // Adds the pixels' values to the records' counts (which stop at the largest int).
    static void AddUsage(TUsageRecords& records, const uint8_t* pixels, size_t count);

private:
    void CheckIndex(int index) const;

    std::vector<TGIFColor> entries_;  // size is the capacity
    int count_ = 0;
    bool sorted_ = false;
};

constexpr TColor GIFColorToColor(const TGIFColor& c) { return RGBColor(c.Red, c.Green, c.Blue); }
constexpr TGIFColor ColorToGIFColor(TColor c) { return TGIFColor{GetRValue(c), GetGValue(c), GetBValue(c)}; }
