/*
 * Reads the frame's control block and makes changed copies of the frame: each With method copies
 * the frame, adds a default control block when it has none, and changes one field, so the original
 * stays as it was and the copy shares its pixels.
 */
#include "imaging/AnimationFrame.h"

#include "imaging/FrameFacts.h"

namespace {

// The frame's control block, a default one added when it has none.
TGIFControlBlock& ControlOf(AnimationFrame& frame)
{
    if (!frame.Control) {
        frame.Control = TGIFControlBlock{};
    }
    return *frame.Control;
}

}  // namespace

int AnimationFrame::PlayedDelay() const
{
    return PlayedDelayOf(StoredDelay());
}

int AnimationFrame::Disposal() const
{
    // The disposal bits sit two places up in the packed fields, so a masked value is shifted down
    // to give 0 to 7.
    return Control ? (Control->PackedFields & gcDisposal) >> 2 : 1;
}

int AnimationFrame::TransparentIndex() const
{
    return Control && (Control->PackedFields & gcTransparent) != 0 ? Control->TransparentColorIndex : -1;
}

AnimationFrame AnimationFrame::WithDelay(int hundredths) const
{
    AnimationFrame changed = *this;
    ControlOf(changed).DelayTime = static_cast<uint16_t>(hundredths);
    return changed;
}

AnimationFrame AnimationFrame::WithDisposal(int disposal) const
{
    AnimationFrame changed = *this;
    TGIFControlBlock& control = ControlOf(changed);
    // The old disposal bits are cleared first; masking the shifted value keeps an out-of-range
    // disposal from touching other flags.
    control.PackedFields = static_cast<uint8_t>((control.PackedFields & ~gcDisposal) | ((disposal << 2) & gcDisposal));
    return changed;
}

AnimationFrame AnimationFrame::WithTransparentIndex(int index) const
{
    AnimationFrame changed = *this;
    TGIFControlBlock& control = ControlOf(changed);
    control.PackedFields = static_cast<uint8_t>(control.PackedFields | gcTransparent);
    control.TransparentColorIndex = static_cast<uint8_t>(index);
    return changed;
}
