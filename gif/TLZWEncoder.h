#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TStream;
class TGIFWriter;

// The LZW string table: open addressing over 32-bit slots that hold key and code together (key =
// prefix code × 256 + pixel in the upper 20 bits, code in the lower 12). The encoder looks a string
// up for every pixel and each lookup waits for the one before, so the hash is a shift, an
// exclusive-or and a mask, and collisions step to the next slot. Which codes the encoder emits
// depends only on which strings the table holds, not on how it finds them.
class THashTable {
public:
    // Room for the strings an image of pixelCount pixels can add (one per code, so never more
    // than its pixels or the 4096 codes). Small frames, as optimising a spinner codes dozens of
    // times, then clear a small table instead of the full one.
    explicit THashTable(int64_t pixelCount = CodeCount);
    // Leaves a table that holds no key as it is: a coder clears at its start, just after making it.
    void ClearTableKeys();
    void InsertKey(uint32_t key, int code);
    // Inline: the encoder asks once per pixel.
    int LookupKey(uint32_t key) const
    {
        uint32_t slot = Hash(key);
        for (;;) {
            const uint32_t entry = slots_[slot];
            const uint32_t stored = entry >> 12;
            // Empty first: an empty slot reads as the key of code 4095 followed by pixel 255, a
            // string a full table asks for and never holds.
            if (stored == EmptyKey) {
                return -1;
            }
            if (stored == key) {
                return static_cast<int>(entry & 0xFFF);
            }
            slot = NextSlot(slot);
        }
    }

private:
    static constexpr int64_t CodeCount = 4096;
    // Four slots for every string the table can hold, so it is never more than a quarter full:
    // collisions are what a lookup waits for longest (half full, noisy pictures coded a sixth
    // slower).
    static constexpr int64_t SlotsPerString = 4;
    static constexpr int64_t FewestSlots = 64;
    static constexpr uint32_t EmptyKey = 0xFFFFF;
    static constexpr uint32_t EmptySlot = 0xFFFFFFFF;
    uint32_t Hash(uint32_t key) const { return ((key >> 12) ^ key) & slotMask_; }
    uint32_t NextSlot(uint32_t slot) const { return (slot + 1) & slotMask_; }

    std::vector<uint32_t> slots_;
    // Slot count − 1; the count is a power of two.
    uint32_t slotMask_ = 0;
    bool holdsKeys_ = false;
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
    // Sets up the coder for an image as EncodeImage describes it; writes nothing.
    void StartImage(int bitsPerPixel, int width, int height, bool interlaced, const uint8_t* pixels, int limit);
    bool HasPixels() const { return pixelData_ != nullptr && areaHeight_ > 0 && areaWidth_ > 0; }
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

class TFullTableChoice;

// LZW with a hashed string table. A full table goes on coding with the strings it has for as long
// as that codes the pixels ahead better than a new table would (TFullTableChoice); then a clear
// code starts a new one. Interlaced images, whose pixels ahead are not stored in coding order,
// clear as soon as the table is full.
class TLZWEncoder : public TGIFEncoder {
public:
    TLZWEncoder();
    ~TLZWEncoder() override;

    // The bytes EncodeImage writes for the image, counted without writing them: what a choice
    // between ways to store a frame weighs. Only sizes up to byteLimit matter to the caller; once
    // the count passes it, the coding stops and the answer is some count above it.
    int64_t CountImageBytes(int bitsPerPixel, int width, int height, bool interlaced, const uint8_t* pixels, int limit,
                            int64_t byteLimit);
    // EncodeImage for a caller that keeps the block only when it takes no more than byteLimit
    // bytes: false once it would take more, the coding given up there (part of the block is then
    // in the stream). A choice between ways to store a frame gets the winner's bytes this way
    // without coding it again.
    bool EncodeImageUpTo(TStream& stream, int bitsPerPixel, int width, int height, bool interlaced, const uint8_t* pixels,
                         int limit, int64_t byteLimit);

