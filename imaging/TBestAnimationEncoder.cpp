#include "imaging/TBestAnimationEncoder.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/ExactColourRuns.h"
#include "imaging/FrameFacts.h"
#include "imaging/KeyFrameLossy.h"
#include "imaging/PaletteRefinement.h"
#include "imaging/ResidualRefinement.h"
#include "imaging/TBestPalette.h"
#include "imaging/TBestRemapper.h"
#include "imaging/TRowWavefront.h"
#include "imaging/TScenePaletteChooser.h"
#include "platform/ParallelWork.h"
#include "platform/PaletteSearch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Scene changes are told by a coarse histogram (3 bits per channel) of every fourth pixel of every
// fourth row.
constexpr int HistogramShift = 5;
constexpr int HistogramStep = 4;
// A picture whose coarse histogram differs from its scene's first by more than this share of its
// samples (out of 2: all samples moved) starts a new scene.
constexpr double SceneChange = 0.5;
// A pixel whose colour moves further than this (levels) from one picture to the next has visibly
// changed: well above sensor noise (a few levels), about what quality 70 lets a pixel keep.
constexpr int VisibleMove = 17;
// A pixel whose colour moves by no more than this (levels, but at all) from one picture to the
// next has the look of noise: sensor grain, a video coder's ringing.
constexpr int NoiseMove = 8;
// The graphic control extension's disposal "do not dispose": the frame stays under the next.
constexpr int LeaveInPlace = 1;
// The most entries a GIF colour table has.
constexpr size_t FullTable = 256;
// Pixels compared at once while marking what stays: a stretch equal to what was encoded stays.
constexpr size_t kUnchangedStretch = 32;
}  // namespace

TBestAnimationEncoder::TBestAnimationEncoder(int quality, size_t maxSceneBytes)
    : tolerance_(quality), maxSceneBytes_(maxSceneBytes), document_(std::make_unique<TGIFImage>())
{
}

TBestAnimationEncoder::~TBestAnimationEncoder() = default;

TBestAnimationEncoder::THistogram TBestAnimationEncoder::CoarseHistogram(const TPicture& picture)
{
    THistogram histogram{};
    for (int y = 0; y < picture.Height; y += HistogramStep) {
        const uint8_t* row = picture.Rgb.data() + 3 * static_cast<size_t>(y) * static_cast<size_t>(picture.Width);
        for (int x = 0; x < picture.Width; x += HistogramStep) {
            const uint8_t* p = row + 3 * x;
            ++histogram[static_cast<size_t>((p[0] >> HistogramShift) << 6 | (p[1] >> HistogramShift) << 3 | (p[2] >> HistogramShift))];
        }
    }
    return histogram;
}

bool TBestAnimationEncoder::StartsNewScene(const TPicture& picture, const THistogram& histogram) const
{
    const std::vector<TPicture>& pictures = scene_.Pictures;
    if (pictures.empty()) {
        return false;
    }
    const TPicture& first = pictures.front();
    if (picture.Width != first.Width || picture.Height != first.Height || pictures.size() >= SceneFramesSoFar() ||
        sceneBytes_ + picture.Rgb.size() > maxSceneBytes_) {
        return true;
    }
    uint64_t moved = 0;
    uint64_t samples = 0;
    for (size_t i = 0; i < histogram.size(); ++i) {
        moved += static_cast<uint64_t>(std::abs(static_cast<int64_t>(histogram[i]) - static_cast<int64_t>(sceneHistogram_[i])));
        samples += histogram[i];
    }
    return samples > 0 && static_cast<double>(moved) / static_cast<double>(samples) > SceneChange;
}

size_t TBestAnimationEncoder::SceneFramesSoFar() const
{
    const double changing = sceneSamples_ > 0 ? static_cast<double>(sceneChangedSamples_) / static_cast<double>(sceneSamples_) : 0.0;
    return static_cast<size_t>(tolerance_.SceneFramesFor(MaxSceneFrames, changing));
}

void TBestAnimationEncoder::CountChangedSamples(const TPicture& before, const TPicture& now)
{
    // Sampled as the scene histogram is: every fourth pixel of every fourth row.
    for (int y = 0; y < now.Height; y += HistogramStep) {
        const size_t row = 3 * static_cast<size_t>(y) * static_cast<size_t>(now.Width);
        for (int x = 0; x < now.Width; x += HistogramStep) {
            const size_t at = row + 3 * static_cast<size_t>(x);
            sceneChangedSamples_ += std::memcmp(before.Rgb.data() + at, now.Rgb.data() + at, 3) != 0;
            ++sceneSamples_;
        }
    }
}

