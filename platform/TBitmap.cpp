/*
 * Keeps a picture as rows in bits_, laid out as in a BMP file: stride_ bytes per row, per
 * BmpStride, in one of several pixel formats. Paletted formats (1, 4 and 8 bits) index palette_.
 * Allocate alone sizes the storage, and it checks the memory budget first. Conversions go through
 * one 32-bit 0xFFRRGGBB value per pixel (ToRgb and FromRgb), or through QImage for drawing and
 * painting. BeginPaint hands out a QImage: for direct formats it wraps the storage itself, for
 * paletted ones it is a copy that EndPaint maps back to indices. Loading and saving use DecodeBmp
 * and EncodeBmp, and each change ends in Changed(this).
 */
#include "platform/TBitmap.h"

#include "platform/BmpFormat.h"
#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/PaletteSearch.h"
#include "platform/Stream.h"
#include "platform/TCanvas.h"
#include "platform/TPicture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace {

// Bits a pixel takes in a row (15-bit pixels are stored in 16-bit words).
int StorageBits(TPixelFormat format)
{
    // A 15-bit row of 3 pixels takes 6 bytes before padding.
    const int bits = PixelFormatBits(format);
    return bits == 15 ? 16 : bits;
}

int BmpFormatCode(TPixelFormat format)
{
    // pfDevice is saved as a 32-bit BMP.
    return format == TPixelFormat::pfDevice ? 32 : PixelFormatBits(format);
}

TPixelFormat FromBmpFormatCode(int code)
{
    // Any code not listed becomes pf32bit.
    switch (code) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 15: return TPixelFormat::pf15bit;
    case 16: return TPixelFormat::pf16bit;
    case 24: return TPixelFormat::pf24bit;
    default: return TPixelFormat::pf32bit;
    }
}

// With 1 bit, the most significant bit is the leftmost pixel: x = 10 reads byte 1, shifted right
// by 5. With 4 bits, even x is the high nibble. Any other bits value reads one whole byte.
inline int GetIndex(const uint8_t* row, int x, int bits)
{
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F;
    default: return row[x];
    }
}

inline void SetIndex(uint8_t* row, int x, int bits, int index)
{
    switch (bits) {
    case 1: {
        // Only this pixel's bit changes; any nonzero index sets it.
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(index != 0 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case 4:
        // The other pixel's nibble in the byte is kept.
        row[x >> 1] = (x & 1) == 0 ? static_cast<uint8_t>((row[x >> 1] & 0x0F) | (index << 4))
                                   : static_cast<uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
        break;
    default: row[x] = static_cast<uint8_t>(index); break;
    }
}

// Alpha is always 0xFF, so colours from any source compare equal by red, green and blue alone:
// Rgb(255, 0, 0) is 0xFFFF0000.
inline uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }
inline int RedOf(uint32_t c) { return (c >> 16) & 0xFF; }
inline int GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
inline int BlueOf(uint32_t c) { return c & 0xFF; }
// The top bits are repeated into the low ones, so the full range maps onto 0 to 255: Expand5(31) =
// 248 | 7 = 255, Expand5(16) = 132, Expand6(63) = 255.
inline int Expand5(int v) { return (v << 3) | (v >> 2); }
inline int Expand6(int v) { return (v << 2) | (v >> 4); }

// Colours of the 256 possible indices: the palette's entries, black beyond them.
std::array<uint32_t, 256> ColorTable(const HPALETTE& palette)
{
    // The table has 256 entries, so any index reads a colour, even one past the palette's last
    // entry; palette entries beyond 256 are not used.
    std::array<uint32_t, 256> table;
    table.fill(Rgb(0, 0, 0));
    if (palette) {
        for (int i = 0; i < palette->EntryCount() && i < 256; ++i) {
            const TPaletteEntry& e = palette->Entry(i);
            table[static_cast<size_t>(i)] = Rgb(e.peRed, e.peGreen, e.peBlue);
        }
    }
    return table;
}

// Writes a colour into a row of a 15-, 16-, 24- or 32-bit bitmap.
inline void StoreDirect(uint8_t* row, int x, int bits, uint32_t c)
{
    const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    switch (bits) {
    case 15:
    case 16: {
        // 15-bit packs 5-5-5 with red at bit 10 and the top bit clear; 16-bit packs 5-6-5. White
        // gives 0x7FFF and 0xFFFF, stored low byte first.
        const int v = bits == 15 ? ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3) : ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    }
    case 24:
        row[3 * x] = static_cast<uint8_t>(b);
        row[3 * x + 1] = static_cast<uint8_t>(g);
        row[3 * x + 2] = static_cast<uint8_t>(r);
        break;
    default:
        row[4 * x] = static_cast<uint8_t>(b);
        row[4 * x + 1] = static_cast<uint8_t>(g);
        row[4 * x + 2] = static_cast<uint8_t>(r);
        // The fourth byte of a 32-bit pixel is set opaque.
        row[4 * x + 3] = 0xFF;
        break;
    }
}

} // namespace

