#include "platform/TCanvas.h"

#include "platform/TBitmap.h"

#include <QPainter>

namespace {
QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
} // namespace

TCanvas::TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}
TCanvas::TCanvas(QImage& image) : image_(&image) {}
TCanvas::~TCanvas() = default;

QImage& TCanvas::Image() { return bitmap_ != nullptr ? bitmap_->PaintImage() : *image_; }

void TCanvas::Changed()
{
    if (bitmap_ != nullptr) {
        bitmap_->SyncFromPaintImage();
    }
}

int TCanvas::Width() const { return bitmap_ != nullptr ? bitmap_->Width() : image_->width(); }
int TCanvas::Height() const { return bitmap_ != nullptr ? bitmap_->Height() : image_->height(); }

void TCanvas::Draw(int x, int y, TGraphic& graphic)
{
    StretchDraw(Bounds(x, y, graphic.Width(), graphic.Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(&graphic)) {
        const QImage source = bitmap->ToImage();
        {
            QPainter painter(&Image());
            painter.drawImage(ToQRect(rect), source);
        }
        Changed();
        return;
    }
    graphic.Draw(*this, rect);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
    const QImage part = source.Image().copy(ToQRect(sourceRect));
    {
        QPainter painter(&Image());
        painter.drawImage(ToQRect(dest), part);
    }
    Changed();
}

void TCanvas::FillRect(const TRect& rect)
{
    {
        QPainter painter(&Image());
        painter.fillRect(ToQRect(rect), ToQColor(Brush.Color));
    }
    Changed();
}

void TCanvas::MoveTo(int x, int y) { penPosition_ = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y)
{
    {
        QPainter painter(&Image());
        painter.setPen(QPen(ToQColor(Pen.Color), Pen.Width));
        painter.drawLine(penPosition_.X, penPosition_.Y, x, y);
    }
    penPosition_ = TPoint{x, y};
    Changed();
}

void TCanvas::Rectangle(const TRect& rect)
{
    {
        QPainter painter(&Image());
        painter.setPen(QPen(ToQColor(Pen.Color), Pen.Width));
        painter.setBrush(ToQColor(Brush.Color));
        painter.drawRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1);
    }
    Changed();
}

void TCanvas::Ellipse(const TRect& rect)
{
    {
        QPainter painter(&Image());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ToQColor(Pen.Color), Pen.Width));
        painter.setBrush(ToQColor(Brush.Color));
        painter.drawEllipse(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1);
    }
    Changed();
}

TColor TCanvas::Pixel(int x, int y)
{
    const QImage& image = Image();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
        return clNone;
    }
    const QRgb c = image.pixel(x, y);
    return RGBColor(qRed(c), qGreen(c), qBlue(c));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    QImage& image = Image();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
        return;
    }
    image.setPixelColor(x, y, ToQColor(color));
    Changed();
}
