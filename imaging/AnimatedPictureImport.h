#pragma once

#include "gif/TGIFImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TAnimatedPictureReader;

// True for names ending in ".webp", any letter case.
bool HasWebPExtension(const std::string& fileName);
// True for names ending in ".png" or ".apng", any letter case.
bool HasPngExtension(const std::string& fileName);
// True when a PNG file's bytes hold an animation (an acTL chunk before the image data).
bool IsAnimatedPng(const uint8_t* data, size_t size);
bool IsAnimatedPngFile(const std::string& fileName);
// A WebP file, or a PNG file that holds an animation: what ReadAnimatedPictureFile reads.
bool IsAnimatedPictureFile(const std::string& fileName);
// A new document of the class that reads such a file (TWebPAnimationImage, TApngAnimationImage).
std::unique_ptr<TGIFImage> AnimatedPictureDocumentFor(const std::string& fileName);

// Makes document the animation an animated picture file shows: one frame per screen its player
// shows, at (0, 0) over the whole canvas, each with the colours it shows as its local table when
// they fit one (pixels less than half opaque become the transparent index), else reduced as the
// document's reduction settings say. Frames of a file with transparency give the background back
// after them (disposal 2), since every screen is whole.
//
// The formats count milliseconds (APNG fractions of a second): each screen starts at its time
// rounded to the hundredth and lasts until the next one starts, so the animation lasts as long as
// the file within a hundredth whatever the number of frames (TFrameTimer: a screen less than 2
// hundredths after the frame before is merged into it, as players would slow it down). The
// file's loop count becomes the looping extension (one pass: none).
//
// The frames' pixels are claimed from the memory budget before they are made; a damaged or
// hostile file fails with EInvalidGraphic saying what is wrong, and the document is then left
// empty.
void ReadAnimatedPicture(TAnimatedPictureReader& reader, TGIFImage& document);
// The same for the bytes of an animated WebP file (a still WebP gives one frame) and of an
// animated PNG.
void ReadWebPAnimation(const uint8_t* data, size_t size, TGIFImage& document);
void ReadApngAnimation(const uint8_t* data, size_t size, TGIFImage& document);

// Documents that read animated WebP and PNG files (TPicture's classes read only their first
// picture): what the editor and the command line load for such a name.
class TWebPAnimationImage : public TGIFImage {
public:
    const char* ClassName() const override { return "TWebPAnimationImage"; }
    void LoadFromStream(TStream& stream) override;
};
class TApngAnimationImage : public TGIFImage {
public:
    const char* ClassName() const override { return "TApngAnimationImage"; }
    void LoadFromStream(TStream& stream) override;
};