int PixelFormatBits(TPixelFormat format)
{
    switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit: return 15;
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice: return 32;
    // pfCustom, or any other value, gives 0.
    default: return 0;
    }
}

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

// A bitmap is empty when either side is 0, even if the other is not.
bool TBitmap::GetEmpty() const { return width_ == 0 || height_ == 0; }
void TBitmap::SetWidth(int value) { SetSize(value, height_); }
void TBitmap::SetHeight(int value) { SetSize(width_, value); }

void TBitmap::Allocate(int width, int height, TPixelFormat format)
{
    // Negative sizes count as 0.
    width = std::max(0, width);
    height = std::max(0, height);
    // Sizes come from files (a GIF's screen, a frame, a picture's header): refuse what the budget
    // does not allow, with a message that says why, before asking for the memory.
    const uint64_t storageBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                                  static_cast<uint64_t>(StorageBits(format)) / 8;
    MemoryBudget::Require(storageBytes, "A picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    // A second limit, on the pixel count alone, whatever the format.
    if (static_cast<int64_t>(width) * height > kMaxPixels) {
        throw EOutOfMemory("Out of memory");
    }
    const int stride = width == 0 ? 0 : BmpStride(width, StorageBits(format));
    try {
        // The rows start zeroed; a failed allocation raises EOutOfMemory, like a refusal by the
        // budget.
        bits_.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
    // The size and format fields change only after the storage exists, so a refusal leaves them as
    // they were.
    width_ = width;
    height_ = height;
    stride_ = stride;
    pixelFormat_ = format;
    // A paletted format without a palette gets the default one for its depth.
    if (IsPaletted() && !palette_) {
        palette_ = DefaultBitmapPalette(BitsPerPixel());
    }
}

void TBitmap::FillWhite()
{
    if (bits_.empty()) {
        return;
    }
    if (!IsPaletted()) {
        // All-ones is white in every direct format (5-5-5 leaves its top bit set, which readers ignore).
        std::fill(bits_.begin(), bits_.end(), 0xFF);
        // In 15-bit, each high byte becomes 0x7F, so every pixel is 0x7FFF; the row's padding
        // bytes stay 0xFF.
        if (pixelFormat_ == TPixelFormat::pf15bit) {
            for (int y = 0; y < height_; ++y) {
                uint8_t* row = ScanLine(y);
                for (int x = 0; x < width_; ++x) {
                    row[2 * x + 1] = 0x7F;
                }
            }
        }
        return;
    }
    // White is the palette entry nearest to pure white, or index 0 when there is no palette.
    const int white = palette_ ? palette_->NearestIndex(255, 255, 255) : 0;
    const int bits = BitsPerPixel();
    uint8_t pattern = static_cast<uint8_t>(white);
    // The byte repeats the index for every pixel it holds: with 4 bits, index 3 gives 0x33; with 1
    // bit, a nonzero index gives 0xFF.
    if (bits == 4) {
        pattern = static_cast<uint8_t>((white << 4) | white);
    } else if (bits == 1) {
        pattern = white != 0 ? 0xFF : 0x00;
    }
    std::fill(bits_.begin(), bits_.end(), pattern);
}

void TBitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // The same size returns at once, without Changed.
    if (width == width_ && height == height_) {
        return;
    }
    // A zero side drops the pixels, but stride_ still follows the width, just as Allocate sets it.
    if (width == 0 || height == 0) {
        bits_.clear();
        width_ = width;
        height_ = height;
        stride_ = width == 0 ? 0 : BmpStride(width, StorageBits(pixelFormat_));
        Changed(this);
        return;
    }
    // Keep what still fits at the top left; the rest of the new area is white.
    const std::vector<uint8_t> old = std::move(bits_);
    const int oldWidth = width_;
    const int oldHeight = height_;
    const int oldStride = stride_;
    Allocate(width, height, pixelFormat_);
    FillWhite();
    const int bits = StorageBits(pixelFormat_);
    const int keepWidth = std::min(oldWidth, width_);
    const int keepHeight = std::min(oldHeight, height_);
    // old is empty when the bitmap had a zero side, and then there is nothing to keep.
    for (int y = 0; y < keepHeight && !old.empty(); ++y) {
        const uint8_t* src = old.data() + static_cast<size_t>(oldStride) * static_cast<size_t>(y);
        uint8_t* dst = ScanLine(y);
        // From 8 bits up, whole bytes are copied (15-bit counts as 2 bytes). Sub-byte formats go
        // pixel by pixel, because the kept width may end in the middle of a byte: 3 pixels at 4
        // bits are 1.5 bytes.
        if (bits >= 8) {
            std::memcpy(dst, src, static_cast<size_t>(keepWidth) * static_cast<size_t>(bits / 8));
        } else {
            for (int x = 0; x < keepWidth; ++x) {
                SetIndex(dst, x, bits, GetIndex(src, x, bits));
            }
        }
    }
    Changed(this);
}

std::vector<uint32_t> TBitmap::ToRgb() const
{
    // One value per pixel, the rows in ScanLine order, each width_ values long.
    std::vector<uint32_t> rgb(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    const int bits = BitsPerPixel();
    const std::array<uint32_t, 256> table = ColorTable(palette_);
    uint32_t* out = rgb.data();
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = ScanLine(y);
        for (int x = 0; x < width_; ++x, ++out) {
            switch (bits) {
            case 1:
            case 4:
            // An index past the palette reads black, from ColorTable.
            case 8: *out = table[static_cast<size_t>(GetIndex(row, x, bits))]; break;
            case 15: {
                const int v = row[2 * x] | (row[2 * x + 1] << 8);
                *out = Rgb(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
                break;
            }
            case 16: {
                const int v = row[2 * x] | (row[2 * x + 1] << 8);
                *out = Rgb(Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31));
                break;
            }
            // Pixels are stored blue, green, red; the 32-bit fourth byte is ignored, and Rgb makes
            // every value opaque.
            case 24: *out = Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: *out = Rgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
            }
        }
    }
    return rgb;
}

// rgb must hold width_ × height_ values in ToRgb's order; they are stored in the current format
// and against the current palette.
void TBitmap::FromRgb(const std::vector<uint32_t>& rgb)
{
    const int bits = BitsPerPixel();
    const uint32_t* in = rgb.data();
    if (IsPaletted()) {
        TPaletteSearch search(palette_);
        uint32_t lastColor = 0;
        int lastIndex = -1;
        for (int y = 0; y < height_; ++y) {
            uint8_t* row = ScanLine(y);
            for (int x = 0; x < width_; ++x, ++in) {
                // The last search is reused while the colour repeats, so a run of one colour costs
                // one search; lastIndex < 0 forces the first search.
                if (lastIndex < 0 || *in != lastColor) {
                    lastColor = *in;
                    lastIndex = search.Nearest(static_cast<uint8_t>(RedOf(lastColor)), static_cast<uint8_t>(GreenOf(lastColor)),
                                               static_cast<uint8_t>(BlueOf(lastColor)));
                }
                SetIndex(row, x, bits, lastIndex);
            }
        }
        return;
    }
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = ScanLine(y);
        for (int x = 0; x < width_; ++x, ++in) {
            StoreDirect(row, x, bits, *in);
        }
    }
}

