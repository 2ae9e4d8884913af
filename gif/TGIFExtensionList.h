#pragma once

#include "gif/TGIFList.h"

class TGIFExtension;

// The extension blocks of one frame, in stream order.
class TGIFExtensionList : public TGIFList {
public:
    using TGIFList::TGIFList;
    const char* ClassName() const override { return "TGIFExtensionList"; }

    TGIFExtension* ExtensionAt(int index) const;

    // The extension blocks before one image; parent must be the frame.
    void LoadFromStream(TStream& stream, TObject* parent) override;
};
