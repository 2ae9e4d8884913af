#include "imaging/PlaybackScene.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

std::string PlayingOn(int width, int height)
{
    return "Playing frames on " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

uint64_t PlaybackScene::ScreenBytes(int width, int height)
{
    return static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0)) * sizeof(uint32_t);
}

PlaybackScene::PlaybackScene(int width, int height, bool keepsScene)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      keepsScene_(keepsScene),
      claim_(ScreenBytes(width_, height_), PlayingOn(width_, height_)),
      scene_(static_cast<size_t>(width_) * static_cast<size_t>(height_), NothingShown)
{
}

const ScreenPixels& PlaybackScene::Show(const AnimationFrame& frame, const std::vector<TGIFColor>& colors)
{
    const int disposal = frame.Disposal();
    const int previous = previousDisposal_;
    previousDisposal_ = disposal;
    if (frame.IsBlank()) {
        return Shown();
    }
    if (!keepsScene_ || disposal <= 1) {
        Draw(frame, colors, scene_);
        shownIsScene_ = true;
    } else if (disposal == 2) {
        Draw(frame, colors, scene_);
        ShowCopyOf(scene_);
        ClearArea(frame, scene_);
    } else if (disposal == 3 && previous <= 3) {
        // After disposal 0 or 1 the painter draws straight onto the screen, which then shows the
        // scene; after 2 or 3 onto a copy of the scene. Either way: the scene with the frame on it.
        ShowCopyOf(scene_);
        Draw(frame, colors, shown_);
    }
    // Disposal 3 after 4 to 7, and 4 to 7 themselves, draw nothing: the screen stays as it was.
    return Shown();
}

bool PlaybackScene::Draws(const AnimationFrame& frame) const
{
    const int disposal = frame.Disposal();
    return !frame.IsBlank() && (!keepsScene_ || disposal <= 2 || (disposal == 3 && previousDisposal_ <= 3));
}

bool PlaybackScene::SameAs(const PlaybackScene& other) const
{
    return scene_ == other.scene_ && Shown() == other.Shown() && previousDisposal_ == other.previousDisposal_;
}

void PlaybackScene::Draw(const AnimationFrame& frame, const std::vector<TGIFColor>& colors, ScreenPixels& onto) const
{
    // A colour per index; the transparent index draws nothing, which no colour word can mean.
    std::array<uint32_t, 256> lookup;
    lookup.fill(OpaqueAlpha);
    for (size_t i = 0; i < std::min<size_t>(colors.size(), lookup.size()); ++i) {
        lookup[i] = ScreenColor(colors[i]);
    }
    const int transparent = frame.TransparentIndex();
    if (transparent >= 0) {
        lookup[static_cast<size_t>(transparent)] = NothingShown;
    }
    const TRect area = OnScreen(frame);
    for (int y = area.Top; y < area.Bottom; ++y) {
        const uint8_t* pixels = frame.Row(y - frame.Top) + (area.Left - frame.Left);
        uint32_t* row = onto.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        // Every pixel stored, the transparent ones as they were: a branch on transparency would
        // follow the picture, which a branch predictor cannot.
        for (int x = area.Left; x < area.Right; ++x) {
            const uint32_t color = lookup[*pixels++];
            row[x] = color != NothingShown ? color : row[x];
        }
    }
}

void PlaybackScene::ClearArea(const AnimationFrame& frame, ScreenPixels& screen) const
{
    const TRect area = OnScreen(frame);
    for (int y = area.Top; y < area.Bottom; ++y) {
        uint32_t* row = screen.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        std::fill(row + area.Left, row + area.Right, NothingShown);
    }
}

TRect PlaybackScene::OnScreen(const AnimationFrame& frame) const
{
    const TRect area = Intersection(frame.Rect(), Bounds(0, 0, width_, height_));
    return area.IsEmpty() ? TRect{} : area;
}

void PlaybackScene::ShowCopyOf(const ScreenPixels& screen)
{
    claim_.Resize(2 * ScreenBytes(width_, height_));
    shown_ = screen;
    shownIsScene_ = false;
}
