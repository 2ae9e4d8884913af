/*
 * Registers TGIFImage with TPicture for the gif file extension and for a named clipboard format
 * that also carries the image/gif type. It records that format's number and whether the primary
 * screen is paletted.
 */
#include "gif/GIFRegistration.h"

#include "gif/TGIFImage.h"
#include "platform/Clipboard.h"
#include "platform/TPicture.h"

#include <QGuiApplication>
#include <QScreen>

bool PalettedDisplay = false;
TClipboardFormat GifClipFormat = 0;

namespace {

constexpr const char* GifFormatName = "GIF Image";

// Without a GUI application there is no screen to ask; command-line tools render with the
// colours of the file.
bool MeasurePalettedDisplay()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A missing primary screen also counts as not paletted.
    return screen != nullptr && IsPalettedDepth(screen->depth());
}

} // namespace

void RegisterGIFImage()
{
    const auto create = [] { return std::unique_ptr<TGraphic>(new TGIFImage()); };
    TPicture::RegisterFileFormat("gif", GifFormatName, create);
    GifClipFormat = RegisterClipboardFormat(GifFormatName);
    AddClipboardFormatMimeType(GifClipFormat, "image/gif");
    TPicture::RegisterClipboardFormat(GifClipFormat, create);
    // Measured on every run, so a later run replaces the earlier answer.
    PalettedDisplay = MeasurePalettedDisplay();
}

void UnregisterGIFImage()
{
    // Removal goes by class name only; GifClipFormat and PalettedDisplay keep their values.
    TPicture::UnregisterGraphicClass("TGIFImage");
}
