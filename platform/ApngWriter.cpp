#include "platform/ApngWriter.h"

#include "platform/Exceptions.h"
#include "platform/MemoryClaim.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kClear = 0;  // every fully transparent pixel, whatever its colour
constexpr size_t kPaletteSize = 256;
constexpr uint16_t kLongestDelay = 65535;
constexpr int kLargestSide = 65535;
// The zlib level that ranks the ways of storing a frame: fast, and it orders them as the best level does.
constexpr int kRankingLevel = 3;

// Chunk field values (PNG and APNG specifications).
constexpr uint8_t kBitDepth = 8;
constexpr uint8_t kPaletteColour = 3;
constexpr uint8_t kRgbaColour = 6;
constexpr uint8_t kDisposeNone = 0;
constexpr uint8_t kBlendSource = 0;
constexpr uint8_t kBlendOver = 1;
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterPaeth = 4;
constexpr int kFilterCount = 5;
constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsOpaque(uint32_t pixel) { return (pixel & kAlphaMask) == kAlphaMask; }
uint32_t Normal(uint32_t pixel) { return (pixel & kAlphaMask) == 0 ? kClear : pixel; }

struct TRectangle {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// One frame waiting to be written: the rectangle it draws, its pixels and how long it shows.
// Pixels kept until the file is written, deflated quickly: the frame count and the choice of a
// palette are known only at the end, and a long animation's changed rectangles held as they are
// would take eight bytes a pixel.
class TPackedPixels {
public:
    TPackedPixels() = default;
    explicit TPackedPixels(const std::vector<uint32_t>& pixels) : count_(pixels.size())
    {
        if (pixels.empty()) {
            return;
        }
        const auto* bytes = reinterpret_cast<const Bytef*>(pixels.data());
        const uLong length = static_cast<uLong>(pixels.size() * sizeof(uint32_t));
        uLongf size = compressBound(length);
        packed_.resize(size);
        if (compress2(packed_.data(), &size, bytes, length, Z_BEST_SPEED) != Z_OK) {
            throw EOutOfMemory("The APNG's pictures could not be kept");
        }
        packed_.resize(size);
        packed_.shrink_to_fit();
    }

    bool Empty() const { return count_ == 0; }
    size_t PackedBytes() const { return packed_.size(); }

    std::vector<uint32_t> Unpack() const
    {
        std::vector<uint32_t> pixels(count_);
        uLongf size = static_cast<uLongf>(count_ * sizeof(uint32_t));
        if (count_ > 0 && (uncompress(reinterpret_cast<Bytef*>(pixels.data()), &size, packed_.data(),
                                      static_cast<uLong>(packed_.size())) != Z_OK ||
                           size != count_ * sizeof(uint32_t))) {
            throw EOutOfMemory("The APNG's pictures could not be read back");
        }
        return pixels;
    }

private:
    size_t count_ = 0;
    std::vector<uint8_t> packed_;
};

struct TPendingFrame {
    TRectangle Area;
    TPackedPixels Source;  // the new screen's pixels in the rectangle
    TPackedPixels Over;    // the same with unchanged pixels clear; empty when OVER cannot be used
    int64_t Length = 0;    // ticks
};

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}
void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutU32(out, static_cast<uint32_t>(crc));
}

uint8_t Paeth(int left, int up, int upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return static_cast<uint8_t>(left);
    }
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// The row filtered with one of PNG's five filters; bytesPerPixel apart are a pixel's neighbours.
void FilterRow(int filter, const uint8_t* row, const uint8_t* above, size_t size, size_t bytesPerPixel, uint8_t* out)
{
    for (size_t i = 0; i < size; ++i) {
        const int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
        const int up = above != nullptr ? above[i] : 0;
        const int upLeft = above != nullptr && i >= bytesPerPixel ? above[i - bytesPerPixel] : 0;
        int predicted = 0;
        switch (filter) {
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) / 2; break;
        case kFilterPaeth: predicted = Paeth(left, up, upLeft); break;
        default: break;
        }
        out[i] = static_cast<uint8_t>(row[i] - predicted);
    }
}

// The sum of the filtered bytes taken as signed: the usual guess of which filter deflates best.
uint64_t Cost(const uint8_t* filtered, size_t size)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<int8_t>(filtered[i]))));
    }
    return sum;
}

