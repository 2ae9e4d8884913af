#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a whole file so that it either holds all the new bytes or stays as it was: the bytes go
// to a temporary file in the same folder, which takes the file's place only once every byte is
// written and flushed. A full disk or any other failure raises EFCreateError or EWriteError naming
// the file and leaves an existing file untouched, and no temporary file behind: not even when a
// signal (Ctrl+C, SIGTERM) ends the program meanwhile, on any file system. A symbolic link is
// followed (its file gets the bytes, the link stays). A device or a pipe (/dev/stdout) is written
// in place.
void ReplaceFileContents(const std::string& fileName, const uint8_t* data, size_t size);

// True for an existing path that is neither a regular file nor a folder: a device or a pipe, which
// are written in place, having no contents to keep and no folder a temporary file could come from.
bool IsDeviceOrPipe(const std::string& fileName);
