#pragma once

#include "platform/Geometry.h"

#include <cstddef>
#include <cstdint>

// The pieces of the RIFF AVI layout and of device-independent bitmaps that the video reader, the
// AVI writer and packed bitmaps share. Every number in these structures is little-endian.

constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

constexpr uint32_t streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr uint32_t streamtypeAUDIO = MakeFourCC('a', 'u', 'd', 's');

// Index entry flag of a sample that decodes on its own.
constexpr uint32_t AVIIF_KEYFRAME = 0x10;
// Main header flag: the file ends with an 'idx1' index.
constexpr uint32_t AVIF_HASINDEX = 0x10;

// Bitmap compression values.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

// The 40-byte bitmap information header and where its fields sit.
constexpr size_t kBitmapInfoHeaderSize = 40;
namespace BitmapInfoHeader {
constexpr size_t biSize = 0;
constexpr size_t biWidth = 4;
constexpr size_t biHeight = 8;
constexpr size_t biPlanes = 12;
constexpr size_t biBitCount = 14;
constexpr size_t biCompression = 16;
constexpr size_t biSizeImage = 20;
constexpr size_t biClrUsed = 32;
} // namespace BitmapInfoHeader

// Bytes of one bitmap row: every row is padded to a multiple of 4 bytes.
constexpr int64_t DibRowBytes(int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// What a stream's header says about it: read from a file by TAviStream::Info, given to
// TAviWriter::CreateStream. Positions are counted in samples; a sample lasts Scale / Rate seconds.
struct TAviStreamInfo {
    uint32_t fccType = 0;
    uint32_t fccHandler = 0;
    uint32_t dwFlags = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwStart = 0;   // position of the first sample
    uint32_t dwLength = 0;  // end position: the last position + 1 when the stream starts at 0
    uint32_t dwSuggestedBufferSize = 0;
    TRect rcFrame;
};

// Little-endian access to byte buffers.
inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void PutLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
