#pragma once

#include "platform/MemoryClaim.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The screens of an animated WebP file (a still WebP is an animation of one screen), decoded by
// libwebp's animation decoder, which composes each frame onto the canvas as players do.
//
// The file's bytes must outlive the reader. Whatever the file declares is checked before memory
// is taken for it: the decoder's canvases are claimed from the memory budget (EOutOfMemory), and
// a file that is no WebP, is cut short or holds a frame that cannot be decoded fails with
// EInvalidGraphic saying so.
class TWebPAnimationReader {
public:
    TWebPAnimationReader(const uint8_t* data, size_t size);
    ~TWebPAnimationReader();
    TWebPAnimationReader(const TWebPAnimationReader&) = delete;
    TWebPAnimationReader& operator=(const TWebPAnimationReader&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int FrameCount() const { return frameCount_; }
    // Passes the file asks for, 0 for ever.
    int PlayCount() const { return playCount_; }

    // The next screen: Width × Height 0xAARRGGBB words (alpha not premultiplied), valid until the
    // next call, and the time it ends in milliseconds from the start. False after the last.
    bool Next(const uint32_t*& screen, int64_t& endMilliseconds);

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
};
