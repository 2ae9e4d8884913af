#pragma once

#include "gif/TGIFItem.h"

// The byte 0x3B that ends a GIF stream; only used while reading and writing.
class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    const char* ClassName() const override { return "TGIFTrailer"; }

    // A missing trailer is common in cut-off files and costs nothing: only a wrong byte warns.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};
