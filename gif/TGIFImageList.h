#pragma once

#include "gif/TGIFList.h"

class TGIFSubImage;

// The frames of a document, in display order.
class TGIFImageList : public TGIFList {
public:
    using TGIFList::TGIFList;
    const char* ClassName() const override { return "TGIFImageList"; }

    TGIFSubImage* FrameAt(int index) const;

    // Every frame up to the trailer; parent must be the document.
    void LoadFromStream(TStream& stream, TObject* parent) override;
    // Every frame in order, reporting progress after each.
    void SaveToStream(TStream& stream) override;
};