struct TDelay {
    uint16_t Numerator = 0;
    uint16_t Denominator = 1;
};

// ticks / ticksPerSecond seconds as a fraction of 16-bit parts: in the writer's own unit while
// that holds it (hundredths: up to 655 seconds), beyond (screens that stay unchanged together for
// longer) in the finest coarser unit that holds it exactly, else in whole seconds.
TDelay DelayOf(int64_t ticks, int ticksPerSecond)
{
    const auto inUnit = [ticks, ticksPerSecond](int perSecond) -> std::optional<TDelay> {
        const int64_t scaled = ticks * perSecond;
        if (perSecond > kLongestDelay || scaled % ticksPerSecond != 0 || scaled / ticksPerSecond > kLongestDelay) {
            return std::nullopt;
        }
        return TDelay{static_cast<uint16_t>(scaled / ticksPerSecond), static_cast<uint16_t>(perSecond)};
    };
    if (const std::optional<TDelay> delay = inUnit(ticksPerSecond)) {
        return *delay;
    }
    for (const int perSecond : {500, 250, 200, 100, 50, 25, 20, 10, 5, 4, 2, 1}) {
        if (perSecond < ticksPerSecond) {
            if (const std::optional<TDelay> delay = inUnit(perSecond)) {
                return *delay;
            }
        }
    }
    const int64_t seconds = (ticks + ticksPerSecond / 2) / ticksPerSecond;
    return TDelay{static_cast<uint16_t>(std::min<int64_t>(seconds, kLongestDelay)), 1};
}

class TApngWriter final : public TAnimationFileWriter {
public:
    explicit TApngWriter(const TAnimationFileSettings& settings) : settings_(settings)
    {
        if (settings.TicksPerSecond <= 0) {
            throw EInvalidGraphicOperation("An APNG's times need a unit");
        }
        if (settings.Width <= 0 || settings.Height <= 0 || settings.Width > kLargestSide ||
            settings.Height > kLargestSide) {
            throw EInvalidGraphicOperation("An APNG of " + std::to_string(settings.Width) + " x " +
                                           std::to_string(settings.Height) + " pixels cannot be made");
        }
        const size_t pixels = static_cast<size_t>(settings.Width) * static_cast<size_t>(settings.Height);
        claim_ = MemoryClaim(2 * pixels * sizeof(uint32_t), "Writing an APNG of " + std::to_string(settings.Width) +
                                                                " x " + std::to_string(settings.Height) + " pixels");
        shown_.resize(pixels);
    }

    void Add(const uint32_t* screen, int64_t start) override
    {
        if (!frames_.empty()) {
            frames_.back().Length = start - lastStart_;
        }
        const size_t count = shown_.size();
        std::vector<uint32_t> next(screen, screen + count);
        std::transform(next.begin(), next.end(), next.begin(), Normal);
        if (frames_.empty()) {
            Keep(TRectangle{0, 0, settings_.Width, settings_.Height}, next, false);
        } else {
            const TRectangle changed = ChangedArea(next);
            if (changed.Width == 0) {
                // Nothing changes: the frame before simply lasts longer.
                return;
            }
            Keep(changed, next, true);
        }
        shown_ = std::move(next);
        lastStart_ = start;
    }

