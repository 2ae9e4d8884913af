/*
 * Decodes a BMP file held in memory into a TBmpPicture whose rows run top to bottom, and encodes
 * such a picture back as a bottom-up BMP with a 40-byte header. ReadHeader accepts the 12-byte
 * OS/2 header, the 40-byte one and longer ones, and normalises them into Header; ReadColorTable
 * then reads the palette after it. DecodeBmp either expands RLE data through DecodeRle or copies
 * rows, rebuilding pixels only for bit-field layouts the picture has no format for. Malformed
 * input is refused with EInvalidGraphic thrown by Invalid.
 */
#include "platform/BmpFormat.h"

#include "platform/Exceptions.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_ALPHABITFIELDS = 6;
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

[[noreturn]] void Invalid()
{
    throw EInvalidGraphic("Bitmap image is not valid");
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// What the decoder needs from the info header, normalised: height always positive with topDown for
// row order, masks from the header or right after it, tableStart where the colour table begins in
// the file, with 3-byte entries for the 12-byte header and 4-byte ones otherwise.
struct Header {
    int width = 0;
    int height = 0;  // absolute
    bool topDown = false;
    int bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t tableStart = 0;
    size_t tableEntrySize = 4;
    size_t colorsUsed = 0;
};

Header ReadHeader(const uint8_t* data, size_t size)
{
    Header h;
    // 26 bytes hold the file header and the smallest, 12-byte info header.
    if (size < kFileHeaderSize + 12 || data[0] != 'B' || data[1] != 'M') {
        Invalid();
    }
    const uint32_t infoSize = U32(data + kFileHeaderSize);
    const uint8_t* info = data + kFileHeaderSize;
    if (infoSize == 12) {
        // The old OS/2 form: 16-bit sizes and three-byte colour table entries.
        h.width = U16(info + 4);
        // Read as unsigned, so topDown stays false.
        h.height = U16(info + 6);
        h.bits = U16(info + 10);
        h.tableEntrySize = 3;
    } else if (infoSize >= kInfoHeaderSize && infoSize <= size - kFileHeaderSize) {
        const int32_t width = static_cast<int32_t>(U32(info + 4));
        const int32_t height = static_cast<int32_t>(U32(info + 8));
        // INT32_MIN has no positive counterpart to take as the height.
        if (width <= 0 || height == 0 || height == INT32_MIN) {
            Invalid();
        }
        h.width = width;
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.bits = U16(info + 14);
        h.compression = U32(info + 16);
        h.colorsUsed = U32(info + 32);
        if (infoSize >= 52) {
            // Headers of 52 bytes or more carry the red, green and blue masks themselves, and 56
            // or more the alpha mask too.
            for (int i = 0; i < (infoSize >= 56 ? 4 : 3); ++i) {
                h.masks[i] = U32(info + 40 + 4 * i);
            }
        }
    } else {
        Invalid();
    }
    h.tableStart = kFileHeaderSize + infoSize;
    if (infoSize == kInfoHeaderSize && (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS)) {
        // With the short header the masks follow it, before any colour table.
        const size_t maskCount = h.compression == BI_BITFIELDS ? 3 : 4;
        if (h.tableStart + 4 * maskCount > size) {
            Invalid();
        }
        for (size_t i = 0; i < maskCount; ++i) {
            h.masks[i] = U32(data + h.tableStart + 4 * i);
        }
        h.tableStart += 4 * maskCount;
    }

    // Checked for every form, since the OS/2 sizes may be 0; the product is taken in 64 bits.
    if (h.width <= 0 || h.height <= 0 ||
        static_cast<int64_t>(h.width) * h.height > TBitmap::kMaxPixels) {
        Invalid();
    }
    switch (h.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Invalid();
    }
    switch (h.compression) {
    case BI_RGB: break;
    // RLE is only accepted bottom-up, the order in which DecodeRle fills lines.
    case BI_RLE8: if (h.bits != 8 || h.topDown) Invalid(); break;
    case BI_RLE4: if (h.bits != 4 || h.topDown) Invalid(); break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: if (h.bits != 16 && h.bits != 32) Invalid(); break;
    default: Invalid();
    }
    return h;
}

// Only pictures of 1, 4 or 8 bits have a table. A count of 0 means all 2^bits entries, and larger
// counts are cut to 2^bits, so an 8-bit file claiming 300 colours reads 256. File entries run
// blue, green, red; tableEnd is left at tableStart when there is no table.
std::vector<TPaletteEntry> ReadColorTable(const uint8_t* data, size_t size, const Header& h, size_t& tableEnd)
{
    std::vector<TPaletteEntry> colors;
    tableEnd = h.tableStart;
    if (h.bits > 8) {
        return colors;
    }
    const size_t full = size_t(1) << h.bits;
    const size_t count = h.colorsUsed == 0 ? full : std::min(h.colorsUsed, full);
    if (h.tableStart + count * h.tableEntrySize > size) {
        Invalid();
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + h.tableStart + i * h.tableEntrySize;
        colors.push_back(TPaletteEntry{e[2], e[1], e[0], 0});
    }
    tableEnd = h.tableStart + count * h.tableEntrySize;
    return colors;
}

// Pixel indices from RLE8/RLE4 data, one byte per pixel, top-down. Pixels the data skips stay 0;
// runs that would leave the picture are clipped. The column never passes the width and the line
// never passes the height by more than one delta, however many runs a line holds, so neither
// counter can overflow, and runs that fall outside cost no work.
std::vector<uint8_t> DecodeRle(const uint8_t* p, const uint8_t* end, const Header& h)
{
    const bool four = h.compression == BI_RLE4;
    std::vector<uint8_t> pixels(static_cast<size_t>(h.width) * static_cast<size_t>(h.height), 0);
    int x = 0;     // column, at most the width
    int line = 0;  // counted from the bottom, below the height while decoding
    // Writes count pixels from the column on, pixel i being value(i), and moves the column on.
    auto put = [&](int count, auto value) {
        // At column 10 of a 12-pixel line a run of 5 keeps 2 pixels; the rest is dropped.
        const int kept = std::min(count, h.width - x);
        uint8_t* row = pixels.data() + static_cast<size_t>(h.height - 1 - line) * static_cast<size_t>(h.width);
        for (int i = 0; i < kept; ++i) {
            row[x + i] = value(i);
        }
        x += kept;
    };
    while (p + 2 <= end && line < h.height) {
        const uint8_t count = p[0];
        const uint8_t value = p[1];
        p += 2;
        if (count > 0) {
            // An RLE4 run alternates the two nibbles of its byte, high first: value 0x12 gives 1,
            // 2, 1, 2.
            put(count, [&](int i) { return four ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value; });
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++line;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: right and up
            if (p + 2 > end) {
                Invalid();
            }
            // Moving right stops at the width; moving up may take the line past the height, which
            // ends the loop.
            x = std::min(x + p[0], h.width);
            line += p[1];
            p += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            // 5 RLE4 pixels take 3 bytes, padded to 4; 5 RLE8 pixels take 5, padded to 6.
            const size_t bytes = four ? (value + 1u) / 2u : value;
            const size_t padded = (bytes + 1u) & ~size_t(1);
            if (static_cast<size_t>(end - p) < bytes) {
                Invalid();
            }
            const uint8_t* run = p;
            put(value, [&](int i) { return four ? static_cast<uint8_t>(i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0F) : run[i]; });
            // A missing pad byte at the very end is tolerated.
            p += std::min(padded, static_cast<size_t>(end - p));
        }
    }
    return pixels;
}

// The position of the mask's lowest set bit; 0 for an empty mask.
int MaskShift(uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint8_t MaskChannel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) {
        return 0;
    }
    const int shift = MaskShift(mask);
    const uint32_t max = mask >> shift;
    // Scales the field to 0..255: a 5-bit field of 31 gives 255, and one of 16 gives 16 × 255 / 31
    // = 131.
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255u / max);
}

} // namespace

