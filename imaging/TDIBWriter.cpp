/*
 * Composes a bottom-up bitmap image in memory and hands it to the target bitmap as a complete
 * bitmap file. The constructor only checks the format and size. The first DIBRow builds the
 * header, the colour table and zeroed rows, and callers fill rows through the pointers it returns.
 * CommitToBitmap adds the 14-byte file header, frees the buffers and loads the bytes into the
 * bitmap; the destructor also commits and swallows any failure.
 */
#include "imaging/TDIBWriter.h"

#include "gif/GIFException.h"
#include "platform/BmpFormat.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t kHeaderSize = 40;
constexpr size_t kTableEntries = 256;

// Little-endian, which is how the bitmap header fields are stored.
void Put16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v)
{
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}

} // namespace

TDIBWriter::TDIBWriter(TBitmap& bitmap, HPALETTE palette, int height, int width, TPixelFormat pixelFormat)
    : TDIB(bitmap, pixelFormat), palette_(std::move(palette)), width_(width), height_(height)
{
    if (pixelFormat != TPixelFormat::pf8bit && pixelFormat != TPixelFormat::pf24bit) {
        throw GIFException("Unsupported PixelFormat");
    }
    if (width <= 0 || height <= 0) {
        throw GIFException("Invalid image dimensions");
    }
}

TDIBWriter::~TDIBWriter()
{
    try {
        CommitToBitmap();
    } catch (...) {
        // Destructors must not throw; the bitmap keeps what it had.
    }
}

void TDIBWriter::BuildDIB()
{
    const bool paletted = pixelFormat_ == TPixelFormat::pf8bit;
    const int bits = paletted ? 8 : 24;
    stride_ = BmpStride(width_, bits);
    const int paletteEntries = paletted ? std::min(PaletteEntryCount(palette_), static_cast<int>(kTableEntries)) : 0;
    try {
        // Too many pixels is handled like a failed allocation, so both cases surface as the same
        // EOutOfMemory.
        if (static_cast<int64_t>(width_) * height_ > TBitmap::kMaxPixels) {
            throw std::bad_alloc();
        }
        info_.assign(kHeaderSize + (paletted ? kTableEntries * 4 : 0), 0);
        bits_.assign(static_cast<size_t>(stride_) * static_cast<size_t>(height_), 0);
    } catch (const std::bad_alloc&) {
        // Both blocks are emptied so that the next DIBRow tries the whole build again.
        info_.clear();
        bits_.clear();
        throw EOutOfMemory("Failed to allocate memory for GIF DIB");
    }
    uint8_t* header = info_.data();
    Put32(header, kHeaderSize);
    Put32(header + 4, static_cast<uint32_t>(width_));
    Put32(header + 8, static_cast<uint32_t>(height_));  // positive: bottom-up
    Put16(header + 12, 1);
    Put16(header + 14, static_cast<uint32_t>(bits));
    Put32(header + 16, 0);  // no compression
    Put32(header + 20, 0);  // image size may be 0 when uncompressed
    // Colours used is 256 for 8 bits, so table entries past the palette's own stay zero, that is
    // black.
    Put32(header + 32, paletted ? kTableEntries : 0);
    Put32(header + 36, static_cast<uint32_t>(paletteEntries));
    for (int i = 0; i < paletteEntries; ++i) {
        const TPaletteEntry& e = palette_->Entry(i);
        uint8_t* quad = header + kHeaderSize + 4 * static_cast<size_t>(i);
        quad[0] = e.peBlue;
        quad[1] = e.peGreen;
        quad[2] = e.peRed;
    }
}

uint8_t* TDIBWriter::DIBRow(int row)
{
    if (info_.empty()) {
        BuildDIB();
    }
    if (bits_.empty()) {
        throw GIFException("Image has no DIB");
    }
    if (row < 0 || row >= height_) {
        throw EInvalidGraphicOperation("Scan line index out of range");
    }
    // Row 0 is the last stored row: with height 10, row 0 starts 9 strides in and row 9 at 0.
    return bits_.data() + static_cast<size_t>(stride_) * static_cast<size_t>(height_ - 1 - row);
}

void TDIBWriter::CommitToBitmap()
{
    if (bits_.empty()) {
        return;
    }
    // Pixel data follows the 14-byte file header: 54 bytes in for 24 bits, and 14 + 40 + 1024 =
    // 1078 for 8 bits.
    const size_t offset = 14 + info_.size();
    std::vector<uint8_t> file(offset + bits_.size());
    file[0] = 'B';
    file[1] = 'M';
    Put32(&file[2], static_cast<uint32_t>(file.size()));
    Put32(&file[10], static_cast<uint32_t>(offset));
    std::copy(info_.begin(), info_.end(), file.begin() + 14);
    std::copy(bits_.begin(), bits_.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    // Freeing the buffers before loading keeps the DIB and the loaded picture from being held at
    // the same time. It also makes a repeated commit return at once.
    info_.clear();
    bits_.clear();
    info_.shrink_to_fit();
    bits_.shrink_to_fit();
    bitmap_.LoadFromBytes(file.data(), file.size());
}
