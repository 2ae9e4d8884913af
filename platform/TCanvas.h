#pragma once

#include "platform/Color.h"
#include "platform/Geometry.h"

#include <QImage>

class TGraphic;
class TBitmap;
class QPainter;

// How CopyRect combines source and destination pixels.
enum class TCopyMode { cmSrcCopy, cmSrcAnd, cmSrcPaint, cmSrcInvert };

struct TBrush {
    TColor Color = clWhite;
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

// A drawing surface. A canvas belongs to a bitmap (TBitmap::Canvas) or wraps a Qt image that a
// widget paints from. Everything drawn is clipped to the surface.
class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap);
    explicit TCanvas(QImage& image);
    ~TCanvas();

    int Width() const;
    int Height() const;

    void Draw(int x, int y, TGraphic& graphic);
    void StretchDraw(const TRect& rect, TGraphic& graphic);
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    void FillRect(const TRect& rect);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(const TRect& rect);
    void Ellipse(const TRect& rect);

    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    // The 32-bit image painted on; paletted bitmaps take the result back when painting ends.
    QImage& Image();
    // Call after painting on Image() directly.
    void Changed();

    TBrush Brush;
    TPen Pen;
    TCopyMode CopyMode = TCopyMode::cmSrcCopy;

private:
    TBitmap* bitmap_ = nullptr;
    QImage* image_ = nullptr;
    TPoint penPosition_;
};
