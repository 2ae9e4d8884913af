/*
 * Builds, checks and edits packed bitmaps held in one byte vector, reading header fields
 * little-endian at BitmapInfoHeader offsets, and each header accessor returns 0 when the vector is
 * empty. ColorTableSize, HeaderSize, Bits and Row are recomputed from the header on every call, so
 * the pixel offset depends on the bit count, colours-used and compression fields. SetColor,
 * Palette and SetPalette convert between blue-green-red-0 table entries and palette entries.
 * AssignTo copies pixels out to a TBitmap; FromBitmap8 and Draw bring a TBitmap's pixels in as
 * indices into this table.
 */
#include "platform/TPackedDib.h"

#include "platform/AviError.h"
#include "platform/AviFormat.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

// Larger pictures than this are refused: their sizes would no longer fit the header's 32-bit fields.
constexpr int64_t kMaxImageBytes = std::numeric_limits<int32_t>::max();

// Shared failure for the constructor and FromBytes; [[noreturn]] lets callers write a bare call
// inside an if.
[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

bool ValidBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Signed read, because a negative height marks rows stored top row first.
int32_t GetLEI32(const uint8_t* p) { return static_cast<int32_t>(GetLE32(p)); }

} // namespace

TPackedDib::TPackedDib(int width, int height, int bitCount, int colors)
{
    // Up to 8 bits, colors may not exceed 2^bitCount; above that there is no table, so colors must
    // be 0. For example (10, 10, 4, 17) is refused because 4 bits allow 16 entries.
    if (width <= 0 || height <= 0 || !ValidBitCount(bitCount) || colors < 0 ||
        (bitCount <= 8 && colors > (1 << bitCount)) || (bitCount > 8 && colors != 0)) {
        InvalidBitmap();
    }
    // With rows padded to 4 bytes, a 10-pixel 8-bit row takes 12 bytes, so a 10×5 picture needs
    // 60. The product is in 64 bits and is checked before any allocation.
    const int64_t imageSize = DibRowBytes(width, bitCount) * height;
    if (imageSize > kMaxImageBytes) {
        InvalidBitmap();
    }
    // With colors 0, the full table is allocated (256 entries, 1024 bytes at 8 bits) while
    // biClrUsed stays 0; ColorTableSize reads that 0 as the full table, so both agree.
    const size_t tableEntries = bitCount <= 8 ? static_cast<size_t>(colors > 0 ? colors : 1 << bitCount) : 0;
    // Everything is zero-filled, so header fields not written below stay 0.
    bytes_.assign(kBitmapInfoHeaderSize + 4 * tableEntries + static_cast<size_t>(imageSize), 0);
    uint8_t* h = bytes_.data();
    PutLE32(h + BitmapInfoHeader::biSize, static_cast<uint32_t>(kBitmapInfoHeaderSize));
    PutLE32(h + BitmapInfoHeader::biWidth, static_cast<uint32_t>(width));
    // A positive height records bottom-up rows, which Row() reads from the sign.
    PutLE32(h + BitmapInfoHeader::biHeight, static_cast<uint32_t>(height));
    PutLE16(h + BitmapInfoHeader::biPlanes, 1);
    PutLE16(h + BitmapInfoHeader::biBitCount, static_cast<uint16_t>(bitCount));
    PutLE32(h + BitmapInfoHeader::biCompression, BI_RGB);
    PutLE32(h + BitmapInfoHeader::biSizeImage, static_cast<uint32_t>(imageSize));
    PutLE32(h + BitmapInfoHeader::biClrUsed, static_cast<uint32_t>(colors));
}