HPALETTE TBitmap::PaletteForColors(const std::vector<uint32_t>& rgb, int bits) const
{
    // room is the number of indices: 16 for 4 bits. The current palette is kept when it fits.
    const size_t room = size_t(1) << bits;
    if (palette_ && static_cast<size_t>(palette_->EntryCount()) <= room) {
        return palette_;
    }
    // The colours in order of first appearance, when they fit: then nothing changes colour.
    std::unordered_map<uint32_t, int> seen;
    std::vector<TPaletteEntry> entries;
    for (uint32_t c : rgb) {
        if (seen.emplace(c, 0).second) {
            // A colour past room (the seventeenth distinct colour for 4 bits) gives up on an exact
            // palette and uses the default one.
            if (entries.size() == room) {
                return DefaultBitmapPalette(bits);
            }
            entries.push_back(TPaletteEntry{static_cast<uint8_t>(RedOf(c)), static_cast<uint8_t>(GreenOf(c)),
                                            static_cast<uint8_t>(BlueOf(c)), 0});
        }
    }
    // No pixels means no colours, and the default palette is used.
    if (entries.empty()) {
        return DefaultBitmapPalette(bits);
    }
    return CreatePalette(entries);
}

int TBitmap::HighestIndexUsed() const
{
    // With no pixels the result stays −1, so no entries are needed.
    int highest = -1;
    const int bits = BitsPerPixel();
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = bits_.data() + static_cast<size_t>(y) * static_cast<size_t>(stride_);
        for (int x = 0; x < width_; ++x) {
            highest = std::max(highest, GetIndex(row, x, bits));
        }
    }
    return highest;
}

