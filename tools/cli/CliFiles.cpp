#include "tools/cli/CliFiles.h"

#include "platform/Exceptions.h"
#include "platform/ReplaceFileContents.h"
#include "platform/Stream.h"

#include <array>

namespace {

constexpr const char* StandardStreamName = "-";
constexpr size_t ReadChunk = 64 * 1024;

}  // namespace

bool IsStandardStream(const std::string& fileName) { return fileName == StandardStreamName; }

void ReadCliInput(const std::string& fileName, TMemoryStream& contents)
{
    if (!IsStandardStream(fileName)) {
        contents.LoadFromFile(fileName);
        return;
    }
    // Standard input is mostly a pipe: it has no size to ask for, so it is read to its end.
    contents.Clear();
    std::array<char, ReadChunk> chunk{};
    size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), stdin)) > 0) {
        contents.WriteBuffer(chunk.data(), static_cast<int64_t>(count));
    }
    if (std::ferror(stdin) != 0) {
        throw EReadError("Cannot read standard input");
    }
    contents.SetPosition(0);
}

void WriteCliOutput(const std::string& fileName, const TMemoryStream& contents)
{
    if (!IsStandardStream(fileName)) {
        ReplaceFileContents(fileName, contents.Memory(), contents.Bytes().size());
        return;
    }
    const size_t size = contents.Bytes().size();
    if (std::fwrite(contents.Memory(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        throw EWriteError("Cannot write standard output");
    }
}

std::FILE* CliReportStream(const std::string& outputFileName)
{
    return IsStandardStream(outputFileName) ? stderr : stdout;
}
