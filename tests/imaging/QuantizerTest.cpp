/*
 * Tests the octree colour quantiser both through the palette-building entry points and directly
 * through TColorQuantizer. Small pictures are one-row 24-bit bitmaps read through a TDIBReader,
 * and the resulting palettes are checked entry by entry: leaf order, merged means, padding and the
 * framing by system colours. Randomised tests with fixed seeds check that feeding a whole bitmap
 * gives the same colours as adding pixels one at a time. They also check that the quantiser
 * matches PlainOctree, a reference octree that walks every colour from the root and always merges
 * the deepest, most recently built inner node.
 */
#include "imaging/Palettes.h"
#include "imaging/TColorQuantizer.h"
#include "imaging/TDIBReader.h"
#include "platform/TBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

// Pixel i lands at (i, 0), so the bitmap is as wide as the vector is long and one pixel high.
std::unique_ptr<TBitmap> PictureOf(const std::vector<TColor>& pixels)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(static_cast<int>(pixels.size()), 1);
    for (size_t i = 0; i < pixels.size(); ++i) {
        bitmap->SetPixelColor(static_cast<int>(i), 0, pixels[i]);
    }
    return bitmap;
}

// Reads the picture as 24-bit and asks for at most `colors` colours; the 8 is the same second
// argument every TColorQuantizer in these tests is built with.
HPALETTE Quantize(const std::vector<TColor>& pixels, int colors, bool system)
{
    auto bitmap = PictureOf(pixels);
    TDIBReader reader(*bitmap, TPixelFormat::pf24bit);
    return QuantizedPalette(reader, colors, 8, system);
}

// The flags byte is always 0, so comparisons against palette entries include that byte too.
TPaletteEntry Entry(int r, int g, int b) { return TPaletteEntry{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0}; }

} // namespace

TEST(Quantizer, FiveColoursComeOutExactInTreeOrderThenBlack)
{
    // Tree order follows the colour bits from the top, red before green before blue: black
    // (child 0), blue (1), green (2), red (4), grey 128 (7).
    const HPALETTE palette = Quantize({clRed, RGBColor(128, 128, 128), clBlack, clBlue, clLime, clRed}, 256, false);
    // The palette has the requested 256 entries even though only five distinct colours were added;
    // the duplicate red makes no sixth leaf.
    ASSERT_EQ(palette->EntryCount(), 256);
    EXPECT_EQ(palette->Entry(0), Entry(0, 0, 0));
    EXPECT_EQ(palette->Entry(1), Entry(0, 0, 255));
    EXPECT_EQ(palette->Entry(2), Entry(0, 255, 0));
    EXPECT_EQ(palette->Entry(3), Entry(255, 0, 0));
    EXPECT_EQ(palette->Entry(4), Entry(128, 128, 128));
    // Every slot after the last leaf is padded with black.
    for (int i = 5; i < 256; ++i) {
        ASSERT_EQ(palette->Entry(i), Entry(0, 0, 0)) << i;
    }
}

TEST(Quantizer, OneColourIsOneExactLeaf)
{
    TColorQuantizer quantizer(256, 8);
    for (int i = 0; i < 10; ++i) {
        quantizer.AddColor(12, 34, 56);
    }
    // Repeating a colour only raises its leaf's count and never adds leaves.
    EXPECT_EQ(quantizer.LeafTotal(), 1);
    uint8_t table[8] = {};
    // The capacity argument counts quads, not bytes: 2 entries fit the 8-byte table, and the
    // result is the number actually written.
    ASSERT_EQ(quantizer.CollectColors(table, 2), 1);
    EXPECT_EQ(table[0], 56);  // blue, green, red, 0
    EXPECT_EQ(table[1], 34);
    EXPECT_EQ(table[2], 12);
    EXPECT_EQ(table[3], 0);
}

TEST(Quantizer, MergedLeafIsTheTruncatedWeightedMean)
{
    // A limit of 1 merges every colour into a single leaf: red sums to 10+10+10+13 = 43 over 4
    // pixels, and 10.75 is truncated, not rounded.
    const HPALETTE palette =
        Quantize({RGBColor(10, 0, 0), RGBColor(10, 0, 0), RGBColor(10, 0, 0), RGBColor(13, 0, 0)}, 1, false);
    ASSERT_EQ(palette->EntryCount(), 1);
    EXPECT_EQ(palette->Entry(0), Entry(10, 0, 0));  // 43 div 4
}

