#pragma once

#include "gif/TGIFApplicationExtension.h"

#include <cstdint>
#include <memory>
#include <vector>

// One raw data sub-block of an application extension nobody here understands.
class TGIFBlock : public TObject {
public:
    TGIFBlock(const uint8_t* bytes, int length) : bytes_(bytes, bytes + length) {}
    const char* ClassName() const override { return "TGIFBlock"; }

    int BlockLength() const { return static_cast<int>(bytes_.size()); }
    const std::vector<uint8_t>& BlockBytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// An application extension of any other identity, kept as its raw sub-blocks so that saving
// writes it back unchanged.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    using TGIFApplicationExtension::TGIFApplicationExtension;
    const char* ClassName() const override { return "TGIFUnknownAppExtension"; }

    static TGIFExtensionClass ClassInfo();
    TGIFExtensionClass ExtensionClass() const override { return ClassInfo(); }

    std::vector<std::unique_ptr<TGIFBlock>>& RawBlocks() { return blocks_; }
    const std::vector<std::unique_ptr<TGIFBlock>>& RawBlocks() const { return blocks_; }

protected:
    void WriteAppData(TStream& stream) override;
    void ReadAppData(TStream& stream) override;

private:
    std::vector<std::unique_ptr<TGIFBlock>> blocks_;
};
