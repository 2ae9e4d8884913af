/*
 * Wraps a screen source so that it delivers only one rectangle of each grabbed picture, and
 * reports a grab only when that rectangle has changed. whole_ starts as the recorded first picture
 * and is refreshed by every inner grab. Each Grab copies the rectangle's rows out of it and
 * compares them with the last rows given.
 */
#include "platform/CroppedScreenSource.h"

#include "platform/Exceptions.h"

#include <cstring>
#include <string>

namespace {

constexpr int kBytesPerPixel = 3;

class TCroppedScreenSource : public TScreenSource {
public:
    TCroppedScreenSource(std::unique_ptr<TScreenSource> source, const TScreenPicture& first, int x, int y, int width,
                         int height)
        : source_(std::move(source)), whole_(first), x_(x), y_(y), width_(width), height_(height)
    {
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    bool Grab(TScreenPicture& picture) override
    {
        // The first call always yields a picture, even when the inner source reports no change,
        // using the whole_ supplied at construction.
        const bool first = !given_;
        if (!source_->Grab(whole_) && !first) {
            return false;
        }
        TScreenPicture part;
        part.Width = width_;
        part.Height = height_;
        part.Rgb.resize(size_t(width_) * height_ * kBytesPerPixel);
        const size_t rowBytes = size_t(width_) * kBytesPerPixel;
        for (int row = 0; row < height_; ++row) {
            // Rows are packed at 3 bytes per pixel with no padding. For x 2, y 1 and a whole width
            // of 10, the first row starts at byte (1 × 10 + 2) × 3 = 36. The offsets assume every
            // grabbed picture keeps the size of first.
            std::memcpy(&part.Rgb[row * rowBytes],
                        &whole_.Rgb[(size_t(y_ + row) * whole_.Width + x_) * kBytesPerPixel], rowBytes);
        }
        // A change elsewhere on the screen is no change of the part.
        if (!first && part.Rgb == last_) {
            return false;
        }
        given_ = true;
        // Kept for the next comparison, so an unchanged rectangle returns false even when other
        // parts of the screen moved.
        last_ = part.Rgb;
        picture = std::move(part);
        return true;
    }

private:
    std::unique_ptr<TScreenSource> source_;
    TScreenPicture whole_;
    int x_;
    int y_;
    int width_;
    int height_;
    bool given_ = false;
    std::vector<uint8_t> last_;
};

}  // namespace

std::unique_ptr<TScreenSource> CropScreenSource(std::unique_ptr<TScreenSource> source, const TScreenPicture& first, int x,
                                                int y, int width, int height)
{
    // Checks that the rectangle lies within first and that its buffer matches its size, so the row
    // copies stay in bounds as long as the inner source keeps that size.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > first.Width || y + height > first.Height ||
        first.Rgb.size() != size_t(first.Width) * first.Height * kBytesPerPixel) {
        throw EPlatformError("The region " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                             std::to_string(height) + " is not within the recorded picture of " +
                             std::to_string(first.Width) + "x" + std::to_string(first.Height) + " pixels");
    }
    return std::make_unique<TCroppedScreenSource>(std::move(source), first, x, y, width, height);
}
