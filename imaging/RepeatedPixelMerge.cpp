#include "imaging/RepeatedPixelMerge.h"

#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"
#include "imaging/CodedSize.h"
#include "imaging/FrameFacts.h"
#include "imaging/FreePixelChoice.h"
#include "imaging/PlaybackScene.h"
#include "imaging/ChangedRowsWhole.h"
#include "imaging/TransparentIndexChoice.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

constexpr int BytesPerEntry = 3;

// Only the rectangle of changes holds changing pixels: the rest of the frame is not read.
DrawnIndices IndicesOfChanges(const TGIFSubImage& frame, const FrameChanges& changes)
{
    DrawnIndices drawn{};
    const TRect& area = changes.Area;
    const auto frameWidth = static_cast<size_t>(frame.FrameWidth());
    for (int y = area.Top; y < area.Bottom; ++y) {
        const size_t rowStart = static_cast<size_t>(y) * frameWidth;
        const uint8_t* pixels = frame.PixelBuffer() + rowStart;
        const uint8_t* changed = changes.Changed.data() + rowStart;
        for (int x = area.Left; x < area.Right; ++x) {
            if (changed[x] != 0) {
                drawn[pixels[x]] = true;
            }
        }
    }
    return drawn;
}

// Of the pixels of row y from the left of `area` on: 1 where the pixel changes the screen.
const uint8_t* ChangedRow(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area, int y)
{
    return changes.Changed.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.FrameWidth()) +
           static_cast<size_t>(area.Left);
}

// The pixels of the frame's rectangle `area`; with transparent >= 0, every pixel that does not
// change the screen becomes that index.
std::vector<uint8_t> PixelsOfArea(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area, int transparent)
{
    const auto width = static_cast<size_t>(area.Width());
    std::vector<uint8_t> pixels(width * static_cast<size_t>(area.Height()));
    uint8_t* out = pixels.data();
    for (int y = area.Top; y < area.Bottom; ++y, out += width) {
        const uint8_t* row = frame.PixelRow(y) + area.Left;
        if (transparent < 0) {
            std::copy_n(row, width, out);
            continue;
        }
        const uint8_t* changed = ChangedRow(frame, changes, area, y);
        const auto index = static_cast<uint8_t>(transparent);
        // Without a branch, so that the compiler codes it a vector at a time.
        for (size_t x = 0; x < width; ++x) {
            out[x] = changed[x] != 0 ? row[x] : index;
        }
    }
    return pixels;
}

int BitsFor(int entries)
{
    int bits = 1;
    while ((1 << bits) < entries) {
        ++bits;
    }
    return bits;
}

// The index of each screen word the frame's table holds (the first entry of that colour), the
// transparent index left out. Asked once for each pixel the frame leaves transparent: open
// addressing in a table four times the most colours, so that a lookup seldom probes twice.
class TTableColours {
public:
    explicit TTableColours(const TGIFSubImage& frame)
    {
        keys_.fill(NothingShown);
        const TGIFColorMap& table = frame.ActiveTable();
        const int transparent = TransparentIndexOf(frame);
        for (int i = 0; i < table.EntryCount() && i < MostEntries; ++i) {
            if (i != transparent) {
                const uint32_t colour = ScreenColor(table.Entries()[i]);
                size_t slot = SlotOf(colour);
                if (keys_[slot] == NothingShown) {
                    keys_[slot] = colour;
                    indices_[slot] = static_cast<uint8_t>(i);
                }
            }
        }
    }

    // The entry of that screen word, -1 when the table lacks it.
    int IndexOf(uint32_t colour) const
    {
        const size_t slot = SlotOf(colour);
        return keys_[slot] == colour && colour != NothingShown ? indices_[slot] : -1;
    }

private:
    static constexpr int MostEntries = 256;
    static constexpr size_t SlotCount = 4 * MostEntries;
    static constexpr size_t SlotMask = SlotCount - 1;

    // The slot holding the colour, or the free slot where it would go (screen words of a table
    // are opaque: never NothingShown, which marks a free slot).
    size_t SlotOf(uint32_t colour) const
    {
        size_t slot = (colour * 0x9E3779B1u) >> 22 & SlotMask;
        while (keys_[slot] != NothingShown && keys_[slot] != colour) {
            slot = (slot + 1) & SlotMask;
        }
        return slot;
    }

    std::array<uint32_t, SlotCount> keys_;
    std::array<uint8_t, SlotCount> indices_{};
};

