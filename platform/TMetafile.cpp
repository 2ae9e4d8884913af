/*
 * Holds an SVG picture as its raw bytes plus a drawing size, and every method that changes either
 * calls Changed(this). LoadFromStream reads the rest of the stream and checks it with QSvgRenderer
 * before it replaces anything. Draw parses the stored bytes again on each call and renders them
 * scaled into the rectangle, on the surface that the canvas gives between BeginPaint and EndPaint.
 * SaveToStream writes the stored bytes back unchanged.
 */
#include "platform/TMetafile.h"

#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/TCanvas.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::Assign(const TPersistent* source)
{
    if (source == this) {
        return;
    }
    // Assign(nullptr) empties the picture and sets its size to 0×0, and still notifies.
    if (source == nullptr) {
        data_.clear();
        width_ = height_ = 0;
        Changed(this);
        return;
    }
    if (const auto* other = dynamic_cast<const TMetafile*>(source)) {
        data_ = other->data_;
        width_ = other->width_;
        height_ = other->height_;
        Changed(this);
        return;
    }
    // Sources that are not metafiles are left to the base class.
    TGraphic::Assign(source);
}

void TMetafile::SetWidth(int value)
{
    // Negative sizes clamp to 0, so SetWidth(-5) gives a width of 0.
    width_ = std::max(0, value);
    Changed(this);
}

void TMetafile::SetHeight(int value)
{
    height_ = std::max(0, value);
    Changed(this);
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect)
{
    // An empty picture or an empty rectangle returns before BeginPaint, so the canvas is never
    // touched.
    if (data_.isEmpty() || rect.IsEmpty()) {
        return;
    }
    QSvgRenderer renderer(data_);
    QImage& surface = canvas.BeginPaint();
    if (!surface.isNull()) {
        QPainter painter(&surface);
        renderer.render(&painter, QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()));
    }
    // EndPaint runs even when the surface is null, so every BeginPaint is paired.
    canvas.EndPaint();
}

void TMetafile::LoadFromStream(TStream& stream)
{
    // Reads from the current position to the end; a position past the end gives 0 bytes rather
    // than a negative size.
    const int64_t size = std::max<int64_t>(0, stream.Size() - stream.Position());
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    stream.ReadBuffer(bytes.data(), size);
    QSvgRenderer renderer(bytes);
    const QSize defaultSize = renderer.defaultSize();
    // The check comes before data_ is assigned, so a rejected stream leaves the current picture
    // and size as they were.
    if (!renderer.isValid() || defaultSize.width() <= 0 || defaultSize.height() <= 0) {
        throw EInvalidGraphic("Metafile is not valid");
    }
    data_ = bytes;
    width_ = defaultSize.width();
    height_ = defaultSize.height();
    Changed(this);
}

void TMetafile::SaveToStream(TStream& stream)
{
    stream.WriteBuffer(data_.constData(), data_.size());
}
