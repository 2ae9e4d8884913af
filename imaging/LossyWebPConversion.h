#pragma once

#include "imaging/AnimatedPictureConversion.h"

#include <cstddef>
#include <cstdint>

// A lossy animated WebP of the bytes of an animated WebP file or PNG, in whichever of two codings
// keeps closer to its screens for its bytes:
// - libwebp's lossy coding at options' quality (exactly kept frames where those code no larger:
//   WebPFrameChoice.h), which halves the chroma: flat drawings, cartoons and games lose their
//   sharp coloured edges, and even at quality 100 come out some 10 dB further from their screens
//   than a GIF of them does;
// - the screens as `make` reduces a video at the same quality ("Best quality": a palette per scene,
//   BestReducedScreens.h), stored exactly, which keeps such pictures as close as the GIF in fewer
//   bytes than the GIF, but pays for a camera's noise in every frame.
// The reduced screens are taken when they come at least as close (mean PSNR over the screens shown)
// in no more bytes, or closer in more bytes when no quality of the lossy coding comes as close in
// as few (its quality 100 is tried then); otherwise the lossy coding is. Screens with any
// transparency are coded lossily only: the reduction is of opaque pictures.
// Progress counts the screens of the first reading; a cancel raises EAbort.
ConvertedAnimation ConvertToLossyWebP(const uint8_t* data, size_t size, const AnimationFileOptions& options,
                                      const OperationFeedback& feedback = {});
