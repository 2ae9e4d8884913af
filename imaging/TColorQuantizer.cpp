/*
 * Builds a colour octree from pixels and merges nodes so there are at most colorLimit_ leaves,
 * then reads the leaves out as a palette. Nodes come from blocks of 1024 and are recycled through
 * freeNodes_, which reuses the NextReducible link. Inner nodes sit at the head of their level's
 * reducible list, so the newest is merged first. A 4096-entry shortcut table, keyed by the top
 * four bits of each channel, remembers the node reached at level 4, so most pixels skip the top of
 * the walk; FreeNode clears a freed node's entries, so the table never points at a recycled node.
 */
#include "imaging/TColorQuantizer.h"

#include "imaging/TDIBReader.h"

#include <algorithm>

namespace {
constexpr size_t kBlockNodes = 1024;
}

TColorQuantizer::TColorQuantizer(int colorLimit, int treeDepth)
    : colorLimit_(colorLimit), treeDepth_(std::clamp(treeDepth, 1, 8)), shortcuts_(size_t(1) << (3 * kShortcutLevel))
{
}

TColorQuantizer::~TColorQuantizer() = default;  // the blocks hold every node

TOctreeNode* TColorQuantizer::NewNode(int level)
{
    TOctreeNode* node = freeNodes_;
    if (node != nullptr) {
        // A recycled node is reset, so it keeps nothing of its old place in the tree.
        freeNodes_ = node->NextReducible;
        *node = TOctreeNode{};
    } else {
        if (blocks_.empty() || blockUsed_ == kBlockNodes) {
            blocks_.push_back(std::make_unique<TOctreeNode[]>(kBlockNodes));
            blockUsed_ = 0;
        }
        node = &blocks_.back()[blockUsed_++];
    }
    // A node at treeDepth_ is a leaf and counts toward leafTotal_; every other node goes onto its
    // level's reducible list.
    node->IsTerminal = level == treeDepth_;
    node->Level = static_cast<uint8_t>(level);
    if (node->IsTerminal) {
        ++leafTotal_;
    } else {
        node->NextReducible = reducibleLists_[static_cast<size_t>(level)];
        reducibleLists_[static_cast<size_t>(level)] = node;
    }
    return node;
}

void TColorQuantizer::FreeNode(TOctreeNode* node)
{
    // Only nodes at or above the shortcut level can appear in the table.
    if (node->Level <= kShortcutLevel) {
        ForgetShortcuts(*node);
    }
    node->NextReducible = freeNodes_;
    freeNodes_ = node;
}

void TColorQuantizer::ForgetShortcuts(const TOctreeNode& node)
{
    // Every prefix below the node: its path bits followed by any remaining bits.
    const int shift = 8 - kShortcutLevel;
    // Remaining bits between the path and the prefix: a level 2 node has path bits 7 and 6, so
    // span is 4, r fills bits 4 and 5, and 4 × 4 × 4 = 64 prefixes are cleared; a level 4 node
    // clears just its own.
    const int span = 1 << (kShortcutLevel - node.Level);
    for (int r = 0; r < span; ++r) {
        for (int g = 0; g < span; ++g) {
            for (int b = 0; b < span; ++b) {
                shortcuts_[PrefixOf(static_cast<uint8_t>(node.PathRed | (r << shift)), static_cast<uint8_t>(node.PathGreen | (g << shift)),
                                    static_cast<uint8_t>(node.PathBlue | (b << shift)))] = nullptr;
            }
        }
    }
}

TOctreeNode* TColorQuantizer::Descend(TOctreeNode* node, uint8_t red, uint8_t green, uint8_t blue, int stopLevel)
{
    for (int level = node->Level; !node->IsTerminal && level < stopLevel; ++level) {
        TOctreeNode*& child = node->ChildNodes[ChildIndex(red, green, blue, level)];
        if (child == nullptr) {
            child = NewNode(level + 1);
            // This keeps the top level + 1 bits: at level 3, 0xFF00 >> 4 = 0x0FF0 becomes the mask
            // 0xF0.
            const auto path = static_cast<uint8_t>(0xFF00 >> (level + 1));
            child->PathRed = red & path;
            child->PathGreen = green & path;
            child->PathBlue = blue & path;
        }
        node = child;
    }
    return node;
}

