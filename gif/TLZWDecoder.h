#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class TStream;
class TGIFSubImage;

// Decodes one frame's table-based image data (minimum code size byte, data sub-blocks,
// terminator) into its pixel buffer. Damaged data is survived: pixels the data does not reach keep
// a fill value, short data warns, and only a table that refers to itself in a loop is an error.
class TLZWDecoder {
public:
    TLZWDecoder(TStream& stream, TGIFSubImage& frame);
    TLZWDecoder(const TLZWDecoder&) = delete;
    TLZWDecoder& operator=(const TLZWDecoder&) = delete;

    // The frame's ImageDescriptor must be complete; its pixel buffer is replaced.
    void Decode();

    // The most pixels image data can decode to, whatever its codes: from dataBytes bytes of
    // sub-block data, or from the image data at the stream's position (minimum code size byte,
    // sub-blocks), whose position is kept. Loading checks a frame's declared size against it
    // before allocating the frame.
    static uint64_t MostPixelsFrom(uint64_t dataBytes);
    static uint64_t MostPixelsAhead(TStream& stream);

private:
    static constexpr int TableSize = 4096;
    static constexpr int MaxCodeBits = 12;
    // The longest string a valid table can hold, plus the pixel pushed for a code being defined.
    static constexpr int MaxStringLength = TableSize + 1;

    int ReadCode();
    bool RefillBits();
    int NextCode();
    int DecodeCode(int code);
    int WriteDirect(int code, uint8_t* out, int room);
    void AddEntry(int incoming);
    void ResetTable();
    void SkipRemainingData();
    void Warn(const char* message);
    // Decodes into rows; returns false when the data stopped before the last pixel.
    bool FillRows(uint8_t* pixels, int width, int height, bool interlaced);
    bool FillContiguous(uint8_t* pixels, size_t total);

    TStream& stream_;
    TGIFSubImage& frame_;

    int minCodeSize_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    int codeSize_ = 0;
    int nextCode_ = 0;
    int codeLimit_ = 0;
    int firstPixel_ = 0;
    int previousCode_ = 0;

    std::array<uint16_t, TableSize> prefix_{};
    // Pixels are stored as bytes, so suffixes only need their low 8 bits.
    std::array<uint8_t, TableSize> suffix_{};
    // Length of each entry's string as it was defined; 0 when unknown. Lets strings be written
    // straight into the pixels from their last pixel backwards instead of through the stack.
    std::array<uint16_t, TableSize> length_{};
    // Where each entry's string was last written (contiguous rows only), and where the string of
    // the previous code starts.
    std::array<size_t, TableSize> position_{};
    size_t lastStart_ = 0;
    std::array<uint8_t, 2 * TableSize> stack_{};
    uint8_t fill_ = 0;
    int stackTop_ = 0;

    // Two bytes carried over from the previous sub-block, up to 255 of the current one, and room
    // to load four bytes at any position without reading past the end.
    static constexpr int CarriedBytes = 2;
    std::array<uint8_t, CarriedBytes + 255 + 8> bits_{};
    int byteCount_ = CarriedBytes;
    int bitPosition_ = 0;
    int bitLimit_ = 0;
    bool firstCall_ = true;
    bool terminatorSeen_ = false;
    bool dataDone_ = false;
};
