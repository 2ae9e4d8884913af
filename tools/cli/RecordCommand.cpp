// flipvane-cli record OUT.gif: records a region, a window or a monitor of the screen until a
// given time has passed or the user stops it (Ctrl+C, SIGTERM), then makes the recording into an
// animation as the editor's recorder does and writes it.

#include "gif/GIFImage.h"
#include "imaging/BestAnimationOptimization.h"
#include "imaging/RecordedAnimation.h"
#include "platform/Exceptions.h"
#include "platform/MemoryBudget.h"
#include "platform/RecordingSpool.h"
#include "platform/ScreenCapture.h"
#include "platform/ScreenRecorder.h"
#include "platform/Stream.h"
#include "platform/TPicture.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliFiles.h"
#include "tools/cli/CliSizeLimit.h"
#include "tools/cli/ReductionOptions.h"
#include "tools/cli/StreamedGifWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <pthread.h>

namespace {

const char* const RecordUsage =
    "Usage: flipvane-cli record [--help] [--region X,Y,W,H | --window ID | --monitor N] [--fps F]\n"
    "                           [--duration S] [--no-pointer] [--reduction METHOD] [--dither METHOD]\n"
    "                           [--quality Q] [--max-size SIZE] OUT.gif\n"
    "\n"
    "Records the screen into the GIF animation OUT: until S seconds have passed, or until the\n"
    "program is interrupted (Ctrl+C, SIGINT or SIGTERM), which ends the recording and keeps it.\n"
    "The frames are timed by when each picture was taken (each starts at its time rounded to the\n"
    "hundredth), and a screen that stays still makes one frame that lasts as long as it does.\n"
    "\n"
    "  --region X,Y,W,H    the rectangle of W by H pixels at X, Y from the screen's top left\n"
    "  --window ID         the area of the window with this X11 id (decimal or 0x hexadecimal)\n"
    "  --monitor N         the whole monitor N, from 0 (default: 0)\n"
    "  --fps F             pictures a second, 1 to 50 (default 15)\n"
    "  --duration S        seconds to record, up to 86400, decimals allowed (default: until\n"
    "                      interrupted)\n"
    "  --no-pointer        leave the mouse pointer out of the pictures\n"
    "  --reduction METHOD  best (default), octree, octree-system, websafe, gray, as for make\n"
    "  --dither METHOD     floyd-steinberg (default), stucki, nearest: for the other reductions\n"
    "  --quality Q         for --reduction best: 1 to 100 (default 90)\n"
    "  --max-size SIZE     OUT is at most SIZE bytes (8M, 500K; K and M count 1000s), searched as\n"
    "                      make does: lossy coding, fewer frames a second, a smaller size; the\n"
    "                      whole animation is then made in memory before it is written\n"
    "\n"
    "While recording, the pictures are kept compressed in memory and, past a share of the memory\n"
    "budget (--memory-limit), in a spool file under the cache folder ($XDG_CACHE_HOME/flipvane),\n"
    "which is removed at the end. OUT is written only once the animation is complete. Exit\n"
    "status: 0 when OUT was written, 1 when recording or writing failed (the reason is printed on\n"
    "standard error; OUT is left as it was), 2 for a wrong command line. Screen recording needs\n"
    "an X11 display with 24-bit colour (DISPLAY).\n";

constexpr int kDefaultRate = 15;
constexpr int kFastestRate = 50;
constexpr double kLongestDuration = 86400;
// The spool keeps at most this share of the memory budget in memory before it uses the disk.
constexpr uint64_t kSpoolShareOfBudget = 8;
// How often the wait for the end checks whether the recorder failed.
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

struct RecordSettings {
    TCaptureTarget Target = TCaptureTarget::OfMonitor(0);
    int Rate = kDefaultRate;
    std::optional<double> Duration;
    bool Pointer = true;
    TRecordingReduction Reduction;
    uint64_t MaxSize = 0;  // 0: no limit
    std::string Output;
};

std::optional<TCaptureTarget> ParseRegion(const std::string& text)
{
    int numbers[4];
    size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', from);
        if ((comma == std::string::npos) != (i == 3)) {
            return std::nullopt;
        }
        const std::optional<int> number = ParseCliNumber(text.substr(from, comma - from), 0, 65535);
        if (!number) {
            return std::nullopt;
        }
        numbers[i] = *number;
        from = comma + 1;
    }
    if (numbers[2] == 0 || numbers[3] == 0) {
        return std::nullopt;
    }
    return TCaptureTarget::Region(numbers[0], numbers[1], numbers[2], numbers[3]);
}

std::optional<uint64_t> ParseWindow(const std::string& text)
{
    const bool hexadecimal = text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0);
    const std::string digits = hexadecimal ? text.substr(2) : text;
    const char* allowed = hexadecimal ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of(allowed) != std::string::npos) {
        return std::nullopt;
    }
    const uint64_t window = std::strtoull(digits.c_str(), nullptr, hexadecimal ? 16 : 10);
    if (window == 0 || window > UINT32_MAX) {
        return std::nullopt;
    }
    return window;
}

