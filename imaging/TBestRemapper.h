#pragma once

#include "platform/Palette.h"
#include "platform/PaletteSearch.h"

#include <cstdint>
#include <vector>

// Maps true-colour pictures onto a palette with error diffusion that stays out of the way where
// it would only add noise:
// - a pixel whose own nearest colour is already close is taken as it is, and its small error is
//   not passed on, so flat areas the palette matches stay clean instead of speckled;
// - the error passed on is damped and capped, so a run of colours the palette lacks (a saturated
//   highlight) does not smear into its neighbours;
// - rows are walked in alternating directions, so diffusion leaves no diagonal grain.
//
// Pixels are red, green, blue triples without row padding; one index byte comes out per pixel.
class TBestRemapper {
public:
    // A pixel whose nearest colour is within this squared distance is taken as it is. The default
    // (3 levels on every channel) suits pictures with their grain: photographs, video. Where the
    // grain is gone (denoised video) and the palette is coarse, that would leave the steps between
    // neighbouring entries as bands across smooth shading: such pictures are dithered down to
    // under 2 levels a channel (where the remapping diffuses error at all: below quality 90 it
    // diffuses less, at 70 none).
    static constexpr int32_t CloseEnough = 3 * 3 * 3;
    static constexpr int32_t CloseEnoughWithoutGrain = 8;
    // Share of the error passed on, in sixteenths. Passing on less than all of it keeps the grain
    // of dithering down where the palette is close anyway; on photographs 10 came closest to the
    // source (13 and 16 made every picture measurably noisier). 0 maps every pixel to its nearest.
    static constexpr int32_t DefaultDiffusion = 10;

    TBestRemapper(const std::vector<TPaletteEntry>& palette, int width, int32_t closeEnough = CloseEnough,
                  int32_t diffusion = DefaultDiffusion);

    // Maps a picture of the remapper's width. Where `keep` is non-zero the index already in `out`
    // stays: such a pixel neither takes error from its neighbours nor passes any on (a pixel of an
    // animation that has not changed keeps what the frame before showed). `nearest`, when given,
    // holds every pixel's nearest entry (as TPaletteSearch finds it), found beforehand for the
    // pixels not kept: the caller may find them on several threads, leaving the diffusion less.
    void Remap(const uint8_t* rgb, int height, uint8_t* out, const uint8_t* keep = nullptr,
               const uint8_t* nearest = nullptr);
    // The same a row at a time, for a caller with other work between rows: StartPicture, then
    // RemapNextRow for the rows from the top in turn, the pointers to the picture's first row.
    void StartPicture();
    void RemapNextRow(const uint8_t* rgb, uint8_t* out, const uint8_t* keep = nullptr, const uint8_t* nearest = nullptr);

private:
    void RemapRow(const uint8_t* rgb, uint8_t* out, const uint8_t* keep, const uint8_t* nearest, bool leftToRight);
    // Entry i as red | green << 8 | blue << 16 | i << 24, as the search answers.
    uint32_t PackedEntry(uint8_t index) const { return packed_[index]; }

    std::vector<TPaletteEntry> palette_;
    std::vector<uint32_t> packed_;
    TPaletteSearch search_;
    int width_;
    int32_t closeEnough_;
    int32_t diffusion_;
    // The row RemapNextRow maps.
    int row_ = 0;
    // Errors carried to this row and to the next, per channel, with a guard pixel on both sides;
    // in sixteenths of a level.
    std::vector<int32_t> thisRow_;
    std::vector<int32_t> nextRow_;
};
