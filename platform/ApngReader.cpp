/*
 * Reads an animated PNG held in memory and plays it back one screen at a time. The constructor
 * walks every chunk once (ReadChunks), checking CRCs, the header, sequence numbers and frame
 * bounds. For each frame it keeps the control values and pointers into the file's image data, so
 * the file's bytes must outlive the reader. Each call to Next inflates and unfilters one frame
 * (Decode, Inflate, Unfilter, PixelOf) and composes it onto the canvas that persists between
 * calls. It then copies the result as the screen shown and applies the frame's disposal to the
 * canvas, ready for the next call.
 */
#include "platform/ApngReader.h"

#include "platform/Exceptions.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The bytes every PNG file begins with; IsAnimated and ReadChunks both compare them first.
constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kChunkOverhead = 12;  // length, type, CRC
// Sides above this are refused, which keeps width times height, and the claims built on it, well
// within 64 bits.
constexpr int kLargestSide = 1 << 16;
// Used when a frame control gives a delay denominator of 0, so that the numerator counts
// hundredths of a second.
constexpr int kDefaultDenominator = 100;
constexpr uint8_t kAdam7Interlace = 1;

// Colour types as the PNG header numbers them.
enum : int { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };
// Disposal values: kDisposePrevious puts the frame's area back as it was before the frame was
// drawn.
enum : int { kDisposeNone = 0, kDisposeBackground = 1, kDisposePrevious = 2 };
enum : int { kBlendSource = 0, kBlendOver = 1 };

// Every refusal goes through here, so each message opens the same way for the user.
[[noreturn]] void Refuse(const std::string& why)
{
    throw EInvalidGraphic("The animated PNG cannot be read: " + why);
}

// PNG stores every number big-endian.
uint32_t U32(const uint8_t* at)
{
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}
uint16_t U16(const uint8_t* at) { return static_cast<uint16_t>((at[0] << 8) | at[1]); }

// Samples per pixel for a colour type; a palette pixel is one index sample.
int ChannelsOf(int colourType)
{
    switch (colourType) {
    case kGrey: return 1;
    case kRgb: return 3;
    case kPalette: return 1;
    case kGreyAlpha: return 2;
    case kRgba: return 4;
    default: return 0;
    }
}

// The bit depths the format allows for each colour type; ReadChunks refuses any other pair.
bool DepthFits(int colourType, int depth)
{
    switch (colourType) {
    case kGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgba: return depth == 8 || depth == 16;
    default: return false;
    }
}

// Picks whichever of left, up and up-left is closest to left + up − upLeft, with ties going to
// left, then up. Example: a = 10, b = 20, c = 15 gives p = 15 and distances 5, 5 and 0, so the
// result is c, 15.
uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// Composes src over dst, neither premultiplied.
uint32_t Over(uint32_t src, uint32_t dst)
{
    const uint32_t sa = src >> 24;
    // Fully opaque and fully clear sources skip the arithmetic.
    if (sa == 0xFF) {
        return src;
    }
    if (sa == 0) {
        return dst;
    }
    const uint32_t da = dst >> 24;
    // outA is never 0 here, since sa is at least 1. Each colour is then a rounded weighted mean.
    // Example: white at alpha 128 over opaque black gives outA = 65025, so alpha 255 and colour
    // (255·128·255 + 32512) / 65025 = 128.
    const uint32_t outA = sa * 255 + da * (255 - sa);  // scaled by 255
    uint32_t result = (outA + 127) / 255 << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        result |= ((s * sa * 255 + d * da * (255 - sa) + outA / 2) / outA) << shift;
    }
    return result;
}

}  // namespace

// A quick test that decodes nothing and checks no CRC. It answers true only when an acTL chunk
// comes before the first IDAT.
bool TApngReader::IsAnimated(const uint8_t* data, size_t size)
{
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    // Stops as soon as fewer than 8 bytes remain, since each step must read a chunk's length and
    // type.
    for (size_t at = sizeof kSignature; at + 8 <= size;) {
        const uint32_t length = U32(data + at);
        if (std::memcmp(data + at + 4, "acTL", 4) == 0) {
            return true;
        }
        // acTL must come before the image data, so reaching IDAT settles the answer. The length
        // test keeps the next step inside the buffer.
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0 || length > size - at - 8) {
            return false;
        }
        at += kChunkOverhead + length;
    }
    return false;
}

