#pragma once

#include "imaging/ExactColourRuns.h"
#include "imaging/QualityTolerance.h"
#include "imaging/TTemporalDenoiser.h"
#include "platform/Palette.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

class TGIFImage;
class TPaletteSearch;
class TScenePaletteChooser;

// Turns a sequence of true-colour pictures into the frames of an animation with the "Best
// quality" reduction, using what the time axis offers:
// - pictures are grouped into scenes (same size, similar colours); the frames of a scene share
//   one palette chosen from all of them, and a scene change starts a new one; from quality 90 on,
//   consecutive pictures of a scene whose colours together fit a table share that exact table
//   instead, so that a screen recording is shown exactly wherever a picture's own colours fit;
// - within a scene, a pixel whose colour on screen is still within the quality's tolerance of the
//   new picture's (or is the palette's nearest to it anyway, or was dithered from a colour close to
//   it) keeps its index, so nothing shimmers and the optimiser's merge pass can make it transparent;
// - the later frames of a scene on a chosen palette also draw again, with
//   colours of their own, the pixels still shown furthest from their picture (RefineQuietRun);
// - a frame that repeats the one before it exactly is dropped, its delay added to that one;
// - below quality 90, sensor noise is averaged out over neighbouring pictures where nothing moves
//   (TTemporalDenoiser), and a scene of which much moves gets fewer colours
//   (TQualityTolerance::SceneColorsFor).
// Quality 100 keeps a pixel only when its colour on screen is exactly the picture's or the nearest,
// or its picture's colour has not changed at all.
//
// The work runs beside the caller: a picture's colours are counted for its scene's palette while
// the caller reads the next one, and a scene that has ended is encoded while the pictures of the
// next are gathered (the next scene's palette is chosen while the one before puts in its frames). A
// scene also ends when it holds MaxSceneFrames pictures (below quality 90 a quiet one, of which few
// pixels change, twice as many: TQualityTolerance::SceneFramesFor) or MaxSceneBytes of them; the pictures of
// the scenes being encoded and of the one being gathered together stay within MaxSceneBytes too
// (gathering waits for the encoding when they would not), which bounds the memory the encoder
// holds: that, and the working copies of a scene being encoded (a few pictures' worth each).
class TBestAnimationEncoder {
public:
    static constexpr int MaxSceneFrames = 64;
    static constexpr size_t MaxSceneBytes = size_t(192) << 20;
    // A run of pictures shown exactly may fill a whole table: when the optimiser needs a
    // transparent index, any entry that a frame's changed rectangle does not use will do.
    static constexpr int ExactTableColors = 256;

    // maxSceneBytes: the cap on the pictures held (MaxSceneBytes by default; a smaller memory
    // budget asks for less). A picture larger than the cap makes a scene of its own.
    explicit TBestAnimationEncoder(int quality = TQualityTolerance::DefaultQuality, size_t maxSceneBytes = MaxSceneBytes);
    ~TBestAnimationEncoder();
    TBestAnimationEncoder(const TBestAnimationEncoder&) = delete;
    TBestAnimationEncoder& operator=(const TBestAnimationEncoder&) = delete;

    // One picture: red, green, blue triples, rows from the top without padding; shown for `delay`
    // hundredths of a second.
    void AddPicture(std::vector<uint8_t> rgb, int width, int height, uint16_t delay);
    // Encodes what waits and hands over the frames: each at (0, 0) with its scene's palette (or its
    // run's exact table) as a local table and a graphic control extension carrying its delay. The
    // encoder starts afresh.
    std::unique_ptr<TGIFImage> Finish();
    // After Finish: true when every picture encoded so far had its colours kept exactly, a scene's
    // together or a run's (at quality 90 and above its frame then shows it exactly: a pixel keeps
    // its index only while its colour is exactly the same). Screen recordings, flat cartoons and
    // pixel art mostly do; a lossy finishing step would only spoil them.
    bool KeptEveryColour() const { return everyColourKept_.load(); }

private:
    struct TPicture {
        std::vector<uint8_t> Rgb;
        int Width = 0;
        int Height = 0;
        uint16_t Delay = 0;
    };
    struct TScene {
        std::vector<TPicture> Pictures;
        // Counts the scene's colours; declared after the pictures, so that it is gone (its count
        // done) before the pictures it reads.
        std::unique_ptr<TScenePaletteChooser> Chooser;
    };
    using THistogram = std::array<uint32_t, 512>;
    // Of a scene's pixels from each picture to the next (sampled): the share that visibly change,
    // the share that change by no more than noise does, and the share that change at all.
    struct TSceneChanges {
        double Moving = 0.0;
        double Noisy = 0.0;
        double Changing = 0.0;
    };

