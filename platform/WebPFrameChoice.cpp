#include "platform/WebPFrameChoice.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <string>

namespace {

// Camera pictures code exactly in four or more times their lossy size, frame after frame, and the
// lossless trial took two thirds of a lossy export's time. After a frame whose exact code was this
// many times its lossy one, the frames that follow are taken as lossy without a trial, up to this
// many in a row: a cut to a still picture is found within a few frames.
constexpr double kHopelessOverLossy = 2.5;
constexpr int kMostUntried = 7;

int CountBytes(const uint8_t* /*data*/, size_t size, const WebPPicture* picture)
{
    *static_cast<size_t*>(picture->custom_ptr) += size;
    return 1;
}

}  // namespace

TWebPFrameChoice::TWebPFrameChoice(int width, int height, const WebPConfig& lossy, const WebPConfig& lossless)
    : width_(width), height_(height), lossy_(lossy), lossless_(lossless),
      before_(static_cast<size_t>(width) * static_cast<size_t>(height), 0u)
{
}

bool TWebPFrameChoice::Exact(const uint32_t* screen)
{
    const TRect area = Changed(screen);
    bool exact = true;
    if (!area.IsEmpty()) {
        exact = ExactCodesNoLarger(screen, area);
    }
    std::copy(screen, screen + before_.size(), before_.begin());
    return exact;
}

bool TWebPFrameChoice::ExactCodesNoLarger(const uint32_t* screen, const TRect& area)
{
    if (lastExactOverLossy_ > kHopelessOverLossy && untried_ < kMostUntried) {
        ++untried_;
        return false;
    }
    untried_ = 0;
    const size_t lossy = CodedSize(screen, area, lossy_);
    const size_t exact = CodedSize(screen, area, lossless_);
    lastExactOverLossy_ = static_cast<double>(exact) / static_cast<double>(std::max<size_t>(lossy, 1));
    return exact <= lossy;
}

TRect TWebPFrameChoice::Changed(const uint32_t* screen) const
{
    int left = width_, right = -1, top = height_, bottom = -1;
    for (int y = 0; y < height_; ++y) {
        const uint32_t* now = screen + static_cast<size_t>(y) * static_cast<size_t>(width_);
        const uint32_t* was = before_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        const auto first = std::mismatch(now, now + width_, was).first;
        if (first == now + width_) {
            continue;
        }
        int last = width_ - 1;
        while (now[last] == was[last]) {
            --last;
        }
        left = std::min(left, static_cast<int>(first - now));
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) {
        return {};
    }
    return Rect(left, top, right + 1, bottom + 1);
}

WebPPicture ArgbWebPPicture(const uint32_t* pixels, int width, int height)
{
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
        throw EPlatformError("The WebP library does not match the version the program was built with");
    }
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    // The encoder copies the pixels before it works on them; it never writes through this.
    picture.argb = const_cast<uint32_t*>(pixels);
    picture.argb_stride = width;
    return picture;
}

size_t TWebPFrameChoice::CodedSize(const uint32_t* screen, const TRect& area, const WebPConfig& config)
{
    trial_.resize(static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height()));
    for (int y = 0; y < area.Height(); ++y) {
        const uint32_t* row = screen + static_cast<size_t>(area.Top + y) * static_cast<size_t>(width_) + area.Left;
        std::copy(row, row + area.Width(), trial_.begin() + static_cast<ptrdiff_t>(y) * area.Width());
    }
    WebPPicture picture = ArgbWebPPicture(trial_.data(), area.Width(), area.Height());
    size_t bytes = 0;
    picture.writer = CountBytes;
    picture.custom_ptr = &bytes;
    const bool coded = WebPEncode(&config, &picture) != 0;
    const WebPEncodingError error = picture.error_code;
    // Frees only what the encoder made (the lossy planes); the pixels are trial_'s.
    WebPPictureFree(&picture);
    if (!coded) {
        throw EWriteError("The WebP encoder failed on a frame: error " + std::to_string(static_cast<int>(error)));
    }
    return bytes;
}
