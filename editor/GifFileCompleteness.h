#pragma once

#include <string>

// How much of a GIF file's block structure is there, found by walking its blocks without decoding
// any picture: the reader keeps what it can of a file that is cut off or damaged and says nothing,
// so the editor tells the user.
struct TGifFileCompleteness {
    int ImagesBegun = 0;     // image descriptors found
    int ImagesComplete = 0;  // images whose data ended with its terminator
    bool Trailer = false;    // the file ends as a GIF file ends
    bool Damaged = false;    // a block of no known kind stopped the walk before the end

    bool Complete() const { return Trailer; }
};

TGifFileCompleteness GifFileCompleteness(const std::string& fileName);

// The status bar's words for a file that is not complete; empty for a complete one.
std::string IncompleteFileMessage(const TGifFileCompleteness& file);
