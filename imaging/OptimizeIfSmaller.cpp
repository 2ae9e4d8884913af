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
    // The passes report to whoever listens to the image, who may stop them by raising an error:
    // the image is not touched until they are done.
    optimized.OnProgress = image.OnProgress;
    if (colorTables) {
        optimized.OptimizeColorTables();
    }
    optimized.OptimizeFrames(framePasses);
    CompressLossy(optimized, quality);
    result.SizeOptimized = StreamSize(optimized);
    if (result.Reduced()) {
        // Taking the result over reports nothing, so that nobody can stop it half way.
        optimized.OnProgress = nullptr;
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
