// The encoder's byte stream must be exactly the one the classic LZW procedure gives: every image
// starts with a clear code, the code width grows after the code that passes its limit, and codes
// are packed lowest bit first into 255-byte sub-blocks. A full table (4096 codes) stays while it
// codes the next 4096 pixels in at least 10/11 of the bits a new table would need; else, and
// always in interlaced images, a clear code goes out. A plain dictionary-based encoder written
// out here serves as the oracle.

#include "GifTestHelpers.h"

#include "gif/TLZWEncoder.h"
#include "platform/Stream.h"

#include <limits>
#include <map>
#include <random>

namespace {

// The bits of the codes that code `pixels` with `strings` (a full table: nothing is added).
int64_t FullTableBits(const std::map<uint32_t, int>& strings, const std::vector<uint8_t>& pixels)
{
    int64_t codes = 1;
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const auto found = strings.find((static_cast<uint32_t>(prefix) << 8) | pixels[i]);
        codes += found == strings.end() ? 1 : 0;
        prefix = found == strings.end() ? pixels[i] : found->second;
    }
    return 12 * codes;
}

// The bits of a clear code and the codes of a new table for `pixels`, up to the end code.
int64_t NewTableBits(int minCodeSize, const std::vector<uint8_t>& pixels)
{
    std::map<uint32_t, int> strings;
    int codeSize = minCodeSize + 1;
    int next = (1 << minCodeSize) + 2;
    int64_t bits = codeSize;
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | pixels[i];
        if (const auto found = strings.find(key); found != strings.end()) {
            prefix = found->second;
            continue;
        }
        bits += codeSize;
        if (next >= (1 << codeSize) && codeSize < 12) {
            ++codeSize;
        }
        if (next < 4096) {
            strings[key] = next++;
        }
        prefix = pixels[i];
    }
    return bits + codeSize;
}

