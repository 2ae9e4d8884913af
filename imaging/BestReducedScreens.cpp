#include "imaging/BestReducedScreens.h"

#include "gif/TGIFImage.h"
#include "imaging/Animation.h"
#include "imaging/BestEncoderMemory.h"
#include "imaging/BestQualityReduction.h"
#include "imaging/TBestAnimationEncoder.h"

#include <string>
#include <utility>

namespace {

// A part holds at most this many pixels of pictures, as the streamed `make` of a video does (64 Mi).
constexpr uint64_t kPartPixels = uint64_t(64) << 20;
// Every screen is given to the encoder for one hundredth, so that a frame's delay counts the
// screens it shows.
constexpr uint16_t kOneScreen = 1;

}  // namespace

BestReducedScreens::BestReducedScreens(int quality, int width, int height, TTake take)
    : width_(width), height_(height), take_(std::move(take)), scene_(width, height, false)
{
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const size_t sceneCap = BestEncoderMemory::SceneCap();
    claim_ = MemoryClaim(BestEncoderMemory::HeldBytes(sceneCap, 3 * pixels),
                         "The best reduction of screens of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels");
    encoder_ = std::make_unique<TBestAnimationEncoder>(quality, sceneCap);
}

BestReducedScreens::~BestReducedScreens() = default;

void BestReducedScreens::Add(const uint32_t* screen)
{
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    if (gatheredPixels_ >= kPartPixels) {
        HandOver();
    }
    encoder_->AddPicture(RgbPixels(screen, pixels), width_, height_, kOneScreen);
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
    // Every frame stays in place for the next to draw over: where a later frame of a quiet run
    // draws again only what is furthest off, the rest of it is its transparent colour.
    const Animation frames = Animation::FromDocument(part);
    for (const FramePtr& frame : frames.Frames) {
        take_(scene_.Show(*frame, frames.ColorsOf(*frame)).data(), frame->StoredDelay());
    }
}
