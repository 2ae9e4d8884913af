#include "gif/TGIFGraphicControlExtension.h"

#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFSubImage.h"
#include "platform/Stream.h"

TGIFExtensionClass TGIFGraphicControlExtension::ClassInfo()
{
    static const TGIFExtensionClassInfo info{"TGIFGraphicControlExtension",
                                             &CreateExtensionOf<TGIFGraphicControlExtension>,
                                             &TGIFExtension::ResolveSelf};
    return &info;
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* ownerFrame) : TGIFExtension(ownerFrame)
{
    if (ownerFrame != nullptr && ownerFrame->ControlExtension() == nullptr) {
        ownerFrame->SetControlExtension(this);
    }
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension()
{
    TGIFSubImage* frame = OwnerFrame();
    if (frame == nullptr) {
        return;
    }
    if (TransparentColorFlag()) {
        frame->SetHasTransparency(false);
    }
    if (frame->ControlExtension() == this) {
        frame->SetControlExtension(nullptr);
    }
}

void TGIFGraphicControlExtension::SetDisposalMethod(int value)
{
    block_.PackedFields = static_cast<uint8_t>((block_.PackedFields & 0xE3) | ((value * 4) & gcDisposal));
}

void TGIFGraphicControlExtension::SetTransparentColorFlag(bool value)
{
    if (OwnerFrame() != nullptr) {
        if (value != TransparentColorFlag()) {
            OwnerFrame()->FreeTransparencyMask();
        }
        OwnerFrame()->SetHasTransparency(value);
    }
    if (value) {
        block_.PackedFields |= gcTransparent;
    } else {
        block_.PackedFields &= static_cast<uint8_t>(~gcTransparent);
    }
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index)
{
    if (OwnerFrame() != nullptr) {
        const int count = OwnerFrame()->ActiveTable().EntryCount();
        if (index >= count && count > 0) {
            ReportWarning(1, "Invalid color index");
            index = 0;
        }
    }
    StoreTransparentIndex(index);
}

void TGIFGraphicControlExtension::SetTransparentByColor(TColor color)
{
    StoreTransparentIndex(OwnerFrame()->ActiveTable().AddUniqueColor(color));
}

void TGIFGraphicControlExtension::StoreTransparentIndex(int index)
{
    // The frame's mask marks the pixels of the old transparent colour.
    if (OwnerFrame() != nullptr && index != block_.TransparentColorIndex) {
        OwnerFrame()->FreeTransparencyMask();
    }
    block_.TransparentColorIndex = static_cast<uint8_t>(index);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& stream)
{
    TGIFExtension::LoadFromStream(stream);
    uint8_t bytes[6] = {block_.BlockSize,
                        block_.PackedFields,
                        static_cast<uint8_t>(block_.DelayTime & 0xFF),
                        static_cast<uint8_t>(block_.DelayTime >> 8),
                        block_.TransparentColorIndex,
                        block_.Terminator};
    const int64_t got = stream.Read(bytes, 6);
    // A cut-off block keeps what arrived: the delay and flags are usually in it.
    block_ = TGIFControlBlock{bytes[0], bytes[1], GetLE16(bytes + 2), bytes[4], bytes[5]};
    if (got < 6) {
        ReportWarning(1, "Premature end of data");
    } else if (TransparentColorFlag() && OwnerFrame() != nullptr) {
        OwnerFrame()->SetHasTransparency(true);
    }
}

void TGIFGraphicControlExtension::SaveToStream(TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    uint8_t bytes[6] = {block_.BlockSize, block_.PackedFields, 0, 0, block_.TransparentColorIndex, block_.Terminator};
    PutLE16(bytes + 2, block_.DelayTime);
    stream.WriteBuffer(bytes, 6);
}