// The frame's pixels over `area` with every transparent one drawn in the colour under it where
// the table holds that colour; empty when the frame leaves none of them transparent.
std::vector<uint8_t> FilledArea(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area)
{
    const int transparent = TransparentIndexOf(frame);
    if (transparent < 0) {
        return {};
    }
    const TTableColours indices(frame);
    std::vector<uint8_t> pixels = PixelsOfArea(frame, changes, area, -1);
    bool filled = false;
    size_t at = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const uint32_t* under = changes.Under.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.FrameWidth());
        for (int x = area.Left; x < area.Right; ++x, ++at) {
            if (pixels[at] != transparent) {
                continue;
            }
            const int index = indices.IndexOf(under[x]);
            if (index >= 0) {
                pixels[at] = static_cast<uint8_t>(index);
                filled = true;
            }
        }
    }
    return filled ? pixels : std::vector<uint8_t>{};
}

// The pixels over `area` with the repeated ones transparent, except where the pixel shown there
// (`shown`: the frame's own or filled pixels) continues the run of the pixel before it: that keeps
// runs whole where holes would cut them, and leaves holes where the screen is busy.
std::vector<uint8_t> RunKeepingArea(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area,
                                    const std::vector<uint8_t>& shown, int transparent)
{
    std::vector<uint8_t> pixels = PixelsOfArea(frame, changes, area, transparent);
    const int oldTransparent = TransparentIndexOf(frame);
    const auto width = static_cast<size_t>(area.Width());
    size_t at = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* changed = ChangedRow(frame, changes, area, y);
        for (size_t x = 0; x < width; ++x, ++at) {
            const bool continuesRun = at > 0 && shown[at] == pixels[at - 1] && shown[at] != oldTransparent;
            if (continuesRun && changed[x] == 0) {
                pixels[at] = shown[at];
            }
        }
    }
    return pixels;
}

// Whether each row of `area` holds a pixel that changes the screen.
std::vector<bool> ChangedRows(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area)
{
    std::vector<bool> rows;
    const auto width = static_cast<size_t>(area.Width());
    for (int y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* changed = ChangedRow(frame, changes, area, y);
        rows.push_back(std::any_of(changed, changed + width, [](uint8_t c) { return c != 0; }));
    }
    return rows;
}

// The pixels over `area` with each repeated one stored as the transparent index or as the pixel
// shown there (`shown`: the frame's own or filled pixels), whichever continues the coder's string.
std::vector<uint8_t> StringContinuingArea(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area,
                                          const std::vector<uint8_t>& shown, int transparent, int bits)
{
    const int oldTransparent = TransparentIndexOf(frame);
    std::vector<uint8_t> free(shown.size(), 0);
    const auto width = static_cast<size_t>(area.Width());
    // A pixel left transparent without a colour to fill in shows only as transparent.
    const bool everyColorShown = oldTransparent == transparent;
    size_t at = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* changed = ChangedRow(frame, changes, area, y);
        for (size_t x = 0; x < width; ++x, ++at) {
            const bool hasColor = everyColorShown || shown[at] != oldTransparent;
            free[at] = changed[x] == 0 && hasColor ? 1 : 0;
        }
    }
    return PixelsContinuingStrings(shown, free, transparent, bits);
}

void WriteArea(TGIFSubImage& frame, const TRect& area, const std::vector<uint8_t>& pixels)
{
    for (int y = area.Top; y < area.Bottom; ++y) {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y - area.Top) * area.Width(), area.Width(),
                    frame.WritablePixelRow(y) + area.Left);
    }
    frame.FreeFrameBitmap();
}

void MakeTransparent(TGIFSubImage& frame, const FrameChanges& changes, const TransparentIndexChoice& choice)
{
    if (choice.AppendsEntry) {
        frame.ActiveTable().AddColor(clBlack);
    }
    uint8_t* pixels = frame.WritablePixelBuffer();
    const auto index = static_cast<uint8_t>(choice.Index);
    const uint8_t* changed = changes.Changed.data();
    const size_t count = changes.Changed.size();
    if (changes.Area.IsEmpty()) {
        // Nothing changes the screen: every pixel becomes transparent.
        std::fill_n(pixels, count, index);
    } else {
        // Without a branch, and with the count in a local (a byte stored through pixels could
        // be the vector's own size, for all the compiler knows), so that it codes it a vector at
        // a time.
        for (size_t i = 0; i < count; ++i) {
            pixels[i] = changed[i] != 0 ? pixels[i] : index;
        }
    }
    TGIFGraphicControlExtension* control = frame.ControlExtension();
    if (control == nullptr) {
        control = new TGIFGraphicControlExtension(&frame);
        frame.ExtensionItems().AppendItem(control);
    }
    control->SetTransparentColorFlag(true);
    control->SetTransparentColorIndex(choice.Index);
    frame.FreeFrameBitmap();
    frame.FreeTransparencyMask();
}

// The ways to store a frame's rectangle of changes, in the order a tie goes: a way further down is
// taken only when it codes smaller than every way above it (a variant only when it beats plain
// transparency, the frame left opaque only when it beats every transparent way).
enum class TStoreWay { Transparent, RunKeeping, Continuing, RowKeeping, RowChoosing, AsTheyAre, Filled };

