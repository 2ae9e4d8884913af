#pragma once

#include "platform/Color.h"

#include <QWidget>

#include <functional>

// A rectangle filled with a colour, solid or hatched with a diagonal cross, outlined in the text
// colour. Used to show a colour and to be pressed.
class TShape : public QWidget {
    Q_OBJECT
public:
    enum class TBrushStyle { bsSolid, bsDiagCross };

    explicit TShape(QWidget* parent = nullptr);

    TColor BrushColor() const { return brushColor_; }
    TBrushStyle BrushStyle() const { return brushStyle_; }
    void SetBrushColor(TColor color);
    void SetBrushStyle(TBrushStyle style);

    // Raised by a press of any mouse button.
    std::function<void(Qt::MouseButton, QPoint)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TColor brushColor_ = clBtnFace;
    TBrushStyle brushStyle_ = TBrushStyle::bsSolid;
};
