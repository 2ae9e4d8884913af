#pragma once

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Palette.h"
#include "platform/TGraphic.h"

#include <QImage>

class TBitmap;
class QPainter;

// How CopyRect combines source and destination pixels: plain copy, AND, OR, exclusive-or.
enum class TCopyMode { cmSrcCopy, cmSrcAnd, cmSrcPaint, cmSrcInvert };

enum class TBrushStyle { bsSolid, bsClear, bsDiagCross };
enum class TPenStyle { psSolid, psDash, psDot, psClear };
// How the pen combines with what is there: paint, exclusive-or (drawing twice erases), invert.
enum class TPenMode { pmCopy, pmXor, pmNot };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
};

// A drawing surface over a bitmap (TBitmap::Canvas) or over a Qt image that a widget paints from.
// Everything drawn is clipped to the surface and drawn without anti-aliasing, so that paletted
// bitmaps only ever receive the colours asked for. Rectangles and ellipses follow the classic
// convention: the outline lies inside the rectangle (Right and Bottom excluded), filled with the
// brush.
class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap);
    // The image must stay alive as long as the canvas; indexed images are converted to 32 bits
    // the first time the canvas paints on them.
    explicit TCanvas(QImage& image);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    int Width() const;
    int Height() const;
    TRect ClipRect() const { return Bounds(0, 0, Width(), Height()); }

    // Pictures: at their own size, or stretched into a rectangle (nearest pixel, no smoothing).
    void Draw(int x, int y, TGraphic& graphic);
    void StretchDraw(const TRect& rect, TGraphic& graphic);
    // Paints a Qt image into a rectangle, stretched; pictures with alpha blend over the surface.
    void DrawImage(const TRect& rect, const QImage& image);

    // Copies (stretching when the sizes differ) a rectangle of another canvas, or of this one,
    // combining with the destination as CopyMode says.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    // The pixels of a rectangle as a 32-bit image (outside parts black).
    QImage Snapshot(const TRect& rect);

    void FillRect(const TRect& rect);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPosition_; }
    void Rectangle(const TRect& rect);
    void Ellipse(const TRect& rect);

    // Colour of a pixel (clNone outside the surface); setting one outside does nothing.
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    // Palettes selected into the surface. Surfaces here are true colour or carry their own
    // palette, so realising maps nothing; the selection is kept so that callers can select the
    // previous palette back, as drawing code written for paletted displays does.
    HPALETTE SelectPalette(HPALETTE palette);
    int RealizePalette();

    // Painting on the surface directly with Qt: BeginPaint gives the image, EndPaint finishes
    // (paletted bitmaps take the painted colours back) and tells OnChange.
    QImage& BeginPaint();
    void EndPaint();
    // Tells OnChange that the surface changed (after drawing that bypassed the canvas).
    void Changed();

    TBrush Brush;
    TPen Pen;
    TCopyMode CopyMode = TCopyMode::cmSrcCopy;
    TNotifyEvent OnChange;

private:
    class PaintScope;
    TBitmap* bitmap_ = nullptr;
    QImage* image_ = nullptr;
    TPoint penPosition_;
    HPALETTE selectedPalette_;
};

// Copies source's sourceRect into dest's destRect, stretched when the sizes differ, through a
// mask of the source's size: where the mask's pixel is set (1 in a 1-bit mask, a non-zero index or
// non-black colour otherwise) the destination stays as it was.
void MaskedStretchCopy(TCanvas& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect,
                       const TBitmap& mask);