void TBestAnimationEncoder::AddPicture(std::vector<uint8_t> rgb, int width, int height, uint16_t delay)
{
    if (width <= 0 || height <= 0 || rgb.size() < 3 * static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return;
    }
    TPicture picture{std::move(rgb), width, height, delay};
    const THistogram histogram = CoarseHistogram(picture);
    if (StartsNewScene(picture, histogram)) {
        EncodeScene();
    }
    // The scenes at work and the one gathered stay within the cap together.
    if (older_.Bytes + newer_.Bytes + sceneBytes_ + picture.Rgb.size() > maxSceneBytes_) {
        WaitFor(older_);
    }
    if (newer_.Bytes + sceneBytes_ + picture.Rgb.size() > maxSceneBytes_) {
        WaitFor(newer_);
    }
    std::vector<TPicture>& pictures = scene_.Pictures;
    if (pictures.empty()) {
        sceneHistogram_ = histogram;
        scene_.Chooser = std::make_unique<TScenePaletteChooser>();
        // A scene asks for its chosen palette only when a run of it is quantised: always below
        // quality 90, and from 90 on when one of its pictures has more colours than a table holds.
        // Its first picture tells most scenes apart (a photograph gives up after a few pixels);
        // the palette of a scene whose later pictures tell is counted when it is asked for.
        const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
        if (tolerance_.Quality < TQualityTolerance::DefaultQuality ||
            !FitsColourTable(picture.Rgb.data(), pixelCount, ExactTableColors)) {
            scene_.Chooser->StartCounting();
        }
        sceneChangedSamples_ = 0;
        sceneSamples_ = 0;
    } else {
        CountChangedSamples(pictures.back(), picture);
    }
    sceneBytes_ += picture.Rgb.size();
    // A picture's pixels stay where they are when it moves into the scene: the chooser may read them.
    const uint8_t* previous = pictures.empty() ? nullptr : pictures.back().Rgb.data();
    scene_.Chooser->AddPicture(picture.Rgb.data(), previous, width, height);
    pictures.push_back(std::move(picture));
}

std::unique_ptr<TGIFImage> TBestAnimationEncoder::Finish()
{
    EncodeScene();
    WaitForEncoding();
    auto finished = std::move(document_);
    document_ = std::make_unique<TGIFImage>();
    return finished;
}

void TBestAnimationEncoder::EncodeScene()
{
    if (scene_.Pictures.empty()) {
        return;
    }
    auto scene = std::make_shared<TScene>(std::move(scene_));
    scene_ = TScene{};
    // Two scenes at work at most: one putting its frames into the document, and the next choosing
    // its palette meanwhile (the slowest step of a short scene); frames go in scene after scene.
    WaitFor(older_);
    older_ = std::move(newer_);
    newer_ = TSceneJob{};
    const std::shared_future<void> before = older_.Done;
    newer_.Bytes = sceneBytes_;
    sceneBytes_ = 0;
    newer_.Done = RunBeside([this, scene, before]() mutable {
                      const std::vector<TColourRun> runs = ColourRuns(*scene);
                      const bool quantised = std::any_of(runs.begin(), runs.end(), [](const TColourRun& run) { return !run.IsExact(); });
                      // Only a run to be quantised needs the scene's chosen palette, the costly part.
                      const TSceneChanges changes = quantised ? MeasureChanges(*scene) : TSceneChanges{};
                      const std::vector<TPaletteEntry> palette = quantised ? ScenePalette(*scene, changes) : std::vector<TPaletteEntry>{};
                      if (quantised && !scene->Chooser->KeepsEveryColour()) {
                          everyColourKept_.store(false);
                      }
                      if (before.valid()) {
                          before.get();
                      }
                      for (const TColourRun& run : runs) {
                          AppendRunFrames(*scene, run, run.IsExact() ? run.Exact : palette, changes);
                      }
                      // The pictures go as soon as their frames are made.
                      scene.reset();
                  }).share();
}

void TBestAnimationEncoder::WaitFor(TSceneJob& job)
{
    if (job.Done.valid()) {
        const std::shared_future<void> done = std::move(job.Done);
        job = TSceneJob{};
        // A failure (out of memory, most likely) reaches the caller here; its scene is lost, and
        // so are the scenes after it.
        done.get();
    }
}