std::optional<double> ParseSeconds(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(text.begin(), text.end(), '.') > 1 || text.front() == '.' || text.back() == '.') {
        return std::nullopt;
    }
    const double seconds = std::strtod(text.c_str(), nullptr);
    if (!(seconds > 0) || seconds > kLongestDuration) {
        return std::nullopt;
    }
    return seconds;
}

// Applies one option and its value; returns 0, or 2 after a usage message.
int ApplyOption(const std::string& name, const std::string& value, RecordSettings& settings, int& targets)
{
    if (name == "--region" || name == "--window" || name == "--monitor") {
        ++targets;
    }
    if (name == "--region") {
        const std::optional<TCaptureTarget> region = ParseRegion(value);
        if (!region) {
            return CliUsageError("record", "--region needs X,Y,W,H (four whole numbers, W and H above 0), not '" + value + "'");
        }
        settings.Target = *region;
    } else if (name == "--window") {
        const std::optional<uint64_t> window = ParseWindow(value);
        if (!window) {
            return CliUsageError("record", "--window needs an X11 window id, not '" + value + "'");
        }
        settings.Target = TCaptureTarget::OfWindow(*window);
    } else if (name == "--monitor") {
        const std::optional<int> monitor = ParseCliNumber(value, 0, 255);
        if (!monitor) {
            return CliUsageError("record", "--monitor needs a monitor number from 0, not '" + value + "'");
        }
        settings.Target = TCaptureTarget::OfMonitor(*monitor);
    } else if (name == "--fps") {
        const std::optional<int> rate = ParseCliNumber(value, 1, kFastestRate);
        if (!rate) {
            return CliUsageError("record", "--fps needs a number from 1 to 50, not '" + value + "'");
        }
        settings.Rate = *rate;
    } else if (name == "--max-size") {
        return ParseSizeLimitOption("record", value, settings.MaxSize);
    } else if (name == "--duration") {
        settings.Duration = ParseSeconds(value);
        if (!settings.Duration) {
            return CliUsageError("record", "--duration needs seconds above 0, at most 86400, not '" + value + "'");
        }
    } else {
        const std::optional<int> status = ApplyReductionOption(
            "record", name, value, {settings.Reduction.Reduction, settings.Reduction.Dither, settings.Reduction.Quality});
        return status ? *status : CliUsageError("record", "unknown option '" + name + "'");
    }
    return 0;
}

// Returns 0 when the command line is usable, 2 after a usage message, -1 for --help.
int ParseRecord(const std::vector<std::string>& args, RecordSettings& settings)
{
    std::vector<std::string> positional;
    int targets = 0;
    const int walked = WalkCliOptions(
        "record", args,
        {"--region", "--window", "--monitor", "--fps", "--duration", "--max-size", "--reduction", "--dither", "--quality"},
        [&settings, &targets](const CliOption& option) {
            if (option.Name == "--no-pointer" && option.Value.empty()) {
                settings.Pointer = false;
                return 0;
            }
            return ApplyOption(option.Name, option.Value, settings, targets);
        },
        positional);
    if (walked != 0) {
        return walked;
    }
    if (targets > 1) {
        return CliUsageError("record", "give one of --region, --window and --monitor");
    }
    if (positional.size() != 1) {
        return CliUsageError("record", "needs the output file, and nothing else");
    }
    settings.Output = positional[0];
    if (!IsStandardStream(settings.Output) && TPicture::ExtensionOf(settings.Output) != "gif") {
        return CliUsageError("record", "the output '" + settings.Output + "' is not a .gif file name");
    }
    return 0;
}

// SIGINT and SIGTERM end the recording instead of the program while they are held here: the
// recorder's thread, started while they are blocked, never takes them, and the command's thread
// waits for them. Held until the recording has stopped; then a second Ctrl+C ends the program
// as usual (and removes a half-written OUT).
class TStopSignals {
public:
    TStopSignals()
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    }
    ~TStopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // Waits at most `wait`; true when a stop signal came.
    bool Wait(std::chrono::nanoseconds wait) const
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>((wait - seconds).count())};
        return sigtimedwait(&signals_, nullptr, &timeout) > 0;
    }

private:
    sigset_t signals_;
    sigset_t previous_;
};

// A recording that would fill the disk within a minute is refused before it starts, as the
// editor's recorder refuses it, rather than failing part-way.
void RefuseWithoutSpaceForAMinute(const TRecordingSpool& spool, const TScreenSource& source, int rate)
{
    const uint64_t need = TRecordingSpool::MinuteBytes(source.Width(), source.Height(), rate);
    const uint64_t free = spool.FreeDiskBytes();
    if (free < need) {
        throw EWriteError("There is not enough free space to record: a minute of this recording needs about " +
                          MemoryBudget::SizeText(need) + ", and the cache folder has " + MemoryBudget::SizeText(free) +
                          " free");
    }
}

