#pragma once

#include "platform/TGraphic.h"

#include <QByteArray>

// A vector picture. Windows metafiles have no renderer on this platform; SVG, the vector format
// of the free desktops, takes their place: it draws itself at any size and leaves the canvas
// showing where it paints nothing, as metafiles do.
class TMetafile : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;
    const char* ClassName() const override { return "TMetafile"; }

    void Assign(const TPersistent* source) override;
    void Draw(TCanvas& canvas, const TRect& rect) override;

    bool GetEmpty() const override { return data_.isEmpty(); }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    // The size the picture is drawn at by Draw(x, y); the drawing scales to it.
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    bool GetTransparent() const override { return true; }

    // Raises EInvalidGraphic "Metafile is not valid" for data the SVG renderer rejects or that
    // has no size.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

private:
    QByteArray data_;
    int width_ = 0;
    int height_ = 0;
};