void TBestAnimationEncoder::WaitForEncoding()
{
    WaitFor(older_);
    WaitFor(newer_);
}

TBestAnimationEncoder::TSceneChanges TBestAnimationEncoder::MeasureChanges(const TScene& scene)
{
    // Sampled as the scene histogram is: every fourth pixel of every fourth row.
    uint64_t moved = 0;
    uint64_t noisy = 0;
    uint64_t changing = 0;
    uint64_t samples = 0;
    const std::vector<TPicture>& pictures = scene.Pictures;
    for (size_t k = 1; k < pictures.size(); ++k) {
        const TPicture& before = pictures[k - 1];
        const TPicture& now = pictures[k];
        for (int y = 0; y < now.Height; y += HistogramStep) {
            const size_t row = 3 * static_cast<size_t>(y) * static_cast<size_t>(now.Width);
            for (int x = 0; x < now.Width; x += HistogramStep) {
                const uint8_t* a = before.Rgb.data() + row + 3 * static_cast<size_t>(x);
                const uint8_t* b = now.Rgb.data() + row + 3 * static_cast<size_t>(x);
                const int distance = TQualityTolerance::SquaredDistance(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
                moved += distance > VisibleMove * VisibleMove;
                noisy += distance > 0 && distance <= NoiseMove * NoiseMove;
                changing += distance > 0;
                ++samples;
            }
        }
    }
    if (samples == 0) {
        return TSceneChanges{};
    }
    const auto share = [samples](uint64_t count) { return static_cast<double>(count) / static_cast<double>(samples); };
    return TSceneChanges{share(moved), share(noisy), share(changing)};
}

bool TBestAnimationEncoder::MarkChanged(const TScene& scene, size_t k, std::vector<uint8_t>& importance)
{
    const TPicture& picture = scene.Pictures[k];
    return TScenePaletteChooser::MarkChanged(k == 0 ? nullptr : scene.Pictures[k - 1].Rgb.data(), picture.Rgb.data(),
                                             static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height),
                                             importance);
}

std::vector<TPaletteEntry> TBestAnimationEncoder::ScenePalette(const TScene& scene, const TSceneChanges& changes) const
{
    // Pixels that did not change since the picture before add nothing: they keep their index.
    // The merge pass needs a free place for its transparent colour in every frame.
    // A picture on its own is a still: it has no frames to spread its fidelity over, and keeps
    // the full palette (as a still made alone does).
    const std::vector<TPicture>& pictures = scene.Pictures;
    const int colors = pictures.size() > 1 ? tolerance_.SceneColorsFor(changes.Moving, changes.Changing, pictures.size()) : TBestPalette::DefaultColors;
    const std::vector<TPaletteEntry> chosen = scene.Chooser->Palette(colors);
    // The entries' means settle long before every pixel of a scene's pictures is seen: a scene of
    // several pictures counts every other pixel, the even ones of one picture and the odd ones of
    // the next, so that every column still takes part.
    // The pictures are shared out among the threads, each summing into a refinement of its own;
    // the sums add up to the same whatever thread took which picture.
    const size_t step = pictures.size() > 1 ? 2 : 1;
    const size_t shares = std::min<size_t>(ParallelWorkers(), pictures.size());
    std::vector<std::unique_ptr<TPaletteRefinement>> refinements(shares);
    // The entries move to the mean of the colours that will be mapped to them: the denoised ones,
    // where the scene is denoised.
    const TTemporalDenoiser denoiser(PixelsOf(pictures.data(), pictures.size()), pictures.front().Rgb.size() / 3, tolerance_.DenoiseSquared);
    auto refineShare = [&](size_t share) {
        refinements[share] = std::make_unique<TPaletteRefinement>(chosen);
        std::vector<uint8_t> importance;
        std::vector<uint8_t> denoised(denoiser.Active() ? pictures.front().Rgb.size() : 0);
        for (size_t k = share; k < pictures.size(); k += shares) {
            if (MarkChanged(scene, k, importance)) {
                const uint8_t* colours = pictures[k].Rgb.data();
                if (denoiser.Active()) {
                    // Only the pixels the refinement reads.
                    for (size_t i = k % step; i < importance.size(); i += step) {
                        denoiser.Denoise(k, i, i + 1, denoised.data());
                    }
                    colours = denoised.data();
                }
                refinements[share]->AddPixels(colours, importance.size(), importance.data(), k % step, step);
            }
        }
    };
    RunInParallel(shares, refineShare, static_cast<uint64_t>(pictures.size()) * pictures.front().Rgb.size() / 3);
    for (size_t share = 1; share < shares; ++share) {
        refinements.front()->AddSums(*refinements[share]);
    }
    return refinements.front()->Refined();
}

