#include "imaging/BestAnimationOptimization.h"

#include "gif/TGIFGlobalColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/CodeSizeTableOrder.h"
#include "imaging/CommonColorTable.h"
#include "imaging/LossyCompression.h"
#include "imaging/OptimizeFlags.h"
#include "imaging/QualityTolerance.h"

namespace {

// The merge pass gives a frame without a transparent colour a new entry for it; on a shared global
// table the first frame to do so fills the table's last place and every later frame finds no room.
// So the frames on the global table get one transparent entry to share before the pass runs (no
// pixel uses it yet, so nothing shows differently).
void ShareTransparentEntry(TGIFImage& image)
{
    TGIFGlobalColorMap& global = image.GlobalTable();
    if (global.EntryCount() == 0 || global.EntryCount() >= 256) {
        return;
    }
    const int transparent = global.AddColor(clBlack);
    TGIFImageList& frames = image.FrameList();
    for (int i = 0; i < frames.ItemCount(); ++i) {
        TGIFSubImage& frame = *frames.FrameAt(i);
        TGIFGraphicControlExtension* control = frame.ControlExtension();
        if (frame.LocalTable().EntryCount() > 0 || control == nullptr || control->TransparentColorFlag()) {
            continue;
        }
        control->SetTransparentColorFlag(true);
        control->SetTransparentColorIndex(transparent);
    }
}

}  // namespace

void OptimizeBestAnimation(TGIFImage& image, int quality)
{
    MoveCommonTableToGlobal(image);
    ShareTransparentEntry(image);
    image.OptimizeFrames(static_cast<TOptimizeFlags>(ofMergeUnchanged | ofCropTransparent));
    image.OptimizeFrames(ofSortTables);
    OrderGlobalTableForCodeSizes(image, quality);
    CompressLossy(image, quality);
}

int FinishingQuality(int quality, bool still, bool everyColourKept)
{
    const bool exact = everyColourKept && quality >= TQualityTolerance::DefaultQuality;
    return still || exact ? TQualityTolerance::LosslessQuality : quality;
}
