#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TStream;
class TGIFWriter;

// The LZW string table: open addressing over a prime number of 32-bit slots that hold key and
// code together (key = prefix code × 256 + pixel in the upper 20 bits, code in the lower 12).
class THashTable {
public:
    THashTable() { ClearTableKeys(); }
    void ClearTableKeys();
    void InsertKey(uint32_t key, int code);
    int LookupKey(uint32_t key) const;

private:
    static constexpr int SlotCount = 8009;
    static constexpr uint32_t EmptyKey = 0xFFFFF;
    static int Hash(uint32_t key) { return static_cast<int>(((key >> 4) ^ key) % SlotCount); }
    static int NextSlot(int slot)
    {
        if (slot == 0) {
            return SlotCount - 1;
        }
        const int next = slot - (SlotCount - slot);
        return next < 0 ? next + SlotCount : next;
    }

    std::array<uint32_t, SlotCount> slots_;
};

// Packs codes into sub-blocks and walks the pixels, in storage or interlaced row order. Encoders
// derive from it and supply EncodePixels.
class TGIFEncoder {
public:
    TGIFEncoder();
    virtual ~TGIFEncoder();
    TGIFEncoder(const TGIFEncoder&) = delete;
    TGIFEncoder& operator=(const TGIFEncoder&) = delete;

    // Writes one complete table-based image data block (minimum code size, sub-blocks,
    // terminator). Pixel values must be below limit.
    void EncodeImage(TStream& stream, int bitsPerPixel, int width, int height, bool interlaced,
                     const uint8_t* pixels, int limit);

    std::function<void(uint8_t severity, const std::string& message)> OnWarning;

protected:
    virtual void EmitCode(int code);
    virtual void EmitClearCode();
    virtual void EncodePixels() = 0;
    // Steps to the next pixel after one was taken; false when all are done.
    bool AdvancePixel();
    static int CodeMask(int bits) { return (1 << bits) - 1; }
    // The pixel at PixelPointer, checked against the colour count; moves the pointer on.
    int TakePixel();

    int pixelValueLimit_ = 0;
    int minCodeSize_ = 0;
    TStream* outputStream_ = nullptr;
    int areaWidth_ = 0;
    int areaHeight_ = 0;
    bool interlaced_ = false;
    const uint8_t* pixelData_ = nullptr;
    std::unique_ptr<TGIFWriter> blockWriter_;
    uint32_t bitAccumulator_ = 0;
    int bitCount_ = 0;
    bool justCleared_ = false;
    int codeSize_ = 0;
    int initialCodeSize_ = 0;
    int codeSizeLimit_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    int firstFreeCode_ = 0;
    const uint8_t* pixelPointer_ = nullptr;
    int64_t pixelsLeft_ = 0;
    int currentRow_ = 0;
    int currentPass_ = 0;
};

// Classic LZW with a hashed string table; a clear code is sent when the table is full.
class TLZWEncoder final : public TGIFEncoder {
public:
    TLZWEncoder();
    ~TLZWEncoder() override;

protected:
    void EmitCode(int code) override;
    void EmitClearCode() override;
    void EncodePixels() override;

private:
    int prefixCode_ = 0;
    int nextFreeCode_ = 0;
    std::unique_ptr<THashTable> codeTable_;
};