std::vector<TColourRun> TBestAnimationEncoder::ColourRuns(const TScene& scene) const
{
    const std::vector<TPicture>& pictures = scene.Pictures;
    if (tolerance_.Quality < TQualityTolerance::DefaultQuality) {
        // Below 90 no picture is shown exactly: the scene shares the palette chosen for it.
        return {TColourRun{0, pictures.size(), {}}};
    }
    return ExactColourRuns(PixelsOf(pictures.data(), pictures.size()), pictures.front().Rgb.size() / 3, ExactTableColors);
}

void TBestAnimationEncoder::AppendRunFrames(const TScene& scene, const TColourRun& run, const std::vector<TPaletteEntry>& palette,
                                            const TSceneChanges& changes)
{
    const TPicture* pictures = scene.Pictures.data() + run.First;
    const size_t count = run.End - run.First;
    // A run whose colours all have an entry (a screen recording, a flat cartoon) is shown
    // exactly from quality 90 on: a pixel keeps its index only while its colour stays the same,
    // since every change, however small, has its own entry and costs no grain.
    const bool showExactly = run.IsExact() && tolerance_.Quality >= TQualityTolerance::DefaultQuality;
    TSceneWork work(palette, PixelsOf(pictures, count), pictures->Width, pictures->Height, tolerance_.DenoiseSquared,
                    showExactly ? 0 : tolerance_.UnchangedSquaredFor(changes.Noisy, changes.Moving));
    TBestRemapper remapper(work.Palette, work.Width,
                           work.Denoised() ? TBestRemapper::CloseEnoughWithoutGrain : TBestRemapper::CloseEnough,
                           tolerance_.Diffusion);
    FindNearest(work.Colours(0), work);
    // The error diffusion goes from pixel to pixel and each frame starts from the one before, so
    // it runs on this thread, row by row; a helper prepares the rows of the next picture just
    // behind it (TRowWavefront).
    const size_t width = static_cast<size_t>(work.Width);
    TRowWavefront wavefront(static_cast<int>(count), work.Height, [&](int k, int row, int worker) {
        const size_t first = static_cast<size_t>(row) * width;
        const auto picture = static_cast<size_t>(k);
        TPaletteSearch& search = *work.Searches[static_cast<size_t>(worker)];
        work.Denoise(picture, first, first + width);
        if (k >= 2) {
            RecordEncoded(work.Colours(picture - 1), work, first, first + width);
        }
        MarkUnchanged(work.Colours(picture), work, search, first, first + width);
    });
    std::vector<uint8_t> previous;
    // What a kept pixel may be off by is not worth drawing again.
    const bool refine = !showExactly && tolerance_.RefineSquared > 0;
    TRefinementRun refinement{document_->FrameList().ItemCount(), {}, work.Palette, work.Width, work.Height,
                              refine ? std::max(tolerance_.RefineSquared, work.UnchangedSquared) : 0,
                              tolerance_.RefineRelative};
    for (size_t k = 0; k < count; ++k) {
        const TPicture& picture = pictures[k];
        const bool first = k == 0;
        // The key frame's lossy coding is chosen on the whole of it, and the helper prepares the next
        // picture's rows against what it shows: the helper waits for the choice. A picture on its own
        // is a still, which is stored exactly.
        const bool chooseKeyFrameLossy = first && count > 1 && !showExactly && tolerance_.KeyFrameErrorWeight > 0.0;
        remapper.StartPicture();
        for (int row = 0; row < work.Height; ++row) {
            wavefront.BeforeRow(static_cast<int>(k), row);
            remapper.RemapNextRow(work.Colours(k), work.Shown.data(), first ? nullptr : work.Keep.data(),
                                  work.Nearest.data());
            if (!chooseKeyFrameLossy) {
                wavefront.AfterRow(static_cast<int>(k), row);
            }
        }
        if (chooseKeyFrameLossy) {
            CompressKeyFrameLossy(work.Shown, work.Palette, work.Width, work.Height, picture.Rgb.data(), tolerance_,
                                  KeyFrameShare(changes.Changing, count));
            wavefront.AfterRow(static_cast<int>(k), work.Height - 1);
        }
        const bool unchanged = !first && work.Shown == previous;
        if (unchanged) {
            // Nothing to show that is not on screen already: the frame before stays longer, as
            // long as a delay can hold the sum. Beyond that the picture stays a frame of its own,
            // so a long still stretch keeps its time.
            TGIFImageList& frames = document_->FrameList();
            TGIFGraphicControlExtension* control = frames.FrameAt(frames.ItemCount() - 1)->ControlExtension();
            const int total = control->DelayTime() + picture.Delay;
            if (total <= LongestStoredDelay) {
                control->SetDelayTime(static_cast<uint16_t>(total));
                continue;
            }
        }
        // A frame on a full table leaves the optimiser no index for a transparent colour, so
        // it could not leave out what did not change: it is cut to what did here.
        const bool crop = !first && !unchanged && work.Palette.size() >= FullTable;
        AppendFrame(work.Palette, work.Shown, picture, crop ? ChangedArea(previous, work.Shown, work.Width) : WholeArea(work));
        refinement.Pictures.push_back(picture.Rgb.data());
        previous = work.Shown;
    }
    wavefront.Finish();
    RefineQuietRun(*document_, refinement);
}