    std::vector<uint8_t> Finish(int64_t end) override
    {
        if (frames_.empty()) {
            throw EInvalidGraphicOperation("An APNG needs at least one screen");
        }
        frames_.back().Length = end - lastStart_;
        std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
        const bool paletted = colours_.size() <= kPaletteSize;
        WriteHeader(out, paletted);
        uint32_t sequence = 0;
        for (size_t i = 0; i < frames_.size(); ++i) {
            WriteFrame(out, frames_[i], i == 0, paletted, sequence);
            frames_[i] = TPendingFrame{};  // the file holds it now
        }
        PutChunk(out, "IEND", {});
        return out;
    }

private:
    // The smallest rectangle holding every pixel where next differs from what is shown.
    TRectangle ChangedArea(const std::vector<uint32_t>& next) const
    {
        int left = settings_.Width, right = -1, top = settings_.Height, bottom = -1;
        for (int y = 0; y < settings_.Height; ++y) {
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(settings_.Width);
            for (int x = 0; x < settings_.Width; ++x) {
                if (next[row + static_cast<size_t>(x)] != shown_[row + static_cast<size_t>(x)]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0) {
            return {};
        }
        return TRectangle{left, top, right - left + 1, bottom - top + 1};
    }

    void Keep(const TRectangle& area, const std::vector<uint32_t>& next, bool mayBlend)
    {
        std::vector<uint32_t> source;
        std::vector<uint32_t> over;
        bool changesOpaque = mayBlend;
        for (int y = area.Top; y < area.Top + area.Height; ++y) {
            for (int x = area.Left; x < area.Left + area.Width; ++x) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(settings_.Width) + static_cast<size_t>(x);
                source.push_back(next[at]);
                const bool unchanged = next[at] == shown_[at];
                changesOpaque = changesOpaque && (unchanged || IsOpaque(next[at]));
                over.push_back(unchanged ? kClear : next[at]);
                Count(next[at]);
            }
        }
        if (changesOpaque) {
            Count(kClear);
        } else {
            over.clear();
        }
        TPendingFrame frame;
        frame.Area = area;
        frame.Source = TPackedPixels(source);
        frame.Over = TPackedPixels(over);
        claim_.Grow(frame.Source.PackedBytes() + frame.Over.PackedBytes());
        frames_.push_back(std::move(frame));
    }

    void Count(uint32_t pixel)
    {
        if (colours_.size() <= kPaletteSize) {
            colours_.insert(pixel);
        }
    }

    void WriteHeader(std::vector<uint8_t>& out, bool paletted)
    {
        std::vector<uint8_t> header;
        PutU32(header, static_cast<uint32_t>(settings_.Width));
        PutU32(header, static_cast<uint32_t>(settings_.Height));
        header.push_back(kBitDepth);
        header.push_back(paletted ? kPaletteColour : kRgbaColour);
        header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filtering, not interlaced
        PutChunk(out, "IHDR", header);
        std::vector<uint8_t> control;
        PutU32(control, static_cast<uint32_t>(frames_.size()));
        PutU32(control, static_cast<uint32_t>(settings_.PlayCount));
        PutChunk(out, "acTL", control);
        if (!paletted) {
            return;
        }
        // Opaque colours after the others, so that tRNS, which lists alphas from the first
        // entry, holds only as many entries as there are transparent ones.
        std::vector<uint32_t> palette(colours_.begin(), colours_.end());
        std::stable_sort(palette.begin(), palette.end(), [](uint32_t a, uint32_t b) { return IsOpaque(a) < IsOpaque(b); });
        std::vector<uint8_t> colours;
        std::vector<uint8_t> alphas;
        for (size_t i = 0; i < palette.size(); ++i) {
            index_[palette[i]] = static_cast<uint8_t>(i);
            colours.insert(colours.end(), {static_cast<uint8_t>(palette[i] >> 16), static_cast<uint8_t>(palette[i] >> 8),
                                           static_cast<uint8_t>(palette[i])});
            if (!IsOpaque(palette[i])) {
                alphas.push_back(static_cast<uint8_t>(palette[i] >> 24));
            }
        }
        PutChunk(out, "PLTE", colours);
        if (!alphas.empty()) {
            PutChunk(out, "tRNS", alphas);
        }
    }

    void WriteFrame(std::vector<uint8_t>& out, const TPendingFrame& frame, bool first, bool paletted, uint32_t& sequence)
    {
        // Each way of storing the frame, the smallest kept: the rectangle as it is or drawn over
        // the screen, and (RGBA only) its rows predicted or not. Pictures of few colours, as
        // GIFs are, often deflate best unpredicted; photographs predicted. The ways are ranked by
        // a quick deflate and only the best gets the slow one: on real clips the ranking picks
        // the same way, and the slowest level on each way took five times as long.
        std::vector<uint8_t> rows;
        size_t smallest = 0;
        uint8_t blend = kBlendSource;
        for (const uint8_t candidateBlend : {kBlendSource, kBlendOver}) {
            const TPackedPixels& packed = candidateBlend == kBlendOver ? frame.Over : frame.Source;
            if (packed.Empty()) {
                continue;
            }
            const std::vector<uint32_t> pixels = packed.Unpack();
            for (const bool predicted : {false, true}) {
                if (predicted && paletted) {
                    continue;
                }
                std::vector<uint8_t> candidate = FilteredRows(pixels, frame.Area.Width, paletted, predicted);
                const size_t size = Deflate(candidate, kRankingLevel).size();
                if (rows.empty() || size < smallest) {
                    rows = std::move(candidate);
                    smallest = size;
                    blend = candidateBlend;
                }
            }
        }
        const std::vector<uint8_t> data = Deflate(rows, Z_BEST_COMPRESSION);
        std::vector<uint8_t> control;
        PutU32(control, sequence++);
        PutU32(control, static_cast<uint32_t>(frame.Area.Width));
        PutU32(control, static_cast<uint32_t>(frame.Area.Height));
        PutU32(control, static_cast<uint32_t>(frame.Area.Left));
        PutU32(control, static_cast<uint32_t>(frame.Area.Top));
        const TDelay delay = DelayOf(frame.Length, settings_.TicksPerSecond);
        PutU16(control, delay.Numerator);
        PutU16(control, delay.Denominator);
        control.push_back(kDisposeNone);
        control.push_back(blend);
        PutChunk(out, "fcTL", control);
        if (first) {
            PutChunk(out, "IDAT", data);
            return;
        }
        std::vector<uint8_t> frameData;
        PutU32(frameData, sequence++);
        frameData.insert(frameData.end(), data.begin(), data.end());
        PutChunk(out, "fdAT", frameData);
    }

    // The rows of pixels, each behind its filter byte.
    // predicted: each row behind the PNG filter that seems to suit it best; otherwise as it is.
    std::vector<uint8_t> FilteredRows(const std::vector<uint32_t>& pixels, int width, bool paletted, bool predicted) const
    {
        const size_t rowBytes = static_cast<size_t>(width) * (paletted ? 1 : 4);
        const size_t rows = pixels.size() / static_cast<size_t>(width);
        std::vector<uint8_t> raw(rows * rowBytes);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (paletted) {
                raw[i] = index_.at(pixels[i]);
            } else {
                const uint32_t p = pixels[i];
                uint8_t* to = raw.data() + 4 * i;
                to[0] = static_cast<uint8_t>(p >> 16);
                to[1] = static_cast<uint8_t>(p >> 8);
                to[2] = static_cast<uint8_t>(p);
                to[3] = static_cast<uint8_t>(p >> 24);
            }
        }
        std::vector<uint8_t> filtered;
        filtered.reserve(rows * (rowBytes + 1));
        std::vector<uint8_t> candidate(rowBytes);
        std::vector<uint8_t> best(rowBytes);
        for (size_t y = 0; y < rows; ++y) {
            const uint8_t* row = raw.data() + y * rowBytes;
            const uint8_t* above = y > 0 ? row - rowBytes : nullptr;
            uint8_t bestFilter = kFilterNone;
            std::copy(row, row + rowBytes, best.begin());
            if (predicted) {
                uint64_t bestCost = Cost(best.data(), rowBytes);
                for (int filter = 1; filter < kFilterCount; ++filter) {
                    FilterRow(filter, row, above, rowBytes, 4, candidate.data());
                    const uint64_t cost = Cost(candidate.data(), rowBytes);
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestFilter = static_cast<uint8_t>(filter);
                        best.swap(candidate);
                    }
                }
            }
            filtered.push_back(bestFilter);
            filtered.insert(filtered.end(), best.begin(), best.end());
        }
        return filtered;
    }

    static std::vector<uint8_t> Deflate(const std::vector<uint8_t>& filtered, int level)
    {
        uLongf size = compressBound(static_cast<uLong>(filtered.size()));
        std::vector<uint8_t> compressed(size);
        if (compress2(compressed.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()), level) !=
            Z_OK) {
            throw EOutOfMemory("The APNG's pictures could not be compressed");
        }
        compressed.resize(size);
        return compressed;
    }

    TAnimationFileSettings settings_;
    MemoryClaim claim_;
    std::vector<uint32_t> shown_;  // the screen as the file's player shows it so far
    std::vector<TPendingFrame> frames_;
    int64_t lastStart_ = 0;
    // The colours of every frame's pixels, up to one more than a palette holds.
    std::unordered_set<uint32_t> colours_;
    std::unordered_map<uint32_t, uint8_t> index_;
};

}  // namespace

std::unique_ptr<TAnimationFileWriter> MakeApngWriter(const TAnimationFileSettings& settings)
{
    return std::make_unique<TApngWriter>(settings);
}
