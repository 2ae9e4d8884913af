#include "editor/TPanelPicture.h"

#include "platform/TCanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TPanelPicture::TPanelPicture(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted from the picture: nothing behind it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPanelPicture::~TPanelPicture() = default;

void TPanelPicture::SetPictureSize(int width, int height)
{
    pictureSize_ = QSize(std::max(0, width), std::max(0, height));
    resize(ScaledSize());
    if (bitmap_.size() != pictureSize_) {
        // The old pixels are dropped at once; the new ones are made when first drawn.
        canvas_.reset();
        bitmap_ = QImage();
        shown_ = QImage();
    }
    Invalidate();
}

void TPanelPicture::SetScale(double scale)
{
    if (scale <= 0 || scale == scale_) {
        return;
    }
    scale_ = scale;
    resize(ScaledSize());
    // The bitmap stays; only the shown picture is made again at the new size.
    shown_ = QImage();
    shownStale_ = true;
    update();
}

QSize TPanelPicture::ScaledSize() const
{
    if (pictureSize_.isEmpty()) {
        return pictureSize_;
    }
    // At least one pixel, so that a tiny frame at a small zoom can still be clicked.
    return QSize(std::max(1, static_cast<int>(std::lround(pictureSize_.width() * scale_))),
                 std::max(1, static_cast<int>(std::lround(pictureSize_.height() * scale_))));
}

QPoint TPanelPicture::ToPicture(const QPointF& point) const
{
    return QPoint(static_cast<int>(std::floor(point.x() / scale_)), static_cast<int>(std::floor(point.y() / scale_)));
}

void TPanelPicture::Invalidate()
{
    stale_ = true;
    shownStale_ = true;
    update();
}

const QImage& TPanelPicture::Bitmap()
{
    if (stale_) {
        Render();
    }
    return bitmap_;
}

const QImage& TPanelPicture::Shown()
{
    if (shownStale_) {
        RenderShown();
    }
    return shown_;
}

void TPanelPicture::Render()
{
    stale_ = false;
    if (pictureSize_.isEmpty()) {
        canvas_.reset();
        bitmap_ = QImage();
        return;
    }
    if (bitmap_.size() != pictureSize_) {
        canvas_.reset();
        bitmap_ = QImage(pictureSize_, QImage::Format_RGB32);
    }
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>(bitmap_);
    }
    if (OnDraw) {
        OnDraw(*canvas_);
    }
}

void TPanelPicture::RenderShown()
{
    shownStale_ = false;
    if (pictureSize_.isEmpty()) {
        shown_ = QImage();
        return;
    }
    QImage full;
    if (OnDrawShown) {
        full = QImage(pictureSize_, QImage::Format_RGB32);
        TCanvas canvas(full);
        OnDrawShown(canvas);
    } else {
        full = Bitmap();
    }
    const QSize size = ScaledSize();
    if (size == full.size()) {
        shown_ = full;
        return;
    }
    // Shrinking averages the pixels so a thumbnail keeps its look; enlarging keeps them square,
    // as pixels of a GIF are.
    shown_ = full.scaled(size, Qt::IgnoreAspectRatio, scale_ < 1 ? Qt::SmoothTransformation : Qt::FastTransformation);
}

void TPanelPicture::paintEvent(QPaintEvent* event)
{
    const QImage& shown = Shown();
    QPainter painter(this);
    if (shown.isNull()) {
        return;
    }
    const QRect area = event->rect() & shown.rect();
    painter.drawImage(area.topLeft(), shown, area);
}
