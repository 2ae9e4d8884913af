#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a whole file so that it either holds all the new bytes or stays as it was: the bytes go
// to a temporary file in the same folder, which takes the file's place only once every byte is
// written and flushed. A full disk or any other failure raises EFCreateError or EWriteError naming
// the file and leaves an existing file untouched (and no temporary file behind).
void ReplaceFileContents(const std::string& fileName, const uint8_t* data, size_t size);
