/*
 * Gives every graphic a default clipboard form. Saving renders the picture onto an opaque white
 * 32-bit image, placed as CF_BITMAP with the graphic's palette. Loading accepts only CF_BITMAP,
 * flattens any translucency and assigns the image through a TBitmap.
 */
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TGraphic.h"

#include <QPainter>

void TGraphic::SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, HPALETTE& palette)
{
    format = CF_BITMAP;
    palette = GetPalette();
    data = TClipboardData();
    // An empty picture still reports CF_BITMAP and its palette, with empty data.
    if (GetEmpty()) {
        return;
    }
    QImage image(Width(), Height(), QImage::Format_RGB32);
    // White underneath, so that parts the picture leaves unpainted look as they would on a white
    // page.
    image.fill(Qt::white);
    TCanvas canvas(image);
    Draw(canvas, Bounds(0, 0, Width(), Height()));
    data.Bitmap = image;
}

void TGraphic::LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, const HPALETTE&)
{
    TClipboardData content = data;
    if (content.IsEmpty()) {
        content = Clipboard().GetClipboardData(format);
    }
    if (format != CF_BITMAP || content.Bitmap.isNull()) {
        throw EInvalidGraphic("Unsupported clipboard format");
    }
    QImage image = content.Bitmap;
    if (image.hasAlphaChannel()) {
        // Clipboard pictures of other programs may be translucent; the clipboard bitmap is opaque,
        // so show them as they would appear on a white page.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }
    TBitmap bitmap;
    bitmap.FromImage(image);
    Assign(&bitmap);
}
