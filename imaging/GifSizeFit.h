#pragma once

#include "imaging/AnimationFileFit.h"

#include <cstdint>
#include <functional>
#include <vector>

class TGIFImage;
struct Animation;

// The GIF file of the document at the best settings whose file is at most `limit` bytes, searched
// as the other formats' are (SearchFit): quality first (the file as made, then the highest lossy
// LZW quality that fits, CompressLossy), then frames a second (every second, third, ... frame
// kept, each shown for the time of those dropped after it, while at least 5 a second), then size
// (3/4, 1/2, 3/8 and 1/4, no narrower than SmallestFitWidth pixels, each screen scaled as Resize
// does and the screens reduced together by the "Best quality" encoder at the default quality;
// where some screen shows the background through, each is reduced on its own to an octree palette
// without dithering, whose noise would cost more than the smaller size saves), each try told to `tried`. Fails with ECannotFit, naming the smallest
// file made, when none fits. Progress counts within each try; a cancel raises EAbort.
AnimationFileFit FitGif(const TGIFImage& document, uint64_t limit,
                        const std::function<void(const AnimationFileAttempt&)>& tried = {},
                        const OperationFeedback& feedback = {});

// The animation the GIF search codes at a slower rate (every n-th frame kept, each shown for the
// time of those dropped after it) and at a smaller size (as FitGif tells), before its lossy coding.
Animation GifFitThinned(const Animation& animation, double rate, const OperationFeedback& feedback = {});
Animation GifFitResized(const Animation& animation, int width, int height, const OperationFeedback& feedback = {});
