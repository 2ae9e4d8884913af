#include "platform/WebPAnimationWriter.h"

#include "platform/Exceptions.h"
#include "platform/MemoryClaim.h"
#include "platform/WebPFrameChoice.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

namespace {

constexpr int64_t kMillisecondsPerSecond = 1000;
// The largest canvas side and frame duration a WebP file can state.
constexpr int kLargestSide = WEBP_MAX_DIMENSION;
// The encoder keeps the screen before, the one being added, candidate rectangles of each kind and
// the encoded frames in flight: about this many screens at once; a lossy file's choice of exact
// frames keeps the screen before and the rectangle it tries besides.
constexpr uint64_t kEncoderScreens = 8;
constexpr uint64_t kFrameChoiceScreens = 2;
// Lossless effort: libwebp's own default, which img2webp uses too.
constexpr float kLosslessEffort = 75;
constexpr int kMethod = 4;
constexpr int kMostPlays = 65535;

class TWebPAnimationWriter final : public TAnimationFileWriter {
public:
    explicit TWebPAnimationWriter(const TAnimationFileSettings& settings) : settings_(settings)
    {
        if (settings.TicksPerSecond <= 0 || kMillisecondsPerSecond % settings.TicksPerSecond != 0) {
            throw EInvalidGraphicOperation("A WebP animation counts milliseconds: its times cannot be given in " +
                                           std::to_string(settings.TicksPerSecond) + "ths of a second");
        }
        if (settings.Width <= 0 || settings.Height <= 0 || settings.Width > kLargestSide ||
            settings.Height > kLargestSide) {
            throw EInvalidGraphicOperation("A WebP animation holds at most " + std::to_string(kLargestSide) + " x " +
                                           std::to_string(kLargestSide) + " pixels, not " +
                                           std::to_string(settings.Width) + " x " + std::to_string(settings.Height));
        }
        const uint64_t screens = kEncoderScreens + (settings.Lossless ? 0 : kFrameChoiceScreens);
        claim_ = MemoryClaim(screens * static_cast<uint64_t>(settings.Width) *
                                 static_cast<uint64_t>(settings.Height) * sizeof(uint32_t),
                             "Encoding a WebP animation of " + std::to_string(settings.Width) + " x " +
                                 std::to_string(settings.Height) + " pixels");
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&lossless_) || !WebPConfigInit(&lossy_)) {
            throw EPlatformError("The WebP library does not match the version the program was built with");
        }
        // A GIF's count and WebP's both count passes, 0 for ever; WebP's field has 16 bits.
        options.anim_params.loop_count = std::clamp(settings.PlayCount, 0, kMostPlays);
        options.anim_params.bgcolor = 0;
        // Key frames only cost bytes here: players of a whole file do not seek.
        options.minimize_size = 1;
        // Each frame gets the config chosen for it: the encoder's own mixing would override it.
        options.allow_mixed = 0;
        lossless_.lossless = 1;
        lossless_.quality = kLosslessEffort;
        lossless_.method = kMethod;
        lossy_.lossless = 0;
        lossy_.quality = static_cast<float>(settings.Quality);
        lossy_.method = kMethod;
        // Colours come out closer for the same bytes where the halved chroma meets sharp edges of
        // another colour (cartoons, games): about 1.6 dB more for 11 % more bytes on the bench's
        // cartoon, where a higher quality buys 0.8 dB for 38 %.
        lossy_.use_sharp_yuv = 1;
        if (!settings.Lossless) {
            // A lossy file still stores a frame exactly when that codes no larger.
            choice_.emplace(settings.Width, settings.Height, lossy_, lossless_);
        }
        encoder_ = WebPAnimEncoderNew(settings.Width, settings.Height, &options);
        if (encoder_ == nullptr) {
            throw EOutOfMemory("The WebP encoder could not be made");
        }
    }
    ~TWebPAnimationWriter() override { WebPAnimEncoderDelete(encoder_); }
    TWebPAnimationWriter(const TWebPAnimationWriter&) = delete;
    TWebPAnimationWriter& operator=(const TWebPAnimationWriter&) = delete;

    void Add(const uint32_t* screen, int64_t start) override
    {
        WebPPicture picture = ArgbWebPPicture(screen, settings_.Width, settings_.Height);
        const WebPConfig& config = !choice_ || choice_->Exact(screen) ? lossless_ : lossy_;
        if (!WebPAnimEncoderAdd(encoder_, &picture, Milliseconds(start), &config)) {
            Fail();
        }
    }

    std::vector<uint8_t> Finish(int64_t end) override
    {
        if (!WebPAnimEncoderAdd(encoder_, nullptr, Milliseconds(end), nullptr)) {
            Fail();
        }
        WebPData data;
        WebPDataInit(&data);
        if (!WebPAnimEncoderAssemble(encoder_, &data)) {
            Fail();
        }
        std::vector<uint8_t> bytes(data.bytes, data.bytes + data.size);
        WebPDataClear(&data);
        return bytes;
    }

private:
    int Milliseconds(int64_t ticks) const
    {
        const int64_t perTick = kMillisecondsPerSecond / settings_.TicksPerSecond;
        if (ticks > INT_MAX / perTick) {
            throw EInvalidGraphicOperation("A WebP animation cannot last longer than " +
                                           std::to_string(INT_MAX / kMillisecondsPerSecond / 3600) + " hours");
        }
        return static_cast<int>(ticks * perTick);
    }

    [[noreturn]] void Fail() const
    {
        const char* reason = WebPAnimEncoderGetError(encoder_);
        throw EWriteError(std::string("The WebP encoder failed: ") + (reason != nullptr ? reason : "no reason given"));
    }

    TAnimationFileSettings settings_;
    MemoryClaim claim_;
    WebPConfig lossless_{};
    WebPConfig lossy_{};
    std::optional<TWebPFrameChoice> choice_;
    WebPAnimEncoder* encoder_ = nullptr;
};

}  // namespace

std::unique_ptr<TAnimationFileWriter> MakeWebPAnimationWriter(const TAnimationFileSettings& settings)
{
    return std::make_unique<TWebPAnimationWriter>(settings);
}