// A damaged file may list fewer colours than its pixels use. Viewers show such pixels black, so the
// table grows with black entries: the picture then converts and saves like any other, instead of
// failing later with a colour missing from its table.
void TBitmap::CoverEveryIndexUsed()
{
    // A palette of 10 entries with highest index 12 grows to 13 entries, entries 10 to 12 being
    // black.
    const int needed = HighestIndexUsed() + 1;
    std::vector<TPaletteEntry> entries;
    if (palette_) {
        entries = palette_->Entries();
    }
    if (needed <= static_cast<int>(entries.size())) {
        return;
    }
    entries.resize(static_cast<size_t>(needed), TPaletteEntry{0, 0, 0, 0});
    palette_ = CreatePalette(entries);
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    // The same format does nothing, and Changed is not called.
    if (format == pixelFormat_) {
        return;
    }
    if (format == TPixelFormat::pfCustom) {
        throw EInvalidGraphicOperation("Unsupported pixel format");
    }
    const int newBits = PixelFormatBits(format);
    // With no pixels, only the format and stride change; a paletted format gets the default
    // palette when there is none or it has more entries than the depth has indices.
    if (GetEmpty()) {
        pixelFormat_ = format;
        stride_ = width_ == 0 ? 0 : BmpStride(width_, StorageBits(format));
        if (newBits <= 8 && (!palette_ || palette_->EntryCount() > (1 << newBits))) {
            palette_ = DefaultBitmapPalette(newBits);
        }
        Changed(this);
        return;
    }

    // Between paletted formats whose palette and indices fit, the indices are kept as they are.
    if (IsPaletted() && newBits <= 8 && palette_ && palette_->EntryCount() <= (1 << newBits)) {
        const int oldBits = BitsPerPixel();
        bool fits = true;
        for (int y = 0; y < height_ && fits; ++y) {
            const uint8_t* row = ScanLine(y);
            for (int x = 0; x < width_; ++x) {
                // One index too large for the new depth, such as 20 going from 8 to 4 bits, sends
                // every pixel through colour conversion instead.
                if (GetIndex(row, x, oldBits) >= (1 << newBits)) {
                    fits = false;
                    break;
                }
            }
        }
        if (fits) {
            const std::vector<uint8_t> old = std::move(bits_);
            const int oldStride = stride_;
            Allocate(width_, height_, format);
            for (int y = 0; y < height_; ++y) {
                const uint8_t* src = old.data() + static_cast<size_t>(oldStride) * static_cast<size_t>(y);
                uint8_t* dst = ScanLine(y);
                for (int x = 0; x < width_; ++x) {
                    SetIndex(dst, x, newBits, GetIndex(src, x, oldBits));
                }
            }
            Changed(this);
            return;
        }
    }

    // This path converts every pixel to a colour, picks the palette before Allocate (which then
    // keeps it instead of putting in the default one), and stores each colour as its nearest index
    // or directly.
    const std::vector<uint32_t> rgb = ToRgb();
    if (newBits <= 8) {
        palette_ = PaletteForColors(rgb, newBits);
    }
    Allocate(width_, height_, format);
    FromRgb(rgb);
    Changed(this);
}

