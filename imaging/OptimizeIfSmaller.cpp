#include "imaging/OptimizeIfSmaller.h"

#include "gif/TGIFImage.h"
#include "imaging/LossyCompression.h"
#include "platform/Stream.h"

namespace {

int64_t StreamSize(TGIFImage& image)
{
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Size();
}

}  // namespace

TOptimizeResult OptimizeIfSmaller(TGIFImage& image, bool colorTables, TOptimizeFlags framePasses, int quality)
{
    TOptimizeResult result;
    result.SizeBefore = StreamSize(image);
    TGIFImage optimized;
    optimized.Assign(&image);
    if (colorTables) {
        optimized.OptimizeColorTables();
    }
    optimized.OptimizeFrames(framePasses);
    CompressLossy(optimized, quality);
    result.SizeOptimized = StreamSize(optimized);
    if (result.Reduced()) {
        image.Assign(&optimized);
    }
    return result;
}

std::string OptimizeReport(const TOptimizeResult& result)
{
    if (!result.Reduced()) {
        return "Animation size could not be reduced: it stays at " + std::to_string(result.SizeBefore) + " bytes";
    }
    return "Animation size was reduced from " + std::to_string(result.SizeBefore) + " bytes to " +
           std::to_string(result.SizeOptimized) + " bytes";
}
