#pragma once

#include "platform/Palette.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TQualityTolerance;

// The first frame of a scene draws every pixel, and in a quiet scene it is most of the file and
// most of what stays on screen. How much the lossy LZW coding (CompressLossy) gains on it differs
// from scene to scene: a textured still background (the tiles of a board game) codes a tenth
// smaller for a few tenths of a decibel, where text or a camera picture only takes on error. Below
// quality 90 the key frame is therefore coded at whichever strength, from the quality's own up to
// twice it, costs the scene least in bytes and error together (CheapestLossyTrial); the later
// frames keep the quality's own.

// One way of coding the key frame: its bytes as the writer stores them, and its summed squared
// error against the picture (levels², over every channel of every pixel).
struct TLossyTrial {
    int64_t Bytes = 0;
    double SquaredError = 0.0;
};

// The share of a scene's bytes its key frame takes, as far as the scene's pictures tell before it
// is coded: the key frame draws every pixel, each later picture (of `pictures`) about those that
// change, changingShare (0..1) of them.
double KeyFrameShare(double changingShare, size_t pictures);

// Of trials of the key frame, the first being what the lossy pass would make of it anyway: the one
// with the smallest scene bytes × SquaredError^errorWeight (the first of equals), where the scene's
// bytes are the first trial's scene with only the key frame's keyShare of them changed. With weight
// 1 a percent more error is worth a percent fewer bytes of the scene, with 0.5 two percent. An
// error below 1 counts as 1, so a frame shown exactly is not weighed as infinitely better than one
// off by a level somewhere.
size_t CheapestLossyTrial(const std::vector<TLossyTrial>& trials, double errorWeight, double keyShare);

// indices (width × height, on `palette`, showing `picture`'s red, green, blue triples) := the key
// frame as the cheapest strength substitutes it, when that is a stronger one than the quality's
// own (which the lossy pass applies to every frame anyway). Nothing changes from quality 90 on.
void CompressKeyFrameLossy(std::vector<uint8_t>& indices, const std::vector<TPaletteEntry>& palette, int width,
                           int height, const uint8_t* picture, const TQualityTolerance& tolerance, double keyShare);
