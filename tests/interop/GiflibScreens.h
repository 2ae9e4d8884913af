#pragma once

// The screens a viewer shows while giflib's reading of a file plays once, each with the time it
// stays, by the GIF89a rules: the screen starts as background; a frame draws its pixels other than
// the transparent index (an index beyond its table in black); afterwards disposal 2 turns its
// rectangle back into background and 3 puts back the screen as it was before it; a frame stays
// for its delay, 10 hundredths when it is below 2 (as browsers and this engine play it). Consecutive
// equal screens are one screen shown for their summed time: what the viewer sees, moment by moment.

#include "GiflibPeer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace giflibscreens {

struct Screen {
    std::vector<uint32_t> Pixels;  // 0: background; else 0xFF000000 | rgb
    int Hundredths = 0;
};

inline uint32_t ColorAt(const std::vector<uint8_t>& table, int index)
{
    const size_t at = static_cast<size_t>(index) * 3;
    if (at + 2 >= table.size()) {
        return 0xFF000000u;
    }
    return 0xFF000000u | (static_cast<uint32_t>(table[at]) << 16) | (static_cast<uint32_t>(table[at + 1]) << 8) | table[at + 2];
}

inline std::vector<Screen> Timeline(const PeerImage& image)
{
    std::vector<Screen> shown;
    std::vector<uint32_t> screen(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height), 0);
    for (const PeerFrame& frame : image.Frames) {
        const std::vector<uint8_t>& table = frame.LocalColors.empty() ? image.GlobalColors : frame.LocalColors;
        const std::vector<uint32_t> before = screen;
        const int right = std::min(frame.Left + frame.Width, image.Width);
        const int bottom = std::min(frame.Top + frame.Height, image.Height);
        for (int y = frame.Top; y < bottom; ++y) {
            for (int x = frame.Left; x < right; ++x) {
                const int index = frame.Pixels[static_cast<size_t>(y - frame.Top) * static_cast<size_t>(frame.Width) +
                                               static_cast<size_t>(x - frame.Left)];
                if (index != frame.TransparentIndex) {
                    screen[static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x)] =
                        ColorAt(table, index);
                }
            }
        }
        const int hundredths = frame.Delay < 2 ? 10 : frame.Delay;
        if (!shown.empty() && shown.back().Pixels == screen) {
            shown.back().Hundredths += hundredths;
        } else {
            shown.push_back(Screen{screen, hundredths});
        }
        if (frame.Disposal == 2) {
            for (int y = frame.Top; y < bottom; ++y) {
                std::fill_n(screen.begin() + y * image.Width + frame.Left, std::max(right - frame.Left, 0), 0u);
            }
        } else if (frame.Disposal == 3) {
            screen = before;
        }
    }
    return shown;
}

// Whether both play alike: the same screens for the same times.
inline bool SameTimeline(const std::vector<Screen>& a, const std::vector<Screen>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Pixels != b[i].Pixels || a[i].Hundredths != b[i].Hundredths) {
            return false;
        }
    }
    return true;
}

}  // namespace giflibscreens
