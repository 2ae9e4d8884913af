// flipvane-cli optimize against gifsicle -O3 on real GIF files (bench/make-optimizer-corpus.sh:
// GIFs Debian packages ship, and octree and ffmpeg makes of a terminal recording), in one run.
//
// For every file: its size, the sizes flipvane-cli optimize and gifsicle -O3 write, their ratio,
// the processor time each took (user and system time of the process, the least of a few runs),
// and whether flipvane's output plays as the input does: same logical screen, and read by giflib
// and composed frame by frame (GIF89a disposal), the same screens for the same time, and
// composed by gifsicle as it composes the input. The totals
// line sets the sums against each other.
//
//   FLIPVANE_OPTIMIZER_CORPUS  the folder of GIF files (default bench/corpus/optimizer)
//   FLIPVANE_CLI               the flipvane-cli to run (scripts/bench.sh sets it)
//   FLIPVANE_BENCH_RUNS        runs per tool and file, the least time counts (default 3)

#include "bench/QuietProgram.h"
#include "tests/interop/GiflibPeer.h"
#include "tests/interop/GiflibScreens.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each file should come out at most this much larger than gifsicle -O3 makes it.
constexpr double FileRatioGoal = 1.05;

std::string Env(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::vector<std::string> GifsIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0) {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The processor time a program (no shell, output discarded) took in milliseconds, negative when
// it did not run or failed.
double ProcessorMilliseconds(const std::vector<std::string>& argv)
{
    const QuietRun run = RunQuietly(argv);
    return run.ExitStatus == 0 ? run.ProcessorMs : -1;
}

// The least processor time of `runs` runs: the run least disturbed by the rest of the machine.
double LeastMilliseconds(const std::vector<std::string>& argv, int runs)
{
    double least = -1;
    for (int i = 0; i < runs; ++i) {
        const double ms = ProcessorMilliseconds(argv);
        if (ms < 0) {
            return -1;
        }
        least = least < 0 ? ms : std::min(least, ms);
    }
    return least;
}

// "" when `output` plays as `input` does, else what differs.
std::string PlaybackDifference(const std::vector<uint8_t>& input, const std::vector<uint8_t>& output)
{
    const PeerImage before = GiflibDecode(input);
    const PeerImage after = GiflibDecode(output);
    if (!after.Error.empty()) {
        return "giflib: " + after.Error;
    }
    if (before.Width != after.Width || before.Height != after.Height) {
        return "screen size";
    }
    return giflibscreens::SameTimeline(giflibscreens::Timeline(before), giflibscreens::Timeline(after)) ? ""
                                                                                                       : "screens or times";
}

// "" when gifsicle composes `output` as it composes `input` (both unoptimised by gifsicle, which
// decodes every frame and draws it over the ones before, then read by giflib), else what differs:
// gifsicle decodes flipvane's image data as giflib does.
std::string GifsicleDifference(const std::string& input, const std::string& output, const std::string& scratch)
{
    const std::string inputFull = scratch + "input-unoptimized.gif";
    const std::string outputFull = scratch + "output-unoptimized.gif";
    if (RunQuietly({"gifsicle", "--unoptimize", input, "-o", inputFull}).ExitStatus != 0) {
        return "";  // gifsicle cannot unoptimise the input: nothing to compare with
    }
    if (RunQuietly({"gifsicle", "--unoptimize", output, "-o", outputFull}).ExitStatus != 0) {
        return "gifsicle cannot read it";
    }
    return giflibscreens::SameTimeline(giflibscreens::Timeline(GiflibDecode(FileBytes(inputFull))),
                                       giflibscreens::Timeline(GiflibDecode(FileBytes(outputFull))))
               ? ""
               : "gifsicle: screens or times";
}

struct Row {
    std::string Name;
    int64_t Input = 0;
    int64_t Flipvane = 0;
    int64_t Gifsicle = 0;
    double FlipvaneMs = 0;
    double GifsicleMs = 0;
    std::string Difference;
};

void PrintRow(const Row& row)
{
    const double ratio = row.Gifsicle > 0 ? static_cast<double>(row.Flipvane) / static_cast<double>(row.Gifsicle) : 0;
    std::printf("| %s | %lld | %lld | %lld | %.3f%s | %.1f | %.1f | %s |\n", row.Name.c_str(),
                static_cast<long long>(row.Input), static_cast<long long>(row.Flipvane),
                static_cast<long long>(row.Gifsicle), ratio, ratio > FileRatioGoal ? " (over)" : "", row.FlipvaneMs,
                row.GifsicleMs,
                row.Difference.empty() ? (row.Flipvane <= row.Input ? "same" : "same, but larger than the input")
                                       : row.Difference.c_str());
    std::fflush(stdout);
}

}  // namespace

