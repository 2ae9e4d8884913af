#include "imaging/RepeatedPixelMerge.h"

#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"
#include "imaging/CodedSize.h"
#include "imaging/TransparentIndexChoice.h"

#include <cstddef>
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
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height()));
    for (int y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* row = frame.PixelRow(y);
        for (int x = area.Left; x < area.Right; ++x) {
            const bool replaced = transparent >= 0 && !changes.ChangedAt(x, y, frame.FrameWidth());
            pixels.push_back(replaced ? static_cast<uint8_t>(transparent) : row[x]);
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

// Whether the changing area codes to no more bytes with its repeated pixels transparent.
bool TransparencyPays(const TGIFSubImage& frame, const FrameChanges& changes, const TransparentIndexChoice& choice,
                      int globalBits)
{
    const TRect& area = changes.Area;
    const bool onGlobalTable = frame.LocalTable().EntryCount() == 0;
    const int bitsNow = onGlobalTable ? globalBits : frame.LocalTable().TableBits();
    const int bitsAfter = !onGlobalTable && choice.AppendsEntry ? BitsFor(frame.LocalTable().EntryCount() + 1) : bitsNow;
    const int64_t tableGrowth = BytesPerEntry * ((int64_t{1} << bitsAfter) - (int64_t{1} << bitsNow));
    const int64_t drawn = CodedSize(PixelsOfArea(frame, changes, area, -1), area.Width(), area.Height(), bitsNow);
    const int64_t merged =
        CodedSize(PixelsOfArea(frame, changes, area, choice.Index), area.Width(), area.Height(), bitsAfter) + tableGrowth;
    return merged <= drawn;
}

void MakeTransparent(TGIFSubImage& frame, const FrameChanges& changes, const TransparentIndexChoice& choice)
{
    if (choice.AppendsEntry) {
        frame.ActiveTable().AddColor(clBlack);
    }
    uint8_t* pixels = frame.WritablePixelBuffer();
    for (size_t i = 0; i < changes.Changed.size(); ++i) {
        if (changes.Changed[i] == 0) {
            pixels[i] = static_cast<uint8_t>(choice.Index);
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

}  // namespace

int MergeRepeatedPixels(TGIFSubImage& frame, const FrameChanges& changes, int sharedIndex, int globalBits)
{
    if (!changes.RepeatsSomething) {
        return -1;
    }
    const TransparentIndexChoice choice = ChooseTransparentIndex(frame, IndicesOfChanges(frame, changes), sharedIndex);
    if (!choice.IsFound()) {
        return -1;
    }
    // A frame that changes nothing becomes wholly transparent, to be cropped to nothing.
    if (!changes.Area.IsEmpty() && !TransparencyPays(frame, changes, choice, globalBits)) {
        return -1;
    }
    MakeTransparent(frame, changes, choice);
    return choice.Index;
}
