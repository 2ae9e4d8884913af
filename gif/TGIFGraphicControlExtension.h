#pragma once

#include "gif/TGIFExtension.h"

#include "platform/Color.h"

#include <cstdint>

// The block size of a graphic control block as written: packed fields, delay time and
// transparent colour index.
constexpr uint8_t ControlBlockSize = 4;

// The graphic control block after the label, field for field as in the stream. Blocks are read by
// their declared size but kept, and written, with the canonical size and terminator.
struct TGIFControlBlock {
    uint8_t BlockSize = ControlBlockSize;
    uint8_t PackedFields = 0;
    uint16_t DelayTime = 0;
    uint8_t TransparentColorIndex = 0;
    uint8_t Terminator = 0;
};

// Packed fields of the graphic control block.
constexpr uint8_t gcTransparent = 0x01;
constexpr uint8_t gcUserInput = 0x02;
constexpr uint8_t gcDisposal = 0x1C;

// Delay, disposal and transparency of a frame. The first one made for a frame becomes the
// frame's ControlExtension.
class TGIFGraphicControlExtension : public TGIFExtension {
public:
    explicit TGIFGraphicControlExtension(TGIFSubImage* ownerFrame);
    ~TGIFGraphicControlExtension() override;
    const char* ClassName() const override { return "TGIFGraphicControlExtension"; }

    static TGIFExtensionClass ClassInfo();
    TGIFExtensionClass ExtensionClass() const override { return ClassInfo(); }
    uint8_t ExtensionLabel() const override { return 0xF9; }

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    TGIFControlBlock& ControlBlock() { return block_; }
    const TGIFControlBlock& ControlBlock() const { return block_; }

    // Hundredths of a second.
    int DelayTime() const { return block_.DelayTime; }
    void SetDelayTime(int value) { block_.DelayTime = static_cast<uint16_t>(value); }
    int DisposalMethod() const { return (block_.PackedFields & gcDisposal) >> 2; }
    void SetDisposalMethod(int value);
    bool UserInputFlag() const { return (block_.PackedFields & gcUserInput) != 0; }
    bool TransparentColorFlag() const { return (block_.PackedFields & gcTransparent) != 0; }
    void SetTransparentColorFlag(bool value);
    int TransparentColorIndex() const { return block_.TransparentColorIndex; }
    // An index outside the frame's colour table is replaced by 0, with a warning.
    void SetTransparentColorIndex(int index);
    // The index of the colour in the frame's table, added when it is not there yet.
    void SetTransparentByColor(TColor color);

private:
    // Sets the index, dropping the frame's transparency mask when the index changes.
    void StoreTransparentIndex(int index);

    TGIFControlBlock block_;
};
