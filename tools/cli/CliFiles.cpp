/*
 * Reads and writes the command-line tool's files, where the name "-" stands for standard input or
 * output. Reading measures the input against the memory budget and hands its first bytes to an
 * optional check so a caller can reject it early. Writing replaces a file's contents, or writes
 * and flushes standard output; reports move to standard error when the output goes to standard
 * output, and an output that is the input file is refused with a usage error.
 */
#include "tools/cli/CliFiles.h"

#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/ReplaceFileContents.h"
#include "platform/Stream.h"

#include "tools/cli/CliArguments.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* StandardStreamName = "-";
constexpr size_t ReadChunk = 64 * 1024;

}  // namespace

bool IsStandardStream(const std::string& fileName) { return fileName == StandardStreamName; }

namespace {

void CheckFirstBytes(const TMemoryStream& contents, const TCliInputCheck& check)
{
    if (!check) {
        return;
    }
    const std::vector<uint8_t>& bytes = contents.Bytes();
    // Passes at most CliSignatureBytes bytes; a shorter input passes all it has, so the check must
    // cope with fewer.
    check(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), CliSignatureBytes))));
}

}  // namespace

void ReadCliInput(const std::string& fileName, TMemoryStream& contents, const TCliInputCheck& check)
{
    if (!IsStandardStream(fileName)) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(fileName, error);
        if (!error) {
            MemoryBudget::Require(size, "Reading \"" + fileName + "\"");
        }
        contents.LoadFromFile(fileName);
        CheckFirstBytes(contents, check);
        return;
    }
    // Standard input is mostly a pipe: it has no size to ask for, so it is read to its end, or
    // to the budget.
    contents.Clear();
    std::array<char, ReadChunk> chunk{};
    size_t count = 0;
    bool checked = false;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), stdin)) > 0) {
        // Measured before the chunk is added, counting what is held plus this chunk, so a pipe is
        // stopped once it would grow past the budget.
        MemoryBudget::Require(static_cast<uint64_t>(contents.Size()) + count, "Reading standard input");
        contents.WriteBuffer(chunk.data(), static_cast<int64_t>(count));
        // Runs the check once, as soon as enough bytes have come, so a check that throws ends
        // reading after the first chunk rather than at the end of the pipe.
        if (!checked && static_cast<size_t>(contents.Size()) >= CliSignatureBytes) {
            checked = true;
            CheckFirstBytes(contents, check);
        }
    }
    if (std::ferror(stdin) != 0) {
        throw EReadError("Cannot read standard input");
    }
    // Input shorter than CliSignatureBytes still gets its check, on what there is.
    if (!checked) {
        CheckFirstBytes(contents, check);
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
    // Reports go to standard error when the data itself goes to standard output, so the two never
    // mix.
    return IsStandardStream(outputFileName) ? stderr : stdout;
}

bool IsSameCliFile(const std::string& first, const std::string& second)
{
    // "-" is never counted as the same file as anything.
    if (IsStandardStream(first) || IsStandardStream(second)) {
        return false;
    }
    std::error_code error;
    // An error, such as an output file that does not exist yet, counts as not the same.
    return std::filesystem::equivalent(first, second, error) && !error;
}

int RefuseOutputThatIsTheInput(const std::string& command, const std::string& input, const std::string& output)
{
    if (!IsSameCliFile(input, output)) {
        return 0;
    }
    return CliUsageError(command, "the output '" + output + "' is the input file; write to another file");
}
