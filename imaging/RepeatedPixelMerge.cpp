#include "imaging/RepeatedPixelMerge.h"

#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"
#include "imaging/CodedSize.h"
#include "imaging/FrameFacts.h"
#include "imaging/FreePixelChoice.h"
#include "imaging/PlaybackScene.h"
#include "imaging/TransparentIndexChoice.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {

constexpr int BytesPerEntry = 3;

DrawnIndices IndicesOfChanges(const TGIFSubImage& frame, const FrameChanges& changes)
{
    DrawnIndices drawn{};
    const uint8_t* pixels = frame.PixelBuffer();
    for (size_t i = 0; i < changes.Changed.size(); ++i) {
        if (changes.Changed[i] != 0) {
            drawn[pixels[i]] = true;
        }
    }
    return drawn;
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
        const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(frame.FrameWidth());
        const uint8_t* changed = changes.Changed.data() + rowStart + static_cast<size_t>(area.Left);
        const auto index = static_cast<uint8_t>(transparent);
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
// transparent index left out.
std::unordered_map<uint32_t, uint8_t> IndicesOfColors(const TGIFSubImage& frame)
{
    std::unordered_map<uint32_t, uint8_t> indices;
    const TGIFColorMap& table = frame.ActiveTable();
    const int transparent = TransparentIndexOf(frame);
    for (int i = table.EntryCount() - 1; i >= 0; --i) {
        if (i != transparent) {
            indices[ScreenColor(table.Entries()[i])] = static_cast<uint8_t>(i);
        }
    }
    return indices;
}

// The frame's pixels over `area` with every transparent one drawn in the colour under it where
// the table holds that colour; empty when the frame leaves none of them transparent.
std::vector<uint8_t> FilledArea(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area,
                                const std::vector<uint8_t>& asTheyAre)
{
    const int transparent = TransparentIndexOf(frame);
    if (transparent < 0) {
        return {};
    }
    const std::unordered_map<uint32_t, uint8_t> indices = IndicesOfColors(frame);
    std::vector<uint8_t> pixels = asTheyAre;
    bool filled = false;
    size_t at = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const uint32_t* under = changes.Under.data() + static_cast<size_t>(y) * static_cast<size_t>(frame.FrameWidth());
        for (int x = area.Left; x < area.Right; ++x, ++at) {
            const auto found = indices.find(under[x]);
            if (pixels[at] == transparent && found != indices.end()) {
                pixels[at] = found->second;
                filled = true;
            }
        }
    }
    return filled ? pixels : std::vector<uint8_t>{};
}

// The pixels over `area` with the repeated ones transparent (`transparentPixels`), except where the
// pixel shown there (`shown`: the frame's own or filled pixels) continues the run of the pixel
// before it: that keeps runs whole where holes would cut them, and leaves holes where the screen
// is busy.
std::vector<uint8_t> RunKeepingArea(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area,
                                    const std::vector<uint8_t>& shown, const std::vector<uint8_t>& transparentPixels)
{
    std::vector<uint8_t> pixels = transparentPixels;
    const int oldTransparent = TransparentIndexOf(frame);
    size_t at = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x, ++at) {
            const bool continuesRun = at > 0 && shown[at] == pixels[at - 1] && shown[at] != oldTransparent;
            if (continuesRun && !changes.ChangedAt(x, y, frame.FrameWidth())) {
                pixels[at] = shown[at];
            }
        }
    }
    return pixels;
}

// The pixels over `area` with the repeated ones transparent (`transparentPixels`) only in rows
// where nothing changes; a row with a change shows the pixels shown there (`shown`: the frame's
// own or filled pixels) whole. Screens of text change a few rows at a time, and a row drawn whole
// codes as the rows above and below it do, where holes in it would start new strings.
std::vector<uint8_t> RowKeepingArea(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area,
                                    const std::vector<uint8_t>& shown, const std::vector<uint8_t>& transparentPixels)
{
    std::vector<uint8_t> pixels = transparentPixels;
    const int oldTransparent = TransparentIndexOf(frame);
    const auto width = static_cast<size_t>(area.Width());
    for (int y = area.Top; y < area.Bottom; ++y) {
        const size_t rowStart = static_cast<size_t>(y - area.Top) * width;
        bool changed = false;
        for (int x = area.Left; x < area.Right && !changed; ++x) {
            changed = changes.ChangedAt(x, y, frame.FrameWidth());
        }
        for (size_t at = rowStart; changed && at < rowStart + width; ++at) {
            if (shown[at] != oldTransparent) {
                pixels[at] = shown[at];
            }
        }
    }
    return pixels;
}