TPackedDib TPackedDib::FromBytes(std::vector<uint8_t> bytes)
{
    TPackedDib dib;
    dib.bytes_ = std::move(bytes);
    const std::vector<uint8_t>& b = dib.bytes_;
    // Only headers whose first field equals the 40-byte size are accepted; other header layouts
    // are refused.
    if (b.size() < kBitmapInfoHeaderSize || GetLE32(b.data()) != kBitmapInfoHeaderSize) {
        InvalidBitmap();
    }
    const int32_t width = GetLEI32(b.data() + BitmapInfoHeader::biWidth);
    const int32_t height = GetLEI32(b.data() + BitmapInfoHeader::biHeight);
    const int bitCount = GetLE16(b.data() + BitmapInfoHeader::biBitCount);
    const uint32_t colorsUsed = GetLE32(b.data() + BitmapInfoHeader::biClrUsed);
    // A negative height is allowed (top-down rows), but not 0, nor the minimum int32, whose
    // absolute value would overflow the int in Height().
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min() || !ValidBitCount(bitCount) ||
        (bitCount <= 8 && colorsUsed > (1u << bitCount))) {
        InvalidBitmap();
    }
    const int64_t rows = DibRowBytes(width, bitCount) * std::abs(static_cast<int64_t>(height));
    const uint32_t compression = dib.Compression();
    // BI_BITFIELDS counts as uncompressed: its rows are raw, and its three masks sit where the
    // colour table would be.
    const bool compressed = compression != BI_RGB && compression != BI_BITFIELDS;
    // HeaderSize is checked against the buffer first so that the subtraction below cannot wrap
    // around.
    if (rows > kMaxImageBytes || dib.HeaderSize() > b.size()) {
        InvalidBitmap();
    }
    const uint64_t available = b.size() - dib.HeaderSize();
    // Uncompressed rows must all be there; compressed data is as long as the header says.
    if ((!compressed && static_cast<uint64_t>(rows) > available) || (compressed && dib.ImageSize() > available)) {
        InvalidBitmap();
    }
    return dib;
}

int TPackedDib::Width() const { return Empty() ? 0 : GetLEI32(bytes_.data() + BitmapInfoHeader::biWidth); }

int TPackedDib::Height() const
{
    // The absolute value turns a top-down height of -5 into 5.
    return Empty() ? 0 : std::abs(GetLEI32(bytes_.data() + BitmapInfoHeader::biHeight));
}

int TPackedDib::BitCount() const { return Empty() ? 0 : GetLE16(bytes_.data() + BitmapInfoHeader::biBitCount); }

uint32_t TPackedDib::Compression() const
{
    return Empty() ? 0 : GetLE32(bytes_.data() + BitmapInfoHeader::biCompression);
}

uint32_t TPackedDib::ImageSize() const
{
    if (Empty()) {
        return 0;
    }
    const uint32_t stored = GetLE32(bytes_.data() + BitmapInfoHeader::biSizeImage);
    // A stored size is trusted when non-zero, and always for compressed data, where it cannot be
    // derived from the rows.
    if (stored != 0 || (Compression() != BI_RGB && Compression() != BI_BITFIELDS)) {
        return stored;
    }
    // Uncompressed bitmaps may leave the size out.
    return static_cast<uint32_t>(RowBytes() * Height());
}

uint32_t TPackedDib::ColorsUsed() const { return Empty() ? 0 : GetLE32(bytes_.data() + BitmapInfoHeader::biClrUsed); }

size_t TPackedDib::ColorTableSize() const
{
    if (Empty()) {
        return 0;
    }
    const int bitCount = BitCount();
    if (bitCount <= 8) {
        const uint32_t used = ColorsUsed();
        // At 4 bits, colours-used 0 gives 16 × 4 = 64 bytes, and colours-used 3 gives 12.
        return 4 * static_cast<size_t>(used > 0 ? used : 1u << bitCount);
    }
    return Compression() == BI_BITFIELDS ? 12 : 0;
}

int TPackedDib::RowBytes() const { return static_cast<int>(DibRowBytes(Width(), BitCount())); }

void TPackedDib::SetColor(int index, uint8_t red, uint8_t green, uint8_t blue)
{
    // Indices are bounded by the table's real size, so the write below stays inside the bytes.
    if (BitCount() > 8 || index < 0 || index >= ColorCount()) {
        throw EListError("Colour index out of range");
    }
    uint8_t* entry = ColorTable() + 4 * index;
    entry[0] = blue;
    entry[1] = green;
    entry[2] = red;
    entry[3] = 0;
}

HPALETTE TPackedDib::Palette() const
{
    if (Empty() || BitCount() > 8) {
        return nullptr;
    }
    std::vector<TPaletteEntry> entries(static_cast<size_t>(ColorCount()));
    const uint8_t* table = ColorTable();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Table entries are stored blue, green, red, so bytes 2, 1 and 0 give red, green and blue.
        entries[i] = TPaletteEntry{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    }
    return CreatePalette(entries);
}

void TPackedDib::SetPalette(const HPALETTE& palette)
{
    if (Empty() || BitCount() > 8) {
        return;
    }
    const int count = ColorCount();
    for (int i = 0; i < count; ++i) {
        // A null palette, or one shorter than the table, leaves the remaining entries black.
        if (palette && i < palette->EntryCount()) {
            const TPaletteEntry& e = palette->Entry(i);
            SetColor(i, e.peRed, e.peGreen, e.peBlue);
        } else {
            SetColor(i, 0, 0, 0);
        }
    }
}

