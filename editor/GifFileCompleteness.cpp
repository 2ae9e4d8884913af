#include "editor/GifFileCompleteness.h"

#include <QFile>

#include <cstdint>

namespace {

constexpr int HeaderBytes = 6;
constexpr int ScreenDescriptorBytes = 7;
constexpr int ImageDescriptorBytes = 9;  // after the separator
constexpr uint8_t ExtensionIntroducer = 0x21;
constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t Trailer = 0x3B;
// The packed byte of a descriptor: a colour table follows, of 2^(size + 1) entries of 3 bytes.
constexpr uint8_t ColorTableFlag = 0x80;
constexpr uint8_t ColorTableSizeBits = 0x07;
constexpr int ScreenPackedOffset = 4;
constexpr int ImagePackedOffset = 8;

class BlockWalker {
public:
    BlockWalker(const uchar* bytes, qint64 size) : bytes_(bytes), size_(size) {}

    bool Skip(qint64 count)
    {
        position_ += count;
        return position_ <= size_;
    }
    // The next byte, or -1 at the end.
    int Next() { return position_ < size_ ? bytes_[position_++] : -1; }
    int At(qint64 offset) const { return position_ + offset < size_ ? bytes_[position_ + offset] : -1; }
    // Data sub-blocks up to and with their terminator; false when the file ends first.
    bool SkipSubBlocks()
    {
        for (int size = Next(); size != 0; size = Next()) {
            if (size < 0 || !Skip(size)) {
                return false;
            }
        }
        return true;
    }
    bool SkipColorTable(int packed)
    {
        return (packed & ColorTableFlag) == 0 || Skip(qint64{3} << ((packed & ColorTableSizeBits) + 1));
    }

private:
    const uchar* bytes_;
    qint64 size_;
    qint64 position_ = 0;
};

}  // namespace

TGifFileCompleteness GifFileCompleteness(const std::string& fileName)
{
    TGifFileCompleteness result;
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    // Mapped, not read: the reader has just held the whole file, and a second copy of a large
    // animation in memory only to count its blocks would double what opening it costs.
    const qint64 size = file.size();
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    if (bytes == nullptr) {
        return result;
    }
    BlockWalker walker(bytes, size);
    if (!walker.Skip(HeaderBytes)) {
        return result;
    }
    const int screenPacked = walker.At(ScreenPackedOffset);
    if (screenPacked < 0 || !walker.Skip(ScreenDescriptorBytes) || !walker.SkipColorTable(screenPacked)) {
        return result;
    }
    for (int block = walker.Next(); block >= 0; block = walker.Next()) {
        if (block == Trailer) {
            result.Trailer = true;
            return result;
        }
        if (block == 0) {
            continue;  // padding some writers put between blocks
        }
        if (block == ExtensionIntroducer) {
            if (walker.Next() < 0 || !walker.SkipSubBlocks()) {
                return result;
            }
        } else if (block == ImageSeparator) {
            ++result.ImagesBegun;
            const int packed = walker.At(ImagePackedOffset);
            if (packed < 0 || !walker.Skip(ImageDescriptorBytes) || !walker.SkipColorTable(packed) ||
                walker.Next() < 0 || !walker.SkipSubBlocks()) {
                return result;
            }
            ++result.ImagesComplete;
        } else {
            result.Damaged = true;
            return result;
        }
    }
    return result;
}

std::string IncompleteFileMessage(const TGifFileCompleteness& file)
{
    if (file.Complete()) {
        return {};
    }
    const std::string whole = std::to_string(file.ImagesComplete);
    if (file.Damaged) {
        return "The file is damaged after frame " + whole + ": " + whole + " frames read";
    }
    if (file.ImagesBegun > file.ImagesComplete) {
        return "The file ended early: " + whole + " of " + std::to_string(file.ImagesBegun) +
               " frames read whole, the last one cut short";
    }
    return "The file ended early: " + whole + " frames read";
}
