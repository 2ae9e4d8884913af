#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class TMemoryStream;

// Where a command expects a file, "-" stands for standard input (when read) or standard output
// (when written), so that commands can sit in a pipeline.
bool IsStandardStream(const std::string& fileName);

// How many first bytes of an input tell its kind (a signature, possibly after a 4-byte prefix).
constexpr size_t CliSignatureBytes = 10;
// Looks at the first bytes of an input (CliSignatureBytes of them, fewer for a shorter input)
// and throws when they show it is not what the command reads.
using TCliInputCheck = std::function<void(const std::vector<uint8_t>& firstBytes)>;

// The whole file, or everything on standard input for "-". A folder, a pipe or a device given by
// name fails with EFOpenError; other failures raise EStreamError naming the file. Nothing larger
// than the memory budget is read (EOutOfMemory): a file's size is checked before, standard input
// as it comes, however much more there is. The check, when given, runs as soon as the first
// bytes are there: gigabytes on standard input that are no GIF are refused after ten bytes.
void ReadCliInput(const std::string& fileName, TMemoryStream& contents, const TCliInputCheck& check = {});

// Writes the bytes as the whole new file, or to standard output for "-". A file is replaced only
// by a complete new one: a full disk or a refused write raises EStreamError naming the file and
// leaves an existing file as it was.
void WriteCliOutput(const std::string& fileName, const TMemoryStream& contents);

// True when both names lead to one file, through symbolic and hard links too; "-" and names of
// files that are not there never do.
bool IsSameCliFile(const std::string& first, const std::string& second);

// An output that is the input would be replaced while it is read (or, from export-avi, by a file
// of another kind): refused with a usage message (returns 2); 0 when they differ.
int RefuseOutputThatIsTheInput(const std::string& command, const std::string& input, const std::string& output);

// Where a command reports on standard output: standard error while standard output carries a file.
std::FILE* CliReportStream(const std::string& outputFileName);
