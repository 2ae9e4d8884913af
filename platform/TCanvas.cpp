/*
 * Draws onto either a TBitmap or a QImage, whichever the constructor was given. Every drawing call
 * opens a PaintScope, which asks BeginPaint for a surface a QPainter can use, draws with the
 * canvas's Pen, Brush or CopyMode, and on closing ends the painter, hands the surface back through
 * EndPaint and fires OnChange. MoveTo and LineTo share the pen position. CopyRect reads its source
 * through Snapshot, and MaskedStretchCopy turns a masked source area into a partly transparent
 * image that it draws through DrawImage.
 */
#include "platform/TCanvas.h"

#include "platform/TBitmap.h"

#include <QPainter>

namespace {

QColor ToQColor(TColor color)
{
    // Only the red, green and blue bytes are used, so the resulting QColor is always fully opaque.
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Only the three raster modes map to Qt raster operations; any other copy mode replaces the
// destination pixels outright.
QPainter::CompositionMode CopyComposition(TCopyMode mode)
{
    switch (mode) {
    case TCopyMode::cmSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case TCopyMode::cmSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case TCopyMode::cmSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

// Any pen mode other than pmXor and pmNot paints over the destination normally.
QPainter::CompositionMode PenComposition(TPenMode mode)
{
    switch (mode) {
    case TPenMode::pmXor: return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::pmNot: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// QPainter cannot paint on indexed or monochrome images, and Format_Invalid is the format of a
// null image.
bool IsPaintable(const QImage& image)
{
    return image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_Mono &&
           image.format() != QImage::Format_MonoLSB && image.format() != QImage::Format_Invalid;
}

// A mask pixel is set when its palette index is non-zero. For pf1bit and x = 10 the index is bit 7
// - 2 = 5 of byte 1; for pf4bit an even x is the high nibble. Any other format reports unset.
bool MaskPixelSet(const TBitmap& mask, const uint8_t* row, int x)
{
    switch (mask.PixelFormat()) {
    case TPixelFormat::pf1bit: return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
    case TPixelFormat::pf4bit: return ((x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F) != 0;
    case TPixelFormat::pf8bit: return row[x] != 0;
    default: return false;
    }
}

} // namespace

// A QPainter on the canvas's surface for one drawing call; when it ends, the surface is handed
// back (paletted bitmaps map the painted colours onto their palette) and OnChange is told.
class TCanvas::PaintScope {
public:
    // image_ refers to the surface BeginPaint returned. The painter is started only on a non-null
    // image, so Active stays false for an empty surface.
    explicit PaintScope(TCanvas& canvas) : canvas_(canvas), image_(canvas.BeginPaint())
    {
        if (!image_.isNull()) {
            painter_.begin(&image_);
        }
    }
    // The painter must end before EndPaint, because EndPaint maps the painted colours back onto
    // the bitmap and fires OnChange. EndPaint runs even if painting never started.
    ~PaintScope()
    {
        if (painter_.isActive()) {
            painter_.end();
        }
        canvas_.EndPaint();
    }
    bool Active() const { return painter_.isActive(); }
    QPainter& Painter() { return painter_; }
    QImage& Image() { return image_; }

private:
    TCanvas& canvas_;
    QImage& image_;
    QPainter painter_;
};

TCanvas::TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}
TCanvas::TCanvas(QImage& image) : image_(&image) {}
TCanvas::~TCanvas() = default;

// Each constructor sets exactly one of bitmap_ and image_, so the other pointer is null.
int TCanvas::Width() const { return bitmap_ != nullptr ? bitmap_->Width() : image_->width(); }
int TCanvas::Height() const { return bitmap_ != nullptr ? bitmap_->Height() : image_->height(); }

QImage& TCanvas::BeginPaint()
{
    if (bitmap_ != nullptr) {
        return bitmap_->BeginPaint();
    }
    // The caller's image is converted in place, so from its first paint on it stays in RGB32.
    if (!image_->isNull() && !IsPaintable(*image_)) {
        *image_ = image_->convertToFormat(QImage::Format_RGB32);
    }
    return *image_;
}

void TCanvas::EndPaint()
{
    if (bitmap_ != nullptr) {
        bitmap_->EndPaint();
    }
    Changed();
}

void TCanvas::Changed()
{
    if (OnChange) {
        OnChange(nullptr);
    }
}

void TCanvas::Draw(int x, int y, TGraphic& graphic)
{
    // Draws the graphic at its own size with its top-left corner at x, y.
    StretchDraw(Bounds(x, y, graphic.Width(), graphic.Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic)
{
    if (rect.IsEmpty() || graphic.Empty()) {
        return;
    }
    graphic.Draw(*this, rect);
}

void TCanvas::DrawImage(const TRect& rect, const QImage& image)
{
    if (rect.IsEmpty() || image.isNull()) {
        return;
    }
    PaintScope scope(*this);
    if (scope.Active()) {
        scope.Painter().drawImage(ToQRect(rect), image);
    }
}

QImage TCanvas::Snapshot(const TRect& rect)
{
    // Pixels outside the bitmap come back as clNone and stay black. For example, a rect starting
    // at x = -2 on a bitmap 2 pixels wide gives two black pixels followed by the bitmap's first
    // two.
    if (bitmap_ != nullptr && !bitmap_->Empty()) {
        // Straight from the bitmap's pixels: no painting, so no palette round trip.
        QImage part(rect.Width(), rect.Height(), QImage::Format_RGB32);
        part.fill(Qt::black);
        for (int y = 0; y < part.height(); ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                const TColor c = bitmap_->PixelColor(rect.Left + x, rect.Top + y);
                if (c != clNone) {
                    out[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
                }
            }
        }
        return part;
    }
    if (image_ == nullptr || image_->isNull()) {
        // An empty surface still gives an image of the requested size, all black; negative sizes
        // are clamped to 0.
        QImage empty(std::max(0, rect.Width()), std::max(0, rect.Height()), QImage::Format_RGB32);
        empty.fill(Qt::black);
        return empty;
    }
    return image_->copy(ToQRect(rect)).convertToFormat(QImage::Format_RGB32);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
    if (dest.IsEmpty() || sourceRect.IsEmpty()) {
        return;
    }
    // The snapshot is taken before this canvas's scope opens, so copying a canvas onto itself
    // reads the pixels as they were before painting.
    const QImage part = source.Snapshot(sourceRect);
    PaintScope scope(*this);
    if (scope.Active()) {
        scope.Painter().setCompositionMode(CopyComposition(CopyMode));
        // drawImage stretches the snapshot to fill dest.
        scope.Painter().drawImage(ToQRect(dest), part);
    }
}

void TCanvas::FillRect(const TRect& rect)
{
    if (rect.IsEmpty() || Brush.Style == TBrushStyle::bsClear) {
        return;
    }
    PaintScope scope(*this);
    if (scope.Active()) {
        // Only bsDiagCross keeps a pattern; every other brush style that gets this far fills
        // solid.
        const Qt::BrushStyle style = Brush.Style == TBrushStyle::bsDiagCross ? Qt::DiagCrossPattern : Qt::SolidPattern;
        scope.Painter().fillRect(ToQRect(rect), QBrush(ToQColor(Brush.Color), style));
    }
}

void TCanvas::MoveTo(int x, int y) { penPosition_ = TPoint{x, y}; }

namespace {

void SetUpPen(QPainter& painter, const TPen& pen)
{
    if (pen.Style == TPenStyle::psClear) {
        painter.setPen(Qt::NoPen);
        return;
    }
    // A pen width below 1 is drawn as 1.
    QPen qpen(ToQColor(pen.Color), std::max(1, pen.Width));
    qpen.setStyle(pen.Style == TPenStyle::psDash ? Qt::DashLine : pen.Style == TPenStyle::psDot ? Qt::DotLine : Qt::SolidLine);
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(qpen);
    // The composition mode stays set on this painter for the rest of the scope.
    painter.setCompositionMode(PenComposition(pen.Mode));
}

void SetUpBrush(QPainter& painter, const TBrush& brush)
{
    switch (brush.Style) {
    case TBrushStyle::bsClear: painter.setBrush(Qt::NoBrush); break;
    case TBrushStyle::bsDiagCross: painter.setBrush(QBrush(ToQColor(brush.Color), Qt::DiagCrossPattern)); break;
    default: painter.setBrush(ToQColor(brush.Color)); break;
    }
}

} // namespace

void TCanvas::LineTo(int x, int y)
{
    {
        // The inner block closes the scope, which fires OnChange, before the pen position moves.
        // The position moves even when nothing could be drawn.
        PaintScope scope(*this);
        if (scope.Active()) {
            SetUpPen(scope.Painter(), Pen);
            scope.Painter().drawLine(penPosition_.X, penPosition_.Y, x, y);
        }
    }
    penPosition_ = TPoint{x, y};
}

void TCanvas::Rectangle(const TRect& rect)
{
    if (rect.IsEmpty()) {
        return;
    }
    PaintScope scope(*this);
    if (!scope.Active()) {
        return;
    }
    QPainter& painter = scope.Painter();
    // Fill first, then the outline inside the rectangle: both stay within Right-1, Bottom-1.
    if (Brush.Style != TBrushStyle::bsClear) {
        painter.fillRect(ToQRect(rect), QBrush(ToQColor(Brush.Color),
                                              Brush.Style == TBrushStyle::bsDiagCross ? Qt::DiagCrossPattern : Qt::SolidPattern));
    }
    if (Pen.Style != TPenStyle::psClear) {
        SetUpPen(painter, Pen);
        painter.setBrush(Qt::NoBrush);
        const int w = std::max(1, Pen.Width);
        // The stroke is centred half a pen width inside the edges. With w = 1 on a rect from 0 to
        // 10, QRectF(0.5, 0.5, 9, 9) covers pixels 0 to 9; with w = 3 it is QRectF(1.5, 1.5, 7,
        // 7), which again covers 0 to 9.
        const qreal inset = w / 2.0;
        painter.drawRect(QRectF(rect.Left + inset, rect.Top + inset, rect.Width() - w, rect.Height() - w));
    }
}

void TCanvas::Ellipse(const TRect& rect)
{
    if (rect.IsEmpty()) {
        return;
    }
    PaintScope scope(*this);
    if (!scope.Active()) {
        return;
    }
    SetUpPen(scope.Painter(), Pen);
    SetUpBrush(scope.Painter(), Brush);
    // Subtracting 1 keeps the outline within Right-1 and Bottom-1: a rect from 0 to 10 gives
    // drawEllipse(0, 0, 9, 9).
    scope.Painter().drawEllipse(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1);
}

TColor TCanvas::Pixel(int x, int y)
{
    if (bitmap_ != nullptr) {
        return bitmap_->PixelColor(x, y);
    }
    // Image canvases report clNone outside the image, like bitmap canvases.
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) {
        return clNone;
    }
    const QRgb c = image_->pixel(x, y);
    return RGBColor(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c)));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (bitmap_ != nullptr) {
        // A bitmap pixel is set directly, without a paint round trip, but OnChange is still fired.
        bitmap_->SetPixelColor(x, y, color);
        Changed();
        return;
    }
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) {
        return;
    }
    // Goes through BeginPaint so that an indexed or monochrome image is converted before its pixel
    // is set.
    BeginPaint().setPixelColor(x, y, ToQColor(color));
    EndPaint();
}

HPALETTE TCanvas::SelectPalette(HPALETTE palette)
{
    // Returns the previously selected palette so the caller can select it again later.
    HPALETTE previous = std::move(selectedPalette_);
    selectedPalette_ = std::move(palette);
    return previous;
}

// Always returns 0; nothing is realised.
int TCanvas::RealizePalette() { return 0; }

void MaskedStretchCopy(TCanvas& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect,
                       const TBitmap& mask)
{
    if (destRect.IsEmpty() || sourceRect.IsEmpty() || source.Empty()) {
        return;
    }
    // The source part with the masked pixels fully transparent: one stretched, unsmoothed draw
    // then leaves the destination as it was exactly where the mask is set.
    QImage part(sourceRect.Width(), sourceRect.Height(), QImage::Format_ARGB32);
    part.fill(Qt::transparent);
    // Paletted masks are read by raw index, where a non-zero index counts as masked. Other masks
    // are read by colour, so any pixel that is not clBlack counts as masked.
    const bool paletteMask = mask.IsPaletted();
    for (int y = 0; y < part.height(); ++y) {
        const int sy = sourceRect.Top + y;
        // Source pixels outside the source bitmap stay transparent, so the destination keeps its
        // pixels there. Where the mask is smaller than the source, pixels count as unmasked.
        if (sy < 0 || sy >= source.Height()) {
            continue;
        }
        const uint8_t* maskRow = paletteMask && sy < mask.Height() ? mask.ScanLine(sy) : nullptr;
        QRgb* out = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const int sx = sourceRect.Left + x;
            if (sx < 0 || sx >= source.Width()) {
                continue;
            }
            bool masked = false;
            if (sx < mask.Width() && sy < mask.Height()) {
                masked = paletteMask ? MaskPixelSet(mask, maskRow, sx) : mask.PixelColor(sx, sy) != clBlack;
            }
            if (!masked) {
                const TColor c = source.PixelColor(sx, sy);
                out[x] = qRgba(GetRValue(c), GetGValue(c), GetBValue(c), 255);
            }
        }
    }
    // DrawImage uses the painter's default SourceOver mode, so the transparent pixels leave the
    // destination unchanged.
    dest.DrawImage(destRect, part);
}
