#pragma once

#include "platform/TBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A small photograph-like picture made from integers only (so it is the same everywhere): a sky
// that brightens towards the horizon, a sun with a soft rim, rolling hills with grass texture, and
// sensor noise. Smooth gradients and fine texture are what make dithering visible and different.
inline std::unique_ptr<TBitmap> Photograph(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(width, height);
    uint32_t seed = 20240601u;
    auto noise = [&seed](int amplitude) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
    };
    const int sunX = width * 7 / 10, sunY = height * 3 / 10, sunRadius = width / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Rolling horizon: a triangle wave in x.
            const int phase = (x * 4 * 64 / width) % 128;
            const int wave = phase < 64 ? phase : 128 - phase;
            const int horizon = height * 60 / 100 + (wave - 32) * height / 400;
            int r, g, b;
            if (y < horizon) {
                r = 70 + 140 * y / height;
                g = 120 + 100 * y / height;
                b = 235 - 40 * y / height;
                const int dx = x - sunX, dy = y - sunY;
                const int distance2 = dx * dx + dy * dy;
                const int rim = sunRadius * sunRadius;
                if (distance2 < 2 * rim) {
                    // Full sun inside the radius, fading out to twice the area.
                    const int weight = distance2 < rim ? 256 : 256 * (2 * rim - distance2) / rim;
                    r += (255 - r) * weight / 256;
                    g += (236 - g) * weight / 256;
                    b += (190 - b) * weight / 256;
                }
            } else {
                const int depth = (y - horizon) * 256 / std::max(1, height - horizon);
                const int blades = ((x * 37 + y * 11) % 13) * 6;
                r = 40 + depth / 6 + blades / 3;
                g = 110 + depth / 3 - blades / 2;
                b = 30 + blades / 4;
            }
            r = std::clamp(r + noise(6), 0, 255);
            g = std::clamp(g + noise(6), 0, 255);
            b = std::clamp(b + noise(6), 0, 255);
            row[3 * x] = static_cast<uint8_t>(b);
            row[3 * x + 1] = static_cast<uint8_t>(g);
            row[3 * x + 2] = static_cast<uint8_t>(r);
        }
    }
    return bitmap;
}
