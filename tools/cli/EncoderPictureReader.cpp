#include "tools/cli/EncoderPictureReader.h"

#include "imaging/BestQualityReduction.h"
#include "platform/Exceptions.h"
#include "platform/ParallelWork.h"
#include "platform/TBitmap.h"
#include "platform/TPicture.h"

#include <algorithm>
#include <utility>

namespace {

constexpr size_t MostInReading = 4;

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
    TBitmap bitmap;
    try {
        bitmap.Assign(picture.Graphic());
    } catch (const Exception&) {
        return read;
    }
    if (bitmap.Empty()) {
        return read;
    }
    read.ForEncoder = true;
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

EncoderPicture EncoderPictureReader::Take(size_t index)
{
    // This one first.
    const size_t inReading = std::min<size_t>(ParallelWorkers(), MostInReading);
    for (size_t next = index; next < fileNames_.size() && next < index + inReading && forEncoder_(next); ++next) {
        if (reading_.count(next) == 0) {
            const std::string& fileName = fileNames_[next];
            reading_.emplace(next, RunBeside([&fileName] { return ReadEncoderPicture(fileName); }));
        }
    }
    auto found = reading_.find(index);
    if (found == reading_.end()) {
        return ReadEncoderPicture(fileNames_[index]);
    }
    std::future<EncoderPicture> read = std::move(found->second);
    reading_.erase(found);
    return read.get();
}
