// Animation optimisation against gifsicle, on every GIF of the bench corpus, in one run.
//
//   Flipvane/WholeProcess/FILE          flipvane-cli optimize FILE OUT: what the editor's Optimize
//                                       command does with every box ticked (one global colour
//                                       table, tables sorted, repeated pixels made transparent,
//                                       transparent borders cropped), plus starting, decoding and
//                                       encoding
//   FlipvaneNoColorMap/WholeProcess/FILE  the same with --no-color-map: colour tables kept, so the
//                                       result is exact even with more than 256 colours in use
//   GifsicleO2/WholeProcess/FILE        gifsicle -O2 FILE -o OUT
//   GifsicleO3/WholeProcess/FILE        gifsicle -O3 FILE -o OUT
//   OptimizeOnly/InProcess/FILE         OptimizeColorTables and OptimizeFrames on a loaded document
//   SideBySide/WholeProcess/FILE        flipvane-cli optimize and gifsicle -O2 taking turns, each
//                                       run timed on its own: both meet the same moments of a busy
//                                       or quiet machine. Reports the median of each and their ratio.
//
// Counters: in_bytes and out_bytes (file sizes). A table at the end sets every result against
// gifsicle -O2 on the same file. The corpus comes from bench/make-corpus.sh; scripts/bench.sh sets
// FLIPVANE_BENCH_CORPUS and FLIPVANE_CLI.

#include "bench/QuietProgram.h"
#include "gif/GIFImage.h"
#include "platform/Stream.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Env(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string Corpus()
{
    return Env("FLIPVANE_BENCH_CORPUS", "bench/corpus");
}

std::string OutputFile(const std::string& tool, const std::string& input)
{
    return Env("TMPDIR", "/tmp") + "/flipvane-optimize-bench-" + tool + "-" + input;
}