    static THistogram CoarseHistogram(const TPicture& picture);
    bool StartsNewScene(const TPicture& picture, const THistogram& histogram) const;
    // The most pictures the scene being gathered may hold, after the changes among them so far.
    size_t SceneFramesSoFar() const;
    void CountChangedSamples(const TPicture& before, const TPicture& now);
    // A scene handed over to be encoded beside the caller, and its pictures' bytes.
    struct TSceneJob {
        std::shared_future<void> Done;
        size_t Bytes = 0;
    };

    // Hands the gathered scene over to be encoded beside the caller.
    void EncodeScene();
    static void WaitFor(TSceneJob& job);
    void WaitForEncoding();
    // From quality 90 on, the scene's pictures in runs of which each that fits one table keeps
    // every colour exactly (ExactColourRuns); below, the whole scene in one run to be quantised.
    std::vector<TColourRun> ColourRuns(const TScene& scene) const;
    // Puts in the frames of one run of the scene's pictures, mapped onto `palette`.
    void AppendRunFrames(const TScene& scene, const TColourRun& run, const std::vector<TPaletteEntry>& palette,
                         const TSceneChanges& changes);
    // importance[i] := changed where the scene's picture k differs from the one before (all of the
    // first picture); false when nothing changed.
    static bool MarkChanged(const TScene& scene, size_t k, std::vector<uint8_t>& importance);
    static TSceneChanges MeasureChanges(const TScene& scene);
    std::vector<TPaletteEntry> ScenePalette(const TScene& scene, const TSceneChanges& changes) const;
    // The pictures' pixels in order, as the denoiser reads them.
    static std::vector<const uint8_t*> PixelsOf(const TPicture* pictures, size_t count);
    // What mapping a scene's pictures one after the other carries from each to the next.
    struct TSceneWork {
        TSceneWork(std::vector<TPaletteEntry> palette, std::vector<const uint8_t*> pictures, int width, int height,
                   int denoiseSquared, int unchangedSquared);

        // Of picture k: the colours to encode (denoised, or the picture's own). Denoise(k, ...)
        // makes them for the pixels first..end; picture k's colours stay until picture k + 2's
        // are made.
        void Denoise(size_t k, size_t first, size_t end);
        const uint8_t* Colours(size_t k) const;
        bool Denoised() const { return denoiser_.Active(); }

        std::vector<TPaletteEntry> Palette;
        int Width;
        int Height;
        // How far (squared) a pixel's colour may move and still keep its index.
        int UnchangedSquared;
        // One palette search per band of a picture that threads work on side by side (two at least:
        // the caller's and the helper's in TRowWavefront).
        std::vector<std::unique_ptr<TPaletteSearch>> Searches;
        // The index each pixel shows.
        std::vector<uint8_t> Shown;
        // The colour each pixel was last mapped from (its picture's, denoised where the scene is).
        std::vector<uint8_t> EncodedFrom;
        // Of the picture being mapped: 1 where the pixel keeps the index shown, and where it does
        // not, the entry nearest to its colour.
        std::vector<uint8_t> Keep;
        std::vector<uint8_t> Nearest;

    private:
        TTemporalDenoiser denoiser_;
        std::array<std::vector<uint8_t>, 2> denoised_;
    };
    // Nearest := every pixel's nearest entry (the first picture of a scene keeps nothing).
    static void FindNearest(const uint8_t* colours, TSceneWork& work);
    // Of the pixels first..end: Keep := 1 where the colour shown is within the tolerance of the
    // picture's, is the nearest the palette has anyway, or was dithered from a colour within the
    // tolerance; Nearest := the nearest entry where not.
    void MarkUnchanged(const uint8_t* colours, TSceneWork& work, TPaletteSearch& search, size_t first, size_t end) const;
    // Of the pixels first..end: EncodedFrom := the colour mapped where the pixel was mapped again.
    static void RecordEncoded(const uint8_t* colours, TSceneWork& work, size_t first, size_t end);
    // A rectangle of the picture, in pixels.
    struct TArea {
        int Left = 0;
        int Top = 0;
        int Width = 0;
        int Height = 0;
    };
    static TArea WholeArea(const TSceneWork& work);
    // The smallest rectangle that holds every pixel whose index differs (the frames differ).
    static TArea ChangedArea(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int width);
    void AppendFrame(const std::vector<TPaletteEntry>& palette, const std::vector<uint8_t>& indices, const TPicture& picture,
                     const TArea& area);

    TQualityTolerance tolerance_;
    size_t maxSceneBytes_;
    std::atomic<bool> everyColourKept_{true};
    // The scene being gathered.
    TScene scene_;
    size_t sceneBytes_ = 0;
    THistogram sceneHistogram_{};
    // Of the scene being gathered, the pixels compared from each picture to the next (sampled) and
    // how many of them changed.
    uint64_t sceneChangedSamples_ = 0;
    uint64_t sceneSamples_ = 0;
    std::unique_ptr<TGIFImage> document_;
    // The scenes before, being encoded into document_, the older first; declared last, so that
    // they are done before anything they use goes.
    TSceneJob older_;
    TSceneJob newer_;
};
