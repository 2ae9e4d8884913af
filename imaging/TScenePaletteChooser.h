#pragma once

#include "imaging/TBestPalette.h"
#include "platform/Palette.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <vector>

// Chooses the palette of one scene of an animation (TBestPalette) from its pictures as they
// arrive. Counting a picture's colours is the larger part of that work, so once counting has
// started it runs on a thread of its own while the caller reads the next picture; the pictures are
// counted one after the other, in order. Until then the pictures are only kept in mind: a scene
// shown with exact colour tables never asks for the palette, and its pictures are never counted.
// A pixel that did not change since the picture before is left out: it keeps its index and needs
// no colour of the palette's; of the later pictures only a sample counts (their colours are mostly
// known from the first).
//
// The pictures' pixels must stay where they are until Palette() returns or the chooser is gone.
class TScenePaletteChooser {
public:
    TScenePaletteChooser();
    ~TScenePaletteChooser();
    TScenePaletteChooser(const TScenePaletteChooser&) = delete;
    TScenePaletteChooser& operator=(const TScenePaletteChooser&) = delete;

    // rgb: red, green, blue triples without row padding; previous: the scene's picture before this
    // one (same size), nullptr for the first.
    void AddPicture(const uint8_t* rgb, const uint8_t* previous, int width, int height);
    // Counts the pictures added so far beside the caller, and each later one as it comes (for a
    // scene that will ask for its palette).
    void StartCounting();
    // The scene's palette of at most `colors` chosen entries (its exact colours when it has no
    // more than TBestPalette::DefaultExactColors), once every picture is counted (counting starts
    // here if it has not). A failure of the
    // counting (out of memory) is thrown here, or by the next AddPicture.
    std::vector<TPaletteEntry> Palette(int colors = TBestPalette::DefaultColors);
    // After Palette: true when the scene's colours all fit the palette, each kept exactly.
    bool KeepsEveryColour() const { return chooser_.KeepsEveryColour(); }

    // importance[i] := Changed where now differs from before, Unchanged elsewhere (all Changed
    // without a picture before); false when nothing changed.
    static constexpr uint8_t Changed = 255;
    static constexpr uint8_t Unchanged = 0;
    static bool MarkChanged(const uint8_t* before, const uint8_t* now, size_t count, std::vector<uint8_t>& importance);

private:
    struct TPictureToCount {
        const uint8_t* Rgb;
        const uint8_t* Previous;
        int Width;
        int Height;
    };

    void Count(const TPictureToCount& picture);
    void WaitForCounting();

    TBestPalette chooser_;
    // The pictures added before counting started, in order.
    std::vector<TPictureToCount> waiting_;
    bool started_ = false;
    // Only the counting thread uses it, one picture at a time.
    std::vector<uint8_t> importance_;
    std::future<void> counting_;
};
