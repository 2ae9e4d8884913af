#pragma once

#include "platform/AviFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSaveFile;

// Writes a RIFF AVI file with one video stream: a header list with the main header and the
// stream's header and format, the samples in a 'movi' list and an 'idx1' index. The calls follow
// the order of an export, each failing with its own message (EAviError):
//
//   TAviWriter writer(path);              // "Failed to create AVI file"
//   writer.CreateStream(info);            // "Failed to create AVI stream"
//   writer.SetFormat(format, size);       // "Failed to set AVI stream format"
//   writer.Write(position, data, size);   // "Failed to add frame to AVI"   (once per sample)
//   writer.Close();                       // "Failed to create AVI file"
//
// The video is written into a temporary file beside the path, which takes the path's place only at
// a successful Close: a writer that is destroyed without it (an export that failed half-way, a full
// disk) leaves an existing file as it was and no new one. Even then, a file is only marked as a
// RIFF file at the very end, so that no reader could take unfinished bytes for a video.
class TAviWriter {
public:
    // Opens the temporary file; an existing file at the path is replaced at Close. A path that
    // names a folder, a device or a pipe cannot be written.
    explicit TAviWriter(const std::string& path);
    ~TAviWriter();
    TAviWriter(const TAviWriter&) = delete;
    TAviWriter& operator=(const TAviWriter&) = delete;

    // Declares the file's one video stream from its header: type 'vids', handler, flags, scale
    // and rate (neither 0), start, suggested buffer size and frame rectangle. The length is
    // counted by the writer.
    void CreateStream(const TAviStreamInfo& info);

    // Sets the stream's format once: a 40-byte bitmap information header followed by its colour
    // table (1064 bytes for an 8-bit picture with 256 colours).
    void SetFormat(const uint8_t* format, size_t size);

    // Writes one sample at a position after the last one written. Positions skipped in between
    // stay empty: they are stored as empty samples, which players show as the previous picture,
    // so the following samples keep their times.
    void Write(uint32_t position, const uint8_t* data, size_t size, uint32_t flags = AVIIF_KEYFRAME);

    // Writes the index and the final sizes, closes the file and puts it in the path's place.
    void Close();

    // Number of positions written so far, empty ones included.
    uint32_t Length() const { return static_cast<uint32_t>(index_.size()); }

private:
    struct IndexEntry {
        uint32_t flags;
        uint32_t offset;  // from the 'movi' list type, as readers expect
        uint32_t size;
    };
    void WriteHeaders();
    void PatchHeaders();
    void WriteChunk(uint32_t id, const uint8_t* data, uint32_t size, uint32_t flags);
    void Put(const void* data, size_t size);
    void PutAt(uint64_t offset, const void* data, size_t size);
    std::vector<uint8_t> MainHeader() const;
    std::vector<uint8_t> StreamHeader() const;
    uint32_t SampleChunkId() const;

    std::unique_ptr<QSaveFile> file_;
    bool failed_ = false;
    bool hasStream_ = false;
    TAviStreamInfo info_;
    std::vector<uint8_t> format_;
    uint64_t mainHeaderAt_ = 0;    // file offsets of the parts patched by Close
    uint64_t streamHeaderAt_ = 0;
    uint64_t moviAt_ = 0;          // the 'movi' list's size field
    uint64_t end_ = 0;             // bytes written so far
    uint32_t largestSample_ = 0;
    std::vector<IndexEntry> index_;
};
