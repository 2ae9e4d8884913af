#pragma once

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFItem.h"

#include <cstdint>
#include <memory>

// The logical screen descriptor, field for field as in the stream.
struct TGIFScreenDescriptor {
    uint16_t LogicalScreenWidth = 0;
    uint16_t LogicalScreenHeight = 0;
    uint8_t PackedFields = 0;
    uint8_t BackgroundColorIndex = 0;
    uint8_t PixelAspectRatio = 0;
};

// Sizes and positions are 16-bit fields of the stream: no screen is wider or taller than this, and
// no frame may reach past it.
constexpr int GIFLargestCoordinate = 65535;
constexpr const char* ScreenTooWideMessage = "Image width exceeds the largest GIF screen of 65535 pixels";
constexpr const char* ScreenTooTallMessage = "Image height exceeds the largest GIF screen of 65535 pixels";

// Packed fields of the logical screen descriptor.
constexpr uint8_t lsdGlobalColorTable = 0x80;
constexpr uint8_t lsdColorResolution = 0x70;
constexpr uint8_t lsdSort = 0x08;
constexpr uint8_t lsdColorTableSize = 0x07;

// Signature, logical screen and global colour table.
class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGIFImage* ownerImage);
    const char* ClassName() const override { return "TGIFHeader"; }

    void Assign(const TPersistent* source) override;

    TGIFScreenDescriptor& ScreenDescriptor() { return descriptor_; }
    const TGIFScreenDescriptor& ScreenDescriptor() const { return descriptor_; }
    TGIFGlobalColorMap& ColorTable() { return *colorTable_; }
    const TGIFGlobalColorMap& ColorTable() const { return *colorTable_; }

    void ClearHeader();
    int GlobalTableBits() const { return colorTable_->TableBits(); }
    TColor BackgroundColorValue() const;
    // Recomputes the packed fields from the tables, as they are about to be written.
    void PreparePackedFields();

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

private:
    TGIFScreenDescriptor descriptor_;
    std::unique_ptr<TGIFGlobalColorMap> colorTable_;
};