TApngReader::TApngReader(const uint8_t* data, size_t size)
{
    ReadChunks(data, size);
    // ReadChunks has already refused larger sides, so this product cannot overflow. Example: 100 x
    // 100 claims 4 · 10,000 · 4 = 160,000 bytes.
    const uint64_t pixels = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
    // The canvas, the screen shown and a frame's decoded pixels and saved area at most.
    claim_ = MemoryClaim(4 * pixels * sizeof(uint32_t), "Reading an animated PNG of " + std::to_string(width_) +
                                                            " x " + std::to_string(height_) + " pixels");
    // The canvas starts fully transparent, before the first frame is drawn.
    canvas_.assign(static_cast<size_t>(pixels), 0);
}

// Walks the chunks up to IEND or the end of the data, filling the size, pixel format, palette,
// transparency, play count and frames_. Any inconsistency throws through Refuse, so a constructed
// reader has at least one frame, each with image data.
void TApngReader::ReadChunks(const uint8_t* data, size_t size)
{
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        Refuse("it is no PNG file");
    }
    bool header = false, animated = false, ended = false;
    TFrame* current = nullptr;
    // Whether the still picture (IDAT) is the first frame: it is when a frame control comes
    // before it; otherwise the first frame's data comes in fdAT chunks like the others'.
    bool stillIsFrame = false;
    bool stillSeen = false;
    uint32_t expectedSequence = 0;
    size_t declaredFrames = 0;
    for (size_t at = sizeof kSignature; at < size && !ended;) {
        // Each chunk needs 12 bytes for its length, type and CRC. The body length is checked as a
        // subtraction, so a huge length cannot overflow a sum.
        if (size - at < kChunkOverhead) {
            Refuse("it is cut short");
        }
        const uint32_t length = U32(data + at);
        if (length > size - at - kChunkOverhead) {
            Refuse("it is cut short");
        }
        const uint8_t* type = data + at + 4;
        const uint8_t* body = type + 4;
        // The CRC covers the type and the body, not the length.
        const uLong crc = crc32(0, type, static_cast<uInt>(length + 4));
        if (crc != U32(body + length)) {
            Refuse("a chunk is damaged (its CRC does not match)");
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        at += kChunkOverhead + length;
        if (name == "IHDR") {
            if (length != 13 || header) {
                Refuse("its header is damaged");
            }
            // Clamped before the conversion so that a value above 2^31 cannot become negative; the
            // refusal below reports the values as written.
            width_ = static_cast<int>(std::min<uint32_t>(U32(body), kLargestSide + 1));
            height_ = static_cast<int>(std::min<uint32_t>(U32(body + 4), kLargestSide + 1));
            bitDepth_ = body[8];
            colourType_ = body[9];
            if (width_ <= 0 || height_ <= 0 || width_ > kLargestSide || height_ > kLargestSide) {
                Refuse("its size is " + std::to_string(U32(body)) + " x " + std::to_string(U32(body + 4)) + " pixels");
            }
            // Compression and filter method must both be 0.
            if (!DepthFits(colourType_, bitDepth_) || body[10] != 0 || body[11] != 0) {
                Refuse("its pixel format is unknown");
            }
            if (body[12] > kAdam7Interlace) {
                Refuse("its interlace method is unknown");
            }
            interlaced_ = body[12] == kAdam7Interlace;
            header = true;
        } else if (!header) {
            Refuse("it does not start with its header");
        } else if (name == "PLTE") {
            // At most 256 entries, each opaque until tRNS gives alphas.
            if (length % 3 != 0 || length / 3 > 256) {
                Refuse("its palette is damaged");
            }
            for (uint32_t i = 0; i < length / 3; ++i) {
                const uint8_t* c = body + 3 * i;
                palette_.push_back(0xFF000000u | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2]);
            }
        } else if (name == "tRNS") {
            // For a palette, tRNS sets the alphas of the entries read so far, in order; entries it
            // does not reach stay opaque. For grey and RGB it names one colour, compared at the
            // file's bit depth, that becomes fully transparent.
            if (colourType_ == kPalette) {
                for (uint32_t i = 0; i < length && i < palette_.size(); ++i) {
                    palette_[i] = (palette_[i] & 0xFFFFFFu) | (uint32_t{body[i]} << 24);
                }
            } else if (colourType_ == kGrey && length >= 2) {
                hasTransparentColour_ = true;
                transparentGrey_ = U16(body);
            } else if (colourType_ == kRgb && length >= 6) {
                hasTransparentColour_ = true;
                for (int c = 0; c < 3; ++c) {
                    transparentRgb_[c] = U16(body + 2 * c);
                }
            }
        } else if (name == "acTL") {
            if (length != 8) {
                Refuse("its animation control is damaged");
            }
            animated = true;
            // Compared with the number of frame controls once the walk ends.
            declaredFrames = U32(body);
            // Clamped to 65,535 so it fits an int whatever the file says.
            playCount_ = static_cast<int>(std::min<uint32_t>(U32(body + 4), 0xFFFF));
        } else if (name == "fcTL") {
            // Frame controls and fdAT chunks share one sequence starting at 0, and each must carry
            // the next number.
            if (length != 26 || U32(body) != expectedSequence++) {
                Refuse("a frame control is damaged or out of order");
            }
            TFrame frame;
            const uint32_t w = U32(body + 4), h = U32(body + 8), x = U32(body + 12), y = U32(body + 16);
            // The widths are compared by subtraction only after x and y are known to lie within
            // the canvas, so nothing wraps. Example: a 10-wide frame at x = 95 on a 100-wide
            // canvas is refused, because 10 > 100 − 95.
            if (w == 0 || h == 0 || x > static_cast<uint32_t>(width_) || y > static_cast<uint32_t>(height_) ||
                w > static_cast<uint32_t>(width_) - x || h > static_cast<uint32_t>(height_) - y) {
                Refuse("a frame lies outside the canvas");
            }
            frame.Width = static_cast<int>(w);
            frame.Height = static_cast<int>(h);
            frame.Left = static_cast<int>(x);
            frame.Top = static_cast<int>(y);
            frame.DelayNumerator = U16(body + 20);
            // Example: numerator 7 with denominator 0 lasts 7/100 s.
            frame.DelayDenominator = U16(body + 22) == 0 ? kDefaultDenominator : U16(body + 22);
            frame.Dispose = body[24];
            frame.Blend = body[25];
            if (frame.Dispose > kDisposePrevious || frame.Blend > kBlendOver) {
                Refuse("a frame's dispose or blend operation is unknown");
            }
            // Settled at the first frame control: the still picture is the first frame only when
            // no IDAT has come before it.
            stillIsFrame = frames_.empty() ? !stillSeen : stillIsFrame;
            frames_.push_back(std::move(frame));
            current = &frames_.back();
        } else if (name == "IDAT") {
            stillSeen = true;
            // Image data before any frame control is the still picture, not part of the animation.
            if (current != nullptr && frames_.size() == 1) {
                current->Pieces.push_back(body);
                current->PieceSizes.push_back(length);
            }
        } else if (name == "fdAT") {
            // When the still picture is the first frame, fdAT may belong only to later frames. Its
            // data starts after the 4-byte sequence number.
            if (length < 4 || U32(body) != expectedSequence++ || current == nullptr || (stillIsFrame && frames_.size() < 2)) {
                Refuse("frame data is damaged or out of order");
            }
            current->Pieces.push_back(body + 4);
            current->PieceSizes.push_back(length - 4);
        } else if (name == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            Refuse("it holds a chunk it needs that this program does not know (" + name + ")");
        }
    }
    // After the walk, the header must have come and acTL must mark the file animated. The frame
    // controls must also match the declared count, and every frame must hold data.
    if (!header) {
        Refuse("it is cut short");
    }
    if (!animated) {
        Refuse("it is a still picture");
    }
    if (frames_.empty() || frames_.size() != declaredFrames) {
        Refuse("it declares " + std::to_string(declaredFrames) + " frames and holds " + std::to_string(frames_.size()));
    }
    if (std::any_of(frames_.begin(), frames_.end(), [](const TFrame& f) { return f.Pieces.empty(); })) {
        Refuse("a frame has no image data");
    }
    if (colourType_ == kPalette && palette_.empty()) {
        Refuse("its palette is missing");
    }
}

