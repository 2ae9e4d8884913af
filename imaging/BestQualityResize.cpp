/*
 * Plays the animation frame by frame onto a scene and scales each shown screen smoothly to the new
 * size. Each scaled screen is turned into RGB triples and fed to one TBestAnimationEncoder, so
 * every screen is reduced in a single shared encoding. The finished document is then optimized and
 * read back into an Animation that keeps the source's head blocks.
 */
#include "imaging/BestQualityResize.h"

#include "gif/TGIFImage.h"
#include "imaging/BestAnimationOptimization.h"
#include "imaging/BestEncoderMemory.h"
#include "imaging/BestQualityReduction.h"
#include "imaging/PlaybackScene.h"
#include "imaging/TBestAnimationEncoder.h"
#include "platform/ArgbScaling.h"
#include "platform/MemoryClaim.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kBytesPerRgbPixel = 3;

bool ShowsBackground(const ScreenPixels& screen)
{
    return std::any_of(screen.begin(), screen.end(), [](uint32_t p) { return (p & OpaqueAlpha) != OpaqueAlpha; });
}

}  // namespace

std::optional<Animation> ResizeWithBestQuality(const Animation& animation, int width, int height, int quality,
                                               const OperationFeedback& feedback)
{
    const int played = animation.PlayedFrameCount();
    const uint64_t newPixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const size_t sceneCap = BestEncoderMemory::SceneCap();
    // Claims, before any work, the memory held at once: one source screen, one scaled screen, its
    // RGB copy, and what the encoder keeps for a scene of up to sceneCap pictures of width ×
    // height triples. The pixel count is 64-bit, so large sizes do not overflow the product.
    const MemoryClaim working(PlaybackScene::ScreenBytes(animation.Width, animation.Height) +
                                  PlaybackScene::ScreenBytes(width, height) + kBytesPerRgbPixel * newPixels +
                                  BestEncoderMemory::HeldBytes(sceneCap, kBytesPerRgbPixel * newPixels),
                              "Scaling screens of " + std::to_string(animation.Width) + " x " +
                                  std::to_string(animation.Height) + " pixels");
    PlaybackScene scene(animation.Width, animation.Height, animation.KeepsScene());
    TBestAnimationEncoder encoder(quality, sceneCap);
    for (int i = 0; i < played; ++i) {
        // One step more than the frame count is reported, which leaves a share for the encoding
        // after the loop; the final Report(1, 1) closes it.
        feedback.Report(i, played + 1);
        const AnimationFrame& source = *animation.Frames[static_cast<size_t>(i)];
        const ScreenPixels& shown = scene.Show(source, animation.ColorsOf(source));
        // Stops at the first screen with any pixel whose alpha is not fully opaque, before that
        // screen reaches the encoder, and nothing built so far is returned.
        if (ShowsBackground(shown)) {
            return std::nullopt;
        }
        // Opaque screens scale to opaque screens.
        const ScreenPixels scaled = ScaleArgbSmoothly(shown, animation.Width, animation.Height, width, height);
        // Each picture carries its source frame's stored delay, narrowed to 16 bits.
        encoder.AddPicture(RgbPixels(scaled.data(), scaled.size()), width, height,
                           static_cast<uint16_t>(source.StoredDelay()));
    }
    const std::unique_ptr<TGIFImage> made = encoder.Finish();
    // Whether exactly one frame was played, and whether the encoder kept every colour, both change
    // the quality the optimization finishes at.
    OptimizeBestAnimation(*made, FinishingQuality(quality, played == 1, encoder.KeptEveryColour()));
    Animation resized = Animation::FromDocument(*made);
    // The head extensions, and whether the head starts the loop, are taken from the source
    // animation rather than from the encoded document.
    resized.HeadExtensions = animation.HeadExtensions;
    resized.HeadStartsLoop = animation.HeadStartsLoop;
    feedback.Report(1, 1);
    return resized;
}
