#include "imaging/ReduceToPalette.h"

#include "gif/GIFException.h"
#include "imaging/Palettes.h"
#include "imaging/TDIBReader.h"
#include "imaging/TDIBWriter.h"
#include "imaging/TFloydSteinbergDitherer.h"
#include "imaging/TGrayScaleLookup.h"
#include "imaging/TNetscapeColorLookup.h"
#include "imaging/TSlowColorLookup.h"
#include "imaging/TStuckiDitherer.h"
#include "platform/TBitmap.h"

namespace {

HPALETTE PaletteFor(TReductionKind method, TDIBReader& reader, TBitmap& source, int depth)
{
    switch (method) {
    case crGray256: return GrayPalette256();
    case crWebSafe216: return WebSafePaletteHandle();
    case crOctree: return QuantizedPalette(reader, 1 << depth, 8, false);
    case crOctreeSystem20: return QuantizedPalette(source, 256, 8, true);
    }
    throw GIFException("Unsupported reduction method");
}

std::unique_ptr<TColorLookup> LookupFor(TReductionKind method, const HPALETTE& palette)
{
    switch (method) {
    case crGray256: return TGrayScaleLookup::Create(palette);
    case crWebSafe216: return TNetscapeColorLookup::Create(palette);
    default: return TSlowColorLookup::Create(palette);
    }
}

std::unique_ptr<TDitherEngine> EngineFor(TDitherKind dither, int width, TColorLookup& lookup)
{
    switch (dither) {
    case dtFloydSteinberg: return TFloydSteinbergDitherer::Create(width, lookup);
    case dtStucki: return TStuckiDitherer::Create(width, lookup);
    default: return TDitherEngine::Create(width, lookup);
    }
}

} // namespace

std::unique_ptr<TBitmap> ReduceToPalette(TBitmap& source, TReductionKind method, TDitherKind dither, int depth)
{
    auto result = std::make_unique<TBitmap>();
    TDIBReader reader(source, TPixelFormat::pf24bit);
    const HPALETTE palette = PaletteFor(method, reader, source, depth);
    const std::unique_ptr<TColorLookup> lookup = LookupFor(method, palette);
    if (lookup->LookupColorCount() == 0) {
        return result;
    }
    const int width = source.Width();
    const int height = source.Height();
    const std::unique_ptr<TDitherEngine> engine = EngineFor(dither, width, *lookup);
    TDIBWriter writer(*result, palette, height, width, TPixelFormat::pf8bit);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = reader.DIBRow(y);
        uint8_t* out = writer.DIBRow(y);
        engine->DitherRow(in, out);
    }
    writer.CommitToBitmap();
    return result;
}