namespace {

// Where one pass of a picture's pixels lies: its first pixel and the steps between its pixels.
struct TPass {
    int Left;
    int Top;
    int StepX;
    int StepY;

    // The number of pixels from Left, stepping by StepX, rounded up; 0 when the picture is too
    // narrow. Example: width 10 with pass {4, 0, 8, 8} gives (10 − 4 + 7) / 8 = 1 pixel, at x = 4.
    int Width(int pictureWidth) const { return pictureWidth > Left ? (pictureWidth - Left + StepX - 1) / StepX : 0; }
    int Height(int pictureHeight) const
    {
        return pictureHeight > Top ? (pictureHeight - Top + StepY - 1) / StepY : 0;
    }
};

// A picture without interlacing is one pass over every pixel.
constexpr TPass kWholePicture[] = {{0, 0, 1, 1}};
// Adam7: seven passes, each a coarser or shifted grid, so that a browser can show a rough picture
// early; each pass is filtered as a picture of its own.
constexpr TPass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Undoes PNG's row filters in place: height rows of a filter byte and rowBytes bytes each.
void Unfilter(uint8_t* rows, int height, size_t rowBytes, size_t pixelBytes)
{
    // The row above the first is read as zeros, and so are bytes before the first pixel.
    // pixelBytes is at least 1, so sub-byte depths look back one byte.
    std::vector<uint8_t> previous(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + static_cast<size_t>(y) * (rowBytes + 1);
        const uint8_t filter = row[0];
        uint8_t* line = row + 1;
        for (size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= pixelBytes ? line[i - pixelBytes] : 0;
            const int up = previous[i];
            const int upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
            switch (filter) {
            case 0: break;
            case 1: line[i] = static_cast<uint8_t>(line[i] + left); break;
            case 2: line[i] = static_cast<uint8_t>(line[i] + up); break;
            // The average filter adds the floor of the mean of left and up.
            case 3: line[i] = static_cast<uint8_t>(line[i] + (left + up) / 2); break;
            case 4: line[i] = static_cast<uint8_t>(line[i] + Paeth(left, up, upLeft)); break;
            default: Refuse("a row's filter is unknown");
            }
        }
        // The unfiltered row becomes "up" for the next row.
        std::copy(line, line + rowBytes, previous.begin());
    }
}

}  // namespace

