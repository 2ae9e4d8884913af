#include "imaging/QualityTolerance.h"

#include "imaging/TBestRemapper.h"

#include <algorithm>

namespace {

// Tolerances in hundredths of a level per quality step below 100, steeper over the first ten steps
// than beyond (90: 7.7 and 3 levels; 70: 15.3 and 6). Chosen on the benchmark's clips, where keeping
// pixels costs less fidelity for the same size than substituting colours in the LZW strings.
constexpr int FirstSteps = 10;
constexpr int UnchangedFirst = 77;
constexpr int UnchangedLater = 38;
constexpr int LossyFirst = 30;
constexpr int LossyLater = 15;
constexpr int HundredthsPerLevel = 100;
// Below quality 90 a scene's first frame weighs its squared error against the scene's bytes with an
// exponent of KeyFrameWeightSteps over the steps below 90 (70: 0.5, two percent of the bytes for a
// percent of error; 80: 1; 50: 0.25), trying strengths up to KeyFrameLossyReach times the quality's
// own. At 70 the bench's board game, whose still first frame is four fifths of its file, chose 8
// levels instead of 6 and came out 16 % smaller at 0.7 dB less (0.75 of gifski 70's size, 0.8 dB
// closer than it), the cartoon 4 % smaller at 0.4 dB less; the camera clips, the rendered video, the
// other game and the screen recordings kept 6. The clips that trade met gifski 70's fidelity at 0.8
// of its size or less with any weight from 0.2 to 1 when every level up to 12 was tried. Weighing
// the key frame's own bytes instead of the scene's (weight 1), the cartoon's first frame took 12
// levels for half its bytes, 6 % of the scene's, and the cartoon fell 0.2 dB under gifski 70.
constexpr int KeyFrameFrom = 90;
constexpr double KeyFrameWeightSteps = 10.0;
constexpr int KeyFrameLossyReach = 2;
// Colours a scene's palette gives up per quality step (90: 175; 70: 75 where nothing moves), and
// the fewest it keeps. With all 255 the benchmark's noisy clips came out 4-25 % larger at the same
// fidelity than with the best count: about 176 at quality 90; at 70 the webcam-like clip (a still
// background of fine detail) lost fidelity below about 75, while the camera pans did best with
// 32-40 and the drifting scene with 40-64 (see the moving share below).
constexpr int FullColors = 255;
constexpr int ColorsFirst = 8;
constexpr int ColorsLater = 5;
constexpr int FewestColors = 16;
// Below quality 90, each step weighs the moving share this much more in the colours it takes off,
// and at most half of them go (70: weight 2; the benchmark's 640×480 pan and drift, with about a
// quarter of their pixels moving visibly, keep about half).
constexpr int MotionFrom = 90;
constexpr double MotionWeightPerStep = 0.1;
constexpr double MostMotionCut = 0.5;
// The denoiser's tolerance grows by this many hundredths of a level per quality step below 90 (70:
// 12 levels, about three times the frame-to-frame noise of the benchmark's clips), up to 18 levels
// (60): beyond that, a moving object of little contrast would be averaged with what it passes
// over, and trail.
constexpr int DenoiseFrom = 90;
constexpr int DenoisePerStep = 60;
constexpr int MostDenoise = 1800;
// A scene of which this share of the pixels changes from picture to picture (or more) is busy;
// one of which none does is quiet. On the bench's clips: camera footage 0.8, a rendered video 0.48,
// a cartoon from a video 0.07, games 0.006-0.02, screen recordings under 0.08.
constexpr double BusyScene = 0.25;
// A quiet scene draws its pixels once and keeps them, so each colour of its palette is paid once:
// it gets more colours, up to all 255 from quality 90 on, and below 90 up to 255 less 0.75 per
// step (70: 240). At 70 the quiet clips (cartoon, games) came out 0.5-3.6 dB better for 10-25 %
// more bytes, where gifski's size at 70 left room. Below 90 only as far as the first picture does
// the drawing: at 70 a scrolling browser page (a thirteenth of it moving, 96 pictures) came out
// 16 % smaller at 4 dB less, still 1 dB above gifski 70, and the cartoon 5 % smaller at 0.4 dB less.
constexpr int QuietColorsPerStep = 3;
constexpr int ColorsPerStepScale = 4;
// From quality 90 on, the unchanged tolerance absorbs noise: a scene gets all of it once this
// share of its pixels changes by noise, less (as the square of that share) the less noisy it is,
// down to none for a screen recording (a thousandth or so). What a kept pixel loses is won back
// where it shows: the frames after draw again what stays furthest off (RefineQuietRun). On the
// bench's clips, camera footage, a cartoon and a rendered video (a third or more of their pixels
// noisy; a fiftieth) came out 6-25 % smaller at quality 90, landing at gifski 90's fidelity, than
// with a tolerance that only noise of most pixels earned; screen recordings need theirs exact.
constexpr double NoisyForFullTolerance = 0.01;
// Below 90, the unchanged tolerance (squared) loses twice the share of a scene's pixels that move
// visibly, keeping a quarter at least. At 70 the bench's camera pan (about a third of its pixels
// moving) came out 1.3 dB closer for 9 % more bytes, its rendered video (a tenth) 0.4 dB for 6 %;
// with a tolerance as low in every scene, the still-backed clips grew by a third.
constexpr double MovingUnchangedCut = 2.0;
constexpr double LeastMovingUnchanged = 0.25;

// A pixel shown less than about a level a channel off is never drawn again; one off by more than
// 10 times the mean error of its scene's first frame is, at quality 90 and above (the bench's
// still-backed games came out 1.5-4 dB better for a tenth to a half more bytes, a screen
// recording with pictures 5 dB), and by more than 0.7 times that for each step below (70: 24;
// 15 let camera footage grow by 40 % for 0.4 dB).
constexpr int LeastRefinedSquared = 4;
constexpr int RefinementFrom = 90;
constexpr double RelativeRefinement = 10.0;
constexpr double RelativeRefinementPerStep = 0.7;

// The remapping's diffusion falls by a sixteenth per two quality steps below 90 (70: none). At 70
// with none, the bench's camera footage came out 0.3-0.5 dB closer and 6-7 % smaller, the rendered
// video 0.2 dB closer and 6 % smaller, the games and the cartoon as close or closer, a few percent
// smaller.
constexpr int DiffusionFrom = 90;
constexpr int DiffusionStepsPerSixteenth = 2;

int SumOverSteps(int steps, int first, int later)
{
    return std::min(steps, FirstSteps) * first + std::max(steps - FirstSteps, 0) * later;
}

// A distance in hundredths of a level, squared and in levels².
int SquaredLevels(int hundredths) { return hundredths * hundredths / (HundredthsPerLevel * HundredthsPerLevel); }

}  // namespace

