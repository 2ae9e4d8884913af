// flipvane-cli frames IN OUTDIR [--composite]: every frame of a GIF as a PNG file.

#include "gif/TGIFImage.h"
#include "gif/TGIFSubImage.h"
#include "imaging/TGIFPainter.h"
#include "platform/Exceptions.h"
#include "platform/MemoryClaim.h"
#include "platform/ReplaceFileContents.h"
#include "platform/Stream.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "platform/TQtImage.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliDocument.h"
#include "tools/cli/CliFiles.h"

#include <QDir>
#include <QImage>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr QRgb RgbBits = 0x00FFFFFFu;
constexpr QRgb OpaqueAlpha = 0xFF000000u;

const char* const FramesUsage =
    "Usage: flipvane-cli frames [--help] [--composite] IN OUTDIR\n"
    "\n"
    "Writes every frame of the GIF file IN as a PNG file into the folder OUTDIR (made when\n"
    "missing), named frame-000.png, frame-001.png, ... after the frame's position.\n"
    "Without --composite each frame stands alone at its own size, its transparent pixels\n"
    "transparent. With --composite each file is the logical screen as a player shows it after\n"
    "that frame: earlier frames, disposal methods and transparency applied, and the background\n"
    "(where no frame has drawn) transparent. An empty frame writes no file without --composite.\n"
    "IN - reads standard input. Reader warnings are printed on standard error; on an error (a\n"
    "file that cannot be written, a full disk) the message is printed there and the exit status\n"
    "is 1.\n";

std::string FrameFileName(const std::string& folder, int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d.png", index);
    return QDir(QString::fromStdString(folder)).filePath(QString::fromLatin1(name)).toStdString();
}

// Encoded in memory and then put in place whole: a full disk gives an error, not an empty picture.
void SavePng(const QImage& image, const std::string& fileName)
{
    TQtImage png("png");
    png.SetImage(image);
    TMemoryStream encoded;
    png.SaveToStream(encoded);
    ReplaceFileContents(fileName, encoded.Memory(), encoded.Bytes().size());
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

// The logical screen as a player shows it, frame after frame, over a background of one colour.
class ComposedScreen {
public:
    ComposedScreen(TGIFImage& doc, TColor background)
    {
        const TRect area = Bounds(0, 0, doc.Width(), doc.Height());
        screen_.SetPixelFormat(TPixelFormat::pf24bit);
        screen_.SetSize(doc.Width(), doc.Height());  // asks the budget for itself
        screen_.Canvas().Brush.Color = background;
        screen_.Canvas().FillRect(area);
        // The painter takes the colour when it is made, so two of them can play one document.
        doc.SetPaintBackground(background);
        // The painter asks for the screen it draws on with its own buffers, and holds the buffers.
        painter_ = std::make_unique<TGIFPainter>(&doc, &screen_.Canvas(), area, doc.PlaybackOptions(), nullptr);
        // From now on the screen counts as held beside them.
        claim_ = MemoryClaim(static_cast<uint64_t>(doc.Width()) * static_cast<uint64_t>(doc.Height()) * BytesPerPixel,
                             "The screens of " + std::to_string(doc.Width()) + " x " + std::to_string(doc.Height()) + " pixels");
    }

    // The screen after frame index, blue, green and red bytes a pixel, rows from the top.
    const TBitmap& After(int index)
    {
        painter_->ShowFrame(index);
        return screen_;
    }

private:
    static constexpr uint64_t BytesPerPixel = 3;

    TBitmap screen_;
    std::unique_ptr<TGIFPainter> painter_;  // draws on screen_, so it goes first
    MemoryClaim claim_;
};

// A pixel that comes out the same over black and over white belongs to a frame; one that differs
// is background and becomes transparent. GIF pixels are either fully opaque or fully transparent,
// so this is exact. Read straight from the two screens: no other copy of them is made.
void WithTransparentBackground(const TBitmap& overBlack, const TBitmap& overWhite, QImage& result)
{
    for (int y = 0; y < result.height(); ++y) {
        const uint8_t* w = overWhite.ScanLine(y);
        const uint8_t* b = overBlack.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x, w += 3, b += 3) {
            const bool same = w[0] == b[0] && w[1] == b[1] && w[2] == b[2];
            out[x] = same ? (OpaqueAlpha | qRgb(w[2], w[1], w[0])) : 0u;
        }
    }
}

// Plays the animation over black and over white side by side and writes each screen as soon as it
// is composed, so that memory holds a few screens, however many frames there are: the two played,
// the picture written and its PNG encoding.
void WriteComposites(TGIFImage& doc, const std::string& folder)
{
    ComposedScreen overBlack(doc, clBlack);
    ComposedScreen overWhite(doc, clWhite);
    constexpr uint64_t WrittenBytesPerPixel = 4;
    const MemoryClaim written(static_cast<uint64_t>(doc.Width()) * static_cast<uint64_t>(doc.Height()) * WrittenBytesPerPixel,
                              "Writing screens of " + std::to_string(doc.Width()) + " x " + std::to_string(doc.Height()) +
                                  " pixels");
    QImage composite(doc.Width(), doc.Height(), QImage::Format_ARGB32);
    if (composite.isNull()) {
        throw EOutOfMemory("Out of memory");
    }
    for (int i = 0; i < doc.FrameList().ItemCount(); ++i) {
        const TBitmap& black = overBlack.After(i);
        WithTransparentBackground(black, overWhite.After(i), composite);
        SavePng(composite, FrameFileName(folder, i));
    }
}

int RunFrames(const std::vector<std::string>& args)
{
    const CliArguments arguments = CliArguments::Parse(args);
    if (arguments.WantsHelp()) {
        std::fputs(FramesUsage, stdout);
        return 0;
    }
    if (!CheckCliArguments("frames", arguments, {"--help", "--composite"}, 2)) {
        return 2;
    }
    if (IsStandardStream(arguments.Positional[1])) {
        return CliUsageError("frames", "OUTDIR is a folder for many files; standard output (-) cannot take them");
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
