#pragma once

#include "imaging/Animation.h"
#include "imaging/OperationFeedback.h"
#include "platform/AnimationFileWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TGIFImage;

// The format a file name asks for by its extension (".webp", ".png" or ".apng", ".mp4", ".webm",
// any letter case); none for another.
std::optional<TAnimationFileFormat> AnimationFileFormatOf(const std::string& fileName);
// The format a name stands for ("webp", "apng", "mp4", "webm"); none for another.
std::optional<TAnimationFileFormat> AnimationFileFormatNamed(const std::string& name);
// "WebP", "APNG", "MP4", "WebM".
const char* AnimationFileFormatName(TAnimationFileFormat format);

// Whether the format is a video (MP4, WebM): lossy only, and without transparency.
bool IsVideoFormat(TAnimationFileFormat format);

// The quality a lossy file of the format is made at unless told otherwise, by the command line and
// the editor alike.
int DefaultLossyQuality(TAnimationFileFormat format);

// How many passes the document's player makes: the first looping block's count (0: for ever),
// 1 when it has none.
int PlayCountOf(const TGIFImage& document);

// What an export writes beside the screens and their times.
struct AnimationFileOptions {
    TAnimationFileFormat Format = TAnimationFileFormat::WebP;
    int PlayCount = 0;
    bool Lossless = true;
    int Quality = 75;
    uint32_t Background = 0xFFFFFF;
    // At most this many screens a second (0: every screen): a screen starting sooner than 1 /
    // rate after the last one kept is left out, the one before showing in its place.
    double MostScreensPerSecond = 0;
    // The size the screens are scaled to (0: the animation's own).
    int Width = 0;
    int Height = 0;
};

// The animation as a file of another format: the screens playback shows (composed as the painter
// composes them, transparent where no frame has drawn), each from the time playback shows it for
// as long as playback shows it (PlayedDelay: a stored delay of 0 or 1 plays as 10 hundredths, as
// in browsers and in this program's player), one pass after another as PlayCount says. Every
// pass shows all frames: a looping block on a later frame does not make later passes skip the
// frames before it, which no other format can express. MostScreensPerSecond, Width and Height
// thin the screens out and scale them (smoothly) when asked. Progress counts the screens; a cancel
// raises EAbort. Fails when the animation has no frame to play.
std::vector<uint8_t> EncodeAnimationFile(const Animation& animation, const AnimationFileOptions& options,
                                         const OperationFeedback& feedback = {});