std::vector<uint8_t> OracleEncode(int bitsPerPixel, int width, int height, bool interlaced,
                                  const std::vector<uint8_t>& pixels)
{
    const int minCodeSize = std::max(2, bitsPerPixel);
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int codeSize = minCodeSize + 1;
    int limit = (1 << codeSize) - 1;
    int next = clear + 2;
    bool justCleared = false;
    uint32_t accumulator = 0;
    int bits = 0;
    std::vector<uint8_t> data;
    std::map<uint32_t, int> strings;

    const auto emit = [&](int code) {
        accumulator |= static_cast<uint32_t>(code) << bits;
        bits += codeSize;
        while (bits >= 8 || (code == end && bits > 0)) {
            data.push_back(static_cast<uint8_t>(accumulator & 0xFF));
            accumulator >>= 8;
            bits -= 8;
        }
        bits = std::max(bits, 0);
        if (next > limit || justCleared) {
            if (justCleared) {
                codeSize = minCodeSize + 1;
                limit = (1 << codeSize) - 1;
                justCleared = false;
            } else {
                ++codeSize;
                limit = codeSize == 12 ? 4096 : (1 << codeSize) - 1;
            }
        }
    };
    const auto emitClear = [&] {
        justCleared = true;
        emit(clear);
        strings.clear();
        next = clear + 2;
    };

    std::vector<int> rows;
    if (interlaced) {
        for (const auto& [start, step] : std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
            for (int y = start; y < height; y += step) {
                rows.push_back(y);
            }
        }
    } else {
        for (int y = 0; y < height; ++y) {
            rows.push_back(y);
        }
    }
    std::vector<uint8_t> order;
    for (int y : rows) {
        order.insert(order.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    }

    emitClear();
    size_t nextChoice = 0;
    const auto clearsFullTable = [&](size_t at) {
        if (interlaced) {
            return true;
        }
        if (at < nextChoice) {
            return false;
        }
        const std::vector<uint8_t> ahead(order.begin() + static_cast<long>(at),
                                         order.begin() + static_cast<long>(std::min(order.size(), at + 4096)));
        if (NewTableBits(minCodeSize, ahead) * 100 < FullTableBits(strings, ahead) * 110) {
            nextChoice = 0;
            return true;
        }
        nextChoice = at + ahead.size();
        return false;
    };
    int prefix = order[0];
    for (size_t i = 1; i < order.size(); ++i) {
        const int pixel = order[i];
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | static_cast<uint32_t>(pixel);
        const auto found = strings.find(key);
        if (found != strings.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        prefix = pixel;
        if (next < 4096) {
            strings[key] = next++;
        } else if (clearsFullTable(i)) {
            emitClear();
        }
    }
    emit(prefix);
    emit(end);

    std::vector<uint8_t> stream = {static_cast<uint8_t>(minCodeSize)};
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        stream.push_back(static_cast<uint8_t>(n));
        stream.insert(stream.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
    }
    stream.push_back(0);
    return stream;
}

struct EncodeCase {
    const char* Name;
    int Bits, Width, Height;
    bool Interlaced;
    int Colors;
    int NoisePercent;
    int NoiseFromRow = 0;  // rows above it have no noise
    int NoiseToRow = 1 << 30;  // rows from it on have no noise
};

std::ostream& operator<<(std::ostream& os, const EncodeCase& c)
{
    return os << c.Name;
}

class EncoderBytes : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncoderBytes, MatchTheClassicProcedure)
{
    const EncodeCase& c = GetParam();
    std::mt19937 random(7);
    std::vector<uint8_t> pixels(static_cast<size_t>(c.Width) * c.Height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int row = static_cast<int>(i / static_cast<size_t>(c.Width));
        const bool noise = row >= c.NoiseFromRow && row < c.NoiseToRow && static_cast<int>(random() % 100) < c.NoisePercent;
        pixels[i] = static_cast<uint8_t>(noise ? random() % static_cast<uint32_t>(c.Colors) : (i / 5) % static_cast<size_t>(c.Colors));
    }
    TMemoryStream stream;
    TLZWEncoder encoder;
    encoder.EncodeImage(stream, c.Bits, c.Width, c.Height, c.Interlaced, pixels.data(), c.Colors);
    EXPECT_EQ(stream.Bytes(), OracleEncode(c.Bits, c.Width, c.Height, c.Interlaced, pixels));
    // Counted instead of written, by a coder that has coded an image before: the same bytes.
    const int64_t counted = encoder.CountImageBytes(c.Bits, c.Width, c.Height, c.Interlaced, pixels.data(), c.Colors,
                                                    std::numeric_limits<int64_t>::max());
    EXPECT_EQ(counted, static_cast<int64_t>(stream.Bytes().size()));
    // Written with a limit: the same bytes when they fit it exactly, given up one byte short.
    TMemoryStream limited;
    EXPECT_TRUE(encoder.EncodeImageUpTo(limited, c.Bits, c.Width, c.Height, c.Interlaced, pixels.data(), c.Colors, counted));
    EXPECT_EQ(limited.Bytes(), stream.Bytes());
    TMemoryStream tooSmall;
    EXPECT_FALSE(encoder.EncodeImageUpTo(tooSmall, c.Bits, c.Width, c.Height, c.Interlaced, pixels.data(), c.Colors, counted - 1));
}

INSTANTIATE_TEST_SUITE_P(LzwEncoder, EncoderBytes,
                         ::testing::Values(EncodeCase{"TwoColours", 1, 17, 9, false, 2, 30},
                                           EncodeCase{"Runs", 3, 300, 200, false, 8, 0},
                                           EncodeCase{"NoiseFillsTable", 8, 320, 240, false, 256, 100},
                                           EncodeCase{"MixedInterlaced", 4, 99, 77, true, 16, 40},
                                           EncodeCase{"SixteenColoursWide", 4, 2000, 30, false, 16, 60},
                                           EncodeCase{"OnePixel", 2, 1, 1, false, 4, 0},
                                           // The table fills with strings that keep coming back.
                                           EncodeCase{"RepeatsKeepFullTable", 8, 640, 200, false, 256, 0},
                                           // The strings stop coming back: a new table pays.
                                           EncodeCase{"RepeatsThenNoise", 8, 640, 200, false, 256, 100, 100},
                                           // New tables that do not fill within the pixels weighed,
                                           // then full tables that stay.
                                           EncodeCase{"NoiseThenRepeats", 8, 640, 200, false, 256, 40, 0, 100},
                                           EncodeCase{"InterlacedFillsTable", 8, 320, 240, true, 256, 100}),
                         [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.Name); });

// One image of several counted side by side, and the limit it is counted up to: a share of its
// own size (percent), none when negative.
struct TurnImage {
    int Bits, Colors;
    int NoisePercent;
    int NoiseFromRow;
    int LimitPercent;
};

struct TurnsCase {
    const char* Name;
    int Width, Height;
    std::vector<TurnImage> Images;
};

std::ostream& operator<<(std::ostream& os, const TurnsCase& c)
{
    return os << c.Name;
}

class CountsByTurns : public ::testing::TestWithParam<TurnsCase> {};