TEST(Quantizer, NeverHoldsMoreLeavesThanTheLimit)
{
    // A fixed seed keeps the colour sequence, and so any failure, reproducible.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> byte(0, 255);
    TColorQuantizer quantizer(16, 8);
    for (int i = 0; i < 5000; ++i) {
        quantizer.AddColor(static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)));
        // Checked after every single add, so the limit must hold between adds as well as at the
        // end.
        ASSERT_LE(quantizer.LeafTotal(), 16);
    }
    std::vector<uint8_t> table(4 * 256);
    // With room for 256 entries, every leaf is written out and nothing else.
    EXPECT_EQ(quantizer.CollectColors(table.data(), 256), quantizer.LeafTotal());
}

TEST(Quantizer, SystemColoursFrameTheQuantisedOnes)
{
    const HPALETTE palette = Quantize({RGBColor(1, 2, 3), RGBColor(200, 100, 50)}, 256, true);
    ASSERT_EQ(palette->EntryCount(), 256);
    const std::vector<TPaletteEntry>& system = SystemPaletteEntries20();
    // The first ten system entries fill slots 0 to 9 and the last ten fill 246 to 255.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(palette->Entry(i), system[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(palette->Entry(246 + i), system[static_cast<size_t>(10 + i)]) << i;
    }
    // Quantised colours start right after the leading system block, in tree order, and the unused
    // middle slots stay black.
    EXPECT_EQ(palette->Entry(10), Entry(1, 2, 3));
    EXPECT_EQ(palette->Entry(11), Entry(200, 100, 50));
    EXPECT_EQ(palette->Entry(12), Entry(0, 0, 0));
    EXPECT_EQ(palette->Entry(245), Entry(0, 0, 0));
}

TEST(Quantizer, AtMost236ColoursBetweenTheSystemColours)
{
    std::vector<TColor> pixels;
    for (int i = 0; i < 4000; ++i) {
        // The casts wrap i * 7 and i * 13 modulo 256, giving far more distinct colours than the
        // 236 free slots.
        pixels.push_back(RGBColor(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i / 16)));
    }
    const HPALETTE palette = Quantize(pixels, 256, true);
    ASSERT_EQ(palette->EntryCount(), 256);
    // The last slot still holds the last system colour, so the quantised colours did not spill
    // past their 236 slots.
    EXPECT_EQ(palette->Entry(255), SystemPaletteEntries20().back());
    const HPALETTE plain = Quantize(pixels, 8, false);
    // Without system colours the palette has exactly the requested count.
    EXPECT_EQ(plain->EntryCount(), 8);
}

TEST(Quantizer, GraphicVariantReadsAnyBitmapAsTrueColour)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf4bit);
    bitmap.SetSize(2, 2);  // white
    const HPALETTE palette = QuantizedPalette(bitmap, 256, 8, false);
    // This overload converts the caller's bitmap itself to 24-bit, as this check shows.
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(palette->Entry(0), Entry(255, 255, 255));
}

// Feeding a whole picture takes short cuts through the tree (runs of one colour, paths shared
// with the previous pixel); the palette must be the one of the same colours added one by one.
static void ExpectFeedingEqualsAdding(const std::vector<TColor>& pixels, int colors)
{
    auto bitmap = PictureOf(pixels);
    TDIBReader reader(*bitmap, TPixelFormat::pf24bit);
    TColorQuantizer fed(colors, 8);
    fed.FeedBitmap(reader);
    TColorQuantizer added(colors, 8);
    for (TColor c : pixels) {
        // Each channel is pulled from the TColor, so both quantisers see the same bytes in the
        // same order.
        added.AddColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    std::vector<uint8_t> a(4 * 256), b(4 * 256);
    // Both tables start zeroed, so comparing whole vectors also checks that nothing was written
    // past the returned count.
    ASSERT_EQ(fed.CollectColors(a.data(), 256), added.CollectColors(b.data(), 256));
    EXPECT_EQ(a, b);
}

TEST(Quantizer, RunsOfOneColourCountLikeSinglePixels)
{
    // Runs of repeated colours between colours that force merges.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    // Runs of 1 to 6 equal pixels; with a limit of 32 the random colours between runs keep forcing
    // merges.
    std::uniform_int_distribution<int> runLength(1, 6);
    std::vector<TColor> pixels;
    // The last run may overshoot 3000 by up to five pixels.
    while (pixels.size() < 3000) {
        const TColor c = RGBColor(static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)));
        pixels.insert(pixels.end(), static_cast<size_t>(runLength(random)), c);
    }
    ExpectFeedingEqualsAdding(pixels, 32);
}

