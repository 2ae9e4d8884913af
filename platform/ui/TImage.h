#pragma once

#include "platform/TCanvas.h"
#include "platform/TGraphic.h"

#include <QImage>
#include <QWidget>

#include <memory>


// A picture control: shows one picture (a TGraphic it owns) by letting the picture draw itself on
// a canvas over an off-screen image, which is then put on screen. Pictures that change by
// themselves (an animated GIF whose painter updates its cached composite) say so through their
// change notification, and the control repaints, which makes the picture draw itself again.
//
// The canvas starts each paint with the control's background colour (its palette's window colour,
// inherited from the parent), so transparent areas of the picture show the parent's colour.
class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    // Replaces the picture (the previous one is freed); nullptr empties the control.
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    TGraphic* Graphic() const { return graphic_.get(); }
    // Gives up the picture without freeing it.
    std::unique_ptr<TGraphic> TakeGraphic();
    void Clear() { SetGraphic(nullptr); }

    // Size the control to the picture (on by default), stretch the picture to the control, or
    // centre it when it is smaller.
    void SetAutoSize(bool value);
    bool AutoSize() const { return autoSize_; }
    void SetStretch(bool value);
    bool Stretch() const { return stretch_; }
    void SetCenter(bool value);
    bool Center() const { return center_; }

    // What the control shows, as painted last: the picture over the background.
    const QImage& Screen() const { return screen_; }

    // Where the picture is drawn within the control.
    TRect DestRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PictureChanged();
    void AdjustSize();
    void RenderScreen();

    std::unique_ptr<TGraphic> graphic_;
    QImage screen_;
    TCanvas canvas_{screen_};
    bool autoSize_ = true;
    bool stretch_ = false;
    bool center_ = false;
    bool rendering_ = false;
};