int main()
{
    const std::string corpus = Env("FLIPVANE_OPTIMIZER_CORPUS", "bench/corpus/optimizer");
    const std::string cli = Env("FLIPVANE_CLI", "flipvane-cli");
    const int runs = std::max(1, std::atoi(Env("FLIPVANE_BENCH_RUNS", "3").c_str()));
    const std::string scratch = Env("TMPDIR", "/tmp") + "/flipvane-optimizer-bench-";
    const std::vector<std::string> names = GifsIn(corpus);
    if (names.empty()) {
        std::fprintf(stderr, "no GIF files in %s (run bench/make-optimizer-corpus.sh)\n", corpus.c_str());
        return 1;
    }
    std::printf("| file | input bytes | flipvane-cli optimize | gifsicle -O3 | flipvane / gifsicle | flipvane ms | "
                "gifsicle ms | plays as the input |\n|---|---:|---:|---:|---:|---:|---:|---|\n");
    Row total{"total"};
    int failures = 0;
    int overGoal = 0;
    double worstRatio = 0;
    std::string worstName;
    for (const std::string& name : names) {
        const std::string input = corpus + "/" + name;
        const std::string ours = scratch + "flipvane.gif";
        const std::string theirs = scratch + "gifsicle.gif";
        Row row{name};
        row.FlipvaneMs = LeastMilliseconds({cli, "optimize", input, ours}, runs);
        row.GifsicleMs = LeastMilliseconds({"gifsicle", "-O3", input, "-o", theirs}, runs);
        if (row.FlipvaneMs < 0 || row.GifsicleMs < 0) {
            std::printf("| %s | failed to run %s |\n", name.c_str(), row.FlipvaneMs < 0 ? cli.c_str() : "gifsicle");
            ++failures;
            continue;
        }
        const std::vector<uint8_t> original = FileBytes(input);
        const std::vector<uint8_t> optimized = FileBytes(ours);
        row.Input = static_cast<int64_t>(original.size());
        row.Flipvane = static_cast<int64_t>(optimized.size());
        row.Gifsicle = static_cast<int64_t>(FileBytes(theirs).size());
        row.Difference = PlaybackDifference(original, optimized);
        if (row.Difference.empty()) {
            row.Difference = GifsicleDifference(input, ours, scratch);
        }
        failures += row.Difference.empty() && row.Flipvane <= row.Input ? 0 : 1;
        PrintRow(row);
        const double ratio = row.Gifsicle > 0 ? static_cast<double>(row.Flipvane) / static_cast<double>(row.Gifsicle) : 0;
        overGoal += ratio > FileRatioGoal ? 1 : 0;
        if (ratio > worstRatio) {
            worstRatio = ratio;
            worstName = name;
        }
        total.Input += row.Input;
        total.Flipvane += row.Flipvane;
        total.Gifsicle += row.Gifsicle;
        total.FlipvaneMs += row.FlipvaneMs;
        total.GifsicleMs += row.GifsicleMs;
    }
    total.Difference = failures == 0 ? "" : std::to_string(failures) + " files differ, grew or failed";
    PrintRow(total);
    std::printf("\nsize flipvane / gifsicle: %.3f in total, %.3f at worst (%s), %d files over %.2f; processor time "
                "flipvane / gifsicle: %.2f\n",
                total.Gifsicle > 0 ? static_cast<double>(total.Flipvane) / static_cast<double>(total.Gifsicle) : 0,
                worstRatio, worstName.c_str(), overGoal, FileRatioGoal,
                total.GifsicleMs > 0 ? total.FlipvaneMs / total.GifsicleMs : 0);
    return 0;
}
