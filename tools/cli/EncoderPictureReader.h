#pragma once

#include "platform/MemoryClaim.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

// A picture read for the best reduction's animation encoder, which encodes the pictures between GIF
// and video files together. Not for the encoder when the picture is transparent or not a bitmap
// picture: it is then converted on its own.
struct EncoderPicture {
    bool ForEncoder = false;
    std::vector<uint8_t> Rgb;
    int Width = 0;
    int Height = 0;
    MemoryClaim Claim;  // Rgb's bytes, held against the memory budget until the picture goes
};

// The encoder's pictures are read a few ahead of their turn (one per core, four at most, each holding
// its decoded pixels until then), on threads of their own: decoding them is most of the work left
// to the command's own thread, since the encoder works beside it. How many are read ahead follows
// the memory budget too: a quarter of what is free goes to them, one at a time when that is less
// than a picture takes while it is decoded.
class EncoderPictureReader {
public:
    // forEncoder(i) tells whether fileNames[i] is a picture for the encoder; fileNames must outlive
    // the reader.
    EncoderPictureReader(const std::vector<std::string>& fileNames, std::function<bool(size_t)> forEncoder);

    // The picture of fileNames[index]; indices come in increasing order. Throws what reading threw.
    EncoderPicture Take(size_t index);

private:
    size_t ReadAhead() const;

    const std::vector<std::string>& fileNames_;
    std::function<bool(size_t)> forEncoder_;
    std::map<size_t, std::future<EncoderPicture>> reading_;
    uint64_t largestPicture_ = 0;  // colour bytes of the largest picture read, 0 before the first
};
