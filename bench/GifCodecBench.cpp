// Decoding and encoding speed of this engine against giflib on the same files, in one run.
// Inputs come from bench/make-corpus.sh (bench/corpus/, or the folder in FLIPVANE_BENCH_CORPUS).
// After the timings a summary gives megapixels per second, the ratio to giflib and the peak
// memory of loading each file.

#include "gif/GIFImage.h"
#include "platform/Stream.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CorpusFile {
    std::string Name;
    std::string Path;
    std::vector<uint8_t> Bytes;
    double Megapixels = 0;     // sum of the frames' pixels, in millions
    int64_t PixelBytes = 0;    // the same in bytes, as the document holds them
};

std::vector<CorpusFile>& Corpus()
{
    static std::vector<CorpusFile> files;
    return files;
}

// --- giflib as the peer ----------------------------------------------------------------------

struct ReadCursor {
    const std::vector<uint8_t>* Bytes;
    size_t Position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* cursor = static_cast<ReadCursor*>(gif->UserData);
    const size_t n = std::min<size_t>(static_cast<size_t>(count), cursor->Bytes->size() - cursor->Position);
    std::memcpy(buffer, cursor->Bytes->data() + cursor->Position, n);
    cursor->Position += n;
    return static_cast<int>(n);
}

int WriteToMemory(GifFileType* gif, const GifByteType* buffer, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), buffer, buffer + count);
    return count;
}

GifFileType* GiflibSlurp(const std::vector<uint8_t>& bytes)
{
    ReadCursor cursor{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&cursor, &ReadFromMemory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        std::fprintf(stderr, "giflib cannot read the file\n");
        std::exit(1);
    }
    gif->UserData = nullptr;
    return gif;
}

// Writes a slurped file back with giflib's line interface, as an application would.
void GiflibWrite(const GifFileType* source, std::vector<uint8_t>& out)
{
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &WriteToMemory, &error);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, source->SWidth, source->SHeight, source->SColorResolution, source->SBackGroundColor,
                      source->SColorMap);
    for (int i = 0; i < source->ImageCount; ++i) {
        const SavedImage& image = source->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == GRAPHICS_EXT_FUNC_CODE) {
                EGifPutExtension(gif, block.Function, block.ByteCount, block.Bytes);
            }
        }
        const GifImageDesc& d = image.ImageDesc;
        EGifPutImageDesc(gif, d.Left, d.Top, d.Width, d.Height, d.Interlace, d.ColorMap);
        if (gif->Image.ColorMap != nullptr && d.ColorMap != nullptr) {
            // giflib keeps a copy of the last local map and does not free it itself.
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        if (d.Interlace) {
            static const int starts[] = {0, 4, 2, 1};
            static const int steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = starts[pass]; y < d.Height; y += steps[pass]) {
                    EGifPutLine(gif, image.RasterBits + static_cast<size_t>(y) * d.Width, d.Width);
                }
            }
        } else {
            EGifPutLine(gif, image.RasterBits, d.Width * d.Height);
        }
    }
    EGifCloseFile(gif, &error);
}

// --- benchmarks ------------------------------------------------------------------------------

void SetRate(benchmark::State& state, const CorpusFile& file)
{
    state.counters["MP/s"] =
        benchmark::Counter(file.Megapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void DecodeFlipvane(benchmark::State& state, const CorpusFile* file)
{
    for (auto _ : state) {
        TGIFImage image;
        TReadOnlyMemoryStream stream(file->Bytes.data(), static_cast<int64_t>(file->Bytes.size()));
        image.LoadFromStream(stream);
        benchmark::DoNotOptimize(image.FrameList().ItemCount());
    }
    SetRate(state, *file);
}

void DecodeGiflib(benchmark::State& state, const CorpusFile* file)
{
    for (auto _ : state) {
        GifFileType* gif = GiflibSlurp(file->Bytes);
        benchmark::DoNotOptimize(gif->ImageCount);
        int error = 0;
        DGifCloseFile(gif, &error);
    }
    SetRate(state, *file);
}

void EncodeFlipvane(benchmark::State& state, const CorpusFile* file)
{
    TGIFImage image;
    TReadOnlyMemoryStream in(file->Bytes.data(), static_cast<int64_t>(file->Bytes.size()));
    image.LoadFromStream(in);
    TMemoryStream out;
    for (auto _ : state) {
        out.SetSize(0);
        image.SaveToStream(out);
        benchmark::DoNotOptimize(out.Memory());
    }
    state.counters["bytes"] = static_cast<double>(out.Size());
    SetRate(state, *file);
}

void EncodeGiflib(benchmark::State& state, const CorpusFile* file)
{
    GifFileType* gif = GiflibSlurp(file->Bytes);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        GiflibWrite(gif, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    int error = 0;
    DGifCloseFile(gif, &error);
    SetRate(state, *file);
}

// --- peak memory of loading --------------------------------------------------------------------

int64_t StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atoll(line.c_str() + std::strlen(field));
        }
    }
    return -1;
}