// Coders that take turns pixel by pixel, stop at different times and hand their places on, still
// count each image as a coder counts it alone, and write the bytes it writes alone (as far as it
// goes when it passes its limit).
TEST_P(CountsByTurns, AreTheCountsOfEachImageAlone)
{
    const TurnsCase& c = GetParam();
    std::mt19937 random(11);
    std::vector<std::vector<uint8_t>> images;
    std::vector<TLZWEncoder::TCount> counts;
    std::vector<int64_t> alone;
    std::vector<std::vector<uint8_t>> writtenAlone;
    for (const TurnImage& image : c.Images) {
        std::vector<uint8_t> pixels(static_cast<size_t>(c.Width) * c.Height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const bool noise = static_cast<int>(i / static_cast<size_t>(c.Width)) >= image.NoiseFromRow &&
                               static_cast<int>(random() % 100) < image.NoisePercent;
            pixels[i] = static_cast<uint8_t>(noise ? random() % static_cast<uint32_t>(image.Colors)
                                                   : (i / 5) % static_cast<size_t>(image.Colors));
        }
        TLZWEncoder encoder;
        const int64_t size = encoder.CountImageBytes(image.Bits, c.Width, c.Height, false, pixels.data(), 256,
                                                     std::numeric_limits<int64_t>::max());
        TLZWEncoder::TCount count;
        count.BitsPerPixel = image.Bits;
        if (image.LimitPercent >= 0) {
            count.ByteLimit = size * image.LimitPercent / 100;
        }
        alone.push_back(encoder.CountImageBytes(image.Bits, c.Width, c.Height, false, pixels.data(), 256, count.ByteLimit));
        TMemoryStream written;
        encoder.EncodeImageUpTo(written, image.Bits, c.Width, c.Height, false, pixels.data(), 256, count.ByteLimit);
        writtenAlone.push_back(written.Bytes());
        images.push_back(std::move(pixels));
        counts.push_back(count);
    }
    for (size_t i = 0; i < counts.size(); ++i) {
        counts[i].Pixels = images[i].data();
    }
    EXPECT_EQ(TLZWEncoder::CountImagesBytes(c.Width, c.Height, counts, 256), alone);
    std::vector<TMemoryStream> outputs(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        counts[i].Output = &outputs[i];
    }
    EXPECT_EQ(TLZWEncoder::CountImagesBytes(c.Width, c.Height, counts, 256), alone);
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(outputs[i].Bytes(), writtenAlone[i]) << "image " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    LzwEncoder, CountsByTurns,
    ::testing::Values(
        // More images than coders take turns at once; full tables kept and cleared.
        TurnsCase{"FiveImagesWithFullTables", 640, 200,
                  {{8, 256, 0, 0, -1}, {8, 256, 100, 100, -1}, {8, 256, 40, 0, -1}, {4, 16, 60, 0, -1}, {8, 256, 100, 0, -1}}},
        // Counts given up at their limits (one at its very first code) while others go on; one fits
        // its limit exactly.
        TurnsCase{"LimitsStopSomeEarly", 320, 240,
                  {{8, 256, 100, 0, 0}, {8, 256, 100, 0, 50}, {4, 16, 30, 0, 100}, {4, 16, 30, 0, 99}, {8, 256, 20, 0, -1}}},
        TurnsCase{"OnePixel", 1, 1, {{2, 4, 0, 0, -1}, {8, 256, 0, 0, -1}}},
        TurnsCase{"NoImage", 17, 9, {}}),
    [](const ::testing::TestParamInfo<TurnsCase>& info) { return std::string(info.param.Name); });

TEST(LzwStringTable, HoldsNoStringItWasNotGiven)
{
    THashTable table;
    table.InsertKey((4094u << 8) | 255, 4095);
    EXPECT_EQ(table.LookupKey((4094u << 8) | 255), 4095);
    // The last code followed by the last pixel: once the table is full, a frame's transparent
    // index 255 after the newest string asked for it, and found the empty slots.
    EXPECT_EQ(table.LookupKey((4095u << 8) | 255), -1);
    EXPECT_EQ(table.LookupKey(255), -1);
}

TEST(LzwEncoder, EmptyImageIsOnlyTheEndCode)
{
    TMemoryStream stream;
    TLZWEncoder encoder;
    encoder.EncodeImage(stream, 2, 0, 5, false, nullptr, 4);
    // end code 5 in 3 bits, one sub-block, terminator
    EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{2, 1, 5, 0}));
}

}  // namespace