uint8_t* TBitmap::ScanLine(int y)
{
    // A row outside the bitmap throws instead of pointing outside the storage.
    if (y < 0 || y >= height_) {
        throw EInvalidGraphicOperation("Scan line index out of range");
    }
    return bits_.data() + static_cast<size_t>(stride_) * static_cast<size_t>(y);
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    if (y < 0 || y >= height_) {
        throw EInvalidGraphicOperation("Scan line index out of range");
    }
    return bits_.data() + static_cast<size_t>(stride_) * static_cast<size_t>(y);
}

void TBitmap::SetPalette(HPALETTE palette)
{
    // A paletted bitmap never has its palette taken away: null becomes the default one for its
    // depth.
    if (!palette && IsPaletted()) {
        palette = DefaultBitmapPalette(BitsPerPixel());
    }
    palette_ = std::move(palette);
    PaletteModified = true;
    Changed(this);
}

TColor TBitmap::PixelColor(int x, int y) const
{
    // A point off the bitmap gives clNone.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return clNone;
    }
    const uint8_t* row = ScanLine(y);
    const int bits = BitsPerPixel();
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        const int index = GetIndex(row, x, bits);
        // An index with no palette entry reads black, as in ColorTable.
        if (!palette_ || index >= palette_->EntryCount()) {
            return clBlack;
        }
        const TPaletteEntry& e = palette_->Entry(index);
        return RGBColor(e.peRed, e.peGreen, e.peBlue);
    }
    case 15: {
        const int v = row[2 * x] | (row[2 * x + 1] << 8);
        return RGBColor(static_cast<uint8_t>(Expand5((v >> 10) & 31)), static_cast<uint8_t>(Expand5((v >> 5) & 31)),
                        static_cast<uint8_t>(Expand5(v & 31)));
    }
    case 16: {
        const int v = row[2 * x] | (row[2 * x + 1] << 8);
        return RGBColor(static_cast<uint8_t>(Expand5((v >> 11) & 31)), static_cast<uint8_t>(Expand6((v >> 5) & 63)),
                        static_cast<uint8_t>(Expand5(v & 31)));
    }
    case 24: return RGBColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return RGBColor(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
}

void TBitmap::SetPixelColor(int x, int y, TColor color)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    const TColor rgb = ColorToRGB(color);
    const uint8_t r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    if (IsPaletted()) {
        // Paletted bitmaps store the nearest entry, or index 0 without a palette.
        SetIndex(ScanLine(y), x, BitsPerPixel(), palette_ ? palette_->NearestIndex(r, g, b) : 0);
    } else {
        StoreDirect(ScanLine(y), x, BitsPerPixel(), Rgb(r, g, b));
    }
    Changed(this);
}