// The pixels over `area` with each repeated one stored as the transparent index or as the pixel
// shown there (`shown`: the frame's own or filled pixels), whichever continues the coder's string.
std::vector<uint8_t> StringContinuingArea(const TGIFSubImage& frame, const FrameChanges& changes, const TRect& area,
                                          const std::vector<uint8_t>& shown, int transparent, int bits)
{
    const int oldTransparent = TransparentIndexOf(frame);
    std::vector<uint8_t> free(shown.size(), 0);
    size_t at = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x, ++at) {
            // A pixel left transparent without a colour to fill in shows only as transparent.
            const bool hasColor = shown[at] != oldTransparent || oldTransparent == transparent;
            free[at] = !changes.ChangedAt(x, y, frame.FrameWidth()) && hasColor ? 1 : 0;
        }
    }
    return PixelsContinuingStrings(shown, free, transparent, bits);
}

// The coded sizes of a frame's trials. Trials whose pixels come out the same (those of a frame
// that repeats nothing, whose transparent index stays, say) are coded once; the pixels must stay
// in place while it is used.
class TTrialSizes {
public:
    explicit TTrialSizes(const TRect& area) : width_(area.Width()), height_(area.Height()) {}

    int64_t Of(const std::vector<uint8_t>& pixels, int bits)
    {
        for (const Trial& trial : coded_) {
            if (trial.Bits == bits && *trial.Pixels == pixels) {
                return trial.Size;
            }
        }
        const int64_t size = CodedSize(pixels, width_, height_, bits);
        coded_.push_back({&pixels, bits, size});
        return size;
    }

private:
    struct Trial {
        const std::vector<uint8_t>* Pixels;
        int Bits;
        int64_t Size;
    };
    int width_;
    int height_;
    std::vector<Trial> coded_;
};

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
    // Without a branch, so that the compiler codes it a vector at a time; the count in a local, as
    // the stores through pixels could otherwise change the vector's size for all the compiler knows
    // (it would read the size again after every pixel and code one pixel at a time).
    const size_t count = changes.Changed.size();
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = changed[i] != 0 ? pixels[i] : index;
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
    TTrialSizes trials(area);
    const std::vector<uint8_t> pixels = PixelsOfArea(frame, changes, area, -1);
    const int64_t asTheyAre = trials.Of(pixels, bits);
    const std::vector<uint8_t> filled = FilledArea(frame, changes, area, pixels);
    const int64_t asFilled = filled.empty() ? asTheyAre : trials.Of(filled, bits);
    // What the repeated pixels show where they are not made transparent.
    const std::vector<uint8_t>& shown = filled.empty() ? pixels : filled;
    if (choice.IsFound()) {
        const int bitsAfter = !onGlobalTable && choice.AppendsEntry ? BitsFor(frame.LocalTable().EntryCount() + 1) : bits;
        const int64_t tableGrowth = BytesPerEntry * ((int64_t{1} << bitsAfter) - (int64_t{1} << bits));
        const std::vector<uint8_t> transparentPixels = PixelsOfArea(frame, changes, area, choice.Index);
        const int64_t asTransparent = trials.Of(transparentPixels, bitsAfter) + tableGrowth;
        const std::vector<uint8_t> runKeeping = RunKeepingArea(frame, changes, area, shown, transparentPixels);
        const int64_t asRunKeeping = trials.Of(runKeeping, bitsAfter) + tableGrowth;
        const std::vector<uint8_t> continuing = StringContinuingArea(frame, changes, area, shown, choice.Index, bitsAfter);
        const int64_t asContinuing = trials.Of(continuing, bitsAfter) + tableGrowth;
        const std::vector<uint8_t> rowKeeping = RowKeepingArea(frame, changes, area, shown, transparentPixels);
        const int64_t asRowKeeping = trials.Of(rowKeeping, bitsAfter) + tableGrowth;
        if (std::min({asTransparent, asRunKeeping, asContinuing, asRowKeeping}) <= std::min(asTheyAre, asFilled)) {
            MakeTransparent(frame, changes, choice);
            if (asRowKeeping < std::min({asTransparent, asRunKeeping, asContinuing})) {
                WriteArea(frame, area, rowKeeping);
            } else if (asContinuing < std::min(asTransparent, asRunKeeping)) {
                WriteArea(frame, area, continuing);
            } else if (asRunKeeping < asTransparent) {
                WriteArea(frame, area, runKeeping);
            }
            return choice.Index;
        }
    }
    if (asFilled < asTheyAre) {
        WriteArea(frame, area, filled);
    }
    return -1;
}
