/*
 * Builds the reduction settings for the main document, for pictures inserted as frames (from two
 * configuration strings) and for video import, always at depth 8.
 */
#include "imaging/ReductionSettings.h"

TReductionSettings MainDocumentReduction()
{
    return TReductionSettings{crOctree, dtFloydSteinberg, 8};
}

TReductionSettings InsertedPictureReduction(const std::string& reduction, const std::string& winPalette)
{
    if (reduction == "GREYSCALE") {
        return TReductionSettings{crGray256, dtNearest, 8};
    }
    if (reduction == "NETSCAPE") {
        return TReductionSettings{crWebSafe216, dtNearest, 8};
    }
    if (reduction == "BEST") {
        // The best reduction does its own remapping; the dither method does not apply.
        return TReductionSettings{rmBest, dtNearest, 8};
    }
    // Only the octree kinds read winPalette, and the kind is chosen before the dither strings are
    // compared, so NEAREST, STUCKI and any other value share it.
    const TReductionKind octree = winPalette == "YES" ? crOctreeSystem20 : crOctree;
    if (reduction == "NEAREST") {
        return TReductionSettings{octree, dtNearest, 8};
    }
    if (reduction == "STUCKI") {
        return TReductionSettings{octree, dtStucki, 8};
    }
    // Reached for "FLOYD_STEINBERG" and for any string not matched above, since comparisons are
    // exact and case-sensitive.
    return TReductionSettings{octree, dtFloydSteinberg, 8};
}

TReductionSettings AviImportReduction()
{
    return TReductionSettings{crWebSafe216, dtFloydSteinberg, 8};
}