TColor TBitmap::TransparentColor() const
{
    // In fixed mode the stored colour is returned; otherwise it is the colour of the pixel at x 0
    // in row height_ − 1, or clNone when the bitmap is empty.
    if (transparentMode_ == TTransparentMode::tmFixed) {
        return transparentColor_;
    }
    return GetEmpty() ? clNone : PixelColor(0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor color)
{
    transparentColor_ = color;
    // clDefault switches back to the automatic colour.
    transparentMode_ = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode mode)
{
    if (mode == transparentMode_) {
        return;
    }
    if (mode == TTransparentMode::tmFixed) {
        // The automatic colour is read before the mode changes, since TransparentColor answers by
        // the mode.
        transparentColor_ = TransparentColor();
    }
    transparentMode_ = mode;
    Changed(this);
}

std::unique_ptr<TBitmap> TBitmap::CreateMask() const
{
    return CreateMask(TransparentColor());
}

std::unique_ptr<TBitmap> TBitmap::CreateMask(TColor color) const
{
    auto mask = std::make_unique<TBitmap>();
    // The palette is set before the format, so the empty bitmap keeps the two-entry palette
    // instead of the default for 1 bit.
    mask->SetPalette(DefaultBitmapPalette(1));
    mask->SetPixelFormat(TPixelFormat::pf1bit);
    mask->SetSize(width_, height_);
    if (GetEmpty()) {
        return mask;
    }
    const TColor wanted = color == clNone ? clNone : ColorToRGB(color);
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = mask->ScanLine(y);
        // Each row, padding included, is cleared to index 0, then set to 1 where a pixel has the
        // wanted colour.
        std::memset(row, 0, static_cast<size_t>(mask->BytesPerLine()));
        for (int x = 0; x < width_; ++x) {
            if (PixelColor(x, y) == wanted) {
                SetIndex(row, x, 1, 1);
            }
        }
    }
    return mask;
}

TCanvas& TBitmap::Canvas()
{
    // The canvas is made on first use and then kept for this bitmap.
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>(*this);
    }
    return *canvas_;
}

void TBitmap::Assign(const TPersistent* source)
{
    if (source == this) {
        return;
    }
    // A null source empties the pixels, but the format and palette stay.
    if (source == nullptr) {
        bits_.clear();
        width_ = height_ = stride_ = 0;
        Changed(this);
        return;
    }
    if (const auto* other = dynamic_cast<const TBitmap*>(source)) {
        pixelFormat_ = other->pixelFormat_;
        width_ = other->width_;
        height_ = other->height_;
        stride_ = other->stride_;
        // The rows are copied byte for byte, stride included, so the two bitmaps hold the same
        // layout.
        bits_ = other->bits_;
        palette_ = other->palette_;
        transparentColor_ = other->transparentColor_;
        transparentMode_ = other->transparentMode_;
        SetTransparent(other->GetTransparent());
        PaletteModified = true;
        Changed(this);
        return;
    }
    if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
        // A picture hands over its graphic, which then goes through the cases above.
        Assign(picture->Graphic());
        return;
    }
    TGraphic::Assign(source);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect)
{
    if (GetEmpty()) {
        return;
    }
    if (GetTransparent()) {
        // Only pixels not of the transparent colour are drawn, through a mask built on each Draw.
        const std::unique_ptr<TBitmap> mask = CreateMask();
        MaskedStretchCopy(canvas, rect, *this, Bounds(0, 0, width_, height_), *mask);
        return;
    }
    canvas.DrawImage(rect, ToImage());
}

QImage TBitmap::ToImage() const
{
    if (GetEmpty()) {
        return QImage();
    }
    // Format_RGB32 takes the 0xFFRRGGBB values ToRgb makes, one 32-bit value per pixel, copied row
    // by row.
    QImage image(width_, height_, QImage::Format_RGB32);
    const std::vector<uint32_t> rgb = ToRgb();
    for (int y = 0; y < height_; ++y) {
        std::memcpy(image.scanLine(y), rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width_),
                    static_cast<size_t>(width_) * 4);
    }
    return image;
}