    // One image of several counted side by side (CountImagesBytes), its block written to Output
    // when it has one.
    struct TCount {
        const uint8_t* Pixels = nullptr;
        int BitsPerPixel = 0;
        int64_t ByteLimit = std::numeric_limits<int64_t>::max();
        TStream* Output = nullptr;
    };
    // CountImageBytes of each image of width × height pixels in row order, in the order given
    // (and EncodeImageUpTo for those with an output: a block given up past its limit leaves part
    // of it there). A coder's next lookup waits for the one before it, so coders that take turns
    // pixel by pixel keep the processor busy while each waits: the choices between ways to store
    // a frame weigh several codings at once.
    static std::vector<int64_t> CountImagesBytes(int width, int height, const std::vector<TCount>& counts, int limit);

protected:
    // The lossy coder clears when the next free code reaches this, never defining the last code.
    static constexpr int MaxCode = 4095;
    // The codes a table holds: all that 12 bits can name.
    static constexpr int CodeCount = 4096;

    void EmitCode(int code) override;
    void EmitClearCode() override;
    void EncodePixels() override;

    int prefixCode_ = 0;
    int nextFreeCode_ = 0;
    std::unique_ptr<THashTable> codeTable_;

private:
    // Thrown through the coding once a count has passed its limit: what follows cannot make it less.
    struct TPastLimit {};

    // With the table full and a string ending before `at` (the first pixel of the next one, in a
    // run of stored pixels that ends at runEnd): sends a clear code when a new table pays. The
    // table taken, the full one or the new one, may send the codes of the strings ahead that the
    // choice weighed; then resume is set to the first pixel of the string coding goes on with.
    void ChooseForFullTable(const uint8_t* at, const uint8_t* runEnd, const uint8_t*& resume);
    // Whether the pixels first..last (both taken) are all within the colour count: a choice's
    // codes are sent only then, as the coding loop would have checked them.
    bool AllWithinLimit(const uint8_t* first, const uint8_t* last) const;
    // The coding loop; without CheckPixels for an image known to hold only pixels within the
    // colour count.
    template <bool CheckPixels>
    void CodeRuns();
    // What the coding loop does when the string table lacks the string ending in `pixel` (`key`):
    // sends the prefix's code and starts a new string, which a full table's choice may move on
    // (p, the next pixel to take, moves with it).
    void CodeNewString(const uint8_t*& p, const uint8_t* end, int& prefix, uint32_t key, int pixel);

    // One coder's place in its pixels while coders take turns (CountImagesBytes).
    struct TTurn {
        std::unique_ptr<TLZWEncoder> Coder;
        size_t Index = 0;
        const uint8_t* Next = nullptr;
        const uint8_t* End = nullptr;
        int Prefix = 0;
        bool PastLimit = false;
    };
    // Starts counting the image of `count` in row order; false when it passes its limit at once.
    bool StartTurns(const TCount& count, int width, int height, int limit, TTurn& turn);
    // CodeNewString for a coder taking turns: false once its count has passed its limit.
    bool TakeNewString(TTurn& turn, uint32_t key, int pixel);
    // Codes the pixels of the coders `turns` (one for each of Coder) by turns until one of them has
    // coded all its pixels or passed its limit; returns which.
    template <size_t... Coder>
    static size_t TakeTurns(TTurn* turns, std::index_sequence<Coder...>);
    // The bytes of a coder that has taken all its pixels: its last string and the end code sent.
    int64_t FinishTurns(const TTurn& turn, int64_t byteLimit);
    // What CountImagesBytes gives for an image it does not code by turns.
    int64_t CodeAlone(const TCount& count, int width, int height, int limit);
    // Puts back the state of a coder without limit or output once its turns are over.
    void EndTurns();

    std::unique_ptr<TFullTableChoice> fullTableChoice_;
    // Where the full table is weighed against a new one next.
    const uint8_t* nextChoice_ = nullptr;
    // The bits of the codes sent so far, which may not pass bitLimit_ (CountImageBytes,
    // EncodeImageUpTo); CountImageBytes only counts them (counting_), writing nothing.
    bool counting_ = false;
    int64_t countedBits_ = 0;
    int64_t bitLimit_ = std::numeric_limits<int64_t>::max();
    // Puts back the state of a coding without a limit.
    void EndLimit();
};
