#pragma once

#include "imaging/TDIBReader.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TPackedDib.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One fuzzing step for the bitmap readers that are our own code, shared by the fuzz target and the
// regression test that replays old findings: the bytes as a BMP file; the picture read, switched
// to every pixel format by TDIBReader with each of its rows read; and the bytes as a packed DIB
// (header, colour table, rows), the form video frames arrive in. Refusals (exceptions) are fine;
// crashes, hangs, leaks and sanitizer reports are not.
namespace fuzzbitmap {

// A few bytes of run-length data can describe a picture of millions of pixels, and converting it
// seven times takes long under the fuzzer's instrumentation without reaching new code: pictures
// declared larger than this are only decoded, not converted.
constexpr int64_t ConvertedPixels = int64_t{1} << 16;
// ... and pictures larger than this are not even decoded (the reader allows 2^28 pixels).
constexpr int64_t DecodedPixels = int64_t{1} << 22;

inline int64_t DeclaredPixels(const uint8_t* data, size_t size)
{
    const auto le = [data](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            value = (value << 8) | data[at + static_cast<size_t>(i)];
        }
        return value;
    };
    if (size < 26) {
        return 0;
    }
    if (le(14, 4) == 12) {  // the OS/2 header: 16-bit sizes
        return int64_t{le(18, 2)} * int64_t{le(20, 2)};
    }
    const int64_t width = static_cast<int32_t>(le(18, 4));
    const int64_t height = static_cast<int32_t>(le(22, 4));
    return (width < 0 ? -width : width) * (height < 0 ? -height : height);
}

inline uint32_t ReadEveryRow(TDIBReader& reader, int width, int bytesPerPixel)
{
    uint32_t sum = 0;
    for (int y = 0; y < reader.Height(); ++y) {
        const uint8_t* row = reader.DIBRow(y);
        for (int x = 0; x < width * bytesPerPixel; ++x) {
            sum += row[x];
        }
    }
    return sum;
}

inline void FuzzBmp(const uint8_t* data, size_t size)
{
    const int64_t declared = DeclaredPixels(data, size);
    if (declared > DecodedPixels) {
        return;
    }
    TBitmap bitmap;
    try {
        bitmap.LoadFromBytes(data, size);
    } catch (const Exception&) {
        return;
    }
    if (declared > ConvertedPixels) {
        return;
    }
    // Bytes of a row that hold whole pixels in each format, at least one per pixel.
    struct Format {
        TPixelFormat Value;
        int WholeBytesPerPixel;
    };
    const Format formats[] = {{TPixelFormat::pf1bit, 0}, {TPixelFormat::pf4bit, 0},  {TPixelFormat::pf8bit, 1},
                              {TPixelFormat::pf15bit, 2}, {TPixelFormat::pf16bit, 2}, {TPixelFormat::pf24bit, 3},
                              {TPixelFormat::pf32bit, 4}};
    volatile uint32_t sink = 0;
    for (const Format& format : formats) {
        TBitmap copy;
        copy.Assign(&bitmap);
        try {
            TDIBReader reader(copy, format.Value);
            sink = sink + ReadEveryRow(reader, reader.Width(), format.WholeBytesPerPixel);
        } catch (const Exception&) {
        }
    }
}

inline void FuzzPackedDib(const uint8_t* data, size_t size)
{
    try {
        const TPackedDib dib = TPackedDib::FromBytes(std::vector<uint8_t>(data, data + size));
        if (int64_t{dib.Width()} * dib.Height() > ConvertedPixels) {
            return;
        }
        TBitmap bitmap;
        dib.AssignTo(bitmap);
    } catch (const Exception&) {
    }
}

}  // namespace fuzzbitmap

inline void FuzzBitmapOnce(const uint8_t* data, size_t size)
{
    fuzzbitmap::FuzzBmp(data, size);
    fuzzbitmap::FuzzPackedDib(data, size);
}
