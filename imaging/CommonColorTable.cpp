#include "imaging/CommonColorTable.h"

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/FramesByTable.h"

#include <algorithm>
#include <vector>

int MoveCommonTableToGlobal(TGIFImage& image)
{
    if (image.GlobalTable().EntryCount() > 0) {
        return 0;
    }
    // Without a global table a frame's colours are its own table's: the largest group of equal
    // tables is the one most frames carry.
    const std::vector<std::vector<TGIFSubImage*>> groups = FramesByTable(image);
    const auto common = std::find_if(groups.begin(), groups.end(), [](const std::vector<TGIFSubImage*>& group) {
        return group.size() > 1 && group.front()->LocalTable().EntryCount() > 0;
    });
    if (common == groups.end()) {
        return 0;
    }
    image.StopAllPainters();
    TThreadList<TGIFPainter*>::Guard painters(image.PainterList());
    image.GlobalTable().Assign(&common->front()->LocalTable());
    for (TGIFSubImage* frame : *common) {
        frame->LocalTable().ClearTable();
        frame->FreeFrameBitmap();
    }
    return static_cast<int>(common->size());
}
