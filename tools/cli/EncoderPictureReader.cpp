#include "tools/cli/EncoderPictureReader.h"

#include "imaging/BestQualityReduction.h"
#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/ParallelWork.h"
#include "platform/TBitmap.h"
#include "platform/TPicture.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr size_t MostInReading = 4;
// While a picture is decoded it is held as the file's picture, a bitmap and its colour bytes:
// about this many times the colour bytes.
constexpr uint64_t DecodingCopies = 4;
// A decoded picture holds up to 4 bytes a pixel.
constexpr uint64_t DecodedBytesPerPixel = 4;
// The share of the free budget pictures in reading may take.
constexpr uint64_t ReadAheadShare = 4;

// Reads a picture file for the encoder; throws when it cannot be read or is empty.
EncoderPicture ReadEncoderPicture(const std::string& fileName)
{
    TPicture picture;
    picture.LoadFromFile(fileName);
    if (picture.Graphic() == nullptr || picture.Graphic()->Empty() || picture.Width() <= 0 || picture.Height() <= 0) {
        throw EInvalidGraphic("the picture is empty");
    }
    EncoderPicture read;
    if (picture.Graphic()->GetTransparent()) {
        return read;
    }
    const std::string what = "A picture of " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) + " pixels";
    const uint64_t pixels = static_cast<uint64_t>(picture.Width()) * static_cast<uint64_t>(picture.Height());
    // The decoded picture stays while its bitmap and then its colours are made from it: each is
    // held against the budget before the next is asked for.
    const MemoryClaim decoded(DecodedBytesPerPixel * pixels, what);
    TBitmap bitmap;
    try {
        bitmap.Assign(picture.Graphic());
    } catch (const EOutOfMemory&) {
        throw;
    } catch (const Exception&) {
        return read;
    }
    if (bitmap.Empty()) {
        return read;
    }
    const MemoryClaim converted(static_cast<uint64_t>(bitmap.Width()) * static_cast<uint64_t>(bitmap.Height()) *
                                    static_cast<uint64_t>(bitmap.BitsPerPixel()) / 8,
                                what);
    read.ForEncoder = true;
    read.Claim = MemoryClaim(3 * static_cast<uint64_t>(bitmap.Width()) * static_cast<uint64_t>(bitmap.Height()),
                             "A picture of " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
                                 " pixels");
    read.Rgb = RgbPixels(bitmap);
    read.Width = bitmap.Width();
    read.Height = bitmap.Height();
    return read;
}

}  // namespace

EncoderPictureReader::EncoderPictureReader(const std::vector<std::string>& fileNames, std::function<bool(size_t)> forEncoder)
    : fileNames_(fileNames), forEncoder_(std::move(forEncoder))
{
}

size_t EncoderPictureReader::ReadAhead() const
{
    const size_t most = std::min<size_t>(ParallelWorkers(), MostInReading);
    if (largestPicture_ == 0) {
        return 1;  // the first picture tells how large they are
    }
    const uint64_t budget = MemoryBudget::Bytes();
    const uint64_t free = budget - std::min(MemoryBudget::HeldBytes(), budget);
    const uint64_t fitting = free / ReadAheadShare / (largestPicture_ * DecodingCopies);
    return static_cast<size_t>(std::clamp<uint64_t>(fitting, 1, most));
}

EncoderPicture EncoderPictureReader::Take(size_t index)
{
    // This one first.
    const size_t inReading = ReadAhead();
    for (size_t next = index; next < fileNames_.size() && next < index + inReading && forEncoder_(next); ++next) {
        if (reading_.count(next) == 0) {
            const std::string& fileName = fileNames_[next];
            reading_.emplace(next, RunBeside([&fileName] { return ReadEncoderPicture(fileName); }));
        }
    }
    auto found = reading_.find(index);
    if (found == reading_.end()) {
        EncoderPicture picture = ReadEncoderPicture(fileNames_[index]);
        largestPicture_ = std::max<uint64_t>(largestPicture_, picture.Rgb.size());
        return picture;
    }
    std::future<EncoderPicture> read = std::move(found->second);
    reading_.erase(found);
    EncoderPicture picture = read.get();
    largestPicture_ = std::max<uint64_t>(largestPicture_, picture.Rgb.size());
    return picture;
}
