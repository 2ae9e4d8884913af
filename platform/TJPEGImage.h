#pragma once

#include "platform/TGraphic.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

// A JPEG picture over libjpeg(-turbo). Loading decodes the whole file at once into a 24-bit
// bitmap, so a damaged or truncated file fails right there (EInvalidGraphic with libjpeg's
// message). The file's bytes are kept and saved back unchanged until the picture is replaced;
// a picture assigned from a bitmap is encoded when saved, with CompressionQuality.
class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    const char* ClassName() const override { return "TJPEGImage"; }

    // From another JPEG picture, a bitmap, or any graphic a bitmap can be assigned from.
    void Assign(const TPersistent* source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;

    bool GetEmpty() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    // A JPEG picture's size follows its content; setting it does nothing.
    void SetWidth(int) override {}
    void SetHeight(int) override {}

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // The decoded picture (24 bits per pixel); empty for an empty picture.
    const TBitmap& Bitmap() const { return *bitmap_; }

    // Encoding settings, used when the picture has to be encoded.
    int CompressionQuality = 90;  // 1..100
    bool Grayscale = false;
    bool ProgressiveEncoding = false;

protected:
    void AssignTo(TPersistent* dest) const override;

private:
    std::unique_ptr<TBitmap> bitmap_;
    std::vector<uint8_t> data_;  // the file as loaded; empty when it has to be encoded
};

// Decodes a JPEG file into a 24-bit bitmap; raises EInvalidGraphic for damaged or truncated data.
void DecodeJpeg(const uint8_t* data, size_t size, TBitmap& bitmap);
// Encodes a bitmap (any format) as a baseline or progressive JPEG file.
std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality, bool grayscale, bool progressive);
