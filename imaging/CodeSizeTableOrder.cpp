#include "imaging/CodeSizeTableOrder.h"

#include "gif/LZWCodeSize.h"
#include "gif/PixelValues.h"
#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/CodedSize.h"
#include "imaging/QualityTolerance.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

constexpr int kMostEntries = 256;
// A frame of more colours than this codes at the full width wherever they sit in the table.
constexpr int kMostColoursToGain = kMostEntries / 2;

// A frame on the global table that may code narrower: the entries it uses and the bytes it codes
// in now.
struct NarrowableFrame {
    std::vector<int> Entries;
    double Bytes;
    int Bits;
};

std::vector<NarrowableFrame> NarrowableFrames(TGIFImage& image)
{
    std::vector<NarrowableFrame> result;
    const TGIFGlobalColorMap& table = image.GlobalTable();
    TGIFImageList& frames = image.FrameList();
    for (int f = 0; f < frames.ItemCount(); ++f) {
        const TGIFSubImage& frame = *frames.FrameAt(f);
        if (&frame.ActiveTable() != &table || frame.PixelBuffer() == nullptr || frame.PixelBufferSize() == 0) {
            continue;
        }
        const uint8_t* pixels = frame.PixelBuffer();
        const TPixelValueCounts uses = CountPixelValues(pixels, frame.PixelBufferSize());
        NarrowableFrame narrowable;
        for (int c = 0; c < kMostEntries; ++c) {
            if (uses[static_cast<size_t>(c)] > 0) {
                narrowable.Entries.push_back(c);
            }
        }
        if (static_cast<int>(narrowable.Entries.size()) > kMostColoursToGain) {
            continue;
        }
        narrowable.Bits = SmallestCodeSize(pixels, frame.PixelBufferSize());
        const std::vector<uint8_t> copy(pixels, pixels + frame.PixelBufferSize());
        narrowable.Bytes = static_cast<double>(CodedSize(copy, frame.FrameWidth(), frame.FrameHeight(), narrowable.Bits));
        result.push_back(std::move(narrowable));
    }
    return result;
}

// The bytes the frames are guessed to code in with the entries at these places: a frame's codes
// each one bit wider or narrower for each bit its highest value needs more or less.
double GuessedBytes(const std::vector<NarrowableFrame>& frames, const std::vector<int>& placeOf)
{
    double bytes = 0;
    for (const NarrowableFrame& frame : frames) {
        int highest = 0;
        for (const int entry : frame.Entries) {
            highest = std::max(highest, placeOf[static_cast<size_t>(entry)]);
        }
        bytes += frame.Bytes * (CodeSizeFor(highest) + 1) / (frame.Bits + 1);
    }
    return bytes;
}

// The heaviest frame's entries first, then each next heaviest's not placed yet, then the rest in
// the table's order.
std::vector<int> HeaviestFramesFirst(std::vector<NarrowableFrame> frames, int count)
{
    std::stable_sort(frames.begin(), frames.end(),
                     [](const NarrowableFrame& a, const NarrowableFrame& b) { return a.Bytes > b.Bytes; });
    std::vector<int> order;
    std::vector<bool> placed(static_cast<size_t>(count), false);
    const auto place = [&](int entry) {
        if (entry < count && !placed[static_cast<size_t>(entry)]) {
            placed[static_cast<size_t>(entry)] = true;
            order.push_back(entry);
        }
    };
    for (const NarrowableFrame& frame : frames) {
        for (const int entry : frame.Entries) {
            place(entry);
        }
    }
    for (int entry = 0; entry < count; ++entry) {
        place(entry);
    }
    return order;
}

std::vector<int> PlacesOf(const std::vector<int>& order)
{
    std::vector<int> placeOf(kMostEntries);
    std::iota(placeOf.begin(), placeOf.end(), 0);
    for (size_t place = 0; place < order.size(); ++place) {
        placeOf[static_cast<size_t>(order[place])] = static_cast<int>(place);
    }
    return placeOf;
}

}  // namespace

void OrderGlobalTableForCodeSizes(TGIFImage& image, int quality)
{
    if (TQualityTolerance(quality).Lossy > 0) {
        return;
    }
    TGIFGlobalColorMap& table = image.GlobalTable();
    const int count = table.EntryCount();
    if (count <= 2) {
        return;
    }
    const std::vector<NarrowableFrame> frames = NarrowableFrames(image);
    if (frames.empty()) {
        return;
    }
    std::vector<int> asItIs(static_cast<size_t>(count));
    std::iota(asItIs.begin(), asItIs.end(), 0);
    const std::vector<int> order = HeaviestFramesFirst(frames, count);
    if (GuessedBytes(frames, PlacesOf(order)) >= GuessedBytes(frames, PlacesOf(asItIs))) {
        return;
    }
    TColorMapping map;
    std::iota(map.begin(), map.end(), 0);
    std::vector<TGIFColor> entries(static_cast<size_t>(count));
    for (int place = 0; place < count; ++place) {
        map[static_cast<size_t>(order[static_cast<size_t>(place)])] = static_cast<uint8_t>(place);
        entries[static_cast<size_t>(place)] = table.Entries()[order[static_cast<size_t>(place)]];
    }
    table.RemapPixels(map);
    table.TakeTriples(entries.data(), count);
    table.SetIsSorted(false);
}
