#include "imaging/ResidualRefinement.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TBestPalette.h"
#include "platform/PaletteSearch.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A frame draws again only when at least this share of the picture (in thousandths, and
// MinRedrawn pixels) is worth it: a few stray pixels cost a table for nothing.
constexpr size_t WorthPerMille = 2;
constexpr size_t MinRedrawn = 64;
// A frame has room for its own colours when the ones it changes leave at least this many places.
constexpr int FewestNewColours = 16;
// The most entries a GIF colour table has; one stays free for the transparent colour.
constexpr int FullTable = 256;
constexpr int ChosenColours = FullTable - 1;
// A pixel is drawn again only when its new colour halves its error (squared): a smaller gain is
// not worth its bytes.
constexpr int GainFactor = 2;

// What a frame does with a pixel: its own change, or a pixel it keeps that is worth drawing again
// or close enough to its picture.
enum TPixelState : uint8_t { kCloseEnough, kChangedByFrame, kWorthRedrawing };

int SquaredError(const uint8_t* a, const uint8_t* b)
{
    const int dr = a[0] - b[0];
    const int dg = a[1] - b[1];
    const int db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

void SetColour(uint8_t* to, const TPaletteEntry& entry)
{
    to[0] = entry.peRed;
    to[1] = entry.peGreen;
    to[2] = entry.peBlue;
}

// Gives a frame `table` plus one entry for its transparent colour, the last.
void TakeTableWithTransparency(TGIFSubImage& frame, std::vector<TPaletteEntry> table)
{
    const int transparent = static_cast<int>(table.size());
    table.push_back(TPaletteEntry{0, 0, 0, 0});
    frame.LocalTable().TakePaletteEntries(CreatePalette(table));
    TGIFGraphicControlExtension* control = frame.ControlExtension();
    control->SetTransparentColorFlag(true);
    control->SetTransparentColorIndex(transparent);
    frame.FreeFrameBitmap();
    frame.FreeTransparencyMask();
}

class TRefiner {
public:
    TRefiner(TGIFImage& document, const TRefinementRun& run)
        : document_(document), run_(run), pixels_(static_cast<size_t>(run.Width) * static_cast<size_t>(run.Height)),
          screen_(3 * pixels_), refined_(pixels_), previous_(pixels_), state_(pixels_)
    {
    }

    void Run()
    {
        TGIFImageList& frames = document_.FrameList();
        const uint8_t* first = frames.FrameAt(run_.First)->PixelBuffer();
        std::memcpy(previous_.data(), first, pixels_);
        for (size_t i = 0; i < pixels_; ++i) {
            SetColour(&screen_[3 * i], run_.Palette[first[i]]);
        }
        worthSquared_ = WorthSquared(run_.Pictures.front());
        std::vector<bool> redrawing(run_.Pictures.size());
        for (size_t k = 1; k < run_.Pictures.size(); ++k) {
            redrawing[k] = RefineFrame(*frames.FrameAt(run_.First + static_cast<int>(k)), run_.Pictures[k]);
        }
        if (!anyRefined_) {
            return;
        }
        // The frames on the scene's palette get a transparent colour too: those after a redrawing
        // use it where they leave its pixels, and the merge pass finds it where they do not (the
        // palette may fill the table with it).
        for (size_t k = 0; k < run_.Pictures.size(); ++k) {
            if (!redrawing[k]) {
                TakeTableWithTransparency(*frames.FrameAt(run_.First + static_cast<int>(k)), run_.Palette);
            }
        }
    }

private:
    // The error (squared) worth drawing again: at least the run's, and Relative times the first
    // frame's mean, since a pixel that far off weighs about as much in the fidelity of a clean
    // picture (a screen recording) as a larger error in a coarser one.
    int WorthSquared(const uint8_t* picture) const
    {
        uint64_t sum = 0;
        for (size_t i = 0; i < pixels_; ++i) {
            sum += static_cast<uint64_t>(SquaredError(&screen_[3 * i], picture + 3 * i));
        }
        const double mean = static_cast<double>(sum) / static_cast<double>(pixels_);
        return std::max(run_.WorthSquared, static_cast<int>(run_.Relative * mean + 0.5));
    }

    // Brings the screen up to frame's own changes; then redraws what is worth it. True when it did.
    bool RefineFrame(TGIFSubImage& frame, const uint8_t* picture)
    {
        uint8_t* indices = frame.WritablePixelBuffer();
        const auto transparent = static_cast<uint8_t>(run_.Palette.size());
        std::vector<uint8_t> candidates;
        size_t worth = 0;
        for (size_t i = 0; i < pixels_; ++i) {
            const bool changed = indices[i] != previous_[i];
            previous_[i] = indices[i];
            if (changed) {
                SetColour(&screen_[3 * i], run_.Palette[indices[i]]);
                refined_[i] = 0;
                state_[i] = kChangedByFrame;
            } else if (SquaredError(&screen_[3 * i], picture + 3 * i) > worthSquared_) {
                state_[i] = kWorthRedrawing;
                ++worth;
            } else {
                state_[i] = kCloseEnough;
            }
        }
        if (worth >= std::max(MinRedrawn, pixels_ * WorthPerMille / 1000) && Redraw(frame, indices, picture)) {
            return true;
        }
        // Pixels drawn again before stay as they are.
        for (size_t i = 0; i < pixels_; ++i) {
            if (refined_[i] != 0 && state_[i] != kChangedByFrame) {
                indices[i] = transparent;
            }
        }
        return false;
    }

    bool Redraw(TGIFSubImage& frame, uint8_t* indices, const uint8_t* picture)
    {
        // The frame's table: the palette's colours the frame changes pixels to, then new ones
        // chosen for the pixels worth drawing again.
        std::array<int, FullTable> place;
        place.fill(-1);
        std::vector<TPaletteEntry> table;
        for (size_t i = 0; i < pixels_; ++i) {
            if (state_[i] == kChangedByFrame && place[indices[i]] < 0) {
                place[indices[i]] = static_cast<int>(table.size());
                table.push_back(run_.Palette[indices[i]]);
            }
        }
        const int room = ChosenColours - static_cast<int>(table.size());
        if (room < FewestNewColours) {
            return false;
        }
        std::vector<uint8_t> worthRgb;
        for (size_t i = 0; i < pixels_; ++i) {
            if (state_[i] == kWorthRedrawing) {
                worthRgb.insert(worthRgb.end(), picture + 3 * i, picture + 3 * i + 3);
            }
        }
        TBestPalette chooser(room, room);
        chooser.AddPicture(worthRgb.data(), static_cast<int>(worthRgb.size() / 3), 1);
        const std::vector<TPaletteEntry> chosen = chooser.Build();
        table.insert(table.end(), chosen.begin(), chosen.end());
        TPaletteSearch search(table);
        const auto transparent = static_cast<uint8_t>(table.size());
        size_t redrawn = 0;
        for (size_t i = 0; i < pixels_; ++i) {
            if (state_[i] == kChangedByFrame) {
                indices[i] = static_cast<uint8_t>(place[indices[i]]);
                continue;
            }
            indices[i] = transparent;
            if (state_[i] != kWorthRedrawing) {
                continue;
            }
            const uint8_t* want = picture + 3 * i;
            const int error = SquaredError(&screen_[3 * i], want);
            const int nearest = search.Nearest(want[0], want[1], want[2]);
            uint8_t candidate[3];
            SetColour(candidate, table[static_cast<size_t>(nearest)]);
            if (GainFactor * SquaredError(candidate, want) <= error) {
                indices[i] = static_cast<uint8_t>(nearest);
                std::memcpy(&screen_[3 * i], candidate, 3);
                refined_[i] = 1;
                ++redrawn;
            }
        }
        TakeTableWithTransparency(frame, table);
        anyRefined_ = anyRefined_ || redrawn > 0;
        return true;
    }

    TGIFImage& document_;
    const TRefinementRun& run_;
    size_t pixels_;
    // The colour each pixel shows after the frames so far.
    std::vector<uint8_t> screen_;
    // 1 where a pixel shows a colour drawn again, not its palette entry.
    std::vector<uint8_t> refined_;
    // The palette index each pixel had in the frame before, as the scene's encoding gave it.
    std::vector<uint8_t> previous_;
    // Of the frame at hand: 1 where its scene's encoding changed the pixel's index.
    // What the frame being refined does with each pixel (TPixelState), found once per frame.
    std::vector<uint8_t> state_;
    bool anyRefined_ = false;
    int worthSquared_ = 0;
};

}  // namespace

void RefineQuietRun(TGIFImage& document, const TRefinementRun& run)
{
    if (run.Pictures.size() < 2 || run.Palette.empty() || run.Palette.size() >= static_cast<size_t>(FullTable) ||
        run.WorthSquared <= 0) {
        return;
    }
    TRefiner(document, run).Run();
}
