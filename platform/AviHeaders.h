#pragma once

#include "platform/AviFormat.h"

#include <cstdint>
#include <string>
#include <vector>

// The header list of a RIFF AVI file as stored: what the file says about each stream. The video
// reader takes a stream's scale, rate, start and length and its format from here, exactly as
// written, rather than the reduced or guessed values a demuxer derives from them.
struct TAviStreamHeaders {
    TAviStreamInfo info;
    bool hasHeader = false;        // a 'strh' chunk of at least 48 bytes was found
    bool hasFormat = false;        // a 'strf' chunk was found
    bool formatComplete = false;   // ... and all its bytes are inside the header list
    std::vector<uint8_t> format;   // the bytes of 'strf' that are present
};

struct TAviHeaders {
    uint32_t riffSize = 0;         // size field of the RIFF chunk (bytes after its first 8)
    std::vector<TAviStreamHeaders> streams;  // one per 'strl' list, in file order
};

// Reads the header list of an AVI file; false when the file does not start as one.
bool ReadAviHeaders(const std::string& path, TAviHeaders& headers);
// The same for the file's first bytes already in memory.
bool ParseAviHeaders(const uint8_t* data, size_t size, TAviHeaders& headers);
