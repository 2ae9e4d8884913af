/*
 * Turns one GIF frame into a picture file of the kind its file name's extension picks.
 * FrameFileKind maps the upper-cased extension to a kind. WriteFrameFile then builds the whole
 * file in a memory stream: FrameDocument makes GIF files, FrameOnWhite makes JPEG and bitmap
 * files, and FrameImage makes PNG files. Only then are the bytes handed to ReplaceFileContents.
 * Every pixel path reads the frame's active colour table and its transparent index the same way,
 * and reads indices past the table's end as black.
 */
#include "tools/FrameExport.h"

#include "gif/TGIFGraphicControlExtension.h"
#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "platform/Exceptions.h"
#include "platform/ReplaceFileContents.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TJPEGImage.h"
#include "platform/TQtImage.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string UpperExtension(const std::string& fileName)
{
    // extension() keeps the leading dot and only the last suffix, so "a.tar.gif" gives ".gif" and
    // a name without a dot gives an empty string, which no kind matches.
    std::string extension = std::filesystem::path(fileName).extension().string();
    // Each char is cast to unsigned char first, since toupper on a negative char value is
    // undefined.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// The index whose pixels are transparent, or -1.
int TransparentIndex(const TGIFSubImage& frame)
{
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    // -1 means no control extension or a cleared flag; it never equals a pixel byte of 0..255, so
    // callers compare without a separate check.
    return control != nullptr && control->TransparentColorFlag() ? control->TransparentColorIndex() : -1;
}

const uint8_t* PixelRow(const TGIFSubImage& frame, int y)
{
    // Rows lie FrameWidth bytes apart with no padding; for example, row 3 of a 100-pixel-wide
    // frame starts at byte 300.
    return frame.PixelBuffer() + static_cast<size_t>(y) * static_cast<size_t>(frame.FrameWidth());
}

TGIFColor EntryOrBlack(const TGIFColorMap& table, int index)
{
    // A table shorter than the index, e.g. 16 entries and index 200, yields the value-initialised
    // colour instead of reading past the entries.
    return index < table.EntryCount() ? table.Entries()[index] : TGIFColor{};
}

// Indexed pixels with the frame's colours; the transparent index is fully transparent (white
// beneath, for viewers that ignore transparency).
QImage FrameImage(const TGIFSubImage& frame)
{
    const int width = frame.FrameWidth();
    const int height = frame.FrameHeight();
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> colors;
    const TGIFColorMap& table = frame.ActiveTable();
    const int transparent = TransparentIndex(frame);
    // All 256 entries are filled so that every possible byte has a colour, even when the frame's
    // table is shorter.
    for (int i = 0; i < 256; ++i) {
        const TGIFColor c = EntryOrBlack(table, i);
        colors.append(i == transparent ? qRgba(255, 255, 255, 0) : qRgb(c.Red, c.Green, c.Blue));
    }
    image.setColorTable(colors);
    for (int y = 0; y < height; ++y) {
        // A blank frame is drawn as index 0 everywhere without reading its pixel buffer, so it
        // shows entry 0's colour, or nothing when 0 is the transparent index.
        if (frame.IsBlank()) {
            std::fill_n(image.scanLine(y), width, uint8_t{0});
        } else {
            // Copied row by row because QImage scan lines are padded to 4 bytes while the frame's
            // rows are not.
            std::copy_n(PixelRow(frame, y), width, image.scanLine(y));
        }
    }
    return image;
}

void ReplaceFile(const std::string& fileName, TMemoryStream& stream)
{
    ReplaceFileContents(fileName, static_cast<const uint8_t*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

}  // namespace

TFrameFileKind FrameFileKind(const std::string& fileName)
{
    const std::string extension = UpperExtension(fileName);
    // The extension was upper-cased, so ".gif", ".Gif" and ".GIF" all select GIF.
    if (extension == ".GIF") {
        return TFrameFileKind::fkGif;
    }
    if (extension == ".JPG" || extension == ".JPEG") {
        return TFrameFileKind::fkJpeg;
    }
    if (extension == ".BMP") {
        return TFrameFileKind::fkBitmap;
    }
    if (extension == ".PNG") {
        return TFrameFileKind::fkPng;
    }
    return TFrameFileKind::fkUnsupported;
}

std::string UnsupportedFrameFileMessage(const std::string& fileName)
{
    return "Cannot export frames to " + fileName +
           ": frames are written as GIF (.gif), JPEG (.jpg), bitmap (.bmp) or PNG (.png) files";
}

std::unique_ptr<TGIFImage> FrameDocument(const TGIFSubImage& frame)
{
    auto document = std::make_unique<TGIFImage>();
    // The copy is created against the new document and then filled from the frame by Assign.
    auto copy = std::make_unique<TGIFSubImage>(document.get());
    copy->Assign(&frame);
    // The new document has no global table: a frame that relied on one takes it along.
    if (copy->LocalTable().EntryCount() == 0) {
        copy->LocalTable().Assign(&frame.ActiveTable());
    }
    // The unique_ptr gives up the sub-image here so it is not deleted at return; from here on the
    // document's frame list holds it.
    TGIFSubImage* added = copy.release();
    document->FrameList().AppendItem(added);
    // The logical screen reaches the frame's right and bottom edges, e.g. left 10 and width 50
    // give width 60, so the frame keeps its offset.
    document->SetWidth(frame.FrameLeft() + frame.FrameWidth());
    document->SetHeight(frame.FrameTop() + frame.FrameHeight());
    return document;
}

std::unique_ptr<TBitmap> FrameOnWhite(const TGIFSubImage& frame)
{
    auto bitmap = std::make_unique<TBitmap>();
    // 24-bit rows hold three bytes per pixel in blue, green, red order, which the loop below
    // writes.
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(frame.FrameWidth(), frame.FrameHeight());
    if (frame.IsBlank()) {
        return bitmap;  // all white
    }
    const TGIFColorMap& table = frame.ActiveTable();
    const int transparent = TransparentIndex(frame);
    for (int y = 0; y < frame.FrameHeight(); ++y) {
        const uint8_t* pixels = PixelRow(frame, y);
        uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < frame.FrameWidth(); ++x, row += 3) {
            // pixels[x] is 0..255, so a transparent index of -1 never skips a pixel.
            if (pixels[x] == transparent) {
                continue;  // the white of the new bitmap
            }
            const TGIFColor c = EntryOrBlack(table, pixels[x]);
            row[0] = c.Blue;
            row[1] = c.Green;
            row[2] = c.Red;
        }
    }
    return bitmap;
}

void WriteFrameFile(const TGIFSubImage& frame, const std::string& fileName)
{
    const TFrameFileKind kind = FrameFileKind(fileName);
    // Checked before the try block so that the unsupported-extension message is not replaced by
    // the generic write error.
    if (kind == TFrameFileKind::fkUnsupported) {
        throw Exception(UnsupportedFrameFileMessage(fileName));
    }
    try {
        // The whole file is built in memory first; the target file is only touched once encoding
        // has succeeded.
        TMemoryStream stream;
        switch (kind) {
        case TFrameFileKind::fkGif:
            FrameDocument(frame)->SaveToStream(stream);
            break;
        case TFrameFileKind::fkJpeg: {
            TJPEGImage jpeg;
            // The temporary bitmap lives until the end of this full expression, long enough for
            // Assign to read it.
            jpeg.Assign(FrameOnWhite(frame).get());
            jpeg.SaveToStream(stream);
            break;
        }
        case TFrameFileKind::fkBitmap:
            FrameOnWhite(frame)->SaveToStream(stream);
            break;
        case TFrameFileKind::fkPng: {
            TQtImage png("png");
            png.SetImage(FrameImage(frame));
            png.SaveToStream(stream);
            break;
        }
        // Cannot be reached after the check above; listed so that the switch names every
        // enumerator.
        case TFrameFileKind::fkUnsupported:
            break;
        }
        ReplaceFile(fileName, stream);
    } catch (const Exception&) {
        throw Exception("Error writing file " + fileName);
    }
}
