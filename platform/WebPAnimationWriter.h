#pragma once

#include "platform/AnimationFileWriter.h"

#include <memory>

// Animated WebP through libwebp's animation encoder, which keeps to each screen only the rectangle
// that changed and picks how it blends. Lossless keeps every pixel as given (colours under fully
// transparent pixels excepted, which no player shows); lossy encodes at the settings' quality,
// keeping exact the frames that code no larger so (WebPFrameChoice.h).
// WebP counts milliseconds: a start of h hundredths is h × 10 ms, so the timing stays exact.
std::unique_ptr<TAnimationFileWriter> MakeWebPAnimationWriter(const TAnimationFileSettings& settings);
