#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TDIBReader;

// One node of the colour octree. A leaf counts the pixels that reached it and sums their
// channels; an inner node has up to eight children and sits in its level's reducible list.
struct TOctreeNode {
    bool IsTerminal = false;
    uint8_t Level = 0;
    // The top Level bits of each channel of the colours that pass through the node.
    uint8_t PathRed = 0, PathGreen = 0, PathBlue = 0;
    // The counts and sums are 64-bit: a large one-coloured picture easily passes 2^31 in a sum.
    int64_t HitCount = 0;
    int64_t SumRed = 0;
    int64_t SumGreen = 0;
    int64_t SumBlue = 0;
    TOctreeNode* NextReducible = nullptr;
    std::array<TOctreeNode*, 8> ChildNodes{};
};

// Octree colour quantisation: every pixel colour is inserted into an eight-way tree indexed by the
// bits of red, green and blue (most significant first); whenever the tree has more than ColorLimit
// leaves, the most recently created inner node of the deepest level that has one absorbs its
// children. The remaining leaves are the palette, in tree order.
class TColorQuantizer {
public:
    TColorQuantizer(int colorLimit, int treeDepth);
    ~TColorQuantizer();
    TColorQuantizer(const TColorQuantizer&) = delete;
    TColorQuantizer& operator=(const TColorQuantizer&) = delete;

    // Inserts every pixel of a 24-bit reader (rows top to bottom, pixels left to right, stored
    // blue, green, red), merging after each pixel while there are more than ColorLimit leaves.
    void FeedBitmap(TDIBReader& reader);
    // One colour, with the merging that keeps the leaf count at ColorLimit.
    void AddColor(uint8_t red, uint8_t green, uint8_t blue);
    // Appends the leaf colours (blue, green, red, 0 each; channel sums divided by the pixel count,
    // truncating; black for a leaf without pixels) depth-first, children in index order, to the
    // table and returns how many were written (at most the table's room).
    int CollectColors(uint8_t* table, int tableEntries) const;

    int LeafTotal() const { return leafTotal_; }
    int ColorLimit() const { return colorLimit_; }
    int TreeDepth() const { return treeDepth_; }
    const TOctreeNode* OctreeRoot() const { return octreeRoot_; }

private:
    // The node a colour's path reaches at kShortcutLevel (or the leaf it ends in above that
    // level), remembered per prefix of that many bits of each channel. Nodes are never moved, and
    // a node's entries are forgotten when it is freed, so a remembered node is exactly where a
    // walk from the root would arrive, and walking on from it builds the same nodes in the same
    // order.
    static constexpr int kShortcutLevel = 4;

    static size_t PrefixOf(uint8_t red, uint8_t green, uint8_t blue)
    {
        constexpr int kShift = 8 - kShortcutLevel;
        return (size_t(red >> kShift) << (2 * kShortcutLevel)) | (size_t(green >> kShift) << kShortcutLevel) | size_t(blue >> kShift);
    }
    static size_t ChildIndex(uint8_t red, uint8_t green, uint8_t blue, int level)
    {
        const int shift = 7 - level;
        return static_cast<size_t>((((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1));
    }
    // The leaf the colour's path is known to end in, at the remembered node or one level below it,
    // when reaching it builds nothing; else nullptr.
    TOctreeNode* KnownLeaf(uint8_t red, uint8_t green, uint8_t blue) const
    {
        TOctreeNode* node = shortcuts_[PrefixOf(red, green, blue)];
        if (node == nullptr) {
            return nullptr;
        }
        if (!node->IsTerminal) {
            node = node->ChildNodes[ChildIndex(red, green, blue, node->Level)];
        }
        return node != nullptr && node->IsTerminal ? node : nullptr;
    }
    static void Count(TOctreeNode& leaf, uint8_t red, uint8_t green, uint8_t blue)
    {
        ++leaf.HitCount;
        leaf.SumRed += red;
        leaf.SumGreen += green;
        leaf.SumBlue += blue;
    }
    // Returns the leaf the colour was counted in.
    TOctreeNode* InsertColor(uint8_t red, uint8_t green, uint8_t blue);
    // Walks (building nodes as needed) from `node` toward the colour's leaf and stops at the
    // first terminal node or at `stopLevel`.
    TOctreeNode* Descend(TOctreeNode* node, uint8_t red, uint8_t green, uint8_t blue, int stopLevel);
    // False when there is nothing left to merge.
    bool MergeDeepestNode();
    TOctreeNode* NewNode(int level);
    void FreeNode(TOctreeNode* node);
    void ForgetShortcuts(const TOctreeNode& node);

    TOctreeNode* octreeRoot_ = nullptr;
    int leafTotal_ = 0;
    std::array<TOctreeNode*, 9> reducibleLists_{};
    int colorLimit_;
    int treeDepth_;
    // Nodes come from blocks owned here and are recycled through a free list: the tree stays small
    // (about ColorLimit leaves) and compact in memory while millions of pixels pass through it.
    std::vector<std::unique_ptr<TOctreeNode[]>> blocks_;
    TOctreeNode* freeNodes_ = nullptr;
    size_t blockUsed_ = 0;
    std::vector<TOctreeNode*> shortcuts_;
};
