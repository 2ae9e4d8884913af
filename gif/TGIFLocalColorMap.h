/*
 * Colour table of one frame, which reaches the document only through that frame: usage counts and
 * remapping work on the frame's pixel buffer, and a changed table drops the frame's palette.
 */
#pragma once

#include "gif/TGIFColorMap.h"

class TGIFSubImage;

// The colour table of one frame.
class TGIFLocalColorMap : public TGIFColorMap {
public:
    explicit TGIFLocalColorMap(TGIFSubImage* ownerFrame) : ownerFrame_(ownerFrame) {}
    const char* ClassName() const override { return "TGIFLocalColorMap"; }

    TGIFSubImage* OwnerFrame() const { return ownerFrame_; }

    void ReportWarning(uint8_t severity, const std::string& message) const override;
    void CountUsage(TUsageRecords& records) override;
    void RemapPixels(const TColorMapping& map) override;
    void TableChanged() override;

private:
    TGIFSubImage* ownerFrame_;
};
