#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class TCanvas;

// The picture of a frame panel: a bitmap as large as the animation, shown at the strip's zoom.
//
// Two pictures are kept. The bitmap holds every pixel of the frame as it is (colour picks read
// it); what is shown is drawn separately (the frame through its transparency over a checkerboard)
// and kept already scaled to the zoom. Both are drawn only when needed (when the picture comes
// into view or its pixels are read) and then kept, so repainting and scrolling a long strip only
// copy pixels; a strip of hundreds of frames draws just the panels the user looks at.
class TPanelPicture : public QWidget {
    Q_OBJECT
public:
    explicit TPanelPicture(QWidget* parent = nullptr);
    ~TPanelPicture() override;

    // Sizes the bitmap, and the control to the bitmap at the zoom; the pictures are drawn again.
    void SetPictureSize(int width, int height);
    QSize PictureSize() const { return pictureSize_; }
    // The zoom: 1 shows every pixel of the bitmap as one pixel on the screen.
    void SetScale(double scale);
    double Scale() const { return scale_; }
    // The bitmap's pixel under a point of the control.
    QPoint ToPicture(const QPointF& point) const;

    // The pictures are out of date; they are drawn again before they are next shown or read.
    void Invalidate();
    // Whether the bitmap waits to be drawn.
    bool Stale() const { return stale_; }
    // The bitmap, drawn first when out of date.
    const QImage& Bitmap();
    // The picture as shown, at the zoom, drawn first when out of date.
    const QImage& Shown();

    // Draws the bitmap on the canvas of the freshly sized bitmap.
    std::function<void(TCanvas& canvas)> OnDraw;
    // Draws what is shown, on a canvas as large as the bitmap; without it the bitmap is shown.
    std::function<void(TCanvas& canvas)> OnDrawShown;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Render();
    void RenderShown();
    QSize ScaledSize() const;

    QSize pictureSize_;
    double scale_ = 1.0;
    QImage bitmap_;
    std::unique_ptr<TCanvas> canvas_;
    bool stale_ = true;
    QImage shown_;
    bool shownStale_ = true;
};
