#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class TCanvas;

// The picture of a frame panel: a bitmap as large as the animation, shown at its own size.
//
// The bitmap is drawn only when it is needed (when the picture comes into view or its pixels are
// read) and then kept, so repainting and scrolling a long strip only copy pixels; a strip of
// hundreds of frames draws just the panels the user looks at.
class TPanelPicture : public QWidget {
    Q_OBJECT
public:
    explicit TPanelPicture(QWidget* parent = nullptr);
    ~TPanelPicture() override;

    // Sizes the control and its bitmap; the bitmap is drawn again.
    void SetPictureSize(int width, int height);
    // The bitmap is out of date; it is drawn again before it is next shown or read.
    void Invalidate();
    // Whether the bitmap waits to be drawn.
    bool Stale() const { return stale_; }
    // The bitmap as shown, drawn first when out of date.
    const QImage& Bitmap();

    // Draws the picture on the canvas of the freshly sized bitmap.
    std::function<void(TCanvas& canvas)> OnDraw;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Render();

    QImage bitmap_;
    std::unique_ptr<TCanvas> canvas_;
    bool stale_ = true;
};