uint8_t* TPackedDib::Row(int y)
{
    // The non-const form goes through the const one, so the bounds check lives in one place.
    return const_cast<uint8_t*>(static_cast<const TPackedDib*>(this)->Row(y));
}

const uint8_t* TPackedDib::Row(int y) const
{
    if (y < 0 || y >= Height()) {
        throw EInvalidGraphicOperation("Scan line index out of range");
    }
    const bool bottomUp = GetLEI32(bytes_.data() + BitmapInfoHeader::biHeight) > 0;
    // Bottom-up with height 5: y = 0 maps to stored row 4, and y = 4 to row 0.
    const int stored = bottomUp ? Height() - 1 - y : y;
    return Bits() + static_cast<size_t>(stored) * static_cast<size_t>(RowBytes());
}

void TPackedDib::OverlayColorTable(const std::vector<uint8_t>& format)
{
    if (Empty() || BitCount() > 8 || format.size() < kBitmapInfoHeaderSize) {
        return;
    }
    // A format whose colours-used field is 0 copies nothing, because the minimum below is then 0.
    const size_t wanted = GetLE32(format.data() + BitmapInfoHeader::biClrUsed);
    const size_t inFormat = (format.size() - kBitmapInfoHeaderSize) / 4;
    const size_t count = std::min({wanted, inFormat, static_cast<size_t>(ColorCount())});
    std::memcpy(ColorTable(), format.data() + kBitmapInfoHeaderSize, 4 * count);
}

void TPackedDib::SaveToBitmapFile(TStream& stream) const
{
    if (Empty()) {
        throw EInvalidGraphicOperation("Bitmap is empty");
    }
    std::array<uint8_t, 14> fileHeader{};
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    // Rows start right after the 14-byte file header and this bitmap's header and table; the
    // file-size field is left 0.
    PutLE32(fileHeader.data() + 10, static_cast<uint32_t>(14 + HeaderSize()));
    stream.WriteBuffer(fileHeader.data(), static_cast<int64_t>(fileHeader.size()));
    // Bytes past the header and image are not written, and a buffer shorter than the header's
    // image size is written only as far as it goes.
    const size_t length = std::min(Size(), HeaderSize() + ImageSize());
    stream.WriteBuffer(Data(), static_cast<int64_t>(length));
}

void TPackedDib::AssignTo(TBitmap& bitmap) const
{
    const int bitCount = BitCount();
    if (Empty() || Compression() != BI_RGB || (bitCount != 8 && bitCount != 24 && bitCount != 32)) {
        throw EInvalidGraphic("Bitmap image is not valid");
    }
    const int width = Width();
    const int height = Height();
    // The bitmap is emptied first, then given its format and palette, and only then sized.
    bitmap.SetSize(0, 0);
    if (bitCount == 8) {
        bitmap.SetPixelFormat(TPixelFormat::pf8bit);
        bitmap.SetPalette(Palette());
        bitmap.SetSize(width, height);
        for (int y = 0; y < height; ++y) {
            // An 8-bit row carries width index bytes; the source's row padding is not copied.
            std::memcpy(bitmap.ScanLine(y), Row(y), static_cast<size_t>(width));
        }
        return;
    }
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = Row(y);
        uint8_t* target = bitmap.ScanLine(y);
        if (bitCount == 24) {
            std::memcpy(target, source, static_cast<size_t>(width) * 3);
        } else {
            for (int x = 0; x < width; ++x) {
                // A 32-bit pixel's first three bytes (blue, green, red) are kept and the fourth is
                // dropped.
                std::memcpy(target + 3 * x, source + 4 * x, 3);
            }
        }
    }
}

TPackedDib TPackedDib::FromBitmap8(TBitmap& bitmap)
{
    if (bitmap.GetEmpty()) {
        throw EAviError(TAviError::aeBitmapInfo);
    }
    // The colors argument defaults to 0, so the full 256-entry table is allocated.
    TPackedDib dib(bitmap.GetWidth(), bitmap.GetHeight(), 8);
    if (bitmap.PixelFormat() == TPixelFormat::pf8bit) {
        // Palette entries missing from the bitmap's palette become black.
        dib.SetPalette(bitmap.GetPalette());
    } else {
        // A picture without its own 8-bit colours gets the colours it is nearest to in the
        // 216-colour cube, which every 8-bit picture of a stream can share.
        for (int i = 0; i < 216; ++i) {
            // Each step is 51, so i = 1 gives (0, 0, 51) and i = 215 gives white; entries 216–255
            // stay black from construction.
            dib.SetColor(i, static_cast<uint8_t>(i / 36 * 51), static_cast<uint8_t>(i / 6 % 6 * 51),
                         static_cast<uint8_t>(i % 6 * 51));
        }
    }
    // Pixels are mapped onto the table that was just filled.
    dib.Draw(bitmap, 0, 0);
    return dib;
}

