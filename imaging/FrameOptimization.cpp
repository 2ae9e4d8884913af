// The frame operations of the optimiser: cropping, making pixels that repeat
// the screen transparent, and finding a colour index to make transparent.

#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Each index's colour as one number; indices the table does not cover get `missing`, a value no
// colour has, so they never match anything.
std::array<int32_t, 256> ColorsOf(const TGIFColorMap& table, int32_t missing)
{
    std::array<int32_t, 256> colors;
    colors.fill(missing);
    for (int i = 0; i < table.EntryCount(); ++i) {
        const TGIFColor& c = table.Entries()[i];
        colors[static_cast<size_t>(i)] = c.Red | (c.Green << 8) | (c.Blue << 16);
    }
    return colors;
}

// Whether the frame could get a transparent colour: a table with room for one more entry.
bool HasRoomForTransparency(const TGIFSubImage& frame)
{
    if (frame.LocalTable().EntryCount() > 0) {
        return frame.LocalTable().EntryCount() < 256;
    }
    const TGIFImage* image = frame.OwnerImage();
    const int global = image != nullptr ? image->GlobalTable().EntryCount() : 0;
    return global >= 1 && global <= 255;
}

bool UsesIndex(const TGIFSubImage& frame, int index)
{
    if (frame.PixelBuffer() == nullptr) {
        return false;
    }
    return std::memchr(frame.PixelBuffer(), index, frame.PixelBufferSize()) != nullptr;
}

}  // namespace

void TGIFSubImage::TrimTransparentEdges()
{
    if (IsBlank() || TransparentIndexOf(*this) < 0) {
        return;
    }
    const TRect kept = OpaqueBounds(*this);
    if (kept.IsEmpty()) {
        ClearFrame();
        return;
    }
    CropTo(kept);
}

void TGIFSubImage::CropTo(const TRect& kept)
{
    if (kept == Bounds(0, 0, FrameWidth(), FrameHeight())) {
        return;
    }
    const int oldWidth = FrameWidth();
    std::vector<uint8_t> pixels(static_cast<size_t>(kept.Width()) * static_cast<size_t>(kept.Height()));
    for (int y = 0; y < kept.Height(); ++y) {
        std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(kept.Width()),
                    PixelBuffer() + static_cast<size_t>(kept.Top + y) * static_cast<size_t>(oldWidth) + kept.Left,
                    static_cast<size_t>(kept.Width()));
    }
    SetFrameBounds(FrameLeft() + kept.Left, FrameTop() + kept.Top, kept.Width(), kept.Height());
    std::memcpy(WritablePixelBuffer(), pixels.data(), pixels.size());
    FreeFrameBitmap();
    FreeTransparencyMask();
}

void TGIFSubImage::BlankUnchangedPixels(TGIFSubImage* reference)
{
    // Only a reference that stays on screen as drawn tells what is below this frame; playback
    // disposes of 2 and 3 and does not draw 4 to 7 at all.
    if (IsBlank() || reference == nullptr || reference->IsBlank() || PlayedDisposal(*reference) > 1) {
        return;
    }
    const TRect mine = FrameRect();
    const TRect theirs = reference->FrameRect();
    const TRect overlap{std::max(mine.Left, theirs.Left), std::max(mine.Top, theirs.Top),
                        std::min(mine.Right, theirs.Right), std::min(mine.Bottom, theirs.Bottom)};
    if (overlap.IsEmpty()) {
        return;
    }

    int transparent = TransparentIndexOf(*this);
    // A transparent index beyond the table (sorting drops it when no pixel uses it) cannot be
    // written into pixels: the frame needs a new one like an opaque frame.
    if (transparent >= ActiveTable().EntryCount()) {
        transparent = -1;
    }
    const bool wasTransparent = transparent >= 0;
    bool needTransparent = !wasTransparent;
    if (needTransparent && !HasRoomForTransparency(*this)) {
        return;
    }
    const int referenceTransparent = TransparentIndexOf(*reference);

    // Which pair (this frame's index, reference's index) shows the same colour, decided once for all
    // 65536 pairs: pixels this frame already leaves transparent and pixels where the reference is
    // transparent never match.
    const bool sameTable = &ActiveTable() == &reference->ActiveTable();
    const std::array<int32_t, 256> myColors = ColorsOf(ActiveTable(), -1);
    const std::array<int32_t, 256> theirColors = ColorsOf(reference->ActiveTable(), -2);
    std::vector<uint8_t> same(256 * 256);
    for (int f = 0; f < 256; ++f) {
        if (f == transparent) {
            continue;
        }
        uint8_t* row = same.data() + static_cast<size_t>(f) * 256;
        for (int r = 0; r < 256; ++r) {
            row[r] = static_cast<uint8_t>(r != referenceTransparent && ((sameTable && f == r) || myColors[f] == theirColors[r]));
        }
    }

    for (int y = overlap.Top; y < overlap.Bottom; ++y) {
        uint8_t* row = WritablePixelBuffer() + static_cast<size_t>(y - FrameTop()) * static_cast<size_t>(FrameWidth()) +
                       (overlap.Left - FrameLeft());
        const uint8_t* below = reference->PixelBuffer() +
                               static_cast<size_t>(y - reference->FrameTop()) * static_cast<size_t>(reference->FrameWidth()) +
                               (overlap.Left - reference->FrameLeft());
        for (int x = 0; x < overlap.Width(); ++x) {
            if (same[static_cast<size_t>(row[x]) * 256 + below[x]] == 0) {
                continue;
            }
            if (needTransparent) {
                // The new index is one no pixel of this frame uses, so no later pixel matches it.
                needTransparent = false;
                transparent = PickTransparentIndex();
            }
            row[x] = static_cast<uint8_t>(transparent);
        }
    }

    if (!wasTransparent && !needTransparent) {
        TGIFGraphicControlExtension* control = ControlExtension();
        if (control == nullptr) {
            control = new TGIFGraphicControlExtension(this);
            ExtensionItems().AppendItem(control);
        }
        control->SetTransparentColorFlag(true);
        control->SetTransparentColorIndex(transparent);
    }
    FreeFrameBitmap();
    FreeTransparencyMask();
}

int TGIFSubImage::PickTransparentIndex()
{
    TGIFImage* image = OwnerImage();
    if (LocalTable().EntryCount() == 0 && image != nullptr) {
        // Sharing another frame's transparent index keeps the global table from growing, but only
        // an index none of this frame's pixels shows as a colour may become transparent here.
        for (int i = 0; i < image->FrameList().ItemCount(); ++i) {
            const TGIFSubImage* other = image->FrameList().FrameAt(i);
            if (other == this || TransparentIndexOf(*other) < 0 || other->LocalTable().EntryCount() > 0) {
                continue;
            }
            const int index = TransparentIndexOf(*other);
            if (index < ActiveTable().EntryCount() && !UsesIndex(*this, index)) {
                return index;
            }
            break;
        }
    }
    return ActiveTable().AddColor(clBlack);
}