// Records until the duration is over, a stop signal comes or the recorder fails; returns the
// recorder's error ("" when it did not fail).
std::string Record(TScreenRecorder& recorder, const RecordSettings& settings, const TStopSignals& stop)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const auto end = settings.Duration ? start + duration_cast<steady_clock::duration>(duration<double>(*settings.Duration))
                                       : steady_clock::time_point::max();
    recorder.Start();
    for (;;) {
        const auto now = steady_clock::now();
        if (now >= end || recorder.Failed()) {
            break;
        }
        const auto wait = std::min<steady_clock::duration>(end - now, kWatchInterval);
        if (stop.Wait(wait)) {
            break;
        }
    }
    recorder.Stop();
    return recorder.Error();
}

// A recording's parts are a quarter of a video's: screens are large and their scenes short, and the
// recording may have run beside other programs for a long time, so it keeps to less memory.
constexpr size_t kPartsOfAVideoPart = 4;

// The best reduction's frames go to OUT part by part as they are made, so that memory holds one
// part however long the recording (a minute of a full-HD screen would be gigabytes of frames).
void WriteStreamedAnimation(const TRecordingSpool& spool, int64_t length, const RecordSettings& settings)
{
    StreamedOutput output(settings.Output);
    PartWriter writer(StreamedGifSettings{settings.Reduction.Quality, 0, 0}, output, spool.Width(), spool.Height());
    StreamRecordedAnimation(spool, length, settings.Reduction.Quality, StreamedPartBytes() / kPartsOfAVideoPart,
                            [&writer](std::unique_ptr<TGIFImage> part, bool keptEveryColour) {
                                writer.Take(std::move(part), keptEveryColour);
                            });
    writer.Finish("the recording has no pictures");
    output.Commit();
}

// The whole animation at once: for the other reductions, and for a size limit, whose search works
// on the whole animation (which must then fit in the memory budget).
void WriteWholeAnimation(const TRecordingSpool& spool, int64_t length, const RecordSettings& settings)
{
    bool everyColourKept = false;
    std::unique_ptr<TGIFImage> animation = MakeRecordedAnimation(spool, length, settings.Reduction, everyColourKept);
    if (settings.Reduction.Reduction == rmBest) {
        OptimizeBestAnimation(*animation, FinishingQuality(settings.Reduction.Quality, false, everyColourKept));
    }
    TMemoryStream encoded;
    animation->SaveToStream(encoded);
    if (settings.MaxSize > 0) {
        FitEncodedGif(*animation, settings.MaxSize, encoded, CliReportStream(settings.Output));
    }
    WriteCliOutput(settings.Output, encoded);
}

void WriteAnimation(const TRecordingSpool& spool, int64_t length, const RecordSettings& settings)
{
    if (settings.Reduction.Reduction == rmBest && settings.MaxSize == 0) {
        WriteStreamedAnimation(spool, length, settings);
        return;
    }
    WriteWholeAnimation(spool, length, settings);
}

int RunRecord(const std::vector<std::string>& args)
{
    RecordSettings settings;
    const int parsed = ParseRecord(args, settings);
    if (parsed == -1) {
        std::fputs(RecordUsage, stdout);
        return 0;
    }
    if (parsed != 0) {
        return parsed;
    }
    try {
        std::optional<TStopSignals> stop;
        stop.emplace();
        std::unique_ptr<TScreenSource> source =
            OpenScreenSource(settings.Target, settings.Pointer ? TPointerDrawing::Drawn : TPointerDrawing::Left);
        TRecordingSpool spool("", std::min(TRecordingSpool::kDefaultMemoryBudget, MemoryBudget::Bytes() / kSpoolShareOfBudget));
        RefuseWithoutSpaceForAMinute(spool, *source, settings.Rate);
        std::fprintf(stderr, "flipvane-cli record: recording %dx%d pixels at %d pictures a second%s\n", source->Width(),
                     source->Height(), settings.Rate, settings.Duration ? "" : "; Ctrl+C stops");
        TScreenRecorder recorder(std::move(source), spool, settings.Rate);
        const std::string error = Record(recorder, settings, *stop);
        stop.reset();
        // What the recording took, for whoever watches a long one (and the benchmark).
        std::fprintf(stderr,
                     "flipvane-cli record: %.2f seconds, %lld pictures (%lld showing a change); kept in %s of memory "
                     "and %s on disk\n",
                     static_cast<double>(recorder.Length()) / 1e6, static_cast<long long>(spool.Count()),
                     static_cast<long long>(spool.ChangedCount()), MemoryBudget::SizeText(spool.MemoryBytes()).c_str(),
                     MemoryBudget::SizeText(spool.DiskBytes()).c_str());
        if (!error.empty()) {
            std::fprintf(stderr, "flipvane-cli record: %s\n", error.c_str());
            return 1;
        }
        WriteAnimation(spool, recorder.Length(), settings);
    } catch (const Exception& e) {
        std::fprintf(stderr, "flipvane-cli record: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

CliCommand RecordCommand()
{
    return CliCommand{"record", "record the screen into a GIF animation", RecordUsage, &RunRecord};
}
