#include "platform/ui/TImage.h"

#include "platform/TGraphic.h"

#include <QMetaObject>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TImage::~TImage()
{
    // The picture may still be playing: free it (which stops its painters) while the control can
    // still take the last notifications.
    SetGraphic(nullptr);
}

void TImage::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    if (graphic_) {
        graphic_->OnChange = nullptr;
    }
    std::unique_ptr<TGraphic> old = std::move(graphic_);
    old.reset();
    graphic_ = std::move(graphic);
    if (graphic_) {
        graphic_->OnChange = [this](TObject*) { PictureChanged(); };
    }
    AdjustSize();
    update();
}

std::unique_ptr<TGraphic> TImage::TakeGraphic()
{
    if (graphic_) {
        graphic_->OnChange = nullptr;
    }
    std::unique_ptr<TGraphic> graphic = std::move(graphic_);
    AdjustSize();
    update();
    return graphic;
}

void TImage::SetAutoSize(bool value)
{
    autoSize_ = value;
    AdjustSize();
}

void TImage::SetStretch(bool value)
{
    stretch_ = value;
    update();
}

void TImage::SetCenter(bool value)
{
    center_ = value;
    update();
}

void TImage::PictureChanged()
{
    // Painters may report a change from their own thread: hand the repaint to the control's
    // thread. A control destroyed in the meantime drops the request with itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            AdjustSize();
            update();
        },
        Qt::QueuedConnection);
}

void TImage::AdjustSize()
{
    if (autoSize_ && graphic_ && !graphic_->Empty()) {
        resize(graphic_->Width(), graphic_->Height());
    }
    updateGeometry();
}

QSize TImage::sizeHint() const
{
    if (graphic_ && !graphic_->Empty()) {
        return QSize(graphic_->Width(), graphic_->Height());
    }
    return QSize(105, 105);
}

TRect TImage::DestRect() const
{
    if (!graphic_ || graphic_->Empty()) {
        return TRect{};
    }
    if (stretch_) {
        return Bounds(0, 0, width(), height());
    }
    const int w = graphic_->Width();
    const int h = graphic_->Height();
    if (center_) {
        return Bounds((width() - w) / 2, (height() - h) / 2, w, h);
    }
    return Bounds(0, 0, w, h);
}

void TImage::RenderScreen()
{
    const QSize size = this->size();
    if (screen_.size() != size) {
        screen_ = QImage(size, QImage::Format_RGB32);
    }
    if (screen_.isNull()) {
        return;
    }
    screen_.fill(palette().color(QPalette::Window));
    if (graphic_ && !graphic_->Empty()) {
        graphic_->Draw(canvas_, DestRect());
    }
}

void TImage::paintEvent(QPaintEvent*)
{
    // Drawing an animated picture serves its painter's requests, which report changes; those
    // only queue another repaint, but a paint must never start inside another one.
    if (!rendering_) {
        rendering_ = true;
        try {
            RenderScreen();
        } catch (...) {
            // Qt cannot carry an exception out of a paint event; a picture that cannot draw
            // itself shows the background and says so once more at the next paint.
        }
        rendering_ = false;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, screen_);
}
