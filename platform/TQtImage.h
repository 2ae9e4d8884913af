#pragma once

#include "platform/TGraphic.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap;

// A picture in one of the formats Qt's image plug-ins read (PNG, WebP, TIFF, TGA, ...). The file's
// bytes are kept and saved back unchanged until the picture is replaced. Pictures with an alpha
// channel draw blended, and their transparency can be had as a mask.
class TQtImage : public TGraphic {
public:
    // format: the file extension the picture came with ("png"), used as a hint when reading and
    // as the format when writing.
    explicit TQtImage(std::string format = "png");
    ~TQtImage() override;
    const char* ClassName() const override { return "TQtImage"; }

    void Assign(const TPersistent* source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;

    bool GetEmpty() const override { return image_.isNull(); }
    int GetWidth() const override { return image_.width(); }
    int GetHeight() const override { return image_.height(); }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    bool GetTransparent() const override { return image_.hasAlphaChannel(); }

    // Raises EInvalidGraphic with Qt's reason for pictures it cannot read, empty ones included.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    const QImage& Image() const { return image_; }
    void SetImage(const QImage& image);
    const std::string& Format() const { return format_; }

    // A new 1-bit bitmap of the picture's size, 1 where the picture is transparent (alpha below
    // half); all 0 for pictures without alpha.
    std::unique_ptr<TBitmap> CreateMask() const;

protected:
    void AssignTo(TPersistent* dest) const override;

private:
    std::string format_;
    QImage image_;
    std::vector<uint8_t> data_;
};