// Of the ways weighed, the one whose pixels code in the fewest bytes. Each way is coded only as far
// as it can still be the smallest next to the ways weighed before it (those weighed together are
// coded side by side, in full). Ways whose pixels are
// those of one weighed before (every pixel changes, say) take what its coding found without coding
// again: its size, or that it passed a limit at least as high as theirs.
class TSmallestWay {
public:
    TSmallestWay(int width, int height) : width_(width), height_(height) {}

    // `pixels` coded for a table of `bits`, `extra` bytes (the table's growth) added; they must
    // stay until the choice is made.
    void Weigh(TStoreWay way, const std::vector<uint8_t>& pixels, int bits, int64_t extra)
    {
        const int64_t limit = LimitFor(way, extra);
        if (limit < 0) {
            return;
        }
        const TMeasured* earlier = Earlier(pixels, bits);
        if (earlier != nullptr && !earlier->Complete && earlier->Limit >= limit) {
            return;
        }
        int64_t coded = 0;
        if (earlier != nullptr && earlier->Complete) {
            coded = earlier->Coded;
        } else {
            coded = CodedSizeUpTo(pixels, width_, height_, bits, limit);
            measured_.push_back(TMeasured{&pixels, bits, coded, coded <= limit, limit});
        }
        if (coded > limit) {
            return;
        }
        way_ = way;
        size_ = coded + extra;
        best_ = &pixels;
    }

    // A way to weigh, as Weigh takes it.
    struct TCandidate {
        TStoreWay Way;
        const std::vector<uint8_t>* Pixels;
        int Bits;
        int64_t Extra;
    };

    // Weighs the ways as Weigh would one after another, but codes the pixels it must code side by
    // side, each as far as the best way before them leaves it a chance (ways weighed together do
    // not cut each other short; most ways come close to the best and are coded nearly whole
    // anyway).
    void WeighTogether(const std::vector<TCandidate>& ways)
    {
        std::vector<CodedSizeQuery> queries;
        for (const TCandidate& way : ways) {
            const int64_t limit = LimitFor(way.Way, way.Extra);
            if (limit < 0 || Known(*way.Pixels, way.Bits, limit)) {
                continue;
            }
            auto same = std::find_if(queries.begin(), queries.end(), [&](const CodedSizeQuery& query) {
                return query.BitsPerPixel == way.Bits && *query.Pixels == *way.Pixels;
            });
            if (same == queries.end()) {
                queries.push_back(CodedSizeQuery{way.Pixels, way.Bits, limit});
            } else {
                same->Limit = std::max(same->Limit, limit);
            }
        }
        const std::vector<int64_t> sizes = CodedSizesUpTo(queries, width_, height_);
        for (size_t i = 0; i < queries.size(); ++i) {
            const CodedSizeQuery& query = queries[i];
            measured_.push_back(TMeasured{query.Pixels, query.BitsPerPixel, sizes[i], sizes[i] <= query.Limit, query.Limit});
        }
        // Each way's limit only falls as the ways before it are taken: what was coded answers it.
        for (const TCandidate& way : ways) {
            Weigh(way.Way, *way.Pixels, way.Bits, way.Extra);
        }
    }

    TStoreWay Way() const { return way_; }
    const std::vector<uint8_t>& Pixels() const { return *best_; }

private:
    // Pixels coded, in full (Complete: Coded is their size) or given up once past Limit.
    struct TMeasured {
        const std::vector<uint8_t>* Pixels;
        int Bits;
        int64_t Coded;
        bool Complete;
        int64_t Limit;
    };

    // The most bytes the way's pixels may code in to be taken over the best so far.
    int64_t LimitFor(TStoreWay way, int64_t extra) const
    {
        // Where it comes later in a tie, the way must code in fewer bytes than the best to win.
        return best_ == nullptr ? std::numeric_limits<int64_t>::max() : size_ - extra - (way < way_ ? 0 : 1);
    }

    // Whether an earlier coding answers for the pixels up to `limit`.
    bool Known(const std::vector<uint8_t>& pixels, int bits, int64_t limit) const
    {
        const TMeasured* earlier = Earlier(pixels, bits);
        return earlier != nullptr && (earlier->Complete || earlier->Limit >= limit);
    }

    // A coding of the same pixels for the same table, the latest that coded that very buffer
    // first, nullptr when there is none (a complete one is never followed by another).
    const TMeasured* Earlier(const std::vector<uint8_t>& pixels, int bits) const
    {
        // The pixels' own coding first: comparing with other ways' pixels, which differ only here
        // and there, reads far into both.
        for (auto measured = measured_.rbegin(); measured != measured_.rend(); ++measured) {
            if (measured->Bits == bits && measured->Pixels == &pixels) {
                return &*measured;
            }
        }
        for (auto measured = measured_.rbegin(); measured != measured_.rend(); ++measured) {
            if (measured->Bits == bits && *measured->Pixels == pixels) {
                return &*measured;
            }
        }
        return nullptr;
    }