TOctreeNode* TColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue)
{
    if (octreeRoot_ == nullptr) {
        octreeRoot_ = NewNode(0);
    }
    TOctreeNode*& shortcut = shortcuts_[PrefixOf(red, green, blue)];
    TOctreeNode* node = shortcut;
    if (node == nullptr) {
        node = Descend(octreeRoot_, red, green, blue, kShortcutLevel);
        shortcut = node;
    }
    // The remembered node may already be a leaf, when it was merged or when treeDepth_ is 4 or
    // less.
    TOctreeNode* leaf = node->IsTerminal ? node : Descend(node, red, green, blue, treeDepth_);
    Count(*leaf, red, green, blue);
    return leaf;
}

bool TColorQuantizer::MergeDeepestNode()
{
    // The loop stops at level 0, so the root's list is read even when it is empty.
    int level = treeDepth_ - 1;
    while (level > 0 && reducibleLists_[static_cast<size_t>(level)] == nullptr) {
        --level;
    }
    TOctreeNode* node = reducibleLists_[static_cast<size_t>(level)];
    if (node == nullptr) {
        return false;  // nothing left to merge (only with a colour limit below 1)
    }
    reducibleLists_[static_cast<size_t>(level)] = node->NextReducible;
    node->NextReducible = nullptr;

    int64_t red = 0, green = 0, blue = 0;
    int children = 0;
    for (TOctreeNode*& child : node->ChildNodes) {
        if (child == nullptr) {
            continue;
        }
        node->HitCount += child->HitCount;
        red += child->SumRed;
        green += child->SumGreen;
        blue += child->SumBlue;
        FreeNode(child);
        child = nullptr;
        ++children;
    }
    node->IsTerminal = true;
    node->SumRed = red;
    node->SumGreen = green;
    node->SumBlue = blue;
    // The children of the deepest reducible node are all leaves; merging five of them takes away
    // five leaves and adds this one, so the total falls by 4.
    leafTotal_ -= children - 1;
    return true;
}

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue)
{
    InsertColor(red, green, blue);
    // A merge of a node with one child removes no leaf, so merging repeats until the limit holds.
    while (leafTotal_ > colorLimit_) {
        if (!MergeDeepestNode()) {
            break;
        }
    }
}

void TColorQuantizer::FeedBitmap(TDIBReader& reader)
{
    const int width = reader.Width();
    for (int y = 0; y < reader.Height(); ++y) {
        const uint8_t* row = reader.DIBRow(y);
        for (int x = 0; x < width; ++x, row += 3) {
            // Most pixels fall into a leaf that is already there: nothing is built, so nothing
            // can need merging.
            if (TOctreeNode* leaf = KnownLeaf(row[2], row[1], row[0])) {
                // Rows are stored blue, green, red, so row[2] is red.
                Count(*leaf, row[2], row[1], row[0]);
            } else {
                AddColor(row[2], row[1], row[0]);
            }
        }
    }
}

int TColorQuantizer::CollectColors(uint8_t* table, int tableEntries) const
{
    int count = 0;
    // Depth-first, children in index order: an explicit stack of (node, next child).
    std::vector<std::pair<const TOctreeNode*, int>> stack;
    if (octreeRoot_ != nullptr) {
        stack.emplace_back(octreeRoot_, 0);
    }
    // The walk also stops once the table is full.
    while (!stack.empty() && count < tableEntries) {
        auto& [node, next] = stack.back();
        if (node->IsTerminal) {
            uint8_t* entry = table + 4 * count;
            if (node->HitCount == 0) {
                entry[0] = entry[1] = entry[2] = 0;
            } else {
                // Averages truncate: a sum of 301 over 2 pixels gives 150.
                entry[0] = static_cast<uint8_t>(node->SumBlue / node->HitCount);
                entry[1] = static_cast<uint8_t>(node->SumGreen / node->HitCount);
                entry[2] = static_cast<uint8_t>(node->SumRed / node->HitCount);
            }
            entry[3] = 0;
            ++count;
            stack.pop_back();
            continue;
        }
        // All eight children have been visited.
        if (next == 8) {
            stack.pop_back();
            continue;
        }
        // next is advanced before the push, which can move the stack's storage and with it the
        // bound references.
        const TOctreeNode* child = node->ChildNodes[static_cast<size_t>(next++)];
        if (child != nullptr) {
            stack.emplace_back(child, 0);
        }
    }
    return count;
}