void TBitmap::FromImage(const QImage& image)
{
    // A null or zero-sized image empties the bitmap.
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        bits_.clear();
        width_ = height_ = stride_ = 0;
        Changed(this);
        return;
    }
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ||
        image.format() == QImage::Format_Indexed8) {
        // Format_MonoLSB is converted to Format_Mono, whose leftmost pixel is the high bit, as
        // GetIndex reads it.
        const bool mono = image.format() != QImage::Format_Indexed8;
        const QImage source = mono ? image.convertToFormat(QImage::Format_Mono) : image;
        std::vector<TPaletteEntry> entries;
        for (QRgb c : source.colorTable()) {
            entries.push_back(TPaletteEntry{static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                            static_cast<uint8_t>(qBlue(c)), 0});
        }
        // An image without a colour table leaves palette_ null, and Allocate then puts in the
        // default palette.
        palette_ = entries.empty() ? nullptr : CreatePalette(entries);
        Allocate(source.width(), source.height(), mono ? TPixelFormat::pf1bit : TPixelFormat::pf8bit);
        // 1-bit rows take (width + 7) / 8 bytes: 2 for width 10.
        const size_t rowBytes = mono ? static_cast<size_t>((width_ + 7) / 8) : static_cast<size_t>(width_);
        for (int y = 0; y < height_; ++y) {
            std::memcpy(ScanLine(y), source.constScanLine(y), rowBytes);
        }
        // Indices beyond the image's colour table get black entries.
        CoverEveryIndexUsed();
        PaletteModified = true;
        Changed(this);
        return;
    }
    // An image with alpha becomes 32-bit and keeps its alpha in the fourth byte; any other becomes
    // 24-bit.
    const bool alpha = image.hasAlphaChannel();
    const QImage source = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Allocate(source.width(), source.height(), alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    for (int y = 0; y < height_; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uint8_t* row = ScanLine(y);
        for (int x = 0; x < width_; ++x) {
            if (alpha) {
                row[4 * x] = static_cast<uint8_t>(qBlue(in[x]));
                row[4 * x + 1] = static_cast<uint8_t>(qGreen(in[x]));
                row[4 * x + 2] = static_cast<uint8_t>(qRed(in[x]));
                row[4 * x + 3] = static_cast<uint8_t>(qAlpha(in[x]));
            } else {
                row[3 * x] = static_cast<uint8_t>(qBlue(in[x]));
                row[3 * x + 1] = static_cast<uint8_t>(qGreen(in[x]));
                row[3 * x + 2] = static_cast<uint8_t>(qRed(in[x]));
            }
        }
    }
    Changed(this);
}

QImage TBitmap::WrapStorage()
{
    // The QImage reads and writes bits_ itself, with no copy, and is valid only while bits_ is not
    // reallocated; 32-bit and the other formats map to Format_RGB32.
    QImage::Format format = QImage::Format_RGB32;
    switch (pixelFormat_) {
    case TPixelFormat::pf15bit: format = QImage::Format_RGB555; break;
    case TPixelFormat::pf16bit: format = QImage::Format_RGB16; break;
    case TPixelFormat::pf24bit: format = QImage::Format_BGR888; break;
    default: break;
    }
    return QImage(bits_.data(), width_, height_, stride_, format);
}

