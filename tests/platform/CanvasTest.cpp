/*
 * Checks TCanvas drawing on TBitmap surfaces and on a QImage: fills, outlines, ellipses, lines,
 * copy modes, stretching, masked copies, transparent drawing and palette selection. Each test
 * builds its surfaces with Filled, which sizes a bitmap and paints it a single colour through the
 * canvas itself. Results are then read back through PixelColor or Canvas().Pixel.
 */
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

std::unique_ptr<TBitmap> Filled(TPixelFormat format, int width, int height, TColor color)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    // FillRect paints with the brush, so the brush colour is set first.
    bitmap->Canvas().Brush.Color = color;
    bitmap->Canvas().FillRect(Bounds(0, 0, width, height));
    return bitmap;
}

} // namespace

TEST(Canvas, FillRectIsClippedToTheSurface)
{
    auto bitmap = Filled(TPixelFormat::pf24bit, 4, 4, clWhite);
    bitmap->Canvas().Brush.Color = clRed;
    // Rect(2,2,10,10) runs past the 4 x 4 surface; only columns and rows 2 and 3 are painted.
    bitmap->Canvas().FillRect(Rect(2, 2, 10, 10));
    EXPECT_EQ(bitmap->PixelColor(1, 1), clWhite);
    EXPECT_EQ(bitmap->PixelColor(2, 2), clRed);
    EXPECT_EQ(bitmap->PixelColor(3, 3), clRed);
}

TEST(Canvas, RectangleOutlineLiesInsideTheRectangle)
{
    auto bitmap = Filled(TPixelFormat::pf32bit, 6, 6, clWhite);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen.Color = clBlack;
    canvas.Brush.Color = clRed;
    // Right and bottom are exclusive: the pen draws rows and columns 1 and 4, the brush fills 2
    // and 3, and (5,5) stays outside.
    canvas.Rectangle(Rect(1, 1, 5, 5));
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
    EXPECT_EQ(canvas.Pixel(1, 1), clBlack);
    EXPECT_EQ(canvas.Pixel(4, 4), clBlack);
    EXPECT_EQ(canvas.Pixel(5, 5), clWhite);
    EXPECT_EQ(canvas.Pixel(2, 2), clRed);
    EXPECT_EQ(canvas.Pixel(3, 3), clRed);
}

TEST(Canvas, EllipseFillsItsMiddleNotItsCorners)
{
    auto bitmap = Filled(TPixelFormat::pf24bit, 20, 20, clWhite);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Brush.Color = clBlue;
    canvas.Pen.Color = clBlue;
    // The corners of the bounding square lie outside the ellipse and keep the white background.
    canvas.Ellipse(Rect(0, 0, 20, 20));
    EXPECT_EQ(canvas.Pixel(10, 10), clBlue);
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
    EXPECT_EQ(canvas.Pixel(19, 19), clWhite);
}

TEST(Canvas, LinesAndPixels)
{
    auto bitmap = Filled(TPixelFormat::pf24bit, 5, 5, clWhite);
    TCanvas& canvas = bitmap->Canvas();
    canvas.Pen.Color = clRed;
    canvas.MoveTo(0, 2);
    canvas.LineTo(4, 2);
    EXPECT_EQ(canvas.Pixel(1, 2), clRed);
    EXPECT_EQ(canvas.Pixel(1, 1), clWhite);
    // LineTo leaves the pen at the line's end point.
    EXPECT_EQ(canvas.PenPos(), (TPoint{4, 2}));
    canvas.SetPixel(0, 0, clLime);
    EXPECT_EQ(canvas.Pixel(0, 0), clLime);
    // Reading outside the surface yields clNone rather than throwing.
    EXPECT_EQ(canvas.Pixel(-1, 0), clNone);
    canvas.SetPixel(9, 9, clLime);  // outside: nothing
}