    int width_;
    int height_;
    std::vector<TMeasured> measured_;
    const std::vector<uint8_t>* best_ = nullptr;
    TStoreWay way_ = TStoreWay::AsTheyAre;
    int64_t size_ = 0;
};

}  // namespace

int MergeRepeatedPixels(TGIFSubImage& frame, const FrameChanges& changes, int sharedIndex, int globalBits)
{
    // An opaque frame whose every pixel changes the screen can be stored one way only.
    if (!changes.RepeatsSomething && TransparentIndexOf(frame) < 0) {
        return -1;
    }
    const TransparentIndexChoice choice = ChooseTransparentIndex(frame, IndicesOfChanges(frame, changes), sharedIndex);
    // A frame that changes nothing becomes wholly transparent, to be cropped to nothing.
    if (changes.Area.IsEmpty()) {
        if (!choice.IsFound()) {
            return -1;
        }
        MakeTransparent(frame, changes, choice);
        return choice.Index;
    }
    const TRect& area = changes.Area;
    const bool onGlobalTable = frame.LocalTable().EntryCount() == 0;
    const int bits = onGlobalTable ? globalBits : frame.LocalTable().TableBits();
    TSmallestWay smallest(area.Width(), area.Height());
    const std::vector<uint8_t> asTheyAre = PixelsOfArea(frame, changes, area, -1);
    const std::vector<uint8_t> filled = FilledArea(frame, changes, area);
    // The pixels shown where the frame repeats the screen, as the frame has them or filled in.
    const std::vector<uint8_t>& shown = filled.empty() ? asTheyAre : filled;
    std::vector<uint8_t> transparent;
    std::vector<uint8_t> runKeeping;
    std::vector<uint8_t> continuing;
    std::vector<uint8_t> rowKeeping;
    std::vector<uint8_t> rowChoosing;
    // The ways that differ from the frame as it is in a few pixels, which code close to it, are
    // weighed together; then those that show many more pixels, which seldom win, each as far as
    // the best of the first leaves it a chance.
    std::vector<TSmallestWay::TCandidate> close{{TStoreWay::AsTheyAre, &asTheyAre, bits, 0}};
    std::vector<TSmallestWay::TCandidate> showing;
    if (choice.IsFound()) {
        const int bitsAfter = !onGlobalTable && choice.AppendsEntry ? BitsFor(frame.LocalTable().EntryCount() + 1) : bits;
        const int64_t tableGrowth = BytesPerEntry * ((int64_t{1} << bitsAfter) - (int64_t{1} << bits));
        transparent = PixelsOfArea(frame, changes, area, choice.Index);
        continuing = StringContinuingArea(frame, changes, area, shown, choice.Index, bitsAfter);
        runKeeping = RunKeepingArea(frame, changes, area, shown, choice.Index);
        const std::vector<bool> changedRows = ChangedRows(frame, changes, area);
        const auto width = static_cast<size_t>(area.Width());
        rowKeeping = RowKeepingArea(transparent, shown, changedRows, width, TransparentIndexOf(frame));
        rowChoosing = RowChoosingArea(transparent, shown, changedRows, width, TransparentIndexOf(frame));
        close.push_back({TStoreWay::Transparent, &transparent, bitsAfter, tableGrowth});
        close.push_back({TStoreWay::Continuing, &continuing, bitsAfter, tableGrowth});
        close.push_back({TStoreWay::RunKeeping, &runKeeping, bitsAfter, tableGrowth});
        showing.push_back({TStoreWay::RowKeeping, &rowKeeping, bitsAfter, tableGrowth});
        showing.push_back({TStoreWay::RowChoosing, &rowChoosing, bitsAfter, tableGrowth});
    }
    // With nothing filled in, filling is the frame as it is.
    if (!filled.empty()) {
        showing.push_back({TStoreWay::Filled, &filled, bits, 0});
    }
    smallest.WeighTogether(close);
    smallest.WeighTogether(showing);
    switch (smallest.Way()) {
    case TStoreWay::AsTheyAre:
        return -1;
    case TStoreWay::Filled:
        WriteArea(frame, area, filled);
        return -1;
    case TStoreWay::Transparent:
        MakeTransparent(frame, changes, choice);
        return choice.Index;
    case TStoreWay::RunKeeping:
    case TStoreWay::Continuing:
    case TStoreWay::RowKeeping:
    case TStoreWay::RowChoosing:
        MakeTransparent(frame, changes, choice);
        WriteArea(frame, area, smallest.Pixels());
        return choice.Index;
    }
    return -1;
}
