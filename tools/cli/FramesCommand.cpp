// flipvane-cli frames IN OUTDIR [--composite]: every frame of a GIF as a PNG file.

#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TGIFPainter.h"
#include "platform/Exceptions.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"

#include <QDir>
#include <QImage>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace {

const char* const FramesUsage =
    "Usage: flipvane-cli frames [--help] [--composite] IN OUTDIR\n"
    "\n"
    "Writes every frame of the GIF file IN as a PNG file into the folder OUTDIR (made when\n"
    "missing), named frame-000.png, frame-001.png, ... after the frame's position.\n"
    "Without --composite each frame stands alone at its own size, its transparent pixels\n"
    "transparent. With --composite each file is the logical screen as a player shows it after\n"
    "that frame: earlier frames, disposal methods and transparency applied, and the background\n"
    "(where no frame has drawn) transparent. An empty frame writes no file without --composite.\n"
    "Reader warnings are printed on standard error; on an error the exit status is 1.\n";

std::string FrameFileName(const std::string& folder, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", index);
    return QDir(QString::fromStdString(folder)).filePath(QString::fromLatin1(name)).toStdString();
}

void SavePng(const QImage& image, const std::string& fileName)
{
    if (!image.save(QString::fromStdString(fileName), "PNG")) {
        throw EFCreateError("Cannot create file \"" + fileName + "\"");
    }
}

// A frame alone: its rendered colours, transparent where its mask is set.
QImage FrameImage(TGIFSubImage& frame)
{
    TBitmap* bitmap = frame.GetFrameBitmap();
    QImage image(frame.FrameWidth(), frame.FrameHeight(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (bitmap == nullptr) {
        return image;
    }
    const bool masked = frame.HasTransparency() && frame.HasTransparencyMask();
    const TBitmap* mask = masked ? frame.TransparencyMask().get() : nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* maskRow = mask != nullptr ? mask->ScanLine(y) : nullptr;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (maskRow != nullptr && (maskRow[x / 8] & (0x80 >> (x % 8))) != 0) {
                continue;
            }
            const TColor c = bitmap->PixelColor(x, y);
            out[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
    return image;
}

// The logical screen after every frame, on a background of one colour.
void ComposeOnBackground(TGIFImage& doc, TColor background, const std::function<void(int, const TBitmap&)>& shown)
{
    TBitmap screen;
    screen.SetPixelFormat(TPixelFormat::pf24bit);
    screen.SetSize(doc.Width(), doc.Height());
    screen.Canvas().Brush.Color = background;
    screen.Canvas().FillRect(Bounds(0, 0, doc.Width(), doc.Height()));
    doc.SetPaintBackground(background);
    TGIFPainter painter(&doc, &screen.Canvas(), Bounds(0, 0, doc.Width(), doc.Height()), doc.PlaybackOptions(), nullptr);
    for (int i = 0; i < doc.FrameList().ItemCount(); ++i) {
        painter.ShowFrame(i);
        shown(i, screen);
    }
}

// Composes the animation twice, over black and over white: a pixel that comes out the same both
// times belongs to a frame, one that differs is background and becomes transparent. GIF pixels are
// either fully opaque or fully transparent, so this is exact.
void WriteComposites(TGIFImage& doc, const std::string& folder)
{
    std::vector<QImage> overBlack;
    ComposeOnBackground(doc, clBlack, [&](int, const TBitmap& screen) { overBlack.push_back(screen.ToImage()); });
    ComposeOnBackground(doc, clWhite, [&](int index, const TBitmap& screen) {
        const QImage overWhite = screen.ToImage();
        const QImage& black = overBlack[static_cast<size_t>(index)];
        QImage result(overWhite.size(), QImage::Format_ARGB32);
        for (int y = 0; y < result.height(); ++y) {
            const auto* w = reinterpret_cast<const QRgb*>(overWhite.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
            auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = 0; x < result.width(); ++x) {
                out[x] = (w[x] & 0xFFFFFF) == (b[x] & 0xFFFFFF) ? (w[x] | 0xFF000000u) : 0u;
            }
        }
        SavePng(result, FrameFileName(folder, index));
    });
}

int RunFrames(const std::vector<std::string>& args)
{
    const CliArguments arguments = CliArguments::Parse(args);
    if (arguments.Has("--help")) {
        std::fputs(FramesUsage, stdout);
        return 0;
    }
    if (!CheckCliArguments("frames", arguments, {"--help", "--composite"}, 2)) {
        return 2;
    }
    CliDocument document;
    if (!document.LoadForCommand("frames", arguments.Positional[0])) {
        return 1;
    }
    const std::string& folder = arguments.Positional[1];
    TGIFImage& doc = document.Image;
    try {
        // Frames keep the colours of the file, whatever the display could show, and play here
        // without threads or timing.
        doc.SetPlaybackOptions(poPlayFrames | poUseTransparency);
        if (!QDir().mkpath(QString::fromStdString(folder))) {
            throw EFCreateError("Cannot create folder \"" + folder + "\"");
        }
        if (arguments.Has("--composite")) {
            WriteComposites(doc, folder);
            return 0;
        }
        for (int i = 0; i < doc.FrameList().ItemCount(); ++i) {
            TGIFSubImage* frame = doc.FrameList().FrameAt(i);
            if (frame->IsBlank()) {
                std::fprintf(stderr, "flipvane-cli frames: frame %d is empty; no file written\n", i);
                continue;
            }
            SavePng(FrameImage(*frame), FrameFileName(folder, i));
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli frames: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

} // namespace

CliCommand FramesCommand()
{
    return CliCommand{"frames", "write every frame as a PNG file", FramesUsage, &RunFrames};
}