TEST(Quantizer, NeighbouringColoursCountLikeSinglePixels)
{
    // A photograph-like walk through the colour cube in small steps: consecutive pixels share the
    // top of their paths while merges keep cutting the tree, at several colour limits.
    std::mt19937 random(23);
    // Each channel moves by at most 9 per pixel and is clamped to 0..255, so neighbours usually
    // share the upper bits of their paths.
    std::uniform_int_distribution<int> step(-9, 9);
    std::vector<TColor> pixels;
    int r = 120, g = 130, b = 140;
    while (pixels.size() < 20000) {
        r = std::clamp(r + step(random), 0, 255);
        g = std::clamp(g + step(random), 0, 255);
        b = std::clamp(b + step(random), 0, 255);
        pixels.push_back(RGBColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    }
    // A limit of 1 merges everything into one leaf, and 256 keeps much more of the tree.
    for (int colors : {1, 8, 64, 256}) {
        SCOPED_TRACE(colors);
        ExpectFeedingEqualsAdding(pixels, colors);
    }
}

namespace {

// The octree as plainly stated: every colour walks from the root, building missing nodes; after
// each colour, while there are too many leaves, the most recently built inner node of the deepest
// level that has one absorbs its children. Leaves come out depth-first.
class PlainOctree {
public:
    // `limit` is the most leaves allowed to remain once an Add returns.
    explicit PlainOctree(int limit) : limit_(limit) {}

    void Add(int r, int g, int b)
    {
        // Child(-1, 0, 0) yields the root, built as an inner node of level 0. Each level then
        // takes bit 8 - level of each channel as red<<2 | green<<1 | blue; for example, (255, 0,
        // 0) at level 1 takes child 4. The walk stops at the first leaf, which is a level-8 node
        // or an earlier merged inner node.
        int node = Child(-1, 0, 0);
        for (int level = 1; !nodes_[static_cast<size_t>(node)].leaf; ++level) {
            const int shift = 8 - level;
            node = Child(node, (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1), level);
        }
        Node& leaf = nodes_[static_cast<size_t>(node)];
        leaf.count += 1;
        leaf.sum[0] += r, leaf.sum[1] += g, leaf.sum[2] += b;
        // MergeDeepest fails only when no unmerged inner node is left at any level, which ends the
        // loop even above the limit.
        while (leaves_ > limit_ && MergeDeepest()) {
        }
    }

    // Leaves come out depth-first in child-index order, the order the quantiser's tables are
    // compared in.
    std::vector<TPaletteEntry> Colors() const
    {
        std::vector<TPaletteEntry> out;
        Collect(root_, out);
        return out;
    }

private:
    // A node is a leaf either because it sits at level 8 or because it absorbed its children;
    // counts and sums are 64-bit so long runs cannot overflow.
    struct Node {
        bool leaf = false;
        int64_t count = 0;
        std::array<int64_t, 3> sum{};
        std::array<int, 8> children{-1, -1, -1, -1, -1, -1, -1, -1};
    };

    // The child of `parent` (the root when parent is -1), built when missing.
    int Child(int parent, int index, int level)
    {
        int& slot = parent < 0 ? root_ : nodes_[static_cast<size_t>(parent)].children[static_cast<size_t>(index)];
        if (slot < 0) {
            Node node;
            // Only level 8 builds leaves; inner nodes join their level's reducible stack, so the
            // stack's back is the most recently built one.
            node.leaf = level == 8;
            nodes_.push_back(node);
            const int created = static_cast<int>(nodes_.size()) - 1;
            (parent < 0 ? root_ : nodes_[static_cast<size_t>(parent)].children[static_cast<size_t>(index)]) = created;
            if (node.leaf) {
                ++leaves_;
            } else {
                // Inner nodes only exist at levels 0 to 7, matching the eight stacks.
                reducible_[static_cast<size_t>(level)].push_back(created);
            }
            return created;
        }
        return slot;
    }

    bool MergeDeepest()
    {
        int level = 7;
        // Scans from level 7 up towards the root and stops at level 0, whose stack is then checked
        // on its own below.
        while (level > 0 && reducible_[static_cast<size_t>(level)].empty()) {
            --level;
        }
        if (reducible_[static_cast<size_t>(level)].empty()) {
            return false;
        }
        // Merging the deepest level first means every child of the merged node is already a leaf.
        const int merged = reducible_[static_cast<size_t>(level)].back();
        reducible_[static_cast<size_t>(level)].pop_back();
        Node& node = nodes_[static_cast<size_t>(merged)];
        int children = 0;
        for (int& child : node.children) {
            if (child >= 0) {
                const Node& c = nodes_[static_cast<size_t>(child)];
                node.count += c.count;
                for (size_t i = 0; i < 3; ++i) {
                    node.sum[i] += c.sum[i];
                }
                // Children are unlinked but stay in nodes_, so indices held elsewhere stay valid.
                child = -1;
                ++children;
            }
        }
        node.leaf = true;
        // The children's leaves are replaced by one leaf: a node with 3 children lowers the total
        // by 2.
        leaves_ -= children - 1;
        return true;
    }

    void Collect(int node, std::vector<TPaletteEntry>& out) const
    {
        if (node < 0) {
            return;
        }
        const Node& n = nodes_[static_cast<size_t>(node)];
        if (n.leaf) {
            // Truncating division, like the quantiser's merged mean.
            const auto mean = [&](size_t i) { return static_cast<uint8_t>(n.count == 0 ? 0 : n.sum[i] / n.count); };
            out.push_back(TPaletteEntry{mean(0), mean(1), mean(2), 0});
            return;
        }
        for (int child : n.children) {
            Collect(child, out);
        }
    }

    int limit_;
    int root_ = -1;
    int leaves_ = 0;
    std::vector<Node> nodes_;
    // Per level, the indices of inner nodes not yet merged, oldest first.
    std::array<std::vector<int>, 8> reducible_;
};

} // namespace

// The quantiser remembers where colours' paths lead and reuses freed nodes; whatever it remembers,
// the palette must be the one the plain walk gives, through many merges that cut the tree at every
// level.
TEST(Quantizer, MatchesThePlainWalkThroughManyMerges)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> step(-14, 14);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::array<int, 3>> colors;
    int r = 90, g = 160, b = 40;
    while (colors.size() < 30000) {
        // A photograph-like walk with an occasional jump to anywhere in the cube.
        if (colors.size() % 997 == 0) {
            r = byte(random), g = byte(random), b = byte(random);
        }
        r = std::clamp(r + step(random), 0, 255);
        g = std::clamp(g + step(random), 0, 255);
        b = std::clamp(b + step(random), 0, 255);
        colors.push_back({r, g, b});
    }
    // Limits of 2, 16 and 256 force merges near the root, in the middle and near the leaves.
    for (int limit : {2, 16, 256}) {
        SCOPED_TRACE(limit);
        TColorQuantizer quantizer(limit, 8);
        PlainOctree plain(limit);
        for (const auto& c : colors) {
            quantizer.AddColor(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]));
            plain.Add(c[0], c[1], c[2]);
        }
        std::vector<uint8_t> table(4 * 256);
        const int count = quantizer.CollectColors(table.data(), 256);
        const std::vector<TPaletteEntry> expected = plain.Colors();
        ASSERT_EQ(count, static_cast<int>(expected.size()));
        for (int i = 0; i < count; ++i) {
            // The quantiser writes blue, green, red, 0, so red sits at byte 2 of each quad.
            const uint8_t* quad = &table[static_cast<size_t>(4 * i)];
            EXPECT_EQ(quad[2], expected[static_cast<size_t>(i)].peRed) << i;
            EXPECT_EQ(quad[1], expected[static_cast<size_t>(i)].peGreen) << i;
            EXPECT_EQ(quad[0], expected[static_cast<size_t>(i)].peBlue) << i;
        }
    }
}