TEST(Canvas, ExclusiveOrCopyTwiceRestores)
{
    auto target = Filled(TPixelFormat::pf32bit, 4, 4, RGBColor(10, 200, 30));
    auto source = Filled(TPixelFormat::pf24bit, 4, 4, RGBColor(255, 0, 255));
    TCanvas& canvas = target->Canvas();
    // cmSrcInvert XORs each channel of the source into the target: red 10 ^ 255 = 245, green 200 ^
    // 0 = 200, blue 30 ^ 255 = 225.
    canvas.CopyMode = TCopyMode::cmSrcInvert;
    canvas.CopyRect(Rect(0, 0, 2, 2), source->Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(canvas.Pixel(0, 0), RGBColor(10 ^ 255, 200, 30 ^ 255));
    EXPECT_EQ(canvas.Pixel(3, 3), RGBColor(10, 200, 30));
    // XOR with the same source a second time gives back the original colour.
    canvas.CopyRect(Rect(0, 0, 2, 2), source->Canvas(), Rect(0, 0, 2, 2));
    EXPECT_EQ(canvas.Pixel(0, 0), RGBColor(10, 200, 30));
}

TEST(Canvas, CopyRectStretches)
{
    auto source = Filled(TPixelFormat::pf24bit, 2, 1, clRed);
    source->SetPixelColor(1, 0, clBlue);
    auto target = Filled(TPixelFormat::pf24bit, 4, 2, clWhite);
    // Each source pixel becomes a 2 x 2 block: 2 columns stretch to 4 and 1 row to 2.
    target->Canvas().CopyRect(Rect(0, 0, 4, 2), source->Canvas(), Rect(0, 0, 2, 1));
    EXPECT_EQ(target->PixelColor(0, 0), clRed);
    EXPECT_EQ(target->PixelColor(1, 1), clRed);
    EXPECT_EQ(target->PixelColor(2, 0), clBlue);
    EXPECT_EQ(target->PixelColor(3, 1), clBlue);
}

TEST(Canvas, PaintingOnAPalettedBitmapTakesPaletteColoursAndLeavesOtherIndicesAlone)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    // Index 2 repeats index 0's black: untouched pixels must keep index 2.
    bitmap.SetPalette(CreatePalette({{0, 0, 0, 0}, {250, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}}));
    bitmap.SetSize(4, 1);
    for (int x = 0; x < 4; ++x) {
        bitmap.ScanLine(0)[x] = 2;
    }
    bitmap.Canvas().Brush.Color = clRed;
    // Only pixels 0 and 1 are painted; pixels 2 and 3 must keep index 2 rather than be re-matched
    // to the identical black at index 0.
    bitmap.Canvas().FillRect(Rect(0, 0, 2, 1));
    EXPECT_EQ(bitmap.ScanLine(0)[0], 1);  // nearest to pure red
    EXPECT_EQ(bitmap.ScanLine(0)[1], 1);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 2);
    EXPECT_EQ(bitmap.ScanLine(0)[3], 2);
}

struct MaskCase {
    const char* name;
    TRect dest;
};

class MaskedCopy : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskedCopy, DestinationStaysWhereTheMaskIsSet)
{
    // Source 2 x 2: left column red, right column blue; mask set on the right column.
    auto source = Filled(TPixelFormat::pf8bit, 2, 2, clRed);
    source->SetPixelColor(1, 0, clBlue);
    source->SetPixelColor(1, 1, clBlue);
    TBitmap mask;
    mask.SetPixelFormat(TPixelFormat::pf1bit);
    mask.SetSize(2, 2);
    // 0x40 sets bit 6, the second pixel of each row, which is the right column.
    mask.ScanLine(0)[0] = 0x40;
    mask.ScanLine(1)[0] = 0x40;
    auto target = Filled(TPixelFormat::pf24bit, 8, 8, clLime);
    const TRect dest = GetParam().dest;
    MaskedStretchCopy(target->Canvas(), dest, *source, Rect(0, 0, 2, 2), mask);
    // The left half of dest takes red from the source's left column; the right half, where the
    // mask is set, keeps the lime background. For the stretched case, half is 6 / 2 = 3.
    const int half = dest.Width() / 2;
    for (int y = dest.Top; y < dest.Bottom; ++y) {
        for (int x = dest.Left; x < dest.Right; ++x) {
            EXPECT_EQ(target->PixelColor(x, y), x - dest.Left < half ? clRed : clLime) << x << "," << y;
        }
    }
    // (7,7) lies outside both destination rectangles and must stay untouched.
    EXPECT_EQ(target->PixelColor(7, 7), clLime);
}

INSTANTIATE_TEST_SUITE_P(Canvas, MaskedCopy,
                         testing::Values(MaskCase{"SameSize", Rect(1, 1, 3, 3)}, MaskCase{"Stretched", Rect(0, 0, 6, 4)}),
                         [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(Canvas, TransparentBitmapDrawsWithoutItsTransparentColour)
{
    auto picture = Filled(TPixelFormat::pf24bit, 2, 1, clRed);
    picture->SetPixelColor(1, 0, clBlue);
    // Blue is the transparent colour, so the blue pixel is skipped and the lime below shows
    // through.
    picture->SetTransparentColor(clBlue);
    picture->SetTransparent(true);
    auto target = Filled(TPixelFormat::pf24bit, 2, 1, clLime);
    target->Canvas().Draw(0, 0, *picture);
    EXPECT_EQ(target->PixelColor(0, 0), clRed);
    EXPECT_EQ(target->PixelColor(1, 0), clLime);
}

TEST(Canvas, OverAWidgetImage)
{
    QImage image(3, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The canvas draws into image itself, as the check on image.pixel shows.
    TCanvas canvas(image);
    int changes = 0;
    canvas.OnChange = [&](TObject*) { ++changes; };
    auto picture = Filled(TPixelFormat::pf4bit, 1, 1, clRed);
    // A 1 x 1 red picture in 4 bits is stretched over the whole 3 x 3 image and must come out as
    // exact (255,0,0).
    canvas.StretchDraw(Rect(0, 0, 3, 3), *picture);
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(1, 1), clRed);
    EXPECT_GE(changes, 1);
}

TEST(Canvas, SelectPaletteHandsBackThePreviousOne)
{
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    const HPALETTE first = CreatePalette({{1, 2, 3, 0}});
    // Nothing was selected before, so the first call hands back nullptr and the second hands back
    // first.
    EXPECT_EQ(bitmap.Canvas().SelectPalette(first), nullptr);
    bitmap.Canvas().RealizePalette();
    EXPECT_EQ(bitmap.Canvas().SelectPalette(nullptr), first);
}
