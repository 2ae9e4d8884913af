#pragma once

#include "gif/TGIFImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

// True for names ending in ".webp", any letter case.
bool HasWebPExtension(const std::string& fileName);

// Makes document the animation an animated WebP file shows (a still WebP gives one frame): one
// frame per screen the file's player shows, at (0, 0) over the whole canvas, each with the colours
// it shows as its local table when they fit one (pixels less than half opaque become the
// transparent index), else reduced as the document's reduction settings say. Frames of a file
// with transparency give the background back after them (disposal 2), since every screen is whole.
//
// WebP counts milliseconds: each screen starts at its time rounded to the hundredth and lasts
// until the next one starts, so the animation lasts as long as the file within a hundredth
// whatever the number of frames (TFrameTimer: a screen less than 2 hundredths after the frame
// before is merged into it, as players would slow it down). The file's loop count becomes the
// looping extension (one pass: none).
//
// The frames' pixels are claimed from the memory budget before they are made; a damaged or
// hostile file fails with EInvalidGraphic saying what is wrong, and the document is then left
// empty.
void ReadWebPAnimation(const uint8_t* data, size_t size, TGIFImage& document);

// A document that reads animated WebP files (TPicture's classes read only their first picture):
// what the editor and the command line load for a ".webp" name.
class TWebPAnimationImage : public TGIFImage {
public:
    const char* ClassName() const override { return "TWebPAnimationImage"; }
    void LoadFromStream(TStream& stream) override;
};
