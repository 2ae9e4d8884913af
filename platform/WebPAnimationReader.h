#pragma once

#include "platform/AnimatedPictureReader.h"
#include "platform/MemoryClaim.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The screens of an animated WebP file (a still WebP is an animation of one screen), decoded by
// libwebp's animation decoder, which composes each frame onto the canvas as players do. The
// decoder's canvases are claimed before they are made; a file that is no WebP, is cut short or
// holds a frame that cannot be decoded fails with EInvalidGraphic saying so.
class TWebPAnimationReader final : public TAnimatedPictureReader {
public:
    TWebPAnimationReader(const uint8_t* data, size_t size);
    ~TWebPAnimationReader() override;
    TWebPAnimationReader(const TWebPAnimationReader&) = delete;
    TWebPAnimationReader& operator=(const TWebPAnimationReader&) = delete;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int FrameCount() const override { return frameCount_; }
    int PlayCount() const override { return playCount_; }
    int64_t LengthMilliseconds() const override { return lengthMilliseconds_; }
    bool Next(const uint32_t*& screen, int64_t& endMilliseconds) override;

    // True when the bytes start as a WebP file does.
    static bool HasSignature(const uint8_t* data, size_t size);

private:
    struct TDecoder;
    std::unique_ptr<TDecoder> decoder_;
    MemoryClaim claim_;
    int width_ = 0;
    int height_ = 0;
    int frameCount_ = 0;
    int playCount_ = 0;
    int64_t lengthMilliseconds_ = 0;
};
