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
    // Some writers give the block another size than 4 (other readers accept that): the block is
    // read by the size it declares, so the bytes after it are not mistaken for it.
    uint8_t fields[ControlBlockSize];
    const int size = ReadSizedBlock(stream, fields, sizeof fields);
    // A cut-off block keeps what arrived: the delay and flags are usually in it.
    block_ = TGIFControlBlock{};
    block_.PackedFields = fields[0];
    block_.DelayTime = GetLE16(fields + 1);
    block_.TransparentColorIndex = fields[3];
    if (size < 0) {
        ReportWarning(1, "Premature end of data");
        return;
    }
    if (size > 0) {
        SkipSubBlocks(stream);
    }
    if (TransparentColorFlag() && OwnerFrame() != nullptr) {
        OwnerFrame()->SetHasTransparency(true);
    }
}

void TGIFGraphicControlExtension::SaveToStream(TStream& stream)
{
    TGIFExtension::SaveToStream(stream);
    // Always the canonical block, whatever size the block was read with.
    uint8_t bytes[6] = {ControlBlockSize, block_.PackedFields, 0, 0, block_.TransparentColorIndex, 0};
    PutLE16(bytes + 2, block_.DelayTime);
    stream.WriteBuffer(bytes, 6);
}