std::vector<const uint8_t*> TBestAnimationEncoder::PixelsOf(const TPicture* pictures, size_t count)
{
    std::vector<const uint8_t*> pixels;
    pixels.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        pixels.push_back(pictures[k].Rgb.data());
    }
    return pixels;
}

TBestAnimationEncoder::TSceneWork::TSceneWork(std::vector<TPaletteEntry> palette, std::vector<const uint8_t*> pictures,
                                              int width, int height, int denoiseSquared, int unchangedSquared)
    : Palette(std::move(palette)), Width(width), Height(height),
      UnchangedSquared(unchangedSquared),
      Searches(std::max<size_t>(2, std::min<size_t>(ParallelWorkers(), static_cast<size_t>(Height)))),
      Shown(static_cast<size_t>(Width) * static_cast<size_t>(Height)), Keep(Shown.size()), Nearest(Shown.size()),
      denoiser_(std::move(pictures), Shown.size(), denoiseSquared)
{
    for (auto& search : Searches) {
        search = std::make_unique<TPaletteSearch>(Palette);
    }
    if (denoiser_.Active()) {
        for (auto& buffer : denoised_) {
            buffer.resize(3 * Shown.size());
        }
        // The first picture at once, in bands side by side; the later ones row by row as they are
        // prepared.
        const size_t count = Shown.size();
        const size_t bands = Searches.size();
        auto denoiseBand = [&](size_t band) { Denoise(0, count * band / bands, count * (band + 1) / bands); };
        RunInParallel(bands, denoiseBand, count);
    }
    const uint8_t* first = Colours(0);
    EncodedFrom.assign(first, first + 3 * Shown.size());
}

void TBestAnimationEncoder::TSceneWork::Denoise(size_t k, size_t first, size_t end)
{
    if (denoiser_.Active()) {
        denoiser_.Denoise(k, first, end, denoised_[k % denoised_.size()].data());
    }
}

const uint8_t* TBestAnimationEncoder::TSceneWork::Colours(size_t k) const
{
    return denoiser_.Active() ? denoised_[k % denoised_.size()].data() : denoiser_.Picture(k);
}

void TBestAnimationEncoder::FindNearest(const uint8_t* colours, TSceneWork& work)
{
    // Each pixel on its own: the picture is cut into bands, one per thread, each with a search of
    // its own (a search fills its tables as it answers).
    const size_t bands = work.Searches.size();
    const size_t count = work.Shown.size();
    auto findInBand = [&](size_t band) {
        TPaletteSearch& search = *work.Searches[band];
        const size_t end = count * (band + 1) / bands;
        for (size_t i = count * band / bands; i < end; ++i) {
            const uint8_t* now = colours + 3 * i;
            work.Nearest[i] = static_cast<uint8_t>(search.Nearest(now[0], now[1], now[2]));
        }
    };
    RunInParallel(bands, findInBand, count);
}

