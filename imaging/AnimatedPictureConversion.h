#pragma once

#include "imaging/AnimationFileExport.h"
#include "imaging/OperationFeedback.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TAnimatedPictureReader;

// An animated WebP or PNG written in options' format, screen by screen as its reader composes
// them, each from the millisecond the file shows it: no colour is lost to a GIF table and no time
// is rounded to the hundredth. The file's loop count is kept (options.PlayCount is not used, nor
// are MostScreensPerSecond, Width and Height). A screen the file shows for no time at all is left
// out, as players never show it; a file all of whose screens last no time shows its last one for
// 10 hundredths, as a GIF delay of 0 plays. Progress counts the screens; a cancel raises EAbort.
struct ConvertedAnimation {
    std::vector<uint8_t> Bytes;
    int Screens = 0;           // screens written
    int64_t Milliseconds = 0;  // how long one pass lasts
    // A lossy WebP of reduced screens stored exactly (LossyWebPConversion.h).
    bool Reduced = false;
};
ConvertedAnimation ConvertAnimatedPicture(TAnimatedPictureReader& reader, const AnimationFileOptions& options,
                                          const OperationFeedback& feedback = {});
// The same for the bytes of an animated WebP file (a still WebP is one screen) or an animated
// PNG, told apart by their signatures; other bytes fail with EInvalidGraphic. A lossy WebP is
// made as ConvertToLossyWebP makes it (LossyWebPConversion.h).
ConvertedAnimation ConvertAnimatedPictureBytes(const uint8_t* data, size_t size, const AnimationFileOptions& options,
                                               const OperationFeedback& feedback = {});

// A reader of the bytes of an animated WebP file or PNG, told apart by their signatures.
std::unique_ptr<TAnimatedPictureReader> OpenAnimatedPicture(const uint8_t* data, size_t size);
// What a writer of the reader's screens in options' format is told: the reader's size, loop
// count and length in milliseconds.
TAnimationFileSettings AnimationFileSettingsFor(const TAnimatedPictureReader& reader, const AnimationFileOptions& options);
