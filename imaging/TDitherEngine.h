#pragma once

#include <cstdint>
#include <memory>

class TColorLookup;

// Maps the pixels of one picture onto a palette one at a time, in serpentine order: rows alternate
// between left-to-right and right-to-left, starting left to right. The plain engine takes each
// pixel's nearest colour; the error-diffusion engines derived from it spread each pixel's error
// onto the pixels not yet visited.
//
// Calling protocol, for each row: start at ScanColumn; while 0 <= ScanColumn < RowWidth, read the
// source pixel at that column, call DitherPixel, store the index at that column and move by
// ScanDirection; then call NextRow. An engine serves one picture; a new picture needs a new one.
class TDitherEngine {
public:
    TDitherEngine(int rowWidth, TColorLookup& lookup);
    virtual ~TDitherEngine() = default;
    static std::unique_ptr<TDitherEngine> Create(int rowWidth, TColorLookup& lookup);
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;

    // R, G, B in; the palette colour chosen out in r, g, b; returns its index and steps ScanColumn.
    virtual uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b);
    // After the last pixel of a row: reverses the direction.
    virtual void NextRow();
    // One whole row of 24-bit pixels (stored blue, green, red) into palette indices: DitherPixel
    // for every column in scan order, then NextRow. Engines override it to keep their state in
    // registers across the row.
    virtual void DitherRow(const uint8_t* bgrPixels, uint8_t* indices);
    // Passes over a pixel that is not dithered (a transparent one): the scan moves on to the next
    // column and the error state stays as it is.
    virtual void SkipPixel() { scanColumn_ += scanDirection_; }

    int ScanDirection() const { return scanDirection_; }
    int ScanColumn() const { return scanColumn_; }
    int RowWidth() const { return rowWidth_; }
    TColorLookup& Lookup() const { return lookup_; }

protected:
    int scanDirection_ = 1;
    int scanColumn_ = 0;
    TColorLookup& lookup_;  // not owned
    int rowWidth_;
};

// Makes an engine of a given kind: what code that chooses the kind at run time holds.
using TDitherEngineClass = std::unique_ptr<TDitherEngine> (*)(int rowWidth, TColorLookup& lookup);
