#include "imaging/CommonColorTable.h"

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool SameTable(const TGIFColorMap& a, const TGIFColorMap& b)
{
    return a.EntryCount() == b.EntryCount() &&
           std::memcmp(a.Entries(), b.Entries(), sizeof(TGIFColor) * static_cast<size_t>(a.EntryCount())) == 0;
}

}  // namespace

int MoveCommonTableToGlobal(TGIFImage& image)
{
    TGIFImageList& frames = image.FrameList();
    if (image.GlobalTable().EntryCount() > 0) {
        return 0;
    }
    // Frames of one scene follow each other, so counting runs finds the largest group cheaply
    // enough; equal tables of scenes apart are counted together.
    int bestFrame = -1;
    int bestCount = 1;
    std::vector<char> counted(static_cast<size_t>(frames.ItemCount()), 0);
    for (int i = 0; i < frames.ItemCount(); ++i) {
        const TGIFColorMap& table = frames.FrameAt(i)->LocalTable();
        if (counted[static_cast<size_t>(i)] != 0 || table.EntryCount() == 0) {
            continue;
        }
        int count = 0;
        for (int j = i; j < frames.ItemCount(); ++j) {
            if (counted[static_cast<size_t>(j)] == 0 && SameTable(table, frames.FrameAt(j)->LocalTable())) {
                counted[static_cast<size_t>(j)] = 1;
                ++count;
            }
        }
        if (count > bestCount) {
            bestCount = count;
            bestFrame = i;
        }
    }
    if (bestFrame < 0) {
        return 0;
    }
    image.StopAllPainters();
    TThreadList<TGIFPainter*>::Guard painters(image.PainterList());
    image.GlobalTable().Assign(&frames.FrameAt(bestFrame)->LocalTable());
    int moved = 0;
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage& frame = *frames.FrameAt(i);
        if (frame.LocalTable().EntryCount() > 0 && SameTable(frame.LocalTable(), image.GlobalTable())) {
            frame.LocalTable().ClearTable();
            frame.FreeFrameBitmap();
            ++moved;
        }
    }
    return moved;
}
