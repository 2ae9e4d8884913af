#pragma once

#include <cstdio>
#include <string>

class TMemoryStream;

// Where a command expects a file, "-" stands for standard input (when read) or standard output
// (when written), so that commands can sit in a pipeline.
bool IsStandardStream(const std::string& fileName);

// The whole file, or everything on standard input for "-". A folder, a pipe or a device given by
// name fails with EFOpenError; other failures raise EStreamError naming the file.
void ReadCliInput(const std::string& fileName, TMemoryStream& contents);

// Writes the bytes as the whole new file, or to standard output for "-". A file is replaced only
// by a complete new one: a full disk or a refused write raises EStreamError naming the file and
// leaves an existing file as it was.
void WriteCliOutput(const std::string& fileName, const TMemoryStream& contents);

// Where a command reports on standard output: standard error while standard output carries a file.
std::FILE* CliReportStream(const std::string& outputFileName);