void TBestAnimationEncoder::MarkUnchanged(const uint8_t* colours, TSceneWork& work, TPaletteSearch& search, size_t first,
                                          size_t end) const
{
    // Mostly judged against the colour on screen: what counts is how far the screen would be from
    // this picture if the pixel stayed, so noise cannot add up. A dithered pixel is meant to be
    // off, though: it also stays while its picture's colour is within the tolerance of the one it
    // was dithered from (exactly the same, at quality 100), so that its pattern does not shimmer.
    // The nearest entry found for a pixel that does not stay saves the remapping the search.
    const int unchanged = work.UnchangedSquared;
    const uint8_t* now = colours + 3 * first;
    const uint8_t* was = work.EncodedFrom.data() + 3 * first;
    // A still stretch of a screen recording is often a whole row.
    if (std::memcmp(now, was, 3 * (end - first)) == 0) {
        std::memset(&work.Keep[first], 1, end - first);
        return;
    }
    for (size_t i = first; i < end; ++i, now += 3, was += 3) {
        // Most of a screen recording's picture is what was encoded before, byte for byte: such a
        // stretch stays as a whole, without a look at each pixel.
        if (i + kUnchangedStretch <= end && std::memcmp(now, was, 3 * kUnchangedStretch) == 0) {
            std::memset(&work.Keep[i], 1, kUnchangedStretch);
            i += kUnchangedStretch - 1;
            now += 3 * (kUnchangedStretch - 1);
            was += 3 * (kUnchangedStretch - 1);
            continue;
        }
        const TPaletteEntry& colour = work.Palette[work.Shown[i]];
        const int onScreen =
            TQualityTolerance::SquaredDistance(now[0] - colour.peRed, now[1] - colour.peGreen, now[2] - colour.peBlue);
        const int moved = TQualityTolerance::SquaredDistance(now[0] - was[0], now[1] - was[1], now[2] - was[2]);
        if (onScreen <= unchanged || moved <= unchanged) {
            work.Keep[i] = 1;
            continue;
        }
        const auto nearest = static_cast<uint8_t>(search.Nearest(now[0], now[1], now[2]));
        work.Nearest[i] = nearest;
        work.Keep[i] = nearest == work.Shown[i];
    }
}

void TBestAnimationEncoder::RecordEncoded(const uint8_t* colours, TSceneWork& work, size_t first, size_t end)
{
    // Rows of a screen recording are mostly kept whole.
    if (std::memchr(&work.Keep[first], 0, end - first) == nullptr) {
        return;
    }
    for (size_t i = first; i < end; ++i) {
        if (work.Keep[i] == 0) {
            std::memcpy(work.EncodedFrom.data() + 3 * i, colours + 3 * i, 3);
        }
    }
}

TBestAnimationEncoder::TArea TBestAnimationEncoder::WholeArea(const TSceneWork& work)
{
    return TArea{0, 0, work.Width, work.Height};
}

TBestAnimationEncoder::TArea TBestAnimationEncoder::ChangedArea(const std::vector<uint8_t>& before,
                                                                const std::vector<uint8_t>& now, int width)
{
    const int height = static_cast<int>(now.size() / static_cast<size_t>(width));
    TArea area{width, height, 0, 0};
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        if (std::memcmp(before.data() + row, now.data() + row, static_cast<size_t>(width)) == 0) {
            continue;
        }
        area.Top = std::min(area.Top, y);
        bottom = y;
        for (int x = 0; x < width; ++x) {
            if (before[row + static_cast<size_t>(x)] != now[row + static_cast<size_t>(x)]) {
                area.Left = std::min(area.Left, x);
                right = std::max(right, x);
            }
        }
    }
    area.Width = right - area.Left + 1;
    area.Height = bottom - area.Top + 1;
    return area;
}

void TBestAnimationEncoder::AppendFrame(const std::vector<TPaletteEntry>& palette, const std::vector<uint8_t>& indices,
                                        const TPicture& picture, const TArea& area)
{
    auto frame = std::make_unique<TGIFSubImage>(document_.get());
    frame->SetFrameBounds(area.Left, area.Top, area.Width, area.Height);
    frame->AllocatePixels();
    uint8_t* out = frame->WritablePixelBuffer();
    for (int y = 0; y < area.Height; ++y) {
        const size_t row = static_cast<size_t>(area.Top + y) * static_cast<size_t>(picture.Width) + static_cast<size_t>(area.Left);
        std::memcpy(out + static_cast<size_t>(y) * static_cast<size_t>(area.Width), indices.data() + row,
                    static_cast<size_t>(area.Width));
    }
    frame->LocalTable().TakePaletteEntries(CreatePalette(palette));
    auto* control = new TGIFGraphicControlExtension(frame.get());
    frame->ExtensionItems().AppendItem(control);
    control->SetDelayTime(picture.Delay);
    // Whatever the frame does not cover shows the frames before.
    control->SetDisposalMethod(LeaveInPlace);
    document_->AddFrameFrom(frame.release());
}
