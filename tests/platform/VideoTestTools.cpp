/*
 * Helpers for the video tests: they run external programs through posix_spawnp without a shell,
 * read and write whole files, hold the table of test colours, write raw frames for ffmpeg and read
 * single values from ffprobe. RunProgram is the base of ProbeValue and of the tests' calls to
 * ffmpeg; the child's standard input and error always go to /dev/null, and standard output goes to
 * /dev/null too unless it is captured.
 */
#include "tests/platform/VideoTestTools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

bool ProgramAvailable(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // With no PATH set, the search falls back to /usr/bin and /bin; empty entries are skipped
    // instead of meaning the current folder.
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // Only execute permission is checked, so any executable entry with that name counts.
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

int RunProgram(const std::vector<std::string>& args, std::string* output)
{
    std::vector<char*> argv;
    for (const std::string& a : args) {
        // argv points into the caller's strings, which stay alive for the whole call; const_cast
        // is needed only because posix_spawnp takes char* arguments.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (output != nullptr && ::pipe(pipeFds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output != nullptr) {
        // In the child, the pipe's write end becomes standard output and both original descriptors
        // are closed, so the child holds no extra copies.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipeFds[1]);
        if (spawned == 0) {
            char buffer[4096];
            ssize_t n = 0;
            // All output is read before waitpid, so a child that fills the pipe is never left
            // blocked while the parent waits for it.
            while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
                output->append(buffer, static_cast<size_t>(n));
            }
        }
        ::close(pipeFds[0]);
    }
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // A child killed by a signal gives -1, the same as a failed start or wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        // Write failures throw, so a full or missing folder stops the test instead of handing
        // ffmpeg a short input.
        throw std::runtime_error("cannot write " + path);
    }
}

const std::vector<TestColor>& TestColors()
{
    // Built once on first call; callers index it modulo its size.
    static const std::vector<TestColor> colors = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
    };
    return colors;
}

void WriteSolidFrames(const std::string& path, int width, int height, const std::vector<TestColor>& colors)
{
    std::vector<uint8_t> bytes;
    for (const TestColor& c : colors) {
        for (int i = 0; i < width * height; ++i) {
            // Red, green, blue order, which matches "-pix_fmt rgb24" in VideoFiles::Make; each
            // frame is width × height × 3 bytes.
            bytes.push_back(c.r);
            bytes.push_back(c.g);
            bytes.push_back(c.b);
        }
    }
    WriteFileBytes(path, bytes);
}

std::string ProbeValue(const std::string& file, const std::string& key, bool countFrames)
{
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream=" + key, "-of", "default=noprint_wrappers=1"};
    if (countFrames) {
        // -count_frames goes straight after the program name, ahead of the other options.
        args.insert(args.begin() + 1, "-count_frames");
    }
    args.push_back(file);
    std::string output;
    if (RunProgram(args, &output) != 0) {
        return "";
    }
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind at position 0 is a prefix test, so only lines starting with "key=" match, and the
        // text after "=" is returned.
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    // An empty string means either ffprobe failed or the key was not in its output.
    return "";
}
