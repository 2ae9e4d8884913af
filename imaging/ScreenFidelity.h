#pragma once

#include <cstddef>
#include <cstdint>

// How close shown screens come to the screens they stand for: the mean over the screens compared
// of each one's peak signal-to-noise ratio in red, green and blue (alpha is not compared), an
// exact screen counting as ExactDecibels, as the bench measures players' screens.
class ScreenFidelity {
public:
    static constexpr double ExactDecibels = 99.0;

    // Both: `pixels` 0xAARRGGBB words.
    void Compare(const uint32_t* shown, const uint32_t* source, size_t pixels);
    // 0 before any screen was compared.
    double MeanDecibels() const { return screens_ > 0 ? decibels_ / static_cast<double>(screens_) : 0.0; }

private:
    double decibels_ = 0.0;
    int64_t screens_ = 0;
};
