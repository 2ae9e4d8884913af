// Encodes a GIF at chosen settings of the size search by hand, for FitSearchBench.py to compare
// what the search picks with every quality it could have picked.
//
//   FitSettingsBench IN.gif FORMAT RATE WIDTH HEIGHT OUTDIR QUALITY...
//
// FORMAT is gif, webp, mp4 or webm; RATE the frames a second the search told (0: every frame),
// WIDTH and HEIGHT the size it told. Each quality is written to OUTDIR/q<QUALITY>.<FORMAT> and
// told on standard output as "QUALITY BYTES". The settings are made as the search makes them: a
// GIF keeps every n-th frame and is scaled (GifFitThinned, GifFitResized), then coded with lossy
// LZW at the quality; the other formats are exported lossy at the quality, thinned to
// the rate and scaled to the size.

#include "gif/TGIFImage.h"
#include "imaging/Animation.h"
#include "imaging/AnimationFileExport.h"
#include "imaging/GifSizeFit.h"
#include "imaging/LossyCompression.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The animation the GIF search tries at a rate and size.
Animation GifAt(const Animation& animation, double rate, int width, int height)
{
    const Animation thinned = rate > 0 ? GifFitThinned(animation, rate) : animation;
    if (width == thinned.Width && height == thinned.Height) {
        return thinned;
    }
    return GifFitResized(thinned, width, height);
}

std::vector<uint8_t> GifBytes(const Animation& animation, int quality)
{
    TGIFImage document;
    animation.CopyToDocument(document);
    CompressLossy(document, quality);
    TMemoryStream stream;
    document.SaveToStream(stream);
    return stream.Bytes();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 8) {
        std::fprintf(stderr, "usage: FitSettingsBench IN.gif FORMAT RATE WIDTH HEIGHT OUTDIR QUALITY...\n");
        return 2;
    }
    try {
        TGIFImage document;
        TFileStream input(argv[1], TFileMode::fmOpenRead);
        document.LoadFromStream(input);
        const std::string format = argv[2];
        const double rate = std::atof(argv[3]);
        const int width = std::atoi(argv[4]);
        const int height = std::atoi(argv[5]);
        const std::string folder = argv[6];
        const Animation animation = Animation::FromDocument(document);
        const Animation gif = format == "gif" ? GifAt(animation, rate, width, height) : Animation();
        for (int i = 7; i < argc; ++i) {
            const int quality = std::atoi(argv[i]);
            std::vector<uint8_t> bytes;
            if (format == "gif") {
                bytes = GifBytes(gif, quality);
            } else {
                AnimationFileOptions options;
                options.Format = *AnimationFileFormatNamed(format);
                options.PlayCount = PlayCountOf(document);
                options.Lossless = false;
                options.Quality = quality;
                options.MostScreensPerSecond = rate;
                options.Width = width == animation.Width ? 0 : width;
                options.Height = height == animation.Height ? 0 : height;
                bytes = EncodeAnimationFile(animation, options);
            }
            std::ofstream(folder + "/q" + std::to_string(quality) + "." + format, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            std::printf("%d %zu\n", quality, bytes.size());
            std::fflush(stdout);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "FitSettingsBench: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
