#include "editor/TPanelPicture.h"

#include "platform/TCanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

TPanelPicture::TPanelPicture(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted from the bitmap: nothing behind it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPanelPicture::~TPanelPicture() = default;

void TPanelPicture::SetPictureSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    resize(width, height);
    if (bitmap_.width() != width || bitmap_.height() != height) {
        // The old pixels are dropped at once; the new ones are made when first drawn.
        canvas_.reset();
        bitmap_ = QImage();
    }
    Invalidate();
}

void TPanelPicture::Invalidate()
{
    stale_ = true;
    update();
}

const QImage& TPanelPicture::Bitmap()
{
    if (stale_) {
        Render();
    }
    return bitmap_;
}

void TPanelPicture::Render()
{
    stale_ = false;
    if (width() <= 0 || height() <= 0) {
        canvas_.reset();
        bitmap_ = QImage();
        return;
    }
    if (bitmap_.size() != size()) {
        canvas_.reset();
        bitmap_ = QImage(size(), QImage::Format_RGB32);
    }
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>(bitmap_);
    }
    if (OnDraw) {
        OnDraw(*canvas_);
    }
}

void TPanelPicture::paintEvent(QPaintEvent* event)
{
    const QImage& bitmap = Bitmap();
    QPainter painter(this);
    if (bitmap.isNull()) {
        return;
    }
    const QRect area = event->rect() & bitmap.rect();
    painter.drawImage(area.topLeft(), bitmap, area);
}
