#pragma once

#include "platform/Exceptions.h"

// The ways reading or writing a video file can fail. Each has one fixed message, which the import
// and export commands show as they are; the code lets callers and tests tell them apart without
// comparing texts.
enum class TAviError {
    // Reading (TAviFile, TAviStream, TAviFrameGetter).
    aeOpenFile,            // "Failed to open AVI file"
    aeOpenStream,          // "Failed to open AVI stream"
    aeStreamInfo,          // "Failed to get AVI stream info"
    aeFormatSize,          // "Failed to get AVI stream format size"
    aeFormat,              // "Failed to get AVI stream format"
    aeStartStream,         // "Failed to start AVI stream"
    aeStartDecompression,  // "Failed to start AVI decompression"
    aeDecompressFrame,     // "Failed to decompress AVI frame"
    // Writing (TAviWriter, TPackedDib::CopyFromBitmap).
    aeCreateFile,          // "Failed to create AVI file"
    aeBitmapInfo,          // "Failed to retrieve bitmap info"
    aeCreateStream,        // "Failed to create AVI stream"
    aeSetFormat,           // "Failed to set AVI stream format"
    aeAddFrame,            // "Failed to add frame to AVI"
};

const char* AviErrorMessage(TAviError code);

// A plain error with the fixed message of its code.
class EAviError : public Exception {
public:
    explicit EAviError(TAviError code) : Exception(AviErrorMessage(code)), code_(code) {}
    TAviError Code() const { return code_; }

private:
    TAviError code_;
};
