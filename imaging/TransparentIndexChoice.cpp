#include "imaging/TransparentIndexChoice.h"

#include "gif/TGIFColorMap.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FrameFacts.h"

#include <algorithm>

namespace {

constexpr int MostEntries = 256;
// The format cannot describe a code size below 2 bits: a table of 1 or 2 entries codes its pixels
// as one of 4 would.
constexpr int NarrowestCodeBits = 2;

// Whether one more entry keeps the table's written size and its code width.
bool HasFreePlace(const TGIFColorMap& table)
{
    return table.EntryCount() > 0 && table.EntryCount() < (1 << std::max(table.TableBits(), NarrowestCodeBits));
}

int FirstIndexNotIn(const DrawnIndices& kept, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!kept[static_cast<size_t>(i)]) {
            return i;
        }
    }
    return -1;
}

}  // namespace

TransparentIndexChoice ChooseTransparentIndex(const TGIFSubImage& frame, const DrawnIndices& kept, int sharedIndex)
{
    const TGIFColorMap& table = frame.ActiveTable();
    const int count = table.EntryCount();
    const bool onGlobalTable = frame.LocalTable().EntryCount() == 0;
    // An index beyond the table cannot be written into pixels (the writer codes only indices the
    // table has).
    const int own = TransparentIndexOf(frame);
    if (own >= 0 && own < count) {
        return {own, false};
    }
    if (onGlobalTable && sharedIndex >= 0 && sharedIndex < count && !kept[static_cast<size_t>(sharedIndex)]) {
        return {sharedIndex, false};
    }
    if (HasFreePlace(table)) {
        return {count, true};
    }
    const int unused = FirstIndexNotIn(kept, count);
    if (unused >= 0) {
        return {unused, false};
    }
    if (!onGlobalTable && count < MostEntries) {
        return {count, true};
    }
    return {};
}