TBmpPicture DecodeBmp(const uint8_t* data, size_t size)
{
    const Header h = ReadHeader(data, size);
    size_t tableEnd = 0;
    TBmpPicture picture;
    picture.Width = h.width;
    picture.Height = h.height;
    picture.Colors = ReadColorTable(data, size, h, tableEnd);

    // Writers are not all careful with the offset field (some video decoders leave it 0); when it
    // points nowhere sensible the bits are taken to follow the colour table.
    size_t offset = U32(data + 10);
    if (offset < tableEnd || offset >= size) {
        offset = tableEnd;
    }
    const uint8_t* bits = data + offset;
    const size_t available = size - offset;
    const size_t sourceStride = static_cast<size_t>(BmpStride(h.width, h.bits));

    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        // RLE gives one index byte per pixel; the loop below packs them into rows of the picture's
        // own bit depth, two pixels to a byte for 4 bits, high nibble first.
        const std::vector<uint8_t> pixels = DecodeRle(bits, bits + available, h);
        picture.Format = h.bits;
        const size_t stride = static_cast<size_t>(BmpStride(h.width, h.bits));
        picture.Rows.assign(stride * static_cast<size_t>(h.height), 0);
        for (int y = 0; y < h.height; ++y) {
            uint8_t* row = picture.Rows.data() + stride * static_cast<size_t>(y);
            const uint8_t* src = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(h.width);
            for (int x = 0; x < h.width; ++x) {
                if (h.bits == 8) {
                    row[x] = src[x];
                } else {
                    row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? src[x] << 4 : src[x]);
                }
            }
        }
        return picture;
    }

    // Every row must be present; dividing avoids multiplying stride by height, and the stride is
    // positive because width and bits are.
    if (available / sourceStride < static_cast<size_t>(h.height)) {
        Invalid();
    }
    auto sourceRow = [&](int y) {
        const int stored = h.topDown ? y : h.height - 1 - y;
        return bits + sourceStride * static_cast<size_t>(stored);
    };

    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    const bool fields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    // 16-bit pixels without bit fields are 5-5-5.
    if (h.bits == 16 && !fields) {
        masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
    }
    // 32-bit pixels that are plain, or bit fields of the usual 8-8-8 layout, are copied as they
    // are; any other 32-bit fields are converted.
    const bool plain32 = h.bits == 32 && (!fields || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF));
    int format = h.bits;
    if (h.bits == 16) {
        if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) {
            format = 15;
        } else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) {
            format = 16;
        } else {
            format = 24;  // unusual fields: spelled out as 24-bit colour
        }
    } else if (h.bits == 32 && !plain32) {
        format = 32;
    }
    picture.Format = format;
    const size_t stride = static_cast<size_t>(BmpStride(h.width, format));
    picture.Rows.assign(stride * static_cast<size_t>(h.height), 0);

    // Rows whose layout the picture keeps are copied as they are; only 24-bit rows from unusual
    // 16-bit fields and 32-bit rows from unusual 32-bit fields are rebuilt pixel by pixel.
    const bool copyRows = h.bits <= 8 || h.bits == 24 || plain32 || format == 15 || format == 16;
    for (int y = 0; y < h.height; ++y) {
        const uint8_t* src = sourceRow(y);
        uint8_t* dst = picture.Rows.data() + stride * static_cast<size_t>(y);
        if (copyRows) {
            std::memcpy(dst, src, std::min(stride, sourceStride));
            continue;
        }
        const int bytesPerPixel = h.bits / 8;
        const int outBytes = format / 8;
        for (int x = 0; x < h.width; ++x) {
            const uint8_t* s = src + x * bytesPerPixel;
            // Each channel is extracted through its mask and written blue, green, red; for 32-bit
            // output the fourth byte stays 0.
            const uint32_t pixel = bytesPerPixel == 2 ? U16(s) : U32(s);
            uint8_t* d = dst + x * outBytes;
            d[0] = MaskChannel(pixel, masks[2]);
            d[1] = MaskChannel(pixel, masks[1]);
            d[2] = MaskChannel(pixel, masks[0]);
        }
    }
    return picture;
}