TQualityTolerance::TQualityTolerance(int quality)
    : Quality(std::clamp(quality, 1, LosslessQuality)),
      UnchangedSquared(SquaredLevels(SumOverSteps(LosslessQuality - Quality, UnchangedFirst, UnchangedLater))),
      Lossy(SumOverSteps(LosslessQuality - Quality, LossyFirst, LossyLater) / HundredthsPerLevel),
      KeyFrameErrorWeight(Quality < KeyFrameFrom ? KeyFrameWeightSteps / (KeyFrameFrom - Quality) : 0.0),
      StrongestKeyFrameLossy(Quality < KeyFrameFrom ? Lossy * KeyFrameLossyReach : Lossy),
      SceneColors(std::max(FullColors - SumOverSteps(LosslessQuality - Quality, ColorsFirst, ColorsLater), FewestColors)),
      DenoiseSquared(SquaredLevels(std::min(std::max(DenoiseFrom - Quality, 0) * DenoisePerStep, MostDenoise))),
      RefineSquared(Quality < LosslessQuality ? LeastRefinedSquared : 0),
      RefineRelative(RelativeRefinement + std::max(RefinementFrom - Quality, 0) * RelativeRefinementPerStep),
      Diffusion(std::max(TBestRemapper::DefaultDiffusion - std::max(DiffusionFrom - Quality, 0) / DiffusionStepsPerSixteenth, 0))
{
}

int TQualityTolerance::SceneColorsFor(double movingShare, double changingShare, size_t pictures) const
{
    const double quiet = 1.0 - std::min(std::max(changingShare, 0.0) / BusyScene, 1.0);
    if (Quality >= MotionFrom) {
        return SceneColors + static_cast<int>((FullColors - SceneColors) * quiet + 0.5);
    }
    const double weight = std::max(MotionFrom - Quality, 0) * MotionWeightPerStep;
    const double cut = std::min(weight * std::clamp(movingShare, 0.0, 1.0), MostMotionCut);
    const int colors = std::max(static_cast<int>(SceneColors * (1.0 - cut) + 0.5), FewestColors);
    const int quietColors = FullColors - (MotionFrom - Quality) * QuietColorsPerStep / ColorsPerStepScale;
    // The first picture draws every pixel, each later one those that move: its share of all drawing.
    const double laterPictures = pictures > 1 ? static_cast<double>(pictures - 1) : 0.0;
    const double firstShare = 1.0 / (1.0 + laterPictures * std::clamp(movingShare, 0.0, 1.0));
    return colors + static_cast<int>(std::max(quietColors - colors, 0) * quiet * firstShare + 0.5);
}

int TQualityTolerance::SceneFramesFor(int frames, double changingShare) const
{
    const bool longer = Quality < MotionFrom && changingShare < BusyScene;
    return longer ? frames * QuietSceneFactor : frames;
}

int TQualityTolerance::UnchangedSquaredFor(double noisyShare, double movingShare) const
{
    if (Quality < MotionFrom) {
        const double share = std::max(1.0 - MovingUnchangedCut * std::max(movingShare, 0.0), LeastMovingUnchanged);
        return static_cast<int>(UnchangedSquared * share + 0.5);
    }
    const double share = std::min(std::max(noisyShare, 0.0) / NoisyForFullTolerance, 1.0);
    return static_cast<int>(UnchangedSquared * share * share + 0.5);
}
