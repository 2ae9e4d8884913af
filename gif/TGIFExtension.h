#pragma once

#include "gif/TGIFItem.h"

#include <cstdint>

class TGIFExtension;
class TGIFSubImage;

// A class reference for extension classes: the reader finds the class of a block in a registry
// before any instance exists, asks it to refine itself from the bytes ahead, then creates it.
struct TGIFExtensionClassInfo {
    const char* Name;
    TGIFExtension* (*Create)(TGIFSubImage* ownerFrame);
    // Looks at the bytes after the label and names the class that should read the block; the base
    // answers self without reading.
    const TGIFExtensionClassInfo* (*Resolve)(const TGIFExtensionClassInfo* self, TStream& stream);
};
using TGIFExtensionClass = const TGIFExtensionClassInfo*;

// Base of the extension blocks (introducer 0x21, a label, then the block's own bytes). An extension
// belongs to a frame but is not in its list until the caller appends it; destroying it takes it
// out of the list again.
class TGIFExtension : public TGIFItem {
public:
    explicit TGIFExtension(TGIFSubImage* ownerFrame);
    ~TGIFExtension() override;
    const char* ClassName() const override { return "TGIFExtension"; }

    TGIFSubImage* OwnerFrame() const { return ownerFrame_; }

    virtual uint8_t ExtensionLabel() const = 0;
    virtual TGIFExtensionClass ExtensionClass() const = 0;

    // Every extension needs GIF89a.
    StreamVersion RequiredVersion() const override { return sv89a; }
    // Introducer and label.
    void SaveToStream(TStream& stream) override;
    // Reads introducer and label and checks them against this class.
    void LoadFromStream(TStream& stream) override;

    static TGIFExtensionClass ResolveSelf(TGIFExtensionClass self, TStream& stream);

private:
    TGIFSubImage* ownerFrame_;
};

// Declares the class reference of an extension class.
template <class T>
TGIFExtension* CreateExtensionOf(TGIFSubImage* ownerFrame)
{
    return new T(ownerFrame);
}