std::vector<uint8_t> EncodeBmp(const TBmpPicture& picture)
{
    // Format 15 is written as plain 16-bit pixels, which readers take as 5-5-5; format 16 needs
    // bit fields with the 5-6-5 masks right after the header.
    const int fileBits = picture.Format == 15 ? 16 : picture.Format;
    const bool fields = picture.Format == 16;
    size_t tableEntries = 0;
    if (picture.Format <= 8) {
        // At most 2^bits palette entries are written, and the header's colours-used count says how
        // many.
        tableEntries = std::min(picture.Colors.size(), size_t(1) << picture.Format);
    }
    const size_t tableSize = fields ? 12 : tableEntries * 4;
    const size_t stride = static_cast<size_t>(BmpStride(picture.Width, picture.Format));
    const size_t imageSize = stride * static_cast<size_t>(picture.Height);
    const size_t offset = kFileHeaderSize + kInfoHeaderSize + tableSize;

    std::vector<uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(offset + imageSize));
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, static_cast<uint32_t>(offset));

    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(picture.Width));
    // A positive height declares bottom-up rows, so the loop at the end writes the picture's last
    // row first.
    Put32(out, static_cast<uint32_t>(picture.Height));
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(fileBits));
    Put32(out, fields ? BI_BITFIELDS : BI_RGB);
    Put32(out, static_cast<uint32_t>(imageSize));
    Put32(out, 3780);  // 96 dots per inch, in dots per metre
    Put32(out, 3780);
    Put32(out, static_cast<uint32_t>(tableEntries));
    Put32(out, 0);

    if (fields) {
        Put32(out, 0xF800);
        Put32(out, 0x07E0);
        Put32(out, 0x001F);
    }
    for (size_t i = 0; i < tableEntries; ++i) {
        const TPaletteEntry& e = picture.Colors[i];
        out.push_back(e.peBlue);
        out.push_back(e.peGreen);
        out.push_back(e.peRed);
        out.push_back(0);
    }
    for (int y = picture.Height - 1; y >= 0; --y) {
        const uint8_t* row = picture.Rows.data() + stride * static_cast<size_t>(y);
        out.insert(out.end(), row, row + stride);
    }
    return out;
}
