#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TKeptImageData;

// Bytes the image data of width × height pixels (row after row) takes when the writer codes it
// for a table of bitsPerPixel, in row order or interlaced: what choosing between two ways to store
// a frame weighs.
int64_t CodedSize(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, bool interlaced = false);

// The same where only sizes up to `limit` matter (a choice needs to know only whether a way codes
// smaller than the best found so far): the coding stops as soon as it has passed the limit, and
// the answer is then some size above it.
int64_t CodedSizeUpTo(const std::vector<uint8_t>& pixels, int width, int height, int bitsPerPixel, int64_t limit,
                      bool interlaced = false);

// Several pictures of width × height, each for its table of bits and with its limit, counted as
// CodedSizeUpTo counts each (in row order) but side by side, which takes less time than one after
// another. The sizes in the order asked.
struct CodedSizeQuery {
    const std::vector<uint8_t>* Pixels = nullptr;
    int BitsPerPixel = 0;
    int64_t Limit = 0;
};
std::vector<int64_t> CodedSizesUpTo(const std::vector<CodedSizeQuery>& queries, int width, int height);

// The same coding with its bytes kept for the writer (TGIFSubImage::KeepImageData), nullptr once
// past `limit`: a choice whose winner is written keeps the winner's bytes instead of counting them.
std::shared_ptr<const TKeptImageData> CodedDataUpTo(const std::shared_ptr<const std::vector<uint8_t>>& pixels, int width,
                                                    int height, int bitsPerPixel, int64_t limit, bool interlaced = false);

// CodedDataUpTo without a limit for several pictures of width × height at once, coded side by
// side, which takes less time than one after another; in the order given.
std::vector<std::shared_ptr<const TKeptImageData>> CodedDataSideBySide(
    const std::vector<std::shared_ptr<const std::vector<uint8_t>>>& pixels, int width, int height, int bitsPerPixel,
    bool interlaced = false);
