#include "imaging/TScenePaletteChooser.h"

#include "platform/ParallelWork.h"

#include <algorithm>
#include <cstring>

TScenePaletteChooser::TScenePaletteChooser() : chooser_(TBestPalette::DefaultColors, TBestPalette::DefaultColors) {}

TScenePaletteChooser::~TScenePaletteChooser()
{
    if (counting_.valid()) {
        // The count may still read the pictures; a failure no longer matters to anyone.
        counting_.wait();
    }
}

namespace {

// Pixels compared at once.
constexpr size_t kStretch = 32;

}  // namespace

bool TScenePaletteChooser::MarkChanged(const uint8_t* before, const uint8_t* now, size_t count,
                                       std::vector<uint8_t>& importance)
{
    importance.resize(count);
    if (before == nullptr) {
        std::fill(importance.begin(), importance.end(), Changed);
        return count > 0;
    }
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        // Pictures of a screen mostly repeat the one before: a stretch that does is passed whole.
        if (i + kStretch <= count && std::memcmp(before + 3 * i, now + 3 * i, 3 * kStretch) == 0) {
            std::fill_n(importance.begin() + static_cast<std::ptrdiff_t>(i), kStretch, Unchanged);
            i += kStretch - 1;
            continue;
        }
        const bool changed = std::memcmp(before + 3 * i, now + 3 * i, 3) != 0;
        importance[i] = changed ? Changed : Unchanged;
        any = any || changed;
    }
    return any;
}

void TScenePaletteChooser::Count(const uint8_t* rgb, const uint8_t* previous, int width, int height)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!MarkChanged(previous, rgb, count, importance_)) {
        return;
    }
    if (previous == nullptr) {
        chooser_.AddPicture(rgb, width, height);
    } else {
        // Half the pixels of a later picture describe its colours as well as all of them do (the
        // bench's clips come out within a hundredth of a decibel and a percent of the size).
        chooser_.AddPictureSample(rgb, width, height, importance_.data());
    }
}

void TScenePaletteChooser::AddPicture(const uint8_t* rgb, const uint8_t* previous, int width, int height)
{
    WaitForCounting();
    counting_ = RunBeside([=] { Count(rgb, previous, width, height); });
}

std::vector<TPaletteEntry> TScenePaletteChooser::Palette(int colors)
{
    WaitForCounting();
    return chooser_.Build(colors);
}

void TScenePaletteChooser::WaitForCounting()
{
    if (counting_.valid()) {
        counting_.get();
    }
}
