#include "imaging/TColorQuantizer.h"

#include "imaging/TDIBReader.h"

#include <algorithm>

namespace {
constexpr size_t kBlockNodes = 1024;
}

TColorQuantizer::TColorQuantizer(int colorLimit, int treeDepth)
    : colorLimit_(colorLimit), treeDepth_(std::clamp(treeDepth, 1, 8))
{
}

TColorQuantizer::~TColorQuantizer() = default;  // the blocks hold every node

TOctreeNode* TColorQuantizer::NewNode(int level)
{
    TOctreeNode* node = freeNodes_;
    if (node != nullptr) {
        freeNodes_ = node->NextReducible;
        *node = TOctreeNode{};
    } else {
        if (blocks_.empty() || blockUsed_ == kBlockNodes) {
            blocks_.push_back(std::make_unique<TOctreeNode[]>(kBlockNodes));
            blockUsed_ = 0;
        }
        node = &blocks_.back()[blockUsed_++];
    }
    node->IsTerminal = level == treeDepth_;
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
    node->NextReducible = freeNodes_;
    freeNodes_ = node;
}

TOctreeNode* TColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue)
{
    if (octreeRoot_ == nullptr) {
        octreeRoot_ = NewNode(0);
    }
    TOctreeNode* path[9];
    const int leafLevel = CountFrom(octreeRoot_, 0, red, green, blue, path);
    return path[leafLevel];
}

int TColorQuantizer::CountFrom(TOctreeNode* node, int level, uint8_t red, uint8_t green, uint8_t blue, TOctreeNode** path)
{
    for (;; ++level) {
        path[level] = node;
        if (node->IsTerminal) {
            ++node->HitCount;
            node->SumRed += red;
            node->SumGreen += green;
            node->SumBlue += blue;
            return level;
        }
        const int shift = 7 - level;
        const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        TOctreeNode*& child = node->ChildNodes[static_cast<size_t>(index)];
        if (child == nullptr) {
            child = NewNode(level + 1);
        }
        node = child;
    }
}

bool TColorQuantizer::MergeDeepestNode()
{
    int level = treeDepth_ - 1;
    while (level > 0 && reducibleLists_[static_cast<size_t>(level)] == nullptr) {
        --level;
    }
    TOctreeNode* node = reducibleLists_[static_cast<size_t>(level)];
    if (node == nullptr) {
        return false;  // nothing left to merge (only with a colour limit below 1)
    }
    ++mergeCount_;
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
    leafTotal_ -= children - 1;
    return true;
}

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue)
{
    InsertColor(red, green, blue);
    while (leafTotal_ > colorLimit_) {
        if (!MergeDeepestNode()) {
            break;
        }
    }
}

void TColorQuantizer::FeedBitmap(TDIBReader& reader)
{
    const int width = reader.Width();
    if (octreeRoot_ == nullptr) {
        octreeRoot_ = NewNode(0);
    }
    // Neighbouring pixels mostly differ in their low bits only, so their paths through the tree
    // share the first levels. While no node was merged since the previous pixel (merging frees
    // nodes), its path is still the tree's, and the walk for the next colour starts at the first
    // level where the two colours part - at the leaf itself for the same colour. Merging cuts the
    // path short where it turned a node of it into a leaf.
    TOctreeNode* path[9] = {};
    int leafLevel = -1;  // of the previous pixel's path; -1 before the first pixel
    uint8_t lastRed = 0, lastGreen = 0, lastBlue = 0;
    for (int y = 0; y < reader.Height(); ++y) {
        const uint8_t* row = reader.DIBRow(y);
        for (int x = 0; x < width; ++x, row += 3) {
            const uint8_t red = row[2], green = row[1], blue = row[0];
            int start = 0;
            if (leafLevel >= 0) {
                const unsigned differing = unsigned(red ^ lastRed) | unsigned(green ^ lastGreen) | unsigned(blue ^ lastBlue);
                // The first level whose child index differs is that of the highest differing bit.
                const int parting = differing == 0 ? 8 : __builtin_clz(differing) - 24;
                start = std::min(parting, leafLevel);
            }
            TOctreeNode* const from = leafLevel >= 0 ? path[start] : octreeRoot_;
            leafLevel = CountFrom(from, start, red, green, blue, path);
            const int merges = mergeCount_;
            while (leafTotal_ > colorLimit_) {
                if (!MergeDeepestNode()) {
                    break;
                }
            }
            if (mergeCount_ != merges) {
                // A merge frees the children of the merged node, which becomes a leaf; the path
                // stays the tree's down to its first node that is a leaf now.
                for (int level = 0; level < leafLevel; ++level) {
                    if (path[level]->IsTerminal) {
                        leafLevel = level;
                        break;
                    }
                }
            }
            lastRed = red;
            lastGreen = green;
            lastBlue = blue;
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
    while (!stack.empty() && count < tableEntries) {
        auto& [node, next] = stack.back();
        if (node->IsTerminal) {
            uint8_t* entry = table + 4 * count;
            if (node->HitCount == 0) {
                entry[0] = entry[1] = entry[2] = 0;
            } else {
                entry[0] = static_cast<uint8_t>(node->SumBlue / node->HitCount);
                entry[1] = static_cast<uint8_t>(node->SumGreen / node->HitCount);
                entry[2] = static_cast<uint8_t>(node->SumRed / node->HitCount);
            }
            entry[3] = 0;
            ++count;
            stack.pop_back();
            continue;
        }
        if (next == 8) {
            stack.pop_back();
            continue;
        }
        const TOctreeNode* child = node->ChildNodes[static_cast<size_t>(next++)];
        if (child != nullptr) {
            stack.emplace_back(child, 0);
        }
    }
    return count;
}
