#pragma once

#include "gif/StreamVersion.h"
#include "platform/TPersistent.h"

#include <cstdint>
#include <string>

class TGIFImage;
class TStream;

// Common base of the parts of a GIF stream (header, frames, extensions, trailer). Every item knows
// its document, without owning it, so that warnings reach the document's hook.
class TGIFItem : public TPersistent {
public:
    explicit TGIFItem(TGIFImage* ownerImage) : ownerImage_(ownerImage) {}
    const char* ClassName() const override { return "TGIFItem"; }

    TGIFImage* OwnerImage() const { return ownerImage_; }

    virtual StreamVersion RequiredVersion() const { return sv87a; }
    // Forwards to the document's ReportWarning with this item as sender.
    virtual void ReportWarning(uint8_t severity, const std::string& message);
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;

private:
    TGIFImage* ownerImage_;
};