// Feeds the frame's pieces, in file order, into one zlib stream that fills a buffer of exactly
// `expected` bytes. Inflation stops once the buffer is full, so any data beyond it is not read. A
// stream that ends or fails before filling it is refused.
std::vector<uint8_t> TApngReader::Inflate(const TFrame& frame, size_t expected) const
{
    std::vector<uint8_t> raw(expected);
    z_stream stream{};
    // A failure to set up zlib is reported as a lack of memory.
    if (inflateInit(&stream) != Z_OK) {
        throw EOutOfMemory("The animated PNG's pictures could not be inflated");
    }
    stream.next_out = raw.data();
    stream.avail_out = static_cast<uInt>(raw.size());
    int status = Z_OK;
    for (size_t i = 0; i < frame.Pieces.size() && status == Z_OK; ++i) {
        stream.next_in = const_cast<Bytef*>(frame.Pieces[i]);
        stream.avail_in = static_cast<uInt>(frame.PieceSizes[i]);
        while (stream.avail_in > 0 && status == Z_OK && stream.avail_out > 0) {
            status = inflate(&stream, Z_NO_FLUSH);
        }
    }
    const bool complete = stream.avail_out == 0;
    inflateEnd(&stream);
    if (!complete || (status != Z_OK && status != Z_STREAM_END)) {
        Refuse("a frame's pixels are damaged or cut short");
    }
    return raw;
}

