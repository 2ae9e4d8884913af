#include "imaging/AnimationFrame.h"

#include "imaging/FrameFacts.h"

int AnimationFrame::PlayedDelay() const
{
    return PlayedDelayOf(StoredDelay());
}

int AnimationFrame::Disposal() const
{
    return Control ? (Control->PackedFields & gcDisposal) >> 2 : 1;
}

int AnimationFrame::TransparentIndex() const
{
    return Control && (Control->PackedFields & gcTransparent) != 0 ? Control->TransparentColorIndex : -1;
}

AnimationFrame AnimationFrame::WithDelay(int hundredths) const
{
    AnimationFrame changed = *this;
    if (!changed.Control) {
        changed.Control = TGIFControlBlock{};
    }
    changed.Control->DelayTime = static_cast<uint16_t>(hundredths);
    return changed;
}

AnimationFrame AnimationFrame::WithDisposal(int disposal) const
{
    AnimationFrame changed = *this;
    if (!changed.Control) {
        changed.Control = TGIFControlBlock{};
    }
    changed.Control->PackedFields =
        static_cast<uint8_t>((changed.Control->PackedFields & ~gcDisposal) | ((disposal << 2) & gcDisposal));
    return changed;
}

AnimationFrame AnimationFrame::WithTransparentIndex(int index) const
{
    AnimationFrame changed = *this;
    if (!changed.Control) {
        changed.Control = TGIFControlBlock{};
    }
    changed.Control->PackedFields = static_cast<uint8_t>(changed.Control->PackedFields | gcTransparent);
    changed.Control->TransparentColorIndex = static_cast<uint8_t>(index);
    return changed;
}
