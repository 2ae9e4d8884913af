#include "platform/Exceptions.h"
#include "platform/ReplaceFileContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void Replace(const std::string& path, const std::string& text)
{
    ReplaceFileContents(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t FileCount(const std::string& folder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Files of this process larger than the limit cannot be written, as on a full disk, while the
// object lives (the signal that would end the process is ignored meanwhile, as a full disk sends
// none).
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace

TEST(ReplaceFileContents, MakesAndReplacesWholeFiles)
{
    TempDir dir;
    const std::string path = dir.File("a.gif");
    Replace(path, "first");
    EXPECT_EQ(Contents(path), "first");
    // A new file is as readable as any other the user makes, not private like a temporary file.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    Replace(path, "second, longer");
    EXPECT_EQ(Contents(path), "second, longer");
    Replace(path, "");
    EXPECT_EQ(Contents(path), "");
    EXPECT_EQ(FileCount(dir.Path()), 1u);
}

TEST(ReplaceFileContents, AFailedWriteLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.File("a.gif");
    Replace(path, "old");
    {
        FullDisk full(8);
        EXPECT_THROW(Replace(path, "more than eight bytes"), EWriteError);
    }
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(FileCount(dir.Path()), 1u) << "no temporary file stays";

    EXPECT_THROW(Replace(dir.File("no folder/a.gif"), "x"), EFCreateError);
    EXPECT_THROW(Replace(dir.Path(), "x"), EFCreateError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path()));
}

// A program ended by a signal while it writes leaves the old file and no temporary file. The
// signal here comes from a file size limit exceeded by the write itself (SIGXFSZ, whose default
// action ends the program), the one that can be made to arrive in the middle of the write; Ctrl+C
// and SIGTERM go through the same handler.
TEST(ReplaceFileContents, AProgramEndedWhileWritingLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.File("a.gif");
    Replace(path, "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 8;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        try {
            Replace(path, "more than eight bytes");
        } catch (...) {
        }
        _exit(0);  // not reached when the signal ends the write
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(FileCount(dir.Path()), 1u) << "no temporary file stays";
}

// Saving through a symbolic link writes its file; the link stays a link.
TEST(ReplaceFileContents, ALinkKeepsPointingAtItsFileWithTheNewContents)
{
    TempDir dir;
    const std::string target = dir.File("real.gif");
    const std::string link = dir.File("link.gif");
    Replace(target, "old");
    std::filesystem::create_symlink(target, link);
    Replace(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(FileCount(dir.Path()), 2u);
}

// A pipe (or a device) is written in place: renaming a file over it would replace it.
TEST(ReplaceFileContents, PipesAreWrittenInPlace)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    // Opening a pipe waits for the other end: a reader opened without waiting comes first.
    const int readEnd = open(dir.File("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    Replace(dir.File("pipe"), "through the pipe");
    char buffer[32] = {};
    EXPECT_EQ(read(readEnd, buffer, sizeof buffer), 16);
    close(readEnd);
    EXPECT_EQ(std::string(buffer), "through the pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe")));
}
