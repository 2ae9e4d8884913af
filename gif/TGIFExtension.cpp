/*
 * Gives every extension its shared parts: the owning image, taken from the frame, removal from the
 * frame's extension list on destruction, and the two bytes, introducer 0x21 and label, that all
 * loading and saving start with.
 */
#include "gif/TGIFExtension.h"

#include "gif/GIFException.h"
#include "gif/GIFStreamHelpers.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "platform/Stream.h"

TGIFExtension::TGIFExtension(TGIFSubImage* ownerFrame)
    : TGIFItem(ownerFrame != nullptr ? ownerFrame->OwnerImage() : nullptr), ownerFrame_(ownerFrame)
{
}

TGIFExtension::~TGIFExtension()
{
    // Without this, the frame's list would keep a pointer to a destroyed extension.
    if (ownerFrame_ != nullptr) {
        ownerFrame_->ExtensionItems().RemoveItem(this);
    }
}

void TGIFExtension::SaveToStream(TStream& stream)
{
    const uint8_t bytes[2] = {0x21, ExtensionLabel()};
    stream.WriteBuffer(bytes, 2);
}

void TGIFExtension::LoadFromStream(TStream& stream)
{
    uint8_t bytes[2];
    ReadExactly(stream, bytes, 2);
    if (bytes[0] != 0x21) {
        throw GIFException("Invalid extension introducer");
    }
    if (bytes[1] != ExtensionLabel()) {
        throw GIFException("Internal error: Extension Instance does not match Extension Label");
    }
}

// Returning self without reading anything ends the refinement loop at this class.
TGIFExtensionClass TGIFExtension::ResolveSelf(TGIFExtensionClass self, TStream&)
{
    return self;
}