void TPackedDib::Fill(uint8_t index)
{
    if (BitCount() != 8 || Compression() != BI_RGB) {
        throw EInvalidGraphicOperation("Bitmap is not an 8-bit bitmap");
    }
    // The whole pixel area is filled, including row padding.
    std::fill(Bits(), Bits() + static_cast<size_t>(RowBytes()) * static_cast<size_t>(Height()), index);
}

void TPackedDib::Draw(TBitmap& bitmap, int x, int y)
{
    if (BitCount() != 8 || Compression() != BI_RGB) {
        throw EInvalidGraphicOperation("Bitmap is not an 8-bit bitmap");
    }
    // Clipping in source coordinates: with x = -3, a 10-wide source and an 8-wide target, columns
    // 3..9 are copied to target columns 0..6.
    const int64_t left = std::max<int64_t>(0, -static_cast<int64_t>(x));
    const int64_t top = std::max<int64_t>(0, -static_cast<int64_t>(y));
    const int64_t right = std::min<int64_t>(bitmap.GetWidth(), static_cast<int64_t>(Width()) - x);
    const int64_t bottom = std::min<int64_t>(bitmap.GetHeight(), static_cast<int64_t>(Height()) - y);
    // A source lying wholly outside this picture draws nothing.
    if (left >= right || top >= bottom) {
        return;
    }
    // Not null here, because the bit count has been checked to be 8.
    const HPALETTE table = Palette();
    if (bitmap.PixelFormat() == TPixelFormat::pf8bit) {
        // Indices carry over unchanged when both tables agree; otherwise each source colour is
        // looked up once in this table.
        const HPALETTE source = bitmap.GetPalette();
        std::array<uint8_t, 256> map{};
        for (int i = 0; i < 256; ++i) {
            map[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
            // Indices beyond the source palette keep their own value.
            if (source && i < source->EntryCount()) {
                const TPaletteEntry& e = source->Entry(i);
                const bool same = i < table->EntryCount() && e.peRed == table->Entry(i).peRed &&
                                  e.peGreen == table->Entry(i).peGreen && e.peBlue == table->Entry(i).peBlue;
                if (!same) {
                    map[static_cast<size_t>(i)] = static_cast<uint8_t>(table->NearestIndex(e.peRed, e.peGreen, e.peBlue));
                }
            }
        }
        for (int64_t sy = top; sy < bottom; ++sy) {
            const uint8_t* from = bitmap.ScanLine(static_cast<int>(sy));
            uint8_t* to = Row(static_cast<int>(sy + y));
            for (int64_t sx = left; sx < right; ++sx) {
                // Any byte value indexes the 256-entry map, so the lookup stays in range.
                to[sx + x] = map[from[sx]];
            }
        }
        return;
    }
    // A converted copy gives blue-green-red triples for any source format and leaves the caller's
    // bitmap unchanged.
    TBitmap copy;
    copy.Assign(&bitmap);
    copy.SetPixelFormat(TPixelFormat::pf24bit);
    // Caches one nearest index per distinct colour, so NearestIndex runs once per colour rather
    // than once per pixel.
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (int64_t sy = top; sy < bottom; ++sy) {
        const uint8_t* from = copy.ScanLine(static_cast<int>(sy));
        uint8_t* to = Row(static_cast<int>(sy + y));
        for (int64_t sx = left; sx < right; ++sx) {
            const uint8_t* bgr = from + 3 * sx;
            const uint32_t key = static_cast<uint32_t>(bgr[0]) | static_cast<uint32_t>(bgr[1]) << 8 |
                                 static_cast<uint32_t>(bgr[2]) << 16;
            auto found = nearest.find(key);
            if (found == nearest.end()) {
                // NearestIndex takes red, green and blue, so the blue-green-red bytes are passed
                // in reverse.
                found = nearest.emplace(key, static_cast<uint8_t>(table->NearestIndex(bgr[2], bgr[1], bgr[0]))).first;
            }
            to[sx + x] = found->second;
        }
    }
}