QImage& TBitmap::BeginPaint()
{
    // Nested BeginPaint calls share one image; only the outermost call builds it.
    if (paintDepth_++ == 0) {
        if (GetEmpty()) {
            paintImage_ = QImage();
        } else if (IsPaletted()) {
            // Paletted pixels are painted on a colour copy; the original colours are kept so
            // EndPaint can tell which pixels changed.
            paintOriginal_ = ToRgb();
            paintImage_ = QImage(width_, height_, QImage::Format_RGB32);
            for (int y = 0; y < height_; ++y) {
                std::memcpy(paintImage_.scanLine(y), paintOriginal_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_),
                            static_cast<size_t>(width_) * 4);
            }
        } else {
            // Direct formats are painted straight into the storage, so EndPaint has nothing to
            // write back.
            paintImage_ = WrapStorage();
        }
    }
    return paintImage_;
}

void TBitmap::EndPaint()
{
    // An EndPaint with no matching BeginPaint is ignored, and inner ones only count down.
    if (paintDepth_ == 0 || --paintDepth_ > 0) {
        return;
    }
    // If the bitmap changed size during painting, the painted image is not written back.
    if (IsPaletted() && !paintImage_.isNull() && paintImage_.width() == width_ && paintImage_.height() == height_) {
        // Only pixels whose colour changed take a new index: untouched pixels keep theirs even
        // when the palette lists their colour twice.
        TPaletteSearch search(palette_);
        const int bits = BitsPerPixel();
        for (int y = 0; y < height_; ++y) {
            const QRgb* painted = reinterpret_cast<const QRgb*>(paintImage_.constScanLine(y));
            const uint32_t* original = paintOriginal_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
            uint8_t* row = ScanLine(y);
            for (int x = 0; x < width_; ++x) {
                // Alpha is forced to match ToRgb's values before comparing.
                const uint32_t c = painted[x] | 0xFF000000u;
                if (c != original[x]) {
                    SetIndex(row, x, bits, search.Nearest(static_cast<uint8_t>(RedOf(c)), static_cast<uint8_t>(GreenOf(c)),
                                                          static_cast<uint8_t>(BlueOf(c))));
                }
            }
        }
    }
    // Releasing the image ends its hold on the storage, or on the copy.
    paintImage_ = QImage();
    paintOriginal_.clear();
    Changed(this);
}

void TBitmap::LoadFromStream(TStream& stream)
{
    // Everything from the current position to the end is read; a negative remainder counts as 0.
    const int64_t size = std::max<int64_t>(0, stream.Size() - stream.Position());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.ReadBuffer(bytes.data(), size);
    LoadFromBytes(bytes.data(), bytes.size());
}

void TBitmap::LoadFromBytes(const uint8_t* data, size_t size)
{
    // No bytes gives an empty bitmap instead of a decoding error.
    if (size == 0) {
        bits_.clear();
        width_ = height_ = stride_ = 0;
        Changed(this);
        return;
    }
    // DecodeBmp gives the rows already in the storage layout, so they are moved in as they are and
    // stride_ is recomputed from the width.
    TBmpPicture picture = DecodeBmp(data, size);
    pixelFormat_ = FromBmpFormatCode(picture.Format);
    width_ = picture.Width;
    height_ = picture.Height;
    stride_ = BmpStride(width_, StorageBits(pixelFormat_));
    bits_ = std::move(picture.Rows);
    if (IsPaletted()) {
        // A paletted file that lists no colours gets the default palette for its depth.
        palette_ = picture.Colors.empty() ? DefaultBitmapPalette(BitsPerPixel()) : CreatePalette(picture.Colors);
        CoverEveryIndexUsed();
    } else {
        // Direct formats keep no palette.
        palette_ = nullptr;
    }
    PaletteModified = true;
    Changed(this);
}

void TBitmap::SaveToStream(TStream& stream)
{
    // An empty bitmap writes nothing to the stream.
    if (GetEmpty()) {
        return;
    }
    TBmpPicture picture;
    picture.Width = width_;
    picture.Height = height_;
    picture.Format = BmpFormatCode(pixelFormat_);
    // Colours are saved only for paletted formats.
    if (IsPaletted() && palette_) {
        picture.Colors = palette_->Entries();
    }
    picture.Rows = bits_;
    const std::vector<uint8_t> bytes = EncodeBmp(picture);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}
