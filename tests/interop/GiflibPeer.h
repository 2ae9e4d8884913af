#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What giflib makes of a GIF stream, reduced to the things both sides must agree on.
struct PeerFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlaced = false;
    std::vector<uint8_t> LocalColors;  // r, g, b triples as written (padded table)
    std::vector<uint8_t> Pixels;       // rows from the top, de-interlaced
    bool HasControl = false;
    int Delay = 0, Disposal = 0, TransparentIndex = -1;
    int ControlBlocks = 0;  // graphic control blocks before the image
};

struct PeerImage {
    int Width = 0, Height = 0, Background = 0;
    std::vector<uint8_t> GlobalColors;
    int LoopCount = -1;  // -1: no loop extension; else the count of the first one
    int LoopExtensions = 0;
    std::vector<PeerFrame> Frames;
    std::string Error;  // giflib's complaint; "" when it read the whole file
};

// Decodes with giflib's DGifSlurp.
PeerImage GiflibDecode(const std::vector<uint8_t>& bytes);

// Encodes with giflib's EGifSpew; nothing when giflib refuses.
std::vector<uint8_t> GiflibEncode(const PeerImage& image);
