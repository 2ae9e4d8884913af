#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Takes the sensor noise out of the pictures of a scene before they are mapped, where nothing moves.
// Noise that changes every frame costs a GIF twice: pixels it pushes past the unchanged tolerance
// are drawn again (bytes), and a pixel that keeps its index shows one noisy sample of its colour
// for many frames (fidelity). So each pixel is averaged with the same pixel of the pictures up to
// Radius before and after it whose colour lies within the tolerance of its own; where something
// moves, the colours differ by more and the pixel stays as it is, so motion is not smeared.
//
// Pictures are red, green, blue triples without row padding, all of one size.
class TTemporalDenoiser {
public:
    static constexpr int Radius = 2;

    // pictures: the scene's pictures in order; squaredTolerance: in levels² (0: nothing is averaged).
    TTemporalDenoiser(std::vector<const uint8_t*> pictures, size_t pixels, int squaredTolerance);

    bool Active() const { return squaredTolerance_ > 0 && pictures_.size() > 1; }
    const uint8_t* Picture(size_t k) const { return pictures_[k]; }
    // out[3 * first .. 3 * end) := the denoised colours of the pixels first..end of picture k.
    void Denoise(size_t k, size_t first, size_t end, uint8_t* out) const;

private:
    std::vector<const uint8_t*> pictures_;
    size_t pixels_;
    int squaredTolerance_;
};
