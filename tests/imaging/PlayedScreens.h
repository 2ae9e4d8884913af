#pragma once

// A deliberately plain compositor for the optimiser's tests: the screens a viewer shows while an
// animation plays, each with the time it stays, by the GIF89a rules this engine plays by:
//   - the screen starts as background;
//   - a frame draws its non-transparent pixels over the screen;
//   - afterwards disposal 0 and 1 keep the frame, 2 turns its rectangle back into background,
//     3 puts back the screen as it was before the frame;
//   - a frame stays for its delay, 10 hundredths when it has none or one below 2, as browsers
//     show it;
//   - playback ends at an empty frame; passes after the first start at the frame carrying the
//     first loop extension.
// It is independent of the engine's renderer on purpose: it reads only the document model.

#include "gif/TGIFAppExtNSLoop.h"
#include "gif/TGIFColorMap.h"
#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace played {

// A pixel no frame has drawn (or that disposal 2 gave back).
constexpr uint32_t Background = 0;

inline uint32_t Opaque(const TGIFColor& c)
{
    return 0xFF000000u | c.Red | (static_cast<uint32_t>(c.Green) << 8) | (static_cast<uint32_t>(c.Blue) << 16);
}

struct Screen {
    std::vector<uint32_t> Pixels;
    int Hundredths = 0;
};

inline int Disposal(const TGIFSubImage& frame)
{
    int disposal = 1;
    for (int i = 0; i < frame.ExtensionItems().ItemCount(); ++i) {
        if (auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(frame.ExtensionItems().ItemAt(i))) {
            disposal = control->DisposalMethod();
        }
    }
    return disposal;
}

inline int Hundredths(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    if (control == nullptr || control->DelayTime() < 2) {
        return 10;
    }
    return control->DelayTime();
}

inline bool HasLoop(const TGIFSubImage& frame)
{
    for (int i = 0; i < frame.ExtensionItems().ItemCount(); ++i) {
        if (dynamic_cast<const TGIFAppExtNSLoop*>(frame.ExtensionItems().ItemAt(i)) != nullptr) {
            return true;
        }
    }
    return false;
}

// The screen after drawing frame over screen.
inline std::vector<uint32_t> Draw(TGIFImage& doc, TGIFSubImage& frame, std::vector<uint32_t> screen)
{
    const int width = doc.Width();
    const int height = doc.Height();
    const TGIFColorMap& table = frame.ActiveTable();
    const int transparent =
        frame.HasTransparency() && frame.ControlExtension() != nullptr ? frame.ControlExtension()->TransparentColorIndex() : -1;
    for (int y = 0; y < frame.FrameHeight(); ++y) {
        for (int x = 0; x < frame.FrameWidth(); ++x) {
            const int sx = frame.FrameLeft() + x;
            const int sy = frame.FrameTop() + y;
            const int index = frame.PixelBuffer()[y * frame.FrameWidth() + x];
            if (sx >= width || sy >= height || index == transparent) {
                continue;
            }
            EXPECT_LT(index, table.EntryCount()) << "a pixel outside its colour table";
            screen[static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)] =
                index < table.EntryCount() ? Opaque(table.Entries()[index]) : 0x01000000u | static_cast<uint32_t>(index);
        }
    }
    return screen;
}

