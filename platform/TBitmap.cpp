#include "platform/TBitmap.h"

#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TCanvas.h"

#include <QBuffer>
#include <QPainter>

#include <cstring>

namespace {

QVector<QRgb> ToColorTable(const HPALETTE& palette)
{
    QVector<QRgb> table;
    if (palette) {
        for (const TPaletteEntry& e : palette->Entries()) {
            table.append(qRgb(e.peRed, e.peGreen, e.peBlue));
        }
    }
    return table;
}

HPALETTE FromColorTable(const QVector<QRgb>& table)
{
    std::vector<TPaletteEntry> entries;
    for (QRgb c : table) {
        entries.push_back(TPaletteEntry{static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                        static_cast<uint8_t>(qBlue(c)), 0});
    }
    return entries.empty() ? nullptr : CreatePalette(entries);
}

} // namespace

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

QImage::Format TBitmap::StorageFormat() const
{
    switch (pixelFormat_) {
    case TPixelFormat::pf1bit: return QImage::Format_Mono;
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: return QImage::Format_Indexed8;
    case TPixelFormat::pf24bit: return QImage::Format_BGR888;
    default: return QImage::Format_RGB32;
    }
}

bool TBitmap::GetEmpty() const { return width_ == 0 || height_ == 0; }
int TBitmap::GetWidth() const { return width_; }
int TBitmap::GetHeight() const { return height_; }
void TBitmap::SetWidth(int value) { SetSize(value, height_); }
void TBitmap::SetHeight(int value) { SetSize(width_, value); }

void TBitmap::SetSize(int width, int height)
{
    if (width == width_ && height == height_) {
        return;
    }
    Reallocate(width, height, pixelFormat_);
    Changed(this);
}

void TBitmap::Reallocate(int width, int height, TPixelFormat format)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixelFormat_ = format;
    if (width_ == 0 || height_ == 0) {
        storage_ = QImage();
        return;
    }
    QImage fresh(width_, height_, StorageFormat());
    if (fresh.format() == QImage::Format_Mono || fresh.format() == QImage::Format_Indexed8) {
        QVector<QRgb> table = ToColorTable(palette_);
        if (table.isEmpty()) {
            table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        }
        fresh.setColorTable(table);
        // A new bitmap is white: take the palette entry nearest to white.
        const int white = palette_ ? palette_->NearestIndex(255, 255, 255) : 1;
        fresh.fill(static_cast<uint>(white));
    } else {
        fresh.fill(Qt::white);
    }
    if (!storage_.isNull()) {
        QPainter painter(&fresh);
        if (fresh.format() != QImage::Format_Mono && fresh.format() != QImage::Format_Indexed8) {
            painter.drawImage(0, 0, storage_);
        }
    }
    storage_ = fresh;
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == pixelFormat_) {
        return;
    }
    const QImage old = ToImage();
    pixelFormat_ = format;
    FromImage(old);
    pixelFormat_ = format;
    Changed(this);
}

uint8_t* TBitmap::ScanLine(int y)
{
    if (y < 0 || y >= height_) {
        throw EInvalidGraphicOperation("Scan line index out of range");
    }
    return storage_.scanLine(y);
}

const uint8_t* TBitmap::ScanLine(int y) const
{
    if (y < 0 || y >= height_) {
        throw EInvalidGraphicOperation("Scan line index out of range");
    }
    return storage_.constScanLine(y);
}

int TBitmap::BytesPerLine() const { return static_cast<int>(storage_.bytesPerLine()); }

void TBitmap::SetPalette(HPALETTE palette)
{
    palette_ = std::move(palette);
    if (storage_.format() == QImage::Format_Indexed8 || storage_.format() == QImage::Format_Mono) {
        QVector<QRgb> table = ToColorTable(palette_);
        const int needed = storage_.format() == QImage::Format_Mono ? 2 : 256;
        while (table.size() < needed) {
            table.append(qRgb(0, 0, 0));
        }
        storage_.setColorTable(table);
    }
    PaletteModified = true;
    Changed(this);
}

TCanvas& TBitmap::Canvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>(*this);
    }
    return *canvas_;
}

void TBitmap::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TBitmap*>(source);
    if (other == nullptr) {
        TGraphic::Assign(source);
        return;
    }
    if (other == this) {
        return;
    }
    pixelFormat_ = other->pixelFormat_;
    width_ = other->width_;
    height_ = other->height_;
    storage_ = other->storage_.copy();
    palette_ = other->palette_;
    SetTransparent(other->GetTransparent());
    Changed(this);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect)
{
    canvas.StretchDraw(rect, *this);
}

QImage TBitmap::ToImage() const
{
    if (storage_.isNull()) {
        return QImage();
    }
    return storage_.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::FromImage(const QImage& image)
{
    width_ = image.width();
    height_ = image.height();
    if (image.isNull()) {
        storage_ = QImage();
        return;
    }
    if (pixelFormat_ == TPixelFormat::pf8bit || pixelFormat_ == TPixelFormat::pf4bit ||
        pixelFormat_ == TPixelFormat::pf1bit) {
        if (palette_ && (image.format() != StorageFormat())) {
            storage_ = image.convertToFormat(StorageFormat(), ToColorTable(palette_), Qt::ThresholdDither);
        } else {
            storage_ = image.convertToFormat(StorageFormat(), Qt::ThresholdDither);
            palette_ = FromColorTable(storage_.colorTable());
        }
    } else {
        storage_ = image.convertToFormat(StorageFormat());
    }
}

QImage& TBitmap::PaintImage()
{
    if (storage_.format() == QImage::Format_RGB32) {
        return storage_;
    }
    paintImage_ = ToImage();
    return paintImage_;
}

void TBitmap::SyncFromPaintImage()
{
    if (storage_.format() != QImage::Format_RGB32 && !paintImage_.isNull()) {
        FromImage(paintImage_);
        paintImage_ = QImage();
    }
}

void TBitmap::LoadFromStream(TStream& stream)
{
    const int64_t size = stream.Size() - stream.Position();
    QByteArray bytes(static_cast<qsizetype>(std::max<int64_t>(0, size)), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    QImage image;
    if (!image.loadFromData(bytes, "BMP")) {
        throw EInvalidGraphic("Bitmap image is not valid");
    }
    switch (image.depth()) {
    case 1: pixelFormat_ = TPixelFormat::pf1bit; break;
    case 8: pixelFormat_ = TPixelFormat::pf8bit; break;
    case 24: pixelFormat_ = TPixelFormat::pf24bit; break;
    default: pixelFormat_ = TPixelFormat::pf24bit; break;
    }
    palette_ = FromColorTable(image.colorTable());
    FromImage(image);
    Changed(this);
}

void TBitmap::SaveToStream(TStream& stream)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    storage_.save(&buffer, "BMP");
    stream.WriteBuffer(bytes.constData(), bytes.size());
}