// Turns pixel x of one unfiltered row into a 0xAARRGGBB word that is not premultiplied.
uint32_t TApngReader::PixelOf(const uint8_t* line, int x) const
{
    const int channels = ChannelsOf(colourType_);
    const size_t pixelBytes = std::max<size_t>(1, static_cast<size_t>(channels * bitDepth_) / 8);
    const auto sample = [&](int channel) -> uint16_t {
        if (bitDepth_ < 8) {
            const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bitDepth_);
            // Sub-byte samples are packed from the most significant bit. Example: depth 2 and x =
            // 5 give bit 10, byte 1, shift 8 − 2 − 2 = 4 and mask 3.
            return static_cast<uint16_t>((line[bit / 8] >> (8 - bitDepth_ - bit % 8)) & ((1 << bitDepth_) - 1));
        }
        const size_t at = static_cast<size_t>(x) * pixelBytes + static_cast<size_t>(channel) * (bitDepth_ / 8);
        return bitDepth_ == 16 ? U16(line + at) : line[at];
    };
    const auto eight = [this](uint16_t value) -> uint32_t {
        // Scales a sample to 8 bits. 16-bit samples keep their high byte, and lower depths are
        // stretched so that their largest value becomes 255 (depth 2: 1 → 85, 3 → 255).
        return bitDepth_ == 16 ? value >> 8 : bitDepth_ == 8 ? value : value * 255u / ((1u << bitDepth_) - 1);
    };
    switch (colourType_) {
    case kPalette: {
        const uint16_t index = sample(0);
        // An index beyond the palette gives opaque black.
        return index < palette_.size() ? palette_[index] : 0xFF000000u;
    }
    case kGrey: {
        const uint16_t g = sample(0);
        const uint32_t v = eight(g);
        // The transparent grey is compared with the sample as stored, before scaling.
        return (hasTransparentColour_ && g == transparentGrey_ ? 0u : 0xFF000000u) | v << 16 | v << 8 | v;
    }
    case kGreyAlpha: {
        const uint32_t v = eight(sample(0));
        return eight(sample(1)) << 24 | v << 16 | v << 8 | v;
    }
    case kRgb: {
        const uint16_t r = sample(0), g = sample(1), b = sample(2);
        const bool clear =
            hasTransparentColour_ && r == transparentRgb_[0] && g == transparentRgb_[1] && b == transparentRgb_[2];
        return (clear ? 0u : 0xFF000000u) | eight(r) << 16 | eight(g) << 8 | eight(b);
    }
    default:
        // Only kRgba reaches here, since the header's colour type was checked.
        return eight(sample(3)) << 24 | eight(sample(0)) << 16 | eight(sample(1)) << 8 | eight(sample(2));
    }
}

// Returns the frame's Width × Height pixels as rows from the top. For an Adam7 frame, each pass is
// unfiltered on its own and its pixels are scattered to their grid positions.
std::vector<uint32_t> TApngReader::Decode(const TFrame& frame) const
{
    const size_t bitsPerPixel = static_cast<size_t>(ChannelsOf(colourType_)) * static_cast<size_t>(bitDepth_);
    const size_t pixelBytes = std::max<size_t>(1, bitsPerPixel / 8);
    const auto rowBytesOf = [bitsPerPixel](int width) { return (static_cast<size_t>(width) * bitsPerPixel + 7) / 8; };
    const TPass* passes = interlaced_ ? std::begin(kAdam7) : std::begin(kWholePicture);
    const TPass* passesEnd = interlaced_ ? std::end(kAdam7) : std::end(kWholePicture);
    // A pass without pixels has no rows, not even their filter bytes.
    size_t expected = 0;
    for (const TPass* pass = passes; pass != passesEnd; ++pass) {
        const int width = pass->Width(frame.Width);
        if (width > 0) {
            expected += static_cast<size_t>(pass->Height(frame.Height)) * (rowBytesOf(width) + 1);
        }
    }
    // Claims the inflated bytes and the frame's pixels from the budget for as long as decoding
    // lasts.
    MemoryClaim working(expected + static_cast<uint64_t>(frame.Width) * static_cast<uint64_t>(frame.Height) * 4,
                        "Reading a frame of an animated PNG");
    std::vector<uint8_t> raw = Inflate(frame, expected);
    std::vector<uint32_t> pixels(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height));
    uint8_t* rows = raw.data();
    for (const TPass* pass = passes; pass != passesEnd; ++pass) {
        const int width = pass->Width(frame.Width);
        const int height = pass->Height(frame.Height);
        if (width == 0 || height == 0) {
            continue;
        }
        const size_t rowBytes = rowBytesOf(width);
        Unfilter(rows, height, rowBytes, pixelBytes);
        for (int y = 0; y < height; ++y) {
            const uint8_t* line = rows + static_cast<size_t>(y) * (rowBytes + 1) + 1;
            const size_t target = static_cast<size_t>(pass->Top + y * pass->StepY) * static_cast<size_t>(frame.Width);
            for (int x = 0; x < width; ++x) {
                pixels[target + static_cast<size_t>(pass->Left + x * pass->StepX)] = PixelOf(line, x);
            }
        }
        // The passes lie one after another in the inflated data.
        rows += static_cast<size_t>(height) * (rowBytes + 1);
    }
    return pixels;
}

