/*
 * Groups an image's non-blank frames by the raw bytes of their active table's entries, so frames
 * whose colour lists are equal share a group whichever table object holds them. Groups are created
 * in order of first appearance, then stable-sorted largest first, so ties keep that order.
 */
#include "imaging/FramesByTable.h"

#include "gif/TGIFColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

#include <algorithm>
#include <map>
#include <string>

std::vector<std::vector<TGIFSubImage*>> FramesByTable(TGIFImage& image)
{
    std::map<std::string, size_t> groupOfTable;
    std::vector<std::vector<TGIFSubImage*>> groups;  // in the order of their first frames
    for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
        TGIFSubImage* frame = image.FrameList().FrameAt(i);
        if (frame->IsBlank()) {
            continue;
        }
        const TGIFColorMap& table = frame->ActiveTable();
        const auto* bytes = reinterpret_cast<const char*>(table.Entries());
        // The key covers only the first EntryCount entries, so two tables that differ only in
        // length form different groups.
        const std::string key(bytes, bytes + static_cast<size_t>(table.EntryCount()) * sizeof(TGIFColor));
        const auto found = groupOfTable.emplace(key, groups.size());
        if (found.second) {
            groups.emplace_back();
        }
        groups[found.first->second].push_back(frame);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return groups;
}
