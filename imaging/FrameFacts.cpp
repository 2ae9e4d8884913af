#include "imaging/FrameFacts.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFSubImage.h"

#include <algorithm>
#include <cstdint>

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
        int first = 0;
        while (first < width && row[first] == t) {
            ++first;
        }
        if (first == width) {
            continue;
        }
        // Only the part outside the columns already known to be drawn can widen the bounds.
        int last = width - 1;
        while (last >= bounds.Right && row[last] == t) {
            --last;
        }
        bounds.Left = std::min(bounds.Left, first);
        bounds.Right = std::max(bounds.Right, last + 1);
        bounds.Top = std::min(bounds.Top, y);
        bounds.Bottom = y + 1;
    }
    return bounds.IsEmpty() ? TRect{} : bounds;
}
