#pragma once

#include "platform/ScreenLayout.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

// A still picture of the whole screen laid over the screen, on which the user drags the
// rectangle to record or clicks the window to record. The picture stands still so that what is
// chosen is what the user saw, even on a screen that keeps changing. Esc or the right button
// cancels. The picker closes itself once it has an answer.
class TScreenAreaPicker : public QWidget {
public:
    enum class TMode { Region, Window };

    // screen: the picture of layout.Screen; windows: those that can be clicked, the topmost first.
    TScreenAreaPicker(const QImage& screen, const TScreenLayout& layout, TMode mode);

    std::function<void(const TScreenRectangle& region)> OnRegion;
    std::function<void(uint64_t window)> OnWindow;
    std::function<void()> OnCancel;

    // Covers the screen and takes the keyboard and the mouse.
    void Start();

    // Screen pixels under a point of the picker, and back: the two differ when the desktop scales
    // its windows.
    QPoint ToScreen(QPoint point) const;
    QRect FromScreen(const TScreenRectangle& area) const;
    // The topmost window under a screen point; nullptr on the bare desktop.
    const TScreenWindow* WindowAt(QPoint screenPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The rectangle between the press and the mouse now, in screen pixels.
    TScreenRectangle DraggedRegion() const;
    void Finish(const std::function<void()>& answer);

    QImage screen_;
    TScreenLayout layout_;
    TMode mode_;
    bool dragging_ = false;
    QPoint pressedAt_;
    QPoint mouseAt_;
};
