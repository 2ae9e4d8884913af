#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

void ExerciseSeekableStream(TStream& stream)
{
    stream.WriteBuffer("GIF89a", 6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(stream.Size(), 6);

    // The reader steps back one byte after peeking.
    stream.Seek(-1, TSeekOrigin::soCurrent);
    char last = 0;
    EXPECT_EQ(stream.Read(&last, 1), 1);
    EXPECT_EQ(last, 'a');

    // Reading at the end gives nothing; ReadBuffer insists and raises.
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);

    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(buffer, 8), 6);
    EXPECT_EQ(std::memcmp(buffer, "GIF89a", 6), 0);

    // Seeking before the start lands on the start.
    stream.Seek(-100, TSeekOrigin::soCurrent);
    EXPECT_EQ(stream.Position(), 0);
}

} // namespace

TEST(Streams, MemoryStreamReadsWritesAndSeeks)
{
    TMemoryStream stream;
    ExerciseSeekableStream(stream);
}

TEST(Streams, FileStreamReadsWritesAndSeeks)
{
    TempDir dir;
    TFileStream stream(dir.File("a.bin"), TFileMode::fmCreate);
    ExerciseSeekableStream(stream);
}

TEST(Streams, FileErrorsNameTheFile)
{
    try {
        TFileStream stream("/nonexistent/folder/x.gif", TFileMode::fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find("/nonexistent/folder/x.gif"), std::string::npos);
    }
    EXPECT_THROW(TFileStream("/nonexistent/folder/x.gif", TFileMode::fmCreate), EFCreateError);
}

// A folder opens for reading and then fails every read; a pipe or a device has no size, and a pipe
// nobody writes to would keep the open waiting. Each is refused by name before it is opened.
TEST(Streams, OnlyRegularFilesOpen)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {dir.Path(), "Is a directory"}, {dir.File("pipe"), "Not a regular file"}, {"/dev/zero", "Not a regular file"}};
    for (const auto& [path, reason] : refused) {
        for (TFileMode mode : {TFileMode::fmOpenRead, TFileMode::fmOpenReadWrite}) {
            try {
                TFileStream stream(path, mode);
                ADD_FAILURE() << "opened " << path;
            } catch (const EFOpenError& e) {
                EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". " + reason);
            }
        }
        TMemoryStream contents;
        EXPECT_THROW(contents.LoadFromFile(path), EFOpenError) << path;
    }
}

TEST(Streams, MemoryStreamRoundTripsThroughAFile)
{
    TempDir dir;
    TMemoryStream out;
    out.WriteBuffer("hello", 5);
    out.SaveToFile(dir.File("h.txt"));

    TMemoryStream in;
    in.LoadFromFile(dir.File("h.txt"));
    ASSERT_EQ(in.Size(), 5);
    EXPECT_EQ(std::memcmp(in.Memory(), "hello", 5), 0);
    EXPECT_EQ(in.Position(), 0);
}
