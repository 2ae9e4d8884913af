#pragma once

#include "platform/Geometry.h"

#include <webp/encode.h>

#include <cstdint>
#include <vector>

// A picture for the WebP encoder over `pixels` (ARGB, rows of `width`), which it reads and never
// writes; fails when the library is not the version the program was built with.
WebPPicture ArgbWebPPicture(const uint32_t* pixels, int width, int height);

// Which of a lossy WebP animation's frames go in exactly. A frame is coded both ways over the
// rectangle that changed since the screen before, and kept exact when its lossless code is no
// larger. libwebp's own mixed mode picks by size too, but it tries lossless only on rectangles
// of fewer than 194 colours, and its lossy candidates leave out changes it deems too small to
// see: screen recordings and flat drawings came out lossy, their sharp coloured edges blurred
// by the halved chroma and their small changes dropped, for a few bytes less than exact.
class TWebPFrameChoice {
public:
    TWebPFrameChoice(int width, int height, const WebPConfig& lossy, const WebPConfig& lossless);

    // Whether the screen (width × height 0xAARRGGBB words) is best stored exactly; it becomes
    // the screen before the next one. An unchanged screen is exact: nothing is coded for it.
    bool Exact(const uint32_t* screen);

private:
    // The smallest rectangle holding every pixel that differs from the screen before (empty when
    // none does).
    TRect Changed(const uint32_t* screen) const;
    // Whether the changed area of the screen codes exactly in no more bytes than lossy.
    bool ExactCodesNoLarger(const uint32_t* screen, const TRect& area);
    // Bytes the rectangle of the screen codes in with the config.
    size_t CodedSize(const uint32_t* screen, const TRect& area, const WebPConfig& config);

    int width_;
    int height_;
    WebPConfig lossy_;
    WebPConfig lossless_;
    // The last trial's exact size over its lossy one, and the frames taken as lossy since.
    double lastExactOverLossy_ = 0;
    int untried_ = 0;
    // The encoder starts from a transparent canvas, and so does the comparison.
    std::vector<uint32_t> before_;
    // The rectangle being tried: the encoder may write to the pixels it is given.
    std::vector<uint32_t> trial_;
};
