#pragma once

#include "gif/TGIFColorMap.h"

class TGIFHeader;

// The colour table of the logical screen, used by every frame without a local table.
class TGIFGlobalColorMap : public TGIFColorMap {
public:
    explicit TGIFGlobalColorMap(TGIFHeader* ownerHeader) : ownerHeader_(ownerHeader) {}
    const char* ClassName() const override { return "TGIFGlobalColorMap"; }

    TGIFHeader* OwnerHeader() const { return ownerHeader_; }

    void ReportWarning(uint8_t severity, const std::string& message) const override;
    void CountUsage(TUsageRecords& records) override;
    void RemapPixels(const TColorMapping& map) override;
    bool SortByUsage() override;
    void TableChanged() override;

private:
    TGIFHeader* ownerHeader_;
};