std::vector<std::string> CorpusGifs()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(Corpus().c_str())) {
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

int64_t FileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// Runs a program (no shell) and waits for it; returns its exit status, -1 when it did not run. The
// tools' reports would mix into the benchmark's table; their errors still show.
int RunProgram(const std::vector<std::string>& argv) { return RunQuietly(argv, true).ExitStatus; }

void SetSizes(benchmark::State& state, const std::string& input, const std::string& output)
{
    state.counters["in_bytes"] = static_cast<double>(FileSize(input));
    state.counters["out_bytes"] = static_cast<double>(FileSize(output));
}

void WholeProcess(benchmark::State& state, const std::string& name, const std::string& tool,
                  const std::vector<std::string>& command, const std::string& output)
{
    const std::string input = Corpus() + "/" + name;
    for (auto _ : state) {
        if (RunProgram(command) != 0) {
            state.SkipWithError((tool + " did not run").c_str());
            return;
        }
    }
    SetSizes(state, input, output);
}

void Flipvane(benchmark::State& state, const std::string& name, bool colorMap)
{
    const std::string input = Corpus() + "/" + name;
    const std::string output = OutputFile(colorMap ? "flipvane" : "flipvane-no-color-map", name);
    std::vector<std::string> command = {Env("FLIPVANE_CLI", "flipvane-cli"), "optimize"};
    if (!colorMap) {
        command.push_back("--no-color-map");
    }
    command.push_back(input);
    command.push_back(output);
    WholeProcess(state, name, "flipvane-cli optimize (set FLIPVANE_CLI)", command, output);
}

void Gifsicle(benchmark::State& state, const std::string& name, const std::string& level)
{
    const std::string input = Corpus() + "/" + name;
    const std::string output = OutputFile("gifsicle" + level, name);
    WholeProcess(state, name, "gifsicle", {"gifsicle", level, input, "-o", output}, output);
}

void OptimizeOnly(benchmark::State& state, const std::string& name)
{
    TMemoryStream file;
    file.LoadFromFile(Corpus() + "/" + name);
    for (auto _ : state) {
        state.PauseTiming();
        TGIFImage image;
        file.Seek(0, TSeekOrigin::soBeginning);
        image.LoadFromStream(file);
        state.ResumeTiming();
        image.OptimizeColorTables();
        image.OptimizeFrames(ofSortTables | ofMergeUnchanged | ofCropTransparent);
        benchmark::DoNotOptimize(image.FrameList().ItemCount());
    }
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds the command took, or a negative number when it failed.
double TimedRun(const std::vector<std::string>& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (RunProgram(command) != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void SideBySide(benchmark::State& state, const std::string& name)
{
    const std::string input = Corpus() + "/" + name;
    const std::vector<std::string> flipvane = {Env("FLIPVANE_CLI", "flipvane-cli"), "optimize", input,
                                               OutputFile("side-flipvane", name)};
    const std::vector<std::string> gifsicle = {"gifsicle", "-O2", input, "-o", OutputFile("side-gifsicle", name)};
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        // Who goes first alternates, so that neither always runs with the other's files in cache.
        const bool oursFirst = ours.size() % 2 == 0;
        const double first = TimedRun(oursFirst ? flipvane : gifsicle);
        const double second = TimedRun(oursFirst ? gifsicle : flipvane);
        if (first < 0 || second < 0) {
            state.SkipWithError("flipvane-cli (set FLIPVANE_CLI) or gifsicle did not run");
            return;
        }
        ours.push_back(oursFirst ? first : second);
        theirs.push_back(oursFirst ? second : first);
    }
    const double oursMedian = Median(ours);
    const double theirsMedian = Median(theirs);
    state.counters["flipvane_ms"] = oursMedian;
    state.counters["gifsicle_O2_ms"] = theirsMedian;
    state.counters["ratio"] = theirsMedian > 0 ? oursMedian / theirsMedian : 0;
}

// Collects every result for the table at the end, besides the usual console output.
class TableReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        double Milliseconds = 0;
        double OutBytes = 0;
        double InBytes = 0;
    };
    // results[input][tool]
    std::map<std::string, std::map<std::string, Result>> Results;
    // medians of the runs taking turns: input -> (flipvane-cli, gifsicle -O2)
    std::map<std::string, std::pair<double, double>> SideBySideResults;

    static double Counter(const Run& run, const char* name)
    {
        const auto found = run.counters.find(name);
        return found != run.counters.end() ? found->second.value : 0;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const size_t first = name.find('/');
            const size_t last = name.rfind('/');
            if (first == std::string::npos || last == first) {
                continue;
            }
            const std::string tool = name.substr(0, first);
            if (tool == "SideBySide") {
                SideBySideResults[name.substr(last + 1)] = {Counter(run, "flipvane_ms"), Counter(run, "gifsicle_O2_ms")};
                continue;
            }
            Result& result = Results[name.substr(last + 1)][tool];
            result.Milliseconds = run.GetAdjustedRealTime();
            const auto out = run.counters.find("out_bytes");
            const auto in = run.counters.find("in_bytes");
            result.OutBytes = out != run.counters.end() ? out->second.value : 0;
            result.InBytes = in != run.counters.end() ? in->second.value : 0;
        }
    }

    void PrintTable() const
    {
        std::printf("\n| input | input bytes | tool | time ms | output bytes | size / gifsicle -O2 | time / gifsicle -O2 |\n");
        std::printf("|---|---:|---|---:|---:|---:|---:|\n");
        for (const auto& [input, tools] : Results) {
            const auto reference = tools.find("GifsicleO2");
            for (const auto& [tool, result] : tools) {
                std::printf("| %s | %.0f | %s | %.1f | %.0f |", input.c_str(), result.InBytes, tool.c_str(),
                            result.Milliseconds, result.OutBytes);
                if (reference != tools.end() && reference->second.OutBytes > 0 && result.OutBytes > 0) {
                    std::printf(" %.3f |", result.OutBytes / reference->second.OutBytes);
                } else {
                    std::printf(" |");
                }
                if (reference != tools.end() && reference->second.Milliseconds > 0) {
                    std::printf(" %.3f |\n", result.Milliseconds / reference->second.Milliseconds);
                } else {
                    std::printf(" |\n");
                }
            }
        }
        if (SideBySideResults.empty()) {
            return;
        }
        std::printf("\n| input | flipvane-cli optimize, median ms | gifsicle -O2, median ms | time / gifsicle -O2 |\n");
        std::printf("|---|---:|---:|---:|\n");
        for (const auto& [input, medians] : SideBySideResults) {
            std::printf("| %s | %.1f | %.1f | %.3f |\n", input.c_str(), medians.first, medians.second,
                        medians.second > 0 ? medians.first / medians.second : 0.0);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> inputs = CorpusGifs();
    if (inputs.empty()) {
        std::fprintf(stderr, "no GIF files in %s (run bench/make-corpus.sh)\n", Corpus().c_str());
    }
    for (const std::string& name : inputs) {
        benchmark::RegisterBenchmark(("Flipvane/WholeProcess/" + name).c_str(),
                                     [name](benchmark::State& s) { Flipvane(s, name, true); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
        benchmark::RegisterBenchmark(("FlipvaneNoColorMap/WholeProcess/" + name).c_str(),
                                     [name](benchmark::State& s) { Flipvane(s, name, false); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
        benchmark::RegisterBenchmark(("GifsicleO2/WholeProcess/" + name).c_str(),
                                     [name](benchmark::State& s) { Gifsicle(s, name, "-O2"); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
        benchmark::RegisterBenchmark(("GifsicleO3/WholeProcess/" + name).c_str(),
                                     [name](benchmark::State& s) { Gifsicle(s, name, "-O3"); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
        benchmark::RegisterBenchmark(("SideBySide/WholeProcess/" + name).c_str(),
                                     [name](benchmark::State& s) { SideBySide(s, name); })
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
        benchmark::RegisterBenchmark(("OptimizeOnly/InProcess/" + name).c_str(),
                                     [name](benchmark::State& s) { OptimizeOnly(s, name); })
            ->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
