#pragma once

#include "platform/Color.h"
#include "platform/Geometry.h"

#include <QWidget>

#include <array>
#include <functional>

// A grid of colour swatches in table order, one square per colour, with at most one swatch
// selected. The control sizes itself to its swatches, so a scroll box around it scrolls through
// long tables.
class TGifPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxColors = 256;

    explicit TGifPalette(QWidget* owner = nullptr);

    int ColorCount() const { return colorCount_; }
    int Spacing() const { return spacing_; }
    int CellSize() const { return cellSize_; }
    int Columns() const { return columns_; }
    int SelectedIndex() const { return selectedIndex_; }
    // The background behind the swatches.
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    void SetColumns(int n);
    // Width and height follow the columns and the number of swatches.
    void UpdateSize();
    // The square of swatch i; Right and Bottom are the swatch's outline plus one.
    TRect CellRect(int i) const;
    // Adds a swatch after the last one; a full grid ignores the colour.
    void AppendSwatch(TColor color);
    // Shows the first n colours; the size stays as it is until UpdateSize.
    void SetColorCount(int n);
    // -1 selects nothing. The index is kept when the colours are replaced.
    void SetSelectedIndex(int i);
    TColor SwatchColor(int i) const { return colors_[static_cast<size_t>(i)]; }
    // The swatch under a point of the control, -1 when the point is on no swatch.
    int SwatchAt(QPoint point) const;

    // A press selected swatch index.
    std::function<void(TGifPalette* palette, int index)> OnSelect;
    std::function<void(TGifPalette* palette)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void MouseDown(QPoint point);

    std::array<TColor, MaxColors> colors_{};
    int colorCount_ = 0;
    int spacing_ = 2;
    int cellSize_ = 10;
    int columns_ = 8;
    int selectedIndex_ = -1;
    TColor color_ = clBtnFace;
};
