#pragma once

#include "platform/AnimationFileWriter.h"

#include <memory>

// An animation as a video through FFmpeg's libraries: MP4 with H.264 (libx264) or WebM with VP9
// (libvpx), in 4:2:0 YUV as every player takes it. Each screen keeps its own start and length
// (frames carry their times: time base 1/100 in the encoder, whatever the container counts in),
// so a GIF's uneven delays play as they are, without a constant rate's repeated pictures.
// Transparent and partly transparent pixels are laid over the settings' background colour; an
// odd width or height gets one more column or row of it. Quality 1..100 maps onto the codec's
// constant rate factor (55: H.264's usual 23). The video plays once: PlayCount is not kept.
std::unique_ptr<TAnimationFileWriter> MakeVideoAnimationWriter(TAnimationFileFormat format,
                                                               const TAnimationFileSettings& settings);
