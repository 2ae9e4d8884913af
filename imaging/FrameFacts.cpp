#include "imaging/FrameFacts.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

int TransparentIndexOf(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    if (!frame.HasTransparency() || control == nullptr) {
        return -1;
    }
    return control->TransparentColorIndex();
}

int PlayedDisposal(const TGIFSubImage& frame)
{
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
    if (control == nullptr || control->DelayTime() <= 0) {
        return 10;
    }
    return std::max(3, control->DelayTime());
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
    TRect bounds{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = frame.PixelBuffer() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const int first = FirstOtherThan(row, width, t);
        if (first == width) {
            continue;
        }
        // Only the part right of the columns already known to be drawn can widen the bounds.
        const int from = std::max(bounds.Right, first + 1);
        const int last = from + LastOtherThan(row + from, width - from, t);
        bounds.Left = std::min(bounds.Left, first);
        bounds.Right = std::max(bounds.Right, last + 1);
        bounds.Top = std::min(bounds.Top, y);
        bounds.Bottom = y + 1;
    }
    return bounds.IsEmpty() ? TRect{} : bounds;
}

int FirstOtherThan(const uint8_t* bytes, int count, uint8_t value)
{
    // Eight bytes at a time: transparent borders are long runs of one value.
    const uint64_t pattern = 0x0101010101010101ull * value;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (word != pattern) {
            break;
        }
    }
    while (i < count && bytes[i] == value) {
        ++i;
    }
    return i;
}

int LastOtherThan(const uint8_t* bytes, int count, uint8_t value)
{
    const uint64_t pattern = 0x0101010101010101ull * value;
    int end = count;
    for (; end >= 8; end -= 8) {
        uint64_t word;
        std::memcpy(&word, bytes + end - 8, sizeof word);
        if (word != pattern) {
            break;
        }
    }
    while (end > 0 && bytes[end - 1] == value) {
        --end;
    }
    return end - 1;
}
