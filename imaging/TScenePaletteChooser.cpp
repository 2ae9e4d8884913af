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
        const uint8_t* a = before + 3 * i;
        const uint8_t* b = now + 3 * i;
        const bool changed = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        importance[i] = changed ? Changed : Unchanged;
        any = any || changed;
    }
    return any;
}

void TScenePaletteChooser::Count(const TPictureToCount& picture)
{
    const size_t count = static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height);
    if (!MarkChanged(picture.Previous, picture.Rgb, count, importance_)) {
        return;
    }
    if (picture.Previous == nullptr) {
        chooser_.AddPicture(picture.Rgb, picture.Width, picture.Height);
    } else {
        // Half the pixels of a later picture describe its colours as well as all of them do (the
        // bench's clips come out within a hundredth of a decibel and a percent of the size).
        chooser_.AddPictureSample(picture.Rgb, picture.Width, picture.Height, importance_.data());
    }
}

void TScenePaletteChooser::AddPicture(const uint8_t* rgb, const uint8_t* previous, int width, int height)
{
    const TPictureToCount picture{rgb, previous, width, height};
    if (!started_) {
        waiting_.push_back(picture);
        return;
    }
    WaitForCounting();
    counting_ = RunBeside([this, picture] { Count(picture); });
}

void TScenePaletteChooser::StartCounting()
{
    if (started_) {
        return;
    }
    started_ = true;
    if (waiting_.empty()) {
        return;
    }
    counting_ = RunBeside([this, waiting = std::move(waiting_)] {
        for (const TPictureToCount& picture : waiting) {
            Count(picture);
        }
    });
    waiting_.clear();
}

std::vector<TPaletteEntry> TScenePaletteChooser::Palette(int colors)
{
    StartCounting();
    WaitForCounting();
    return chooser_.Build(colors);
}

void TScenePaletteChooser::WaitForCounting()
{
    if (counting_.valid()) {
        counting_.get();
    }
}
