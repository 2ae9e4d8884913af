/*
 * Reads a frame's graphic control extension the way playback does: its transparent index, disposal
 * method and delay, with short stored delays replaced by the default. OpaqueBounds uses that
 * transparent index to scan the frame's pixel buffer for the rectangle it really draws. The
 * byte-run helpers find the first or last byte differing from a value, which both the bounds scan
 * and other callers rely on.
 */
#include "imaging/FrameFacts.h"

#include "gif/PixelValues.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

int TransparentIndexOf(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    // The index counts only when the frame reports transparency and has a control extension;
    // either one alone yields -1.
    if (!frame.HasTransparency() || control == nullptr) {
        return -1;
    }
    return control->TransparentColorIndex();
}

int PlayedDisposal(const TGIFSubImage& frame)
{
    // Every extension is looked at, and a frame with no control extension keeps disposal 1.
    int disposal = 1;
    const TGIFExtensionList& extensions = frame.ExtensionItems();
    for (int i = 0; i < extensions.ItemCount(); ++i) {
        if (const auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(extensions.ItemAt(i))) {
            disposal = control->DisposalMethod();
        }
    }
    return disposal;
}

int PlayedDelay(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    return PlayedDelayOf(control != nullptr ? control->DelayTime() : 0);
}

int PlayedDelayOf(int storedDelay)
{
    // Stored 0 or 1 plays as 10 hundredths; stored 2 and above play unchanged.
    return storedDelay < FastestShownDelay ? DefaultFrameDelay : storedDelay;
}

TRect OpaqueBounds(const TGIFSubImage& frame)
{
    const int width = frame.FrameWidth();
    const int height = frame.FrameHeight();
    if (frame.IsBlank()) {
        return TRect{};
    }
    const int transparent = TransparentIndexOf(frame);
    if (transparent < 0) {
        return Bounds(0, 0, width, height);
    }
    const auto t = static_cast<uint8_t>(transparent);
    // Rows follow each other in the buffer: the first and last drawn pixels of the whole frame
    // give the top and bottom rows in one pass each, without looking at the rows around them.
    const uint8_t* pixels = frame.PixelBuffer();
    const size_t rowBytes = static_cast<size_t>(width);
    const size_t total = rowBytes * static_cast<size_t>(height);
    // firstDrawn is the offset of the first byte that is not the transparent index; when it equals
    // total, every pixel is transparent.
    const size_t firstDrawn = EndOfRun(pixels, 0, total, t);
    if (firstDrawn == total) {
        return TRect{};
    }
    const size_t endDrawn = firstDrawn + StartOfRun(pixels + firstDrawn, total - firstDrawn, t);
    const int top = static_cast<int>(firstDrawn / rowBytes);
    // With width 10, firstDrawn 23 and endDrawn 37, top is row 2 and bottom is 36/10+1 = 4, so
    // rows 2 and 3 are scanned.
    const int bottom = static_cast<int>((endDrawn - 1) / rowBytes) + 1;
    // Left starts at width and Right at 0, so the first row holding a drawn pixel sets both.
    TRect bounds{width, top, 0, bottom};
    for (int y = top; y < bottom; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes;
        const int first = FirstOtherThan(row, width, t);
        if (first == width) {
            continue;
        }
        // Only the part right of the columns already known to be drawn can widen the bounds.
        const int from = std::max(bounds.Right, first + 1);
        // When nothing past from is drawn, LastOtherThan gives -1 and last+1 equals from, which
        // still covers the row's first drawn pixel.
        const int last = from + LastOtherThan(row + from, width - from, t);
        bounds.Left = std::min(bounds.Left, first);
        bounds.Right = std::max(bounds.Right, last + 1);
    }
    return bounds;
}

int FirstOtherThan(const uint8_t* bytes, int count, uint8_t value)
{
    // A negative count is treated as 0, giving 0.
    return static_cast<int>(EndOfRun(bytes, 0, static_cast<size_t>(std::max(count, 0)), value));
}

int LastOtherThan(const uint8_t* bytes, int count, uint8_t value)
{
    // With no byte other than value, the start of the trailing run is 0, so the result is -1.
    return static_cast<int>(StartOfRun(bytes, static_cast<size_t>(std::max(count, 0)), value)) - 1;
}
