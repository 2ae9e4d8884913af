#include "platform/PerceptualQuantizer.h"

#include "platform/Exceptions.h"

#include <libimagequant.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>

namespace {

constexpr uint8_t Opaque = 255;

void Check(liq_error error, const char* step)
{
    if (error == LIQ_OK) {
        return;
    }
    if (error == LIQ_OUT_OF_MEMORY) {
        throw EOutOfMemory("Out of memory while choosing a palette");
    }
    throw EPlatformError(std::string("Choosing a palette failed (") + step + ", error " + std::to_string(error) + ")");
}

// libimagequant runs its loops on OpenMP threads, whose idle threads spin while they wait: on a
// machine with two cores that doubles the processor time for a small gain in wall time, and the
// editor's playback threads lose out. So the library is asked to use the calling thread only, through
// the OpenMP runtime that comes in with it (looked up at run time: it is not our own dependency).
void UseOneThread()
{
    // The setting belongs to the calling thread, so it is made by every quantiser.
    using TSetThreads = void (*)(int);
    static const auto setThreads = reinterpret_cast<TSetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setThreads != nullptr) {
        setThreads(1);
    }
}

struct TAttrDeleter {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct THistogramDeleter {
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
};
struct TImageDeleter {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct TResultDeleter {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

}  // namespace

struct TPerceptualQuantizer::TState {
    std::unique_ptr<liq_attr, TAttrDeleter> attr;
    std::unique_ptr<liq_histogram, THistogramDeleter> histogram;
};

TPerceptualQuantizer::TPerceptualQuantizer(int maxColors, int speed)
    : state_(std::make_unique<TState>()), maxColors_(std::clamp(maxColors, 2, 256))
{
    UseOneThread();
    state_->attr.reset(liq_attr_create());
    if (!state_->attr) {
        throw EOutOfMemory("Out of memory while choosing a palette");
    }
    Check(liq_set_max_colors(state_->attr.get(), maxColors_), "colour count");
    Check(liq_set_speed(state_->attr.get(), std::clamp(speed, 1, 10)), "speed");
    state_->histogram.reset(liq_histogram_create(state_->attr.get()));
    if (!state_->histogram) {
        throw EOutOfMemory("Out of memory while choosing a palette");
    }
}

TPerceptualQuantizer::~TPerceptualQuantizer() = default;

void TPerceptualQuantizer::AddPicture(const uint8_t* rgb, int width, int height, const uint8_t* importance)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    // Pictures may be added on another thread than the quantiser was made on.
    UseOneThread();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The library reads red, green, blue, alpha; our pictures have no alpha of their own
    // (transparency travels as importance 0).
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        rgba[4 * i] = rgb[3 * i];
        rgba[4 * i + 1] = rgb[3 * i + 1];
        rgba[4 * i + 2] = rgb[3 * i + 2];
        rgba[4 * i + 3] = Opaque;
    }
    std::unique_ptr<liq_image, TImageDeleter> image(liq_image_create_rgba(state_->attr.get(), rgba.data(), width, height, 0));
    if (!image) {
        throw EOutOfMemory("Out of memory while choosing a palette");
    }
    if (importance != nullptr) {
        // The library takes the buffer as non-const but copies it.
        std::vector<uint8_t> weights(importance, importance + count);
        Check(liq_image_set_importance_map(image.get(), weights.data(), weights.size(), LIQ_COPY_PIXELS), "importance");
    }
    Check(liq_histogram_add_image(state_->histogram.get(), state_->attr.get(), image.get()), "histogram");
    ++pictures_;
}

std::vector<TPaletteEntry> TPerceptualQuantizer::Palette(int colors)
{
    if (pictures_ == 0) {
        return {};
    }
    UseOneThread();
    Check(liq_set_max_colors(state_->attr.get(), std::clamp(colors, 2, maxColors_)), "colour count");
    liq_result* raw = nullptr;
    Check(liq_histogram_quantize(state_->histogram.get(), state_->attr.get(), &raw), "quantising");
    const std::unique_ptr<liq_result, TResultDeleter> result(raw);
    const liq_palette* palette = liq_get_palette(result.get());
    std::vector<TPaletteEntry> entries;
    entries.reserve(palette->count);
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& color = palette->entries[i];
        entries.push_back(TPaletteEntry{color.r, color.g, color.b, 0});
    }
    return entries;
}
