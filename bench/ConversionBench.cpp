// Colour reduction of a 1024 x 768 photograph: octree palette with Floyd-Steinberg dithering.
//
//   OctreeFloydSteinberg/InProcess   ReduceToPalette on the decoded picture (what the editor does
//                                    when a picture becomes a frame)
//   PillowFastOctreeFloydSteinberg   Pillow's fast octree, then its Floyd-Steinberg remap, timed
//                                    inside Python (the in-process peer)
//   CliMake/WholeProcess             flipvane-cli make OUT.gif PHOTO: start, decode, reduce, encode
//   ImageMagickConvert/WholeProcess  convert PHOTO -dither FloydSteinberg -colors 256 OUT.gif
//
// Counters: Mpix/s (megapixels of the photograph per second) and PSNR_dB of the result's first
// frame against the photograph. The corpus comes from bench/make-corpus.sh; scripts/bench.sh
// sets FLIPVANE_BENCH_CORPUS and FLIPVANE_CLI.

#include "gif/GIFImage.h"
#include "gif/TGIFImageList.h"
#include "gif/TGIFSubImage.h"
#include "imaging/ReduceToPalette.h"
#include "platform/TBitmap.h"
#include "platform/TPicture.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string Env(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string CorpusFile(const std::string& name) { return Env("FLIPVANE_BENCH_CORPUS", "bench/corpus") + "/" + name; }
std::string Photo() { return CorpusFile("photo-1024x768.png"); }
std::string OutputFile(const std::string& name) { return Env("TMPDIR", "/tmp") + "/flipvane-bench-" + name; }

// The photograph as a 24-bit bitmap, read once.
const TBitmap& Original()
{
    static const std::unique_ptr<TBitmap> bitmap = [] {
        TPicture picture;
        picture.LoadFromFile(Photo());
        auto loaded = std::make_unique<TBitmap>();
        loaded->Assign(picture.Graphic());
        loaded->SetPixelFormat(TPixelFormat::pf24bit);
        return loaded;
    }();
    return *bitmap;
}

double Psnr(const TBitmap& original, const std::function<TColor(int, int)>& result)
{
    double squared = 0;
    for (int y = 0; y < original.Height(); ++y) {
        for (int x = 0; x < original.Width(); ++x) {
            const TColor a = original.PixelColor(x, y);
            const TColor b = result(x, y);
            const double dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b), db = GetBValue(a) - GetBValue(b);
            squared += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = squared / (3.0 * original.Width() * original.Height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// PSNR of the first frame of a GIF file against the photograph (0 when it cannot be read).
double GifPsnr(const std::string& fileName)
{
    try {
        TGIFImage image;
        image.LoadFromFile(fileName);
        TGIFSubImage& frame = *image.FrameList().FrameAt(0);
        return Psnr(Original(), [&](int x, int y) {
            return x < frame.FrameWidth() && y < frame.FrameHeight() ? frame.ActiveTable().ColorAt(frame.PixelAt(x, y)) : clBlack;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot read %s: %s\n", fileName.c_str(), e.what());
        return 0;
    }
}

// Runs a program (no shell) and waits for it; returns its exit status, -1 when it did not run.
int RunProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

void SetRate(benchmark::State& state)
{
    const double pixels = static_cast<double>(Original().Width()) * Original().Height();
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void OctreeFloydSteinberg_InProcess(benchmark::State& state)
{
    TBitmap source;
    std::unique_ptr<TBitmap> result;
    for (auto _ : state) {
        state.PauseTiming();
        source.Assign(&Original());
        // Assign shares the pixels; the first row access would copy them. Take the private copy
        // here, as set-up: a picture being converted normally has its pixels to itself.
        source.ScanLine(0);
        state.ResumeTiming();
        result = ReduceToPalette(source, crOctree, dtFloydSteinberg, 8);
        benchmark::DoNotOptimize(result.get());
    }
    SetRate(state);
    state.counters["PSNR_dB"] = Psnr(Original(), [&](int x, int y) { return result->PixelColor(x, y); });
}

void PillowFastOctreeFloydSteinberg(benchmark::State& state)
{
    // Times the two Pillow calls inside Python and hands the seconds back; loading the picture and
    // starting Python are not counted, as they are not for the in-process run above. Both count
    // processor time, which a busy machine disturbs least.
    const std::string output = OutputFile("pillow.gif");
    const std::string timing = OutputFile("pillow.time");
    const std::string script =
        "import sys, time\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB'); im.load()\n"
        "t = time.process_time()\n"
        "p = im.quantize(256, method=Image.Quantize.FASTOCTREE)\n"
        "q = im.quantize(palette=p, dither=Image.Dither.FLOYDSTEINBERG)\n"
        "t = time.process_time() - t\n"
        "q.save(sys.argv[2])\n"
        "open(sys.argv[3], 'w').write(repr(t))\n";
    for (auto _ : state) {
        if (RunProgram({"/usr/bin/python3", "-c", script, Photo(), output, timing}) != 0) {
            state.SkipWithError("python3 with PIL (python3-pil) did not run");
            return;
        }
        double seconds = 0;
        std::ifstream(timing) >> seconds;
        state.SetIterationTime(seconds);
    }
    SetRate(state);
    state.counters["PSNR_dB"] = GifPsnr(output);
}

void CliMake_WholeProcess(benchmark::State& state)
{
    const std::string output = OutputFile("cli.gif");
    for (auto _ : state) {
        if (RunProgram({Env("FLIPVANE_CLI", "flipvane-cli"), "make", output, Photo()}) != 0) {
            state.SkipWithError("flipvane-cli make failed (set FLIPVANE_CLI)");
            return;
        }
    }
    SetRate(state);
    state.counters["PSNR_dB"] = GifPsnr(output);
}

// ImageMagick's own binary, in preference to any wrapper named convert earlier on the PATH.
std::string ImageMagickConvert()
{
    return access("/usr/bin/convert-im6.q16", X_OK) == 0 ? "/usr/bin/convert-im6.q16" : "convert";
}

void ImageMagickConvert_WholeProcess(benchmark::State& state)
{
    // ImageMagick 6 reads options in order: the dither setting has to come before -colors.
    const std::string output = OutputFile("imagemagick.gif");
    for (auto _ : state) {
        if (RunProgram({ImageMagickConvert(), Photo(), "-dither", "FloydSteinberg", "-colors", "256", output}) != 0) {
            state.SkipWithError("ImageMagick's convert did not run");
            return;
        }
    }
    SetRate(state);
    state.counters["PSNR_dB"] = GifPsnr(output);
}

}  // namespace

BENCHMARK(OctreeFloydSteinberg_InProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PillowFastOctreeFloydSteinberg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
// Whole-process runs are timed by the wall clock: start-up, reading and writing files included.
BENCHMARK(CliMake_WholeProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(ImageMagickConvert_WholeProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

BENCHMARK_MAIN();
