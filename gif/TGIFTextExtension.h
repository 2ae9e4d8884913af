#pragma once

#include "gif/TGIFExtension.h"

#include <cstdint>
#include <string>
#include <vector>

// The block size of a plain text header as written.
constexpr uint8_t PlainTextBlockSize = 12;

// The plain text header after the label, field for field as in the stream.
struct TGIFPlainTextHeader {
    uint8_t BlockSize = PlainTextBlockSize;
    uint16_t TextGridLeftPosition = 0;
    uint16_t TextGridTopPosition = 0;
    uint16_t TextGridWidth = 0;
    uint16_t TextGridHeight = 0;
    uint8_t CharacterCellWidth = 0;
    uint8_t CharacterCellHeight = 0;
    uint8_t TextForegroundColorIndex = 0;
    uint8_t TextBackgroundColorIndex = 0;
};

// Plain text to be drawn over the frame; kept and written back, never rendered.
class TGIFTextExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    const char* ClassName() const override { return "TGIFTextExtension"; }

    static TGIFExtensionClass ClassInfo();
    TGIFExtensionClass ExtensionClass() const override { return ClassInfo(); }
    uint8_t ExtensionLabel() const override { return 0x01; }

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    TGIFPlainTextHeader& PlainTextHeader() { return header_; }
    const TGIFPlainTextHeader& PlainTextHeader() const { return header_; }
    std::vector<std::string>& TextLines() { return lines_; }
    const std::vector<std::string>& TextLines() const { return lines_; }

private:
    TGIFPlainTextHeader header_;
    std::vector<std::string> lines_;
};