// Adds every frame's delay in seconds and rounds once, so the result equals the end Next gives for
// the last screen.
int64_t TApngReader::LengthMilliseconds() const
{
    double seconds = 0;
    for (const TFrame& frame : frames_) {
        seconds += static_cast<double>(frame.DelayNumerator) / frame.DelayDenominator;
    }
    return std::llround(seconds * 1000);
}

// Gives the frames in file order, one per call. Once all have been given, it returns false and
// leaves the canvas as it was.
bool TApngReader::Next(const uint32_t*& screen, int64_t& endMilliseconds)
{
    if (next_ >= frames_.size()) {
        return false;
    }
    const TFrame& frame = frames_[next_];
    const std::vector<uint32_t> pixels = Decode(frame);
    const auto at = [this, &frame](int x, int y) {
        return static_cast<size_t>(frame.Top + y) * static_cast<size_t>(width_) + static_cast<size_t>(frame.Left + x);
    };
    // The first frame's "previous" is the empty canvas, as the format says.
    const int dispose = next_ == 0 && frame.Dispose == kDisposePrevious ? kDisposeBackground : frame.Dispose;
    std::vector<uint32_t> saved;
    // Only a frame that will be undone by restoring saves the area it covers, and it does so
    // before drawing.
    if (dispose == kDisposePrevious) {
        saved.reserve(pixels.size());
        for (int y = 0; y < frame.Height; ++y) {
            for (int x = 0; x < frame.Width; ++x) {
                saved.push_back(canvas_[at(x, y)]);
            }
        }
    }
    for (int y = 0; y < frame.Height; ++y) {
        for (int x = 0; x < frame.Width; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.Width) + static_cast<size_t>(x)];
            uint32_t& target = canvas_[at(x, y)];
            // Source blending replaces the area's pixels, alpha included; Over composes onto what
            // the canvas already holds.
            target = frame.Blend == kBlendOver ? Over(pixel, target) : pixel;
        }
    }
    // The screen is copied before disposal, so the caller sees this frame while the canvas is
    // already prepared for the next one.
    shown_ = canvas_;
    for (int y = 0; y < frame.Height; ++y) {
        for (int x = 0; x < frame.Width; ++x) {
            // Background disposal clears the area to transparent; kDisposeNone leaves the canvas
            // as drawn.
            if (dispose == kDisposeBackground) {
                canvas_[at(x, y)] = 0;
            } else if (dispose == kDisposePrevious) {
                canvas_[at(x, y)] = saved[static_cast<size_t>(y) * static_cast<size_t>(frame.Width) + static_cast<size_t>(x)];
            }
        }
    }
    // The running total stays in seconds and each end is rounded on its own, so rounding does not
    // build up. Example: three frames of 1/30 s end at 33, 67 and 100 ms.
    endSeconds_ += static_cast<double>(frame.DelayNumerator) / frame.DelayDenominator;
    endMilliseconds = std::llround(endSeconds_ * 1000);
    // screen points into shown_, which the next call overwrites.
    screen = shown_.data();
    ++next_;
    return true;
}
