/*
 * Turns a picture into an 8-bit palette picture by one of several reductions. The best reduction
 * goes straight to ReduceToBestPalette, with a per-pixel transparency list taken from the
 * picture's mask when it has one. Every other reduction reads the picture as 24-bit rows, picks a
 * palette for its kind, a colour lookup matched to that palette and a dither engine, then dithers
 * row by row into a new bitmap. The palette must exist before the lookup, and the lookup before
 * the engine, since each is built on the one before.
 */
#include "imaging/ReduceToPalette.h"

#include "gif/GIFException.h"
#include "imaging/BestQualityReduction.h"
#include "imaging/Palettes.h"
#include "imaging/TDIBReader.h"
#include "imaging/TDIBWriter.h"
#include "imaging/TFloydSteinbergDitherer.h"
#include "imaging/TGrayScaleLookup.h"
#include "imaging/TNetscapeColorLookup.h"
#include "imaging/TSlowColorLookup.h"
#include "imaging/TStuckiDitherer.h"
#include "imaging/TBestPalette.h"
#include "platform/TBitmap.h"

#include <algorithm>

namespace {

HPALETTE PaletteFor(TReductionKind method, TDIBReader& reader, TBitmap& source, int depth)
{
    // Any kind not listed, and rmBest, falls out of the switch and throws; ReduceToPalette sends
    // rmBest elsewhere before this is reached.
    switch (method) {
    case crGray256: return GrayPalette256();
    case crWebSafe216: return WebSafePaletteHandle();
    // The plain octree reads the 24-bit reader's rows, while the system-colour variant reads the
    // bitmap itself.
    case crOctree: return QuantizedPalette(reader, 1 << depth, 8, false);
    case crOctreeSystem20: return QuantizedPalette(source, 256, 8, true);
    case rmBest: break;
    }
    throw GIFException("Unsupported reduction method");
}

std::unique_ptr<TColorLookup> LookupFor(TReductionKind method, const HPALETTE& palette)
{
    switch (method) {
    case crGray256: return TGrayScaleLookup::Create(palette);
    case crWebSafe216: return TNetscapeColorLookup::Create(palette);
    // Both octree kinds get the general lookup.
    default: return TSlowColorLookup::Create(palette);
    }
}

std::unique_ptr<TDitherEngine> EngineFor(TDitherKind dither, int width, TColorLookup& lookup)
{
    switch (dither) {
    case dtFloydSteinberg: return TFloydSteinbergDitherer::Create(width, lookup);
    case dtStucki: return TStuckiDitherer::Create(width, lookup);
    // Any other dither kind gets the base engine.
    default: return TDitherEngine::Create(width, lookup);
    }
}

// The best reduction brings its own remapping; transparent pixels of the picture do not count when
// its colours are chosen.
std::unique_ptr<TBitmap> ReduceToBest(TBitmap& source, int depth)
{
    // Below depth 8 the colour count is 2^depth, e.g. depth 4 gives 16 colours and all 16 count as
    // exact.
    const int colors = depth >= 8 ? TBestPalette::DefaultColors : 1 << depth;
    if (!source.GetTransparent()) {
        return ReduceToBestPalette(source, colors, depth >= 8 ? TBestPalette::DefaultExactColors : colors);
    }
    std::unique_ptr<TBitmap> mask = source.CreateMask();
    TDIBReader marks(*mask, TPixelFormat::pf8bit);
    const size_t width = static_cast<size_t>(source.Width());
    // One byte per pixel, laid out row after row at the picture's width.
    std::vector<uint8_t> transparent(width * static_cast<size_t>(source.Height()));
    for (int y = 0; y < source.Height(); ++y) {
        // The mask marks transparent pixels with index 1.
        std::copy_n(marks.DIBRow(y), width, transparent.data() + static_cast<size_t>(y) * width);
    }
    // The transparent colour needs the last place.
    return ReduceToBestPalette(source, colors, colors, transparent.data());
}

} // namespace

std::unique_ptr<TBitmap> ReduceToPalette(TBitmap& source, TReductionKind method, TDitherKind dither, int depth)
{
    if (method == rmBest) {
        return ReduceToBest(source, depth);
    }
    auto result = std::make_unique<TBitmap>();
    // The reader is made first because the octree palette is built from its rows.
    TDIBReader reader(source, TPixelFormat::pf24bit);
    const HPALETTE palette = PaletteFor(method, reader, source, depth);
    const std::unique_ptr<TColorLookup> lookup = LookupFor(method, palette);
    // A palette without colours leaves the result an empty bitmap.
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
    // Committing only after every row is written moves the dithered pixels into result.
    writer.CommitToBitmap();
    return result;
}