// Extra resident memory at the high-water mark while loading, in bytes: measured in a fresh
// process (this program with --measure-peak), so that memory the benchmarks freed does not hide it.
int64_t MeasurePeakHere(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // resets the high-water mark to the current size
    }
    const int64_t before = StatusKilobytes("VmRSS:");
    int64_t peak;
    {
        TGIFImage image;
        TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        image.LoadFromStream(stream);
        peak = StatusKilobytes("VmHWM:");
    }
    return before < 0 || peak < 0 ? -1 : (peak - before) * 1024;
}

int64_t PeakLoadBytes(const std::string& path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string self = "/proc/self/exe";
    std::string flag = "--measure-peak";
    std::string file = path;
    char* argv[] = {self.data(), flag.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[64];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atoll(output.c_str()) : -1;
}

// --- reporting -----------------------------------------------------------------------------------

// Keeps every run's rate so the summary can put each engine next to its peer.
class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With --benchmark_repetitions the median stands for the run; otherwise the one run.
            const auto it = run.counters.find("MP/s");
            if (it == run.counters.end()) {
                continue;
            }
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                rates[name] = it->second.value;
                medians.insert(name);
            } else if (run.run_type == Run::RT_Iteration && medians.count(name) == 0) {
                rates[name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
    std::set<std::string> medians;
};

void LoadCorpus()
{
    const char* override = std::getenv("FLIPVANE_BENCH_CORPUS");
    const std::filesystem::path folder = override != nullptr ? override : FLIPVANE_BENCH_CORPUS_DIR;
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "No corpus in %s: run bench/make-corpus.sh first.\n", folder.c_str());
        std::exit(1);
    }
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".gif") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        CorpusFile file;
        file.Name = path.stem().string();
        file.Path = path.string();
        std::ifstream in(path, std::ios::binary);
        file.Bytes.assign(std::istreambuf_iterator<char>(in), {});
        TGIFImage image;
        TReadOnlyMemoryStream stream(file.Bytes.data(), static_cast<int64_t>(file.Bytes.size()));
        image.LoadFromStream(stream);
        for (int i = 0; i < image.FrameList().ItemCount(); ++i) {
            file.PixelBytes += static_cast<int64_t>(image.FrameList().FrameAt(i)->PixelBufferSize());
        }
        file.Megapixels = static_cast<double>(file.PixelBytes) / 1e6;
        Corpus().push_back(std::move(file));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--measure-peak") == 0) {
        std::printf("%lld\n", static_cast<long long>(MeasurePeakHere(argv[2])));
        return 0;
    }
    LoadCorpus();
    for (const CorpusFile& file : Corpus()) {
        benchmark::RegisterBenchmark(("decode/flipvane/" + file.Name).c_str(), DecodeFlipvane, &file)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/giflib/" + file.Name).c_str(), DecodeGiflib, &file)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode/flipvane/" + file.Name).c_str(), EncodeFlipvane, &file)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode/giflib/" + file.Name).c_str(), EncodeGiflib, &file)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RateCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-22s %-7s %12s %12s %8s %8s\n", "file", "work", "flipvane", "giflib", "ratio", "target");
    for (const CorpusFile& file : Corpus()) {
        for (const char* work : {"decode", "encode"}) {
            const double ours = reporter.rates[std::string(work) + "/flipvane/" + file.Name];
            const double peer = reporter.rates[std::string(work) + "/giflib/" + file.Name];
            const double target = std::strcmp(work, "decode") == 0 ? 1.5 : 1.0;
            if (ours > 0 && peer > 0) {
                std::printf("%-22s %-7s %9.1f MP/s %7.1f MP/s %7.2fx %7.1fx %s\n", file.Name.c_str(), work, ours, peer,
                            ours / peer, target, ours / peer >= target ? "met" : "MISSED");
            }
        }
    }
    std::printf("\n%-22s %14s %14s %14s\n", "file", "pixel bytes", "peak loading", "allowed");
    for (const CorpusFile& file : Corpus()) {
        const int64_t peak = PeakLoadBytes(file.Path);
        const double allowed = 1.2 * static_cast<double>(file.PixelBytes) + 8.0 * 1024 * 1024;
        std::printf("%-22s %11.1f MB %11.1f MB %11.1f MB %s\n", file.Name.c_str(), static_cast<double>(file.PixelBytes) / 1048576.0,
                    static_cast<double>(peak) / 1048576.0, allowed / 1048576.0,
                    peak >= 0 && static_cast<double>(peak) <= allowed ? "met" : "MISSED");
    }
    return 0;
}
