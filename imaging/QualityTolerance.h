#pragma once

#include <cstddef>

// What the quality knob of the "Best quality" encoding (1..100) allows. Both tolerances measure
// distances between colours in red, green, blue levels (the square root of the summed squared
// differences); quality 100 allows none, so the frames are encoded exactly as quantised.
struct TQualityTolerance {
    static constexpr int DefaultQuality = 90;
    static constexpr int LosslessQuality = 100;

    // A quality from 1 to 100; anything else is brought into that range.
    explicit TQualityTolerance(int quality);

    int Quality;
    // A pixel of an animation whose colour has moved no further than this since it was last
    // encoded keeps its index, so that the optimiser's merge pass can make it transparent. Given
    // squared (levels², from a tolerance in hundredths of a level): around quality 90 a tenth of a
    // level changes the size of a noisy clip by several percent.
    int UnchangedSquared;
    // The LZW coder may continue a string with a colour this close to the pixel's own (levels).
    int Lossy;
    // Below quality 90, the first frame of a scene is coded at the strength from Lossy up to
    // StrongestKeyFrameLossy (twice Lossy) that makes the least of the scene's bytes × the key
    // frame's squared error^KeyFrameErrorWeight (CompressKeyFrameLossy): 0.5 at quality 70, two
    // percent fewer bytes for a percent more error, more above (fidelity is worth more), less below.
    // From 90 on the weight is 0 and the strongest is Lossy: every frame is coded at Lossy.
    double KeyFrameErrorWeight;
    int StrongestKeyFrameLossy;
    // The most colours the palette of a scene of several pictures has (255 at quality 100, as a
    // single picture's). Fewer colours mean fewer distinct indices for the LZW coder and for noise
    // to flicker between, which on video buys more size than it costs fidelity.
    int SceneColors;
    // The most colours for a scene of several pictures of which movingShare (0..1) of the pixels
    // visibly change from picture to picture: below quality 90, the more move, the fewer colours
    // (down to half of SceneColors). A moving pixel is drawn again in every frame and pays for
    // each colour of the palette in LZW bits every time; a still one pays once.
    // A quiet scene, of which few pixels change at all (changingShare, 0..1), gets more colours: its
    // pixels are drawn once and kept, so each colour is paid once (from quality 90 on up to a
    // still's 255). Below 90 that holds as far as its first picture does most of the drawing: of
    // a scene of `pictures` whose later pictures each draw again the pixels that move visibly, a
    // colour is paid in every one (a scrolling page, where a few moving rows add up to several
    // screens).
    int SceneColorsFor(double movingShare, double changingShare, size_t pictures) const;
    // UnchangedSquared for a scene of which noisyShare (0..1) of the pixels change by no more than
    // noise from picture to picture: from quality 90 on the tolerance is there to absorb noise, and
    // a scene with hardly any (a screen recording) gets less of it. Below 90 (where the denoiser
    // takes noise out) it follows the share that moves visibly, movingShare (0..1), instead: the
    // more moves, the less a kept pixel may be off, down to a quarter. Where much moves, most
    // pixels are drawn again anyway, and the ones kept are mostly what moves leaving its trace.
    int UnchangedSquaredFor(double noisyShare, double movingShare) const;
    // Below quality 90, a pixel of a scene is averaged with itself in the pictures around it whose
    // colour is this close to its own (TTemporalDenoiser); given squared (levels²), 0 above. Above,
    // sensor noise is a sizeable part of what the quality promises to keep.
    int DenoiseSquared;
    // A pixel of a scene on a chosen palette shown further from its picture than this (squared,
    // levels²) and than RefineRelative times the mean of the scene's first frame is drawn again
    // with colours of a later frame's own (RefineQuietRun). 0 at quality 100, which shows the
    // quantised frames as they are.
    int RefineSquared;
    double RefineRelative;
    // Sixteenths of a pixel's error that the remapping of a scene's pictures passes on to its
    // neighbours (TBestRemapper): its default from quality 90 on, less below, none at 70. Below 90
    // a frame is judged by how close it comes to its picture, and dithering's grain only moves it
    // further away, pixel by pixel, and costs LZW strings.
    int Diffusion;

    // The most pictures a scene of which changingShare (0..1) of the pixels change from picture to
    // picture holds, where a busy one holds `frames`: below quality 90 a quiet scene holds
    // QuietSceneFactor times as many. A new scene draws every pixel again with a palette of its
    // own, which costs a quiet scene a whole still picture's bytes for a few that change.
    static constexpr int QuietSceneFactor = 2;
    int SceneFramesFor(int frames, double changingShare) const;

    static int SquaredDistance(int dr, int dg, int db) { return dr * dr + dg * dg + db * db; }
};
