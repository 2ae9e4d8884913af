#include "imaging/BestAnimationOptimization.h"

#include "gif/TGIFImage.h"
#include "imaging/CommonColorTable.h"
#include "imaging/LossyCompression.h"
#include "imaging/OptimizeFlags.h"

void OptimizeBestAnimation(TGIFImage& image, int quality)
{
    MoveCommonTableToGlobal(image);
    image.OptimizeFrames(static_cast<TOptimizeFlags>(ofSortTables | ofMergeUnchanged | ofCropTransparent));
    CompressLossy(image, quality);
}
