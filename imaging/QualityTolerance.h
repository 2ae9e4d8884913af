#pragma once

// What the quality knob of the "Best quality" encoding (1..100) allows. Both tolerances are
// distances between colours in red, green, blue levels (the square root of the summed squared
// differences); quality 100 allows none, so the frames are encoded exactly as quantised.
struct TQualityTolerance {
    static constexpr int DefaultQuality = 90;
    static constexpr int LosslessQuality = 100;

    // A quality from 1 to 100; anything else is brought into that range.
    explicit TQualityTolerance(int quality);

    int Quality;
    // A pixel of an animation whose colour has moved less than this since it was last encoded
    // keeps its index, so that the optimiser's merge pass can make it transparent.
    int Unchanged;
    // The LZW coder may continue a string with a colour this close to the pixel's own.
    int Lossy;

    static int SquaredDistance(int dr, int dg, int db) { return dr * dr + dg * dg + db * db; }
    static bool Within(int squared, int tolerance) { return squared <= tolerance * tolerance; }
};
