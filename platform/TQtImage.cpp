/*
 * Wraps a QImage together with the exact bytes it was read from, so an unchanged picture is saved
 * back byte for byte. LoadFromStream reads the rest of the stream, decodes it through QImageReader
 * with the format as a hint, checks the declared size against the pixel cap and the memory budget,
 * and only then replaces the image and the kept bytes. SetImage, and Assign from a bitmap, drop
 * the kept bytes, so SaveToStream encodes the image in the stored format once and caches the
 * result. Copying to a bitmap flattens any alpha onto white, and CreateMask turns alpha into a
 * 1-bit mask.
 */
#include "platform/TQtImage.h"

#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace {

std::string Upper(std::string text)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool IsIconFormat(const std::string& format) { return format == "ico" || format == "cur" || format == "icns"; }

// Icon files hold the same picture at several sizes; the largest (then the deepest) is the one
// that shows the most.
void ChooseLargestImage(QImageReader& reader)
{
    const int count = reader.imageCount();
    int best = 0;
    int64_t bestArea = -1;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) {
            break;
        }
        const QSize size = reader.size();
        const int64_t area = static_cast<int64_t>(size.width()) * size.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    // The loop leaves the reader on the last image it reached, so this jump goes back to the
    // chosen one; a jump that fails ends the search early.
    reader.jumpToImage(best);
}

} // namespace

TQtImage::TQtImage(std::string format) : format_(std::move(format)) {}
TQtImage::~TQtImage() = default;

void TQtImage::SetImage(const QImage& image)
{
    image_ = image;
    // With the kept bytes gone, the next SaveToStream encodes the new image rather than writing
    // out the old file.
    data_.clear();
    Changed(this);
}

void TQtImage::Assign(const TPersistent* source)
{
    if (source == this) {
        return;
    }
    if (source == nullptr) {
        SetImage(QImage());
        return;
    }
    if (const auto* other = dynamic_cast<const TQtImage*>(source)) {
        format_ = other->format_;
        image_ = other->image_;
        // The other picture's original bytes come along, so saving this copy writes them
        // unchanged.
        data_ = other->data_;
        Changed(this);
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        SetImage(bitmap->ToImage());
        return;
    }
    TGraphic::Assign(source);
}

void TQtImage::AssignTo(TPersistent* dest) const
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        if (!image_.hasAlphaChannel()) {
            bitmap->FromImage(image_);
            return;
        }
        // A bitmap has no alpha: show the picture as it looks on a white page.
        QImage flat(image_.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image_);
        painter.end();
        bitmap->FromImage(flat);
        return;
    }
    TGraphic::AssignTo(dest);
}

void TQtImage::Draw(TCanvas& canvas, const TRect& rect)
{
    canvas.DrawImage(rect, image_);
}

void TQtImage::LoadFromStream(TStream& stream)
{
    // Clamped at 0 so a stream positioned past its end reads nothing instead of making a negative
    // size.
    const int64_t size = std::max<int64_t>(0, stream.Size() - stream.Position());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.ReadBuffer(bytes.data(), size);

    QByteArray array(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&array);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QByteArray::fromStdString(format_));
    // A file whose extension lies about its content is still read when Qt knows the content.
    reader.setDecideFormatFromContent(true);
    const std::string name = Upper(format_);
    if (!reader.canRead()) {
        throw EInvalidGraphic(name + " image is not valid");
    }
    if (IsIconFormat(format_)) {
        ChooseLargestImage(reader);
    }
    const QSize declared = reader.size();
    // The product is taken in 64 bits: 50000 x 50000 is 2.5 billion, which would overflow int.
    if (declared.isValid() && static_cast<int64_t>(declared.width()) * declared.height() > TBitmap::kMaxPixels) {
        throw EInvalidGraphic(name + " image is too large");
    }
    if (declared.isValid()) {
        // Qt refuses pictures past its own allocation limit (128 MB) as if they were damaged; the
        // memory budget decides instead, and says so when a picture does not fit.
        constexpr uint64_t kBytesPerDecodedPixel = 4;
        // A 1000 x 1000 picture asks the budget for 4,000,000 bytes.
        MemoryBudget::Require(static_cast<uint64_t>(declared.width()) * static_cast<uint64_t>(declared.height()) *
                                  kBytesPerDecodedPixel,
                              "Reading a picture of " + std::to_string(declared.width()) + " x " +
                                  std::to_string(declared.height()) + " pixels");
        // The limit is static and so applies to every QImageReader. It is set in megabytes from
        // the whole budget and clamped to what int can hold.
        QImageReader::setAllocationLimit(
            static_cast<int>(std::min<uint64_t>(MemoryBudget::Bytes() / MemoryBudget::kMegabyte, INT_MAX)));
    }
    QImage image;
    // A zero-sized result counts as unreadable too. image_ and data_ change only past this check,
    // so a failed load leaves the previous picture.
    if (!reader.read(&image) || image.isNull() || image.width() == 0 || image.height() == 0) {
        const std::string reason = reader.errorString().toStdString();
        throw EInvalidGraphic(name + " image is not valid" + (reason.empty() ? "" : ": " + reason));
    }
    image_ = image;
    data_ = std::move(bytes);
    Changed(this);
}

void TQtImage::SaveToStream(TStream& stream)
{
    // Encoding happens at most once per image; later saves reuse the cached bytes. A null image
    // with no bytes writes nothing.
    if (data_.empty() && !image_.isNull()) {
        QByteArray array;
        QBuffer buffer(&array);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, QByteArray::fromStdString(format_));
        if (!writer.write(image_)) {
            throw EInvalidGraphic("Cannot write " + Upper(format_) + " image: " + writer.errorString().toStdString());
        }
        data_.assign(array.constData(), array.constData() + array.size());
    }
    stream.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

std::unique_ptr<TBitmap> TQtImage::CreateMask() const
{
    auto mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(TPixelFormat::pf1bit);
    mask->SetPalette(DefaultBitmapPalette(1));
    mask->SetSize(image_.width(), image_.height());
    if (image_.isNull()) {
        return mask;
    }
    const QImage argb = image_.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* row = mask->ScanLine(y);
        // The whole row, padding included, starts at 0 so only transparent pixels end up set.
        std::memset(row, 0, static_cast<size_t>(mask->BytesPerLine()));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(in[x]) < 128) {
                // Bits run from the most significant one: x = 10 sets bit 0x80 >> 2 = 0x20 in byte
                // 1.
                row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
    return mask;
}
