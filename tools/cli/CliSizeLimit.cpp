/*
 * Turns a --max-size value into a byte limit and, for an encoded GIF over that limit, replaces its
 * bytes with what FitGif's size search returns, each try printed on the report stream. The stream
 * is cleared only after FitGif has returned, so a throw leaves it as it was.
 */
#include "tools/cli/CliSizeLimit.h"

#include "imaging/GifSizeFit.h"
#include "platform/Stream.h"
#include "tools/cli/CliArguments.h"

int ParseSizeLimitOption(const std::string& command, const std::string& value, uint64_t& limit)
{
    limit = ParseFileSize(value);
    if (limit == 0) {
        return CliUsageError(command, "--max-size needs a size such as 8M, 500K or 700000, not '" + value + "'");
    }
    return 0;
}

std::function<void(const AnimationFileAttempt&)> PrintAttempts(std::FILE* report)
{
    return [report](const AnimationFileAttempt& attempt) { std::fprintf(report, "%s\n", attempt.Text().c_str()); };
}

void FitEncodedGif(const TGIFImage& image, uint64_t limit, TMemoryStream& encoded, std::FILE* report)
{
    if (encoded.Bytes().size() <= limit) {
        return;
    }
    const AnimationFileFit fit = FitGif(image, limit, PrintAttempts(report));
    encoded.Clear();
    encoded.WriteBuffer(fit.Bytes.data(), static_cast<int64_t>(fit.Bytes.size()));
}
