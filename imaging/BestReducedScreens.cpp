#include "imaging/BestReducedScreens.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/BestEncoderMemory.h"
#include "imaging/TBestAnimationEncoder.h"

#include <string>
#include <utility>

namespace {

// A part holds at most this many pixels of pictures, as the streamed `make` of a video does (64 Mi).
constexpr uint64_t kPartPixels = uint64_t(64) << 20;
// Every screen is given to the encoder for one hundredth, so that a frame's delay counts the
// screens it shows.
constexpr uint16_t kOneScreen = 1;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int kNoTransparency = -1;

}  // namespace

BestReducedScreens::BestReducedScreens(int quality, int width, int height, TTake take)
    : width_(width), height_(height), take_(std::move(take))
{
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const size_t sceneCap = BestEncoderMemory::SceneCap();
    claim_ = MemoryClaim(BestEncoderMemory::HeldBytes(sceneCap, 3 * pixels) + pixels * sizeof(uint32_t),
                         "The best reduction of screens of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels");
    encoder_ = std::make_unique<TBestAnimationEncoder>(quality, sceneCap);
    canvas_.assign(static_cast<size_t>(pixels), kOpaque);
}

BestReducedScreens::~BestReducedScreens() = default;

void BestReducedScreens::Add(const uint32_t* screen)
{
    const size_t pixels = canvas_.size();
    if (gatheredPixels_ >= kPartPixels) {
        HandOver();
    }
    std::vector<uint8_t> rgb(3 * pixels);
    for (size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(screen[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(screen[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(screen[i]);
    }
    encoder_->AddPicture(std::move(rgb), width_, height_, kOneScreen);
    gatheredPixels_ += pixels;
}

void BestReducedScreens::Finish()
{
    HandOver();
}

void BestReducedScreens::HandOver()
{
    const std::unique_ptr<TGIFImage> part = encoder_->Finish();
    gatheredPixels_ = 0;
    Show(*part);
}

void BestReducedScreens::Show(const TGIFImage& part)
{
    const TGIFImageList& frames = part.FrameList();
    for (int f = 0; f < frames.ItemCount(); ++f) {
        const TGIFSubImage& frame = *frames.FrameAt(f);
        const TGIFGraphicControlExtension& control = *frame.ControlExtension();
        // Every frame stays in place for the next to draw over; where a later frame of a quiet
        // run draws again only what is furthest off, the rest of it is its transparent colour.
        const int transparent = control.TransparentColorFlag() ? control.TransparentColorIndex() : kNoTransparency;
        const TGIFColor* colours = frame.ActiveTable().Entries();
        const uint8_t* indices = frame.PixelBuffer();
        for (int y = 0; y < frame.FrameHeight(); ++y) {
            uint32_t* row = canvas_.data() + static_cast<size_t>(frame.FrameTop() + y) * static_cast<size_t>(width_) +
                            frame.FrameLeft();
            const uint8_t* from = indices + static_cast<size_t>(y) * static_cast<size_t>(frame.FrameWidth());
            for (int x = 0; x < frame.FrameWidth(); ++x) {
                if (from[x] != transparent) {
                    const TGIFColor& colour = colours[from[x]];
                    row[x] = kOpaque | (uint32_t{colour.Red} << 16) | (uint32_t{colour.Green} << 8) | colour.Blue;
                }
            }
        }
        take_(canvas_.data(), control.DelayTime());
    }
}
