#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Writes a whole file so that it either holds all the new bytes or stays as it was: the bytes go
// to a temporary file in the same folder, which takes the file's place only once every byte is
// written and flushed. A full disk or any other failure raises EFCreateError or EWriteError naming
// the file and leaves an existing file untouched, and no temporary file behind: not even when a
// signal (Ctrl+C, SIGTERM) ends the program meanwhile, on any file system. A symbolic link is
// followed (its file gets the bytes, the link stays). A device or a pipe (/dev/stdout) is written
// in place.
void ReplaceFileContents(const std::string& fileName, const uint8_t* data, size_t size);

// The same for contents written piece by piece, so that a long file need not be held in memory
// whole: the pieces go to the temporary file (a device or a pipe straight to itself), which takes
// the file's place at Commit. Going without Commit (an error, an exception on the way) leaves the
// file as it was and no temporary file behind.
class TFileContentsReplacement {
public:
    explicit TFileContentsReplacement(const std::string& fileName);
    ~TFileContentsReplacement();
    TFileContentsReplacement(const TFileContentsReplacement&) = delete;
    TFileContentsReplacement& operator=(const TFileContentsReplacement&) = delete;

    void Write(const uint8_t* data, size_t size);
    void Commit();

private:
    class TTarget;
    std::string name_;
    std::unique_ptr<TTarget> target_;
};

// True for an existing path that is neither a regular file nor a folder: a device or a pipe, which
// are written in place, having no contents to keep and no folder a temporary file could come from.
bool IsDeviceOrPipe(const std::string& fileName);