// Calls shown(screen, hundredths) for every screen shown, for `passes` passes when the animation
// loops.
template <typename Shown>
void Play(TGIFImage& doc, int passes, Shown shown)
{
    const int count = doc.FrameList().ItemCount();
    std::vector<uint32_t> scene(static_cast<size_t>(doc.Width()) * static_cast<size_t>(doc.Height()), Background);
    int loopStart = -1;
    for (int i = 0; i < count && loopStart < 0; ++i) {
        if (HasLoop(*doc.FrameList().FrameAt(i))) {
            loopStart = i;
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        const int first = pass == 0 ? 0 : loopStart;
        if (first < 0) {
            return;
        }
        for (int i = first; i < count; ++i) {
            TGIFSubImage& frame = *doc.FrameList().FrameAt(i);
            if (frame.IsBlank()) {
                return;
            }
            const int disposal = Disposal(frame);
            EXPECT_LE(disposal, 3) << "this compositor knows disposal 0 to 3 only";
            std::vector<uint32_t> screen = Draw(doc, frame, scene);
            shown(screen, Hundredths(frame));
            if (disposal == 2) {
                for (int y = frame.FrameTop(); y < std::min(frame.FrameTop() + frame.FrameHeight(), doc.Height()); ++y) {
                    for (int x = frame.FrameLeft(); x < std::min(frame.FrameLeft() + frame.FrameWidth(), doc.Width()); ++x) {
                        screen[static_cast<size_t>(y) * static_cast<size_t>(doc.Width()) + static_cast<size_t>(x)] = Background;
                    }
                }
            }
            if (disposal != 3) {
                scene = std::move(screen);
            }
        }
    }
}

inline std::vector<Screen> PlayedScreens(TGIFImage& doc, int passes = 2)
{
    std::vector<Screen> shown;
    Play(doc, passes, [&](const std::vector<uint32_t>& screen, int hundredths) { shown.push_back(Screen{screen, hundredths}); });
    return shown;
}

// For animations too large to keep every screen: a 64-bit digest per distinct screen (consecutive
// equal screens joined) and its time.
struct ScreenDigest {
    uint64_t Hash = 0;
    int Hundredths = 0;
    bool operator==(const ScreenDigest& o) const { return Hash == o.Hash && Hundredths == o.Hundredths; }
};

inline uint64_t Digest(const std::vector<uint32_t>& pixels)
{
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the pixel words
    for (uint32_t p : pixels) {
        hash = (hash ^ p) * 1099511628211ull;
    }
    return hash;
}

inline std::vector<ScreenDigest> TimelineDigest(TGIFImage& doc, int passes = 2)
{
    std::vector<ScreenDigest> joined;
    Play(doc, passes, [&](const std::vector<uint32_t>& screen, int hundredths) {
        const uint64_t hash = Digest(screen);
        if (!joined.empty() && joined.back().Hash == hash) {
            joined.back().Hundredths += hundredths;
        } else {
            joined.push_back(ScreenDigest{hash, hundredths});
        }
    });
    return joined;
}

// Consecutive equal screens joined into one shown for their summed time: what a viewer sees.
inline std::vector<Screen> Timeline(TGIFImage& doc, int passes = 2)
{
    std::vector<Screen> joined;
    for (Screen& screen : PlayedScreens(doc, passes)) {
        if (!joined.empty() && joined.back().Pixels == screen.Pixels) {
            joined.back().Hundredths += screen.Hundredths;
        } else {
            joined.push_back(std::move(screen));
        }
    }
    return joined;
}

// Empty when both play the same; otherwise where they first differ.
inline std::string CompareTimelines(const std::vector<Screen>& expected, const std::vector<Screen>& actual, int width)
{
    std::ostringstream out;
    if (expected.size() != actual.size()) {
        out << "expected " << expected.size() << " distinct screens, got " << actual.size() << "; ";
    }
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        if (expected[i].Pixels != actual[i].Pixels) {
            for (size_t p = 0; p < expected[i].Pixels.size(); ++p) {
                if (expected[i].Pixels[p] != actual[i].Pixels[p]) {
                    out << "screen " << i << " differs first at (" << p % static_cast<size_t>(width) << ", "
                        << p / static_cast<size_t>(width) << "): expected " << std::hex << expected[i].Pixels[p]
                        << ", got " << actual[i].Pixels[p] << std::dec;
                    return out.str();
                }
            }
        }
        if (expected[i].Hundredths != actual[i].Hundredths) {
            out << "screen " << i << " stays " << actual[i].Hundredths << " hundredths instead of "
                << expected[i].Hundredths;
            return out.str();
        }
    }
    return out.str();
}

}  // namespace played
